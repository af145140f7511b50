// Arrays indexed by their declared bounds, as the record fields are
// described: CalibTable(1) is the base energy, LensSpots(1..10),
// BurnColors(channel 1..3, colour 1..10). operator() takes the declared
// index and refuses one outside the bounds (std::out_of_range), so a wrong
// index can never read or write beside the array; operator[] is the plain
// 0-based element for loops over the whole array.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>

namespace nv2 {

template <typename T, int Lo, int Hi>
class CRangeArray {
    static_assert(Hi >= Lo);

public:
    static constexpr int kLow = Lo;
    static constexpr int kHigh = Hi;
    static constexpr std::size_t kCount = static_cast<std::size_t>(Hi - Lo + 1);

    CRangeArray() { m_v.fill(T{}); }

    T& operator()(int i) { return m_v[Index(i)]; }
    const T& operator()(int i) const { return m_v[Index(i)]; }
    T& operator[](std::size_t k) { return m_v[k]; }
    const T& operator[](std::size_t k) const { return m_v[k]; }
    static constexpr std::size_t size() { return kCount; }
    auto begin() { return m_v.begin(); }
    auto end() { return m_v.end(); }
    auto begin() const { return m_v.begin(); }
    auto end() const { return m_v.end(); }

    bool operator==(const CRangeArray& o) const { return m_v == o.m_v; }
    bool operator!=(const CRangeArray& o) const { return !(*this == o); }

private:
    static std::size_t Index(int i)
    {
        if (i < Lo || i > Hi) throw std::out_of_range("array index outside its declared bounds");
        return static_cast<std::size_t>(i - Lo);
    }
    std::array<T, kCount> m_v;
};

// Two-dimensional form; the first index runs fastest in memory and in files.
template <typename T, int Lo1, int Hi1, int Lo2, int Hi2>
class CRangeArray2 {
    static_assert(Hi1 >= Lo1 && Hi2 >= Lo2);

public:
    static constexpr std::size_t kCount1 = static_cast<std::size_t>(Hi1 - Lo1 + 1);
    static constexpr std::size_t kCount2 = static_cast<std::size_t>(Hi2 - Lo2 + 1);
    static constexpr std::size_t kCount = kCount1 * kCount2;

    CRangeArray2() { m_v.fill(T{}); }

    T& operator()(int i, int j) { return m_v[Index(i, j)]; }
    const T& operator()(int i, int j) const { return m_v[Index(i, j)]; }
    T& operator[](std::size_t k) { return m_v[k]; }
    const T& operator[](std::size_t k) const { return m_v[k]; }
    static constexpr std::size_t size() { return kCount; }

    bool operator==(const CRangeArray2& o) const { return m_v == o.m_v; }
    bool operator!=(const CRangeArray2& o) const { return !(*this == o); }

private:
    static std::size_t Index(int i, int j)
    {
        if (i < Lo1 || i > Hi1 || j < Lo2 || j > Hi2)
            throw std::out_of_range("array index outside its declared bounds");
        return static_cast<std::size_t>(i - Lo1) + kCount1 * static_cast<std::size_t>(j - Lo2);
    }
    std::array<T, kCount> m_v;
};

}  // namespace nv2
