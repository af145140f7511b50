// The finished plaque's files: the engraved plaque's rows (fill, source,
// captions, mirror, packing), the simulation plaque's rows and the saves'
// replace-on-success behaviour.
#include "CImageSlotStore.h"
#include "Nv2BmpFixtures.h"
#include "NvBytes.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"
#include "PlaqueFinish.h"
#include "ResultImageSave.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace plaque;

namespace {

// Captions held in memory: raster row r of caption k is rows[k - 1][r - 1].
class CMemoryCaptions : public IPlaqueCaptionRows {
public:
    struct Caption {
        CaptionBox box;
        std::vector<std::vector<std::uint8_t>> rows;   // bottom row first
    };
    std::vector<Caption> captions;
    int failAtRead = -1;      // the read that fails (0 = the first), -1 none
    int reads = 0;

    int Count() const override { return static_cast<int>(captions.size()); }
    CaptionBox Box(int k) const override { return captions[static_cast<std::size_t>(k - 1)].box; }
    bool ReadRow(int k, std::int32_t r, std::span<std::uint8_t> bytes) override
    {
        if (reads++ == failAtRead) return false;
        const auto& rows = captions[static_cast<std::size_t>(k - 1)].rows;
        if (r < 1 || r > static_cast<std::int32_t>(rows.size())) return false;
        const auto& row = rows[static_cast<std::size_t>(r - 1)];
        std::copy_n(row.begin(), std::min(row.size(), bytes.size()), bytes.begin());
        return true;
    }
};

// A one-bit file read back: pixel (x, y), x from 1 at the left, y from 1 at
// the bottom; true = bit set (white).
struct OneBitFile {
    std::vector<std::uint8_t> bytes;
    std::int32_t width = 0, height = 0, stride = 0, offset = 0;
    explicit OneBitFile(const std::string& path) : bytes(ReadAll(path))
    {
        if (bytes.size() < 62) return;
        offset = static_cast<std::int32_t>(nv::GetU32(bytes.data() + 10));
        width = nv::GetI32(bytes.data() + 18);
        height = nv::GetI32(bytes.data() + 22);
        stride = (width + 31) / 32 * 4;
    }
    bool White(std::int32_t x, std::int32_t y) const
    {
        const std::uint8_t b = bytes[static_cast<std::size_t>(offset + (y - 1) * stride + (x - 1) / 8)];
        return (b >> (7 - (x - 1) % 8)) & 1;
    }
};

class PlaqueFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.MakeDataFolders();
        // A 6 x 2 engraved image: pixel j of row r is 0 when j is odd or r is 2 and j is 6, else 255.
        BmpSpec spec;
        spec.width = 6;
        spec.height = 2;
        WriteAll(dir.File("engraved.bmp"), MakeBmp(spec, [](int r, int j) {
                     return static_cast<std::uint8_t>(j % 2 == 1 || (r == 2 && j == 6) ? 0 : 255);
                 }));
        spec.bits = 24;
        spec.width = 5;     // 15 bytes a row: one byte of padding
        WriteAll(dir.File("sim.bmp"), MakeBmp(spec, [](int r, int j) {
                     return static_cast<std::uint8_t>(j <= 15 ? r * 40 + j : 0);
                 }));
        std::int16_t status = 0;
        store.OpenImage(engraved, dir.File("engraved.bmp"), nv2::kOpenExisting, status);
        store.OpenImage(sim, dir.File("sim.bmp"), nv2::kOpenExisting, status);
        ASSERT_NE(engraved, 0);
        ASSERT_NE(sim, 0);
    }

    std::uint8_t SourceByte(int r, int j) const { return j % 2 == 1 || (r == 2 && j == 6) ? 0 : 255; }

    void ExpectNoLeftovers() const
    {
        for (const auto& e : fs::directory_iterator(dir.Path()))
            EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
    }

    // Every slot a save took was given back: only the two sources are open.
    void ExpectOnlyTheSourcesOpen() const
    {
        int open = 0;
        for (std::int16_t i = 1; i <= nv2::kImageSlotCount; ++i) open += store.Slot(i).FileNumber != 0;
        EXPECT_EQ(open, 2);
    }

    CTempDir dir;
    nv2::CProgramFolders folders {dir.File("app"), dir.File("data")};
    nv2::CImageSlotStore store {folders};
    std::int16_t engraved = 0, sim = 0;
};

