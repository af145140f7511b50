/*
 * Exercises CBmpFileImage against real files in temporary folders, comparing bytes on disk as well
 * as return values. An image takes its headers from InitHeader, from an existing file or from
 * another image. Its pixels are then reached either as rows through an opened file, or as a memory
 * block that is loaded, changed and saved whole. Row access needs Open first, and Open needs
 * headers that agree with the file. Failure cases check both the refusal and that the earlier
 * state or file survived it.
 */
#include "BmpFixtures.h"
#include "CBmpFileImage.h"
#include "NvBytes.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <numeric>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An image of the given depth made by the CreateLike route: a source of
// that size, the file created with headers and zeroed rows.
bool CreateImageFile(const std::string& path, int w, int h, int bpp, int dpi)
{
    CBmpFileImage img(path);
    // The order matters: Create writes what InitHeader has set, and the && keeps a refused header
    // from reaching Create. The image object dies on return, so callers look at the finished file
    // through a fresh one.
    return img.InitHeader(w, h, bpp, dpi) && img.Create();
}

}  // namespace

TEST(BmpFileImage, HeadersOfCreatedFiles)
{
    CTempDir dir;
    struct Case { int w, h, bpp; std::uint32_t offset; std::int64_t stride; };
    // Strides are rounded up to 4 bytes: 33 pixels of 1 bit need 5 bytes and take 8, 5 pixels of 8
    // bits also take 8. The offset is 54 bytes of headers plus 4 bytes for each palette entry: 54
    // + 2 * 4 = 62 for 1 bit, 54 + 256 * 4 = 1078 for 8 bits, and 54 without a palette.
    const Case cases[] = {{1, 3, 1, 62, 4}, {1, 3, 24, 54, 4}, {5, 3, 8, 1078, 8}, {33, 2, 1, 62, 8},
                          {3, 2, 32, 54, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bpp);
        const std::string path = dir.File("f.bmp");
        ASSERT_TRUE(CreateImageFile(path, c.w, c.h, c.bpp, 300));
        const std::vector<std::uint8_t> b = ReadAll(path);
        // For 5x3x8 this is 1078 + 8 * 3 = 1102 bytes, so the zeroed rows must really be in the
        // file, padding included.
        ASSERT_EQ(b.size(), c.offset + c.stride * c.h);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(nv::GetU32(&b[2]), b.size());
        EXPECT_EQ(nv::GetU32(&b[10]), c.offset);
        EXPECT_EQ(nv::GetU32(&b[14]), 40u);
        // A positive height means that rows are stored bottom up, so row 0 is the bottom line of
        // the picture. The other tests rely on this when they call the highest row the top one.
        EXPECT_EQ(nv::GetI32(&b[22]), c.h);
        EXPECT_EQ(nv::GetU16(&b[28]), c.bpp);
        EXPECT_EQ(nv::GetU32(&b[34]), c.stride * c.h);
        // Pixels per metre. The test pins the class's own result for 300 dpi; the exact quotient
        // 300 / 0.0254 would be 11811, so a change of the conversion factor shows here.
        EXPECT_EQ(nv::GetI32(&b[38]), 11806);
        EXPECT_EQ(nv::GetI32(&b[42]), 11806);
        if (c.bpp == 1) {   // black, then white
            EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 54, b.begin() + 62),
                      (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
        }
        if (c.bpp == 8) {
            EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 54, b.begin() + 1078), GreyRampPalette());
        }

        bool ok = false;
        // This constructor reads the headers of an existing file and reports through ok. Stride,
        // size and dpi below therefore come from the disk, not from the object that wrote them.
        CBmpFileImage back(path, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(back.GetRowStride(), c.stride);
        EXPECT_EQ(back.GetImageSize(), c.stride * c.h);
        EXPECT_EQ(back.GetDpi(), 300);
    }
}

