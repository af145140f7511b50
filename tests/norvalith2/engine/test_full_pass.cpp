#include "CFullResolutionPass.h"
#include "CPreviewPipeline.h"
#include "MaterialFiles.h"
#include "Nv2EngineFixtures.h"
#include "Nv2ToneStage.h"
#include "NvBytes.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace nv2;
namespace fs = std::filesystem;

namespace {

struct Header {
    std::int32_t width = 0, height = 0, bits = 0, pels = 0;
    std::uint32_t fileSizeField = 0, offset = 0;
    std::uint64_t realSize = 0;
};

Header ReadHeader(const std::string& path)
{
    const std::vector<std::uint8_t> b = ReadAll(path);
    Header h;
    h.realSize = b.size();
    if (b.size() < 54) return h;
    h.fileSizeField = nv::GetU32(b.data() + 2);
    h.offset = nv::GetU32(b.data() + 10);
    h.width = nv::GetI32(b.data() + 18);
    h.height = nv::GetI32(b.data() + 22);
    h.bits = nv::GetU16(b.data() + 28);
    h.pels = nv::GetI32(b.data() + 38);
    return h;
}

// A file whose header matches its bytes: every row there, whole and padded.
void ExpectComplete(const std::string& path, int w, int h, int bits)
{
    const Header hd = ReadHeader(path);
    ASSERT_EQ(hd.width, w) << path;
    ASSERT_EQ(hd.height, h) << path;
    ASSERT_EQ(hd.bits, bits) << path;
    const std::uint64_t stride = static_cast<std::uint64_t>(SpecStride(w, bits));
    EXPECT_EQ(hd.realSize, hd.offset + stride * h) << path;
    EXPECT_EQ(hd.fileSizeField, hd.realSize) << path;
}

struct PassFixture : ::testing::Test {
    CTempDir dir;
    CSessionState session;
    std::unique_ptr<CEngineState> engine;
    CPassRecorder recorder;
    std::vector<std::string> warnings;
    std::int16_t inputSlot = 0;

    void SetUp() override
    {
        fs::create_directories(dir.Path() / "TEMP");
        const CProgramFolders folders(std::string(NV2_PROGRAM_DIR) + "/", dir.Path().string() + "/");
        engine = std::make_unique<CEngineState>(folders, session);
        engine->Messages = [this](const std::string& text, const std::string&) { warnings.push_back(text); };
        ASSERT_TRUE(ReadMaterialFile(folders.MaterialDataFile("cherry"), &session.CurrentMaterial,
                                     &session.CurrentParams)
                        .Ok());
        session.SimulationOption = -1;
        session.TimeEstimateOption = -1;
        session.CurrentMachine.MaxSpeed = 40;
        session.CurrentMachine.TurnTime = 0.06f;
        engine->Screens.NoisePattern = ReadPlane(folders.AppPath("SCREENS/FR1000.BMP"));
        engine->Screens.SquigglePattern = ReadPlane(folders.AppPath("SCREENS/SQUIGGL2.BMP"));
        ASSERT_EQ(engine->Screens.NoisePattern.Width(), 256);
    }

    void OpenPhoto(int w, int h, int dpi = 300)
    {
        if (inputSlot) engine->Store.CloseImage(inputSlot);
        WritePhoto(dir.File("photo.bmp"), w, h, dpi);
        std::int16_t status = 0;
        engine->Store.OpenImage(inputSlot, dir.File("photo.bmp"), kOpenExisting, status);
        ASSERT_EQ(status, kImageDone);
        ASSERT_TRUE(engine->SetInputImage(inputSlot));
    }
    void LoadMaterial()
    {
        engine->Material.LoadMaterialPicture(session.CurrentMaterial, session.CurrentParams,
                                             engine->Screens.NoisePattern, engine->Screens.SquigglePattern,
                                             engine->Messages);
    }
    bool RunPass()
    {
        // A new pass on the same state, as Reprocess does.
        engine->Store.DeleteTempImages(engine->StageSlots, inputSlot);
        recorder = CPassRecorder();
        CFullResolutionPass pass(*engine, &recorder);
        return pass.Run();
    }
    std::string Temp(int n) const { return dir.File("TEMP/TMP___0" + std::to_string(n) + ".TMP"); }
    bool Exists(int n) const { return fs::exists(Temp(n)); }
    ParameterRecord& Params() { return session.CurrentParams; }
};

}  // namespace

TEST_F(PassFixture, CherryThroughThePassWritesFourFiles)
{
    OpenPhoto(97, 61);
    LoadMaterial();
    ASSERT_TRUE(warnings.empty());
    ASSERT_EQ(Params().Levels(1), -1);   // levels from the image
    ASSERT_TRUE(RunPass());

    for (int n = 1; n <= 3; ++n) {
        ExpectComplete(Temp(n), 97, 61, 8);
        EXPECT_EQ(ReadHeader(Temp(n)).pels, PelsPerMeterFromDpi(300));
    }
    ExpectComplete(Temp(4), 97, 61, 24);
    for (int n = 1; n <= 4; ++n) {
        QImage image(QString::fromStdString(Temp(n)), "BMP");
        ASSERT_FALSE(image.isNull()) << n;
        EXPECT_EQ(image.width(), 97);
        EXPECT_EQ(image.height(), 61);
    }
    // The engraved image holds only black and white.
    const ByteImage engraved = ReadPlane(Temp(3));
    bool twoValued = true;
    for (int r = 1; r <= 61; ++r)
        for (int x = 1; x <= 97; ++x) twoValued = twoValued && (engraved.At(x, r) == 0 || engraved.At(x, r) == 255);
    EXPECT_TRUE(twoValued);

    const PassResults& res = engine->Results;
    EXPECT_TRUE(res.Completed);
    EXPECT_EQ(res.ImageCount, 3);
    EXPECT_EQ(res.ShownImage, 3);
    EXPECT_EQ(res.EngravedState, 1);
    EXPECT_EQ(res.SimState, 1);
    EXPECT_TRUE(res.PlaqueEnabled);
    EXPECT_TRUE(res.Estimate.Valid);
    EXPECT_GE(res.ProcessTime, 0.0f);
    // The record keeps the levels computed from the image.
    EXPECT_GE(Params().Levels(1), 0);
    EXPECT_EQ(Params().Levels(3), engine->Tone.Levels[2]);

    EXPECT_EQ(recorder.images, (std::vector<PassImage> {PassImage::Original, PassImage::Engraved, PassImage::Simulation}));
    EXPECT_EQ(recorder.beeps, 2);
    EXPECT_TRUE(recorder.finished);
    EXPECT_TRUE(recorder.waits.empty());   // not above a megapixel
    for (const char* caption : {CFullResolutionPass::kGrayAndEdges, CFullResolutionPass::kDiffusion,
                                CFullResolutionPass::kMixThreshold, CFullResolutionPass::kEngraving})
        EXPECT_NE(std::find(recorder.captions.begin(), recorder.captions.end(), caption), recorder.captions.end())
            << caption;
    for (int p : recorder.percents) EXPECT_TRUE(p >= 0 && p <= 100) << p;
    EXPECT_EQ(engine->BusyFlag, 0);
}

