#include "CImageSlotStore.h"
#include "Nv2BmpFixtures.h"
#include "Nv2Display.h"

#include <gtest/gtest.h>

#include <vector>

using namespace nv2;

namespace {

// A store with one image opened from bytes; slot and file number out.
struct OpenedImage {
    CImageSlotStore store {CProgramFolders("/nonexistent/", "/nonexistent/")};
    std::int16_t slot = 0;
    std::int16_t file = 0;

    explicit OpenedImage(const std::vector<std::uint8_t>& bytes)
    {
        std::int16_t status = -9;
        store.OpenImageBytes(slot, bytes, status);
        EXPECT_EQ(status, kImageDone);
        file = slot ? store.Slot(slot).FileNumber : 0;
    }
};

ImageSlot SlotOfSize(int w, int h)
{
    ImageSlot s;
    s.Width = w;
    s.Height = h;
    return s;
}

}  // namespace

TEST(Display, FitImageAndBox)
{
    ViewRect src, dst;
    ASSERT_TRUE(FitImageToBox(SlotOfSize(100, 50), 400, 400, src, dst));
    EXPECT_EQ(src, (ViewRect {1, 1, 100, 50, 4.0f}));
    EXPECT_EQ(dst, (ViewRect {1, 1, 400, 200, 0.25f}));

    int bw = 400, bh = 400;
    ASSERT_TRUE(FitBoxToImage(SlotOfSize(100, 50), bw, bh, src, dst));
    EXPECT_EQ(bw, 100);
    EXPECT_EQ(bh, 50);
    EXPECT_EQ(src.Scale, 1.0f);
    EXPECT_EQ(dst, (ViewRect {1, 1, 100, 50, 1.0f}));

    // The material sample box: 512 x 300 fits at 225 / 512.
    ASSERT_TRUE(FitImageToBox(SlotOfSize(512, 300), 225, 225, src, dst));
    EXPECT_EQ(src.Scale, 225.0f / 512.0f);
    EXPECT_EQ(dst.Columns, 225);
    EXPECT_EQ(dst.Rows, 132);
    // A box too small in one direction only does not shrink.
    bw = 80, bh = 400;
    ASSERT_TRUE(FitBoxToImage(SlotOfSize(100, 50), bw, bh, src, dst));
    EXPECT_EQ(bw, 80);
    EXPECT_EQ(src.Scale, 0.8f);
    // Nothing to fit.
    EXPECT_FALSE(FitImageToBox(SlotOfSize(0, 50), 400, 400, src, dst));
    EXPECT_FALSE(FitImageToBox(SlotOfSize(10, 50), 0, 400, src, dst));
}

TEST(Display, DrawImageCopiesAtScaleOneAndRepeatsRows)
{
    BmpSpec spec;
    spec.width = 6;
    spec.height = 4;
    OpenedImage img(MakeBmp(spec, [](int r, int j) { return static_cast<std::uint8_t>(r * 10 + j); }));
    MemoryBitmap bmp;
    std::int16_t status = -9;

    // Scale exactly 1: rows copied from the first column of the rectangle.
    DrawImage(img.store, img.slot, ViewRect {1, 1, 3, 2, 1.0f}, ViewRect {3, 2, 3, 2, 1.0f}, bmp, status);
    EXPECT_EQ(status, kImageDone);
    ASSERT_EQ(bmp.Width, 3);
    ASSERT_EQ(bmp.BitCount, 8);
    EXPECT_EQ(bmp.ColorTable.size(), 256u);
    EXPECT_EQ(bmp.ScanLine(0)[0], 23);   // row 2, column 3
    EXPECT_EQ(bmp.ScanLine(1)[2], 35);   // row 3, column 5
    EXPECT_EQ(img.store.Slot(img.slot).DrawScale, 1.0f);

    // Twice the size: each source row and column twice.
    DrawImage(img.store, img.slot, ViewRect {1, 1, 12, 8, 0.5f}, ViewRect {1, 1, 6, 4, 2.0f}, bmp, status);
    EXPECT_EQ(status, kImageDone);
    ASSERT_EQ(bmp.Height, 8);
    for (int k = 0; k < 8; ++k)
        for (int x = 0; x < 12; ++x) EXPECT_EQ(bmp.ScanLine(k)[x], (k / 2 + 1) * 10 + x / 2 + 1) << k << "," << x;

    // A one-pixel destination of a wide source reads its first pixel.
    DrawImage(img.store, img.slot, ViewRect {1, 1, 1, 1, 6.0f}, ViewRect {1, 1, 6, 4, 1.0f / 6}, bmp, status);
    EXPECT_EQ(status, kImageDone);
    EXPECT_EQ(bmp.ScanLine(0)[0], 11);
}

