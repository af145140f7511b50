// The results window's zoom arithmetic and its image files, without the
// window: the click ladder, the hit test, the band, one zoom step's region;
// the three result files, byte by byte and through Qt's reader.
#include "CEngineState.h"
#include "CImageSlotStore.h"
#include "CMsgBoxScript.h"
#include "CProgramFolders.h"
#include "Nv2BmpFixtures.h"
#include "NvBytes.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "ResultImageSave.h"
#include "ResultZoom.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(ResultZoomLadder, StepsByPowersOfTwo)
{
    struct Case {
        float c;
        int button;
        bool moves;
        float next;
    };
    const Case cases[] = {
        {1.0f, 1, true, 2.0f},    {1.0f, 2, true, 0.5f},     {1.2f, 2, true, 1.0f},  {1.2f, 1, true, 2.0f},
        {0.3f, 1, true, 0.5f},    {0.3f, 2, true, 0.125f},   {16.0f, 1, false, 0},   {12.0f, 1, false, 0},
        {16.0f, 2, true, 8.0f},   {8.0f, 1, true, 16.0f},    {2.0f, 2, true, 1.0f},  {4.0f, 1, true, 8.0f},
        {0.5f, 2, true, 0.25f},   {0.25f, 1, true, 0.5f},    {0.04f, 2, false, 0},   {0.04f, 1, true, 0.0625f},
        {0.05f, 2, true, 0.03125f}, {1.0f, 4, false, 0},    {1.0f, 0, false, 0},
    };
    for (const Case& k : cases) {
        float next = -1;
        EXPECT_EQ(ClickZoomScale(k.c, k.button, next), k.moves) << k.c << " button " << k.button;
        if (k.moves) {
            EXPECT_FLOAT_EQ(next, k.next) << k.c << " button " << k.button;
        }
    }
}

TEST(ResultZoomHit, RegionWidenedByTwoPercentAndNoModifierKeys)
{
    const ShownRegion r {101, 201, 1, 51};   // 100 columns, 50 rows
    EXPECT_TRUE(InShownRegion(r, 0, 150, 25));
    EXPECT_TRUE(InShownRegion(r, 0, 99, 0));        // 2 columns and 1 row outside
    EXPECT_FALSE(InShownRegion(r, 0, 98.9, 25));
    EXPECT_FALSE(InShownRegion(r, 0, 150, 52.1));
    for (int shift : {1, 2, 4}) EXPECT_FALSE(InShownRegion(r, shift, 150, 25));
}

ZoomRequest Request(float c, int button, double x, double y)
{
    ZoomRequest q;
    q.CurrentScale = c;
    q.Button = button;
    q.CentreX = x;
    q.CentreY = y;
    q.ImageWidth = 1000;
    q.ImageHeight = 800;
    q.BoxWidth = 500;
    q.BoxHeight = 400;
    return q;
}

TEST(ResultZoomStep, ClickRegionsClampToTheImage)
{
    // At the whole image (0.5) a left click goes to 1: a 500 x 400 region.
    ZoomPlan plan = PlanZoom(Request(0.5f, 1, 500, 400));
    ASSERT_TRUE(plan.Redraw);
    EXPECT_EQ(plan.Source, (nv2::ViewRect {250, 200, 500, 400, 1.0f}));
    // Near the left edge the region starts at column 1, near the right edge
    // it ends at the last column; its width stays.
    plan = PlanZoom(Request(0.5f, 1, 3, 3));
    EXPECT_EQ(plan.Source.FirstColumn, 1);
    EXPECT_EQ(plan.Source.FirstRow, 1);
    plan = PlanZoom(Request(0.5f, 1, 998, 799));
    EXPECT_EQ(plan.Source.FirstColumn + plan.Source.Columns - 1, 1000);
    EXPECT_EQ(plan.Source.FirstRow + plan.Source.Rows - 1, 800);
    EXPECT_EQ(plan.Source.Columns, 500);
    EXPECT_DOUBLE_EQ(plan.Region.X1, 1000);
    // Out from the whole image, or a fit while it shows: a beep, no redraw.
    for (ZoomMode mode : {ZoomMode::Click, ZoomMode::Fit}) {
        ZoomRequest q = Request(0.5f, 2, 500, 400);
        q.Mode = mode;
        plan = PlanZoom(q);
        EXPECT_TRUE(plan.Beep);
        EXPECT_FALSE(plan.Redraw);
    }
    // A fit from a zoomed view shows the whole image again.
    ZoomRequest fit = Request(2.0f, 0, 0, 0);
    fit.Mode = ZoomMode::Fit;
    plan = PlanZoom(fit);
    ASSERT_TRUE(plan.Redraw);
    EXPECT_EQ(plan.Source, (nv2::ViewRect {1, 1, 1000, 800, 0.5f}));
    // The left click at 16 is silent; keep-scale redraws at the same scale.
    plan = PlanZoom(Request(16.0f, 1, 500, 400));
    EXPECT_FALSE(plan.Beep);
    EXPECT_FALSE(plan.Redraw);
    ZoomRequest keep = Request(2.0f, 1, 500, 400);
    keep.KeepScale = true;
    plan = PlanZoom(keep);
    ASSERT_TRUE(plan.Redraw);
    EXPECT_FLOAT_EQ(plan.Source.Scale, 2.0f);
    // Buttons other than left and right do nothing.
    plan = PlanZoom(Request(1.0f, 4, 500, 400));
    EXPECT_FALSE(plan.Redraw);
    EXPECT_FALSE(plan.Beep);
}