TEST_F(PassFixture, WhichStagesMakeFiles)
{
    OpenPhoto(33, 21);
    LoadMaterial();
    struct Case {
        const char* name;
        std::int16_t gray, sharp, screenOn, dither, pattern, thresh, engrave, percent;
        bool files[5];              // TMP___01..04 made (index 1..4)
        int engravedIs;             // -1: its own file; else the entry it names
    };
    const Case cases[] = {
        {"gray and enhance off", 0, 0, -1, -1, 0, -1, -1, 50, {false, false, true, true, true}, -1},
        {"screen 0 %, no threshold", -1, 0, -1, -1, 0, 0, 0, 0, {false, true, true, false, false}, kStageGrayEdge},
        {"screen 100 %, no threshold", -1, 0, -1, -1, 0, 0, 0, 100, {false, true, true, false, false}, kStageScreen},
        {"screen switched off, no threshold", -1, 0, 0, -1, 0, 0, 0, 50, {false, true, true, false, false},
         kStageGrayEdge},
        {"mix only", -1, 0, -1, -1, 0, 0, 0, 50, {false, true, true, true, false}, -1},
        {"threshold, screen off", -1, 0, 0, -1, 0, -1, 0, 100, {false, true, true, true, false}, -1},
        {"no screen chosen", -1, 0, -1, 0, 0, -1, -1, 50, {false, true, false, true, true}, -1},
    };
    for (const Case& c : cases) {
        ParameterRecord& p = Params();
        p.GrayOn = c.gray;
        p.SharpOn = c.sharp;
        p.ScreenOn = c.screenOn;
        p.DitherOn = c.dither;
        p.PatternOn = c.pattern;
        p.ThreshOn = c.thresh;
        p.EngraveOn = c.engrave;
        p.ScreenPercent = c.percent;
        ASSERT_TRUE(RunPass()) << c.name;
        for (int n = 1; n <= 4; ++n) EXPECT_EQ(Exists(n), c.files[n]) << c.name << " TMP___0" << n;
        const auto& stages = engine->StageSlots;
        if (c.engravedIs >= 0) {
            EXPECT_EQ(stages[kStageEngraved], stages[c.engravedIs]) << c.name;
        }
        if (!c.files[1]) {
            EXPECT_EQ(stages[kStageGrayEdge], inputSlot) << c.name;
        }
        if (!c.files[2]) {
            EXPECT_EQ(stages[kStageScreen], stages[kStageGrayEdge]) << c.name;
        }
        if (!c.files[4]) {
            EXPECT_EQ(stages[kStageSimulation], stages[kStageEngraved]) << c.name;
        }
        EXPECT_EQ(engine->Results.ImageCount, c.files[4] ? 3 : 2) << c.name;
    }

    // Threshold on with the screen switched off: the threshold of the grey
    // image alone, though the diffusion still made its file.
    Params().GrayOn = -1;
    Params().ScreenOn = 0;
    Params().DitherOn = -1;
    Params().ThreshOn = -1;
    Params().ThreshLevel = 140;
    Params().ScreenPercent = 100;
    ASSERT_TRUE(RunPass());
    ASSERT_TRUE(Exists(2));
    const ByteImage gray = ReadPlane(Temp(1)), engraved = ReadPlane(Temp(3));
    for (int r = 1; r <= 21; ++r)
        for (int x = 1; x <= 33; ++x) ASSERT_EQ(engraved.At(x, r), gray.At(x, r) > 140 ? 255 : 0);

    // The mix at 50 %: (64 a + 64 b) \ 128 without a threshold.
    Params().ScreenOn = -1;
    Params().ThreshOn = 0;
    Params().ScreenPercent = 50;
    ASSERT_TRUE(RunPass());
    const ByteImage a = ReadPlane(Temp(1)), b = ReadPlane(Temp(2)), mixed = ReadPlane(Temp(3));
    for (int r = 1; r <= 21; ++r)
        for (int x = 1; x <= 33; ++x) ASSERT_EQ(mixed.At(x, r), (64 * a.At(x, r) + 64 * b.At(x, r)) / 128);

    // No simulation stage but the preference and the threshold on: two
    // images, and the plaque command is there.
    Params().ThreshOn = -1;
    Params().EngraveOn = 0;
    ASSERT_TRUE(RunPass());
    EXPECT_EQ(engine->Results.ImageCount, 2);
    EXPECT_EQ(engine->Results.ShownImage, 1);
    EXPECT_TRUE(engine->Results.PlaqueEnabled);
    // Enhancement with strength 0 is dropped: the caption is the grey one.
    Params().SharpOn = -1;
    Params().SharpStrength = 0;
    ASSERT_TRUE(RunPass());
    EXPECT_EQ(engine->Work.EnhanceStageOn, 0);
    EXPECT_NE(std::find(recorder.captions.begin(), recorder.captions.end(), CFullResolutionPass::kGrayOnly),
              recorder.captions.end());
}

