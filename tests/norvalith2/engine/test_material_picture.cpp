#include "CMaterialPicture.h"
#include "Nv2BmpFixtures.h"
#include "NvBytes.h"
#include "NvRound.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace nv2;

namespace {

// A program folder with MATERIAL and TEMP, two 256 x 256 patterns whose
// every row holds each byte value once, and a collector of warnings.
struct MaterialFixture : ::testing::Test {
    CTempDir dir;
    CImageSlotStore store {CProgramFolders(dir.Path().string() + "/", dir.Path().string() + "/")};
    CMaterialPicture picture {store};
    ByteImage noise {256, 256}, squiggle {256, 256};
    std::vector<std::string> messages;
    MessageSink sink = [this](const std::string& text, const std::string&) { messages.push_back(text); };
    MaterialRecord material;
    ParameterRecord params;

    void SetUp() override
    {
        std::filesystem::create_directories(dir.Path() / "MATERIAL");
        std::filesystem::create_directories(dir.Path() / "TEMP");
        for (int r = 1; r <= 256; ++r)
            for (int i = 1; i <= 256; ++i) {
                noise.At(i, r) = static_cast<std::uint8_t>((i - 1 + 3 * r) % 256);
                squiggle.At(i, r) = static_cast<std::uint8_t>(255 - noise.At(i, r));
            }
        params.ColorAdjust(1) = 0;
        for (int k = 2; k <= 5; ++k) params.ColorAdjust(k) = 100;
    }

    void WritePicture(const std::string& name, const BmpSpec& spec,
                      const std::function<std::uint8_t(int, int)>& pixel = nullptr)
    {
        WriteAll((dir.Path() / "MATERIAL" / name).string(), MakeBmp(spec, pixel));
    }

    std::vector<std::uint8_t> Synthesize(std::uint32_t seed)
    {
        picture.SynthesisSeed = [seed] { return seed; };
        std::string path;
        EXPECT_TRUE(picture.SynthesizeMaterial(material, noise, squiggle, path));
        EXPECT_EQ(path, (dir.Path() / "TEMP" / "TMPMAT__.TMP").string());
        EXPECT_EQ(picture.SampleSlot, 0);   // left closed
        return ReadAll(path);
    }
};

std::uint32_t Entry(const std::vector<std::uint8_t>& bmp, int i) { return nv::GetU32(bmp.data() + 54 + 4 * i); }
std::uint8_t Pixel(const std::vector<std::uint8_t>& bmp, int row, int column)
{
    return bmp[1078 + static_cast<std::size_t>(row - 1) * 512 + static_cast<std::size_t>(column - 1)];
}

}  // namespace

TEST_F(MaterialFixture, SynthesisWithAFixedSeed)
{
    material.SynthSample = -1;
    material.SampleDpiX = 200;
    material.SampleDpiY = 150;
    // Zero spreads: one flat colour in every entry (blue, green, red bytes).
    material.ColorModel(1) = 40.4f;
    material.ColorModel(2) = 80.5f;
    material.ColorModel(3) = 300.0f;
    std::vector<std::uint8_t> bmp = Synthesize(7);
    ASSERT_EQ(bmp.size(), 1078u + 512u * 512u);
    EXPECT_EQ(nv::GetI32(bmp.data() + 18), 512);
    EXPECT_EQ(nv::GetU16(bmp.data() + 28), 8);
    EXPECT_EQ(nv::GetI32(bmp.data() + 38), PelsPerMeterFromDpi(200));
    EXPECT_EQ(nv::GetI32(bmp.data() + 42), PelsPerMeterFromDpi(150));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Entry(bmp, i), 40u + 256u * 80u + 65536u * 255u) << i;

    // The noise reflected into a 2 x 2 block: row 257 = row 256, byte 257 =
    // byte 256, and the rows and bytes below are the pattern's own.
    for (int row : {1, 100, 256, 257, 300, 512})
        EXPECT_EQ(Pixel(bmp, row, 257), Pixel(bmp, row, 256)) << row;
    for (int column : {1, 77, 256, 257, 512}) EXPECT_EQ(Pixel(bmp, 257, column), Pixel(bmp, 256, column));
    EXPECT_EQ(Pixel(bmp, 10, 20), noise.At(20, 10));
    EXPECT_EQ(Pixel(bmp, 512, 512), noise.At(1, 1));

    // Base 250, spread 20: the blue entries run from 230 up to 255 (clamped).
    material.ColorModel(1) = 250.0f;
    material.ColorModel(4) = 20.0f;
    material.ColorModel(5) = 10.0f;
    material.ColorModel(6) = 10.0f;
    bmp = Synthesize(7);
    int low = 255, high = 0;
    for (int i = 0; i < 256; ++i) {
        low = std::min<int>(low, Entry(bmp, i) & 0xFF);
        high = std::max<int>(high, Entry(bmp, i) & 0xFF);
    }
    EXPECT_EQ(low, 230);
    EXPECT_EQ(high, 255);

    // The same seed writes the same file; another seed picks other rows.
    EXPECT_EQ(Synthesize(7), bmp);
    EXPECT_NE(Synthesize(12345), bmp);
}