TEST(ResultZoomStep, BandsAreCappedAtSixteenAndFlatBandsAreSafe)
{
    ZoomRequest q = Request(0.5f, 0, 500, 400);
    q.Mode = ZoomMode::Band;
    q.BandWidth = 10;       // asks for 50
    q.BandHeight = 8;
    ZoomPlan plan = PlanZoom(q);
    ASSERT_TRUE(plan.Redraw);
    EXPECT_FLOAT_EQ(plan.Source.Scale, 16.0f);
    q.CurrentScale = 16.0f;
    plan = PlanZoom(q);
    EXPECT_FALSE(plan.Redraw);
    EXPECT_FALSE(plan.Beep);
    // A band of 100 x 80 at scale 0.5 zooms to 5.
    q = Request(0.5f, 0, 500, 400);
    q.Mode = ZoomMode::Band;
    q.BandWidth = 100;
    q.BandHeight = 80;
    plan = PlanZoom(q);
    ASSERT_TRUE(plan.Redraw);
    EXPECT_FLOAT_EQ(plan.Source.Scale, 5.0f);
    EXPECT_EQ(plan.Source.Columns, 100);
    // Zero height (a horizontal drag): no division by zero, a finite scale.
    q.BandHeight = 0;
    plan = PlanZoom(q);
    ASSERT_TRUE(plan.Redraw);
    EXPECT_FLOAT_EQ(plan.Source.Scale, 5.0f);
}

TEST(ResultZoomBand, KeptToTheAspectInsideTheRegionAndTheImage)
{
    const ShownRegion whole {1, 1000, 1, 800};
    // The pointer far right and a little up: the band grows to aspect 1.25.
    BandCorner c = RubberBandCorner(whole, 1.25, 1000, 800, 100, 100, 350, 120);
    ASSERT_TRUE(c.Drawn);
    EXPECT_DOUBLE_EQ(c.X, 350);
    EXPECT_DOUBLE_EQ(c.Y, 300);
    // Beyond the image: clamped, then shrunk back to the aspect.
    c = RubberBandCorner(whole, 1.25, 1000, 800, 900, 700, 2000, 760);
    ASSERT_TRUE(c.Drawn);
    EXPECT_LE(c.X, 1000);
    EXPECT_LE(c.Y, 800);
    EXPECT_NEAR((c.X - 900) / (c.Y - 700), 1.25, 1e-9);
    // A horizontal drag has no height: no band, so its release is a click.
    c = RubberBandCorner(whole, 1.25, 1000, 800, 100, 100, 400, 100);
    EXPECT_FALSE(c.Drawn);
    // Narrower than 1 % of the shown width: not drawn.
    c = RubberBandCorner(whole, 1.0, 1000, 800, 100, 100, 105, 105);
    EXPECT_FALSE(c.Drawn);
}

// --- the files ------------------------------------------------------------------------------------

class ResultFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.MakeDataFolders();
        // A 10 x 3 engraved image: pixel j of row r is 0 when (r + j) is
        // even, else 255.
        BmpSpec spec;
        spec.width = 10;
        spec.height = 3;
        WriteAll(dir.File("engraved.bmp"),
                 MakeBmp(spec, [](int r, int j) { return static_cast<std::uint8_t>((r + j) % 2 ? 255 : 0); }));
        spec.bits = 24;
        WriteAll(dir.File("sim.bmp"), MakeBmp(spec, [](int r, int j) { return static_cast<std::uint8_t>(r * 40 + j); }));
        std::int16_t status = 0;
        store.OpenImage(engraved, dir.File("engraved.bmp"), nv2::kOpenExisting, status);
        store.OpenImage(sim, dir.File("sim.bmp"), nv2::kOpenExisting, status);
        ASSERT_NE(engraved, 0);
        ASSERT_NE(sim, 0);
    }

    std::vector<std::uint8_t> Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    CTempDir dir;
    nv2::CProgramFolders folders {dir.File("app"), dir.File("data")};
    nv2::CImageSlotStore store {folders};
    std::int16_t engraved = 0, sim = 0;
};

TEST_F(ResultFiles, EngravedFileIsOneBitBlackWhereTheLaserBurnsForBothPolarities)
{
    for (std::uint8_t polarity : {std::uint8_t(0), std::uint8_t(255)}) {
        for (bool mirror : {false, true}) {
            ResultSaveRequest q;
            q.Kind = ResultImage::Engraved;
            q.SourceSlot = engraved;
            q.Path = dir.File("out.bmp");
            q.Dpi = 300;
            q.Polarity = polarity;
            q.Mirror = mirror;
            std::int64_t size = 0;
            ASSERT_TRUE(WriteResultImage(store, q, size));
            const std::vector<std::uint8_t> b = Read(q.Path);
            ASSERT_EQ(b.size(), 62u + 4 * 3);
            EXPECT_EQ(size, 74);
            EXPECT_EQ(nv::GetU32(b.data() + 2), 74u);
            EXPECT_EQ(nv::GetU32(b.data() + 10), 62u);
            EXPECT_EQ(nv::GetU16(b.data() + 28), 1u);
            EXPECT_EQ(nv::GetI32(b.data() + 38), 11806);      // 300 dpi
            const std::uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
            EXPECT_TRUE(std::equal(palette, palette + 8, b.data() + 54));
            // Qt reads it; a pixel that held the burning byte is black.
            const QImage image(QString::fromStdString(q.Path));
            ASSERT_FALSE(image.isNull());
            ASSERT_EQ(image.width(), 10);
            for (int r = 1; r <= 3; ++r)
                for (int j = 1; j <= 10; ++j) {
                    const int sourceColumn = mirror ? 11 - j : j;
                    const std::uint8_t byte = (r + sourceColumn) % 2 ? 255 : 0;
                    const bool burnt = byte == polarity;
                    EXPECT_EQ(qGray(image.pixel(j - 1, 3 - r)), burnt ? 0 : 255)
                        << "polarity " << int(polarity) << " mirror " << mirror << " row " << r << " col " << j;
                }
        }
    }
}

TEST_F(ResultFiles, SimulationAndOriginalCopiesKeepTheirRows)
{
    ResultSaveRequest q;
    q.Kind = ResultImage::Simulation;
    q.SourceSlot = sim;
    q.Path = dir.File("sim-out.bmp");
    q.Dpi = 254;
    std::int64_t size = 0;
    ASSERT_TRUE(WriteResultImage(store, q, size));
    std::vector<std::uint8_t> b = Read(q.Path);
    EXPECT_EQ(nv::GetU32(b.data() + 10), 54u);
    EXPECT_EQ(b.size(), 54u + 32 * 3);
    EXPECT_EQ(nv::GetI32(b.data() + 38), nv2::PelsPerMeterFromDpi(254));
    const std::vector<std::uint8_t> source = Read(dir.File("sim.bmp"));
    EXPECT_TRUE(std::equal(b.begin() + 54, b.end(), source.begin() + 54));

    q.Kind = ResultImage::Original;
    q.SourceSlot = engraved;
    q.Path = dir.File("copy.bmp");
    ASSERT_TRUE(WriteResultImage(store, q, size));
    b = Read(q.Path);
    EXPECT_EQ(nv::GetU32(b.data() + 10), 1078u);
    const std::vector<std::uint8_t> input = Read(dir.File("engraved.bmp"));
    EXPECT_TRUE(std::equal(b.begin() + 54, b.end(), input.begin() + 54));   // palette and rows
}