TEST(Display, DrawImageOneBitAndRefusals)
{
    BmpSpec spec;
    spec.width = 16;
    spec.height = 2;
    spec.bits = 1;
    // Row 1: bytes 0xF0 0x0F; row 2: 0xAA 0x55.
    OpenedImage img(MakeBmp(spec, [](int r, int j) -> std::uint8_t {
        if (j > 2) return 0;
        if (r == 1) return j == 1 ? 0xF0 : 0x0F;
        return j == 1 ? 0xAA : 0x55;
    }));
    MemoryBitmap bmp;
    std::int16_t status = -9;
    // Even at scale 1 a one-bit image is unpacked, sampled and packed.
    DrawImage(img.store, img.slot, ViewRect {1, 1, 8, 2, 1.0f}, ViewRect {5, 1, 8, 2, 1.0f}, bmp, status);
    EXPECT_EQ(status, kImageDone);
    ASSERT_EQ(bmp.BitCount, 1);
    EXPECT_EQ(bmp.ColorTable.size(), 2u);
    EXPECT_EQ(bmp.ScanLine(0)[0], 0x00);   // columns 5..12 of 1111 0000 0000 1111
    EXPECT_EQ(bmp.ScanLine(1)[0], 0xA5);   // of 1010 1010 0101 0101
    // Half size: every second pixel.
    DrawImage(img.store, img.slot, ViewRect {1, 1, 8, 1, 2.0f}, ViewRect {1, 1, 16, 2, 0.5f}, bmp, status);
    EXPECT_EQ(bmp.ScanLine(0)[0], 0xC3);   // 1100 0011

    // A rectangle outside the image or a slot that is not open: nothing.
    DrawImage(img.store, img.slot, ViewRect {1, 1, 8, 2, 1.0f}, ViewRect {10, 1, 8, 2, 1.0f}, bmp, status);
    EXPECT_EQ(status, kImageUnsupported);
    EXPECT_TRUE(bmp.IsEmpty());
    DrawImage(img.store, 7, ViewRect {1, 1, 8, 2, 1.0f}, ViewRect {1, 1, 8, 2, 1.0f}, bmp, status);
    EXPECT_EQ(status, kImageUnsupported);

    // Depth 4: the slot opens with status 2 and draws nothing.
    BmpSpec four;
    four.bits = 4;
    CImageSlotStore store(CProgramFolders("/nonexistent/", "/nonexistent/"));
    std::int16_t slot = 0;
    store.OpenImageBytes(slot, MakeBmp(four), status);
    ASSERT_EQ(status, kImageUnsupported);
    DrawImage(store, slot, ViewRect {1, 1, 4, 3, 1.0f}, ViewRect {1, 1, 4, 3, 1.0f}, bmp, status);
    EXPECT_EQ(status, kImageUnsupported);
    EXPECT_TRUE(bmp.IsEmpty());
}

TEST(Display, ResampleToGrayShortensItsStep)
{
    BmpSpec spec;
    spec.width = 10;
    spec.height = 3;
    OpenedImage img(MakeBmp(spec, [](int r, int j) { return static_cast<std::uint8_t>(j <= 10 ? j * 10 + (r - 1) : 0); }));
    ByteImage out(10, 3);
    // At scale 1 the step becomes (9 - 0.1) / 9, so the last column blends
    // 90 % of column 10 with 10 % of column 9, and the last row likewise.
    ASSERT_TRUE(ResampleToGray(img.store, img.file, ViewRect {1, 1, 10, 3, 1.0f}, out, 10, 3));
    EXPECT_EQ(out.At(1, 1), 10);
    EXPECT_EQ(out.At(2, 1), 20);
    EXPECT_EQ(out.At(10, 1), 99);
    EXPECT_EQ(out.At(1, 3), 12);

    // A rectangle beyond the image, or an output array too small: refused.
    EXPECT_FALSE(ResampleToGray(img.store, img.file, ViewRect {2, 1, 10, 3, 1.0f}, out, 10, 3));
    EXPECT_FALSE(ResampleToGray(img.store, img.file, ViewRect {1, 1, 10, 3, 1.0f}, out, 11, 3));
}

