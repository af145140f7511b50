// The about box's two pictures (225 x 337 pixels, 24 bits): picBack.bmp,
// a plain board of light maple, and picText.bmp, the same board with the
// cells the box's laser head sweeps burnt in a light screen and the name
// "NORVALITH" and "2.11" in round dots, so the animation reveals the burn
// cell by cell.
//
// Plain arithmetic only, so every run writes the same bytes.
#pragma once

#include "CBmpFileImage.h"
#include "NvRound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

namespace gen2about {

constexpr int kWidth = 225;
constexpr int kHeight = 337;

struct Glyph {
    char letter;
    int width;
    const char* rows[7];
};

inline const Glyph kGlyphs[] = {
    {'N', 5, {"10001", "11001", "10101", "10011", "10001", "10001", "10001"}},
    {'O', 5, {"01110", "10001", "10001", "10001", "10001", "10001", "01110"}},
    {'R', 5, {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
    {'V', 5, {"10001", "10001", "10001", "10001", "10001", "01010", "00100"}},
    {'A', 5, {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'L', 5, {"10000", "10000", "10000", "10000", "10000", "10000", "11111"}},
    {'I', 3, {"111", "010", "010", "010", "010", "010", "111"}},
    {'T', 5, {"11111", "00100", "00100", "00100", "00100", "00100", "00100"}},
    {'H', 5, {"10001", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'2', 5, {"01110", "10001", "00001", "00110", "01000", "10000", "11111"}},
    {'1', 3, {"010", "110", "010", "010", "010", "010", "111"}},
    {'.', 1, {"0", "0", "0", "0", "0", "0", "1"}},
};

inline const Glyph* GlyphOf(char c)
{
    for (const Glyph& g : kGlyphs)
        if (g.letter == c) return &g;
    return nullptr;
}

// Whether the dot grid of text (letters one dot apart) has a dot at
// column col, row row (7 rows).
inline bool TextDot(const std::string& text, int col, int row)
{
    for (char c : text) {
        const Glyph* g = GlyphOf(c);
        if (!g) continue;
        if (col < g->width) return g->rows[row][col] == '1';
        col -= g->width + 1;
        if (col < 0) return false;
    }
    return false;
}

inline int TextColumns(const std::string& text)
{
    int n = -1;
    for (char c : text)
        if (const Glyph* g = GlyphOf(c)) n += g->width + 1;
    return std::max(n, 0);
}

// The rows the laser head burns (y, first and last column, in units of a
// picture 20 wide and 30 high): a cell of row y and column c spans
// c - 1.15 .. c + 0.15 across and y - 1.15 .. y + 0.15 down.
struct SweepRow {
    int y, first, last;
};
inline const SweepRow kRows[] = {{8, 5, 11},  {9, 5, 16},  {10, 5, 16}, {11, 9, 11}, {12, 9, 12},
                                 {13, 4, 15}, {14, 3, 18}, {15, 3, 18}, {20, 3, 18}, {21, 2, 18},
                                 {22, 3, 18}, {23, 9, 12}, {24, 4, 17}, {25, 4, 17}};

inline bool Swept(double ux, double uy)
{
    for (const SweepRow& r : kRows)
        if (uy >= r.y - 1.15 && uy <= r.y + 0.15 && ux >= r.first - 1.15 && ux <= r.last + 0.15) return true;
    return false;
}

// How dark the burn is at (x, y) pixels: 0 none .. 1 fully burnt. The
// swept area is a plaque burnt in a light screen of fine dots, with the
// name and the version in round dots on it.
inline double Burn(double x, double y)
{
    const double ux = kWidth / 20.0, uy = kHeight / 30.0;
    const double u = x / ux, v = y / uy;
    if (!Swept(u, v)) return 0;
    struct Band {
        const char* text;
        double top, dot;   // units
    };
    const Band bands[] = {{"NORVALITH", 12.92, 0.3}, {"2.11", 19.0, 0.44}};
    double burn = 0;
    for (const Band& b : bands) {
        const int cols = TextColumns(b.text);
        const double left = (20.0 - cols * b.dot) / 2;
        const double gx = u - left, gy = v - b.top;
        if (gx < 0 || gy < 0 || gx >= cols * b.dot || gy >= 7 * b.dot) continue;
        const int col = static_cast<int>(gx / b.dot), row = static_cast<int>(gy / b.dot);
        if (!TextDot(b.text, col, row)) continue;
        const double px = (gx - col * b.dot) / b.dot - 0.5, py = (gy - row * b.dot) / b.dot - 0.5;
        const double q = (px * px + py * py) / 0.24;
        if (q < 1.0) burn = std::max(burn, 0.6 + 0.4 * std::sqrt(1.0 - q));
    }
    if (burn > 0) return burn;
    // The screen: a dot every 4 pixels.
    const double sx = std::fmod(x, 4.0) - 2.0, sy = std::fmod(y, 4.0) - 2.0;
    return sx * sx + sy * sy < 1.6 ? 0.4 : 0.08;
}

inline std::uint8_t Byte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(RoundHalfAway(std::clamp(v, 0.0, 1.0) * 255.0), 0, 255));
}

inline bool WritePicture(const std::filesystem::path& path, bool text)
{
    CBmpFileImage img(path.string());
    if (!img.InitHeaderWithBlock(kWidth, kHeight, 24, 96)) return false;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = img.BlockRow(kHeight - 1 - y);
        for (int x = 0; x < kWidth; ++x) {
            // Maple: pale with soft grain lines running down the board.
            const double d = x + 6.0 * std::sqrt(1.0 + (y % 97) / 97.0) + 0.03 * y;
            const double t = d / 9.0 - std::floor(d / 9.0);
            const double grain = 0.04 * (t < 0.5 ? t : 1.0 - t);
            double r = 0.93 - grain, g = 0.84 - 1.2 * grain, b = 0.66 - 1.5 * grain;
            if (text) {
                const double burn = Burn(x + 0.5, y + 0.5);
                r = r * (1 - burn) + 0.30 * burn;
                g = g * (1 - burn) + 0.16 * burn;
                b = b * (1 - burn) + 0.07 * burn;
            }
            std::uint8_t* p = row + 3 * x;
            p[0] = Byte(b);
            p[1] = Byte(g);
            p[2] = Byte(r);
        }
    }
    return img.SaveFromMemory();
}

inline bool WriteAboutPictures(const std::filesystem::path& folder)
{
    const bool back = WritePicture(folder / "picBack.bmp", false);
    return WritePicture(folder / "picText.bmp", true) && back;
}

}  // namespace gen2about
