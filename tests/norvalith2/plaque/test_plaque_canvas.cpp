// The plaque canvas (TMP___05.TMP), its bevel guide and display.
#include "CImageSlotStore.h"
#include "CMaterialPicture.h"
#include "CPictureBox.h"
#include "MaterialRecord.h"
#include "Nv2BmpFixtures.h"
#include "NvBytes.h"
#include "NvTestSupport.h"
#include "ParameterRecord.h"
#include "PlaqueCanvas.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace nv2;

namespace {

// Texture pixel (column c, row r) and source pixel (column j, row i),
// blue, green, red: distinct so every canvas byte tells where it came from.
std::array<std::uint8_t, 3> TexturePixel(int c, int r)
{
    return {static_cast<std::uint8_t>(10 * c + r), static_cast<std::uint8_t>(60 + r), 7};
}
std::array<std::uint8_t, 3> SourcePixel(int j, int i)
{
    return {static_cast<std::uint8_t>(200 + j), static_cast<std::uint8_t>(150 + i), 250};
}

// A 24-bit BMP whose pixel (column j, row i) is given.
std::vector<std::uint8_t> Bmp24(int w, int h, const std::function<std::array<std::uint8_t, 3>(int, int)>& pixel)
{
    BmpSpec spec;
    spec.width = w;
    spec.height = h;
    spec.bits = 24;
    return MakeBmp(spec, [&](int r, int b) -> std::uint8_t {
        const int j = (b - 1) / 3 + 1;
        if (j > w) return 0;
        return pixel(j, r)[(b - 1) % 3];
    });
}

struct CanvasFixture : ::testing::Test {
    CTempDir dir;
    CImageSlotStore store {CProgramFolders(dir.Path().string() + "/", dir.Path().string() + "/")};
    CMaterialPicture material {store};
    std::array<std::int16_t, 7> stageSlots {};
    std::string error;

    void SetUp() override
    {
        std::filesystem::create_directories(dir.Path() / "TEMP");
        stageSlots[4] = OpenBytes("sim.bmp", Bmp24(6, 4, SourcePixel));
    }

    std::int16_t OpenBytes(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        WriteAll(dir.File(name), bytes);
        std::int16_t slot = 0, status = 0;
        store.OpenImage(slot, dir.File(name), kOpenExisting, status);
        EXPECT_EQ(status, kImageDone);
        return slot;
    }

    // The 4 x 3 texture as the material picture.
    void UseTexture()
    {
        std::int16_t slot = OpenBytes("texture.bmp", Bmp24(4, 3, TexturePixel));
        ParameterRecord params;
        ASSERT_TRUE(material.TakePicture(slot, params));
    }

    // The grid-centre placement of 6 x 4 on 10 x 8 with a 4 x 3 texture.
    CanvasRequest Centre() const
    {
        CanvasRequest r;
        r.PlaqueWidth = 10;
        r.PlaqueHeight = 8;
        r.Place = {.PadLeft = 3, .PadRight = 1, .FirstSourceColumn = 1, .LastSourceColumn = 6, .PadBottom = 3,
                   .PadTop = 1, .FirstSourceRow = 1, .LastSourceRow = 4, .TextureColLeft = 2,
                   .TextureColRight = 3, .TextureRowBottom = 4, .TextureRowTop = 2};
        r.SourceSlot = stageSlots[4];
        r.Dpi = 300;
        return r;
    }

    std::string CanvasPath() const { return (dir.Path() / "TEMP" / "TMP___05.TMP").string(); }