TEST(Display, ResamplersGuardOnePixelAndOneRow)
{
    BmpSpec spec;
    spec.width = 8;
    spec.height = 6;
    OpenedImage img(MakeBmp(spec, [](int r, int j) { return static_cast<std::uint8_t>(r * 20 + j); }));

    struct Case {
        ViewRect rect;
        int rw, rh;
        int expectFirst;   // output (1, 1)
        int expectLast;    // output (rw, rh)
    };
    const Case cases[] = {
        // One output pixel of a whole image: its first pixel, no division by 0.
        {{1, 1, 8, 6, 1.0f / 8}, 1, 1, 21, 21},
        // One row spread over three rows: that row on every output row, never
        // row 0 or the row below; columns 2..4 at the shortened step
        // (4 - 2 - 0.1) / 8, so the last pixel is 0.9 x 84 + 0.1 x 83.
        {{2, 4, 3, 1, 3.0f}, 9, 3, 82, 84},
        // One column spread over two: that column, the step along the rows
        // 0 and never negative; down the rows (4 - 0.1) / 9, so the last row
        // is 0.1 x row 5 + 0.9 x row 6.
        {{3, 2, 1, 5, 2.0f}, 2, 10, 43, 121},
        // One pixel spread over four by four.
        {{5, 5, 1, 1, 4.0f}, 4, 4, 105, 105},
    };
    for (const Case& c : cases) {
        ByteImage out(c.rw, c.rh);
        ASSERT_TRUE(ResampleToGray(img.store, img.file, c.rect, out, c.rw, c.rh)) << c.rw << "x" << c.rh;
        EXPECT_EQ(out.At(1, 1), c.expectFirst) << c.rect.FirstColumn << "," << c.rect.FirstRow;
        EXPECT_EQ(out.At(c.rw, c.rh), c.expectLast) << c.rect.FirstColumn << "," << c.rect.FirstRow;
    }

    // The colour resampler over an 8-bit picture goes through its table.
    ByteImage3 rgb(1, 1);
    ASSERT_TRUE(ResampleToRGB(img.store, img.file, ViewRect {1, 1, 8, 6, 1.0f / 8}, rgb, 1, 1));
    EXPECT_EQ(rgb.At(1, 1, 1), 21);        // fixture palette: blue i,
    EXPECT_EQ(rgb.At(1, 1, 2), 255 - 21);  // green 255 - i,
    EXPECT_EQ(rgb.At(1, 1, 3), 21 / 2);    // red i / 2
}