// The copy of the original taken as the input (its rows read as the greys
// of its table from then on): the file holds the input's own colour table,
// its colours-used count and its pixel values byte for byte, whatever
// table the input was stored with.
TEST_F(ResultFiles, AnOriginalCopyHoldsTheInputsOwnTableAndPixels)
{
    const auto grey = [](int g) { return static_cast<std::uint32_t>(g) * 0x010101u; };
    struct Case {
        const char* what;
        int entries;
        std::function<std::uint32_t(int)> entry;
    };
    const Case cases[] = {
        {"colours, entry 0 white", 256,
         [](int i) {
             return i == 0 ? 0xFFFFFFu
                           : static_cast<std::uint32_t>((i * 37) & 255) | ((i * 91) & 255) << 8 | ((i * 13) & 255) << 16;
         }},
        {"the greys used, darkest first", 40, [&](int i) { return grey(60 + 3 * i); }},
        {"the start of the grey ramp", 40, grey},
        {"the grey ramp", 256, grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BmpSpec spec;
        spec.width = 10;
        spec.height = 3;
        spec.colorsUsed = c.entries == 256 ? 0u : static_cast<std::uint32_t>(c.entries);
        spec.paletteEntries = c.entries;
        const std::vector<std::uint8_t> input = MakeBmp(
            spec,
            [&](int r, int j) { return static_cast<std::uint8_t>(j <= 10 ? (21 + 7 * r + 3 * j) % c.entries : 0); },
            c.entry);
        WriteAll(dir.File("photo.bmp"), input);
        std::int16_t slot = 0, status = 0;
        store.OpenImage(slot, dir.File("photo.bmp"), nv2::kOpenExisting, status);
        ASSERT_EQ(status, nv2::kImageDone);
        store.ReadAsGrays(slot);   // as the input image is read

        ResultSaveRequest q;
        q.Kind = ResultImage::Original;
        q.SourceSlot = slot;
        q.Path = dir.File("copy.bmp");
        q.Dpi = 300;
        std::int64_t size = 0;
        ASSERT_TRUE(WriteResultImage(store, q, size));
        const std::vector<std::uint8_t> b = Read(q.Path);
        ASSERT_EQ(b.size(), 1078u + 3 * 12);
        EXPECT_EQ(nv::GetU32(b.data() + 46), spec.colorsUsed);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(nv::GetU32(b.data() + 54 + 4 * i), i < c.entries ? nv::GetU32(input.data() + 54 + 4 * i) : 0u)
                << "entry " << i;
        EXPECT_TRUE(std::equal(b.begin() + 1078, b.end(), input.begin() + 54 + 4 * c.entries)) << "rows";
        store.CloseImage(slot);
    }
}

TEST_F(ResultFiles, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    NV_RUN_UNPRIVILEGED();
    const std::string target = dir.File("keep.bmp");
    WriteAll(target, {'o', 'l', 'd'});
    ResultSaveRequest q;
    q.Kind = ResultImage::Engraved;
    q.SourceSlot = sim;                 // a 24-bit source cannot be the engraved image
    q.Path = target;
    std::int64_t size = 0;
    EXPECT_FALSE(WriteResultImage(store, q, size));
    EXPECT_EQ(Read(target), (std::vector<std::uint8_t> {'o', 'l', 'd'}));
    // The source file cut short after it was opened: the rows fail midway.
    {
        BmpSpec spec;
        spec.width = 10;
        spec.height = 40;
        WriteAll(dir.File("short.bmp"), MakeBmp(spec));
        std::int16_t slot = 0, status = 0;
        store.OpenImage(slot, dir.File("short.bmp"), nv2::kOpenExisting, status);
        ASSERT_NE(slot, 0);
        fs::resize_file(dir.File("short.bmp"), 1078 + 12 * 20);
        q.SourceSlot = slot;
        EXPECT_FALSE(WriteResultImage(store, q, size));
        EXPECT_EQ(Read(target), (std::vector<std::uint8_t> {'o', 'l', 'd'}));
        store.CloseImage(slot);
    }
    // A read-only file is not replaced.
    q.SourceSlot = engraved;
    ::chmod(target.c_str(), 0444);
    ASSERT_NE(::access(target.c_str(), W_OK), 0);
    EXPECT_FALSE(WriteResultImage(store, q, size));
    EXPECT_EQ(Read(target), (std::vector<std::uint8_t> {'o', 'l', 'd'}));
    ::chmod(target.c_str(), 0644);
    // A folder that takes no new file.
    fs::create_directory(dir.File("locked"));
    WriteAll(dir.File("locked/keep.bmp"), {'o', 'l', 'd'});
    ::chmod(dir.File("locked").c_str(), 0555);
    ASSERT_NE(::access(dir.File("locked").c_str(), W_OK), 0);
    q.SourceSlot = engraved;
    q.Path = dir.File("locked/keep.bmp");
    EXPECT_FALSE(WriteResultImage(store, q, size));
    EXPECT_EQ(Read(q.Path), (std::vector<std::uint8_t> {'o', 'l', 'd'}));
    ::chmod(dir.File("locked").c_str(), 0755);
    for (const auto& e : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
}

TEST_F(ResultFiles, SameFileSeesThroughCaseLinksAndDots)
{
    const std::string input = dir.File("Photo.bmp");
    WriteAll(input, {'x'});
    fs::create_directory(dir.File("sub"));
    fs::create_symlink(input, dir.File("link.bmp"));
    EXPECT_TRUE(SameFile(input, dir.File("PHOTO.BMP")));
    EXPECT_TRUE(SameFile(input, dir.File("link.bmp")));
    EXPECT_TRUE(SameFile(input, dir.File("sub/../Photo.bmp")));
    EXPECT_FALSE(SameFile(input, dir.File("other.bmp")));
}

// A save over the file another result image was saved to: found by the
// file, not by the spelling of its name; the file gone, nothing is asked,
// and the other image still loses its name.
TEST_F(ResultFiles, TheOtherResultsFileIsFoundByIdentity)
{
    const std::string x = dir.File("x.bmp");
    WriteAll(x, {'e'});
    fs::create_directory(dir.File("sub"));
    fs::create_symlink(dir.File("sub"), dir.File("sublink"));
    fs::create_symlink(x, dir.File("link.bmp"));
    nv2::PassResults r;
    r.EngravedState = 2;
    r.EngravedName = dir.File("sub/../x.bmp");
    r.EngravedFileSize = 1;
    r.SimState = 1;
    struct Case {
        std::string path;
        ResultImage saving;
        bool engraved;   // the engraved image's file
    };
    const Case cases[] = {
        {x, ResultImage::Simulation, true},
        {dir.File("link.bmp"), ResultImage::Simulation, true},
        {dir.File("sublink/../x.bmp"), ResultImage::Original, true},
        {dir.File("X.BMP"), ResultImage::Simulation, false},
        {x, ResultImage::Engraved, false},   // its own file
    };
    for (const Case& c : cases) {
        const ReplacedResults found = SavedResultsAt(r, c.saving, c.path);
        EXPECT_EQ(found.Engraved, c.engraved) << c.path;
        EXPECT_FALSE(found.Simulation) << c.path;
    }
    // An unsaved simulation's empty name matches nothing.
    EXPECT_FALSE(SavedResultsAt(r, ResultImage::Engraved, dir.File("y.bmp")).Any());

    // The file gone: the same name still counts, with no question.
    fs::remove(x);
    const ReplacedResults gone = SavedResultsAt(r, ResultImage::Simulation, dir.File("sub/../sub/../x.bmp"));
    ASSERT_TRUE(gone.Engraved);
    {
        CMsgBoxScript script;
        EXPECT_TRUE(ConfirmReplacingSavedResults(x, ResultImage::Simulation, gone));
        EXPECT_TRUE(script.Calls().empty());
    }
    ForgetReplacedResults(r, gone);
    EXPECT_EQ(r.EngravedState, 1);
    EXPECT_EQ(r.EngravedName, "");
    EXPECT_EQ(r.EngravedFileSize, 0);
    EXPECT_EQ(r.SimState, 1);
}

}  // namespace