TEST(BmpFileImage, ResolutionRoundTrip)
{
    CTempDir dir;
    ASSERT_TRUE(CreateImageFile(dir.File("a.bmp"), 4, 4, 8, 254));
    const auto b = ReadAll(dir.File("a.bmp"));
    // A second resolution, so that the conversion is pinned at more than one point: 254 dpi is
    // stored as 9996 and has to be read back as exactly 254.
    EXPECT_EQ(nv::GetI32(&b[38]), 9996);
    EXPECT_EQ(nv::GetI32(&b[42]), 9996);
    bool ok = false;
    CBmpFileImage img(dir.File("a.bmp"), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(img.GetDpi(), 254);

    CBmpFileImage like(dir.File("b.bmp"), img, 1, &ok);   // CreateLike keeps size and dpi
    ASSERT_TRUE(ok);
    EXPECT_EQ(like.GetDpi(), 254);
    EXPECT_EQ(like.Width(), 4);
    EXPECT_EQ(like.BitsPerPixel(), 1);
    // Four 1-bit pixels fit in one byte, padded to a stride of 4: 62 + 4 * 4 = 78 bytes. The file
    // exists as soon as the constructor returns, without a call of Create.
    EXPECT_EQ(ReadAll(dir.File("b.bmp")).size(), 62u + 4 * 4);
}

TEST(BmpFileImage, InitHeaderRefusesImpossibleImages)
{
    CBmpFileImage img("unused.bmp");
    // A good header comes first, so that the check after the loop can tell a clean refusal from
    // one that has already overwritten some fields.
    ASSERT_TRUE(img.InitHeader(10, 10, 8, 300));
    struct Case { int w, h, bpp; };
    // Zero and negative sizes, two depths the class does not take, and a size that is too large:
    // 70000 * 70000 is 4.9e9 bytes, more than the 32-bit size fields of a BMP can hold.
    for (Case c : {Case{0, 5, 8}, Case{5, 0, 8}, Case{-1, 5, 8}, Case{5, 5, 4}, Case{5, 5, 16}, Case{70000, 70000, 8}}) {
        EXPECT_FALSE(img.InitHeader(c.w, c.h, c.bpp, 300)) << c.w << "x" << c.h << "x" << c.bpp;
        EXPECT_FALSE(img.InitHeaderWithBlock(c.w, c.h, c.bpp, 300));
    }
    EXPECT_EQ(img.Width(), 10);                           // unchanged by the refusals
    // InitHeaderWithBlock was refused too, and must not leave a block behind.
    EXPECT_FALSE(img.HasBlock());
}

TEST(BmpFileImage, RowsStreamThroughTheFile)
{
    CTempDir dir;
    bool ok = false;
    CBmpFileImage src(dir.File("src.bmp"));
    ASSERT_TRUE(src.InitHeader(7, 5, 24, 200));
    ASSERT_TRUE(src.Create());
    ASSERT_TRUE(src.Open());
    // The buffer has to hold a whole stride, not just the pixels: 7 * 3 = 21 bytes are rounded up
    // to 24.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(src.GetRowStride()));
    for (int y = 0; y < 5; ++y) {
        // Each row starts at its own value, and the largest byte is 4 * 30 + 23 = 143, so nothing
        // wraps round and a row read from the wrong place is noticed.
        std::iota(row.begin(), row.end(), static_cast<std::uint8_t>(y * 30));
        ASSERT_TRUE(src.WriteRow(row.data(), y));
    }
    // Closed before a second object reads the same file, so that no written row is still waiting
    // in a buffer.
    src.Close();

    CBmpFileImage in(dir.File("src.bmp"), ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(in.Open());
    // Read in the opposite order to the writing: each row has to be found by its number, not by
    // where the last access stopped.
    for (int y = 4; y >= 0; --y) {
        ASSERT_TRUE(in.ReadRow(row.data(), y));
        EXPECT_EQ(row[0], y * 30);
        // Byte 20 is the last pixel byte of the row; bytes 21 to 23 are padding.
        EXPECT_EQ(row[20], y * 30 + 20);
    }
    EXPECT_FALSE(in.ReadRow(row.data(), 5));              // beyond the last row
    EXPECT_FALSE(in.ReadRow(row.data(), -1));
    in.Close();
}

TEST(BmpFileImage, RowAccessWithoutAnOpenFileFails)
{
    CTempDir dir;
    ASSERT_TRUE(CreateImageFile(dir.File("a.bmp"), 8, 2, 8, 96));
    bool ok = false;
    CBmpFileImage img(dir.File("a.bmp"), ok);
    ASSERT_TRUE(ok);
    // A marker value, so that a refused read that still wrote into the buffer would show.
    std::vector<std::uint8_t> row(8, 0xAB);
    EXPECT_FALSE(img.ReadRow(row.data(), 0));             // never opened
    EXPECT_FALSE(img.WriteRow(row.data(), 0));
    EXPECT_EQ(row, std::vector<std::uint8_t>(8, 0xAB));   // buffer untouched
    ASSERT_TRUE(img.Open());
    img.Close();
    EXPECT_FALSE(img.ReadRow(row.data(), 0));             // closed again

    CBmpFileImage missing(dir.File("none.bmp"));
    // The headers are valid but there is no file: Open must fail rather than create one, which is
    // the work of Create.
    ASSERT_TRUE(missing.InitHeader(8, 2, 8, 96));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(missing.Open());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("FILE ERROR: File Already Open. Could not open file."),
              std::string::npos);
    EXPECT_FALSE(missing.WriteRow(row.data(), 0));

    CBmpFileImage noHeader(dir.File("a.bmp"));            // path only: nothing to check the file against
    testing::internal::CaptureStderr();
    EXPECT_FALSE(noHeader.Open());
    // The text is not needed, but the capture has to be ended: googletest allows one capture of
    // stderr at a time, and the next CaptureStderr would abort.
    testing::internal::GetCapturedStderr();
}

TEST(BmpFileImage, FailedStreamStaysFailedUntilReopened)
{
    CTempDir dir;
    const std::string path = dir.File("a.bmp");
    ASSERT_TRUE(CreateImageFile(path, 8, 4, 8, 96));
    bool ok = false;
    CBmpFileImage img(path, ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(img.Open());
    // Keeps 1078 + 16 = 1094 bytes, while row 3 would start at 1078 + 24 = 1102.
    std::filesystem::resize_file(path, 1078 + 8 * 2);     // rows 2 and 3 vanish behind its back
    std::vector<std::uint8_t> row(8);
    EXPECT_FALSE(img.ReadRow(row.data(), 3));
    EXPECT_TRUE(img.Failed());
    // Row 0 is still whole in the file, so this refusal comes from the remembered failure and not
    // from missing data.
    EXPECT_FALSE(img.ReadRow(row.data(), 0));             // no success over a failed stream
    EXPECT_FALSE(img.WriteRow(row.data(), 0));
    img.Close();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(img.Open());                             // the file no longer holds the image
    testing::internal::GetCapturedStderr();
}

TEST(BmpFileImage, OpenChecksTheFileAgainstTheHeaders)
{
    CTempDir dir;
    ASSERT_TRUE(CreateImageFile(dir.File("a.bmp"), 8, 4, 8, 96));
    CBmpFileImage other(dir.File("a.bmp"));
    ASSERT_TRUE(other.InitHeader(9, 4, 8, 96));           // a different size than the file holds
    testing::internal::CaptureStderr();
    EXPECT_FALSE(other.Open());
    testing::internal::GetCapturedStderr();
    // Create replaces the existing file with one for the 9-pixel width (stride 12 instead of 8),
    // after which the same object can open it.
    ASSERT_TRUE(other.Create());                          // created anew, it matches
    EXPECT_TRUE(other.Open());
}

TEST(BmpFileImage, ReadOnlyFilesOpenForReading)
{
    // Root may write to a file whatever its permission bits say, so the refused write below can be
    // seen only as an ordinary user.
    NV_RUN_UNPRIVILEGED();
    CTempDir dir;
    const std::string path = dir.File("ro.bmp");
    ASSERT_TRUE(CreateImageFile(path, 8, 2, 8, 96));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    bool ok = false;
    CBmpFileImage img(path, ok);
    ASSERT_TRUE(ok);
    // Open has to succeed without write access; the lack of it shows only when a row is written.
    ASSERT_TRUE(img.Open());
    std::vector<std::uint8_t> row(8, 1);
    EXPECT_TRUE(img.ReadRow(row.data(), 1));
    EXPECT_FALSE(img.WriteRow(row.data(), 1));
    std::int32_t hist[256];
    EXPECT_TRUE(img.CountLevels(hist, sizeof hist, true));
}

TEST(BmpFileImage, ExpandOneBit)
{
    CBmpFileImage img("x.bmp");
    ASSERT_TRUE(img.InitHeaderWithBlock(12, 2, 1, 254));
    // The highest bit is the leftmost pixel: 0xA0 is 1010 0000, so pixels 0 and 2 are set. A set
    // bit becomes 255 and a clear one 0.
    img.BlockRow(0)[0] = 0xA0;
    img.BlockRow(1)[1] = 0xF0;                            // pixels 8..11 of the top row
    ASSERT_TRUE(img.ExpandOneBit());
    EXPECT_EQ(img.BitsPerPixel(), 8);
    // Twelve 8-bit pixels already fill a multiple of 4. Before, the 12 bits took a stride of 4, so
    // the block has to grow and its rows have to move.
    EXPECT_EQ(img.GetRowStride(), 12);
    EXPECT_EQ(img.GetDpi(), 254);
    EXPECT_EQ(img.DataOffset(), 1078);
    EXPECT_EQ(std::vector<std::uint8_t>(img.BlockRow(0), img.BlockRow(0) + 12),
              (std::vector<std::uint8_t>{255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(img.BlockRow(1), img.BlockRow(1) + 12),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255}));
    EXPECT_EQ(img.Palette()[4 * 200], 200);               // grey ramp
    EXPECT_FALSE(img.ExpandOneBit());                     // already 8 bits

    CBmpFileImage noBlock("y.bmp");
    ASSERT_TRUE(noBlock.InitHeader(8, 1, 1, 96));
    // Headers alone are not enough: the expansion works on the memory block and does not fetch
    // pixels from the file.
    EXPECT_FALSE(noBlock.ExpandOneBit());
}

TEST(BmpFileImage, CountLevels)
{
    CTempDir dir;
    // 3 pixels a row in a stride of 4: the padding byte is not a pixel.
    BmpFixture f = MakeBmpFixture(3, 2, 8, [](int y, int i) { return y == 0 ? 10 : 20 + i; });
    std::vector<std::uint8_t> bytes = f.Bytes();
    // Byte 3 of the first stored row. Were it counted, level 10 would come to 4 instead of 3.
    bytes[1078 + 3] = 10;                                 // a padding byte that must not count
    WriteAll(dir.File("l.bmp"), bytes);
    bool ok = false;
    CBmpFileImage img(dir.File("l.bmp"), ok);
    ASSERT_TRUE(ok);
    std::int32_t hist[256];
    // Filled with rubbish to show that CountLevels clears the histogram itself; otherwise hist[0]
    // would stay 77.
    std::fill(hist, hist + 256, 77);
    ASSERT_TRUE(img.CountLevels(hist, sizeof hist, true));
    EXPECT_EQ(hist[10], 3);
    EXPECT_EQ(hist[20], 1);
    EXPECT_EQ(hist[22], 1);
    EXPECT_EQ(hist[0], 0);
    EXPECT_EQ(std::accumulate(hist, hist + 256, 0), 6);

    // The last argument picks the source: true counts from the file, false from the memory block,
    // which is not there until LoadToMemory.
    EXPECT_FALSE(img.CountLevels(hist, sizeof hist, false));      // no memory block
    ASSERT_TRUE(img.LoadToMemory(dir.File("l.bmp"), 0));
    ASSERT_TRUE(img.CountLevels(hist, sizeof hist, false));
    EXPECT_EQ(hist[10], 3);
    // The size is given in bytes and has to cover 256 counters, 1024 bytes; 1020 is refused
    // although no pixel here has level 255.
    EXPECT_FALSE(img.CountLevels(hist, 255 * sizeof(std::int32_t), true));   // histogram too small

    // Only the first stored row is left. The count must fail and not return the levels of half an
    // image.
    std::filesystem::resize_file(dir.File("l.bmp"), 1078 + 4);   // truncated after the header was read
    testing::internal::CaptureStderr();
    EXPECT_FALSE(img.CountLevels(hist, sizeof hist, true));
    testing::internal::GetCapturedStderr();

    BmpFixture rgb = MakeBmpFixture(3, 2, 24, [](int, int) { return 1; });
    WriteAll(dir.File("rgb.bmp"), rgb.Bytes());
    CBmpFileImage colour(dir.File("rgb.bmp"), ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(colour.CountLevels(hist, sizeof hist, true));   // 8 bits only
}

TEST(BmpFileImage, MemoryBlockRoundTrip)
{
    CTempDir dir;
    BmpFixture f = MakeBmpFixture(13, 5, 1, [](int y, int i) { return 0x5A ^ (y * 7 + i); });
    // The value the class itself writes for 300 dpi, so the byte-for-byte comparison below also
    // covers the resolution fields.
    f.xPelsPerMeter = f.yPelsPerMeter = 11806;
    const std::vector<std::uint8_t> original = f.Bytes();
    WriteAll(dir.File("in.bmp"), original);

    CBmpFileImage img(dir.File("out.bmp"));
    // The object's own path is out.bmp while the pixels come from in.bmp; SaveFromMemory without
    // arguments then writes to the object's own path.
    ASSERT_TRUE(img.LoadToMemory(dir.File("in.bmp"), 0));
    ASSERT_TRUE(img.HasBlock());
    EXPECT_EQ(img.BlockSize(), 4u * 5);
    ASSERT_TRUE(img.SaveFromMemory());
    EXPECT_EQ(ReadAll(dir.File("out.bmp")), original);

    // At a base offset inside a bigger file.
    std::vector<std::uint8_t> wrapped(100 + original.size(), 0xEE);
    std::copy(original.begin(), original.end(), wrapped.begin() + 100);
    WriteAll(dir.File("wrapped.bin"), wrapped);
    CBmpFileImage inner(dir.File("x.bmp"));
    ASSERT_TRUE(inner.LoadToMemory(dir.File("wrapped.bin"), 100));
    // The block's offset counts from the start of the outer file: the base of 100 plus 62 bytes of
    // headers and palette.
    EXPECT_EQ(inner.Block()->fileOffset, 100 + 62);
    ASSERT_TRUE(inner.SaveFromMemory(dir.File("again.bin"), 100));
    const auto again = ReadAll(dir.File("again.bin"));
    ASSERT_EQ(again.size(), wrapped.size());
    // Only the part from the base on is compared; the test makes no demand on the 100 bytes before
    // it.
    EXPECT_TRUE(std::equal(again.begin() + 100, again.end(), original.begin()));

    // A save that cannot be written fails and leaves the old file alone.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(img.SaveFromMemory(dir.File("no/such/folder/x.bmp"), 0));
    EXPECT_FALSE(img.LoadToMemory(dir.File("missing.bmp"), 0));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(img.BlockSize(), 4u * 5);                   // the failed load changed nothing

    CBmpFileImage noBlock(dir.File("out.bmp"));
    ASSERT_TRUE(noBlock.InitHeader(13, 5, 1, 300));
    // This object shares the path of the good file, so a save without a block that had opened the
    // file for writing first would have emptied it.
    EXPECT_FALSE(noBlock.SaveFromMemory());
    EXPECT_EQ(ReadAll(dir.File("out.bmp")), original);
}

TEST(BmpFileImage, LoadAndExpandMakesTheEightBitCopy)
{
    CTempDir dir;
    bool ok = false;
    CBmpFileImage source(dir.File("src.bmp"));
    ASSERT_TRUE(source.InitHeader(10, 2, 8, 300));
    // The one-bit result R is written row by row, then copied and expanded.
    CBmpFileImage result(dir.File("r.bmp"), source, 1, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(result.Open());
    // Ten pixels in a stride of 4: 0x80 sets pixel 0, and 0x40 in the second byte sets pixel 8 + 1
    // = 9.
    const std::uint8_t top[4] = {0x80, 0x40, 0, 0};
    ASSERT_TRUE(result.WriteRow(top, 1));
    result.Close();

    CBmpFileImage copy(dir.File("r8.bmp"), result, 1, &ok);
    ASSERT_TRUE(ok);
    // The result has no block yet, so its pixels are loaded from its file, which is why it was
    // closed first. The copy's 1-bit file stays as it is until SaveFromMemory replaces it with
    // 8-bit data.
    ASSERT_TRUE(copy.LoadAndExpand(result));
    EXPECT_TRUE(result.HasBlock());                       // R now holds its pixels
    ASSERT_TRUE(copy.SaveFromMemory());
    CBmpFileImage back(dir.File("r8.bmp"), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.BitsPerPixel(), 8);
    EXPECT_EQ(back.GetDpi(), 300);
    ASSERT_TRUE(back.Open());
    std::vector<std::uint8_t> row(12);
    ASSERT_TRUE(back.ReadRow(row.data(), 1));
    EXPECT_EQ(row, (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0}));

    // An 8-bit R is copied unchanged.
    CBmpFileImage grey(dir.File("g.bmp"));
    // This image lives in memory only and g.bmp is never written, so LoadAndExpand has to use a
    // block that is already there.
    ASSERT_TRUE(grey.InitGray8(3, 1, 96));
    grey.BlockRow(0)[2] = 9;
    CBmpFileImage greyCopy(dir.File("g2.bmp"));
    ASSERT_TRUE(greyCopy.LoadAndExpand(grey));
    EXPECT_EQ(greyCopy.BitsPerPixel(), 8);
    EXPECT_EQ(greyCopy.BlockRow(0)[2], 9);

    CBmpFileImage nothing(dir.File("missing.bmp"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(greyCopy.LoadAndExpand(nothing));
    testing::internal::GetCapturedStderr();
}

TEST(BmpFileImage, CreateFileLike)
{
    CTempDir dir;
    CBmpFileImage src(dir.File("s.bmp"));
    ASSERT_TRUE(src.InitHeader(5, 3, 1, 600));
    CBmpFileImage sim(dir.File("sim.bmp"));
    EXPECT_FALSE(sim.CreateFileLike(nullptr, 24));
    // The template gives size and resolution from its headers alone; s.bmp does not exist. A row
    // of 5 * 3 = 15 bytes is padded to 16.
    ASSERT_TRUE(sim.CreateFileLike(&src, 24));
    EXPECT_FALSE(sim.HasBlock());                         // streaming outputs hold no block
    EXPECT_EQ(ReadAll(dir.File("sim.bmp")).size(), 54u + 16 * 3);
    EXPECT_EQ(sim.GetDpi(), 600);
    EXPECT_TRUE(sim.Open());
}

TEST(BmpFileImage, LongPathsAreKeptWhole)
{
    CTempDir dir;
    std::filesystem::path p = dir.Path();
    // Twelve names of 200 characters stay below the usual limit of 255 for one name, yet bring the
    // whole path above 2400, more than a fixed buffer of 2048 would hold.
    for (int i = 0; i < 12; ++i) p /= std::string(200, static_cast<char>('a' + i));
    std::filesystem::create_directories(p);
    const std::string path = (p / "image.bmp").string();
    ASSERT_GT(path.size(), 2048u);
    ASSERT_TRUE(CreateImageFile(path, 4, 4, 8, 96));
    bool ok = false;
    CBmpFileImage img(path, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(img.Path(), path);
    EXPECT_TRUE(img.Open());
}

// A file that cannot be opened or saved: the image classes' message on the
// standard error stream stays, with the file and the cause after it.
TEST(BmpFileImage, AFileThatCannotBeOpenedOrSavedSaysWhy)
{
    CTempDir dir;
    ASSERT_TRUE(CreateImageFile(dir.File("a.bmp"), 8, 2, 8, 96));
    bool ok = false;
    CBmpFileImage source(dir.File("a.bmp"), ok);
    ASSERT_TRUE(ok);
    // The source gets a real block, so that its later save can fail only because of the target.
    ASSERT_TRUE(source.LoadToMemory(dir.File("a.bmp"), 0));
    std::filesystem::create_directory(dir.File("folder.bmp"));

    // Another user's link in a shared folder (as /tmp): a save is refused.
    std::string foreignLink;
    if (nvtest::CanRunAsAnotherUser()) {
        const std::string shared = dir.File("shared");
        ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
        // mkdir's mode is cut by the umask, so the sticky, world-writable mode is set again
        // explicitly.
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        foreignLink = shared + "/out.bmp";
        ASSERT_EQ(::symlink(dir.File("elsewhere.bmp").c_str(), foreignLink.c_str()), 0);
        // lchown changes the owner of the link itself; chown would follow it to elsewhere.bmp,
        // which does not exist.
        ASSERT_EQ(::lchown(foreignLink.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
    }

    struct Row {
        const char* what;
        std::string path;
        std::function<bool(const std::string& path)> open;
        const char* cause;
    };
    const Row rows[] = {
        {"open of a missing file", dir.File("missing.bmp"),
         [](const std::string& path) {
             CBmpFileImage image(path);
             return image.InitHeader(8, 2, 8, 96) && image.Open();
         },
         "no such file or directory"},
        {"load of a folder", dir.File("folder.bmp"),
         [](const std::string& path) { return CBmpFileImage(path).LoadToMemory(path, 0); }, "is a directory"},
        {"create in a missing folder", dir.File("no/such/x.bmp"),
         [](const std::string& path) {
             CBmpFileImage image(path);
             return image.InitHeader(8, 2, 8, 96) && image.Create();
         },
         "no such file or directory"},
        {"save over another user's link", foreignLink,
         [&source](const std::string& path) { return source.SaveFromMemory(path, 0); },
         "the name leads through a link that belongs to another user"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The path stays empty when the link could not be made, and the row is then reported
        // instead of tested.
        if (row.path.empty()) {
            std::printf("[open messages] %-30s not made here: only root can give a link to another user\n", row.what);
            continue;
        }
        testing::internal::CaptureStderr();
        EXPECT_FALSE(row.open(row.path));
        const std::string said = testing::internal::GetCapturedStderr();
        // The whole text is compared, so a failure that printed its message twice or added another
        // line would show as well.
        EXPECT_EQ(said, "FILE ERROR: File Already Open. Could not open file. " + row.path + ": " + row.cause + ".\n");
        std::printf("[open messages] %-30s %s", row.what, said.c_str());
    }
    // The refused save must not have written through the link to its target.
    EXPECT_FALSE(std::filesystem::exists(dir.File("elsewhere.bmp")));
}
