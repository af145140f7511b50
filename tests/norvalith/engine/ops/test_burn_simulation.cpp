// The burn simulation: the material picture under the image, the kernel
// block of one burnt pixel in both burn models, the rows and columns that
// never burn, polarity, memory against file, short images, cancel and
// progress — checked against a plain pixel-by-pixel reference.
#include "CImageProcessor.h"
#include "CMaterialImage.h"
#include "ImageProcessorFixtures.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Colours of a simulated image: blue, green, red for each pixel, stored
// rows in order.
using Rgb = std::vector<std::uint8_t>;

Rgb FromMemory(const std::vector<std::uint8_t>& pixels32)
{
    Rgb out;
    for (std::size_t i = 0; i < pixels32.size(); i += 4) out.insert(out.end(), &pixels32[i], &pixels32[i] + 3);
    return out;
}

class BurnSimulation : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_material = WriteMaterialFile(m_dir, "wood.bmp", ColourfulPalette(),
                                       [](int r, int c) { return (r * 3 + c * 5 + (r * c) % 7) & 255; });
        m_pattern = WritePatternFile(m_dir, "p.bmp", [](int r, int c) { return (r + c) & 255; });
        ASSERT_TRUE(m_picture.Load(m_material));
    }

    // The material picture alone: output row O takes picture row
    // (H - 1 - O) mod 512, columns tiled.
    Rgb Picture(int w, int h, const CParameterSet& p)
    {
        CMaterialImage pic = m_picture;
        if (p.m_bColorAdjusted)
            pic.BuildColorTable(static_cast<float>(p.m_nRedTint), static_cast<float>(p.m_nGreenTint),
                                static_cast<float>(p.m_nBlueTint), static_cast<float>(p.m_nContrast),
                                static_cast<float>(p.m_nBrightness));
        Rgb out;
        std::vector<std::uint8_t> r(w), g(w), b(w);
        for (int y = 0; y < h; ++y) {
            pic.GetTextureRow({r.data(), g.data(), b.data()}, h - 1 - y, w, p.m_bColorAdjusted != 0);
            for (int x = 0; x < w; ++x) out.insert(out.end(), {b[x], g[x], r[x]});
        }
        return out;
    }

    // The simulation pixel by pixel: burning rows from H - 3 down to 2 (then
    // 1 and 0 with reverse polarity), columns left to right, each burning
    // pixel applying its kernel block to what the ones before left.
    Rgb Reference(const Plane& src, const CParameterSet& p, const CBurnKernel& k)
    {
        const int w = src.w, h = src.h, c = (k.Cols() - 1) / 2;
        Rgb out = Picture(w, h, p);
        if (h < 5 || (p.m_nBurnModel != 1 && p.m_nBurnModel != 2)) return out;
        const bool reverse = p.m_nReversePolarity == 1;
        const int burn = reverse ? 255 : 0;
        for (int s = h - 3; s >= (reverse ? 0 : 2); --s)
            for (int x = c; x <= w - 1 - c; ++x) {
                if (src.At(x, s) != burn) continue;
                for (int dx = -c; dx <= c; ++dx)
                    for (int dy = -c; dy <= c; ++dy) {
                        const int Y = s + dy;
                        if (Y < 0 || Y >= h) continue;
                        const int K = k.Weight(dx, dy);
                        for (int ch = 0; ch < 3; ++ch) {
                            std::uint8_t& v = out[(static_cast<std::size_t>(Y) * w + x + dx) * 3 + ch];
                            const int colour = p.m_rgbBurnColor[2 - ch];   // blue, green, red
                            v = static_cast<std::uint8_t>(p.m_nBurnModel == 1 ? v * K / 128
                                                                              : (v * K + (128 - K) * colour) / 128);
                        }
                    }
            }
        return out;
    }

    Rgb RunMemory(CImageProcessor& proc, const Plane& src, const CParameterSet& p)
    {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(src.w) * src.h * 4, 0xEE);
        EXPECT_TRUE(proc.Simulate(p, src.Data(), out.data(), src.w, src.h, m_material, m_pattern));
        for (std::size_t i = 3; i < out.size(); i += 4) EXPECT_EQ(out[i], 0xEE);   // the fourth byte is left alone
        return FromMemory(out);
    }

    Rgb RunFile(CImageProcessor& proc, const Plane& src, const CParameterSet& p, int bpp, const char* name = "sim.bmp")
    {
        const std::string in = m_dir.File("src.bmp"), out = m_dir.File(name);
        EXPECT_TRUE(WritePlaneFile(in, src, bpp));
        bool ok = false;
        CBmpFileImage source(in, ok);
        CBmpFileImage dest(out, source, 24, &ok);
        EXPECT_TRUE(proc.SimulateFile(p, source, dest, m_material, m_pattern));
        int outBpp = 0;
        Rgb pixels = FilePixels(out, &outBpp);
        EXPECT_EQ(outBpp, 24);
        return pixels;
    }

    CBurnKernel KernelOf(CImageProcessor& proc, const CParameterSet& p)
    {
        float gains[10], breakpoints[10];
        CImageProcessor::BuildDotGainTables(gains, breakpoints);
        CBurnKernel k;
        proc.BuildBurnKernel(p, k, gains, breakpoints);
        return k;
    }

    CTempDir m_dir;
    std::string m_material, m_pattern;
    CMaterialImage m_picture;
};

