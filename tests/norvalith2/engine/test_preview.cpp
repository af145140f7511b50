#include "CPreviewPipeline.h"
#include "Nv2EngineFixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace nv2;

namespace {

struct PreviewFixture : ::testing::Test {
    CTempDir dir;
    CSessionState session;
    std::unique_ptr<CEngineState> engine;
    std::unique_ptr<CPreviewPipeline> preview;
    PreviewSettings settings;

    void SetUp() override
    {
        engine = std::make_unique<CEngineState>(CProgramFolders(dir.Path().string() + "/", dir.Path().string() + "/"),
                                                session);
        preview = std::make_unique<CPreviewPipeline>(*engine);
        Region(60, 40);
        for (int r = 1; r <= 40; ++r)
            for (int x = 1; x <= 60; ++x) preview->Buffers.GrayIn.At(x, r) = PhotoPixel(r, x, 60, 40);
        engine->Screens.NoisePattern = ByteImage(256, 256);
        for (int r = 1; r <= 256; ++r)
            for (int x = 1; x <= 256; ++x)
                engine->Screens.NoisePattern.At(x, r) = static_cast<std::uint8_t>((x * 37 + r * 91) % 256);
        session.CurrentMaterial.ColorMode = 1;
        session.CurrentMaterial.CalibCount = 1;
        session.CurrentMaterial.CalibTable(1) = 400;
        session.CurrentMaterial.SigmaTable(1) = 1.0f;
        session.CurrentMaterial.CalibLens = 0.005f;
        session.CurrentParams.LaserWatts = 40;
        session.CurrentParams.MaxSpeed = 40;
        session.CurrentParams.ImageDpi = 300;
        engine->Laser.Engraver = EngraverSettings {60, 50, 300, 0.005f, 0, 0};
        for (int y = 1; y <= 225; ++y)
            for (int x = 1; x <= 225; ++x)
                for (int c = 1; c <= 3; ++c) engine->Material.MaterialPixels.At(x, y, c) = static_cast<std::uint8_t>(150 + c * 20);
        settings.Gray = settings.Sharp = settings.Screen = settings.Thresh = true;
        settings.Dither = true;
        settings.Smooth = 5;
        settings.Strength = 30;
        settings.Noise = 10;
        settings.ScreenPercent = 50;
    }

    void Region(int w, int h, float scale = 1.0f)
    {
        preview->View.Zoom.RegionWidth = w;
        preview->View.Zoom.RegionHeight = h;
        preview->View.RightViewRect = ViewRect {1, 1, w, h, scale};
        preview->View.LeftViewRect = ViewRect {1, 1, w, h, scale};
    }
};

}  // namespace

TEST_F(PreviewFixture, ChangedStageFallsThroughFromItsStage)
{
    preview->Process(1, settings);
    EXPECT_EQ(engine->BusyFlag, 0);
    const ByteImage screen = preview->Buffers.Screen;
    // A mark in the buffers before stage 4 survives a rerun from stage 4...
    preview->Buffers.GrayOut.At(1, 1) = 7;
    preview->Buffers.Enhanced.At(2, 2) = 9;
    preview->Buffers.Screen.At(3, 3) = 11;
    settings.Threshold = 200;
    preview->Process(4, settings);
    EXPECT_EQ(preview->Buffers.GrayOut.At(1, 1), 7);
    EXPECT_EQ(preview->Buffers.Enhanced.At(2, 2), 9);
    EXPECT_EQ(preview->Buffers.Screen.At(3, 3), 11);
    // ...while the later ones are redone: the mono simulation follows.
    EXPECT_EQ(preview->Buffers.MonoSim.At(5, 5), preview->Buffers.Engraved.At(5, 5));
    // From stage 1 everything is recomputed.
    preview->Process(1, settings);
    EXPECT_EQ(preview->Buffers.Screen.At(3, 3), screen.At(3, 3));
    // A number outside 1..6 runs nothing.
    preview->Buffers.Engraved.At(4, 4) = 42;
    preview->Process(7, settings);
    preview->Process(0, settings);
    EXPECT_EQ(preview->Buffers.Engraved.At(4, 4), 42);
}

