/*
 * Checks CDibImage against pixel values worked out by hand, on images of a few pixels and on BMP
 * files written to a temporary directory. Images made in memory start from Header and Create, and
 * Fill32 and Pixel32 write and read 32-bit pixels; files are read whole with LoadBmpFile, or
 * opened first and then read in parts with LoadRegion. Row 0 is the bottom of the picture
 * throughout. The public flag m_nGray carries state between calls: it decides how GetHistogram
 * counts, and several operations set, keep or move it. Failure has two forms here: a refused
 * Create leaves the image cleared, while a refused load, region read or resize keeps the previous
 * one.
 */
#include "BmpFixtures.h"
#include "CDibImage.h"
#include "NvProgress.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Sets only the fields these tests vary or need; the rest stays as DibHeaderBlock starts out.
// Tests that set a single byte of one colour entry count on the other bytes being zero.
DibHeaderBlock Header(int w, int h, int bpp)
{
    DibHeaderBlock b;
    b.info.size = 40;
    b.info.width = w;
    b.info.height = h;
    b.info.planes = 1;
    b.info.bitCount = static_cast<std::uint16_t>(bpp);
    return b;
}

// A 32-bit image whose pixel at (stored row y, column x) is f(x, y) as
// blue, green, red.
template <typename F>
void Fill32(CDibImage& img, int w, int h, F f)
{
    // ASSERT_TRUE returns from the enclosing function without a value, so this helper has to be
    // void and hands the image back through the reference.
    ASSERT_TRUE(img.Create(Header(w, h, 32)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<int, 3> c = f(x, y);
            std::uint8_t* p = img.Row(y) + 4 * x;
            p[0] = static_cast<std::uint8_t>(c[0]);
            p[1] = static_cast<std::uint8_t>(c[1]);
            p[2] = static_cast<std::uint8_t>(c[2]);
            // A marker in the fourth byte, unlike any value the tests write there, so that
            // LookupAndPlanes can tell whether SetPlane touched it.
            p[3] = 0x5A;
        }
}

// Valid for 32-bit images only, since it steps 4 bytes per pixel. y counts stored rows, so 0 is
// the bottom one; the fourth byte is left out of the comparison.
std::array<int, 3> Pixel32(const CDibImage& img, int x, int y)
{
    const std::uint8_t* p = img.Row(y) + 4 * x;
    return {p[0], p[1], p[2]};
}

}  // namespace

TEST(DibImage, GreyValueOfPrimaries)
{
    struct Case { int b, g, r, grey; };
    // The expected values follow from weights of 0.23 for blue, 0.74 for green and 0.03 for red,
    // plus 0.5, cut to an integer. Pure blue gives 58.65 + 0.5 = 59.15, so 59; pure green 188.7 +
    // 0.5 = 189.2, so 189; pure red 7.65 + 0.5 = 8.15, so 8.
    const Case cases[] = {
        {255, 0, 0, 59}, {0, 0, 255, 8}, {0, 255, 0, 189}, {255, 255, 255, 255}, {0, 0, 0, 0},
        {10, 20, 30, 18},   // 2.3 + 14.8 + 0.9 + 0.5 = 18.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b << "," << c.g << "," << c.r);
        EXPECT_EQ(DibGrayValue(c.b, c.g, c.r), c.grey);

        // The same value through every depth that converts pixels.
        for (int bpp : {24, 32}) {
            CDibImage img;
            // With a single pixel, bytes 0 to 2 are its blue, green and red at both depths, so the
            // same indices serve 24 and 32 bits.
            ASSERT_TRUE(img.Create(Header(1, 1, bpp)));
            img.m_pBits[0] = static_cast<std::uint8_t>(c.b);
            img.m_pBits[1] = static_cast<std::uint8_t>(c.g);
            img.m_pBits[2] = static_cast<std::uint8_t>(c.r);
            std::int32_t bins[256];
            // The histogram has to come before MakeGray, which overwrites the colours. It also
            // needs the grey flag of a new image to be 0: with 1 it would count the blue byte as
            // it is, and pure blue would land in bin 255 instead of 59.
            ASSERT_TRUE(img.GetHistogram(bins, 256));
            EXPECT_EQ(bins[c.grey], 1);
            ASSERT_TRUE(img.MakeGray());
            EXPECT_EQ(img.m_pBits[0], c.grey);
            EXPECT_EQ(img.m_pBits[1], c.grey);
            EXPECT_EQ(img.m_pBits[2], c.grey);
        }
    }
}

TEST(DibImage, RowStrides)
{
    struct Case { int width, bpp; std::int64_t stride; };
    // Rows are padded to whole 32-bit words. 33 pixels of 1 bit need two words, so 8 bytes; 5
    // pixels of 24 bits are 120 bits, rounded up to 128, so 16 bytes; 65535 pixels of 24 bits are
    // 196605 bytes, rounded up to 196608.
    const Case cases[] = {{1, 1, 4}, {32, 1, 4}, {33, 1, 8}, {1, 8, 4}, {3, 8, 4}, {5, 8, 8},
                          {1, 24, 4}, {2, 24, 8}, {5, 24, 16}, {7, 32, 28}, {65535, 24, 196608}};
    for (const Case& c : cases) EXPECT_EQ(RowStride(c.width, c.bpp), c.stride) << c.width << "x" << c.bpp;
    // Computed in 64 bits: no wrap for the widest images a header can name.
    EXPECT_EQ(RowStride(0x7FFFFFFF, 32), 0x7FFFFFFFll * 4);
}

