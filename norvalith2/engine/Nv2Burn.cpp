#include "Nv2Burn.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace nv2 {

namespace {

// Row loops get an AVX2 copy beside the baseline one on x86-64, chosen at
// run time; both give the same integers. Not under ThreadSanitizer, whose
// run time is not up yet when the choice is made.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define NV2_ROW_LOOP_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define NV2_ROW_LOOP_CLONES
#endif

// One kernel column over one material row: element e (3 per pixel) takes
// (weight x p) \ 128 where mask(e) is set. Pixels and weights keep the
// product within 16 bits (at most 128 x 255), so it is formed there.
NV2_ROW_LOOP_CLONES
void PlainPass(std::uint16_t* p, const std::uint16_t* mask, std::int32_t elements, std::uint16_t weight)
{
    for (std::int32_t e = 0; e < elements; ++e) {
        const std::uint16_t v = p[e];
        const std::uint16_t burnt = static_cast<std::uint16_t>(static_cast<std::uint16_t>(weight * v) >> 7);
        p[e] = static_cast<std::uint16_t>((v & ~mask[e]) | (burnt & mask[e]));
    }
}

// The same with the colour terms of the three channels:
// (weight x p + term) \ 128, at most 128 x 255 as well.
NV2_ROW_LOOP_CLONES
void ColourPass(std::uint16_t* p, const std::uint16_t* mask, std::int32_t pixels, std::uint16_t weight,
                const std::uint16_t term[3])
{
    for (std::int32_t i = 0; i < pixels; ++i, p += 3, mask += 3)
        for (int ch = 0; ch < 3; ++ch) {
            const std::uint16_t v = p[ch];
            const std::uint16_t burnt = static_cast<std::uint16_t>(static_cast<std::uint16_t>(weight * v + term[ch]) >> 7);
            p[ch] = static_cast<std::uint16_t>((v & ~mask[ch]) | (burnt & mask[ch]));
        }
}

}  // namespace

void BurnRows(std::int32_t size, const std::uint8_t* engraved, std::int16_t* const rows[],
              const std::int16_t* const K[], std::int32_t count, std::uint8_t polarity,
              const std::int16_t* const C[])
{
    BurnRowsPart(size, engraved, rows, K, count, polarity, C, 1, count);
}

void BurnRowsPart(std::int32_t size, const std::uint8_t* engraved, std::int16_t* const rows[],
                  const std::int16_t* const K[], std::int32_t count, std::uint8_t polarity,
                  const std::int16_t* const C[], std::int32_t firstPixel, std::int32_t lastPixel)
{
    assert(size == 1 || size == 3 || size == 5);
    const std::int32_t h = size / 2;
    // The burned columns (1-based) that reach the pixels: i + k - 1 - h
    // within firstPixel .. lastPixel for some kernel column k.
    const std::int32_t first = std::max(h + 1, firstPixel - h), last = std::min(count - h, lastPixel + h);
    if (first > last) return;
    const std::int32_t pixels = last - first + 1;

    // Which burned columns burn, as an element mask (all three channels of a
    // pixel alike). The scratch row is the thread's own and is kept for the
    // next row, so the simulation's rows allocate nothing once it has grown.
    thread_local std::vector<std::uint16_t> mask;
    if (mask.size() < 3 * static_cast<std::size_t>(pixels)) mask.resize(3 * static_cast<std::size_t>(pixels));
    bool any = false;
    for (std::int32_t i = 0; i < pixels; ++i) {
        const std::uint16_t m = engraved[first - 1 + i] == polarity ? 0xFFFF : 0;
        any = any || m != 0;
        mask[3 * static_cast<std::size_t>(i)] = mask[3 * static_cast<std::size_t>(i) + 1] =
            mask[3 * static_cast<std::size_t>(i) + 2] = m;
    }
    if (!any) return;

    // The updates of different material rows never meet, and in one row a
    // pixel is reached by the burned columns i = t - k + 1 + h: running the
    // kernel columns k from the last down, each over the burned columns in
    // increasing order, gives every pixel its updates in the order of the
    // burned columns, as one burned pixel after the other would. Each pass
    // keeps to the burned columns whose pixel lies within the part.
    for (std::int32_t y = 0; y < size; ++y) {
        // Pixels are 0..255 and so are their unsigned 16-bit forms.
        std::uint16_t* row = reinterpret_cast<std::uint16_t*>(rows[y]);
        for (std::int32_t k = size; k >= 1; --k) {
            const std::uint16_t weight = static_cast<std::uint16_t>(K[y][k - 1]);
            std::uint16_t term[3] = {0, 0, 0};
            if (C)
                for (int ch = 0; ch < 3; ++ch) term[ch] = static_cast<std::uint16_t>(C[y][3 * (k - 1) + ch]);
            const bool plain = term[0] == 0 && term[1] == 0 && term[2] == 0;
            if (weight == 128 && plain) continue;   // leaves every pixel as it is
            const std::int32_t from = std::max(first, firstPixel - k + 1 + h);
            const std::int32_t to = std::min(last, lastPixel - k + 1 + h);
            if (from > to) continue;
            // Pixel t = i + k - 1 - h of burned column i = from.
            std::uint16_t* p = row + 3 * static_cast<std::ptrdiff_t>(from + k - 2 - h);
            const std::uint16_t* m = mask.data() + 3 * static_cast<std::size_t>(from - first);
            if (plain)
                PlainPass(p, m, 3 * (to - from + 1), weight);
            else
                ColourPass(p, m, to - from + 1, weight, term);
        }
    }
}