    // Pixel (x, y) of the canvas file, y = 1 the bottom row.
    static std::array<std::uint8_t, 3> At(const std::vector<std::uint8_t>& file, int x, int y)
    {
        const std::int32_t offset = nv::GetI32(file.data() + 10);
        const std::int32_t w = nv::GetI32(file.data() + 18);
        const std::size_t stride = 4 * ((3 * static_cast<std::size_t>(w) + 3) / 4);
        const std::uint8_t* p = file.data() + offset + (y - 1) * stride + 3 * (x - 1);
        return {p[0], p[1], p[2]};
    }
};

int Mod(int a, int m) { return ((a % m) + m) % m; }

TEST_F(CanvasFixture, GoldenCanvasWithTextureContinuesTheTextureUnderTheImage)
{
    UseTexture();
    CanvasRequest r = Centre();
    r.Place.TextureRowBottom = 4;   // Th + 1 reads as texture row 1
    ASSERT_TRUE(BuildPlaqueCanvasFile(store, material, stageSlots, 0, r, error)) << error;
    ASSERT_NE(stageSlots[5], 0);
    const std::vector<std::uint8_t> file = ReadAll(CanvasPath());

    // Header: 24 bits, 10 x 8, data at 54, stride 32 (30 bytes + 2 of padding).
    EXPECT_EQ(nv::GetU16(file.data() + 28), 24);
    EXPECT_EQ(nv::GetI32(file.data() + 18), 10);
    EXPECT_EQ(nv::GetI32(file.data() + 22), 8);
    EXPECT_EQ(nv::GetU32(file.data() + 10), 54u);
    EXPECT_EQ(nv::GetU32(file.data() + 34), 32u * 8);
    EXPECT_EQ(file.size(), nv::GetU32(file.data() + 2));
    EXPECT_EQ(file.size(), 54u + 32 * 8);
    EXPECT_EQ(nv::GetI32(file.data() + 38), 11806);   // 300 dpi

    // The image sits at columns 4..9, rows 4..7; everything else is the
    // texture tiled with its column 1 under image column 1 and its row 1
    // under image row 1.
    for (int y = 1; y <= 8; ++y) {
        for (int x = 1; x <= 10; ++x) {
            const bool image = x >= 4 && x <= 9 && y >= 4 && y <= 7;
            const auto expected =
                image ? SourcePixel(x - 3, y - 3) : TexturePixel(Mod(x - 4, 4) + 1, Mod(y - 4, 3) + 1);
            EXPECT_EQ(At(file, x, y), expected) << "x " << x << " y " << y;
        }
        const std::size_t pad = 54 + (y - 1) * 32 + 30;
        EXPECT_EQ(file[pad], 0);
        EXPECT_EQ(file[pad + 1], 0);
    }
}

TEST_F(CanvasFixture, SecondColourFillDependsOnTheColourMode)
{
    UseTexture();
    MaterialRecord twoColour;
    twoColour.ColorMode = 2;
    twoColour.BurnColors(1, 1) = 30;   // red
    twoColour.BurnColors(2, 1) = 20;   // green
    twoColour.BurnColors(3, 1) = 10;   // blue
    MaterialRecord oneColour = twoColour;
    oneColour.ColorMode = 1;
    struct Case {
        const MaterialRecord* material;
        std::array<std::uint8_t, 3> fill;
    } cases[] = {{&twoColour, {10, 20, 30}}, {&oneColour, {0, 0, 0}}};
    for (const Case& c : cases) {
        CanvasRequest r = Centre();
        r.FillChoice = 255;
        r.SecondColour = FillColourOf(*c.material);
        ASSERT_TRUE(BuildPlaqueCanvasFile(store, material, stageSlots, 0, r, error)) << error;
        const std::vector<std::uint8_t> file = ReadAll(CanvasPath());
        for (int y = 1; y <= 8; ++y)
            for (int x = 1; x <= 10; ++x) {
                const bool image = x >= 4 && x <= 9 && y >= 4 && y <= 7;
                EXPECT_EQ(At(file, x, y), image ? SourcePixel(x - 3, y - 3) : c.fill) << x << "," << y;
            }
    }
}

TEST_F(CanvasFixture, CroppedAndAllFillPlacementsAndAWideFill)
{
    UseTexture();
    // A plaque narrower and lower than the image: columns 2..5 and rows
    // 2..3 are kept, no fill.
    CanvasRequest crop = Centre();
    crop.PlaqueWidth = 4;
    crop.PlaqueHeight = 2;
    crop.Place = {.PadLeft = 0, .PadRight = 0, .FirstSourceColumn = 2, .LastSourceColumn = 5, .PadBottom = 0,
                  .PadTop = 0, .FirstSourceRow = 2, .LastSourceRow = 3, .TextureColLeft = 2,
                  .TextureColRight = 3, .TextureRowBottom = 1, .TextureRowTop = 2};
    ASSERT_TRUE(BuildPlaqueCanvasFile(store, material, stageSlots, 0, crop, error)) << error;
    std::vector<std::uint8_t> file = ReadAll(CanvasPath());
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 4; ++x) EXPECT_EQ(At(file, x, y), SourcePixel(x + 1, y + 1));