TEST(DibImage, ResolutionConversions)
{
    // The double and single precision versions must agree, and the values must survive the way
    // back: 300 becomes 11806 and returns as 300, 254 becomes 9996 and returns as 254.
    EXPECT_EQ(PelsPerMeterFromDpi(300), 11806);
    EXPECT_EQ(PelsPerMeterFromDpiSingle(300), 11806);
    EXPECT_EQ(PelsPerMeterFromDpi(254), 9996);
    EXPECT_EQ(DpiFromPelsPerMeter(9996), 254);
    EXPECT_EQ(DpiFromPelsPerMeter(11806), 300);
    EXPECT_EQ(DpiFromPelsPerMeter(3937), 100);
    EXPECT_EQ(DpiFromPelsPerMeter(0), 0);

    DibHeaderBlock h = Header(300, 150, 32);
    // 3937 pixels per metre read back as 100 dpi, so 300 pixels are 3.0 inches wide. The vertical
    // resolution is 0, which must give a height of 0.0 inches and not a division by zero.
    h.info.xPelsPerMeter = 3937;
    h.info.yPelsPerMeter = 0;
    CDibImage img;
    ASSERT_TRUE(img.Create(h));
    EXPECT_EQ(img.GetDpiX(), 100);
    EXPECT_DOUBLE_EQ(img.GetWidthInches(), 3.0);
    EXPECT_EQ(img.GetDpiY(), 0);
    EXPECT_EQ(img.GetHeightInches(), 0.0);
}

TEST(DibImage, GreyTest)
{
    CDibImage rgb;
    // The largest value is 4 * 40 + 2 = 162, so nothing wraps when Fill32 cuts it to a byte.
    Fill32(rgb, 5, 3, [](int x, int y) { return std::array<int, 3>{x * 40 + y, x * 40 + y, x * 40 + y}; });
    EXPECT_TRUE(rgb.IsGray());
    // This is the last pixel of the last stored row, so IsGray has to scan the whole image to see
    // it. The answer also has to be worked out afresh, because the previous call returned true.
    rgb.Row(2)[4 * 4 + 2] ^= 1;   // one red byte differs from blue
    EXPECT_FALSE(rgb.IsGray());

    // 24 bits with padding: the padding bytes are not pixels.
    CDibImage rgb24;
    ASSERT_TRUE(rgb24.Create(Header(5, 2, 24)));
    std::memset(rgb24.m_pBits, 77, rgb24.ImageBytes());
    rgb24.Row(0)[15] = 1;   // padding byte after the fifth pixel
    EXPECT_TRUE(rgb24.IsGray());

    // 8 bits: only the colour table counts, whatever the pixels.
    DibHeaderBlock h8 = Header(4, 2, 8);
    // Entry i becomes (i, i, i), a grey ramp; the fourth byte of each entry is left alone.
    for (int i = 0; i < 256; ++i) std::memset(h8.colors + 4 * i, i, 3);
    CDibImage grey8;
    ASSERT_TRUE(grey8.Create(h8));
    std::memset(grey8.m_pBits, 200, grey8.ImageBytes());
    EXPECT_TRUE(grey8.IsGray());
    // Entry 17 now holds 17, 3, 17. One uneven entry is enough to make the image coloured, even
    // though no pixel was set to use it.
    h8.colors[4 * 17 + 1] = 3;
    CDibImage colour8;
    ASSERT_TRUE(colour8.Create(h8));
    EXPECT_FALSE(colour8.IsGray());

    CDibImage mono;
    // A 1-bit image counts as grey, yet MakeGray refuses it, so a true IsGray does not mean that
    // MakeGray will succeed.
    ASSERT_TRUE(mono.Create(Header(9, 2, 1)));
    EXPECT_TRUE(mono.IsGray());
    EXPECT_FALSE(mono.MakeGray());
}