TEST_F(PassFixture, ReversePolarityFramesTheSimulation)
{
    OpenPhoto(40, 30);
    LoadMaterial();
    // A spot wide enough for the 5 x 5 kernel.
    engine->Laser.CalibrationMode = -1;
    engine->Laser.Kenergy = 400;
    engine->Laser.Ksigma = 1.5f;
    struct Case {
        std::int16_t polarity, colorMode;
        bool frame;
        std::uint8_t blue, green, red;   // the frame's colour
    };
    session.CurrentMaterial.BurnColors(1, 1) = 200;   // red
    session.CurrentMaterial.BurnColors(2, 1) = 100;
    session.CurrentMaterial.BurnColors(3, 1) = 50;
    for (const Case c : {Case {1, 1, true, 0, 0, 0}, Case {1, 2, true, 50, 100, 200}, Case {0, 1, false, 0, 0, 0}}) {
        Params().Polarity = c.polarity;
        if (!c.frame) {
            Params().GrayOn = Params().SharpOn = Params().ScreenOn = 0;
            Params().ThreshLevel = 0;
        }
        session.CurrentMaterial.ColorMode = c.colorMode;
        ASSERT_TRUE(RunPass());
        ASSERT_EQ(engine->Laser.KernelSize, 5);
        const std::vector<std::uint8_t> sim = ReadAll(Temp(4));
        const std::size_t stride = static_cast<std::size_t>(SpecStride(40, 24));
        const auto pixel = [&](int x, int r) { return &sim[54 + (r - 1) * stride + 3 * (x - 1)]; };
        const auto isPad = [&](int x, int r) {
            const std::uint8_t* p = pixel(x, r);
            return p[0] == c.blue && p[1] == c.green && p[2] == c.red;
        };
        int framePixels = 0, innerPad = 0;
        for (int r = 1; r <= 30; ++r)
            for (int x = 1; x <= 40; ++x) {
                const bool border = r <= 4 || r > 26 || x <= 4 || x > 36;
                if (border && isPad(x, r)) ++framePixels;
                if (!border && isPad(x, r)) ++innerPad;
            }
        const int borderPixels = 40 * 30 - 32 * 22;
        if (c.frame) {
            EXPECT_EQ(framePixels, borderPixels) << c.colorMode;
            EXPECT_LT(innerPad, 32 * 22) << c.colorMode;
        } else {
            // Positive polarity: no frame. Nothing burns here (the photo's
            // every pixel is above the threshold 0), so the simulation is
            // the material, edges included.
            ColorTable table;
            engine->Store.GetImagePalette(engine->Material.SampleFileNumber, table);
            std::vector<std::int16_t> texture(3 * 40);
            std::int16_t status = 0;
            for (int r = 1; r <= 30; ++r) {
                engine->Material.GetTextureRow(r, texture.data(), 40, table, status);
                for (int x = 1; x <= 40; ++x) {
                    ASSERT_EQ(pixel(x, r)[0], texture[3 * (x - 1) + 2]) << x << "," << r;
                    ASSERT_EQ(pixel(x, r)[2], texture[3 * (x - 1)]) << x << "," << r;
                }
            }
        }
    }
}

TEST_F(PassFixture, PreviewStagesEqualThePassFiles)
{
    // Taller than the bands of rows the pass keeps in flight.
    const int W = 47, H = 700;
    OpenPhoto(W, H);
    LoadMaterial();
    struct Case {
        const char* name;
        bool dither;
        std::int16_t noise, angle;
    };
    for (const Case c : {Case {"diffusion", true, 0, 0}, Case {"diffusion with noise", true, 15, 0},
                         Case {"pattern at 0 degrees", false, 0, 0}, Case {"pattern at 30 degrees", false, 0, 30}}) {
        ParameterRecord& p = Params();
        p.GrayOn = p.SharpOn = p.ScreenOn = p.ThreshOn = -1;
        p.EngraveOn = 0;
        p.DitherOn = c.dither ? -1 : 0;
        p.PatternOn = c.dither ? 0 : -1;
        p.NoiseGain = c.noise;
        p.EDdensity = 20;
        p.SmoothExtent = 5;
        p.SharpStrength = 30;
        p.PatternDpi = 40;
        p.PatternParams(1) = 2;
        p.PatternParams(4) = c.angle;
        p.ScreenPercent = 40;
        p.ThreshLevel = 120;
        p.ResetLevels();
        ASSERT_TRUE(RunPass()) << c.name;

        // The preview on the input's own plane at scale 1.
        CPreviewPipeline preview(*engine);
        preview.Buffers.Dimension(W, H);
        preview.Buffers.GrayIn = ReadPlane(dir.File("photo.bmp"));
        preview.View.Zoom.RegionWidth = W;
        preview.View.Zoom.RegionHeight = H;
        preview.View.RightViewRect = ViewRect {1, 1, W, H, 1.0f};
        engine->Input.EffectiveDpi = engine->Input.ImageDpi;
        PreviewSettings s;
        s.Gray = s.Sharp = s.Screen = s.Thresh = true;
        s.Dither = c.dither;
        s.Pattern = !c.dither;
        s.Smooth = p.SmoothExtent;
        s.Strength = p.SharpStrength;
        s.Noise = p.NoiseGain;
        s.EDdensity = p.EDdensity;
        s.PatternDpi = p.PatternDpi;
        s.ScreenPercent = p.ScreenPercent;
        s.Threshold = p.ThreshLevel;
        preview.Process(1, s);

        const ByteImage f1 = ReadPlane(Temp(1)), f2 = ReadPlane(Temp(2)), f3 = ReadPlane(Temp(3));
        int diff1 = 0, diff2 = 0, diff3 = 0;
        for (int r = 1; r <= H; ++r)
            for (int x = 1; x <= W; ++x) {
                diff1 += preview.Buffers.Enhanced.At(x, r) != f1.At(x, r);
                diff2 += preview.Buffers.Screen.At(x, r) != f2.At(x, r);
                diff3 += preview.Buffers.Engraved.At(x, r) != f3.At(x, r);
            }
        EXPECT_EQ(diff1, 0) << c.name;
        EXPECT_EQ(diff2, 0) << c.name;
        EXPECT_EQ(diff3, 0) << c.name;
    }
}

