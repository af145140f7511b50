// Noise helpers shared by the data generators: smooth value noise that
// tiles seamlessly, and rank equalisation onto the 256 grey levels. Plain
// arithmetic on fixed seeds (no library transcendental functions), so every
// run gives the same bytes.
#pragma once

#include "NvRand.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nvgen {

// Smooth periodic value noise on a lattice of gx x gy cells over a square
// tile of the given size: tiles seamlessly, values 0..1.
class CTileNoise {
public:
    CTileNoise(int size, int gx, int gy, std::uint32_t seed) : m_size(size), m_gx(gx), m_gy(gy)
    {
        CCrtRand rand(seed);
        m_lattice.resize(static_cast<std::size_t>(gx) * gy);
        for (double& v : m_lattice) v = rand.Next() / 32767.0;
    }

    double At(double x, double y) const
    {
        const double fx = x * m_gx / m_size, fy = y * m_gy / m_size;
        const double ix = std::floor(fx), iy = std::floor(fy);
        const double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
        const int x0 = Wrap(static_cast<int>(ix), m_gx), y0 = Wrap(static_cast<int>(iy), m_gy);
        const int x1 = Wrap(x0 + 1, m_gx), y1 = Wrap(y0 + 1, m_gy);
        const double a = Lattice(x0, y0) + (Lattice(x1, y0) - Lattice(x0, y0)) * tx;
        const double b = Lattice(x0, y1) + (Lattice(x1, y1) - Lattice(x0, y1)) * tx;
        return a + (b - a) * ty;
    }

private:
    static double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }
    static int Wrap(int v, int n) { return ((v % n) + n) % n; }
    double Lattice(int x, int y) const { return m_lattice[static_cast<std::size_t>(y) * m_gx + x]; }

    int m_size, m_gx, m_gy;
    std::vector<double> m_lattice;
};

// Ranks the values and spreads the ranks evenly over 0..255, so every level
// is used equally often (ties broken by position, which keeps it stable).
inline std::vector<std::uint8_t> Equalise(const std::vector<double>& values)
{
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<std::uint8_t> out(values.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank)
        out[order[rank]] = static_cast<std::uint8_t>(rank * 256 / order.size());
    return out;
}

}  // namespace nvgen