TEST(DibImage, MakeGrayOnEightBitsRewritesTableAsRamp)
{
    DibHeaderBlock h = Header(3, 1, 8);
    // With colorsUsed at 3, ColorCount reports 3 entries until MakeGray replaces the table with a
    // full ramp of 256.
    h.info.colorsUsed = 3;
    const std::uint8_t entries[3][4] = {{255, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};   // blue, red, green
    std::memcpy(h.colors, entries, sizeof entries);
    CDibImage img;
    ASSERT_TRUE(img.Create(h));
    EXPECT_EQ(img.ColorCount(), 3);
    img.m_pBits[0] = 0;
    img.m_pBits[1] = 1;
    img.m_pBits[2] = 2;
    // Indices and table must change together: index 0 pointed to blue and becomes 59, and entry 59
    // of the new table is grey 59. With only the table rewritten, index 0 would turn black.
    ASSERT_TRUE(img.MakeGray());
    EXPECT_EQ(img.m_pBits[0], 59);
    EXPECT_EQ(img.m_pBits[1], 8);
    EXPECT_EQ(img.m_pBits[2], 189);
    EXPECT_EQ(img.ColorCount(), 256);
    for (int i : {0, 8, 59, 189, 255}) {
        EXPECT_EQ(img.Header().colors[4 * i], i);
        EXPECT_EQ(img.Header().colors[4 * i + 2], i);
    }
    EXPECT_TRUE(img.IsGray());
}

TEST(DibImage, HistogramFollowsTheGreyFlag)
{
    CDibImage img;
    // Two of the six pixels are pure blue, whose grey value 59 differs from their channel 0 value
    // 255. The bin they land in therefore shows which way GetHistogram counted; the other four
    // give 7 both ways.
    Fill32(img, 3, 2, [](int x, int) { return x == 0 ? std::array<int, 3>{255, 0, 0} : std::array<int, 3>{7, 7, 7}; });
    std::int32_t bins[300];
    // Starting from -1 makes a bin that GetHistogram leaves unwritten visible, also beyond the 256
    // levels.
    std::fill(bins, bins + 300, -1);

    img.m_nGray = 0;                                   // not tested: grey values
    ASSERT_TRUE(img.GetHistogram(bins, 300));
    EXPECT_EQ(bins[59], 2);
    EXPECT_EQ(bins[7], 4);
    EXPECT_EQ(bins[255], 0);
    EXPECT_EQ(bins[299], 0);                           // every bin cleared

    // Setting the flag by hand on a coloured image makes GetHistogram take channel 0 without
    // weighting, so the two blue pixels move from bin 59 to bin 255.
    img.m_nGray = 1;                                   // known grey: channel 0
    ASSERT_TRUE(img.GetHistogram(bins, 256));
    EXPECT_EQ(bins[255], 2);
    EXPECT_EQ(bins[59], 0);

    EXPECT_FALSE(img.GetHistogram(bins, 255));         // too few bins for the levels
    EXPECT_FALSE(img.GetHistogram(nullptr, 256));

    // 8 bits, flag 0: the grey of each index's table entry.
    DibHeaderBlock h = Header(2, 1, 8);
    h.colors[4 * 5 + 1] = 255;                         // index 5 is pure green
    CDibImage pal;
    ASSERT_TRUE(pal.Create(h));
    pal.m_pBits[0] = 5;
    pal.m_pBits[1] = 5;
    ASSERT_TRUE(pal.GetHistogram(bins, 256));
    EXPECT_EQ(bins[189], 2);
    // With the flag at 1 the index itself is counted and the table is not consulted, so both
    // pixels move from bin 189 to bin 5.
    pal.m_nGray = 1;
    ASSERT_TRUE(pal.GetHistogram(bins, 256));
    EXPECT_EQ(bins[5], 2);

    CDibImage mono;
    // 1-bit images and empty ones are refused even though the bins are large enough.
    ASSERT_TRUE(mono.Create(Header(8, 1, 1)));
    EXPECT_FALSE(mono.GetHistogram(bins, 256));
    CDibImage empty;
    EXPECT_FALSE(empty.GetHistogram(bins, 256));
}

TEST(DibImage, LookupAndPlanes)
{
    std::int32_t table[256];
    // Bit 8 is set in every entry so that a result not cut to its low byte would stand out. Value
    // 41 maps to 0x100 + 214, which has to be stored as 214.
    for (int i = 0; i < 256; ++i) table[i] = 0x100 | (255 - i);   // low byte is what counts

    CDibImage rgb;
    ASSERT_TRUE(rgb.Create(Header(5, 2, 24)));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
            std::uint8_t* p = rgb.Row(y) + 3 * x;
            // Blue differs from the constant green and red, which shows that the lookup is driven
            // by channel 0 alone.
            p[0] = static_cast<std::uint8_t>(10 * x + y);
            p[1] = 1;
            p[2] = 2;
        }
    ASSERT_TRUE(rgb.ApplyLookup(table));
    // The pixel at column 4 of row 1 has blue 10 * 4 + 1 = 41, which maps to 214. Red held 2 and
    // would map to 253 by itself, but it must receive 214 as well.
    EXPECT_EQ(rgb.Row(1)[3 * 4 + 0], 255 - 41);
    EXPECT_EQ(rgb.Row(1)[3 * 4 + 2], 255 - 41);
    // Five pixels fill 15 of the 16 bytes in a row. Had the lookup run over the last one, its 0
    // would have become 255.
    EXPECT_EQ(rgb.Row(0)[15], 0);                    // padding untouched

    ASSERT_EQ(rgb.PlaneSize(), 16u);                 // 2 rows of 8 bytes
    // The fill value 0xEE shows which bytes GetPlane writes: 5 in each row of 8.
    std::vector<std::uint8_t> plane(16, 0xEE);
    ASSERT_TRUE(rgb.GetPlane(plane.data(), plane.size()));
    EXPECT_EQ(plane[0], 255);
    EXPECT_EQ(plane[8 + 4], 255 - 41);
    EXPECT_EQ(plane[5], 0xEE);                       // plane padding untouched
    for (auto& v : plane) v = static_cast<std::uint8_t>(v / 2);
    // SetPlane copies one plane value into blue, green and red alike. The sample at row 1, column
    // 4 was 214 and is halved to 107, and the green byte is read to confirm it.
    ASSERT_TRUE(rgb.SetPlane(plane.data(), plane.size()));
    EXPECT_EQ(rgb.Row(1)[3 * 4 + 1], (255 - 41) / 2);
    EXPECT_FALSE(rgb.GetPlane(plane.data(), 15));    // a short plane is refused
    EXPECT_FALSE(rgb.SetPlane(plane.data(), 15));

    CDibImage rgba;
    Fill32(rgba, 2, 1, [](int x, int) { return std::array<int, 3>{x, 9, 9}; });
    // A plane row is padded to 4 bytes like an image row, so the two samples are followed by two
    // unused bytes.
    const std::uint8_t two[4] = {100, 200, 0, 0};
    ASSERT_TRUE(rgba.SetPlane(two, 4));
    EXPECT_EQ(rgba.Row(0)[4 + 0], 200);
    EXPECT_EQ(rgba.Row(0)[4 + 2], 200);
    EXPECT_EQ(rgba.Row(0)[4 + 3], 0x5A);             // the fourth byte is left alone

    CDibImage eight;
    ASSERT_TRUE(eight.Create(Header(3, 2, 8)));
    // Rows of 3 pixels at 8 bits take 4 bytes, so byte 4 is the first pixel of row 1. The plane
    // has the same row length, and the value is found at the same index there.
    eight.m_pBits[4] = 7;
    ASSERT_TRUE(eight.ApplyLookup(table));
    EXPECT_EQ(eight.m_pBits[4], 248);
    std::vector<std::uint8_t> p8(eight.PlaneSize());
    ASSERT_TRUE(eight.GetPlane(p8.data(), p8.size()));
    EXPECT_EQ(p8[4], 248);

    CDibImage mono;
    // At 1 bit a pixel is not a byte of its own, so both the lookup and the plane copy are
    // refused.
    ASSERT_TRUE(mono.Create(Header(3, 2, 1)));
    EXPECT_FALSE(mono.ApplyLookup(table));
    EXPECT_FALSE(mono.GetPlane(p8.data(), p8.size()));
}