TEST_F(MaterialFixture, LoadFitsThePictureIntoTheSampleBox)
{
    BmpSpec spec;
    spec.width = 512;
    spec.height = 300;
    spec.bits = 24;
    WritePicture("WOOD.BMP", spec, [](int r, int j) { return static_cast<std::uint8_t>(1 + (r + j) % 200); });
    params.MaterialCode = "wood";
    ASSERT_TRUE(picture.LoadMaterialPicture(material, params, noise, squiggle, sink));
    EXPECT_TRUE(messages.empty());
    EXPECT_NE(picture.SampleSlot, 0);
    EXPECT_EQ(picture.SampleBitCount, 24);
    EXPECT_EQ(picture.SampleDpi, 300.0f);
    EXPECT_EQ(picture.SampleRect, (ViewRect {1, 1, 512, 300, 225.0f / 512.0f}));
    EXPECT_EQ(picture.RegionWidth, 225);
    EXPECT_EQ(picture.RegionHeight, 132);
    // Rows 1..132 hold the picture, the rest of the array stays 0.
    bool rowsFilled = true, restEmpty = true;
    for (int y = 1; y <= 225; ++y)
        for (int x = 1; x <= 225; ++x)
            for (int c = 1; c <= 3; ++c) {
                if (y <= 132 && picture.MaterialPixels.At(x, y, c) == 0) rowsFilled = false;
                if (y > 132 && picture.MaterialPixels.At(x, y, c) != 0) restEmpty = false;
            }
    EXPECT_TRUE(rowsFilled);
    EXPECT_TRUE(restEmpty);

    // Reloading closes the open picture first: the slot is reused.
    const std::int16_t slot = picture.SampleSlot;
    ASSERT_TRUE(picture.LoadMaterialPicture(material, params, noise, squiggle, sink));
    EXPECT_EQ(picture.SampleSlot, slot);
}

TEST_F(MaterialFixture, MissingOrForeignPictureWarnsOnceAndTexturesArePlain)
{
    // Another image open in the store must never be read as the material.
    BmpSpec input;
    input.width = 8;
    input.height = 8;
    WriteAll(dir.File("input.bmp"), MakeBmp(input));
    std::int16_t inputSlot = 0, status = 0;
    store.OpenImage(inputSlot, dir.File("input.bmp"), kOpenExisting, status);
    ASSERT_EQ(status, kImageDone);

    WriteAll((dir.Path() / "MATERIAL" / "TEXT.BMP").string(), {'h', 'e', 'l', 'l', 'o'});
    for (const char* code : {"nosuch", "text", "../input", ""}) {
        messages.clear();
        params.MaterialCode = code;
        EXPECT_FALSE(picture.LoadMaterialPicture(material, params, noise, squiggle, sink)) << code;
        EXPECT_EQ(messages.size(), 1u) << code;
        EXPECT_EQ(picture.SampleSlot, 0);
        EXPECT_EQ(picture.RegionWidth, 0);
        bool empty = true;
        for (int y = 1; y <= 225; ++y)
            for (int x = 1; x <= 225; ++x) empty = empty && picture.MaterialPixels.At(x, y, 2) == 0;
        EXPECT_TRUE(empty) << code;

        ColorTable table;
        std::vector<std::int16_t> row(3 * 20, -1);
        picture.GetTextureRow(5, row.data(), 20, table, status);
        EXPECT_EQ(status, kImageDone);
        for (std::int16_t v : row) ASSERT_EQ(v, 255) << code;
        std::array<std::uint8_t, 3> colour {};
        picture.AverageMaterialColor(colour);
        EXPECT_EQ(colour, (std::array<std::uint8_t, 3> {255, 255, 255}));
    }
    // A synthesis that cannot write its file (no TEMP folder) warns the same way.
    std::filesystem::remove_all(dir.Path() / "TEMP");
    messages.clear();
    material.SynthSample = -1;
    EXPECT_FALSE(picture.LoadMaterialPicture(material, params, noise, squiggle, sink));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("TMPMAT__"), std::string::npos) << messages[0];
    EXPECT_EQ(store.Slot(inputSlot).FileNumber != 0, true);
}

