// The shaded pictures as pure functions: noise, palette, and every effect
// against golden pictures made once with a fixed seed and looked at.
// NV_UPDATE_GOLDENS=1 writes the goldens anew into the source tree instead
// of comparing (then look at them before committing).
#include "CBmpFileImage.h"
#include "CPackedDib.h"
#include "NvRand.h"
#include "NvShade.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string GoldenPath(const std::string& name)
{
    return std::string(NV_TEST_SOURCE_DIR) + "/tests/norvalith/app/golden/" + name + ".bmp";
}

// The palette of the dialog bar's plain buttons on a classic grey face.
void ClassicPalette(CPackedDib& dib)
{
    NvShadePalette(dib, NvRgb(128, 128, 128), NvRgb(192, 192, 192), NvRgb(255, 255, 255));
    dib.BlendPalette(NvRgb(86, 243, 222), 10);
}

bool WriteGolden(const std::string& path, const CPackedDib& dib)
{
    CBmpFileImage img(path);
    if (!img.InitHeaderWithBlock(dib.Width(), dib.Height(), 8, 96)) return false;
    std::memcpy(img.Palette(), dib.GetColorTable(), 1024);
    for (int r = 0; r < dib.Height(); ++r)
        std::memcpy(img.BlockRow(r), dib.GetBits() + static_cast<std::size_t>(r) * dib.RowSize(), dib.RowSize());
    return img.SaveFromMemory();
}

struct GoldenCase {
    const char* name;
    int effect;
    int width, height;
    int granularity;
    std::uint32_t seed;
};

}  // namespace

