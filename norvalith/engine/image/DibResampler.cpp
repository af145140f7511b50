#include "DibResampler.h"

#include "NvRound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void BuildFilterWeights(int count, int n, float scale, FilterWeightList& out)
{
    const float radius = scale < 1.0f ? 1.0f / scale : 1.0f;
    const float height = scale < 1.0f ? scale : 1.0f;
    const float step = 1.0f / scale;
    const int taps = 2 * static_cast<int>(std::ceil(radius)) + 1;

    out.count = count;
    out.taps = taps;
    out.first.assign(static_cast<std::size_t>(count), 0);
    out.last.assign(static_cast<std::size_t>(count), 0);
    out.weights.assign(static_cast<std::size_t>(count) * static_cast<std::size_t>(taps), 0.0f);

    for (int j = 0; j < count; ++j) {
        const float centre = static_cast<float>(j) * step;
        int first = std::max(0, static_cast<int>(std::floor(centre - radius)));
        int last = std::min(n - 1, static_cast<int>(std::ceil(centre + radius)));
        if (last - first + 1 > taps) {
            if (first >= n)
                --last;
            else
                ++first;
        }
        // Rounding can never push the window off the source, but keep at
        // least the nearest sample so every output has a defined value.
        first = std::min(first, n - 1);
        last = std::max(last, first);

        float* w = out.weights.data() + static_cast<std::size_t>(j) * taps;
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

namespace {

// The vertical filter of one output row, without its weights: they are
// computed where they are used, by the same single-precision steps as
// BuildFilterWeights, so a window as tall as a whole shrunk file costs no
// memory. Weight(s) is exactly BuildFilterWeights' stored weight.
struct VerticalWindow {
    int first = 0;
    int last = 0;
    float centre = 0.0f;
    float inverse = 0.0f;      // 1 / sum of the raw weights; 0 when the sum is 0
};

class VerticalFilter {
public:
    // The same windows as BuildFilterWeights(count, n, scale).
    bool Build(int count, int n, float scale)
    {
        m_radius = scale < 1.0f ? 1.0f / scale : 1.0f;
        m_height = scale < 1.0f ? scale : 1.0f;
        const float step = 1.0f / scale;
        const int taps = 2 * static_cast<int>(std::ceil(m_radius)) + 1;
        try {
            m_windows.assign(static_cast<std::size_t>(count), VerticalWindow());
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int j = 0; j < count; ++j) {
            VerticalWindow& w = m_windows[static_cast<std::size_t>(j)];
            w.centre = static_cast<float>(j) * step;
            int first = std::max(0, static_cast<int>(std::floor(w.centre - m_radius)));
            int last = std::min(n - 1, static_cast<int>(std::ceil(w.centre + m_radius)));
            if (last - first + 1 > taps) {
                if (first >= n)
                    --last;
                else
                    ++first;
            }
            first = std::min(first, n - 1);
            last = std::max(last, first);
            w.first = first;
            w.last = last;
            float sum = 0.0f;
            for (int s = first; s <= last; ++s) sum += Raw(w, s);
            w.inverse = sum > 0.0f ? 1.0f / sum : 0.0f;
        }
        return true;
    }

    const VerticalWindow& Window(int j) const { return m_windows[static_cast<std::size_t>(j)]; }
    float Weight(const VerticalWindow& w, int s) const
    {
        const float v = Raw(w, s);
        return w.inverse != 0.0f ? v * w.inverse : v;
    }
    // The largest number of output rows whose windows share one source row.
    int MaxOverlap() const
    {
        std::vector<std::pair<int, int>> events;
        events.reserve(m_windows.size() * 2);
        for (const VerticalWindow& w : m_windows) {
            events.emplace_back(w.first, 1);
            events.emplace_back(w.last + 1, -1);
        }
        std::sort(events.begin(), events.end());    // a window's end before another's start at one row
        int open = 0, most = 0;
        for (const auto& e : events) most = std::max(most, open += e.second);
        return most;
    }
    // Rows of the tallest window.
    int MaxSpan() const
    {
        int most = 1;
        for (const VerticalWindow& w : m_windows) most = std::max(most, w.last - w.first + 1);
        return most;
    }

private:
    float Raw(const VerticalWindow& w, int s) const
    {
        const float t = std::fabs((w.centre - static_cast<float>(s)) * m_height);
        return t < 1.0f ? m_height * (1.0f - t) : 0.0f;
    }

    std::vector<VerticalWindow> m_windows;
    float m_radius = 1.0f;
    float m_height = 1.0f;
};

// Adds one source row, weighted, to a row of colour sums; the first term of
// a window is stored directly (0 + w x p is w x p, and never -0 since w >= 0).
inline void AccumulateRow(float* a, const std::uint8_t* p, std::size_t n, float w, bool first)
{
    if (first) {
        for (std::size_t i = 0; i < n; ++i) a[i] = w * static_cast<float>(p[i]);
    } else {
        for (std::size_t i = 0; i < n; ++i) a[i] += w * static_cast<float>(p[i]);
    }
}

// Horizontal pass from a row of colour sums into an output row.
void HorizontalPass(const float* acc, const FilterWeightList& horizontal, int dw, std::uint8_t* out)
{
    for (int x = 0; x < dw; ++x, out += 4) {
        const int hFirst = horizontal.first[static_cast<std::size_t>(x)];
        const int hLast = horizontal.last[static_cast<std::size_t>(x)];
        const float* hw = horizontal.Weights(x);
        const float* a = acc + static_cast<std::size_t>(hFirst) * 4;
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

// Working memory beyond this is refused: the resampler then fails like a
// source that cannot be read, instead of running the machine out of memory.
constexpr std::uint64_t kResampleMemoryLimit = std::uint64_t{2048} << 20;

// The memory plan of one resampling. The row buffers hold the colour sums
// of each source column, four floats a column (the fourth is computed
// alongside and never used), so the vertical pass runs over the bytes of a
// row in one straight loop. Two ways to stream the rows give the same sums
// in the same order: a ring of the source rows of one window (enlarging: a
// few rows), or a row of sums for each output row whose window is open,
// every source row added into each as it passes (shrinking: a window may
// span thousands of rows, but few windows overlap). The one that needs less
// memory is taken.
struct CResamplePlan {
    VerticalFilter vertical;
    bool useRing = true;
    std::uint64_t ringRows = 0;
    std::uint64_t openRows = 0;
    std::uint64_t bytes = 0;

    bool Make(int sw, int sh, int dw, int dh)
    {
        const std::uint64_t srcRow = static_cast<std::uint64_t>(sw) * 4;
        const std::uint64_t sumRow = srcRow * sizeof(float);
        const float hScale = static_cast<float>(dw) / static_cast<float>(sw);
        const std::uint64_t hSlots =
            2 * static_cast<std::uint64_t>(std::ceil(hScale < 1.0f ? 1.0f / hScale : 1.0f)) + 1;
        const std::uint64_t weights = static_cast<std::uint64_t>(dw) * (hSlots * sizeof(float) + 8);
        if (weights > kResampleMemoryLimit) return false;
        if (!vertical.Build(dh, sh, static_cast<float>(dh) / static_cast<float>(sh))) return false;
        ringRows = static_cast<std::uint64_t>(vertical.MaxSpan()) + 1;
        openRows = static_cast<std::uint64_t>(vertical.MaxOverlap());
        const std::uint64_t ringBytes = ringRows * srcRow + sumRow;
        const std::uint64_t openBytes = srcRow + openRows * sumRow;
        useRing = ringBytes <= openBytes;
        bytes = (useRing ? ringBytes : openBytes) + weights + static_cast<std::uint64_t>(dh) * sizeof(VerticalWindow);
        return bytes <= kResampleMemoryLimit;
    }
};

}  // namespace

std::uint64_t ResampleWorkingBytes(int sw, int sh, int dw, int dh)
{
    if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return 0;
    if (sw == dw && sh == dh) return 0;
    try {
        CResamplePlan plan;
        return plan.Make(sw, sh, dw, dh) ? plan.bytes : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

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

    const std::size_t accCount = static_cast<std::size_t>(sw) * 4;
    try {
        CResamplePlan plan;
        if (!plan.Make(sw, sh, dw, dh)) return nullptr;
        const VerticalFilter& vertical = plan.vertical;
        FilterWeightList horizontal;
        BuildFilterWeights(dw, sw, static_cast<float>(dw) / static_cast<float>(sw), horizontal);

        if (plan.useRing) {
            // The rows of the current window, kept by row number modulo the
            // ring size: a window spans fewer rows, so its rows never collide.
            const int ring = static_cast<int>(plan.ringRows);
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
            std::vector<float> acc(accCount);
            for (int y = 0; y < dh; ++y) {
                const VerticalWindow& w = vertical.Window(y);
                for (int s = w.first; s <= w.last; ++s) {
                    const std::uint8_t* p = fetch(s);
                    if (!p) return nullptr;
                    AccumulateRow(acc.data(), p, accCount, vertical.Weight(w, s), s == w.first);
                }
                HorizontalPass(acc.data(), horizontal, dw, dst + static_cast<std::size_t>(y) * dstRow);
            }
            return dst;
        }

        const std::uint64_t openRows = plan.openRows;
        // Output rows by the first source row of their windows.
        std::vector<int> order(static_cast<std::size_t>(dh));
        for (int y = 0; y < dh; ++y) order[static_cast<std::size_t>(y)] = y;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return vertical.Window(a).first < vertical.Window(b).first; });
        std::vector<std::uint8_t> scratch(srcRow);
        std::vector<float> sums(static_cast<std::size_t>(openRows) * accCount);
        std::vector<float*> freeSums;
        for (std::uint64_t i = 0; i < openRows; ++i) freeSums.push_back(sums.data() + i * accCount);
        struct Open {
            int y;
            float* sums;
        };
        std::vector<Open> open;
        std::size_t next = 0;
        int s = 0;
        while (next < order.size() || !open.empty()) {
            // Rows no open window needs are never read.
            if (open.empty()) s = std::max(s, vertical.Window(order[next]).first);
            while (next < order.size() && vertical.Window(order[next]).first <= s) {
                if (freeSums.empty()) return nullptr;
                open.push_back({order[next++], freeSums.back()});
                freeSums.pop_back();
            }
            const std::uint8_t* p = source(s, scratch.data());
            if (!p) return nullptr;
            for (std::size_t i = 0; i < open.size();) {
                const VerticalWindow& w = vertical.Window(open[i].y);
                AccumulateRow(open[i].sums, p, accCount, vertical.Weight(w, s), s == w.first);
                if (s == w.last) {
                    HorizontalPass(open[i].sums, horizontal, dw, dst + static_cast<std::size_t>(open[i].y) * dstRow);
                    freeSums.push_back(open[i].sums);
                    open[i] = open.back();
                    open.pop_back();
                } else {
                    ++i;
                }
            }
            ++s;
        }
        return dst;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::uint8_t* ResamplePixels(const std::uint8_t* src, int sw, int sh, std::uint8_t* dst, int dw, int dh)
{
    if (!src) return nullptr;
    const std::size_t srcRow = static_cast<std::size_t>(sw > 0 ? sw : 0) * 4;
    return ResampleRows(
        sw, sh, dw, dh,
        [src, srcRow](int row, std::uint8_t*) { return src + static_cast<std::size_t>(row) * srcRow; }, dst);
}
