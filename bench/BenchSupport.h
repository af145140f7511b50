// Small pieces every benchmark driver uses: the machine's name for the
// report, the process's peak memory, and a deterministic photo-like grey
// picture written row by row (so generating it costs no memory either).
#pragma once

#include "CBmpFileImage.h"
#include "NvRand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline std::string CpuModel()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

// The high-water mark of this process's resident memory in MiB, from
// /proc/self/status (VmHWM belongs to the current program image, so a
// freshly started process reports its own peak only).
inline double ResidentHighWaterMiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// A photo-like 8-bit grey picture at 300 dpi, written row by row: soft
// gradients, a dozen soft-edged discs, fine texture and sensor noise. The
// same seed gives the same picture.
inline bool WriteGreyPhoto(const std::string& path, int w, int h, unsigned seed)
{
    CBmpFileImage img(path);
    if (!img.InitHeader(w, h, 8, 300) || !img.Create() || !img.Open()) return false;
    CCrtRand rng(seed);
    struct Disc {
        double x, y, r, v;
    } discs[12];
    for (Disc& d : discs) {
        d.x = rng.Next() % w;
        d.y = rng.Next() % h;
        d.r = (0.05 + (rng.Next() % 100) / 400.0) * std::min(w, h);
        d.v = (rng.Next() % 200) - 100;
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(img.GetRowStride()), 0);
    for (int r = 0; r < h; ++r) {
        const int y = h - 1 - r;
        for (int x = 0; x < w; ++x) {
            double v = 40.0 + 150.0 * x / w + 50.0 * std::sin(y * 6.2831853 / h * 1.5);
            for (const Disc& d : discs) {
                const double dx = x - d.x, dy = y - d.y;
                const double t = (std::sqrt(dx * dx + dy * dy) - d.r) / (0.02 * d.r);
                v += d.v / (1.0 + std::exp(std::clamp(t, -30.0, 30.0)));
            }
            v += 12.0 * std::sin(x * 0.37) * std::sin(y * 0.23) + (rng.Next() % 17) - 8;
            row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
        if (!img.WriteRow(row.data(), r)) return false;
    }
    img.Close();
    return true;
}

}  // namespace bench
