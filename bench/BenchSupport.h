// Small pieces every benchmark driver uses: the machine's name for the
// report, the process's peak memory, a deterministic photo-like grey
// picture written row by row (so generating it costs no memory either), and
// the pane-sized photo, noise pattern and material picture of the preview.
#pragma once

#include "CBmpFileImage.h"
#include "CDibImage.h"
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


// An 8-bit 256 x 256 noise pattern and a 512 x 512 material picture (8-bit,
// a wood-like colour palette), as the Material folder holds them.
inline bool WriteMaterialFiles(const std::string& pattern, const std::string& material)
{
    CCrtRand rand(3);
    CBmpFileImage p(pattern);
    if (!p.InitGray8(256, 256, 96)) return false;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) p.BlockRow(y)[x] = static_cast<std::uint8_t>(rand.Next() & 255);
    if (!p.SaveFromMemory(pattern, 0)) return false;

    CBmpFileImage m(material);
    if (!m.InitGray8(512, 512, 96)) return false;
    std::uint8_t* palette = m.Palette();
    for (int i = 0; i < 256; ++i) {
        palette[4 * i + 0] = static_cast<std::uint8_t>(40 + i / 4);     // blue
        palette[4 * i + 1] = static_cast<std::uint8_t>(70 + i / 3);     // green
        palette[4 * i + 2] = static_cast<std::uint8_t>(110 + i / 2);    // red
        palette[4 * i + 3] = 0;
    }
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            m.BlockRow(y)[x] = static_cast<std::uint8_t>(128 + 60 * ((x / 7 + y / 31) % 3 - 1) + (rand.Next() & 31));
    if (!m.SaveFromMemory(material, 0)) return false;
    return true;
}

// A photo-like grey picture at 32 bits per pixel: gradients, soft discs,
// sensor noise.
inline bool MakePhoto(CDibImage& image, int w, int h)
{
    BmpInfoHeader info;
    info.width = w;
    info.height = h;
    info.bitCount = 32;
    if (!image.Create(info, nullptr)) return false;
    CCrtRand rand(42);
    struct Disc { int x, y, r, level; };
    std::vector<Disc> discs;
    for (int i = 0; i < 12; ++i)
        discs.push_back({rand.Next() % w, rand.Next() % h, h / 20 + rand.Next() % (h / 6 + 1), rand.Next() & 255});
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.Row(y);
        for (int x = 0; x < w; ++x) {
            int v = 40 + 150 * x / w + 50 * y / h;
            for (const Disc& d : discs) {
                const long long dx = x - d.x, dy = y - d.y;
                if (dx * dx + dy * dy < static_cast<long long>(d.r) * d.r) v = (v + d.level) / 2;
            }
            v = std::clamp(v + (rand.Next() & 15) - 8, 0, 255);
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = static_cast<std::uint8_t>(v);
            row[4 * x + 3] = 0;
        }
    }
    image.m_nGray = 1;
    return true;
}

}  // namespace bench