TEST_F(PreviewFixture, SwitchedOffStagesCopy)
{
    settings.Gray = settings.Sharp = settings.Screen = false;
    settings.Thresh = false;
    settings.ScreenPercent = 100;
    preview->Process(1, settings);
    // With the screen off its buffer is the enhanced one, so the mix gives
    // the image back, whatever the screen percentage.
    for (int r = 1; r <= 40; ++r)
        for (int x = 1; x <= 60; ++x) ASSERT_EQ(preview->Buffers.Engraved.At(x, r), preview->Buffers.GrayIn.At(x, r));
    // Screen on with neither option: a copy of enhanced.
    settings.Screen = true;
    settings.Dither = settings.Pattern = false;
    settings.Thresh = true;
    settings.Threshold = 100;
    preview->Process(3, settings);
    EXPECT_EQ(preview->Buffers.Screen.At(9, 9), preview->Buffers.Enhanced.At(9, 9));
    EXPECT_EQ(preview->Buffers.Engraved.At(9, 9), preview->Buffers.GrayIn.At(9, 9) > 100 ? 255 : 0);
}

TEST_F(PreviewFixture, EnhanceKernelFollowsTheZoom)
{
    // Extent 7 gives EdgeKernelSize Round(9.82) = 10: at zoom 0.5, n = 5 and
    // k = 5; at 0.05, n = 1 and the stage copies.
    settings.Smooth = 7;
    Region(60, 40, 0.5f);
    preview->Process(1, settings);
    EXPECT_EQ(engine->Work.EdgeKernelSize, 10);
    ByteImage k5 = preview->Buffers.Enhanced;
    Region(60, 40, 0.05f);
    preview->Process(2, settings);
    bool copied = true;
    for (int r = 1; r <= 40; ++r)
        for (int x = 1; x <= 60; ++x) copied = copied && preview->Buffers.Enhanced.At(x, r) == preview->Buffers.GrayOut.At(x, r);
    EXPECT_TRUE(copied);
    // Zoom 0.5 with extent 7 is the same as zoom 1 with the 5 x 5 kernel of
    // extent 3 (Round(4.78) = 5).
    settings.Smooth = 3;
    Region(60, 40, 1.0f);
    preview->Process(2, settings);
    EXPECT_EQ(engine->Work.EdgeKernelSize, 5);
    EXPECT_EQ(preview->Buffers.Enhanced.Row(20)[30], k5.Row(20)[30]);
    bool same = true;
    for (int r = 1; r <= 40; ++r)
        for (int x = 1; x <= 60; ++x) same = same && preview->Buffers.Enhanced.At(x, r) == k5.At(x, r);
    EXPECT_TRUE(same);
    // A region lower than the kernel takes the largest kernel that fits
    // (5 for 6 rows) and still sharpens.
    settings.Smooth = 100;
    Region(60, 6, 1.0f);
    preview->Buffers.Enhanced = ByteImage(225, 225);
    preview->Process(2, settings);
    int changed = 0;
    for (int r = 1; r <= 6; ++r)
        for (int x = 1; x <= 60; ++x) changed += preview->Buffers.Enhanced.At(x, r) != preview->Buffers.GrayOut.At(x, r);
    EXPECT_GT(changed, 0);
    EXPECT_NE(preview->Buffers.Enhanced.At(30, 6), 0);
}

TEST_F(PreviewFixture, SimulationFillsEveryRow)
{
    // Reverse polarity and a threshold nothing exceeds: every engraved pixel
    // is 0 and none burns, so every stored row is the material's own.
    settings.Engrave = true;
    settings.Threshold = 255;
    engine->Work.PolarityByte = 255;
    for (int rows : {40, 4, 2, 1}) {
        Region(60, rows);
        preview->Buffers.SimPixels = ByteImage3(225, 225);   // a row not stored would stay 0
        preview->Process(1, settings);
        for (int r = 1; r <= rows; ++r)
            for (int x = 1; x <= 60; ++x) {
                // No frame in the preview, edges included.
                ASSERT_EQ(preview->Buffers.SimPixels.At(x, r, 1), 170) << rows << " row " << r;
                ASSERT_EQ(preview->Buffers.SimPixels.At(x, r, 3), 210) << rows << " row " << r;
            }
    }
    // Positive polarity: every pixel burns and the material darkens.
    engine->Work.PolarityByte = 0;
    Region(60, 40);
    preview->Process(1, settings);
    EXPECT_LT(preview->Buffers.SimPixels.At(30, 20, 3), 210);
    EXPECT_EQ(engine->Laser.KernelSize, 5);
}

