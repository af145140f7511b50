// A plain 24-bit drawing surface for the picture generators: integer
// drawing only, so every run writes the same bytes.
#pragma once

#include "CBmpFileImage.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace nvgen {

// Packs a colour as 0xRRGGBB. Each channel keeps only its low byte, so out-of-range values wrap
// instead of clamping: 256 becomes 0 and -1 becomes 255.
constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return (static_cast<std::uint32_t>(r & 0xFF) << 16) | (static_cast<std::uint32_t>(g & 0xFF) << 8)
           | static_cast<std::uint32_t>(b & 0xFF);
}
inline int R(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int G(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int B(std::uint32_t c) { return static_cast<int>(c & 0xFF); }

// Pixels are stored row by row from the top, (x, y) at index y * w + x, so w, h and px must stay
// in step. Shapes draw through Set and may overlap the edges.
class Canvas {
public:
    Canvas(int width, int height, std::uint32_t back)
        : w(width), h(height), px(static_cast<std::size_t>(width) * height, back)
    {
    }
    // Pixels outside the canvas are ignored.
    void Set(int x, int y, std::uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y) * w + x] = c;
    }
    // Unlike Set this checks no bounds; the caller must keep x in 0..w-1 and y in 0..h-1.
    std::uint32_t Get(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    // Corners inclusive.
    void Fill(int x0, int y0, int x1, int y1, std::uint32_t c)
    {
        // Reversed corners draw nothing, while equal corners draw one pixel.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Set(x, y, c);
    }
    void Frame(int x0, int y0, int x1, int y1, std::uint32_t c)
    {
        for (int x = x0; x <= x1; ++x) {
            Set(x, y0, c);
            Set(x, y1, c);
        }
        for (int y = y0; y <= y1; ++y) {
            Set(x0, y, c);
            Set(x1, y, c);
        }
    }
    void Line(int x0, int y0, int x1, int y1, std::uint32_t c)
    {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Set(x0, y0, c);
            if (x0 == x1 && y0 == y1) break;
            // Both tests use the error saved before either step, so one pass can move diagonally.
            // From (0, 0) to (3, 1) this sets (0, 0), (1, 0), (2, 1) and (3, 1).
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // Pixels whose centre lies within r of (cx, cy), in half-pixel units.
    void Disc(int cx2, int cy2, int r2, std::uint32_t c)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Pixel x has its centre at 2x + 1 half-pixels, so an even cx2 lies between two
                // pixels. Centre (8, 8) with r2 = 4 gives the 4 x 4 block at 2..5 without its
                // corners.
                const int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
                if (dx * dx + dy * dy <= r2 * r2) Set(x, y, c);
            }
    }
    void Ring(int cx2, int cy2, int outer2, int inner2, std::uint32_t c)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2, d = dx * dx + dy * dy;
                // The inner edge is excluded, so a Disc of radius inner2 on the same centre meets
                // the ring without gap or overlap.
                if (d <= outer2 * outer2 && d > inner2 * inner2) Set(x, y, c);
            }
    }

    int w, h;
    std::vector<std::uint32_t> px;
};

// The canvas as a 24-bit BMP file at 96 dpi.
inline bool Write(const std::filesystem::path& path, const Canvas& c)
{
    CBmpFileImage img(path.string());
    if (!img.InitHeaderWithBlock(c.w, c.h, 24, 96)) return false;
    for (int y = 0; y < c.h; ++y) {
        // The file's rows run bottom-up, so the canvas's top row goes to the last block row.
        std::uint8_t* row = img.BlockRow(c.h - 1 - y);
        for (int x = 0; x < c.w; ++x) {
            const std::uint32_t v = c.Get(x, y);
            row[3 * x] = static_cast<std::uint8_t>(B(v));
            row[3 * x + 1] = static_cast<std::uint8_t>(G(v));
            row[3 * x + 2] = static_cast<std::uint8_t>(R(v));
        }
    }
    return img.SaveFromMemory();
}

}  // namespace nvgen
