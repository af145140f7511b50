// Caption rasters: line splitting, the box table and the work files.
#include "CaptionRaster.h"
#include "NvBytes.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::string Str(const QString& s) { return s.toStdString(); }

TEST(CaptionLines, SplitAtLineBreaks)
{
    // Each character is 7.5 units wide, so widths show the rounding: 7.5 -> 8,
    // 15 -> 15, 22.5 -> 22.
    const auto measure = [](const QString& s) { return 7.5 * static_cast<double>(s.size()); };
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        std::vector<std::int32_t> widths;
        float widest;
    } cases[] = {
        {"abc", {"abc"}, {22}, 22},
        {"ab\r\nc", {"ab", "c"}, {15, 8}, 15},
        {"ab\r\nc\r\n", {"ab", "c"}, {15, 8}, 15},            // no empty last line
        {"ab\r\n\r\nc", {"ab", " ", "c"}, {15, 8, 8}, 15},     // an empty line is a space
        {"a\rbc", {"a", "bc"}, {8, 15}, 15},                   // a lone CR breaks too
        {"a\r", {"a"}, {8}, 8},
        {"", {" "}, {8}, 8},
    };
    for (const Case& c : cases) {
        const CaptionLines out = SplitCaptionLines(QString::fromUtf8(c.text), measure);
        std::vector<std::string> lines;
        for (const QString& l : out.Lines) lines.push_back(Str(l));
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(out.Widths, c.widths) << c.text;
        EXPECT_EQ(out.Widest, c.widest) << c.text;
    }
}

TEST(CaptionBoxes, FromTheCaptionAndItsMargin)
{
    struct Case {
        float left, top, width, height, margin;
        int colour;
        CaptionBox box;
    } cases[] = {
        // bottom round(top - height + 1 - 3), top round(top + 3),
        // left round(left - M), width round(2 M + width): halves to even.
        {50, 100, 40, 20, 7.5f, 0, {78, 103, 42, 55, 0}},
        {-10.5f, 20.5f, 30, 10.5f, 3, 1, {8, 24, -14, 36, 1}},   // left of the plaque
        {5, 2, 10, 12, 2.25f, 1, {-12, 5, 3, 14, 1}},           // below the plaque
        {50, 40000, 40, 20, 7.5f, 0, {39978, 40003, 42, 55, 0}},  // rows past 16 bits
    };
    for (const Case& c : cases) {
        PlaqueCaption caption;
        caption.Left = c.left;
        caption.Top = c.top;
        caption.Width = c.width;
        caption.Height = c.height;
        caption.ColourChoice = c.colour;
        const CaptionBox b = CaptionBoxOf(caption, c.margin);
        EXPECT_EQ(b.BottomRow, c.box.BottomRow) << c.left;
        EXPECT_EQ(b.TopRow, c.box.TopRow) << c.left;
        EXPECT_EQ(b.LeftColumn, c.box.LeftColumn) << c.left;
        EXPECT_EQ(b.Width, c.box.Width) << c.left;
        EXPECT_EQ(b.ColourChoice, c.box.ColourChoice) << c.left;
    }
}

TEST(CaptionFiles, NamesHaveAtLeastTwoDigits)
{
    EXPECT_EQ(CaptionFileName(1), "CTMP__01.TMP");
    EXPECT_EQ(CaptionFileName(10), "CTMP__10.TMP");
    EXPECT_EQ(CaptionFileName(99), "CTMP__99.TMP");
    EXPECT_EQ(CaptionFileName(100), "CTMP__100.TMP");
}

struct RasterFixture : ::testing::Test {
    CTempDir dir;
    std::string temp;
    std::array<std::uint32_t, 256> palette {};
    std::string error;

    void SetUp() override
    {
        std::filesystem::create_directories(dir.Path() / "TEMP");
        temp = (dir.Path() / "TEMP").string() + "/";
        for (int i = 0; i < 256; ++i) palette[i] = static_cast<std::uint32_t>(i * 0x010101);
    }

    static PlaqueCaption Caption(const char* text, float left = 40, float top = 120, int alignment = 2)
    {
        PlaqueCaption c;
        c.Text = QString::fromUtf8(text);
        c.FontName = QStringLiteral("Sans Serif");
        c.Bold = true;
        c.FontSize = 12;
        c.Alignment = alignment;
        c.Left = left;
        c.Top = top;
        // Roughly the text's size at 96 dpi and scale 2 (the tests do not
        // depend on the exact font).
        c.Width = 30.0f * static_cast<float>(c.Text.size()) + 20;
        c.Height = 80;
        return c;
    }
};

