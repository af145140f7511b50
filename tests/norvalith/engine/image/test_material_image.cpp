#include "BmpFixtures.h"
#include "CMaterialImage.h"
#include "CPatternImage.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// A pattern file whose pixel (stored row r, column c) is f(r, c).
template <typename F>
std::string WritePattern(const CTempDir& dir, const char* name, F f)
{
    const std::string path = dir.File(name);
    WriteAll(path, MakeBmpFixture(256, 256, 8, [&](int y, int i) { return f(y, i); }).Bytes());
    return path;
}

// A 512 x 512 material picture with the given palette whose pixels are f(r, c).
template <typename F>
std::string WriteMaterial(const CTempDir& dir, const char* name, const std::vector<std::uint8_t>& palette, F f)
{
    const std::string path = dir.File(name);
    BmpFixture b = MakeBmpFixture(512, 512, 8, [&](int y, int i) { return f(y, i); });
    b.palette = palette;
    WriteAll(path, b.Bytes());
    return path;
}

}  // namespace

TEST(PatternImage, LoadsOnlyEightBitFilesWithFullPalette)
{
    CTempDir dir;
    auto pattern = std::make_unique<CPatternImage>();
    EXPECT_EQ(pattern->Pixel(10, 10), 128);                       // the defined neutral picture
    EXPECT_EQ(pattern->Palette()[4 * 77], 77);

    const std::string ok = WritePattern(dir, "ok.bmp", [](int y, int i) { return (y * 3 + i) & 255; });
    ASSERT_TRUE(pattern->Load(ok));
    EXPECT_EQ(pattern->Pixel(1, 5), 8);
    EXPECT_EQ(pattern->Row(255)[255], (255 * 3 + 255) & 255);
    EXPECT_EQ(pattern->m_abFileHeader[0], 'B');
    EXPECT_EQ(std::memcmp(pattern->m_abFileHeader, ReadAll(ok).data(), 14), 0);

    // The same picture with a 16-entry palette (pixels at 118) or as 24 bits.
    BmpFixture small = MakeBmpFixture(256, 256, 8, [](int, int) { return 1; });
    small.palette.resize(64);
    small.colorsUsed = 16;
    WriteAll(dir.File("small.bmp"), small.Bytes());
    WriteAll(dir.File("rgb.bmp"), MakeBmpFixture(256, 256, 24, [](int, int) { return 1; }).Bytes());
    // Too few pixel bytes declared, though the file is long enough.
    BmpFixture narrow = MakeBmpFixture(128, 256, 8, [](int, int) { return 1; });
    narrow.pixels.resize(65536, 1);
    WriteAll(dir.File("narrow.bmp"), narrow.Bytes());
    for (const char* name : {"small.bmp", "rgb.bmp", "narrow.bmp"}) {
        EXPECT_FALSE(pattern->Load(dir.File(name))) << name;
        EXPECT_EQ(pattern->Pixel(1, 5), 8) << name;                   // unchanged
    }

    testing::internal::CaptureStderr();
    EXPECT_FALSE(pattern->Load(dir.File("missing.bmp")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("FILE ERROR: File Already Open. Could not open file."),
              std::string::npos);

    // A taller picture is accepted: its first 256 rows are the pattern.
    const std::string tall = dir.File("tall.bmp");
    WriteAll(tall, MakeBmpFixture(256, 300, 8, [](int y, int) { return y & 255; }).Bytes());
    ASSERT_TRUE(pattern->Load(tall));
    EXPECT_EQ(pattern->Pixel(200, 0), 200);
}

TEST(MaterialImage, LoadAndDefinedPicture)
{
    CTempDir dir;
    auto material = std::make_unique<CMaterialImage>();
    EXPECT_EQ(material->Pixel(511, 511), 255);                      // white until something loads
    EXPECT_EQ(material->AdjustedPalette()[4 * 9 + 2], 9);

    std::vector<std::uint8_t> palette = GreyRampPalette();
    palette[4 * 3 + 2] = 250;
    const std::string path = WriteMaterial(dir, "m.bmp", palette, [](int y, int i) { return (y + i) % 7; });
    ASSERT_TRUE(material->Load(path));
    EXPECT_EQ(material->Pixel(2, 4), 6);
    EXPECT_EQ(material->Palette()[4 * 3 + 2], 250);

    const std::string pat = WritePattern(dir, "p.bmp", [](int, int) { return 0; });
    EXPECT_FALSE(material->Load(pat));                             // a 256 x 256 picture is too small
    EXPECT_EQ(material->Pixel(2, 4), 6);
}

TEST(MaterialImage, SynthesisFromThePattern)
{
    CTempDir dir;
    // Every pattern row holds the column index, so the palette ramps are known.
    const std::string ramp = WritePattern(dir, "ramp.bmp", [](int, int i) { return i; });
    const float colours[6] = {100, 150, 200.4f, 50, 0, 255};
    auto material = std::make_unique<CMaterialImage>();
    ASSERT_TRUE(material->Synthesize(ramp, colours, 12345));

    const std::uint8_t* p = material->Palette();
    EXPECT_EQ(p[0], 50);                    // blue: 100 - 50 at pattern value 0
    EXPECT_EQ(p[4 * 255], 150);             // ... 100 + 50 at 255
    EXPECT_EQ(p[4 * 128], 100);             // 128 x 50 x 2/255 - 50 + 100 = 100.196
    for (int e = 0; e < 256; ++e) EXPECT_EQ(p[4 * e + 1], 150);   // half-range 0: constant
    EXPECT_EQ(p[2], 0);                     // red: 200 - 255 clamps at 0
    EXPECT_EQ(p[4 * 255 + 2], 255);         // 200 + 255 clamps at 255
    EXPECT_EQ(p[4 * 100 + 3], 0);

    // Half-ranges of zero give the constant base colour whatever the rows.
    const float flat[6] = {10.5f, 20.49f, 30, 0, 0, 0};
    auto noiseAt = [](int y, int i) { return (y * 131 + i * 71 + y * i) & 255; };
    const std::string noise = WritePattern(dir, "noise.bmp", noiseAt);
    ASSERT_TRUE(material->Synthesize(noise, flat));
    for (int e = 0; e < 256; ++e) {
        EXPECT_EQ(p[4 * e], 11);
        EXPECT_EQ(p[4 * e + 1], 20);
        EXPECT_EQ(p[4 * e + 2], 30);
    }

    // Each row is a pattern row and its mirror; rows 256.. repeat 0..255.
    for (int i : {0, 1, 100, 255})
        for (int j : {0, 1, 77, 255}) {
            EXPECT_EQ(material->Pixel(i, j), noiseAt(i, j));
            EXPECT_EQ(material->Pixel(i, 511 - j), noiseAt(i, j));
            EXPECT_EQ(material->Pixel(i + 256, j), noiseAt(i, j));
            EXPECT_EQ(material->Pixel(i + 256, 511 - j), noiseAt(i, j));
        }

    // The seed decides the pattern rows: the same seed, the same palette.
    auto again = std::make_unique<CMaterialImage>();
    const float wide[6] = {128, 128, 128, 100, 100, 100};
    ASSERT_TRUE(material->Synthesize(noise, wide, 7));
    ASSERT_TRUE(again->Synthesize(noise, wide, 7));
    EXPECT_EQ(std::memcmp(material->Palette(), again->Palette(), 1024), 0);

    // A pattern that cannot be read leaves the picture as it was.
    std::vector<std::uint8_t> before(material->Palette(), material->Palette() + 1024);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(material->Synthesize(dir.File("missing.bmp"), colours, 1));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::vector<std::uint8_t>(material->Palette(), material->Palette() + 1024), before);
}

