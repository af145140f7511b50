/*
 * Pins the arithmetic of the tone stage with small inputs whose results can be worked out by hand.
 * Levels lead to a 256-entry table or to a gamma, a histogram leads to levels and an equalisation
 * table, and those tables are applied to rows of pixels. For sharpening, an extent gives a box
 * size, row sums feed column sums, and the accumulated sum divided by the box area is the local
 * mean that the mask works against. Positions and row numbers count from 1 throughout, while the
 * raw buffers passed in are ordinary zero-based arrays.
 */
#include "CImageSlotStore.h"
#include "Nv2BmpFixtures.h"
#include "Nv2ToneStage.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using namespace nv2;

namespace {

std::vector<int> Table(int black, int mid, int white)
{
    const std::int16_t levels[3] = {static_cast<std::int16_t>(black), static_cast<std::int16_t>(mid),
                                    static_cast<std::int16_t>(white)};
    std::uint8_t table[256];
    // A filler value makes an entry that BuildLevelsLUT fails to write stand out in the
    // comparisons.
    std::fill(std::begin(table), std::end(table), 77);
    BuildLevelsLUT(levels, table);
    return std::vector<int>(std::begin(table), std::end(table));
}

}  // namespace

TEST(ToneStage, LevelsTables)
{
    std::vector<int> identity(256);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(Table(0, 128, 255), identity);
    EXPECT_EQ(Table(0, 127, 255), identity);

    // A mid level below the centre darkens the midtones while both ends stay fixed: input 128
    // comes out as 101, next to the level 100.
    const auto curve = Table(0, 100, 255);
    EXPECT_EQ(curve[64], 43);
    EXPECT_EQ(curve[128], 101);
    EXPECT_EQ(curve[192], 172);
    EXPECT_EQ(curve[0], 0);
    EXPECT_EQ(curve[255], 255);

    // Inputs up to black clip to 0 and inputs from white up clip to 255. The 210 steps between
    // them must cover the full 255, so the curve starts steeper than one per step and 21 already
    // gives 2.
    const auto clipped = Table(20, 150, 230);
    for (int x = 0; x <= 20; ++x) EXPECT_EQ(clipped[x], 0) << x;
    EXPECT_EQ(clipped[21], 2);
    EXPECT_EQ(clipped[228], 254);
    EXPECT_EQ(clipped[229], 254);
    for (int x = 230; x <= 255; ++x) EXPECT_EQ(clipped[x], 255) << x;
    for (int x = 21; x < 255; ++x) EXPECT_LE(clipped[x], clipped[x + 1]) << x;

    // Black equal to white: 0 below, 255 from black up, no NaN anywhere.
    const auto flat = Table(50, 50, 50);
    EXPECT_EQ(flat[49], 0);
    EXPECT_EQ(flat[50], 255);
    EXPECT_EQ(flat[51], 255);
}

TEST(ToneStage, GammaAndBack)
{
    const std::int16_t levels[3] = {0, 100, 255};
    const float gamma = GammaFromLevels(levels);
    EXPECT_NEAR(gamma, 0.60857f, 0.00001f);
    EXPECT_EQ(GrayFromGamma(levels, gamma), 100);
    const std::int16_t neutral[3] = {0, 128, 255};   // c = 127.5: a hair above 1
    EXPECT_NEAR(GammaFromLevels(neutral), 1.0f, 0.01f);
    EXPECT_EQ(GrayFromGamma(neutral, 1.0f), 128);    // 127.5 -> 128 (even)
    const std::int16_t other[3] = {20, 150, 230};
    EXPECT_EQ(GrayFromGamma(other, GammaFromLevels(other)), 150);

    // A flat image has gamma 1.0; gammas that are not positive numbers act as 1.
    const std::int16_t flat[3] = {80, 80, 80};
    EXPECT_EQ(GammaFromLevels(flat), 1.0f);
    const std::int16_t reversed[3] = {200, 100, 50};
    // Black above white leaves no usable range either, so it gets the same neutral gamma as a flat
    // image.
    EXPECT_EQ(GammaFromLevels(reversed), 1.0f);
    EXPECT_EQ(GrayFromGamma(flat, std::nanf("")), 80);
    // With gamma taken as 1 the result is the centre of black and white, 127.5 rounded to 128; the
    // stored mid level of 100 plays no part.
    EXPECT_EQ(GrayFromGamma(levels, 0.0f), 128);
    EXPECT_EQ(GrayFromGamma(levels, -2.0f), 128);
    EXPECT_EQ(GrayFromGamma(levels, INFINITY), 128);
}