// One photograph stored three ways: with the grey ramp, with the ramp
// reversed (index 255 - grey) and, as a palette BMP of ImageMagick's holds
// it, with a table of only the greys it uses, darkest first (colours used
// N, rows after N entries). Taken as the input, each gives the preview the
// same histogram and levels, the pass the same levels from the image, and
// the same stage files byte for byte: the grey ramp's.
TEST_F(PassFixture, APhotographGivesTheSameStagesWhateverGreyTableItIsStoredWith)
{
    const int W = 301, H = 211;   // rows with three bytes of padding
    std::set<std::uint8_t> used;
    for (int r = 1; r <= H; ++r)
        for (int j = 1; j <= W; ++j) used.insert(PhotoPixel(r, j, W, H));
    const std::vector<std::uint8_t> greys(used.begin(), used.end());
    ASSERT_LT(greys.size(), 256u);
    std::uint8_t usedIndex[256] = {};
    for (std::size_t i = 0; i < greys.size(); ++i) usedIndex[greys[i]] = static_cast<std::uint8_t>(i);

    struct Stored {
        const char* what;
        std::function<std::uint8_t(std::uint8_t)> index;   // of a grey
        std::function<std::uint32_t(int)> entry;           // grey of an index, as a table entry
        int entries;
    };
    const auto entryOf = [](int grey) { return static_cast<std::uint32_t>(grey) * 0x010101u; };
    const Stored stored[] = {
        {"grey ramp", [](std::uint8_t g) { return g; }, [&](int i) { return entryOf(i); }, 256},
        {"reversed ramp", [](std::uint8_t g) { return static_cast<std::uint8_t>(255 - g); },
         [&](int i) { return entryOf(255 - i); }, 256},
        {"the greys used", [&](std::uint8_t g) { return usedIndex[g]; }, [&](int i) { return entryOf(greys[i]); },
         static_cast<int>(greys.size())},
    };

    LoadMaterial();
    ParameterRecord& p = Params();
    p.GrayOn = p.SharpOn = p.ScreenOn = p.DitherOn = p.ThreshOn = p.EngraveOn = -1;
    p.PatternOn = 0;
    p.SmoothExtent = 5;
    p.SharpStrength = 30;
    p.NoiseGain = 10;

    struct Seen {
        std::vector<std::int32_t> histogram;
        std::int16_t previewBlack = 0, previewWhite = 0;
        std::int16_t black = 0, mid = 0, white = 0;
        std::vector<std::vector<std::uint8_t>> files;
    };
    std::vector<Seen> seen;
    for (const Stored& kind : stored) {
        SCOPED_TRACE(kind.what);
        BmpSpec spec;
        spec.width = W;
        spec.height = H;
        spec.colorsUsed = kind.entries == 256 ? 0u : static_cast<std::uint32_t>(kind.entries);
        spec.paletteEntries = kind.entries;
        WriteAll(dir.File("photo.bmp"),
                 MakeBmp(spec, [&](int r, int j) { return j <= W ? kind.index(PhotoPixel(r, j, W, H)) : std::uint8_t(0); },
                         kind.entry));
        if (inputSlot) engine->Store.CloseImage(inputSlot);
        std::int16_t status = 0;
        engine->Store.OpenImage(inputSlot, dir.File("photo.bmp"), kOpenExisting, status);
        ASSERT_EQ(status, kImageDone);
        ASSERT_TRUE(engine->SetInputImage(inputSlot));

        // The process window's start: the whole image at half size, its
        // histogram, Black and White at 1 % and 99 %.
        Seen s;
        CPreviewPipeline preview(*engine);
        const int RW = 150, RH = 105;
        preview.Buffers.Dimension(RW, RH);
        preview.View.Zoom.RegionWidth = RW;
        preview.View.Zoom.RegionHeight = RH;
        ASSERT_TRUE(ResampleToGray(engine->Store, engine->Input.InputFileNumber, ViewRect {1, 1, W, H, 0.5f},
                                   preview.Buffers.GrayIn, RW, RH));
        preview.FillPreviewHistogram();
        preview.PreviewAutoLevels();
        s.histogram.assign(std::begin(preview.Buffers.PreviewHistogram), std::end(preview.Buffers.PreviewHistogram));
        s.previewBlack = engine->Tone.Levels[0];
        s.previewWhite = engine->Tone.Levels[2];

        // The pass with the levels taken from the image.
        p.ResetLevels();
        ASSERT_TRUE(RunPass());
        s.black = p.Levels(1);
        s.mid = p.Levels(2);
        s.white = p.Levels(3);
        for (int n = 1; n <= 4; ++n) s.files.push_back(ReadAll(Temp(n)));
        seen.push_back(std::move(s));
    }
    const Seen& ramp = seen[0];
    // The photograph's own greys, not its indexes: 30 and more.
    EXPECT_GE(ramp.previewBlack, 30);
    EXPECT_GE(ramp.black, 30);
    for (std::size_t k = 1; k < seen.size(); ++k) {
        SCOPED_TRACE(stored[k].what);
        EXPECT_EQ(seen[k].histogram, ramp.histogram);
        EXPECT_EQ(seen[k].previewBlack, ramp.previewBlack);
        EXPECT_EQ(seen[k].previewWhite, ramp.previewWhite);
        EXPECT_EQ(seen[k].black, ramp.black);
        EXPECT_EQ(seen[k].mid, ramp.mid);
        EXPECT_EQ(seen[k].white, ramp.white);
        for (int n = 1; n <= 4; ++n) EXPECT_TRUE(seen[k].files[n - 1] == ramp.files[n - 1]) << "TMP___0" << n;
    }
}

