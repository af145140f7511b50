/*
 * Scales 4-byte pixels with a triangle filter, one axis at a time. BuildFilterWeights works out
 * which source samples count for each output position and how much. ResamplePixels builds one such
 * table per axis, then makes each output row by summing source rows into a float row and that
 * row's columns into pixels. Values stay floats between the passes, so they are rounded only once,
 * in ChannelByte.
 */
#include "DibResampler.h"

#include "NvRound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void BuildFilterWeights(int count, int n, float scale, FilterWeightList& out)
{
    // When shrinking, the triangle widens to 1/scale samples on each side so that source pixels
    // between two centres still count; otherwise it reaches one sample, which is linear
    // interpolation. Going from 4 samples to 2 gives radius 2, height 0.5, step 2 and 5 slots.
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
        // A centre between samples can span one sample more than there are slots. Enlarging by 2,
        // centre 1.5 spans samples 0 to 3, four for 3 slots; sample 0 lies 1.5 away and would
        // weigh zero, so it can go.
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
        // Windows cut off at an end sum to less, so scaling the weights to a sum of 1 keeps the
        // brightness there. From 4 samples to 2, output 0 has 0.5, 0.25 and 0, which become 2/3,
        // 1/3 and 0.
        if (sum > 0.0f) {
            const float inv = 1.0f / sum;
            for (int s = first; s <= last; ++s) w[s - first] *= inv;
        }
        out.first[static_cast<std::size_t>(j)] = first;
        out.last[static_cast<std::size_t>(j)] = last;
    }
}

static inline std::uint8_t ChannelByte(float v)
{
    // Clamping before the narrowing cast keeps a value just above 255 from wrapping round to 0.
    return static_cast<std::uint8_t>(ClampInt(RoundHalfEven(static_cast<double>(v)), 0, 255));
}

std::uint8_t* ResamplePixels(const std::uint8_t* src, int sw, int sh, std::uint8_t* dst, int dw, int dh)
{
    if (!src || !dst || sw < 1 || sh < 1 || dw < 1 || dh < 1) return nullptr;
    const std::size_t srcRow = static_cast<std::size_t>(sw) * 4;
    const std::size_t dstRow = static_cast<std::size_t>(dw) * 4;
    // This path copies the fourth byte and accepts overlapping buffers. Resampling sets that byte
    // to 0 and needs separate buffers, as it still reads source rows after writing output rows.
    if (sw == dw && sh == dh) {
        if (dst != src) std::memmove(dst, src, srcRow * static_cast<std::size_t>(sh));
        return dst;
    }

    FilterWeightList vertical, horizontal;
    BuildFilterWeights(dh, sh, static_cast<float>(dh) / static_cast<float>(sh), vertical);
    BuildFilterWeights(dw, sw, static_cast<float>(dw) / static_cast<float>(sw), horizontal);

    std::vector<float> row(static_cast<std::size_t>(sw) * 3);
    for (int y = 0; y < dh; ++y) {
        // Vertical pass into the row buffer: three sums per source column,
        // each accumulated over the source rows first..last in order.
        std::fill(row.begin(), row.end(), 0.0f);
        const int vFirst = vertical.first[static_cast<std::size_t>(y)];
        const int vLast = vertical.last[static_cast<std::size_t>(y)];
        const float* vw = vertical.Weights(y);
        for (int s = vFirst; s <= vLast; ++s) {
            const float w = vw[s - vFirst];
            const std::uint8_t* p = src + static_cast<std::size_t>(s) * srcRow;
            float* acc = row.data();
            for (int x = 0; x < sw; ++x, p += 4, acc += 3) {
                acc[0] += w * static_cast<float>(p[0]);
                acc[1] += w * static_cast<float>(p[1]);
                acc[2] += w * static_cast<float>(p[2]);
            }
        }
        // Horizontal pass from the row buffer into the output row.
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * dstRow;
        for (int x = 0; x < dw; ++x, out += 4) {
            const int hFirst = horizontal.first[static_cast<std::size_t>(x)];
            const int hLast = horizontal.last[static_cast<std::size_t>(x)];
            const float* hw = horizontal.Weights(x);
            const float* acc = row.data() + static_cast<std::size_t>(hFirst) * 3;
            float b = 0.0f, g = 0.0f, r = 0.0f;
            for (int s = hFirst; s <= hLast; ++s, acc += 3) {
                const float w = hw[s - hFirst];
                b += w * acc[0];
                g += w * acc[1];
                r += w * acc[2];
            }
            out[0] = ChannelByte(b);
            out[1] = ChannelByte(g);
            out[2] = ChannelByte(r);
            out[3] = 0;
        }
    }
    return dst;
}