TEST(MaterialImage, ColorTableCases)
{
    auto m = std::make_unique<CMaterialImage>();
    struct Case { float r, g, b, c, br; int entry; std::uint8_t blue, green, red; };
    const Case cases[] = {
        {100, 100, 100, 100, 0, 0, 0, 0, 0},
        {100, 100, 100, 100, 0, 137, 137, 137, 137},
        {100, 100, 100, 100, 0, 255, 255, 255, 255},
        {100, 100, 100, 100, 300, 0, 255, 255, 255},      // brightness saturates every byte
        {100, 100, 100, 0, -5, 200, 0, 0, 0},             // contrast 0, brightness -5: all zero
        {50, 100, 200, 100, 0, 255, 255, 255, 127},       // red gain 0.5: 127.5 truncates
        {100, 100, 100, 50, 10.5f, 100, 61, 61, 61},      // 100 x 0.5 + 11
        {100, 100, 100, 100, -0.5f, 0, 0, 0, 0},          // -1 clamps at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "/" << c.g << "/" << c.b << " c" << c.c << " br" << c.br);
        m->BuildColorTable(c.r, c.g, c.b, c.c, c.br);
        const std::uint8_t* e = m->AdjustedPalette() + 4 * c.entry;
        EXPECT_EQ(e[0], c.blue);
        EXPECT_EQ(e[1], c.green);
        EXPECT_EQ(e[2], c.red);
        EXPECT_EQ(e[3], 0);
    }
    m->BuildColorTable(100, 100, 100, 100, 0);
    for (int j = 0; j < 256; ++j) EXPECT_EQ(m->AdjustedPalette()[4 * j + 1], j);
}

