#include "Nv2Burn.h"

#include <cassert>

namespace nv2 {

void BurnRows(std::int32_t size, const std::uint8_t* engraved, std::int16_t* const rows[],
              const std::int16_t* const K[], std::int32_t count, std::uint8_t polarity,
              const std::int16_t* const C[])
{
    assert(size == 1 || size == 3 || size == 5);
    const std::int32_t h = size / 2;
    const std::int32_t first = h + 1, last = count - h;   // burned columns, 1-based
    if (first > last) return;
    // The updates of different material rows never meet, and in one row a
    // pixel is reached by the burned columns i = t - k + 1 + h: running the
    // kernel columns k from the last down, each over the burned columns in
    // increasing order, gives every pixel its updates in the order of the
    // burned columns, as one burned pixel after the other would.
    for (std::int32_t y = 0; y < size; ++y) {
        std::int16_t* row = rows[y];
        for (std::int32_t k = size; k >= 1; --k) {
            const int weight = K[y][k - 1];
            int term[3] = {0, 0, 0};
            if (C)
                for (int ch = 0; ch < 3; ++ch) term[ch] = C[y][3 * (k - 1) + ch];
            if (weight == 128 && term[0] == 0 && term[1] == 0 && term[2] == 0) continue;   // leaves every pixel
            // Pixel t = i + k - 1 - h, element 3 (t - 1) + channel.
            std::int16_t* p = row + 3 * static_cast<std::ptrdiff_t>(first + k - 2 - h);
            for (std::int32_t i = first; i <= last; ++i, p += 3) {
                if (engraved[i - 1] != polarity) continue;
                for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<std::int16_t>((weight * p[ch] + term[ch]) / 128);
            }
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