    // The image wholly off the plaque: every row is fill, wider than the
    // texture, repeating it without a gap.
    CanvasRequest off = Centre();
    off.Place = {.PadLeft = 10, .PadRight = 0, .FirstSourceColumn = 0, .LastSourceColumn = 0, .PadBottom = 8,
                 .PadTop = 0, .FirstSourceRow = 1, .LastSourceRow = 0, .TextureColLeft = 1,
                 .TextureColRight = 0, .TextureRowBottom = 1, .TextureRowTop = 0};
    ASSERT_TRUE(BuildPlaqueCanvasFile(store, material, stageSlots, 0, off, error)) << error;
    file = ReadAll(CanvasPath());
    EXPECT_EQ(file.size(), 54u + 32 * 8);
    for (int y = 1; y <= 8; ++y)
        for (int x = 1; x <= 10; ++x) EXPECT_EQ(At(file, x, y), TexturePixel(Mod(x - 1, 4) + 1, Mod(y - 1, 3) + 1));
}

TEST_F(CanvasFixture, AnEightBitSourceIsExpandedThroughItsPalette)
{
    UseTexture();
    BmpSpec spec;
    spec.width = 6;
    spec.height = 4;
    store.CloseImage(stageSlots[4]);
    stageSlots[4] = OpenBytes(
        "engraved.bmp",
        MakeBmp(spec, [](int, int j) { return static_cast<std::uint8_t>(j % 2 ? 0 : 255); },
                [](int i) { return static_cast<std::uint32_t>(i * 0x010101); }));
    ASSERT_TRUE(BuildPlaqueCanvasFile(store, material, stageSlots, 0, Centre(), error)) << error;
    const std::vector<std::uint8_t> file = ReadAll(CanvasPath());
    for (int x = 4; x <= 9; ++x) {
        const std::uint8_t v = (x - 3) % 2 ? 0 : 255;
        EXPECT_EQ(At(file, x, 5), (std::array<std::uint8_t, 3> {v, v, v}));
    }
}

TEST_F(CanvasFixture, WithoutAMaterialPictureTheTextureFillIsBlack)
{
    ASSERT_EQ(material.SampleSlot, 0);
    ASSERT_TRUE(BuildPlaqueCanvasFile(store, material, stageSlots, 0, Centre(), error)) << error;
    const std::vector<std::uint8_t> file = ReadAll(CanvasPath());
    EXPECT_EQ(At(file, 1, 1), (std::array<std::uint8_t, 3> {0, 0, 0}));
    EXPECT_EQ(At(file, 10, 5), (std::array<std::uint8_t, 3> {0, 0, 0}));
    EXPECT_EQ(At(file, 4, 4), SourcePixel(1, 1));
}

TEST_F(CanvasFixture, TwoBuildsLeaveOneCanvasAndOneSlot)
{
    UseTexture();
    ASSERT_TRUE(BuildPlaqueCanvasFile(store, material, stageSlots, 0, Centre(), error));
    const std::int16_t first = stageSlots[5];
    ASSERT_TRUE(BuildPlaqueCanvasFile(store, material, stageSlots, 0, Centre(), error));
    EXPECT_EQ(stageSlots[5], first);   // the old slot was freed and taken again
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "TEMP")) {
        ++files;
        EXPECT_EQ(e.path().filename(), "TMP___05.TMP");
    }
    EXPECT_EQ(files, 1);
    DiscardPlaqueCanvas(store, stageSlots, 0);
    EXPECT_EQ(stageSlots[5], 0);
    EXPECT_FALSE(std::filesystem::exists(CanvasPath()));
}

TEST_F(CanvasFixture, FailuresAreReportedAndLeaveNoCanvas)
{
    UseTexture();
    ASSERT_TRUE(BuildPlaqueCanvasFile(store, material, stageSlots, 0, Centre(), error));
    // A placement that does not add up to the plaque, a source that is not
    // open, a TEMP folder that is gone: each one leaves no canvas behind.
    CanvasRequest wrongRows = Centre();
    wrongRows.Place.PadTop = 2;
    CanvasRequest noSource = Centre();
    noSource.SourceSlot = 0;
    CanvasRequest beyondImage = Centre();
    beyondImage.Place.FirstSourceColumn = 2;
    beyondImage.Place.LastSourceColumn = 7;
    for (const CanvasRequest& r : {wrongRows, noSource, beyondImage}) {
        EXPECT_FALSE(BuildPlaqueCanvasFile(store, material, stageSlots, 0, r, error));
        EXPECT_NE(error.find("TMP___05.TMP"), std::string::npos) << error;
        EXPECT_EQ(stageSlots[5], 0);
        EXPECT_FALSE(std::filesystem::exists(CanvasPath()));
    }
    std::filesystem::remove_all(dir.Path() / "TEMP");
    EXPECT_FALSE(BuildPlaqueCanvasFile(store, material, stageSlots, 0, Centre(), error));
    EXPECT_EQ(stageSlots[5], 0);
}