// The plaque of the row table: 13 x 6, the 6 x 2 image at rows 3-4 with 3
// fill columns on the left and 4 on the right; a caption of 6 x 5 raster
// pixels whose box starts left of the plaque (left column -1) and spans
// plaque rows 2..6 (so rows 3, 4 and 5 take raster rows 2, 3 and 4), its
// ink in raster columns 3 and 6.
PlaqueLayout TableLayout()
{
    PlaqueLayout l;
    l.Width = 13;
    l.Height = 6;
    l.Place.PadBottom = 2;
    l.Place.PadLeft = 3;
    l.Place.PadRight = 4;
    l.Place.FirstSourceRow = 1;
    l.Place.LastSourceRow = 2;
    l.Place.FirstSourceColumn = 1;
    l.Place.LastSourceColumn = 6;
    return l;
}

CMemoryCaptions::Caption TableCaption(int colour)
{
    CMemoryCaptions::Caption c;
    c.box = {2, 6, -1, 6, colour};
    for (int r = 1; r <= 5; ++r) {
        std::vector<std::uint8_t> row(8, 255);
        row[2] = 0;          // raster column 3 -> plaque column 1
        row[5] = 0;          // raster column 6 -> plaque column 4
        row[1] = 128;        // a smoothed edge pixel is not ink
        c.rows.push_back(row);
    }
    return c;
}

}  // namespace

TEST(PlaqueArithmetic, CaptionRowsAreCutAtThePlaqueEdgesAndBounds)
{
    struct Case {
        CaptionBox box;
        std::int32_t row;
        bool takes;
        CaptionCut cut;
    };
    const std::int32_t width = 20;
    const Case cases[] = {
        {{10, 20, 5, 8, 0}, 10, false, {}},                 // the box's bottom row
        {{10, 20, 5, 8, 0}, 20, false, {}},                 // the box's top row
        {{10, 20, 5, 8, 0}, 11, true, {2, 5, 1, 8}},        // wholly on the plaque
        {{10, 20, 5, 8, 0}, 19, true, {10, 5, 1, 8}},
        {{10, 20, -2, 8, 0}, 15, true, {6, 1, 4, 5}},       // cut at the left edge
        {{10, 20, 0, 8, 0}, 15, true, {6, 1, 2, 7}},
        {{10, 20, 16, 8, 0}, 15, true, {6, 16, 1, 5}},      // cut at the right edge
        {{10, 20, -5, 30, 0}, 15, true, {6, 1, 7, 20}},     // wider than the plaque on both sides
        {{10, 20, -8, 8, 0}, 15, false, {}},                // wholly left (its right end is column 0)
        {{10, 20, 21, 8, 0}, 15, false, {}},                // wholly right
        {{10, 20, 1, 0, 0}, 15, false, {}},                 // no width
        {{-5, 2, 1, 4, 1}, 1, true, {7, 1, 1, 4}},          // a box reaching below the plaque
        {{39990, 40010, 5, 8, 0}, 40000, true, {11, 5, 1, 8}},  // plaque rows past 16 bits
    };
    for (const Case& c : cases) {
        CaptionCut cut;
        ASSERT_EQ(CutCaptionRow(c.box, c.row, width, cut), c.takes) << c.box.LeftColumn << " row " << c.row;
        if (!c.takes) continue;
        EXPECT_EQ(cut.Row, c.cut.Row) << c.box.LeftColumn << " row " << c.row;
        EXPECT_EQ(cut.X, c.cut.X) << c.box.LeftColumn;
        EXPECT_EQ(cut.Start, c.cut.Start) << c.box.LeftColumn;
        EXPECT_EQ(cut.Count, c.cut.Count) << c.box.LeftColumn;
    }
}

TEST(PlaqueArithmetic, FillAndCaptionBytesFollowTheChoiceAndThePolarity)
{
    // fill choice / caption colour, entry polarity -> byte
    EXPECT_EQ(EngravedFillByte(0, 0), 255);
    EXPECT_EQ(EngravedFillByte(255, 0), 0);
    EXPECT_EQ(EngravedFillByte(0, 255), 0);
    EXPECT_EQ(EngravedFillByte(255, 255), 255);
    EXPECT_EQ(EngravedCaptionByte(0, 0), 255);
    EXPECT_EQ(EngravedCaptionByte(1, 0), 0);
    EXPECT_EQ(EngravedCaptionByte(0, 255), 0);
    EXPECT_EQ(EngravedCaptionByte(1, 255), 255);
    // A swatch colour 0x00BBGGRR becomes blue, green, red.
    EXPECT_EQ(PixelOfColour(0x00112233u), (std::array<std::uint8_t, 3> {0x11, 0x22, 0x33}));
}