// Settings that give a 5 x 5 and a 3 x 3 kernel.
CParameterSet Wide() { return SpotSet(2.0f); }
CParameterSet Narrow() { return SpotSet(0.5f); }

}  // namespace

TEST_F(BurnSimulation, ZeroPowerGivesTheMaterialPicture)
{
    CParameterSet p = Wide();
    p.m_fLaserPower = 0.0f;
    CImageProcessor proc(1000, nullptr);
    const Plane black(7, 520, 0);   // every pixel would burn; taller than the picture
    const Rgb picture = Picture(7, 520, p);
    EXPECT_EQ(RunMemory(proc, black, p), picture);
    EXPECT_EQ(RunFile(proc, black, p, 1), picture);
    // The top row takes the picture's first stored row; rows repeat every 512.
    const std::uint8_t* e = m_picture.Palette() + 4 * m_picture.Pixel(0, 3);
    EXPECT_EQ(picture[(519 * 7 + 3) * 3], e[0]);
    EXPECT_EQ(std::vector<std::uint8_t>(picture.begin() + 519 * 21, picture.end()),
              std::vector<std::uint8_t>(picture.begin() + 7 * 21, picture.begin() + 8 * 21));
    // Wider than the picture: its columns repeat every 512 pixels.
    const Plane wide(1100, 6, 0);
    EXPECT_EQ(RunMemory(proc, wide, p), Picture(1100, 6, p));
}

TEST_F(BurnSimulation, WideImagesBurnAcrossTheTiledPicture)
{
    CParameterSet p = Wide();
    const Plane src = RandomBinaryPlane(1100, 7, 31);
    CImageProcessor proc(1000, nullptr);
    const Rgb expected = Reference(src, p, KernelOf(proc, p));
    EXPECT_EQ(RunMemory(proc, src, p), expected);
    EXPECT_EQ(RunFile(proc, src, p, 1), expected);
}

