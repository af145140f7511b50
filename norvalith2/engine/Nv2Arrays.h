// The in-memory arrays of the version-2 engine.
//
// Rows and images are indexed from 1 in the engine's terms: element 1 is the
// first element of a row, row 1 the first row of an image. Functions take a
// row as a pointer to its element 1 (p[i - 1] is element i) and an image as
// an Image2 whose Row(r) points at column 1 of row r.
//
// - byte row: one byte per pixel (grey level or palette index) or packed bits;
// - colour row: 3 x n values indexed (channel, pixel), the channel fastest:
//   bytes in blue, green, red order, 16-bit values in red, green, blue order;
// - 2-D image: (column, row), the column fastest, so each row is contiguous;
// - 3-D colour image: (channel, column, row), channel fastest, then column.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nv2 {

template <typename T, int Channels>
class Image2 {
public:
    Image2() = default;
    Image2(std::int32_t width, std::int32_t height) { Resize(width, height); }

    // Width x height pixels of Channels values, all zero.
    void Resize(std::int32_t width, std::int32_t height)
    {
        assert(width >= 0 && height >= 0);
        m_nWidth = width;
        m_nHeight = height;
        m_data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * Channels, T{});
    }

    std::int32_t Width() const { return m_nWidth; }
    std::int32_t Height() const { return m_nHeight; }
    static constexpr int kChannels = Channels;

    // Column 1, channel 1 of row r (1-based).
    T* Row(std::int32_t r)
    {
        assert(r >= 1 && r <= m_nHeight);
        return m_data.data() + RowIndex(r);
    }
    const T* Row(std::int32_t r) const
    {
        assert(r >= 1 && r <= m_nHeight);
        return m_data.data() + RowIndex(r);
    }
    // Channel c (1-based) of the pixel at column x, row y.
    T& At(std::int32_t x, std::int32_t y, int c = 1) { return Row(y)[static_cast<std::size_t>(x - 1) * Channels + (c - 1)]; }
    const T& At(std::int32_t x, std::int32_t y, int c = 1) const
    {
        return Row(y)[static_cast<std::size_t>(x - 1) * Channels + (c - 1)];
    }

    T* Data() { return m_data.data(); }
    const T* Data() const { return m_data.data(); }

private:
    std::size_t RowIndex(std::int32_t r) const
    {
        return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(m_nWidth) * Channels;
    }

    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::vector<T> m_data;
};

using ByteImage = Image2<std::uint8_t, 1>;      // 2-D byte image
using ShortImage = Image2<std::int16_t, 1>;     // 2-D 16-bit image
using ByteImage3 = Image2<std::uint8_t, 3>;     // 3-D byte colour image (blue, green, red)
using ShortImage3 = Image2<std::int16_t, 3>;    // 3-D 16-bit colour image (red, green, blue)

// A colour table of 3 x 256 bytes indexed (channel, value + 1): channel 1
// blue, 2 green, 3 red.
struct ColorTable {
    std::uint8_t entry[256][3] = {};
    std::uint8_t& At(int channel, int value) { return entry[value][channel - 1]; }
    std::uint8_t At(int channel, int value) const { return entry[value][channel - 1]; }
};

}  // namespace nv2
