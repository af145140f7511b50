/*
 * Checks the row kernels that pack bits, mirror, convert channels, write through masks, blend and
 * resample, using tiny rows whose results can be worked out by hand. Flat buffers are passed as
 * pointers, while the image classes address a pixel as At(column, row) or At(column, row,
 * channel), counted from 1. Each test builds its own data, so the tests can run in any order.
 * Inside a test the steps do depend on order, because one call's output often feeds the next.
 */
#include "Nv2RowOps.h"

#include <gtest/gtest.h>

#include <vector>

using namespace nv2;
using Bytes = std::vector<std::uint8_t>;

TEST(RowOps, PackAndUnpackBits)
{
    // Pixels 2 and 9 differ from polarity 0, which sets bit 6 of the first byte (64) and bit 7 of
    // the second (128). Polarity 255 flips the ten real pixels, giving 191 and 64; the six unused
    // bits of the second byte stay 0.
    const Bytes pixels = {0, 255, 0, 0, 0, 0, 0, 0, 255, 0};
    struct Case { std::uint8_t polarity; std::uint8_t first, second; };
    for (const Case& c : {Case {0, 64, 128}, Case {255, 191, 64}}) {
        // Ten pixels need two bytes, so the last two must keep the filler 0xAA.
        Bytes packed = {0xAA, 0xAA, 0xAA, 0xAA};
        PackBitsRow(packed.data(), pixels.data(), 10, c.polarity);
        EXPECT_EQ(packed, (Bytes {c.first, c.second, 0xAA, 0xAA})) << int(c.polarity);
    }
    // Exactly 8 pixels write one byte; the next keeps its value.
    Bytes packed = {0, 0x5A};
    PackBitsRow(packed.data(), pixels.data(), 8, 0);
    EXPECT_EQ(packed, (Bytes {64, 0x5A}));
    // Bytes that are neither 0 nor 255 count as "not the polarity value".
    const Bytes grey = {0, 1, 128, 255, 0, 0, 0, 7};
    PackBitsRow(packed.data(), grey.data(), 8, 0);
    EXPECT_EQ(packed[0], 0b01110001);

    Bytes out(8, 9);
    // 129 is binary 10000001: the highest bit is the leftmost pixel, and bits unpack to 0 or 1,
    // not to 0 or 255.
    const std::uint8_t b129 = 129;
    UnpackBitsRow(&b129, out.data(), 8);
    EXPECT_EQ(out, (Bytes {1, 0, 0, 0, 0, 0, 0, 1}));
    const Bytes two = {0x80, 0x40};
    Bytes ten(10, 9);
    UnpackBitsRow(two.data(), ten.data(), 10);
    EXPECT_EQ(ten, (Bytes {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(RowOps, Mirror)
{
    struct Case { int n; Bytes expected; };
    // The count covers the front of the row: with 5 the middle pixel stays in place and the sixth
    // is untouched.
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5, 6}},
        {1, {1, 2, 3, 4, 5, 6}},
        {2, {2, 1, 3, 4, 5, 6}},
        {5, {5, 4, 3, 2, 1, 6}},
        {6, {6, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        Bytes row = {1, 2, 3, 4, 5, 6};
        MirrorRow(row.data(), c.n);
        EXPECT_EQ(row, c.expected) << c.n;
    }
    ByteImage image(3, 2);
    image.At(1, 2) = 7;
    MirrorRow2D(image, 2, 3);
    EXPECT_EQ(image.At(3, 2), 7);
    EXPECT_EQ(image.At(1, 1), 0);
}

TEST(RowOps, ChannelConversionsAndTables)
{
    const std::vector<std::int16_t> rgb = {10, 20, 30, 40, 50, 60};
    Bytes bgr(6);
    IntRgbToBgrRow(rgb.data(), bgr.data(), 2);
    EXPECT_EQ(bgr, (Bytes {30, 20, 10, 60, 50, 40}));
    std::vector<std::int16_t> back(6);
    BgrToIntRgbRow(back.data(), bgr.data(), 2);
    EXPECT_EQ(back, rgb);

    ColorTable table;
    for (int v = 0; v < 256; ++v) {
        table.At(1, v) = static_cast<std::uint8_t>(v + 1);     // blue + 1
        table.At(2, v) = static_cast<std::uint8_t>(v / 2);     // green halved
        table.At(3, v) = static_cast<std::uint8_t>(255 - v);   // red inverted
    }
    // The first pixel has red 10, green 20 and blue 30, so the table gives 255 - 10 = 245, 20 / 2
    // = 10 and 30 + 1 = 31, in RGB order.
    BgrToIntRgbRowLUT(back.data(), bgr.data(), table, 2);
    EXPECT_EQ(back, (std::vector<std::int16_t> {245, 10, 31, 215, 25, 61}));
    Bytes mapped(6);
    ApplyColorLUTRow(mapped.data(), bgr.data(), table, 2);
    EXPECT_EQ(mapped, (Bytes {31, 10, 245, 61, 25, 215}));
    // Index 255 shows the table's wrap: blue 255 + 1 is stored as 0, green is 127 and red is 0.
    const Bytes indexes = {0, 255};
    ExpandPaletteRow(mapped.data(), indexes.data(), table, 2);
    EXPECT_EQ(mapped, (Bytes {1, 0, 255, 0, 127, 0}));
    Bytes first(2);
    ExtractChannelRow(mapped.data(), first.data(), 2);
    EXPECT_EQ(first, (Bytes {1, 0}));

    // 3-D forms: source columns and target columns shift by the start.
    ShortImage3 image16(3, 1);
    ByteImage3 image8(4, 2);
    for (int x = 1; x <= 3; ++x)
        for (int c = 1; c <= 3; ++c) image16.At(x, 1, c) = static_cast<std::int16_t>(10 * x + c);
    // Source columns 1 to 3 land in target columns 2 to 4 of row 2, so target column 1 keeps its
    // 0.
    IntRgbToBgrRow3D(image16, 1, image8, 2, 2, 3);
    EXPECT_EQ(image8.At(1, 2, 1), 0);
    EXPECT_EQ(image8.At(2, 2, 1), 13);   // blue from red's slot 3
    EXPECT_EQ(image8.At(4, 2, 3), 31);
    ShortImage3 again(2, 1);
    // Here the start shifts the source instead: columns 3 and 4 of row 2 fill target columns 1 and
    // 2, with red back in channel 1.
    BgrToIntRgbRow3D(again, 1, image8, 2, 3, 2);
    EXPECT_EQ(again.At(1, 1, 1), 21);
    EXPECT_EQ(again.At(2, 1, 3), 33);
    ByteImage3 lut(4, 2);
    ApplyColorLUT(lut, image8, table, 4, 2);
    EXPECT_EQ(lut.At(2, 2, 1), 14);
    EXPECT_EQ(lut.At(1, 1, 3), 255);

    ShortImage ring(3, 2);
    const Bytes source = {5, 6, 7, 8};
    // The start counts from 1, so 2 skips the 5 and copies 6, 7, 8 into row 2.
    CopyRowInto2D(ring, 2, source.data(), 2, 3);
    EXPECT_EQ(ring.At(1, 2), 6);
    EXPECT_EQ(ring.At(3, 2), 8);
}

TEST(RowOps, MaskedWrites)
{
    // A mask value of 0 lets the write through and 1 keeps the target. The three mask pixels cover
    // target columns 2 to 4, so columns 1 and 5 must stay 9 in each direction.
    const Bytes mask = {0, 1, 1};
    struct Case { int direction; Bytes expected; };
    const Case cases[] = {
        {0, {9, 7, 9, 9, 9}},    // mask read forward: only the first target
        {1, {9, 9, 9, 7, 9}},    // mask read mirrored: only the last of the three
        {2, {9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        Bytes target(5, 9);
        MergeMaskRow(target.data(), mask.data(), 1, 2, 3, 7, c.direction);
        EXPECT_EQ(target, c.expected) << c.direction;
    }
    Bytes colour(12, 0);
    const std::uint8_t ink[3] = {1, 2, 3};
    const Bytes mask2 = {1, 0, 1, 0};
    // Mask pixels 2 to 4 read 0, 1, 0, so colour pixels 2 and 4 take the ink bytes in the order
    // given.
    MergeMaskColorRow(colour.data(), mask2.data(), 2, 2, 3, ink);
    EXPECT_EQ(colour, (Bytes {0, 0, 0, 1, 2, 3, 0, 0, 0, 1, 2, 3}));
}

TEST(RowOps, BlendsRoundAndClamp)
{
    struct Case { std::uint8_t a, b; float w1, w2; std::uint8_t expected; };
    const Case cases[] = {
        {200, 200, 0.7f, 0.6f, 255},   // clamped above
        {200, 200, -1.0f, 0.0f, 0},    // clamped below
        {25, 0, 0.5f, 0.5f, 12},       // 12.5: halves to even
        {27, 0, 0.5f, 0.5f, 14},       // 13.5
        {100, 200, 0.25f, 0.75f, 175},
    };
    for (const Case& c : cases) {
        ByteImage gray(1, 2);
        gray.At(1, 1) = c.a;
        gray.At(1, 2) = c.b;
        std::uint8_t out = 0;
        BlendRowsGray(&out, 1, gray, 1, 2, c.w1, c.w2);
        EXPECT_EQ(out, c.expected) << int(c.a) << " " << c.w1;
        // The pair form takes no source row numbers: it blends rows 1 and 2 of the source, here
        // into target row 3.
        ByteImage pairOut(1, 3);
        BlendRowPairGray(pairOut, 3, 1, gray, c.w1, c.w2);
        EXPECT_EQ(pairOut.At(1, 3), c.expected);
        ByteImage3 colour(1, 2);
        for (int ch = 1; ch <= 3; ++ch) {
            colour.At(1, 1, ch) = c.a;
            colour.At(1, 2, ch) = c.b;
        }
        std::uint8_t rgb[3] = {};
        BlendRowsRGB(rgb, 1, colour, 1, 2, c.w1, c.w2);
        EXPECT_EQ(rgb[2], c.expected);
        ByteImage3 pairColour(1, 1);
        BlendRowPairRGB(pairColour, 1, 1, colour, c.w1, c.w2);
        EXPECT_EQ(pairColour.At(1, 1, 1), c.expected);
    }
}

TEST(RowOps, StretchAndSample)
{
    const Bytes source = {10, 20, 30};
    ByteImage out(5, 1);
    // Start 1 and step 0.5 visit positions 1, 1.5, 2, 2.5 and 3; a fraction mixes the two
    // neighbouring pixels, so 1.5 gives 15.
    StretchRowGray(out, 1, 5, source.data(), 1.0f, 0.5f);
    EXPECT_EQ(out.At(1, 1), 10);
    EXPECT_EQ(out.At(2, 1), 15);
    EXPECT_EQ(out.At(3, 1), 20);
    EXPECT_EQ(out.At(4, 1), 25);
    EXPECT_EQ(out.At(5, 1), 30);   // on the last pixel: its neighbour is not read

    // Halves go to the even neighbour: 12.5 -> 12, 13.5 -> 14.
    const Bytes ties = {10, 15, 12, 15};
    ByteImage half(2, 1);
    StretchRowGray(half, 1, 1, ties.data(), 1.5f, 1.0f);
    // This overwrites column 1, so the 14 checked next comes from the pair 12 and 15.
    StretchRowGray(half, 1, 1, ties.data() + 2, 1.5f, 1.0f);
    EXPECT_EQ(half.At(1, 1), 14);
    const Bytes tie2 = {10, 15};
    StretchRowGray(half, 1, 1, tie2.data(), 1.5f, 1.0f);
    EXPECT_EQ(half.At(1, 1), 12);

    // The 2-D form always starts at column 1.
    ByteImage in(3, 1);
    for (int x = 1; x <= 3; ++x) in.At(x, 1) = source[x - 1];
    ByteImage out2(3, 1);
    // Step 0.75 visits positions 1, 1.75 and 2.5.
    StretchRowGray2D(out2, 1, 3, in, 1, 0.75f);
    EXPECT_EQ(out2.At(1, 1), 10);
    EXPECT_EQ(out2.At(2, 1), 18);   // 17.5 -> 18
    EXPECT_EQ(out2.At(3, 1), 25);

    const Bytes colour = {10, 100, 200, 20, 110, 210};
    ByteImage3 rgb(2, 1);
    StretchRowRGB(rgb, 1, 2, colour.data(), 1.0f, 0.5f);
    EXPECT_EQ(rgb.At(2, 1, 1), 15);
    EXPECT_EQ(rgb.At(2, 1, 3), 205);
    ByteImage3 rgbIn(2, 1);
    std::copy(colour.begin(), colour.end(), rgbIn.Row(1));
    // Positions 1.25 and 1.75 on green 100 and 110 give two ties that round in opposite
    // directions.
    StretchRowRGB3D(rgb, 1, 2, rgbIn, 1, 1.25f, 0.5f);
    EXPECT_EQ(rgb.At(1, 1, 2), 102);   // 102.5 -> 102
    EXPECT_EQ(rgb.At(2, 1, 2), 108);   // 107.5 -> 108

    Bytes sampled(4);
    // Sampling drops the fraction instead of mixing neighbours, so 1.6 still reads pixel 1.
    SampleRowGray(sampled.data(), 4, source.data(), 1.0f, 0.6f);
    EXPECT_EQ(sampled, (Bytes {10, 10, 20, 20}));   // positions 1, 1.6, 2.2, 2.8
    SampleRowGray2D(sampled.data(), 2, in, 1, 2.9f, 0.1f);
    EXPECT_EQ(sampled[0], 20);
    EXPECT_EQ(sampled[1], 30);
    Bytes pixels(6);
    // A negative step walks the row backwards: positions 2.5 and 1.5 read pixels 2 and 1, with the
    // three channels kept in order.
    SampleRowRGB(pixels.data(), 2, colour.data(), 2.5f, -1.0f);
    EXPECT_EQ(pixels, (Bytes {20, 110, 210, 10, 100, 200}));
    SampleRowRGB3D(pixels.data(), 1, rgbIn, 1, 1.99f, 1.0f);
    EXPECT_EQ(pixels[0], 10);
}
