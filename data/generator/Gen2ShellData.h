// The files of version 2's program folder that its windows show rather than
// process: the splash window's background (lion8.bmp, an 8-bit engraving of
// a lion's head in sepia) and centre picture (Norvalth.bmp, the name in
// gold dots over a laser line). The pop-up help texts of the windows,
// HELP/NVHLP1.TXT, are written by hand (data/help/norvalith2/).
//
// Plain arithmetic only (square roots, and angles through Chebyshev
// polynomials of the direction rather than library trigonometry), so every
// run writes the same bytes.
#pragma once

#include "CBmpFileImage.h"
#include "NvFile.h"
#include "NvGenNoise.h"
#include "NvRound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

namespace gen2shell {

// cos(k t) from cos(t): the Chebyshev polynomial T_k.
inline double Chebyshev(int k, double c)
{
    double a = 1.0, b = c;
    if (k == 0) return a;
    for (int i = 1; i < k; ++i) {
        const double n = 2.0 * c * b - a;
        a = b;
        b = n;
    }
    return b;
}

inline double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

inline std::uint8_t ToByte(double v)
{
    return static_cast<std::uint8_t>(ClampInt(RoundHalfAway(Clamp01(v) * 255.0), 0, 255));
}

// The lion's head at (x, y) of a w x h picture: 0 dark .. 1 light.
inline double LionTone(int x, int y, int w, int h, const nvgen::CTileNoise& grain)
{
    const double u = (x + 0.5) / h, v = (y + 0.5) / h;
    const double cx = 0.5 * w / h, cy = 0.52;
    const double dx = u - cx, dy = v - cy;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double c = r > 1e-9 ? dy / r : 1.0;          // cosine of the angle from straight down

    // Background: a lit panel of fine wood grain.
    double tone = 0.16 + 0.12 * (1.0 - v) + 0.08 * grain.At(x, y * 0.15);

    // The mane: a ragged disc of locks running outwards.
    const double outer = 0.41 + 0.035 * Chebyshev(12, c) + 0.018 * Chebyshev(7, c) + 0.01 * Chebyshev(23, c);
    if (r < outer) {
        const double along = (r - 0.18) / (outer - 0.18);
        const double locks = 0.5 + 0.5 * Chebyshev(36, c);
        tone = 0.30 + 0.30 * locks * (0.6 + 0.4 * along) + 0.12 * grain.At(x * 0.5, y * 0.5) - 0.18 * along * along;
    }

    // The ears, half hidden by the mane.
    for (int side : {-1, 1}) {
        const double ex = dx - side * 0.15, ey = dy + 0.19;
        const double q = (ex * ex + ey * ey) / (0.055 * 0.055);
        if (q < 1.0) tone = q < 0.45 ? 0.35 : 0.62;
    }

    // The face: a lit oval, brighter towards the upper left.
    const double fx = dx / 0.2, fy = (dy - 0.01) / 0.25;
    const double fq = fx * fx + fy * fy;
    if (fq < 1.0) {
        const double shade = std::sqrt(1.0 - fq);
        tone = 0.42 + 0.38 * shade - 0.12 * (fx + fy) * 0.5 + 0.05 * grain.At(x * 2.0, y * 2.0);

        // The muzzle: a lighter pad below the nose.
        for (int side : {-1, 1}) {
            const double mx = (dx - side * 0.035) / 0.05, my = (dy - 0.12) / 0.04;
            if (mx * mx + my * my < 1.0) tone = std::max(tone, 0.86 - 0.2 * (mx * mx + my * my));
        }
        // The eyes and brows.
        for (int side : {-1, 1}) {
            const double ex = (dx - side * 0.075) / 0.03, ey = (dy + 0.04) / 0.017;
            const double eq = ex * ex + ey * ey;
            if (eq < 1.0) tone = eq < 0.25 ? 0.02 : 0.22;
            const double bx = (dx - side * 0.08) / 0.05, by = (dy + 0.075) / 0.012;
            if (bx * bx + by * by < 1.0) tone = std::min(tone, 0.3);
        }
        // The nose and the line of the mouth.
        const double ny = (dy - 0.06) / 0.035;
        if (ny > -1.0 && ny < 1.0 && std::abs(dx) < 0.03 * (1.0 - ny) * 0.5 + 0.004) tone = 0.08;
        if (std::abs(dx) < 0.004 && dy > 0.095 && dy < 0.16) tone = 0.1;
        for (int side : {-1, 1}) {
            const double lx = (dx - side * 0.03) / 0.03, ly = (dy - 0.16) / 0.018;
            const double lq = lx * lx + ly * ly;
            if (lq > 0.7 && lq < 1.0 && ly > 0.0) tone = 0.12;
        }
    }
    return tone;
}

inline bool WriteLion(const std::filesystem::path& path)
{
    const int w = 400, h = 300;
    CBmpFileImage img(path.string());
    if (!img.InitHeaderWithBlock(w, h, 8, 96)) return false;
    // A sepia ramp: index 0 dark brown .. 255 warm white.
    std::uint8_t* palette = img.Palette();
    for (int i = 0; i < 256; ++i) {
        const double t = i / 255.0;
        palette[4 * i + 0] = ToByte(0.03 + 0.62 * t * t);   // blue
        palette[4 * i + 1] = ToByte(0.05 + 0.74 * t);       // green
        palette[4 * i + 2] = ToByte(0.10 + 0.90 * t);       // red
        palette[4 * i + 3] = 0;
    }
    const nvgen::CTileNoise grain(512, 64, 8, 5101);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = img.BlockRow(h - 1 - y);
        for (int x = 0; x < w; ++x) row[x] = ToByte(LionTone(x, y, w, h, grain));
    }
    return img.SaveFromMemory();
}