TEST_F(BurnSimulation, OneBurntPixelDarkensItsKernelBlock)
{
    struct Case {
        const char* what;
        CParameterSet p;
        int model;
        int size;
    } cases[] = {{"5 x 5, model 1", Wide(), 1, 5},
                 {"5 x 5, model 2", Wide(), 2, 5},
                 {"3 x 3, model 1", Narrow(), 1, 3},
                 {"3 x 3, model 2", Narrow(), 2, 3}};
    const int w = 21, h = 17, x0 = 10, y0 = 8;
    for (Case& c : cases) {
        c.p.m_nBurnModel = c.model;
        c.p.m_rgbBurnColor[0] = 255;   // red
        c.p.m_rgbBurnColor[1] = 40;
        c.p.m_rgbBurnColor[2] = 90;    // blue
        Plane src(w, h, 255);
        src.At(x0, y0) = 0;
        CImageProcessor proc(1000, nullptr);
        const Rgb out = RunMemory(proc, src, c.p);
        const CBurnKernel k = KernelOf(proc, c.p);
        ASSERT_EQ(k.Cols(), c.size) << c.what;
        const Rgb picture = Picture(w, h, c.p);
        const int half = c.size / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3 + ch;
                    int expected = picture[i];
                    if (std::abs(x - x0) <= half && std::abs(y - y0) <= half) {
                        const int K = k.Weight(x - x0, y - y0);
                        const int colour = c.p.m_rgbBurnColor[2 - ch];
                        expected = c.model == 1 ? expected * K / 128 : (expected * K + (128 - K) * colour) / 128;
                    }
                    ASSERT_EQ(out[i], expected) << c.what << " at " << x << ", " << y << " channel " << ch;
                }
        EXPECT_NE(out, picture) << c.what;
    }
}

TEST_F(BurnSimulation, ColourModelWithWhiteBurnColour)
{
    // Weight 0 turns a channel to the burn colour; weight 64 takes 100 to
    // (6400 + 64 x 255) / 128 = 177.
    EXPECT_EQ((100 * 64 + (128 - 64) * 255) / 128, 177);
    CParameterSet p = SpotSet(2.0f, 2500.0f);   // amplitude 2: the centre weight is 0
    p.m_nBurnModel = 2;
    p.m_rgbBurnColor[0] = p.m_rgbBurnColor[1] = p.m_rgbBurnColor[2] = 255;
    Plane src(9, 9, 255);
    src.At(4, 4) = 0;
    CImageProcessor proc(1000, nullptr);
    const Rgb out = RunMemory(proc, src, p);
    ASSERT_EQ(KernelOf(proc, p).Weight(0, 0), 0);
    const std::size_t centre = (4 * 9 + 4) * 3;
    EXPECT_EQ(out[centre], 255);
    EXPECT_EQ(out[centre + 1], 255);
    EXPECT_EQ(out[centre + 2], 255);
}

TEST_F(BurnSimulation, RowsAndColumnsThatNeverBurn)
{
    const int w = 15, h = 12;
    struct Case {
        const char* what;
        CParameterSet p;
        int x, y;
        bool changes;
    } cases[] = {
        {"5 x 5, second row from the top", Wide(), 7, h - 2, false},
        {"5 x 5, top row", Wide(), 7, h - 1, false},
        {"5 x 5, third row from the top", Wide(), 7, h - 3, true},
        {"5 x 5, column 0", Wide(), 0, 6, false},
        {"5 x 5, column 1", Wide(), 1, 6, false},
        {"5 x 5, column 2", Wide(), 2, 6, true},
        {"5 x 5, last column but one", Wide(), w - 2, 6, false},
        {"3 x 3, column 0", Narrow(), 0, 6, false},
        {"3 x 3, column 1", Narrow(), 1, 6, true},
        {"3 x 3, last column", Narrow(), w - 1, 6, false},
        {"positive, row 1", Wide(), 7, 1, false},
        {"positive, row 0", Wide(), 7, 0, false},
        {"positive, row 2", Wide(), 7, 2, true},
    };
    for (const Case& c : cases) {
        Plane src(w, h, 255);
        src.At(c.x, c.y) = 0;
        CImageProcessor proc(1000, nullptr);
        const Rgb out = RunMemory(proc, src, c.p);
        EXPECT_EQ(out != Picture(w, h, c.p), c.changes) << c.what;
    }
}