TEST(Display, ZoomRenderers)
{
    ByteImage gray(4, 3);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 4; ++x) gray.At(x, y) = static_cast<std::uint8_t>(y * 60 + x * 10);
    std::array<std::uint32_t, 256> table {};
    table[5] = 0x123456;
    ZoomSettings zoom {4, 3, 1.5f, -1, -1, -1};
    MemoryBitmap bmp;

    // Bilinear at 1.5: 6 x 4 (4.5 rounds halves to even).
    RenderZoomGray(gray, zoom, table, ViewRect {1, 1, 4, 3, 1.0f}, bmp);
    ASSERT_EQ(bmp.Width, 6);
    ASSERT_EQ(bmp.Height, 4);
    EXPECT_EQ(bmp.BitCount, 8);
    EXPECT_EQ(bmp.ColorTable[5], 0x123456u);
    EXPECT_EQ(bmp.ScanLine(0)[0], 70);
    // The last scan line lies between rows 2 and 3, never beyond row 3.
    EXPECT_GT(bmp.ScanLine(3)[0], 130);
    EXPECT_LE(bmp.ScanLine(3)[0], 190);

    // Nearest at 2: the step is shortened to (3 - 1 - 0.01) / 5 by the
    // rows, so the last scan line and pixel read row 2 and column 3.
    zoom.BigQuality = 0;
    zoom.ZoomScale = 2.0f;
    RenderZoomGray(gray, zoom, table, ViewRect {1, 1, 4, 3, 1.0f}, bmp);
    ASSERT_EQ(bmp.Width, 8);
    ASSERT_EQ(bmp.Height, 6);
    EXPECT_EQ(bmp.ScanLine(0)[0], 70);
    EXPECT_EQ(bmp.ScanLine(0)[1], 70);
    EXPECT_EQ(bmp.ScanLine(0)[3], 80);
    EXPECT_EQ(bmp.ScanLine(5)[7], 150);

    // Unsynchronised views: the rectangle's own size.
    zoom.SynchViews = 0;
    zoom.ZoomScale = 1.0f;
    RenderZoomGray(gray, zoom, table, ViewRect {1, 1, 4, 4, 0.5f}, bmp);
    EXPECT_EQ(bmp.Width, 2);
    EXPECT_EQ(bmp.Height, 2);

    // One-row and one-pixel arrays in both modes: no stale or outside row.
    ByteImage3 rgb(3, 1);
    for (int x = 1; x <= 3; ++x)
        for (int c = 1; c <= 3; ++c) rgb.At(x, 1, c) = static_cast<std::uint8_t>(x * 50 + c);
    for (std::int16_t quality : {std::int16_t(0), std::int16_t(-1)}) {
        ZoomSettings z {3, 1, 2.0f, -1, quality, -1};
        RenderZoomRGB(rgb, z, bmp);
        ASSERT_EQ(bmp.Width, 6);
        ASSERT_EQ(bmp.Height, 2);
        EXPECT_EQ(bmp.BitCount, 24);
        EXPECT_EQ(bmp.ScanLine(1)[0], 51) << quality;
        EXPECT_EQ(bmp.ScanLine(1)[2], 53) << quality;
        z = ZoomSettings {1, 1, 1.0f, -1, quality, -1};
        RenderZoomRGB(rgb, z, bmp);
        ASSERT_EQ(bmp.Width, 1);
        EXPECT_EQ(bmp.ScanLine(0)[1], 52) << quality;
        z = ZoomSettings {1, 1, 3.0f, -1, quality, -1};
        RenderZoomRGB(rgb, z, bmp);
        ASSERT_EQ(bmp.Width, 3);
        EXPECT_EQ(bmp.ScanLine(2)[6], 51) << quality;
    }
    // A zoom of 0 renders nothing.
    RenderZoomRGB(rgb, ZoomSettings {3, 1, 0.0f, -1, -1, -1}, bmp);
    EXPECT_TRUE(bmp.IsEmpty());
}

TEST(Display, BlitGeometry)
{
    // A 1000 x 800 image fitted at 0.225 into the 225 x 225 view.
    const ZoomSettings zoom {225, 180, 1.5f, -1, -1, -1};
    BlitGeometry g = BlitZoomedGeometry(zoom, ViewRect {1, 1, 1000, 800, 0.225f}, 225, 225);
    EXPECT_TRUE(g.ClearFirst);
    EXPECT_EQ(g.CopyWidth, 338);   // 337.5 halves to even
    EXPECT_EQ(g.CopyHeight, 270);
    EXPECT_EQ(g.Left, 1);
    EXPECT_EQ(g.Right, 1000);
    EXPECT_EQ(g.Top, 800);
    EXPECT_EQ(g.Bottom, -199);
    // Zoomed into a region: coordinates follow it.
    g = BlitZoomedGeometry(ZoomSettings {225, 225, 1.0f, 0, 0, 0}, ViewRect {101, 51, 90, 90, 2.5f}, 225, 225);
    EXPECT_FALSE(g.ClearFirst);
    EXPECT_EQ(g.Left, 101);
    EXPECT_EQ(g.Right, 190);
    EXPECT_EQ(g.Top, 140);
    EXPECT_EQ(g.Bottom, 51);
}