// 5 x 7 dot letters of the name.
struct Glyph {
    char letter;
    const char* rows[7];
};

inline const Glyph kGlyphs[] = {
    {'N', {"10001", "11001", "10101", "10011", "10001", "10001", "10001"}},
    {'O', {"01110", "10001", "10001", "10001", "10001", "10001", "01110"}},
    {'R', {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
    {'V', {"10001", "10001", "10001", "10001", "10001", "01010", "00100"}},
    {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'L', {"10000", "10000", "10000", "10000", "10000", "10000", "11111"}},
    {'I', {"11111", "00100", "00100", "00100", "00100", "00100", "11111"}},
    {'T', {"11111", "00100", "00100", "00100", "00100", "00100", "00100"}},
    {'H', {"10001", "10001", "10001", "11111", "10001", "10001", "10001"}},
};

inline bool DotOf(char letter, int col, int row)
{
    for (const Glyph& g : kGlyphs)
        if (g.letter == letter) return g.rows[row][col] == '1';
    return false;
}

inline bool WriteNameplate(const std::filesystem::path& path)
{
    const int w = 360, h = 270;
    const char name[] = "NORVALITH";
    const int letters = 9, dot = 6, cols = letters * 6 - 1;
    const int x0 = (w - cols * dot) / 2, y0 = 92;
    CBmpFileImage img(path.string());
    if (!img.InitHeaderWithBlock(w, h, 24, 96)) return false;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = img.BlockRow(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            // A dark blue ground, lighter towards the middle.
            const double dxn = (x - w / 2.0) / w, dyn = (y - h / 2.0) / h;
            const double ground = 0.22 - 0.3 * (dxn * dxn + dyn * dyn);
            double r = 0.02 + 0.2 * ground, g = 0.03 + 0.3 * ground, b = 0.08 + ground;

            // The laser beam from the top down to the name, and the burn
            // line under it, each with a soft glow.
            const double beam = std::abs(x - w / 2.0);
            if (y < y0 - 6) {
                const double glow = 1.0 / (1.0 + beam * beam / 6.0);
                r += 0.95 * glow;
                g += 0.15 * glow;
                b += 0.1 * glow;
            }
            const double lineY = y0 + 7 * dot + 18.0;
            if (x >= x0 - 10 && x < x0 + cols * dot + 10) {
                const double d = y - lineY;
                const double glow = 1.0 / (1.0 + d * d / 3.0);
                r += 0.9 * glow;
                g += 0.12 * glow;
                b += 0.08 * glow;
            }

            // The name in round gold dots, lit from above.
            const int gx = x - x0, gy = y - y0;
            if (gx >= 0 && gy >= 0 && gx < cols * dot && gy < 7 * dot) {
                const int col = gx / dot, rowInLetter = gy / dot;
                const int letter = col / 6, colInLetter = col % 6;
                if (colInLetter < 5 && DotOf(name[letter], colInLetter, rowInLetter)) {
                    const double px = (gx % dot + 0.5) / dot - 0.5, py = (gy % dot + 0.5) / dot - 0.5;
                    const double q = (px * px + py * py) / 0.2;
                    if (q < 1.0) {
                        const double lit = std::sqrt(1.0 - q) * (0.75 + 0.25 * (1.0 - gy / (7.0 * dot)));
                        r = 0.35 + 0.65 * lit;
                        g = 0.25 + 0.55 * lit;
                        b = 0.05 + 0.2 * lit;
                    }
                }
            }
            std::uint8_t* p = row + 3 * x;
            p[0] = ToByte(b);
            p[1] = ToByte(g);
            p[2] = ToByte(r);
        }
    }
    return img.SaveFromMemory();
}

}  // namespace gen2shell