TEST(Shade, NoiseSpansPlusMinusGranularity)
{
    struct Case {
        int rand, granularity, noise;
    } cases[] = {
        {0, 0, 0},       {32766, 0, 0},    {32767, 0, 1},     // granularity 0: no noise but at the maximum
        {0, 8, -8},      {2046, 8, -8},    {2047, 8, -7},     // 32767 / 16 = 2047 per step
        {32767, 8, 8},   {16375, 8, -1},   {0, 264, -8},      // the granularity is taken as a byte
        {32767, 255, 256}, {0, 255, -255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NvShadeNoise(c.rand, c.granularity), c.noise) << c.rand << " " << c.granularity;
}

TEST(Shade, PaletteRunsFromShadowOverFaceToHighlight)
{
    CPackedDib dib;
    ASSERT_TRUE(dib.Create(4, 4, 8));
    NvShadePalette(dib, NvRgb(0, 64, 128), NvRgb(128, 128, 128), NvRgb(255, 0, 64));
    EXPECT_EQ(dib.GetPaletteEntry(0), NvRgb(0, 64, 128));
    EXPECT_EQ(dib.GetPaletteEntry(64), NvRgb(64, 96, 128));
    EXPECT_EQ(dib.GetPaletteEntry(127), NvRgb(127, 127, 128));
    // Entry 128 belongs to the second run: (face x 127 + highlight) / 128.
    EXPECT_EQ(dib.GetPaletteEntry(128), NvRgb(128, 127, 127));
    EXPECT_EQ(dib.GetPaletteEntry(191), NvRgb(191, 64, 96));
    EXPECT_EQ(dib.GetPaletteEntry(255), NvRgb(255, 0, 64));
}

TEST(Shade, TooSmallOrWrongPicturesAreLeftAlone)
{
    // Widths and heights below 2 would divide by zero (effect 7 divides by
    // h * h / 4); nothing is written and false comes back.
    for (int effect = 0; effect <= 9; ++effect)
        for (const auto& [w, h] : {std::pair{1, 5}, std::pair{5, 1}, std::pair{1, 1}}) {
            CPackedDib dib;
            ASSERT_TRUE(dib.Create(w, h, 8));
            dib.Fill(77);
            CCrtRand rand(1);
            EXPECT_FALSE(NvShadePixels(dib, effect, 8, rand)) << effect << " " << w << "x" << h;
            EXPECT_EQ(dib.GetPixel(0, 0), 77);
            EXPECT_EQ(rand.Next(), 41) << "no number was drawn";
        }
    CPackedDib rgb;
    ASSERT_TRUE(rgb.Create(8, 8, 24));
    CCrtRand rand(1);
    EXPECT_FALSE(NvShadePixels(rgb, 1, 8, rand));
}

TEST(Shade, EveryEffectOnSmallAndNarrowPicturesStaysInside)
{
    // Sizes where the strokes of effect 8 reach past the edges and effect 7
    // has no bevel; the sanitizers watch every write.
    for (int effect = 0; effect <= 9; ++effect)
        for (const auto& [w, h] : {std::pair{2, 2}, std::pair{3, 40}, std::pair{40, 3}, std::pair{5, 5}, std::pair{7, 2}}) {
            CPackedDib dib;
            ASSERT_TRUE(dib.Create(w, h, 8));
            CCrtRand rand(7);
            EXPECT_TRUE(NvShadePixels(dib, effect, 8, rand));
            for (int x = w; x < dib.RowSize(); ++x)
                for (int r = 0; r < h; ++r)
                    EXPECT_EQ(dib.GetBits()[static_cast<std::size_t>(r) * dib.RowSize() + x], 0)
                        << "padding written, effect " << effect;
        }
}

TEST(Shade, RampsWithoutNoiseFollowTheirFormulas)
{
    // Granularity 0 and a generator that never returns its maximum here:
    // no noise, so the pixels are the plain ramps. Rows count from the
    // bottom; GetPixel counts from the top.
    const int w = 10, h = 4;
    CPackedDib dib;
    ASSERT_TRUE(dib.Create(w, h, 8));
    CCrtRand rand(1);
    ASSERT_TRUE(NvShadePixels(dib, 2, 0, rand));
    for (int r = 0; r < h; ++r) EXPECT_EQ(dib.GetPixel(3, h - 1 - r), r * 255 / h) << r;
    ASSERT_TRUE(NvShadePixels(dib, 3, 0, rand));
    for (int x = 0; x < w; ++x) EXPECT_EQ(dib.GetPixel(x, 0), 255 * (w - x) / w) << x;
}

TEST(Shade, EffectsMatchTheirGoldenPictures)
{
    const GoldenCase cases[] = {
        {"shade_noise", 0, 80, 39, 8, 1},       {"shade_diagonal", 1, 80, 39, 8, 1},
        {"shade_rows", 2, 80, 39, 8, 1},        {"shade_columns", 3, 80, 39, 8, 1},
        {"shade_row_bump", 4, 80, 39, 8, 1},    {"shade_column_bump", 5, 80, 39, 8, 1},
        {"shade_soft_bump", 6, 80, 39, 8, 1},   {"shade_bevel", 7, 80, 39, 8, 1},
        {"shade_strokes", 8, 80, 39, 8, 1},     {"shade_bevel_small", 7, 13, 5, 20, 1234},
        {"shade_strokes_small", 8, 13, 5, 20, 1234}, {"shade_soft_bump_coarse", 6, 95, 39, 150, 99},
    };
    const bool update = std::getenv("NV_UPDATE_GOLDENS") != nullptr;
    for (const GoldenCase& c : cases) {
        CPackedDib dib;
        ASSERT_TRUE(dib.Create(c.width, c.height, 8));
        ClassicPalette(dib);
        CCrtRand rand(c.seed);
        ASSERT_TRUE(NvShadePixels(dib, c.effect, c.granularity, rand));
        const std::string path = GoldenPath(c.name);
        if (update) {
            EXPECT_TRUE(WriteGolden(path, dib)) << path;
            continue;
        }
        CBmpFileImage golden(path);
        ASSERT_TRUE(golden.LoadToMemory(path, 0)) << path;
        ASSERT_EQ(golden.Width(), c.width) << c.name;
        ASSERT_EQ(golden.Height(), c.height) << c.name;
        ASSERT_EQ(golden.BitsPerPixel(), 8) << c.name;
        EXPECT_EQ(std::memcmp(golden.Palette(), dib.GetColorTable(), 1024), 0) << c.name;
        int differing = 0;
        for (int r = 0; r < c.height; ++r)
            differing += std::memcmp(golden.BlockRow(r), dib.GetBits() + static_cast<std::size_t>(r) * dib.RowSize(),
                                     static_cast<std::size_t>(c.width)) != 0;
        EXPECT_EQ(differing, 0) << c.name << ": rows differ from the golden picture";
    }
}