TEST_F(PreviewFixture, PatternWithoutResolutionDoesNotDivideByZero)
{
    settings.Dither = false;
    settings.Pattern = true;
    engine->Work.PatternParams[0] = 2;
    engine->Work.PatternParams[1] = 10;
    engine->Work.PatternParams[2] = 30;
    BuildScreenCell(engine->Work.PatternParams, engine->Screens.Cell, engine->Screens.PatternAngle);
    engine->Input.EffectiveDpi = 0;
    preview->Process(3, settings);
    EXPECT_EQ(engine->Work.PatternScreenDpi, 25.0f);
}

TEST_F(PreviewFixture, DisplayRendersViewsAndCaption)
{
    preview->View.Zoom.ZoomScale = 1.5f;
    preview->Process(6, settings);
    EXPECT_EQ(preview->View.LeftViewBitmap.Width, 90);
    EXPECT_EQ(preview->View.RightViewBitmap.Width, 90);
    EXPECT_EQ(preview->View.RightViewBitmap.ColorTable[200], 0xC8C8C8u);
    EXPECT_FALSE(preview->View.RightIsSimulation);
    EXPECT_EQ(preview->View.ScaleCaption, "Scale = 1.0");
    // Unsynchronised: the left view is drawn once and kept.
    preview->View.Zoom.SynchViews = 0;
    preview->View.LeftViewRect.Scale = 0.5f;
    preview->View.RightViewRect.Scale = 2.005f;
    preview->Process(6, settings);
    EXPECT_EQ(preview->View.LeftViewDrawn, -1);
    preview->View.LeftViewBitmap.Release();
    preview->Process(6, settings);
    EXPECT_TRUE(preview->View.LeftViewBitmap.IsEmpty());
    EXPECT_EQ(preview->View.ScaleCaption, "Scales = 0.5   2.0");
    settings.Engrave = true;
    preview->Process(6, settings);
    EXPECT_TRUE(preview->View.RightIsSimulation);
    EXPECT_EQ(preview->View.SampleBitmap.BitCount, 24);
}

TEST(PreviewCaption, ScaleSnapsAndFormats)
{
    struct Case {
        float right, left;
        bool synch;
        const char* text;
    };
    const Case cases[] = {
        {2.005f, 1, true, "Scale = 2.0"},      // within 1 % of 2
        {1.25f, 1, true, "Scale = 1.25"},
        {0.25f, 1, true, "Scale = 0.25"},
        {1.5f, 1, true, "Scale = 1.5"},
        {3.0f, 0.333f, false, "Scales = 0.33   3.0"},
        {0.999f, 1, true, "Scale = 1.0"},      // not snapped (Fix is 0), rounded by the format
    };
    for (const Case& c : cases) EXPECT_EQ(CPreviewPipeline::ScaleCaption(c.right, c.left, c.synch), c.text) << c.right;
}

TEST_F(PreviewFixture, AutoLevelsAndEqualisation)
{
    std::int32_t* h = preview->Buffers.PreviewHistogram;
    std::fill(h, h + 256, 0);
    // 1 % already in the first bin: black 0; 99 % reached at 200.
    h[0] = 10;
    h[100] = 880;
    h[200] = 100;
    h[250] = 10;
    engine->Tone.Levels[1] = 77;
    preview->PreviewAutoLevels();
    EXPECT_EQ(engine->Tone.Levels[0], 0);
    EXPECT_EQ(engine->Tone.Levels[1], 77);   // mid stays
    EXPECT_EQ(engine->Tone.Levels[2], 200);

    // A region of one colour: the table jumps from 0 to 255 at that value.
    std::fill(h, h + 256, 0);
    h[120] = 500;
    preview->BuildEqualizeTable();
    EXPECT_EQ(engine->Tone.EqualizeTable[119], 0);
    EXPECT_EQ(engine->Tone.EqualizeTable[120], 255);
    EXPECT_EQ(engine->Tone.EqualizeTable[255], 255);

    // From the region of gray in.
    preview->FillPreviewHistogram();
    std::int64_t total = 0;
    for (int v = 0; v < 256; ++v) total += h[v];
    EXPECT_EQ(total, 60 * 40);
}