TEST_F(PlaqueFiles, EngravedRowsFollowFillPolarityCaptionColourAndMirror)
{
    for (std::uint8_t fill : {std::uint8_t(0), std::uint8_t(255)})
        for (std::uint8_t polarity : {std::uint8_t(0), std::uint8_t(255)})
            for (int colour : {0, 1})
                for (bool mirror : {false, true}) {
                    CMemoryCaptions captions;
                    captions.captions.push_back(TableCaption(colour));
                    EngravedPlaqueRequest q;
                    q.SourceSlot = engraved;
                    q.Layout = TableLayout();
                    q.FillChoice = fill;
                    q.EntryPolarity = polarity;
                    q.Mirror = mirror;
                    q.Dpi = 300;
                    q.Path = dir.File("plaque.bmp");
                    q.Captions = &captions;
                    std::int64_t size = 0;
                    ASSERT_TRUE(WriteEngravedPlaque(store, q, size));
                    const OneBitFile f(q.Path);
                    ASSERT_EQ(f.width, 13);
                    ASSERT_EQ(f.height, 6);
                    EXPECT_EQ(f.offset, 62);
                    EXPECT_EQ(size, 62 + 4 * 6);
                    EXPECT_EQ(f.bytes.size(), 62u + 4 * 6);
                    // What each plaque pixel shows, said plainly: texture fill
                    // and colour-0 ink are white (not burned), second-colour
                    // fill and colour-1 ink black; an image pixel is black
                    // where it held the burning byte.
                    const std::string tag = "fill " + std::to_string(fill) + " polarity " +
                                            std::to_string(polarity) + " colour " + std::to_string(colour) +
                                            " mirror " + std::to_string(mirror);
                    for (int y = 1; y <= 6; ++y)
                        for (int x = 1; x <= 13; ++x) {
                            bool white = fill == 0;
                            if (y >= 3 && y <= 4 && x >= 4 && x <= 9) white = SourceByte(y - 2, x - 3) != polarity;
                            if (y >= 3 && y <= 5 && (x == 1 || x == 4)) white = colour == 0;
                            const int shownX = mirror ? 14 - x : x;
                            EXPECT_EQ(f.White(shownX, y), white) << tag << " x " << x << " y " << y;
                        }
                    // The bits past the width are 0.
                    for (int y = 1; y <= 6; ++y) {
                        const std::uint8_t last = f.bytes[static_cast<std::size_t>(62 + (y - 1) * 4 + 1)];
                        EXPECT_EQ(last & 0x07, 0) << tag;
                        EXPECT_EQ(f.bytes[static_cast<std::size_t>(62 + (y - 1) * 4 + 2)], 0) << tag;
                    }
                }
    // One case as bytes: texture fill, positive, colour 1, not mirrored.
    CMemoryCaptions captions;
    captions.captions.push_back(TableCaption(1));
    EngravedPlaqueRequest q;
    q.SourceSlot = engraved;
    q.Layout = TableLayout();
    q.Path = dir.File("plaque.bmp");
    q.Captions = &captions;
    std::int64_t size = 0;
    ASSERT_TRUE(WriteEngravedPlaque(store, q, size));
    const std::vector<std::uint8_t> b = ReadAll(q.Path);
    const std::uint8_t rows[6][2] = {
        {0xFF, 0xF8},     // 1: fill
        {0xFF, 0xF8},     // 2: fill (the caption's bottom row)
        {0x6A, 0xF8},     // 3: ink at 1 and 4, the image (black, white, ...) from column 4
        {0x6A, 0x78},     // 4: the image's row 2 burns its last pixel too
        {0x6F, 0xF8},     // 5: ink at 1 and 4 on fill
        {0xFF, 0xF8},     // 6: the caption's top row takes nothing
    };
    for (int y = 0; y < 6; ++y) {
        EXPECT_EQ(b[static_cast<std::size_t>(62 + y * 4)], rows[y][0]) << "row " << y + 1;
        EXPECT_EQ(b[static_cast<std::size_t>(62 + y * 4 + 1)], rows[y][1]) << "row " << y + 1;
    }
    ExpectNoLeftovers();
}