TEST_F(BurnSimulation, ReversePolarityBurnsWhite)
{
    const int w = 15, h = 12;
    CImageProcessor proc(1000, nullptr);
    CParameterSet positive = Wide();
    CParameterSet reverse = Wide();
    reverse.m_nReversePolarity = 1;
    // One white pixel in black with reverse polarity burns like one black
    // pixel in white with positive polarity.
    Plane black(w, h, 0), white(w, h, 255);
    black.At(6, 5) = 255;
    white.At(6, 5) = 0;
    const Rgb burntReverse = RunMemory(proc, black, reverse);
    EXPECT_EQ(burntReverse, RunMemory(proc, white, positive));
    EXPECT_NE(burntReverse, Picture(w, h, reverse));
    // A white image does not burn with positive polarity.
    EXPECT_EQ(RunMemory(proc, Plane(w, h, 255), positive), Picture(w, h, positive));

    // With reverse polarity rows 1 and 0 burn too; a burnt pixel in row 0
    // darkens rows 0 .. c only.
    Plane bottom(w, h, 0);
    bottom.At(6, 0) = 255;
    const Rgb out = RunMemory(proc, bottom, reverse);
    const Rgb picture = Picture(w, h, reverse);
    for (int y = 0; y < h; ++y) {
        const bool rowSame = std::equal(out.begin() + y * w * 3, out.begin() + (y + 1) * w * 3,
                                        picture.begin() + y * w * 3);
        EXPECT_EQ(rowSame, y > 2) << "row " << y;
    }
    EXPECT_EQ(out, Reference(bottom, reverse, KernelOf(proc, reverse)));
}

TEST_F(BurnSimulation, MatchesThePixelByPixelRule)
{
    // Random dithered images over polarity, burn model, kernel size and the
    // colour adjustment; memory twin, file twin from one bit and file twin
    // from 8 bits give the reference's colours.
    const int w = 37, h = 23;
    std::uint32_t seed = 100;
    for (int reverse : {0, 1})
        for (int model : {0, 1, 2})
            for (bool wide : {true, false})
                for (int adjusted : {0, 1}) {
                    CParameterSet p = wide ? Wide() : Narrow();
                    p.m_nReversePolarity = reverse;
                    p.m_nBurnModel = model;
                    p.m_rgbBurnColor[0] = 30;
                    p.m_rgbBurnColor[1] = 200;
                    p.m_rgbBurnColor[2] = 120;
                    p.m_bColorAdjusted = adjusted;
                    p.m_nRedTint = 120;
                    p.m_nGreenTint = 90;
                    p.m_nBlueTint = 100;
                    p.m_nContrast = 110;
                    p.m_nBrightness = -6;
                    const Plane src = RandomBinaryPlane(w, h, ++seed);
                    CImageProcessor proc(1000, nullptr);
                    const Rgb memory = RunMemory(proc, src, p);
                    const Rgb expected = Reference(src, p, KernelOf(proc, p));
                    const std::string what = "reverse " + std::to_string(reverse) + ", model " +
                                             std::to_string(model) + (wide ? ", 5 x 5" : ", 3 x 3") +
                                             ", adjusted " + std::to_string(adjusted);
                    EXPECT_EQ(memory, expected) << what;
                    EXPECT_EQ(RunFile(proc, src, p, 1), expected) << what << ", one-bit file";
                    EXPECT_EQ(RunFile(proc, src, p, 8), expected) << what << ", 8-bit file";
                }
}

TEST_F(BurnSimulation, ImagesUnderFiveRowsGetTheUnburntPicture)
{
    CParameterSet p = Wide();
    p.m_nReversePolarity = 1;   // rows 1 and 0 would burn
    for (int h = 1; h <= 4; ++h) {
        const Plane src = RandomBinaryPlane(9, h, static_cast<std::uint32_t>(h));
        CImageProcessor proc(1000, nullptr);
        const Rgb picture = Picture(9, h, p);
        EXPECT_EQ(RunMemory(proc, src, p), picture) << h;
        // The file is complete and readable, not a header alone.
        EXPECT_EQ(RunFile(proc, src, p, 1), picture) << h;
        EXPECT_EQ(ReadAll(m_dir.File("sim.bmp")).size(), 54u + 28u * h);
    }
}

