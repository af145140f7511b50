/*
 * Checks the routines that blend the pixels around each burned column of an engraved row with 3 x
 * 3 and 5 x 5 kernels. A BurnCase holds the engraved bytes, pixel rows, weights and colour terms,
 * and burns its own rows in place, through plain row pointers or through a ring buffer. Reference
 * does the same arithmetic one pixel at a time and gives the result that both ways must match. A
 * burn reads what earlier burns left, so the order of the columns is part of the expected result.
 */
#include "Nv2Burn.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace nv2;

namespace {

using Row = std::vector<std::int16_t>;   // (channel, column), red green blue

// The update as one burned pixel after the other: for each burned column in
// increasing order, each channel, each kernel row and column.
void Reference(int size, const std::vector<std::uint8_t>& engraved, std::vector<Row>& rows,
               const std::vector<std::vector<std::int16_t>>& K, const std::vector<std::vector<std::int16_t>>* C,
               int count, std::uint8_t polarity)
{
    // h is the reach of the kernel to either side, 2 for size 5. Columns within h of an end are
    // passed over, so no index leaves the row: with 9 columns and size 5, i runs from 3 to 7. A
    // row shorter than the kernel burns nothing.
    const int h = size / 2;
    for (int i = h + 1; i <= count - h; ++i) {
        if (engraved[i - 1] != polarity) continue;
        for (int j = 0; j < 3; ++j)
            for (int y = 0; y < size; ++y)
                for (int k = 1; k <= size; ++k) {
                    // i and k count from 1. For size 5 and i = 5, k = 1 gives column index 2 and k
                    // = 5 gives 6, which centres the kernel on index 4, the burned column.
                    std::int16_t& p = rows[y][3 * (i + k - 2 - h) + j];
                    const int term = C ? (*C)[y][3 * (k - 1) + j] : 0;
                    // The sum is formed in int, as a product and a term together can pass 16 bits,
                    // and the division drops the fraction. The pixel is written back at once, so a
                    // later burned column that reaches it starts from this result.
                    p = static_cast<std::int16_t>((K[y][k - 1] * p + term) / 128);
                }
    }
}

// engraved has one byte a column and rows three values a column. K has one weight for each kernel
// cell, shared by the three channels, while C has a term for each channel.
struct BurnCase {
    int size = 5;
    int count = 9;
    std::vector<std::uint8_t> engraved;
    std::vector<Row> rows;
    std::vector<std::vector<std::int16_t>> K, C;

    // Starts with every byte 255, so nothing burns at polarity 0 until a test sets a column. The
    // colour terms are zero, with which the colour formula equals the plain one.
    BurnCase(int s, int n, std::int16_t weight, std::int16_t pixel) : size(s), count(n)
    {
        engraved.assign(n, 255);
        rows.assign(s, Row(3 * n, pixel));
        K.assign(s, std::vector<std::int16_t>(s, weight));
        C.assign(s, std::vector<std::int16_t>(3 * s, 0));
    }
    // The pointers are taken anew for each run and aim into this object's own vectors, so a copied
    // BurnCase burns its own rows.
    std::vector<std::int16_t*> RowPointers()
    {
        std::vector<std::int16_t*> p;
        for (Row& r : rows) p.push_back(r.data());
        return p;
    }
    std::vector<const std::int16_t*> KPointers() const
    {
        std::vector<const std::int16_t*> p;
        for (const auto& k : K) p.push_back(k.data());
        return p;
    }
    std::vector<const std::int16_t*> CPointers() const
    {
        std::vector<const std::int16_t*> p;
        for (const auto& c : C) p.push_back(c.data());
        return p;
    }
    // Runs the Rows member of the size, colour or plain.
    void BurnRowsMember(bool colour, std::uint8_t polarity)
    {
        auto r = RowPointers();
        auto k = KPointers();
        auto c = CPointers();
        if (size == 5 && colour) BurnColor5x5Rows(engraved.data(), r.data(), k.data(), count, polarity, c.data());
        if (size == 5 && !colour) Burn5x5Rows(engraved.data(), r.data(), k.data(), count, polarity);
        if (size == 3 && colour) BurnColor3x3Rows(engraved.data(), r.data(), k.data(), count, polarity, c.data());
        if (size == 3 && !colour) Burn3x3Rows(engraved.data(), r.data(), k.data(), count, polarity);
    }
    // The same through the Mem member: the rows as slots of a ring buffer,
    // in rotated order.
    void BurnMemMember(bool colour, std::uint8_t polarity)
    {
        ShortImage3 ring(count, size);
        std::int32_t slots[5];
        for (int y = 0; y < size; ++y) {
            // Slots count from 1. Size 5 puts its rows in slots 3, 4, 5, 1, 2 and size 3 in 3, 1,
            // 2, so taking them in storage order would pair rows with the wrong kernel rows.
            slots[y] = (y + 2) % size + 1;
            std::copy(rows[y].begin(), rows[y].end(), ring.Row(slots[y]));
        }
        auto k = KPointers();
        auto c = CPointers();
        if (size == 5 && colour) BurnColor5x5Mem(engraved.data(), ring, slots, k.data(), count, polarity, c.data());
        if (size == 5 && !colour) Burn5x5Mem(engraved.data(), ring, slots, k.data(), count, polarity);
        if (size == 3 && colour) BurnColor3x3Mem(engraved.data(), ring, slots, k.data(), count, polarity, c.data());
        if (size == 3 && !colour) Burn3x3Mem(engraved.data(), ring, slots, k.data(), count, polarity);
        for (int y = 0; y < size; ++y) std::copy(ring.Row(slots[y]), ring.Row(slots[y]) + 3 * count, rows[y].begin());
    }
};

}  // namespace