TEST_F(PassFixture, SmallImagesWriteCompleteFiles)
{
    LoadMaterial();
    engine->Laser.CalibrationMode = -1;   // the 5 x 5 kernel, cut down to fit
    engine->Laser.Kenergy = 400;
    engine->Laser.Ksigma = 1.5f;
    ParameterRecord& p = Params();
    p.GrayOn = p.SharpOn = p.ScreenOn = p.DitherOn = p.ThreshOn = p.EngraveOn = -1;
    p.NoiseGain = 20;
    p.SmoothExtent = 20;
    p.SharpStrength = 40;
    for (std::int16_t polarity : {std::int16_t(0), std::int16_t(1)})
        for (int h = 1; h <= 9; ++h)
            for (int w = 1; w <= 5; ++w) {
                OpenPhoto(w, h);
                p.Polarity = polarity;
                ASSERT_TRUE(RunPass()) << w << "x" << h;
                for (int n = 1; n <= 3; ++n) ExpectComplete(Temp(n), w, h, 8);
                ExpectComplete(Temp(4), w, h, 24);
                EXPECT_TRUE(recorder.errors.empty());
            }
}

TEST_F(PassFixture, ANarrowImageKeepsItsKernelSoItsEdgeColumnsBurnNothing)
{
    LoadMaterial();
    engine->Laser.CalibrationMode = -1;   // a spot wide enough for the 5 x 5 kernel
    engine->Laser.Kenergy = 400;
    engine->Laser.Ksigma = 1.5f;
    // Every engraved pixel burns: no grey, enhancement or screen, and the
    // threshold above every pixel.
    ParameterRecord& p = Params();
    p.GrayOn = p.SharpOn = p.ScreenOn = 0;
    p.ThreshOn = p.EngraveOn = -1;
    p.ThreshLevel = 255;
    p.Polarity = 0;
    struct Case {
        int w, h;
        bool burns;   // some column is two or more from both edges
    };
    for (const Case c : {Case {2, 90, false}, Case {4, 20, false}, Case {5, 20, true}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        OpenPhoto(c.w, c.h);
        ASSERT_TRUE(RunPass());
        ASSERT_EQ(engine->Laser.KernelSize, 5);
        ExpectComplete(Temp(4), c.w, c.h, 24);
        // A centre row's first and last two pixels never burn: with at most
        // four columns the simulation is the material as it is.
        const std::vector<std::uint8_t> sim = ReadAll(Temp(4));
        const std::size_t stride = static_cast<std::size_t>(SpecStride(c.w, 24));
        ColorTable table;
        engine->Store.GetImagePalette(engine->Material.SampleFileNumber, table);
        std::vector<std::int16_t> texture(3 * static_cast<std::size_t>(c.w));
        std::int16_t status = 0;
        int changed = 0;
        for (int r = 1; r <= c.h; ++r) {
            engine->Material.GetTextureRow(r, texture.data(), c.w, table, status);
            for (int x = 1; x <= c.w; ++x) {
                const std::uint8_t* px = &sim[54 + (r - 1) * stride + 3 * (x - 1)];
                changed += px[0] != texture[3 * (x - 1) + 2] || px[1] != texture[3 * (x - 1) + 1] ||
                           px[2] != texture[3 * (x - 1)];
            }
        }
        if (c.burns) EXPECT_GT(changed, 0);
        else EXPECT_EQ(changed, 0);
    }
}

TEST_F(PassFixture, FileErrorsStopThePassAndLeaveNoFiles)
{
    OpenPhoto(20, 12);
    LoadMaterial();
    // The engraved file cannot be made: a folder is in its place.
    fs::create_directories(Temp(3));
    EXPECT_FALSE(RunPass());
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_NE(recorder.errors[0].find("TMP___03.TMP"), std::string::npos) << recorder.errors[0];
    EXPECT_FALSE(recorder.finished);
    EXPECT_FALSE(Exists(1));
    EXPECT_FALSE(Exists(2));
    EXPECT_FALSE(Exists(4));
    for (int e = 1; e <= 4; ++e) EXPECT_EQ(engine->StageSlots[e], 0);
    EXPECT_FALSE(engine->Results.Completed);
    EXPECT_EQ(engine->BusyFlag, 0);
    // Only the input and the material picture are still open.
    int open = 0;
    for (std::int16_t s = 1; s <= kImageSlotCount; ++s) open += engine->Store.Slot(s).FileNumber != 0;
    EXPECT_EQ(open, 2);

    // Once the way is clear the pass runs; a missing TEMP folder is made.
    fs::remove_all(dir.Path() / "TEMP");
    EXPECT_TRUE(RunPass());
    EXPECT_TRUE(Exists(3));

    // Without an input image there is nothing to process.
    engine->Store.CloseImage(inputSlot);
    EXPECT_FALSE(RunPass());
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_NE(recorder.errors[0].find("no 8-bit input image"), std::string::npos) << recorder.errors[0];
    EXPECT_FALSE(Exists(1));
}

TEST(PassProgress, StepAtLeastOneAndPercentWithinRange)
{
    struct Case {
        int r, height, parts, percent;
    };
    const Case cases[] = {
        {3, 3, 10, 30},     // Round(0.3) = 0 rows: a step of one row
        {14, 14, 10, 100},  // 14 steps of 1.4 rounded to 1 would be 140
        {24, 25, 10, 100},  // Round(2.5) = 2: 120
        {7, 7, 5, 100},     // grey only: 140
        {50, 100, 10, 50},
        {40, 100, 5, 40},
        {0, 100, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFullResolutionPass::ProgressPercent(c.r, c.height, c.parts), c.percent) << c.r << "/" << c.height;
    EXPECT_EQ(CFullResolutionPass::FittedKernel(5, 40, 30), 5);
    EXPECT_EQ(CFullResolutionPass::FittedKernel(5, 40, 4), 3);
    EXPECT_EQ(CFullResolutionPass::FittedKernel(127, 64, 300), 63);
    EXPECT_EQ(CFullResolutionPass::FittedKernel(3, 2, 9), 1);
}

TEST_F(PassFixture, WaitWindowAboveAMegapixel)
{
    LoadMaterial();
    ParameterRecord& p = Params();
    p.GrayOn = p.SharpOn = p.DitherOn = p.PatternOn = p.EngraveOn = 0;
    p.ThreshOn = -1;
    p.Levels(1) = 0;
    p.Levels(2) = 128;
    p.Levels(3) = 255;
    for (int h : {1000, 1001}) {
        OpenPhoto(1000, h);
        ASSERT_TRUE(RunPass());
        if (h == 1000) {
            EXPECT_TRUE(recorder.waits.empty());
        } else {
            EXPECT_EQ(recorder.waits, (std::vector<std::string> {CFullResolutionPass::kPreparingDisplay,
                                                                 CFullResolutionPass::kCalculatingEstimate}));
        }
    }
}

// The pass runs its row stages on the worker pool: on a photo wide enough
// for several parts of the width and tall enough for more bands of rows
// than the pass keeps in flight, one thread, two and eight write the same
// four files byte for byte, in both polarities; with the grey mapping
// alone (no edge enhancement), its file is the tone table on the photo.
TEST_F(PassFixture, TheSameFilesOnAnyNumberOfThreads)
{
    OpenPhoto(1100, 500);
    LoadMaterial();
    const ByteImage photo = ReadPlane(dir.File("photo.bmp"));
    const char* const before = std::getenv("NV_THREADS");
    const std::string saved = before ? before : "";
    for (int run : {0, 1, 2}) {
        const bool greyAlone = run == 2;
        SCOPED_TRACE(greyAlone ? "grey mapping alone" : run ? "reverse polarity" : "positive polarity");
        Params().Polarity = static_cast<std::int16_t>(run == 1);
        if (greyAlone) Params().SharpOn = 0;
        std::vector<std::vector<std::uint8_t>> first;
        for (const char* threads : {"1", "2", "8"}) {
            SCOPED_TRACE(threads);
            setenv("NV_THREADS", threads, 1);
            ASSERT_TRUE(RunPass());
            std::vector<std::vector<std::uint8_t>> files;
            for (int n = 1; n <= 4; ++n) files.push_back(ReadAll(Temp(n)));
            if (first.empty()) first = files;
            for (int n = 1; n <= 4; ++n) EXPECT_TRUE(files[n - 1] == first[n - 1]) << "TMP___0" << n;
            if (greyAlone) {
                ASSERT_EQ(engine->Work.EnhanceStageOn, 0);
                std::uint8_t table[256];
                BuildLevelsLUT(engine->Tone.Levels, table);
                const ByteImage grey = ReadPlane(Temp(1));
                int differ = 0;
                for (int r = 1; r <= 500; ++r)
                    for (int x = 1; x <= 1100; ++x) differ += grey.At(x, r) != table[photo.At(x, r)];
                EXPECT_EQ(differ, 0);
            }
        }
    }
    if (before)
        setenv("NV_THREADS", saved.c_str(), 1);
    else
        unsetenv("NV_THREADS");
}

namespace {

// An image's colour pixels as 16-bit red, green, blue, row 1 first.
using RgbImage = std::vector<std::int16_t>;

std::size_t At3(int w, int x, int r) { return 3 * (static_cast<std::size_t>(r - 1) * w + (x - 1)); }

// The 24-bit simulation file as red, green, blue.
RgbImage ReadSimulation(const std::string& path, int w, int h)
{
    const std::vector<std::uint8_t> file = ReadAll(path);
    const std::size_t stride = static_cast<std::size_t>(SpecStride(w, 24));
    RgbImage out(3 * static_cast<std::size_t>(w) * h);
    for (int r = 1; r <= h; ++r)
        for (int x = 1; x <= w; ++x) {
            const std::size_t at = 54 + (r - 1) * stride + 3 * (x - 1);
            if (at + 2 >= file.size()) return {};
            for (int c = 0; c < 3; ++c) out[At3(w, x, r) + c] = file[at + 2 - c];
        }
    return out;
}

// A blue, green, red picture array as red, green, blue.
RgbImage FromPicture(const ByteImage3& picture, int w, int h)
{
    RgbImage out(3 * static_cast<std::size_t>(w) * h);
    for (int r = 1; r <= h; ++r)
        for (int x = 1; x <= w; ++x)
            for (int c = 0; c < 3; ++c) out[At3(w, x, r) + c] = picture.At(x, r, 3 - c);
    return out;
}

// The burn simulation as the results window's rule tells it, on whole
// images: a k x k kernel (the laser's, cut to the largest odd size not
// above the image's height) is centred on every row with h = k / 2 rows
// above and below it, rows in increasing order; on such a row every column
// i with h columns on both sides whose engraved byte equals the polarity
// updates the material pixels round it, column after column, each channel
// of each pixel by p = (K x p + C) \ 128 with K = the kernel's weight and C
// = (128 - K) x the burn colour in colour mode 2, else 0. With frame (the
// file in reverse polarity) the first and last k - 1 rows and columns are
// the pad colour: the burn colour in colour mode 2, else black.
RgbImage ReferenceSimulation(const ByteImage& engraved, RgbImage material, int w, int h, const CLaserModel& laser,
                             const MaterialRecord& record, std::uint8_t polarity, bool frame)
{
    int k = laser.KernelSize;
    while (k > h) k -= 2;
    k = std::max(k, 1);
    const int half = k / 2, offset = (5 - k) / 2;
    const auto colour = [&](int c) { return record.ColorMode == 2 ? record.BurnColors(c + 1, 1) : 0; };
    for (int row = half + 1; row <= h - half; ++row)
        for (int i = half + 1; i <= w - half; ++i) {
            if (engraved.At(i, row) != polarity) continue;
            for (int c = 0; c < 3; ++c)
                for (int y = 1; y <= k; ++y)
                    for (int kx = 1; kx <= k; ++kx) {
                        const int weight = laser.BurnKernel(kx + offset, y + offset);
                        std::int16_t& p = material[At3(w, i + kx - 1 - half, row + y - 1 - half) + c];
                        p = static_cast<std::int16_t>((weight * p + (128 - weight) * colour(c)) / 128);
                    }
        }
    if (frame && polarity != 0)
        for (int r = 1; r <= h; ++r)
            for (int x = 1; x <= w; ++x)
                if (r < k || r > h - k + 1 || x < k || x > w - k + 1)
                    for (int c = 0; c < 3; ++c) material[At3(w, x, r) + c] = static_cast<std::int16_t>(colour(c));
    return material;
}

// The first pixel where two images differ, as text ("" when they are the
// same), and how many differ.
std::string FirstDifference(const RgbImage& got, const RgbImage& want, int w, int* count = nullptr)
{
    std::string first;
    int n = 0;
    if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (std::size_t e = 0; e < got.size(); ++e)
        if (got[e] != want[e]) {
            if (n++ == 0) {
                const std::size_t pixel = e / 3;
                first = "column " + std::to_string(pixel % w + 1) + ", row " + std::to_string(pixel / w + 1) +
                        ", channel " + std::to_string(e % 3 + 1) + ": " + std::to_string(got[e]) + " against " +
                        std::to_string(want[e]);
            }
        }
    if (count) *count = n;
    return first;
}

// NV_THREADS set for a scope.
class CThreadsFor {
public:
    explicit CThreadsFor(int threads)
    {
        const char* before = std::getenv("NV_THREADS");
        m_had = before != nullptr;
        if (m_had) m_before = before;
        setenv("NV_THREADS", std::to_string(threads).c_str(), 1);
    }
    ~CThreadsFor()
    {
        if (m_had)
            setenv("NV_THREADS", m_before.c_str(), 1);
        else
            unsetenv("NV_THREADS");
    }
    CThreadsFor(const CThreadsFor&) = delete;
    CThreadsFor& operator=(const CThreadsFor&) = delete;

private:
    bool m_had = false;
    std::string m_before;
};

// The pass and the preview on one small photo: every stage on, the
// diffusion with noise, a mix and a threshold that leave both black and
// white in the engraved image, and the burn kernel of the given size.
struct SimulationFixture : PassFixture {
    void SetUpStages(int kernelSize)
    {
        LoadMaterial();
        ParameterRecord& p = Params();
        p.GrayOn = p.SharpOn = p.ScreenOn = p.DitherOn = p.ThreshOn = p.EngraveOn = -1;
        p.PatternOn = 0;
        p.NoiseGain = 15;
        p.EDdensity = 20;
        p.SmoothExtent = 5;
        p.SharpStrength = 30;
        p.ScreenPercent = 40;
        p.ThreshLevel = 120;
        p.ResetLevels();
        engine->Laser.CalibrationMode = -1;
        engine->Laser.Kenergy = kernelSize == 5 ? 400.0f : 1000.0f;
        engine->Laser.Ksigma = kernelSize == 5 ? 1.5f : 0.5f;
        session.CurrentMaterial.BurnColors(1, 1) = 200;   // red
        session.CurrentMaterial.BurnColors(2, 1) = 100;
        session.CurrentMaterial.BurnColors(3, 1) = 50;
    }

    // The texture rows 1..h the pass burns.
    RgbImage Texture(int w, int h)
    {
        ColorTable table;
        engine->Store.GetImagePalette(engine->Material.SampleFileNumber, table);
        RgbImage out(3 * static_cast<std::size_t>(w) * h);
        std::int16_t status = 0;
        for (int r = 1; r <= h; ++r) engine->Material.GetTextureRow(r, &out[At3(w, 1, r)], w, table, status);
        return out;
    }

    // The preview of the whole photo at zoom 1 with the record's settings,
    // burning the same texture as the pass (one preview, its buffers
    // dimensioned anew for every photo).
    std::unique_ptr<CPreviewPipeline> preview;
    CPreviewPipeline& Preview(int w, int h)
    {
        if (!preview) preview = std::make_unique<CPreviewPipeline>(*engine);
        preview->Buffers.Dimension(w, h);
        preview->Buffers.GrayIn = ReadPlane(dir.File("photo.bmp"));
        preview->View.Zoom.RegionWidth = w;
        preview->View.Zoom.RegionHeight = h;
        preview->View.RightViewRect = ViewRect {1, 1, w, h, 1.0f};
        engine->Input.EffectiveDpi = engine->Input.ImageDpi;
        ByteImage3& material = engine->Material.MaterialPixels;
        material.Resize(w, h);
        const RgbImage texture = Texture(w, h);
        for (int r = 1; r <= h; ++r)
            for (int x = 1; x <= w; ++x)
                for (int c = 0; c < 3; ++c)
                    material.At(x, r, 3 - c) = static_cast<std::uint8_t>(texture[At3(w, x, r) + c]);
        const ParameterRecord& p = Params();
        PreviewSettings s;
        s.Gray = p.GrayOn == -1;
        s.Sharp = p.SharpOn == -1;
        s.Screen = p.ScreenOn == -1;
        s.Thresh = p.ThreshOn == -1;
        s.Engrave = p.EngraveOn == -1;
        s.Dither = p.DitherOn == -1;
        s.Pattern = p.PatternOn == -1;
        s.Smooth = p.SmoothExtent;
        s.Strength = p.SharpStrength;
        s.Noise = p.NoiseGain;
        s.EDdensity = p.EDdensity;
        s.PatternDpi = p.PatternDpi;
        s.ScreenPercent = p.ScreenPercent;
        s.Threshold = p.ThreshLevel;
        preview->Process(1, s);
        return *preview;
    }
};

}  // namespace

// At zoom 1 the preview of a whole photo is the pass, stage by stage, for
// photos of any size, those narrower or lower than the burn kernel too: a
// narrow photo keeps its kernel in both (so columns within two of both
// edges burn nothing), a low one cuts it to its height in both. Only
// reverse polarity's frame, which the file has and the preview has not,
// differs.
TEST_F(SimulationFixture, ThePreviewFollowsThePassForEveryImageSize)
{
    SetUpStages(5);
    struct Size {
        int w, h;
    };
    for (const Size size : {Size {1, 1}, Size {2, 90}, Size {3, 2}, Size {4, 20}, Size {255, 3}, Size {9, 5}})
        for (std::int16_t polarity : {0, 1}) {
            const int W = size.w, H = size.h;
            SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H) + (polarity ? ", reverse" : ", positive"));
            OpenPhoto(W, H);
            Params().Polarity = polarity;
            ASSERT_TRUE(RunPass());
            ASSERT_EQ(engine->Laser.KernelSize, 5);
            const PreviewBuffers& b = Preview(W, H).Buffers;

            const ByteImage f1 = ReadPlane(Temp(1)), f2 = ReadPlane(Temp(2)), f3 = ReadPlane(Temp(3));
            int diff[3] = {0, 0, 0};
            for (int r = 1; r <= H; ++r)
                for (int x = 1; x <= W; ++x) {
                    diff[0] += b.Enhanced.At(x, r) != f1.At(x, r);
                    diff[1] += b.Screen.At(x, r) != f2.At(x, r);
                    diff[2] += b.Engraved.At(x, r) != f3.At(x, r);
                }
            EXPECT_EQ(diff[0], 0) << "grey and edges";
            EXPECT_EQ(diff[1], 0) << "screen";
            EXPECT_EQ(diff[2], 0) << "engraved";

            const RgbImage file = ReadSimulation(Temp(4), W, H);
            const RgbImage shown = FromPicture(b.SimPixels, W, H);
            ASSERT_FALSE(file.empty());
            // The file's frame, k - 1 pixels wide, in reverse polarity.
            const int k = std::min(5, H % 2 ? H : H - 1);
            int differ = 0, outside = 0;
            std::string first;
            for (int r = 1; r <= H; ++r)
                for (int x = 1; x <= W; ++x) {
                    const bool framed = polarity && (r < k || r > H - k + 1 || x < k || x > W - k + 1);
                    for (int c = 0; c < 3; ++c) {
                        const std::size_t e = At3(W, x, r) + c;
                        if (framed) {
                            outside += file[e] != 0;   // black: colour mode 1
                        } else if (file[e] != shown[e]) {
                            if (differ++ == 0)
                                first = "column " + std::to_string(x) + ", row " + std::to_string(r) + ": preview " +
                                        std::to_string(shown[e]) + ", pass " + std::to_string(file[e]);
                        }
                    }
                }
            EXPECT_EQ(differ, 0) << first;
            EXPECT_EQ(outside, 0);
        }
}