TEST(MaterialImage, AverageColourWindow)
{
    CTempDir dir;
    std::vector<std::uint8_t> palette(1024, 0);
    palette[4 * 1 + 0] = 250;   // entry 1: blue 250
    palette[4 * 2 + 2] = 100;   // entry 2: red 100
    // Rows 100..104 and columns 99..103 are the window of (5, 100).
    const std::string path = WriteMaterial(dir, "a.bmp", palette, [](int y, int i) {
        if (y == 100 && i == 99) return 1;
        if (y == 104 && i == 103) return 2;
        if (y == 100 && i == 104) return 1;      // one column right of the window
        if (y == 99 && i == 100) return 2;       // one row below it
        return 0;
    });
    auto m = std::make_unique<CMaterialImage>();
    ASSERT_TRUE(m->Load(path));
    std::uint8_t out[3] = {9, 9, 9};
    m->GetAverageColor(out, 5, 100);
    EXPECT_EQ(out[0], 10);     // 250 / 25
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 4);      // 100 / 25

    auto white = std::make_unique<CMaterialImage>();
    white->GetAverageColor(out, 5, 0);           // column -1 wraps to 511
    EXPECT_EQ(out[0], 255);
    white->GetAverageColor(out, 5, 510);         // rows 510..514 wrap
    EXPECT_EQ(out[2], 255);
    white->GetAverageColor(out, 0, 100);
    EXPECT_EQ(out[0], 0);
}

TEST(MaterialImage, TextureRowsTileAndAdjust)
{
    CTempDir dir;
    std::vector<std::uint8_t> palette(1024);
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = static_cast<std::uint8_t>(i);
        palette[4 * i + 1] = static_cast<std::uint8_t>(255 - i);
        palette[4 * i + 2] = static_cast<std::uint8_t>(i / 2);
    }
    const std::string path = WriteMaterial(dir, "t.bmp", palette, [](int y, int i) { return (y + i) & 255; });
    auto m = std::make_unique<CMaterialImage>();
    ASSERT_TRUE(m->Load(path));

    std::vector<std::uint8_t> r(1000), g(1000), b(1000);
    RgbRowPlanes planes{r.data(), g.data(), b.data()};
    ASSERT_EQ(m->GetTextureRow(planes, 3, 1000, false), 1000);
    EXPECT_EQ(b[10], 13);
    EXPECT_EQ(g[10], 255 - 13);
    EXPECT_EQ(r[10], 6);
    for (int i = 512; i < 1000; ++i) EXPECT_EQ(b[i], b[i - 512]) << i;   // columns 0..487 again

    m->BuildColorTable(100, 100, 200, 100, 0);   // blue doubled, saturating
    ASSERT_EQ(m->GetTextureRow(planes, 3, 20, true), 20);
    EXPECT_EQ(b[10], 26);
    EXPECT_EQ(g[10], 255 - 13);
    EXPECT_EQ(r[10], 6);

    ASSERT_EQ(m->GetTextureRow(planes, 515, 20, false), 20);             // row taken modulo 512
    EXPECT_EQ(b[10], 13);
    EXPECT_EQ(m->GetTextureRow(planes, 0, -1, false), 0);
    EXPECT_EQ(m->GetTextureRow(RgbRowPlanes{}, 0, 10, false), 0);

    // The colour-adjustment preview shows the same lookups.
    std::vector<std::uint8_t> display = m->MakeDisplayImage();
    ASSERT_EQ(display.size(), 512u * 512 * 4);
    EXPECT_EQ(display[(3 * 512 + 10) * 4 + 0], 13);
    m->UpdateDisplayImage(display.data());
    EXPECT_EQ(display[(3 * 512 + 10) * 4 + 0], 26);
    EXPECT_EQ(display[(3 * 512 + 10) * 4 + 1], 255 - 13);
}

TEST(ShippedPictures, PatternAndWoodsLoad)
{
    const std::string folder = std::string(NV_TEST_SOURCE_DIR) + "/data/program/Material/";
    auto pattern = std::make_unique<CPatternImage>();
    ASSERT_TRUE(pattern->Load(folder + "FR1000.bmp"));
    int counts[256] = {};
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) ++counts[pattern->Pixel(r, c)];
    for (int v = 0; v < 256; ++v) EXPECT_EQ(counts[v], 256) << v;   // every level, equally often

    // The woods, from light to dark by their average colour's green.
    auto material = std::make_unique<CMaterialImage>();
    int previous = 256;
    for (const char* name : {"Maple", "Alder", "Cherry", "Walnut"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(material->Load(folder + name + ".bmp"));
        std::uint8_t avg[3];
        material->GetAverageColor(avg, 512, 1);
        EXPECT_LT(avg[1], previous);
        EXPECT_GT(avg[2], avg[0]);                                   // warm: more red than blue
        previous = avg[1];
    }
}

TEST(ShippedPictures, GeneratorReproducesThem)
{
    const std::string tool = std::string(NV_TEST_BINARY_DIR) + "/tools/nvgen_images";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "nvgen_images is not built";
    CTempDir dir;
    ASSERT_EQ(std::system((tool + " " + dir.Path().string()).c_str()), 0);
    for (const char* name : {"FR1000", "Cherry", "Walnut", "Maple", "Alder"}) {
        const std::string file = std::string("/Material/") + name + ".bmp";
        EXPECT_EQ(ReadAll(dir.Path().string() + file), ReadAll(std::string(NV_TEST_SOURCE_DIR) + "/data/program" + file))
            << name;
    }
}