TEST(ToneStage, AutoLevelsAndEqualisation)
{
    struct Case { const char* what; std::vector<int> pixels; int black, mid, white; };
    std::vector<int> ramp(100);
    std::iota(ramp.begin(), ramp.end(), 0);
    // The expected levels follow running counts. For the ramp, 1 % of 100 pixels is 1: the count
    // reaches 1 at value 0 and 99 at value 98, and mid is halfway, 49. With 51 pixels 0.51 rounds
    // to 1, so black moves up to 200 instead of staying at 0.
    const Case cases[] = {
        {"0..99 once each", ramp, 0, 49, 98},
        {"50 pixels: 1 % rounds to 0", std::vector<int>(50, 200), 0, 100, 200},
        {"uniform 51 pixels", std::vector<int>(51, 200), 200, 200, 200},
        {"uniform 1000 pixels", std::vector<int>(1000, 17), 17, 17, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t histogram[256] = {};
        for (int v : c.pixels) ++histogram[v];
        ToneState tone;
        AutoLevelsFromHistogram(histogram, tone);
        EXPECT_EQ(tone.Levels[0], c.black);
        EXPECT_EQ(tone.Levels[1], c.mid);
        EXPECT_EQ(tone.Levels[2], c.white);
    }

    std::int32_t histogram[256] = {};
    histogram[200] = 1000;
    ToneState tone;
    tone.HistEqFlag = -1;
    AutoLevelsFromHistogram(histogram, tone);
    // The table holds the share of pixels at or below each value, scaled to 255: nothing lies
    // below 200, everything from there on.
    for (int v = 0; v < 256; ++v) ASSERT_EQ(tone.EqualizeTable[v], v < 200 ? 0 : 255) << v;
    // Two equal halves: the lower one maps to the middle (0.5 x 255 = 127.5 -> 128).
    std::int32_t halves[256] = {};
    halves[10] = 5;
    halves[20] = 5;
    AutoLevelsFromHistogram(halves, tone);
    EXPECT_EQ(tone.EqualizeTable[10], 128);
    // No pixel has the value 15, so it keeps the share reached at 10.
    EXPECT_EQ(tone.EqualizeTable[15], 128);
    EXPECT_EQ(tone.EqualizeTable[20], 255);
}

// BMP rows are padded to 4 bytes, so each 10-pixel row carries 2 more bytes, set to 255 here.
// Counting them would pull the white level up from 98.
TEST(ToneStage, AutoLevelsReadsTheInputImage)
{
    CTempDir dir;
    // 10 x 10 pixels holding 0..99, rows stored bottom first.
    WriteAll(dir.File("in.bmp"), MakeBmp({.width = 10, .height = 10},
                                         [](int r, int j) { return static_cast<std::uint8_t>(j <= 10 ? (r - 1) * 10 + j - 1 : 255); }));
    CImageSlotStore store(CProgramFolders(dir.Path().string(), dir.Path().string()));
    std::int16_t slot = 0, status = -9;
    store.OpenImage(slot, dir.File("in.bmp"), kOpenExisting, status);
    ASSERT_EQ(status, kImageDone);
    ToneState tone;
    ASSERT_TRUE(AutoLevels(store, store.Slot(slot).FileNumber, 10, 10, tone));
    EXPECT_EQ(tone.Levels[0], 0);
    EXPECT_EQ(tone.Levels[1], 49);
    EXPECT_EQ(tone.Levels[2], 98);
    EXPECT_FALSE(AutoLevels(store, 42, 10, 10, tone));
}

TEST(ToneStage, HistogramsAndToneRows)
{
    const std::vector<std::uint8_t> row = {1, 2, 2, 3, 250};
    std::int32_t histogram[256] = {};
    // Start position 2 and a count of 3 cover the values 2, 2, 3 and leave out both ends of the
    // row.
    HistogramRow(histogram, row.data(), 2, 3);
    EXPECT_EQ(histogram[1], 0);
    EXPECT_EQ(histogram[2], 2);
    EXPECT_EQ(histogram[3], 1);
    EXPECT_EQ(histogram[250], 0);
    ByteImage image(5, 2);
    std::copy(row.begin(), row.end(), image.Row(2));
    // Counts are added to what the histogram already holds, so value 2 goes from 2 to 4.
    Histogram2D(histogram, image, 2, 5);
    EXPECT_EQ(histogram[2], 4);
    EXPECT_EQ(histogram[250], 1);

    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(i / 2);
    std::vector<std::uint8_t> out = row;
    // Only the first 4 pixels are mapped; the fifth keeps its 250.
    ApplyToneLUTRow(out.data(), out.data(), table, 4);   // in place
    EXPECT_EQ(out, (std::vector<std::uint8_t> {0, 1, 1, 1, 250}));
    ByteImage toned(5, 2);
    ApplyToneLUT2D(toned, image, 2, table, 5);
    EXPECT_EQ(toned.At(5, 2), 125);
}

TEST(ToneStage, BoxSizesFromExtents)
{
    // The sizes are odd, as RowBoxSums needs a centre pixel. Even at 127 a row of 255s sums to
    // 32385, which still fits the 16-bit sums.
    struct Case { int extent, k; };
    for (const Case& c : {Case {0, 1}, Case {1, 3}, Case {2, 5}, Case {25, 33}, Case {50, 65}, Case {75, 97},
                          Case {100, 127}})
        EXPECT_EQ(BoxSizeFromExtent(c.extent), c.k) << c.extent;
}

TEST(ToneStage, BoxSumsAndUnsharpMask)
{
    struct Case { std::vector<std::uint8_t> row; int k; std::vector<int> sums; };
    // Near an end the box shifts inward instead of shrinking: with k 3, position 1 sums 10 + 20 +
    // 30 = 60, the same as position 2, and position 4 sums 20 + 30 + 40 = 90.
    const Case cases[] = {
        {{10, 20, 30, 40}, 3, {60, 60, 90, 90}},
        {{10, 20, 30, 40}, 1, {10, 20, 30, 40}},
        {{1, 2, 3, 4, 5}, 5, {15, 15, 15, 15, 15}},
        {{255, 255, 255, 255, 255, 255, 255}, 7, {1785, 1785, 1785, 1785, 1785, 1785, 1785}},
    };
    for (const Case& c : cases) {
        const int width = static_cast<int>(c.row.size());
        ShortImage ring(width, 2);
        RowBoxSums(ring, 2, c.row.data(), c.k, width);
        for (int i = 1; i <= width; ++i) EXPECT_EQ(ring.At(i, 2), c.sums[i - 1]) << "k " << c.k << " at " << i;
    }
    // Any part of a row gets the sums the whole row gets there: ends,
    // middles, single positions, parts wider than the ends.
    {
        std::vector<std::uint8_t> row(41);
        // The 41 bytes are all different, so a box that is off by one position gives a different
        // sum.
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>((i * 97 + 13) % 256);
        for (int k : {1, 3, 7, 41}) {
            ShortImage whole(41, 1);
            RowBoxSums(whole, 1, row.data(), k, 41);
            for (int first = 1; first <= 41; ++first)
                for (int last = first; last <= 41; ++last) {
                    // No sum of bytes is negative, so -1 exposes a position that was not written.
                    std::vector<std::int16_t> part(static_cast<std::size_t>(last - first + 1), -1);
                    RowBoxSumsPart(part.data(), row.data(), k, 41, first, last);
                    for (int i = first; i <= last; ++i)
                        ASSERT_EQ(part[static_cast<std::size_t>(i - first)], whole.At(i, 1))
                            << "k " << k << " part " << first << ".." << last << " at " << i;
                }
        }
    }
    // An even box or one wider than the row writes nothing.
    ShortImage ring(4, 1);
    const std::vector<std::uint8_t> four = {1, 1, 1, 1};
    RowBoxSums(ring, 1, four.data(), 2, 4);
    RowBoxSums(ring, 1, four.data(), 5, 4);
    EXPECT_EQ(ring.At(1, 1), 0);

    // Column sums: add, slide, drop.
    ShortImage rows(2, 3);
    rows.At(1, 1) = 5;
    rows.At(1, 2) = 7;
    rows.At(1, 3) = 11;
    std::int32_t acc[2] = {0, 0};
    // The last argument picks the step: 0 adds the first row named, 1 drops the first and adds the
    // second (12 - 5 + 11 = 18), 2 only drops (18 - 7 = 11), and another value such as 7 changes
    // nothing.
    ColumnBoxSums(acc, rows, 1, 0, 2, 0);
    ColumnBoxSums(acc, rows, 2, 0, 2, 0);
    EXPECT_EQ(acc[0], 12);
    ColumnBoxSums(acc, rows, 1, 3, 2, 1);
    EXPECT_EQ(acc[0], 18);
    ColumnBoxSums(acc, rows, 2, 0, 2, 2);
    EXPECT_EQ(acc[0], 11);
    ColumnBoxSums(acc, rows, 3, 0, 2, 7);
    EXPECT_EQ(acc[0], 11);

    struct Sharp { std::uint8_t v; int mean; float strength; std::uint8_t expected; };
    // The result is v + strength x (v - mean), clamped to a byte: 100 + 2 x 10 = 120, while 250 +
    // 50 stops at 255 and 10 - 90 stops at 0. Strength -1 yields the mean itself.
    const Sharp sharp[] = {
        {100, 90, 2.0f, 120}, {100, 90, -1.0f, 90}, {250, 200, 1.0f, 255}, {10, 100, 1.0f, 0},
        {100, 90, 0.0f, 100}, {100, 95, 0.5f, 102},   // 102.5 -> 102
    };
    for (const Sharp& s : sharp) {
        const std::int32_t accumulated = s.mean * 9;   // a 3 x 3 box
        std::uint8_t out = 0;
        UnsharpMaskRow(&out, &s.v, &accumulated, 9, s.strength, 1);
        EXPECT_EQ(out, s.expected) << int(s.v) << " " << s.mean << " " << s.strength;
    }
    ByteImage in(1, 2), out(1, 2);
    in.At(1, 2) = 100;
    // With a box area of 1 the accumulated sum is already the mean.
    const std::int32_t accumulated = 90;
    UnsharpMask2D(out, in, 2, &accumulated, 1, 2.0f, 1);
    EXPECT_EQ(out.At(1, 2), 120);
}