TEST_F(MaterialFixture, ColourTable)
{
    struct Case {
        std::int16_t adjust[5];   // brightness, contrast, red, green, blue tint
        int value;                // table index (k - 1)
        std::uint8_t blue, green, red;
    };
    const Case cases[] = {
        {{0, 100, 100, 100, 100}, 77, 77, 77, 77},     // neutral: identity
        {{10, 100, 100, 100, 100}, 77, 87, 87, 87},    // brightness adds
        {{10, 100, 100, 100, 100}, 250, 255, 255, 255}, // and clamps
        {{0, 50, 100, 100, 100}, 3, 2, 2, 2},          // contrast 50 halves: 1.5 -> 2
        {{0, 50, 100, 100, 100}, 1, 0, 0, 0},          // 0.5 -> 0
        {{-20, 100, 100, 100, 100}, 10, 0, 0, 0},      // clamped at 0
        {{0, 100, 50, 100, 200}, 100, 200, 100, 50},   // each tint drives its own column
    };
    for (const Case& c : cases) {
        for (int k = 1; k <= 5; ++k) params.ColorAdjust(k) = c.adjust[k - 1];
        picture.SimPixels = ByteImage3(225, 225);
        picture.SimPixels.At(3, 4, 1) = static_cast<std::uint8_t>(c.value);
        picture.SimPixels.At(3, 4, 2) = static_cast<std::uint8_t>(c.value);
        picture.SimPixels.At(3, 4, 3) = static_cast<std::uint8_t>(c.value);
        picture.AdjustMaterialColor(params);
        EXPECT_EQ(picture.ColorLUT.At(1, c.value), c.blue) << c.value;
        EXPECT_EQ(picture.ColorLUT.At(2, c.value), c.green) << c.value;
        EXPECT_EQ(picture.ColorLUT.At(3, c.value), c.red) << c.value;
        EXPECT_EQ(picture.MaterialPixels.At(3, 4, 1), c.blue);
        EXPECT_EQ(picture.MaterialPixels.At(3, 4, 3), c.red);
    }
}

TEST_F(MaterialFixture, AverageColourWrapsOnSmallPictures)
{
    const auto index = [](int r, int j) { return static_cast<std::uint8_t>((r + 2 * j) % 256); };
    struct Case {
        int width, height;
    };
    for (const Case c : {Case {512, 200}, Case {50, 40}, Case {3, 2}}) {
        BmpSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        WritePicture("AVG.BMP", spec, index);
        params.MaterialCode = "avg";
        ASSERT_TRUE(picture.LoadMaterialPicture(material, params, noise, squiggle, sink));
        // Rows 101..105 and columns 100..104, each wrapping around the
        // picture; the fixture's palette is (i, 255 - i, i / 2).
        double sums[3] = {0, 0, 0}, brighterBlue = 0;
        for (int r = 101; r <= 105; ++r)
            for (int x = 100; x <= 104; ++x) {
                const int i = index((r - 1) % c.height + 1, (x - 1) % c.width + 1);
                sums[0] += i;
                sums[1] += 255 - i;
                sums[2] += i / 2;
                brighterBlue += std::min(255, i + 10);
            }
        std::array<std::uint8_t, 3> colour {};
        picture.ColorAdjustedFlag = 0;
        picture.AverageMaterialColor(colour);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(colour[k], RoundHalfEven(sums[k] / 25)) << c.width << " " << k;
        EXPECT_EQ(picture.MaterialColor, colour);

        // While the adjustment applies the patch is read through it.
        params.ColorAdjust(1) = 10;
        picture.SimPixels = ByteImage3(225, 225);
        picture.AdjustMaterialColor(params);
        picture.ColorAdjustedFlag = -1;
        std::array<std::uint8_t, 3> brighter {};
        picture.AverageMaterialColor(brighter);
        EXPECT_EQ(brighter[0], RoundHalfEven(brighterBlue / 25)) << c.width;
        params.ColorAdjust(1) = 0;
        picture.ColorAdjustedFlag = 0;
    }
}