namespace {

template <int Size>
void MemRows(ShortImage3& buffer, const std::int32_t slots[Size], std::int16_t* rows[Size])
{
    for (int y = 0; y < Size; ++y) rows[y] = buffer.Row(slots[y]);
}

}  // namespace

void BurnColor5x5Mem(const std::uint8_t* engraved, ShortImage3& buffer, const std::int32_t slots[5],
                     const std::int16_t* const K[5], std::int32_t count, std::uint8_t polarity,
                     const std::int16_t* const C[5])
{
    std::int16_t* rows[5];
    MemRows<5>(buffer, slots, rows);
    BurnRows(5, engraved, rows, K, count, polarity, C);
}

void BurnColor3x3Mem(const std::uint8_t* engraved, ShortImage3& buffer, const std::int32_t slots[3],
                     const std::int16_t* const K[3], std::int32_t count, std::uint8_t polarity,
                     const std::int16_t* const C[3])
{
    std::int16_t* rows[3];
    MemRows<3>(buffer, slots, rows);
    BurnRows(3, engraved, rows, K, count, polarity, C);
}

void Burn5x5Mem(const std::uint8_t* engraved, ShortImage3& buffer, const std::int32_t slots[5],
                const std::int16_t* const K[5], std::int32_t count, std::uint8_t polarity)
{
    std::int16_t* rows[5];
    MemRows<5>(buffer, slots, rows);
    BurnRows(5, engraved, rows, K, count, polarity, nullptr);
}

void Burn3x3Mem(const std::uint8_t* engraved, ShortImage3& buffer, const std::int32_t slots[3],
                const std::int16_t* const K[3], std::int32_t count, std::uint8_t polarity)
{
    std::int16_t* rows[3];
    MemRows<3>(buffer, slots, rows);
    BurnRows(3, engraved, rows, K, count, polarity, nullptr);
}

void BurnColor5x5Rows(const std::uint8_t* engraved, std::int16_t* const rows[5], const std::int16_t* const K[5],
                      std::int32_t count, std::uint8_t polarity, const std::int16_t* const C[5])
{
    BurnRows(5, engraved, rows, K, count, polarity, C);
}

void BurnColor3x3Rows(const std::uint8_t* engraved, std::int16_t* const rows[3], const std::int16_t* const K[3],
                      std::int32_t count, std::uint8_t polarity, const std::int16_t* const C[3])
{
    BurnRows(3, engraved, rows, K, count, polarity, C);
}

void Burn5x5Rows(const std::uint8_t* engraved, std::int16_t* const rows[5], const std::int16_t* const K[5],
                 std::int32_t count, std::uint8_t polarity)
{
    BurnRows(5, engraved, rows, K, count, polarity, nullptr);
}

void Burn3x3Rows(const std::uint8_t* engraved, std::int16_t* const rows[3], const std::int16_t* const K[3],
                 std::int32_t count, std::uint8_t polarity)
{
    BurnRows(3, engraved, rows, K, count, polarity, nullptr);
}

}  // namespace nv2
