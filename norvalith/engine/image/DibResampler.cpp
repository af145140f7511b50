#include "DibResampler.h"

#include "NvRound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void BuildFilterWeights(int count, int n, float scale, FilterWeightList& out)
{
    const float radius = scale < 1.0f ? 1.0f / scale : 1.0f;
    const float height = scale < 1.0f ? scale : 1.0f;
    const float step = 1.0f / scale;
    const int slots = 2 * static_cast<int>(std::ceil(radius)) + 1;

    out.count = count;
    out.slots = slots;
    out.first.assign(static_cast<std::size_t>(count), 0);
    out.last.assign(static_cast<std::size_t>(count), 0);
    out.weights.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(slots), 0.0f);

    for (int j = 0; j < count; ++j) {
        const float centre = static_cast<float>(j) * step;
        int first = std::max(0, static_cast<int>(std::floor(centre - radius)));
        int last = std::min(n - 1, static_cast<int>(std::ceil(centre + radius)));
        if (last - first + 1 > slots) {
            if (first >= n)
                --last;
            else
                ++first;
        }
        // Rounding can never push the window off the source, but keep at
        // least the nearest sample so every output has a defined value.
        first = std::min(first, n - 1);
        last = std::max(last, first);

        float* w = out.weights.data() + static_cast<std::size_t>(j) * slots;
        float sum = 0.0f;
        for (int s = first; s <= last; ++s) {
            const float t = std::fabs((centre - static_cast<float>(s)) * height);
            const float v = t < 1.0f ? height * (1.0f - t) : 0.0f;
            w[s - first] = v;
            sum += v;
        }
        if (sum > 0.0f) {
            const float inv = 1.0f / sum;
            for (int s = first; s <= last; ++s) w[s - first] *= inv;
        }
        out.first[static_cast<std::size_t>(j)] = first;
        out.last[static_cast<std::size_t>(j)] = last;
    }
}

#if !defined(__SSE2__)
// A channel sum rounded half to even into 0..255. The sums are never
// negative (the weights are not) and exceed 255 only by rounding error.
static inline std::uint8_t ChannelByte(float v)
{
    return static_cast<std::uint8_t>(ClampInt(RoundHalfEven(static_cast<double>(v)), 0, 255));
}
#endif

std::uint8_t* ResampleRows(int sw, int sh, int dw, int dh, const ResampleRowSource& source, std::uint8_t* dst)
{
    if (!dst || !source || sw < 1 || sh < 1 || dw < 1 || dh < 1) return nullptr;
    const std::size_t srcRow = static_cast<std::size_t>(sw) * 4;
    const std::size_t dstRow = static_cast<std::size_t>(dw) * 4;
    if (sw == dw && sh == dh) {
        for (int y = 0; y < sh; ++y) {
            std::uint8_t* out = dst + static_cast<std::size_t>(y) * dstRow;
            const std::uint8_t* row = source(y, out);
            if (!row) return nullptr;
            if (row != out) std::memmove(out, row, srcRow);
        }
        return dst;
    }

    FilterWeightList vertical, horizontal;
    BuildFilterWeights(dh, sh, static_cast<float>(dh) / static_cast<float>(sh), vertical);
    BuildFilterWeights(dw, sw, static_cast<float>(dw) / static_cast<float>(sw), horizontal);

    // The rows of the current window, kept by row number modulo the ring
    // size: a window spans at most `slots` rows, so its rows never collide.
    const int ring = vertical.slots + 1;
    std::vector<std::uint8_t> scratch(srcRow * static_cast<std::size_t>(ring));
    std::vector<int> held(static_cast<std::size_t>(ring), -1);
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(ring), nullptr);
    auto fetch = [&](int s) -> const std::uint8_t* {
        const std::size_t k = static_cast<std::size_t>(s % ring);
        if (held[k] != s) {
            rows[k] = source(s, scratch.data() + k * srcRow);
            held[k] = rows[k] ? s : -1;
        }
        return rows[k];
    };

    // The row buffer holds the colour sums of each source column, four
    // floats a column (the fourth is computed alongside and never used), so
    // the vertical pass runs over the bytes of a row in one straight loop.
    const std::size_t accCount = static_cast<std::size_t>(sw) * 4;
    std::vector<float> acc(accCount);
    for (int y = 0; y < dh; ++y) {
        // Vertical pass: each sum accumulated over the source rows
        // first..last in order, starting from zero (the first term is
        // stored directly: 0 + w x p is w x p, and never -0 since w >= 0).
        const int vFirst = vertical.first[static_cast<std::size_t>(y)];
        const int vLast = vertical.last[static_cast<std::size_t>(y)];
        const float* vw = vertical.Weights(y);
        for (int s = vFirst; s <= vLast; ++s) {
            const float w = vw[s - vFirst];
            const std::uint8_t* p = fetch(s);
            if (!p) return nullptr;
            float* a = acc.data();
            if (s == vFirst) {
                for (std::size_t i = 0; i < accCount; ++i) a[i] = w * static_cast<float>(p[i]);
            } else {
                for (std::size_t i = 0; i < accCount; ++i) a[i] += w * static_cast<float>(p[i]);
            }
        }
        // Horizontal pass from the row buffer into the output row.
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * dstRow;
        for (int x = 0; x < dw; ++x, out += 4) {
            const int hFirst = horizontal.first[static_cast<std::size_t>(x)];
            const int hLast = horizontal.last[static_cast<std::size_t>(x)];
            const float* hw = horizontal.Weights(x);
            const float* a = acc.data() + static_cast<std::size_t>(hFirst) * 4;
#if defined(__SSE2__)
            // The same multiplications and additions, four channels at a time;
            // the conversion rounds to nearest even and the packs clamp to 0..255.
            __m128 sum = _mm_setzero_ps();
            for (int s = hFirst; s <= hLast; ++s, a += 4)
                sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(hw[s - hFirst]), _mm_loadu_ps(a)));
            const __m128i words = _mm_packs_epi32(_mm_cvtps_epi32(sum), _mm_setzero_si128());
            const std::uint32_t packed =
                static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) & 0x00FFFFFFu;
            std::memcpy(out, &packed, 4);   // blue, green, red, and a fourth byte of 0
#else
            float b = 0.0f, g = 0.0f, r = 0.0f;
            for (int s = hFirst; s <= hLast; ++s, a += 4) {
                const float w = hw[s - hFirst];
                b += w * a[0];
                g += w * a[1];
                r += w * a[2];
            }
            out[0] = ChannelByte(b);
            out[1] = ChannelByte(g);
            out[2] = ChannelByte(r);
            out[3] = 0;
#endif
        }
    }
    return dst;
}

std::uint8_t* ResamplePixels(const std::uint8_t* src, int sw, int sh, std::uint8_t* dst, int dw, int dh)
{
    if (!src) return nullptr;
    const std::size_t srcRow = static_cast<std::size_t>(sw > 0 ? sw : 0) * 4;
    return ResampleRows(
        sw, sh, dw, dh,
        [src, srcRow](int row, std::uint8_t*) { return src + static_cast<std::size_t>(row) * srcRow; }, dst);
}
