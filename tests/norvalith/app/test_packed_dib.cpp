// The packed picture: depths, colour table, pixels addressed from the top,
// palette blending, and the conversion the buttons draw with.
#include "CPackedDib.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(PackedDib, CreateRoundsTheDepthAndSizesTheBlock)
{
    struct Case {
        int asked, depth, colors, rowSize;
    } cases[] = {
        {0, 1, 2, 4}, {1, 1, 2, 4}, {2, 4, 16, 8}, {4, 4, 16, 8}, {5, 8, 256, 12}, {8, 8, 256, 12},
        {9, 24, 0, 32}, {32, 24, 0, 32},
    };
    for (const Case& c : cases) {
        CPackedDib dib;
        ASSERT_TRUE(dib.Create(10, 3, c.asked)) << c.asked;
        EXPECT_EQ(dib.BitsPerPixel(), c.depth) << c.asked;
        EXPECT_EQ(dib.ColorCount(), c.colors) << c.asked;
        EXPECT_EQ(dib.RowSize(), c.rowSize) << c.asked;
        EXPECT_EQ(dib.GetBlockSize(), 40u + 4u * c.colors + 3u * c.rowSize) << c.asked;
        // The block starts with the 40-byte information header.
        const std::uint8_t* b = dib.GetBlock();
        EXPECT_EQ(b[0] | b[1] << 8, 40);
        EXPECT_EQ(b[4] | b[5] << 8, 10);
        EXPECT_EQ(b[8] | b[9] << 8, 3);
        EXPECT_EQ(b[14], c.depth);
    }
    CPackedDib dib;
    EXPECT_FALSE(dib.Create(0, 5, 8));
    EXPECT_FALSE(dib.Create(5, -1, 8));
    EXPECT_FALSE(dib.Create(CPackedDib::kMaxSide + 1, 1, 8));
    EXPECT_TRUE(dib.IsEmpty());
    EXPECT_EQ(dib.GetBits(), nullptr);
}

TEST(PackedDib, PixelsCountFromTheTopAndStayInsideThePicture)
{
    for (int depth : {1, 4, 8}) {
        CPackedDib dib;
        ASSERT_TRUE(dib.Create(9, 4, depth));
        const std::uint8_t value = depth == 1 ? 1 : depth == 4 ? 9 : 200;
        dib.SetPixel(0, 0, value);     // top-left: the last stored row
        dib.SetPixel(8, 3, value);     // bottom-right: the first stored row
        dib.SetPixel(-1, 0, value);
        dib.SetPixel(9, 0, value);
        dib.SetPixel(0, 4, value);
        EXPECT_EQ(dib.GetPixel(0, 0), value) << depth;
        EXPECT_EQ(dib.GetPixel(8, 3), value) << depth;
        EXPECT_EQ(dib.GetPixel(1, 0), 0) << depth;
        const std::uint8_t* top = dib.GetBits() + 3 * dib.RowSize();
        const std::uint8_t* bottom = dib.GetBits();
        if (depth == 8) {
            EXPECT_EQ(top[0], 200);
            EXPECT_EQ(bottom[8], 200);
        } else if (depth == 4) {
            EXPECT_EQ(top[0], 0x90);
            EXPECT_EQ(bottom[4], 0x90);
        } else {
            EXPECT_EQ(top[0], 0x80);
            EXPECT_EQ(bottom[1], 0x80);
        }
        // Nothing but the two pixels changed (the padding included).
        int set = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(dib.RowSize()) * 4; ++i) set += dib.GetBits()[i] != 0;
        EXPECT_EQ(set, 2) << depth;
    }
    // A 24-bit picture has no colour table: SetPixel does nothing.
    CPackedDib rgb;
    ASSERT_TRUE(rgb.Create(3, 3, 24));
    rgb.SetPixel(1, 1, 7);
    for (int i = 0; i < rgb.RowSize() * 3; ++i) EXPECT_EQ(rgb.GetBits()[i], 0);
}

TEST(PackedDib, BlendPaletteMovesEveryEntryByPercentTruncated)
{
    CPackedDib dib;
    ASSERT_TRUE(dib.Create(2, 2, 8));
    dib.SetPaletteEntry(0, 10, 100, 255);
    dib.SetPaletteEntry(255, 0, 0, 0);
    dib.SetPaletteEntry(256, 1, 2, 3);   // beyond the table: ignored
    CPackedDib half;
    half.Copy(dib);
    half.BlendPalette(NvRgb(255, 0, 101), 30);
    // (c x 30 + e x 70) / 100: red (7650 + 700) / 100 = 83, green 7000 / 100
    // = 70, blue (3030 + 17850) / 100 = 208.
    EXPECT_EQ(half.GetPaletteEntry(0), NvRgb(83, 70, 208));
    EXPECT_EQ(half.GetPaletteEntry(255), NvRgb(76, 0, 30));
    // Percent is capped: above 100 is the colour itself, below 0 nothing.
    CPackedDib full;
    full.Copy(dib);
    full.BlendPalette(NvRgb(1, 2, 3), 250);
    EXPECT_EQ(full.GetPaletteEntry(0), NvRgb(1, 2, 3));
    CPackedDib none;
    none.Copy(dib);
    none.BlendPalette(NvRgb(1, 2, 3), -5);
    EXPECT_EQ(none.GetPaletteEntry(0), NvRgb(10, 100, 255));
    // The copy is independent of the original.
    EXPECT_EQ(dib.GetPaletteEntry(0), NvRgb(10, 100, 255));
}

TEST(PackedDib, FillAndImageKeepTheRowsTheRightWayUp)
{
    CPackedDib dib;
    ASSERT_TRUE(dib.Create(5, 3, 8));
    dib.SetPaletteEntry(1, 255, 0, 0);
    dib.SetPaletteEntry(2, 0, 0, 255);
    dib.Fill(1);
    dib.SetPixel(4, 0, 2);
    const QImage image = dib.ToImage();
    ASSERT_EQ(image.size(), QSize(5, 3));
    EXPECT_EQ(image.pixel(0, 2), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(4, 0), qRgb(0, 0, 255));
    CPackedDib empty;
    EXPECT_TRUE(empty.ToImage().isNull());
    EXPECT_FALSE(empty.Draw(nullptr, 0, 0));
    EXPECT_FALSE(dib.Draw(nullptr, 0, 0));
}