TEST(Burn, PinnedUpdates)
{
    // Plain, weight 64 on 255: 16320 / 128 = 127.5, truncated.
    BurnCase plain(5, 9, 64, 255);
    plain.engraved[4] = 0;
    plain.K[2][2] = 64;
    for (auto& k : plain.K) std::fill(k.begin(), k.end(), 128);
    plain.K[2][2] = 64;
    plain.BurnRowsMember(false, 0);
    EXPECT_EQ(plain.rows[2][3 * 4], 127);
    EXPECT_EQ(plain.rows[2][3 * 4 + 2], 127);
    EXPECT_EQ(plain.rows[2][3 * 3], 255);   // weight 128 elsewhere: unchanged

    // Colour, weight 0: exactly the burn colour, whatever the pixel was.
    BurnCase colour(3, 5, 0, 17);
    colour.engraved[2] = 0;
    for (auto& c : colour.C)
        for (int k = 0; k < 3; ++k) {
            // A term is the colour times what the weight leaves of 128: here 128 x 200 = 25600,
            // which the division turns back into 200. The largest, 128 x 255 = 32640, still fits
            // 16 bits.
            c[3 * k + 0] = 128 * 200;
            c[3 * k + 1] = 128 * 100;
            c[3 * k + 2] = 128 * 50;
        }
    colour.BurnRowsMember(true, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 2; x <= 4; ++x) {
            EXPECT_EQ(colour.rows[y][3 * (x - 1)], 200);
            EXPECT_EQ(colour.rows[y][3 * (x - 1) + 1], 100);
            EXPECT_EQ(colour.rows[y][3 * (x - 1) + 2], 50);
        }
    EXPECT_EQ(colour.rows[1][0], 17);

    // Two burned neighbours: 255 under 111, then 126: 221, then 217.
    BurnCase two(3, 6, 128, 255);
    two.engraved[2] = two.engraved[3] = 0;   // columns 3 and 4
    two.K[1][2] = 111;                        // column 3 reaches 4 with kernel column 3
    // 255 x 111 = 28305 gives 221, and 221 x 126 = 27846 gives 217: the second burn works on the
    // truncated result of the first.
    two.K[1][1] = 126;                        // column 4 reaches itself with kernel column 2
    two.BurnRowsMember(false, 0);
    EXPECT_EQ(two.rows[1][3 * 3], 217);
}