TEST_F(MaterialFixture, TextureRowsAndWindowsTile)
{
    BmpSpec spec;
    spec.width = 512;
    spec.height = 512;
    // Palette entry i = (i, 255 - i, i / 2); pixel index from row and column.
    const auto index = [](int r, int j) { return static_cast<std::uint8_t>((j * 7 + r) % 256); };
    WritePicture("TILE.BMP", spec, index);
    params.MaterialCode = "tile";
    ASSERT_TRUE(picture.LoadMaterialPicture(material, params, noise, squiggle, sink));
    ColorTable table;
    store.GetImagePalette(picture.SampleFileNumber, table);

    // 1000 pixels of a 512-wide picture: 1..512, then 1..488 again; as 16-bit
    // red, green, blue.
    std::vector<std::int16_t> row(3 * 1000);
    std::int16_t status = -1;
    picture.GetTextureRow(3, row.data(), 1000, table, status);
    EXPECT_EQ(status, kImageDone);
    const auto red = [&](int pixel) { return row[3 * (pixel - 1)]; };
    const auto blue = [&](int pixel) { return row[3 * (pixel - 1) + 2]; };
    EXPECT_EQ(blue(1), index(3, 1));
    EXPECT_EQ(red(1), index(3, 1) / 2);
    EXPECT_EQ(blue(512), index(3, 512));
    EXPECT_EQ(blue(513), index(3, 1));
    EXPECT_EQ(blue(1000), index(3, 488));
    // Row 513 of a 512-row picture is its row 1.
    std::vector<std::int16_t> wrapped(3 * 10), first(3 * 10);
    picture.GetTextureRow(513, wrapped.data(), 10, table, status);
    picture.GetTextureRow(1, first.data(), 10, table, status);
    EXPECT_EQ(wrapped, first);

    // A window from column 510 of five pixels: 510, 511, 512, 1, 2; one
    // starting past the width wraps first (1030 is column 6). The target's
    // pixels count from 0.
    std::uint8_t window[3 * 7] = {};
    EXPECT_TRUE(picture.GetTextureWindow(3, window, 1, 510, 5, table));
    const int expected[] = {510, 511, 512, 1, 2};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(window[3 * (p + 1)], index(3, expected[p])) << p;
    EXPECT_EQ(window[0], 0);   // target pixels before t are not touched
    picture.GetTextureWindow(3, window, 0, 1030, 3, table);
    EXPECT_EQ(window[0], index(3, 6));
    EXPECT_EQ(window[6], index(3, 8));

    // Through the colour table while the adjustment applies.
    params.ColorAdjust(1) = 10;
    picture.SimPixels = ByteImage3(225, 225);
    picture.AdjustMaterialColor(params);
    picture.ColorAdjustedFlag = -1;
    picture.GetTextureRow(3, row.data(), 600, table, status);
    EXPECT_EQ(blue(1), std::min(255, index(3, 1) + 10));
    EXPECT_EQ(blue(513), std::min(255, index(3, 1) + 10));
    picture.GetTextureWindow(3, window, 0, 512, 2, table);
    EXPECT_EQ(window[0], std::min(255, index(3, 512) + 10));
    EXPECT_EQ(window[3], std::min(255, index(3, 1) + 10));

    // A fill row stands in for the picture with the picture's period.
    std::vector<std::uint8_t> fill(3 * 512, 0);
    fill[3 * 511] = 9;     // pixel 512
    fill[0] = 7;           // pixel 1
    picture.GetTextureWindow(3, window, 0, 512, 3, table, fill);
    EXPECT_EQ(window[0], 9);
    EXPECT_EQ(window[3], 7);
    EXPECT_EQ(window[6], 0);
    // A fill row shorter than the period reads black beyond its end.
    std::vector<std::uint8_t> shortFill(3 * 4, 50);
    picture.GetTextureWindow(3, window, 0, 3, 3, table, shortFill);
    EXPECT_EQ(window[3], 50);
    EXPECT_EQ(window[6], 0);
}