TEST_F(PlaqueFiles, AnUnresizedPlaqueWithoutCaptionsIsTheResultsWindowsEngravedSave)
{
    for (std::uint8_t polarity : {std::uint8_t(0), std::uint8_t(255)})
        for (bool mirror : {false, true}) {
            ResultSaveRequest r;
            r.Kind = ResultImage::Engraved;
            r.SourceSlot = engraved;
            r.Path = dir.File("results.bmp");
            r.Dpi = 254;
            r.Mirror = mirror;
            r.Polarity = polarity;
            std::int64_t resultSize = 0;
            ASSERT_TRUE(WriteResultImage(store, r, resultSize));

            EngravedPlaqueRequest q;
            q.SourceSlot = engraved;
            q.Layout = PlaqueLayout::WholeImage(6, 2);
            q.FillChoice = 255;           // no fill on an unresized plaque
            q.EntryPolarity = polarity;
            q.Mirror = mirror;
            q.Dpi = 254;
            q.Path = dir.File("plaque.bmp");
            std::int64_t size = 0;
            ASSERT_TRUE(WriteEngravedPlaque(store, q, size));
            EXPECT_EQ(size, resultSize);
            EXPECT_EQ(ReadAll(q.Path), ReadAll(r.Path)) << int(polarity) << " " << mirror;
        }
}

TEST_F(PlaqueFiles, AnImageWhollyOffThePlaqueGivesFillOnly)
{
    PlaqueLayout l;
    l.Width = 9;
    l.Height = 3;
    l.Place.PadBottom = 3;
    l.Place.FirstSourceRow = 1;
    l.Place.LastSourceRow = 0;      // no row of the image lies on the plaque
    EngravedPlaqueRequest q;
    q.SourceSlot = engraved;
    q.Layout = l;
    q.FillChoice = 255;
    q.Path = dir.File("fill.bmp");
    std::int64_t size = 0;
    ASSERT_TRUE(WriteEngravedPlaque(store, q, size));
    const OneBitFile f(q.Path);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 9; ++x) EXPECT_FALSE(f.White(x, y)) << x << " " << y;
    // A placement that reads past the image is refused, nothing written.
    q.Layout = TableLayout();
    q.Layout.Place.LastSourceRow = 3;
    q.Path = dir.File("bad.bmp");
    EXPECT_FALSE(WriteEngravedPlaque(store, q, size));
    EXPECT_FALSE(fs::exists(q.Path));
    ExpectNoLeftovers();
}

TEST_F(PlaqueFiles, SimulationPlaqueMergesSolidCaptionColoursAndPadsEveryRow)
{
    CMemoryCaptions captions;
    CMemoryCaptions::Caption c;
    c.box = {0, 3, 4, 4, 1};          // plaque rows 1 and 2, columns 4..5 (cut at the edge)
    c.rows.assign(4, {0, 255, 0, 0});
    captions.captions.push_back(c);
    SimulationPlaqueRequest q;
    q.SourceSlot = sim;
    q.Dpi = 300;
    q.Path = dir.File("sim-plaque.bmp");
    q.Captions = &captions;
    q.CaptionColours = {0x00A0B0C0u, 0x00102030u};
    std::int64_t size = 0;
    ASSERT_TRUE(WriteSimulationPlaque(store, q, size));
    const std::vector<std::uint8_t> b = ReadAll(q.Path);
    ASSERT_EQ(b.size(), 54u + 16 * 2);            // 5 pixels: 15 bytes + 1 of padding
    EXPECT_EQ(nv::GetU32(b.data() + 2), b.size());
    EXPECT_EQ(size, static_cast<std::int64_t>(b.size()));
    EXPECT_EQ(nv::GetU16(b.data() + 28), 24u);
    for (int r = 1; r <= 2; ++r) {
        const std::uint8_t* row = b.data() + 54 + (r - 1) * 16;
        for (int j = 1; j <= 9; ++j) EXPECT_EQ(row[j - 1], r * 40 + j) << r << " " << j;   // pixels 1-3 kept
        // Pixel 4 took raster column 1 (ink), pixel 5 raster column 2 (no ink).
        EXPECT_EQ(row[9], 0x10);
        EXPECT_EQ(row[10], 0x20);
        EXPECT_EQ(row[11], 0x30);
        EXPECT_EQ(row[12], r * 40 + 13);
        EXPECT_EQ(row[15], 0) << "padding";
    }
    ExpectNoLeftovers();
}