TEST(Burn, BordersAndPolarity)
{
    struct Case {
        int size;
        int column;          // burned column
        std::uint8_t byte;   // its engraved byte
        std::uint8_t polarity;
        bool changes;
    };
    // Of 9 columns, size 5 burns 3 to 7 and size 3 burns 2 to 8, so the cases stand on both sides
    // of these limits. The last three keep column 5 and vary byte and polarity: it burns only when
    // the two are equal.
    const Case cases[] = {
        {5, 1, 0, 0, false}, {5, 2, 0, 0, false}, {5, 3, 0, 0, true}, {5, 8, 0, 0, false}, {5, 9, 0, 0, false},
        {5, 7, 0, 0, true},  {3, 1, 0, 0, false}, {3, 2, 0, 0, true}, {3, 9, 0, 0, false}, {3, 8, 0, 0, true},
        {5, 5, 255, 0, false}, {5, 5, 255, 255, true}, {5, 5, 0, 255, false},
    };
    for (const Case& c : cases) {
        for (bool colourMember : {false, true}) {
            // Weight 100 takes 200 to 156, so a burn cannot pass unnoticed, with the colour member
            // as well as the plain one.
            BurnCase s(c.size, 9, 100, 200);
            // Every other column holds the byte that does not burn.
            std::fill(s.engraved.begin(), s.engraved.end(), c.polarity == 0 ? 255 : 0);
            s.engraved[c.column - 1] = c.byte;
            s.BurnRowsMember(colourMember, c.polarity);
            bool changed = false;
            for (const Row& r : s.rows)
                for (std::int16_t v : r) changed = changed || v != 200;
            EXPECT_EQ(changed, c.changes) << c.size << " col " << c.column << " byte " << int(c.byte);
        }
    }
}

TEST(Burn, MembersFollowTheBurnOrderExactly)
{
    // Random engraved rows, pixels and weights (with colour terms): every
    // member gives what burning one pixel after the other gives.
    std::mt19937 rng(11);
    for (int size : {3, 5}) {
        for (bool colour : {false, true}) {
            for (int trial = 0; trial < 40; ++trial) {
                // Counts from 1 to 40 include rows shorter than the kernel, which must come back
                // unchanged.
                const int count = 1 + static_cast<int>(rng() % 40);
                BurnCase s(size, count, 0, 0);
                for (auto& b : s.engraved) b = (rng() % 3 == 0) ? 255 : 0;
                for (Row& r : s.rows)
                    for (auto& v : r) v = static_cast<std::int16_t>(rng() % 256);
                for (int y = 0; y < size; ++y)
                    for (int k = 0; k < size; ++k) {
                        s.K[y][k] = static_cast<std::int16_t>(rng() % 129);
                        // Weight and colour share out 128 between them, so the sum is at most 128
                        // x 255 and pixels stay within 0 to 255 however many burns overlap.
                        for (int j = 0; j < 3; ++j)
                            s.C[y][3 * k + j] = colour ? static_cast<std::int16_t>((128 - s.K[y][k]) * (rng() % 256)) : 0;
                    }
                std::vector<Row> expected = s.rows;
                Reference(size, s.engraved, expected, s.K, colour ? &s.C : nullptr, count, 0);
                // Burning changes the rows in place, so each way gets its own copy of the same
                // start.
                BurnCase viaRows = s, viaMem = s;
                viaRows.BurnRowsMember(colour, 0);
                viaMem.BurnMemMember(colour, 0);
                ASSERT_EQ(viaRows.rows, expected) << size << " " << colour << " " << trial;
                ASSERT_EQ(viaMem.rows, expected) << size << " " << colour << " " << trial;
            }
        }
    }
    // The one-pixel kernel of a cut-down driver burns every column in place.
    BurnCase one(1, 4, 64, 200);
    one.engraved = {0, 255, 0, 0};
    auto r = one.RowPointers();
    auto k = one.KPointers();
    // BurnRowsMember handles only sizes 3 and 5, so BurnRows is called directly, with null for no
    // colour terms. The reach is 0, so the end columns burn too: 200 x 64 / 128 = 100, while
    // column 2 with byte 255 keeps its 200.
    BurnRows(1, one.engraved.data(), r.data(), k.data(), 4, 0, nullptr);
    EXPECT_EQ(one.rows[0][0], 100);
    EXPECT_EQ(one.rows[0][3], 200);
    EXPECT_EQ(one.rows[0][9], 100);
}