TEST(DibImage, ColorTableCases)
{
    // Two entries in file order: blue, green, red and a spare byte.
    const std::uint8_t entries[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    struct Case { const char* name; int bpp; bool create; int count; const std::uint8_t* e; bool ok; };
    // The count has to be from 1 to 256, the entries non-null, and the image must exist and have a
    // colour table, which a 32-bit one does not.
    const Case cases[] = {
        {"8 bits, 2 entries", 8, true, 2, entries, true},
        {"1 bit, 2 entries", 1, true, 2, entries, true},
        {"no image", 8, false, 2, entries, false},
        {"no entries", 8, true, 2, nullptr, false},
        {"count 0", 8, true, 0, entries, false},
        {"count 257", 8, true, 257, entries, false},
        {"no colour table", 32, true, 2, entries, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibImage img;
        if (c.create) {
            ASSERT_TRUE(img.Create(Header(4, 4, c.bpp)));
        }
        EXPECT_EQ(img.SetColorTable(c.count, c.e), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::memcmp(img.Header().colors, entries, 8), 0);
            img.BuildPalette();
            // The second entry is 4, 5, 6 as blue, green, red, so its palette form has red 6 and
            // blue 4. A copy made without swapping would show the two reversed.
            EXPECT_EQ(img.Palette()[1].red, 6);        // palette order: red first
            EXPECT_EQ(img.Palette()[1].blue, 4);
        }
    }
}

TEST(DibImage, DefaultPalettes)
{
    struct Case { int request; std::size_t size; };
    // The request is rounded up to a size of 2, 16 or 256: 3 gives 16 and 17 gives 256. A request
    // of 0 or one above 256 also gives 256. The first entry is black and the last is white.
    for (Case c : {Case{0, 256}, Case{1, 2}, Case{2, 2}, Case{3, 16}, Case{16, 16}, Case{17, 256}, Case{300, 256}}) {
        const auto p = CDibImage::MakeDefaultPalette(c.request);
        EXPECT_EQ(p.size(), c.size) << c.request;
        EXPECT_EQ(p.front().red + p.front().green + p.front().blue, 0);
        EXPECT_EQ(p.back().red + p.back().green + p.back().blue, 3 * 255);
    }
    const auto sixteen = CDibImage::MakeDefaultPalette(16);
    EXPECT_EQ(sixteen[7].red, 192);                  // light grey closes the dark half
    EXPECT_EQ(sixteen[9].red, 255);                  // bright red opens the second half
    EXPECT_EQ(sixteen[9].green, 0);

    CDibImage img;                                   // a 32-bit image gets the halftone palette
    ASSERT_TRUE(img.Create(Header(2, 2, 32)));
    EXPECT_EQ(img.Palette().size(), 256u);
}

TEST(DibImage, CreateRefusesWhatItCannotHold)
{
    struct Case { const char* name; int w, h, bpp; std::uint32_t compression; };
    // The last case needs 70000 * 4 * 70000 = 19,600,000,000 bytes, more than the 4,294,967,295
    // that 32 bits can hold. A negative height would mean rows stored from the top, which Create
    // does not take.
    const Case cases[] = {{"zero width", 0, 4, 32, 0},      {"negative height", 4, -4, 32, 0},
                          {"4 bits", 4, 4, 4, 0},           {"16 bits", 4, 4, 16, 0},
                          {"compressed", 4, 4, 8, 1},        {"beyond 32 bits", 70000, 70000, 32, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibImage img;
        // A good image is created first, because only then can the test tell that the failed
        // Create cleared it.
        ASSERT_TRUE(img.Create(Header(2, 2, 32)));
        DibHeaderBlock h = Header(c.w, c.h, c.bpp);
        h.info.compression = c.compression;
        EXPECT_FALSE(img.Create(h));
        EXPECT_TRUE(img.IsEmpty());                  // a failed Create leaves the image cleared
        EXPECT_EQ(img.Width(), 0);
    }
}

TEST(DibImage, CopiesOwnTheirPixels)
{
    CDibImage src;
    Fill32(src, 3, 3, [](int x, int y) { return std::array<int, 3>{x, y, 9}; });
    // The two flags are given different values, so a Copy that carried the flag over would be
    // noticed.
    src.m_nGray = -1;
    CDibImage copy;
    copy.m_nGray = 1;
    ASSERT_TRUE(copy.Copy(src));
    EXPECT_NE(copy.m_pBits, src.m_pBits);
    EXPECT_EQ(std::memcmp(copy.m_pBits, src.m_pBits, src.ImageBytes()), 0);
    EXPECT_EQ(copy.m_nGray, 1);                      // the grey flag is not copied
    // The first blue byte was 0 in both images. Changing it in the source must not show in the
    // copy, which proves that the buffers are separate.
    src.m_pBits[0] = 99;
    EXPECT_EQ(copy.m_pBits[0], 0);

    CDibImage empty;
    // Copy reports success for an empty source and for itself and changes nothing, whereas
    // CopyShape refuses both.
    EXPECT_TRUE(copy.Copy(empty));                   // nothing to copy: unchanged
    EXPECT_EQ(copy.Width(), 3);
    EXPECT_TRUE(copy.Copy(copy));

    copy.Clear();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.m_nGray, 1);                      // Clear keeps the grey flag
}

// CopyShape takes the header, colour table and size but no pixels: pixels
// of the same size keep what they held; an 8-bit source's palette comes
// along; itself or an empty source is refused and changes nothing.
TEST(DibImage, CopyShapeTakesTheLayoutButNotThePixels)
{
    CDibImage src;
    Fill32(src, 4, 3, [](int x, int y) { return std::array<int, 3>{x, y, 9}; });
    CDibImage same;
    Fill32(same, 4, 3, [](int, int) { return std::array<int, 3>{1, 2, 3}; });
    // The address is kept to show that a buffer of the right size is reused and not allocated
    // again.
    const std::uint8_t* kept = same.m_pBits;
    ASSERT_TRUE(same.CopyShape(src));
    EXPECT_EQ(same.m_pBits, kept);
    EXPECT_EQ(Pixel32(same, 2, 1), (std::array<int, 3>{1, 2, 3}));

    CDibImage grey;
    ASSERT_TRUE(grey.Create(Header(5, 2, 8)));
    // Gives the source a full ramp, so the table and palette comparisons below work on values that
    // differ from entry to entry.
    grey.MakeGray();
    CDibImage other;
    // Starts with another size and depth, so width, height, depth, stride and colour table all
    // have to be replaced.
    Fill32(other, 9, 9, [](int, int) { return std::array<int, 3>{0, 0, 0}; });
    ASSERT_TRUE(other.CopyShape(grey));
    EXPECT_EQ(other.Width(), 5);
    EXPECT_EQ(other.Height(), 2);
    EXPECT_EQ(other.BitsPerPixel(), 8);
    EXPECT_EQ(other.Stride(), grey.Stride());
    EXPECT_EQ(std::memcmp(other.Header().colors, grey.Header().colors, 256 * 4), 0);
    ASSERT_EQ(other.Palette().size(), grey.Palette().size());
    EXPECT_EQ(other.Palette()[200].green, grey.Palette()[200].green);

    CDibImage empty;
    EXPECT_FALSE(other.CopyShape(empty));
    EXPECT_FALSE(other.CopyShape(other));
    EXPECT_EQ(other.Width(), 5);
}

TEST(DibImage, CopyToAndResize)
{
    CDibImage src;
    Fill32(src, 4, 2, [](int, int) { return std::array<int, 3>{255, 0, 0}; });
    CDibImage dst;

    // 40000 x 40000 at 4 bytes a pixel is 6,400,000,000 bytes, which does not fit in 32 bits. The
    // other pairs have a side that is zero or negative.
    for (auto [w, h] : {std::pair{0, 2}, std::pair{4, 0}, std::pair{-3, 2}, std::pair{4, -1}, std::pair{40000, 40000}}) {
        EXPECT_FALSE(src.CopyTo(dst, w, h, false)) << w << "x" << h;
        EXPECT_FALSE(src.Resize(w, h)) << w << "x" << h;
    }
    EXPECT_EQ(src.Width(), 4);

    ASSERT_TRUE(src.CopyTo(dst, 4, 2, false));       // same size: a plain copy
    EXPECT_EQ(std::memcmp(dst.m_pBits, src.m_pBits, src.ImageBytes()), 0);

    ASSERT_TRUE(src.CopyTo(dst, 8, 4, true));        // resampled and made grey
    EXPECT_EQ(dst.Width(), 8);
    EXPECT_EQ(dst.BitsPerPixel(), 32);
    EXPECT_EQ(dst.m_nGray, 1);
    // The source is pure blue all over, so every resampled pixel is blue as well and turns into
    // grey 59, whatever the scaling does.
    EXPECT_EQ(Pixel32(dst, 5, 3), (std::array<int, 3>{59, 59, 59}));
    EXPECT_EQ(src.m_nGray, 0);

    // Source and target are the same object here, so the resized pixels must be complete before
    // the old ones are given up.
    ASSERT_TRUE(src.CopyTo(src, 2, 1, true));        // onto itself: resize, then grey
    EXPECT_EQ(src.Width(), 2);
    EXPECT_EQ(src.m_nGray, 1);
    EXPECT_EQ(Pixel32(src, 1, 0), (std::array<int, 3>{59, 59, 59}));
}

TEST(DibImage, ResizeExpandsEightAndTwentyFourBitImagesFirst)
{
    // Uniform images keep their colour whatever the scale; the sanitizer
    // watches the reads of the small 8- and 24-bit buffers.
    CDibImage rgb;
    // A row holds 9 bytes of pixels in a stride of 12. Reading it as 4-byte pixels would take
    // wrong colours and run past the end of the last row, so the image has to be expanded first.
    ASSERT_TRUE(rgb.Create(Header(3, 3, 24)));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = rgb.Row(y) + 3 * x;
            p[0] = 10;
            p[1] = 20;
            p[2] = 30;
        }
    ASSERT_TRUE(rgb.Resize(7, 5));
    EXPECT_EQ(rgb.BitsPerPixel(), 32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(Pixel32(rgb, x, y), (std::array<int, 3>{10, 20, 30}));

    DibHeaderBlock h = Header(3, 2, 8);
    h.colors[4 * 9 + 0] = 40;
    h.colors[4 * 9 + 2] = 80;
    CDibImage pal;
    ASSERT_TRUE(pal.Create(h));
    // Every pixel is index 9, whose entry is blue 40, green 0, red 80. The enlarged image must
    // hold those colours and not the index.
    std::memset(pal.m_pBits, 9, pal.ImageBytes());
    CDibImage big;
    ASSERT_TRUE(pal.CopyTo(big, 6, 6, false));
    EXPECT_EQ(big.BitsPerPixel(), 32);
    EXPECT_EQ(Pixel32(big, 5, 5), (std::array<int, 3>{40, 0, 80}));
    ASSERT_TRUE(pal.Resize(1, 1));
    EXPECT_EQ(Pixel32(pal, 0, 0), (std::array<int, 3>{40, 0, 80}));
}

TEST(DibImage, LoadsFilesOfEachDepth)
{
    CTempDir dir;
    // 24 bits, 3 x 2: stored row 0 is the bottom of the picture.
    BmpFixture rgb = MakeBmpFixture(3, 2, 24, [](int y, int i) { return y * 100 + i; });
    rgb.xPelsPerMeter = 11806;
    rgb.yPelsPerMeter = 3937;
    WriteAll(dir.File("rgb.bmp"), rgb.Bytes());
    CDibImage img;
    ASSERT_TRUE(img.LoadBmpFile(dir.File("rgb.bmp"), 3, 2, false));
    EXPECT_EQ(img.BitsPerPixel(), 32);
    EXPECT_EQ(img.m_nGray, 0);
    EXPECT_EQ(Pixel32(img, 2, 1), (std::array<int, 3>{106, 107, 108}));
    EXPECT_EQ(img.Row(0)[3], 255);                   // expanded fourth byte
    EXPECT_EQ(img.GetDpiX(), 300);
    EXPECT_EQ(img.GetDpiY(), 100);
    EXPECT_EQ(img.Header().file.dataOffset, 54u);    // the file header that was read

    // 1 bit whose table maps bit 1 to black: bit 1 still loads as white.
    BmpFixture mono = MakeBmpFixture(10, 1, 1, [](int, int i) { return i == 0 ? 0x80 : 0x40; });
    mono.palette = {255, 255, 255, 0, 0, 0, 0, 0};
    WriteAll(dir.File("mono.bmp"), mono.Bytes());
    ASSERT_TRUE(img.LoadBmpFile(dir.File("mono.bmp"), 10, 1, false));
    EXPECT_EQ(Pixel32(img, 0, 0), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(Pixel32(img, 1, 0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Pixel32(img, 9, 0), (std::array<int, 3>{255, 255, 255}));

    // 8 bits through a colour table, greyed on the way in.
    BmpFixture pal = MakeBmpFixture(2, 1, 8, [](int, int i) { return i; });
    pal.palette = {255, 0, 0, 0, 0, 255, 0, 0};
    pal.colorsUsed = 2;
    WriteAll(dir.File("pal.bmp"), pal.Bytes());
    ASSERT_TRUE(img.LoadBmpFile(dir.File("pal.bmp"), 2, 1, false));
    EXPECT_EQ(Pixel32(img, 0, 0), (std::array<int, 3>{255, 0, 0}));
    // The flag is reset so that the 1 found after the load can only come from the greying.
    img.m_nGray = 0;
    ASSERT_TRUE(img.LoadBmpFile(dir.File("pal.bmp"), 2, 1, true));
    EXPECT_EQ(img.m_nGray, 1);
    EXPECT_EQ(Pixel32(img, 0, 0), (std::array<int, 3>{59, 59, 59}));
    EXPECT_EQ(Pixel32(img, 1, 0), (std::array<int, 3>{189, 189, 189}));

    // 32 bits resampled on load.
    BmpFixture wide = MakeBmpFixture(2, 1, 32, [](int, int i) { return i < 4 ? 0 : 200; });
    WriteAll(dir.File("wide.bmp"), wide.Bytes());
    ASSERT_TRUE(img.LoadBmpFile(dir.File("wide.bmp"), 4, 1, false));
    EXPECT_EQ(img.Row(0)[4], 100);
    EXPECT_EQ(img.Row(0)[12], 200);

    DibHeaderBlock header;
    ASSERT_TRUE(CDibImage::ReadBmpHeader(dir.File("pal.bmp"), header));
    EXPECT_EQ(header.info.bitCount, 8);
    EXPECT_EQ(header.colors[4 + 1], 255);
}

TEST(DibImage, FailedLoadKeepsThePreviousImage)
{
    CTempDir dir;
    CDibImage img;
    Fill32(img, 2, 2, [](int, int) { return std::array<int, 3>{1, 2, 3}; });
    BmpFixture rgb = MakeBmpFixture(3, 2, 24, [](int, int) { return 5; });
    WriteAll(dir.File("ok.bmp"), rgb.Bytes());

    EXPECT_FALSE(img.LoadBmpFile(dir.File("missing.bmp"), 2, 2, false));
    // This file is valid, so the refusals here and on the next line come from the requested size
    // alone.
    EXPECT_FALSE(img.LoadBmpFile(dir.File("ok.bmp"), 0, 2, false));
    EXPECT_FALSE(img.LoadBmpFile(dir.File("ok.bmp"), 3, -2, false));
    EXPECT_EQ(img.Width(), 2);
    EXPECT_EQ(Pixel32(img, 1, 1), (std::array<int, 3>{1, 2, 3}));
}

TEST(DibImage, RegionsOfAnOpenFile)
{
    CTempDir dir;
    // 6 x 4 at 24 bits; pixel value encodes (column, picture row from the top).
    BmpFixture f = MakeBmpFixture(6, 4, 24, [](int y, int i) { return (i / 3) * 16 + (3 - y); });
    WriteAll(dir.File("r.bmp"), f.Bytes());
    CDibImage img;
    EXPECT_FALSE(img.LoadRegion(0, 0, 2, 2, 2, 2, false));   // no file open
    ASSERT_TRUE(img.OpenBmpFile(dir.File("r.bmp")));
    EXPECT_TRUE(img.IsEmpty());                              // opening creates no pixels

    // The right and bottom edges are exclusive, and rows count from the top of the picture: 1 to 4
    // selects columns 1, 2 and 3. The result is stored bottom row first, so the top of the region
    // is Row(1).
    ASSERT_TRUE(img.LoadRegion(1, 0, 4, 2, 3, 2, false));    // columns 1..3, top rows 0..1
    ASSERT_EQ(img.Width(), 3);
    EXPECT_EQ(img.Row(1)[0], 1 * 16 + 0);                    // top-left of the region
    EXPECT_EQ(img.Row(0)[4 * 2], 3 * 16 + 1);                // bottom-right
    std::vector<std::uint8_t> first(img.m_pBits, img.m_pBits + img.ImageBytes());

    ASSERT_TRUE(img.LoadRegion(4, 2, 1, 0, 3, 2, false));    // corners swapped: the same rectangle
    EXPECT_EQ(std::vector<std::uint8_t>(img.m_pBits, img.m_pBits + img.ImageBytes()), first);

    // The rectangle is cut to 0..6 by 0..4, which is the whole picture. The top-left value is 0
    // and the bottom-right one 5 * 16 + 3 = 83.
    ASSERT_TRUE(img.LoadRegion(-5, -5, 100, 100, 6, 4, false));   // clipped to the picture
    EXPECT_EQ(img.Row(3)[0], 0);
    EXPECT_EQ(img.Row(0)[4 * 5], 5 * 16 + 3);

    ASSERT_TRUE(img.LoadRegion(0, 0, 6, 4, 3, 2, true));     // resampled and grey
    EXPECT_EQ(img.Width(), 3);
    EXPECT_EQ(img.m_nGray, 1);

    // The picture is 6 columns wide, so a region starting at column 10 is empty once clipped.
    EXPECT_FALSE(img.LoadRegion(10, 0, 20, 4, 3, 2, false)); // nothing left after clipping
    EXPECT_FALSE(img.LoadRegion(0, 0, 6, 4, 0, 2, false));
    EXPECT_EQ(img.Width(), 3);                               // failures keep the last region

    img.CloseBmpFile();
    EXPECT_FALSE(img.LoadRegion(0, 0, 2, 2, 2, 2, false));

    BmpFixture mono = MakeBmpFixture(16, 2, 1, [](int, int) { return 0xFF; });
    WriteAll(dir.File("m.bmp"), mono.Bytes());
    // A 1-bit file can be opened; it is the region read that refuses it.
    ASSERT_TRUE(img.OpenBmpFile(dir.File("m.bmp")));
    EXPECT_FALSE(img.LoadRegion(0, 0, 8, 2, 8, 2, false));   // fewer than 8 bits per pixel
}

// A region read with progress reports its rows as they are read, per mille
// and rising to 1000, and stops at a cancel request, keeping the image it
// had. TakePixels moves a loaded image over without copying it.
TEST(DibImage, RegionsReportTheirRowsAndStopWhenCancelled)
{
    // Records every reported position and asks to cancel once more than cancelAfter of them have
    // arrived; a negative value means never.
    class CRecord : public CProgressSink {
    public:
        void ReportProgress(int position) override { positions.push_back(position); }
        bool IsCancelRequested() override { return cancelAfter >= 0 && static_cast<int>(positions.size()) > cancelAfter; }
        std::vector<int> positions;
        int cancelAfter = -1;
    };
    CTempDir dir;
    BmpFixture f = MakeBmpFixture(40, 300, 24, [](int y, int i) { return (i + y) % 251; });
    WriteAll(dir.File("r.bmp"), f.Bytes());
    CDibImage img;
    ASSERT_TRUE(img.OpenBmpFile(dir.File("r.bmp")));

    CRecord all;
    ASSERT_TRUE(img.LoadRegion(0, 0, 40, 300, 10, 75, false, &all));
    ASSERT_FALSE(all.positions.empty());
    // At most one report for each of the 300 rows in the region, even though the result has only
    // 75.
    EXPECT_LE(all.positions.size(), 300u);
    EXPECT_TRUE(std::is_sorted(all.positions.begin(), all.positions.end()));
    EXPECT_EQ(std::adjacent_find(all.positions.begin(), all.positions.end()), all.positions.end());   // no repeats
    EXPECT_EQ(all.positions.back(), 1000);
    // The same bytes as a read without progress.
    CDibImage plain;
    ASSERT_TRUE(plain.OpenBmpFile(dir.File("r.bmp")));
    ASSERT_TRUE(plain.LoadRegion(0, 0, 40, 300, 10, 75, false));
    ASSERT_EQ(plain.ImageBytes(), img.ImageBytes());
    EXPECT_EQ(0, std::memcmp(plain.m_pBits, img.m_pBits, img.ImageBytes()));

    CRecord cancelled;
    cancelled.cancelAfter = 3;
    EXPECT_FALSE(img.LoadRegion(0, 100, 20, 300, 5, 50, false, &cancelled));
    // With cancelAfter at 3 the request turns true after the fourth report, and no further one may
    // follow.
    EXPECT_EQ(cancelled.positions.size(), 4u);
    EXPECT_EQ(img.Width(), 10);                           // the earlier region stays
    EXPECT_EQ(0, std::memcmp(plain.m_pBits, img.m_pBits, img.ImageBytes()));

    CDibImage taken;
    // Set to a value of its own to show that TakePixels brings the source's flag along, unlike
    // Copy.
    taken.m_nGray = 1;
    const std::uint8_t* pixels = plain.m_pBits;
    // Flag and buffer address are saved beforehand, because TakePixels empties the source.
    const int gray = plain.m_nGray;
    taken.TakePixels(plain);
    EXPECT_EQ(taken.m_pBits, pixels);
    EXPECT_EQ(taken.Width(), 10);
    EXPECT_EQ(taken.m_nGray, gray);
    EXPECT_TRUE(plain.IsEmpty());
    EXPECT_EQ(plain.Width(), 0);
    EXPECT_EQ(plain.ImageBytes(), 0u);
}

TEST(DibImage, StreamedLoadsMatchTheInMemoryResampler)
{
    // Loading straight to a size streams the file's rows through the
    // resampler; it must give the bytes of a full load followed by Resize.
    CTempDir dir;
    // The uneven pattern makes a difference in position, weighting or rounding visible; a smooth
    // or uniform picture could hide it.
    BmpFixture f = MakeBmpFixture(97, 61, 24, [](int y, int i) { return (y * 37 + i * 11 + (i * y) % 13) & 255; });
    const std::string path = dir.File("n.bmp");
    WriteAll(path, f.Bytes());
    // Covers shrinking and enlarging on both axes, each axis left unchanged in turn, and a single
    // pixel as the result.
    for (auto [w, h] : {std::pair{13, 7}, std::pair{200, 150}, std::pair{97, 30}, std::pair{3, 61}, std::pair{1, 1}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        CDibImage direct, full;
        ASSERT_TRUE(direct.LoadBmpFile(path, w, h, false));
        ASSERT_TRUE(full.LoadBmpFile(path, 97, 61, false));
        ASSERT_TRUE(full.Resize(w, h));
        ASSERT_EQ(direct.ImageBytes(), full.ImageBytes());
        // The comparison is exact to the byte, so a change to the rounding of the streamed
        // resampler has to be made in Resize too, and the other way round.
        EXPECT_EQ(std::memcmp(direct.m_pBits, full.m_pBits, full.ImageBytes()), 0);

        CDibImage region;
        ASSERT_TRUE(region.OpenBmpFile(path));
        ASSERT_TRUE(region.LoadRegion(0, 0, 97, 61, w, h, false));
        EXPECT_EQ(std::memcmp(region.m_pBits, full.m_pBits, full.ImageBytes()), 0);
    }

    // A file cut short after it was opened: the region read fails and the
    // image keeps its previous pixels.
    CDibImage img;
    ASSERT_TRUE(img.OpenBmpFile(path));
    ASSERT_TRUE(img.LoadRegion(0, 0, 10, 10, 10, 10, false));
    // A row of 97 pixels is 291 bytes, padded to 292, so 30 of the 61 rows remain. The header was
    // checked when the file was opened, so the loss has to be noticed while the rows are read.
    std::filesystem::resize_file(path, 54 + 292 * 30);
    EXPECT_FALSE(img.LoadRegion(0, 0, 97, 61, 20, 20, false));
    // At its own size the region needs no resampling, so the unscaled read is tried on the short
    // file as well.
    EXPECT_FALSE(img.LoadRegion(0, 0, 97, 61, 97, 61, false));
    EXPECT_EQ(img.Width(), 10);
}
