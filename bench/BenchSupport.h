// Small pieces every benchmark driver uses: the machine's name and load for
// the report, the spread of a sample and the ratio of two samples round by
// round, the order of a round's rows, the process's peak memory, checks of
// output files, and a deterministic photo-like grey picture written row by
// row (so generating it costs no memory either) for the drivers that need
// a picture of any size rather than the real photograph (BenchPhoto.h).
#pragma once

#include "CBmpFileImage.h"
#include "NvRand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The load the figures were taken at: the 1, 5 and 15 minute load
// averages (as uptime shows them).
inline std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A sample's p-th quantile (0..1), between neighbours.
inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const double at = p * static_cast<double>(v.size() - 1);
    const std::size_t i = static_cast<std::size_t>(at);
    return i + 1 < v.size() ? v[i] + (at - static_cast<double>(i)) * (v[i + 1] - v[i]) : v[i];
}

// Lowest, median and highest of a sample.
struct Spread {
    double min = 0, median = 0, max = 0;
};
inline Spread SpreadOf(const std::vector<double>& v)
{
    Spread s;
    if (v.empty()) return s;
    s.min = *std::min_element(v.begin(), v.end());
    s.max = *std::max_element(v.begin(), v.end());
    s.median = Percentile(v, 0.5);
    return s;
}
// "median (min-max)" with the given format for each number.
inline std::string SpreadText(const Spread& s, const char* format = "%.2f")
{
    char a[32], b[32], c[32];
    std::snprintf(a, sizeof a, format, s.median);
    std::snprintf(b, sizeof b, format, s.min);
    std::snprintf(c, sizeof c, format, s.max);
    return std::string(a) + " (" + b + "-" + c + ")";
}
// The ratio of two samples taken in the same rounds, round by round.
inline std::vector<double> RatiosByRound(const std::vector<double>& top, const std::vector<double>& bottom)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < top.size() && i < bottom.size(); ++i)
        if (bottom[i] > 0) r.push_back(top[i] / bottom[i]);
    return r;
}

// The order of the rows in round `round`: turned by one each round, and
// every other round backwards, so any two rows run in either order about as
// often and near each other in time.
inline std::vector<std::size_t> RoundOrder(std::size_t rows, int round)
{
    std::vector<std::size_t> order(rows);
    for (std::size_t k = 0; k < rows; ++k) order[k] = (k + static_cast<std::size_t>(round)) % rows;
    if (round % 2) std::reverse(order.begin(), order.end());
    return order;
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

// A 64-bit hash of a file's bytes (FNV-1a over 8-byte words; 0 for a file
// that cannot be read), to tell whether runs made the same file.
inline std::uint64_t FileHash(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::uint64_t h = 1469598103934665603ull;
    std::vector<char> buffer(1 << 16);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        const std::size_t n = static_cast<std::size_t>(in.gcount());
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.begin() + static_cast<std::ptrdiff_t>((n + 7) & ~std::size_t(7)), 0);
        for (std::size_t i = 0; i < n; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, buffer.data() + i, 8);
            h = (h ^ word) * 1099511628211ull;
        }
    }
    return h;
}

// Whether two 8-bit BMP files hold the same pixels (the padding of the rows
// aside): the same size, row for row the same bytes.
inline bool SamePixels(const std::string& a, const std::string& b)
{
    CBmpFileImage x(a), y(b);
    if (!x.ReadHeader() || !y.ReadHeader() || x.Width() != y.Width() || x.Height() != y.Height() ||
        x.BitsPerPixel() != 8 || y.BitsPerPixel() != 8 || !x.OpenToRead() || !y.OpenToRead())
        return false;
    std::vector<std::uint8_t> rx(static_cast<std::size_t>(x.GetRowStride())), ry(static_cast<std::size_t>(y.GetRowStride()));
    for (int r = 0; r < x.Height(); ++r)
        if (!x.ReadRow(rx.data(), r) || !y.ReadRow(ry.data(), r) ||
            !std::equal(rx.begin(), rx.begin() + x.Width(), ry.begin()))
            return false;
    return true;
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
