/*
 * Computes 8-bit button backgrounds and the palette that colours them. The pixels are palette
 * indices, low ones towards the shadow and high ones towards the highlight, so the shapes are
 * independent of the colours. Each effect computes a base value per pixel and adds noise from the
 * caller's generator; the order of the draws is therefore part of the result, and the same
 * generator state gives the same picture.
 */
#include "NvShade.h"

#include "CPackedDib.h"
#include "NvRand.h"

#include <algorithm>

namespace {

// Flat around 0 and steep at the ends, with the sign kept: 127 gives 125, -127 gives -125 and 128
// gives 128.
int Cube(int t) { return t * t * t / 16384; }

// A divisor of the classic formulas that would be 0 for sides beyond the
// generator's range counts as 1.
int Per(int range) { return std::max(1, 32767 / std::max(1, range)); }

}  // namespace

// Maps a draw of 0..32767 to about -p..p. With p = 10 the divisor is 32767 / 20 = 1638, so 32767
// gives 20 - 10 = 10 and 0 gives -10. With p = 0 the result is 0 except for the draw 32767, which
// gives 1.
int NvShadeNoise(int randValue, int granularity)
{
    const int p = granularity & 0xFF;
    return randValue / (32767 / (p > 0 ? 2 * p : 1)) - p;
}

bool NvShadePixels(std::uint8_t* bits, std::int64_t stride, int w, int h, int effect, int granularity,
                   CCrtRand& rand)
{
    if (!bits || w < 2 || h < 2 || stride < w) return false;
    const int p = granularity & 0xFF;
    // Leaves room for the noise at both ends: p = 10 gives 235, so a shade runs within 10..245 and
    // stays in 0..255 with noise of up to 10 either way.
    const int range = 255 - 2 * p;
    const auto noise = [&] { return NvShadeNoise(rand.Next(), p); };
    const auto row = [&](int r) { return bits + static_cast<std::int64_t>(r) * stride; };
    const auto put = [](std::uint8_t& px, int v) { px = static_cast<std::uint8_t>(v); };

    switch (effect) {
    case 1:
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                put(row(r)[x], p + r * (range / 2) / h + (w - x) * (range / 2) / w + noise());
        return true;
    case 2:
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) put(row(r)[x], p + r * range / h + noise());
        return true;
    case 3:
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) put(row(r)[x], p + range * (w - x) / w + noise());
        return true;
    case 4:
        for (int r = 0; r < h; ++r) {
            const int v = 128 + Cube(255 * r / h - 127) * (128 - p) / 128;
            for (int x = 0; x < w; ++x) put(row(r)[x], v + noise());
        }
        return true;
    case 5:
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                put(row(r)[x], 128 + Cube(255 * (w - x) / w - 127) * (128 - p) / 128 + noise());
        return true;
    case 6:
        for (int r = 0; r < h; ++r) {
            const int a = Cube(255 * r / h - 127);
            for (int x = 0; x < w; ++x) {
                const int b = Cube(255 * (w - x) / w - 127);
                int v = (a + b) * (128 - p) / 128 + 128;
                // The two cubes together can overshoot: 125 + 128 with p = 10 gives 361, limited
                // to 245. Limiting before the noise keeps the sum in a byte.
                if (v < p) v = p;
                if (v > 255 - p) v = 255 - p;
                put(row(r)[x], v + noise());
            }
        }
        return true;
    case 7: {
        // Bevel width in pixels; it is 0 for w below 6, where the test of e below skips the bevel
        // and its division.
        const int e = std::min(16, w / 6);
        const int quarter = h * h / 4;   // at least 1 for h >= 2
        for (int r = 0; r < h; ++r) {
            const int base = 128 + Cube(255 * r / h - 127) * (64 - p) * 2 / 128;
            const int i = r - h / 2;
            // A parabola over the rows. For w = 96, h = 40 and e = 16 it is 48 at the bottom row
            // and 32 in the middle, so the bevel is 16 columns wide at mid-height and shrinks to
            // nothing at the ends.
            const int s = (i * e) * i / quarter + w / 2 - e;
            for (int x = 0; x < w; ++x) {
                const int u = x - w / 2;
                int v = base;
                if (e > 0) {
                    if (s < u) v = (w - x) * 128 / e + p;
                    if (u + s < 0) v = (255 - p) - x * 128 / e;
                }
                put(row(r)[x], v + noise());
            }
        }
        return true;
    }
    case 8: {
        // The last pass adds the shade to what is already there, so the pixels must start at 0.
        for (int r = 0; r < h; ++r) std::fill(row(r), row(r) + w, std::uint8_t{0});
        // y counts from the top here; pixels outside the picture are skipped.
        const auto set = [&](int x, int y, int v) {
            if (x >= 0 && x < w && y >= 0 && y < h) put(row(h - 1 - y)[x], v);
        };
        for (int stroke = 0; stroke < 200; ++stroke) {
            const int x0 = rand.Next() / Per(w);
            const int y0 = rand.Next() / Per(h);
            const int n = rand.Next() / Per(std::min(w, h)) / 2;
            const int v = rand.Next() / 819;
            for (int k = 0; k < n; ++k) {
                if (x0 - k > 0 && y0 + k < h) set(x0 - k, y0 + k, v);
                if (x0 + k < w && y0 - k > 0) set(w - x0 + k, y0 - k, v);
            }
        }
        // Strokes reach at most 32767 / 819 = 40, hence 215 = 255 - 40. With p = 10, b is 97 and
        // the sum at most 40 + 97 + 97 + 20 = 254; the noise here runs from 0 to 2p, not around 0.
        const int b = (215 - 2 * p) / 2;
        const int div = 32767 / (p > 0 ? 2 * p : 1);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                std::uint8_t& px = row(r)[x];
                put(px, px + r * b / h + (w - x) * b / w + rand.Next() / div);
            }
        return true;
    }
    default:
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) put(row(r)[x], 128 + noise());
        return true;
    }
}

bool NvShadePixels(CPackedDib& dib, int effect, int granularity, CCrtRand& rand)
{
    if (dib.BitsPerPixel() != 8) return false;
    return NvShadePixels(dib.GetBits(), dib.RowSize(), dib.Width(), dib.Height(), effect, granularity, rand);
}

void NvShadePalette(CPackedDib& dib, NvColorRef shadow, NvColorRef face, NvColorRef highlight)
{
    const auto mix = [](int a, int b, int i) { return (a * (128 - i) + b * i) / 128; };
    for (int i = 0; i <= 128; ++i)
        dib.SetPaletteEntry(i, mix(NvRed(shadow), NvRed(face), i), mix(NvGreen(shadow), NvGreen(face), i),
                            mix(NvBlue(shadow), NvBlue(face), i));
    // Has to follow the first loop, as both write entry 128. The last step, j = 128, puts the pure
    // highlight at 255.
    for (int j = 1; j <= 128; ++j)
        dib.SetPaletteEntry(127 + j, mix(NvRed(face), NvRed(highlight), j),
                            mix(NvGreen(face), NvGreen(highlight), j), mix(NvBlue(face), NvBlue(highlight), j));
}
