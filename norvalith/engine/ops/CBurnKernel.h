// The burn kernel: the darkening that one burnt pixel leaves around itself on
// the material, as integer weights in 1/128 (128 = no darkening, 0 = the
// channel goes fully to the burn colour or to black).
//
// A kernel is 5 x 5 or 3 x 3 (both dimensions the same). The weight for the
// pixel at horizontal offset dx and vertical offset dy (stored rows) from the
// burnt pixel is element (dx + c) x Rows() + (dy + c), c = (size - 1) / 2:
// the elements run dx-major. CImageProcessor::BuildBurnKernel fills it from a
// parameter set; the burn simulation applies it.
#pragma once

#include <cstdint>
#include <vector>

class CBurnKernel {
public:
    CBurnKernel() = default;
    CBurnKernel(const CBurnKernel&) = default;
    CBurnKernel& operator=(const CBurnKernel&) = default;

    // Empty kernel (dimensions 0).
    void Release();
    // New zeroed storage of cols x rows; a no-op when the dimensions are
    // already those. Negative dimensions count as 0.
    void Resize(int cols, int rows);

    int Cols() const { return m_nCols; }
    int Rows() const { return m_nRows; }
    // Offsets run from -Center() to Center() on each axis.
    int CenterX() const { return (m_nCols - 1) / 2; }
    int CenterY() const { return (m_nRows - 1) / 2; }
    bool IsEmpty() const { return m_anWeights.empty(); }

    // Weight at offset (dx, dy); the offsets must lie within the kernel.
    std::int32_t Weight(int dx, int dy) const { return m_anWeights[Index(dx, dy)]; }
    void SetWeight(int dx, int dy, std::int32_t weight) { m_anWeights[Index(dx, dy)] = weight; }

    // The elements in storage order (Cols() x Rows() of them).
    const std::int32_t* Data() const { return m_anWeights.data(); }
    std::int32_t* Data() { return m_anWeights.data(); }

    bool operator==(const CBurnKernel& other) const = default;

private:
    std::size_t Index(int dx, int dy) const
    {
        return static_cast<std::size_t>((dx + CenterX()) * m_nRows + (dy + CenterY()));
    }

    std::vector<std::int32_t> m_anWeights;
    int m_nCols = 0;
    int m_nRows = 0;
};