TEST(BevelGuide, LinesInCanvasPixels)
{
    EXPECT_TRUE(BevelGuideLines(1200, 1000, 300, 0).empty());
    const std::vector<GuideLine> lines = BevelGuideLines(1200, 1000, 300, 0.25f);
    ASSERT_EQ(lines.size(), 6u);
    struct Expect {
        double x1, y1, x2, y2;
        int width;
        bool box;
    } expected[] = {{1, 1, 1200, 1000, 3, true},    {76, 76, 1125, 925, 2, true}, {1, 1, 76, 76, 2, false},
                    {1, 1000, 76, 925, 2, false},  {1200, 1000, 1125, 925, 2, false},
                    {1200, 1, 1125, 76, 2, false}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_DOUBLE_EQ(lines[i].X1, expected[i].x1) << i;
        EXPECT_DOUBLE_EQ(lines[i].Y1, expected[i].y1) << i;
        EXPECT_DOUBLE_EQ(lines[i].X2, expected[i].x2) << i;
        EXPECT_DOUBLE_EQ(lines[i].Y2, expected[i].y2) << i;
        EXPECT_EQ(lines[i].Width, expected[i].width) << i;
        EXPECT_EQ(lines[i].Box, expected[i].box) << i;
        // Only the outer rectangle keeps its width inside its points.
        EXPECT_EQ(lines[i].Inside, i == 0) << i;
    }
}

TEST_F(CanvasFixture, TheGuideIsOnTheDisplayOnly)
{
    // A large flat canvas shown at 1:1, so the guide's pixels are exact.
    store.CloseImage(stageSlots[4]);
    stageSlots[4] = OpenBytes("sim2.bmp", Bmp24(200, 150, [](int, int) {
                                  return std::array<std::uint8_t, 3> {200, 200, 200};
                              }));
    CanvasRequest r;
    r.PlaqueWidth = 200;
    r.PlaqueHeight = 150;
    r.Place = {.PadLeft = 0, .PadRight = 0, .FirstSourceColumn = 1, .LastSourceColumn = 200, .PadBottom = 0,
               .PadTop = 0, .FirstSourceRow = 1, .LastSourceRow = 150};
    r.SourceSlot = stageSlots[4];
    r.Dpi = 100;
    ASSERT_TRUE(BuildPlaqueCanvasFile(store, material, stageSlots, 0, r, error)) << error;
    const std::vector<std::uint8_t> before = ReadAll(CanvasPath());

    CPictureBox box;
    box.SetBackColor(Qt::white);
    box.resize(200, 150);
    box.SetForeColor(Qt::black);
    ShowPlaqueCanvas(store, stageSlots[5], box, 100, 0.2f);   // g = 20 pixels
    EXPECT_EQ(ReadAll(CanvasPath()), before);
    EXPECT_DOUBLE_EQ(box.ScaleLeft(), 1);
    EXPECT_DOUBLE_EQ(box.ScaleTop(), 150);
    EXPECT_DOUBLE_EQ(box.ScaleWidth(), 199);
    EXPECT_DOUBLE_EQ(box.ScaleHeight(), -149);
    // The inner rectangle's left side at x = 21 is black, the canvas
    // between the guides keeps its grey; the guide stays after a refresh
    // of the transient layer.
    box.Cls();
    EXPECT_EQ(box.Point(21, 75), QColor(Qt::black));
    EXPECT_EQ(box.Point(60, 75), QColor(200, 200, 200));
    // The outer rectangle runs along the plaque's four edges: its 3 pixels
    // are the outermost columns and rows of the picture on every side.
    const QImage& shown = box.Image();
    struct Edge {
        int x, y;          // a pixel of the line, or of the canvas just inside it
        bool guide;
    } edges[] = {{0, 75, true},    {2, 75, true},    {3, 75, false},   {199, 75, true}, {197, 75, true},
                 {196, 75, false}, {100, 0, true},   {100, 2, true},   {100, 3, false}, {100, 149, true},
                 {100, 147, true}, {100, 146, false}};
    for (const Edge& e : edges)
        EXPECT_EQ(shown.pixelColor(e.x, e.y), e.guide ? QColor(Qt::black) : QColor(200, 200, 200))
            << e.x << ", " << e.y;
}

}  // namespace