TEST_F(RasterFixture, WorkFilesSkipDeletedCaptionsAndHoldOnlyInkAndBackground)
{
    CCaptionRasters rasters;
    std::vector<PlaqueCaption> captions {Caption(""), Caption("HI"), Caption("L\r\nM", 10, 300)};
    captions[2].ColourChoice = 1;
    ASSERT_TRUE(rasters.Rasterize(captions, 2.0, 96, temp, palette, error)) << error;
    ASSERT_EQ(rasters.Count(), 2);
    EXPECT_EQ(rasters.FilePath(1), temp + "CTMP__01.TMP");
    EXPECT_EQ(rasters.FilePath(2), temp + "CTMP__02.TMP");
    EXPECT_FALSE(std::filesystem::exists(temp + "CTMP__03.TMP"));
    EXPECT_EQ(rasters.Box(1).ColourChoice, 0);
    EXPECT_EQ(rasters.Box(2).ColourChoice, 1);
    EXPECT_EQ(rasters.Box(1).TopRow, 123);
    EXPECT_EQ(rasters.Box(1).BottomRow, 120 - 80 + 1 - 3);

    for (int k = 1; k <= 2; ++k) {
        const std::vector<std::uint8_t> file = ReadAll(rasters.FilePath(k));
        const std::int32_t w = nv::GetI32(file.data() + 18);
        const std::int32_t h = nv::GetI32(file.data() + 22);
        const std::int32_t stride = 4 * ((w + 3) / 4);
        EXPECT_EQ(w, rasters.Box(k).Width);
        EXPECT_EQ(h, 86);   // the caption's height + 6
        EXPECT_EQ(stride, rasters.Stride(k));
        EXPECT_EQ(nv::GetU32(file.data() + 10), 1078u);
        EXPECT_EQ(nv::GetU16(file.data() + 28), 8);
        EXPECT_EQ(nv::GetU32(file.data() + 2), file.size());
        EXPECT_EQ(file.size(), 1078u + static_cast<std::size_t>(stride) * h);
        EXPECT_EQ(nv::GetU32(file.data() + 54 + 4 * 200), palette[200]);
        int ink = 0;
        for (std::int32_t r = 1; r <= h; ++r) {
            const std::uint8_t* row = file.data() + 1078 + static_cast<std::size_t>(r - 1) * stride;
            for (std::int32_t x = 0; x < w; ++x) {
                // No smoothing: a pixel is ink (0) or background (255).
                ASSERT_TRUE(row[x] == 0 || row[x] == 255) << int(row[x]);
                ink += row[x] == 0;
                // The text starts on the fourth row from the top.
                if (r > h - 3) {
                    EXPECT_EQ(row[x], 255) << "row " << r;
                }
            }
            for (std::int32_t x = w; x < stride; ++x) EXPECT_EQ(row[x], 0);
        }
        EXPECT_GT(ink, 50) << k;   // the glyphs' cores are solid ink
    }
    // Reading back through the open file gives the same rows; rows past
    // either end of the file are background.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rasters.Stride(1)) + 8);
    const std::vector<std::uint8_t> file = ReadAll(rasters.FilePath(1));
    rasters.ReadCaptionRow(1, 40, row.data(), row.size());
    EXPECT_TRUE(std::equal(row.begin(), row.begin() + rasters.Stride(1),
                           file.begin() + 1078 + 39 * rasters.Stride(1)));
    EXPECT_EQ(row.back(), 255);   // beyond the stored row
    for (std::int32_t outside : {0, -3, rasters.Rows(1) + 1, 100000}) {
        rasters.ReadCaptionRow(1, outside, row.data(), row.size());
        EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](std::uint8_t b) { return b == 255; })) << outside;
    }
    rasters.ReadCaptionRow(7, 1, row.data(), row.size());   // no such caption
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](std::uint8_t b) { return b == 255; }));

    rasters.Release();
    EXPECT_EQ(rasters.Count(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

TEST_F(RasterFixture, JustificationPlacesTheShortLine)
{
    // The short second line's first ink column: left < centre < right.
    int firstInk[3] = {};
    for (int alignment = 0; alignment < 3; ++alignment) {
        CCaptionRasters rasters;
        ASSERT_TRUE(rasters.Rasterize({Caption("MMMMMM\r\nI", 40, 120, alignment)}, 2.0, 96, temp, palette, error));
        const std::vector<std::uint8_t> file = ReadAll(rasters.FilePath(1));
        const std::int32_t w = nv::GetI32(file.data() + 18);
        const std::int32_t h = nv::GetI32(file.data() + 22);
        const std::int32_t stride = rasters.Stride(1);
        // The lower half of the raster holds the second line.
        int first = w;
        for (std::int32_t r = 4; r <= h / 2; ++r)
            for (std::int32_t x = 0; x < w; ++x)
                if (file[1078 + static_cast<std::size_t>(r - 1) * stride + x] == 0) first = std::min(first, x);
        ASSERT_LT(first, w) << alignment;
        firstInk[alignment] = first;
    }
    EXPECT_LT(firstInk[0], firstInk[2]);   // left before centre
    EXPECT_LT(firstInk[2], firstInk[1]);   // centre before right
}

TEST_F(RasterFixture, AHundredCaptionsGiveAThreeDigitName)
{
    std::vector<PlaqueCaption> captions(100, Caption("x"));
    for (PlaqueCaption& c : captions) c.Height = 10;
    CCaptionRasters rasters;
    ASSERT_TRUE(rasters.Rasterize(captions, 1.0, 96, temp, palette, error)) << error;
    EXPECT_EQ(rasters.Count(), 100);
    EXPECT_EQ(rasters.FilePath(100), temp + "CTMP__100.TMP");
    EXPECT_TRUE(std::filesystem::exists(temp + "CTMP__100.TMP"));
}

TEST_F(RasterFixture, FailuresLeaveNoWorkFiles)
{
    {
        CCaptionRasters rasters;
        ASSERT_TRUE(rasters.Rasterize({Caption("A"), Caption("B")}, 1.0, 96, temp, palette, error));
        EXPECT_EQ(rasters.Count(), 2);
    }   // the destructor deletes them
    EXPECT_TRUE(std::filesystem::is_empty(temp));

    // A caption too large for a raster after one that was written: the
    // first file goes too.
    PlaqueCaption huge = Caption("C");
    huge.Height = 40000;
    CCaptionRasters rasters;
    EXPECT_FALSE(rasters.Rasterize({Caption("A"), huge}, 1.0, 96, temp, palette, error));
    EXPECT_EQ(rasters.Count(), 0);
    EXPECT_NE(error.find("CTMP__02.TMP"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_empty(temp));

    // No TEMP folder.
    EXPECT_FALSE(rasters.Rasterize({Caption("A")}, 1.0, 96, temp + "missing/", palette, error));
    EXPECT_EQ(rasters.Count(), 0);
}

}  // namespace