TEST_F(PlaqueFiles, AnEightBitSimulationTakesTheEngravedCaptionBytes)
{
    for (std::uint8_t polarity : {std::uint8_t(0), std::uint8_t(255)})
        for (int colour : {0, 1}) {
            CMemoryCaptions captions;
            CMemoryCaptions::Caption c;
            c.box = {0, 3, 2, 2, colour};
            c.rows.assign(4, {0, 0, 0, 0});
            captions.captions.push_back(c);
            SimulationPlaqueRequest q;
            q.SourceSlot = engraved;
            q.Path = dir.File("sim8.bmp");
            q.Captions = &captions;
            q.CaptionColours = {0x00A0B0C0u, 0x00102030u};
            q.EntryPolarity = polarity;
            std::int64_t size = 0;
            ASSERT_TRUE(WriteSimulationPlaque(store, q, size));
            const std::vector<std::uint8_t> b = ReadAll(q.Path);
            ASSERT_EQ(b.size(), 1078u + 8 * 2);
            EXPECT_EQ(nv::GetU32(b.data() + 10), 1078u);
            EXPECT_EQ(nv::GetU32(b.data() + 54 + 4 * 200), 0x00C8C8C8u);   // the grey table
            const std::uint8_t ink = EngravedCaptionByte(colour, polarity);
            for (int r = 1; r <= 2; ++r)
                for (int j = 1; j <= 6; ++j)
                    EXPECT_EQ(b[static_cast<std::size_t>(1078 + (r - 1) * 8 + j - 1)],
                              j == 2 || j == 3 ? ink : SourceByte(r, j))
                        << int(polarity) << " " << colour << " " << r << " " << j;
        }
}

TEST_F(PlaqueFiles, AFailedSaveKeepsTheOldFileAndLeavesNothing)
{
    const std::string target = dir.File("keep.bmp");
    const std::vector<std::uint8_t> old {'o', 'l', 'd'};
    WriteAll(target, old);
    EngravedPlaqueRequest q;
    q.SourceSlot = engraved;
    q.Layout = TableLayout();
    q.Path = target;
    std::int64_t size = -7;

    // A caption row that cannot be read stops the build part way.
    CMemoryCaptions captions;
    captions.captions.push_back(TableCaption(0));
    captions.failAtRead = 1;
    q.Captions = &captions;
    EXPECT_FALSE(WriteEngravedPlaque(store, q, size));
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(size, -7);
    q.Captions = nullptr;

    // A write error: the file size limit cuts the file short.
    {
        struct sigaction ignore {}, before {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &before);
        rlimit saved {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 70;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = WriteEngravedPlaque(store, q, size);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::sigaction(SIGXFSZ, &before, nullptr);
        EXPECT_FALSE(written);
        EXPECT_EQ(ReadAll(target), old);
    }

    EXPECT_EQ(size, -7);
    ExpectNoLeftovers();
    ExpectOnlyTheSourcesOpen();
}

TEST_F(PlaqueFiles, AFolderThatTakesNoNewFileKeepsTheOldFile)
{
    NV_RUN_UNPRIVILEGED();
    const std::vector<std::uint8_t> old {'o', 'l', 'd'};
    fs::create_directory(dir.File("locked"));
    WriteAll(dir.File("locked/keep.bmp"), old);
    ::chmod(dir.File("locked").c_str(), 0555);
    std::int64_t size = -7;
    EngravedPlaqueRequest q;
    q.SourceSlot = engraved;
    q.Layout = TableLayout();
    q.Path = dir.File("locked/keep.bmp");
    EXPECT_FALSE(WriteEngravedPlaque(store, q, size));
    EXPECT_EQ(ReadAll(q.Path), old);
    SimulationPlaqueRequest s;
    s.SourceSlot = sim;
    s.Path = q.Path;
    EXPECT_FALSE(WriteSimulationPlaque(store, s, size));
    EXPECT_EQ(ReadAll(q.Path), old);
    ::chmod(dir.File("locked").c_str(), 0755);
    EXPECT_EQ(size, -7);
    for (const auto& e : fs::directory_iterator(dir.File("locked")))
        EXPECT_EQ(e.path().filename(), "keep.bmp");
    ExpectOnlyTheSourcesOpen();
}