TEST_F(BurnSimulation, OutputFileIsMadeTwentyFourBitsOfTheSourceSize)
{
    const Plane src = RandomBinaryPlane(11, 7, 5);
    const std::string in = m_dir.File("in.bmp"), out = m_dir.File("out.bmp");
    ASSERT_TRUE(WritePlaneFile(in, src, 1, 254));
    bool ok = false;
    CBmpFileImage source(in, ok);
    CBmpFileImage dest(out, source, 8, &ok);   // made at the wrong depth
    CImageProcessor proc(1000, nullptr);
    const CParameterSet p = Wide();
    ASSERT_TRUE(proc.SimulateFile(p, source, dest, m_material, m_pattern));
    CBmpFileImage back(out, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.BitsPerPixel(), 24);
    EXPECT_EQ(back.Width(), 11);
    EXPECT_EQ(back.Height(), 7);
    EXPECT_EQ(back.GetDpi(), 254);
    EXPECT_EQ(FilePixels(out), RunMemory(proc, src, p));

    // Sources of other depths and missing files are failures.
    CBmpFileImage colour(m_dir.File("c.bmp"), source, 24, &ok);
    EXPECT_FALSE(proc.SimulateFile(p, colour, dest, m_material, m_pattern));
    CBmpFileImage missing(m_dir.File("missing.bmp"));
    EXPECT_FALSE(proc.SimulateFile(p, missing, dest, m_material, m_pattern));
}

TEST_F(BurnSimulation, CancelLeavesTheLowerRowsUnwritten)
{
    const int w = 13, h = 20;
    const Plane src = RandomBinaryPlane(w, h, 77);
    const CParameterSet p = Wide();
    CImageProcessor full(1000, nullptr);
    const Rgb complete = RunMemory(full, src, p);

    const std::string in = m_dir.File("in.bmp"), out = m_dir.File("out.bmp");
    ASSERT_TRUE(WritePlaneFile(in, src, 1));
    bool ok = false;
    CBmpFileImage source(in, ok);
    CBmpFileImage dest(out, source, 24, &ok);
    {
        // Fill the created output with a marker.
        ASSERT_TRUE(dest.Open());
        std::vector<std::uint8_t> row(static_cast<std::size_t>(dest.GetRowStride()), 0x11);
        for (int y = 0; y < h; ++y) ASSERT_TRUE(dest.WriteRow(row.data(), y));
        dest.Close();
    }
    CRecordingSink sink;
    sink.m_nCancelAfter = 3;
    CImageProcessor proc(1000, &sink);
    ASSERT_TRUE(proc.SimulateFile(p, source, dest, m_material, m_pattern));
    EXPECT_EQ(sink.m_reports.size(), 3u);
    // Three burning rows (H - 3 .. H - 5) are done: rows H - 5 + 2 and up are written.
    const Rgb pixels = FilePixels(out);
    const int firstWritten = h - 5 + 2;
    for (int y = 0; y < h; ++y) {
        const Rgb row(pixels.begin() + y * w * 3, pixels.begin() + (y + 1) * w * 3);
        if (y >= firstWritten)
            EXPECT_EQ(row, Rgb(complete.begin() + y * w * 3, complete.begin() + (y + 1) * w * 3)) << y;
        else
            EXPECT_EQ(row, Rgb(w * 3, 0x11)) << y;
    }

    // The memory twin runs to the end whatever the sink says.
    CRecordingSink cancelling;
    cancelling.m_nCancelAfter = 1;
    CImageProcessor preview(1000, &cancelling);
    EXPECT_EQ(RunMemory(preview, src, p), complete);
    EXPECT_EQ(cancelling.m_reports.size(), static_cast<std::size_t>(h - 4));   // one per row H - 3 .. 2
    EXPECT_EQ(cancelling.m_reports.front(), 51);                               // 1 + 1000 / 20
}