// The simulation file and the preview's simulation, pixel by pixel, against
// the burn rule written out on whole images: both polarities, colour modes
// 1 and 2, the 3 x 3 and 5 x 5 kernels, heights round the kernel's (the
// kernel cut to fit) and photos of several bands of rows and parts of the
// width. The file of a photo of several bands is made on 1, 3 and 8
// threads; that of a small one on one of them in turn, every count at every
// height.
TEST_F(SimulationFixture, SimulationsFollowTheBurnRulePixelByPixel)
{
    struct Size {
        int w, h;
        bool large;
    };
    const Size sizes[] = {{7, 1, false}, {7, 2, false}, {7, 3, false}, {7, 4, false},   {7, 5, false},
                          {8, 6, false}, {4, 9, false}, {40, 150, true}, {400, 70, true}};
    int combination = 0;   // of kernel, colour mode and polarity
    for (int kernelSize : {3, 5}) {
        SetUpStages(kernelSize);
        for (std::int16_t colorMode : {1, 2})
            for (std::int16_t polarity : {0, 1}) {
                ++combination;
                for (int i = 0; i < static_cast<int>(std::size(sizes)); ++i) {
                    const Size size = sizes[i];
                    const int W = size.w, H = size.h;
                    SCOPED_TRACE(std::to_string(W) + " x " + std::to_string(H) + ", kernel " +
                                 std::to_string(kernelSize) + ", colour mode " + std::to_string(colorMode) +
                                 (polarity ? ", reverse" : ", positive"));
                    OpenPhoto(W, H);
                    session.CurrentMaterial.ColorMode = colorMode;
                    Params().Polarity = polarity;
                    const int counts[] = {1, 3, 8};
                    for (int threads : counts) {
                        if (!size.large && threads != counts[(combination + i) % 3]) continue;
                        SCOPED_TRACE(std::to_string(threads) + " threads");
                        const CThreadsFor use(threads);
                        ASSERT_TRUE(RunPass());
                        ASSERT_EQ(engine->Laser.KernelSize, kernelSize);
                        const ByteImage engraved = ReadPlane(Temp(3));
                        int burns = 0;
                        for (int r = 1; r <= H; ++r)
                            for (int x = 1; x <= W; ++x) burns += engraved.At(x, r) == (polarity ? 255 : 0);
                        ASSERT_GT(burns, 0);
                        const RgbImage want = ReferenceSimulation(engraved, Texture(W, H), W, H, engine->Laser,
                                                                  session.CurrentMaterial,
                                                                  engine->Work.PolarityByte, true);
                        int count = 0;
                        const std::string first = FirstDifference(ReadSimulation(Temp(4), W, H), want, W, &count);
                        EXPECT_EQ(count, 0) << first;
                    }
                    // The preview: no frame, every row stored.
                    const PreviewBuffers& b = Preview(W, H).Buffers;
                    const RgbImage want =
                        ReferenceSimulation(b.Engraved, FromPicture(engine->Material.MaterialPixels, W, H),
                                            W, H, engine->Laser, session.CurrentMaterial, engine->Work.PolarityByte,
                                            false);
                    int count = 0;
                    const std::string first = FirstDifference(FromPicture(b.SimPixels, W, H), want, W, &count);
                    EXPECT_EQ(count, 0) << "preview: " << first;
                }
            }
    }
}