TEST_F(MaterialFixture, TextureWindowsOutsideTheTargetWriteNothing)
{
    // The target's first pixel is 0; a window that would start before it or
    // run past its end is refused whole, and the bytes around it stay.
    ColorTable table;
    struct Case {
        std::int32_t t, n;
        bool fits;
    };
    const Case cases[] = {
        {0, 4, true}, {3, 1, true}, {-1, 2, false}, {0, 5, false}, {4, 1, false}, {2, 3, false},
        {INT32_MIN, 1, false}, {1, INT32_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << ", n " << c.n);
        std::array<std::uint8_t, 3 * 6> bytes {};
        bytes.fill(77);
        // The target is pixels 1 to 4 of six: the outer two are guards.
        const std::span<std::uint8_t> target(bytes.data() + 3, 3 * 4);
        EXPECT_EQ(picture.GetTextureWindow(3, target, c.t, 1, c.n, table), c.fits);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(bytes[k], 77);
            EXPECT_EQ(bytes[3 * 5 + k], 77);
        }
        if (!c.fits) {
            for (std::uint8_t b : target) EXPECT_EQ(b, 77);
        } else {
            // No picture: the plain white texture.
            for (std::int32_t p = c.t; p < c.t + c.n; ++p) EXPECT_EQ(target[3 * p], 255);
        }
    }
}

TEST_F(MaterialFixture, DamagedPicturesFromBytesNeverReadOutside)
{
    // Pictures as bytes in memory (the entry for untrusted data): damaged
    // headers, cut rows, odd depths and random damage. Each is either taken
    // whole or refused, and every texture read stays inside.
    std::vector<std::vector<std::uint8_t>> inputs;
    for (int bits : {8, 24, 1}) {
        BmpSpec spec;
        spec.width = 37;
        spec.height = 23;
        spec.bits = bits;
        const std::vector<std::uint8_t> good = MakeBmp(spec);
        inputs.push_back(good);
        for (std::size_t cut : {std::size_t(0), std::size_t(10), std::size_t(53), std::size_t(60), good.size() / 2,
                                good.size() - 1})
            inputs.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(std::min(cut, good.size())));
        std::mt19937 rng(static_cast<unsigned>(bits));
        for (int trial = 0; trial < 60; ++trial) {
            std::vector<std::uint8_t> bad = good;
            for (int k = 0; k < 4; ++k) bad[rng() % 60] = static_cast<std::uint8_t>(rng());
            inputs.push_back(std::move(bad));
        }
    }
    // A header that claims a picture far larger than its bytes.
    std::vector<std::uint8_t> hugeHeader = MakeBmp(BmpSpec {});
    nv::PutI32(hugeHeader.data() + 18, 30000);
    nv::PutI32(hugeHeader.data() + 22, 30000);
    inputs.push_back(hugeHeader);

    ColorTable table;
    std::vector<std::int16_t> row(3 * 100);
    std::uint8_t window[3 * 9];
    int taken = 0;
    for (const auto& bytes : inputs) {
        std::int16_t slot = 0, status = 0;
        store.OpenImageBytes(slot, bytes, status);
        const bool ok = picture.TakePicture(slot, params);
        taken += ok;
        if (!ok) {
            EXPECT_EQ(picture.SampleSlot, 0);
        }
        if (picture.SampleSlot) store.GetImagePalette(picture.SampleFileNumber, table);
        picture.GetTextureRow(517, row.data(), 100, table, status);
        picture.GetTextureWindow(-3, window, 0, 36, 9, table);
        std::array<std::uint8_t, 3> colour {};
        picture.AverageMaterialColor(colour);
        picture.ClosePicture();
    }
    EXPECT_GE(taken, 3);
    // Every slot is free again.
    for (std::int16_t s = 1; s <= kImageSlotCount; ++s) EXPECT_EQ(store.Slot(s).FileNumber, 0);
}
