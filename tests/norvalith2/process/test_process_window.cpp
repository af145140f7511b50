// The interactive process window as a whole: start-up from a fake loader,
// the views' layout, the binding of the parameter record to the controls,
// parameter sets, and the ways out.
#include "CFormScrollBar.h"
#include "CMenuArray.h"
#include "CPictureBox.h"
#include "FormsBusy.h"
#include "FormsClock.h"
#include "ParameterSetFiles.h"
#include "ProcessParams.h"
#include "CSSCommand.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "ProcessLayout.h"
#include "ProcessTestSupport.h"

#include <QImage>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

using proctest::CProcessTest;

// --- start-up ----------------------------------------------------------------------------------------

TEST(ProcessLayout, FitsTheWholeImageIntoTheWorkingBuffers)
{
    // Inputs come first, then the expected fit. The scale is 225 divided by the longer side, and
    // the same factor is applied to the other side and to the resolution: 100 x 50 at 200 dpi
    // gives 225 / 100 = 2.25, a region 225 wide and 112 high (50 * 2.25 = 112.5), and 450 dpi.
    struct Case {
        int w, h;
        float dpi;
        float scale;
        int rw, rh;
        float effective;
    };
    // Wide, tall, exactly fitting and tiny images. The 1 x 1 case shows that a small image is
    // enlarged until it fills the 225 pixels, which also lifts its resolution from 1 to 225 dpi.
    for (const Case c : {Case {100, 50, 200, 2.25f, 225, 112, 450}, Case {1000, 500, 300, 0.225f, 225, 112, 67},
                         Case {500, 1000, 300, 0.225f, 112, 225, 67}, Case {225, 225, 96, 1.0f, 225, 225, 96},
                         Case {1, 1, 1, 225.0f, 225, 225, 225}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const PreviewFit fit = FitPreview(c.w, c.h, c.dpi);
        EXPECT_EQ(fit.Scale, c.scale);
        EXPECT_EQ(fit.RegionWidth, c.rw);
        EXPECT_EQ(fit.RegionHeight, c.rh);
        EXPECT_EQ(fit.EffectiveDpi, c.effective);
    }
    // An image without width must come back as an empty region instead of dividing 225 by a zero
    // side.
    EXPECT_EQ(FitPreview(0, 10, 300).RegionWidth, 0);
}

TEST(ProcessLayout, ViewsFollowTheScreenAndTheBigViewsSwitch)
{
    // The expected size follows from the zoom as (225 * zoom + 5) pixels at 15 twips: zoom 1.0
    // gives 230 * 15 = 3450, zoom 1.5 gives 342.5 * 15 = 5137.5, and zoom 1.17 gives 268.25 * 15 =
    // 4023.75.
    struct Case {
        int screen;
        bool big;
        float zoom;
        float size;    // twips at 15 per pixel
        bool corners;
    };
    // The 640 row asks for big views and still expects zoom 1.0: on that width the switch has no
    // effect and the views go to the corners instead.
    for (const Case c : {Case {1024, false, 1.0f, 3450.0f, false}, Case {1024, true, 1.5f, 5137.5f, false},
                         Case {1280, true, 1.5f, 5137.5f, false}, Case {800, true, 1.17f, 4023.75f, false},
                         Case {800, false, 1.0f, 3450.0f, false}, Case {640, true, 1.0f, 3450.0f, true}}) {
        SCOPED_TRACE(std::to_string(c.screen) + (c.big ? " big" : ""));
        EXPECT_EQ(ZoomScaleFor(c.big, c.screen), c.zoom);
        ViewsLayoutIn in;
        in.ScreenWidth = c.screen;
        in.ZoomScale = c.zoom;
        in.BigPics = c.big;
        // The panel and control rectangles stay the same for all cases, so differences in the plan
        // come from the screen width, the zoom and the switch alone. The width of 15075 twips is
        // 1005 pixels.
        in.PanelWidth = 15075;
        in.PanelHeight = 5895;
        in.Input = {2760, 360, 2355, 375};
        in.Output = {9480, 360, 2355, 375};
        in.Scale = {6060, 120, 2535, 375};
        in.Synch = {6300, 600, 2235, 315};
        in.Quest = {14460, 60, 555, 495};
        const ViewsLayout out = PlanViews(in);
        EXPECT_NEAR(out.Left.width, c.size, 0.01);
        EXPECT_EQ(out.Left.width, out.Right.width);
        EXPECT_EQ(out.Left.height, out.Left.width);
        EXPECT_EQ(out.Corners, c.corners);
        if (c.corners) {
            // In the corner layout the views touch the outer edges of the panel: with a width of
            // 3450 the right one starts at 15075 - 3450 = 11625. The help button ends level with
            // the bottom of the views, and the synchronising box keeps its own left edge.
            EXPECT_EQ(out.Left.left, 0);
            EXPECT_NEAR(out.Right.left + out.Right.width, 15075, 0.01);
            EXPECT_NEAR(out.Quest.top + out.Quest.height, out.Left.height, 0.01);
            EXPECT_EQ(out.Synch.left, in.Synch.left);
        } else {
            // Each view centred in its half; the scale caption centred between them.
            EXPECT_NEAR(out.Left.left * 2 + out.Left.width, 15075 * 0.5, 0.01);
            // With a view of 3450 the half panel is 7537.5 wide, so the left view starts at
            // (7537.5 - 3450) / 2 = 2043.75 and the right one at the same distance into its half,
            // 9581.25.
            EXPECT_NEAR(out.Right.left - 15075 * 0.5f, out.Left.left, 0.01);
            // Small views share the spare height equally, (5895 - 3450) * 0.5 = 1222.5 from the
            // top. Big views take four fifths of it above them, (5895 - 5137.5) * 0.8 = 606, and
            // so sit lower than the middle.
            EXPECT_NEAR(out.Left.top, (5895 - out.Left.height) * (c.big ? 0.8 : 0.5), 0.01);
            EXPECT_NEAR(out.Scale.left + out.Scale.width / 2, (out.Left.left + out.Left.width + out.Right.left) / 2,
                        0.01);
            // The box follows the scale caption downwards: 1.2 caption heights, 450 twips, below
            // its top.
            EXPECT_NEAR(out.Synch.top, out.Scale.top + 375 * 1.2, 0.01);
        }
    }
}

TEST_F(CProcessTest, StartUpFromTheLoaderFitsTheImageAndRunsThePreviewOnce)
{
    struct Case {
        int w, h, dpi;
        float scale;
        int rw, rh, effective;
    };
    // The same two photographs as in the test of FitPreview, now through the real start-up, so
    // that the window is shown to use the planned fit for its views, its engine and its buffers.
    for (const Case c : {Case {100, 50, 200, 2.25f, 225, 112, 450}, Case {1000, 500, 300, 0.225f, 225, 112, 67}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        OpenInput(c.w, c.h, c.dpi);
        CFrmProcess* f = Start();
        ASSERT_NE(f, nullptr);
        const nv2::PreviewView& v = f->Pipeline().View;
        // View rectangles count pixels from 1, so the whole image begins at 1, 1 and not at 0, 0.
        // The two views start on the same rectangle.
        EXPECT_EQ(v.RightViewRect, (nv2::ViewRect {1, 1, c.w, c.h, c.scale}));
        EXPECT_EQ(v.LeftViewRect, v.RightViewRect);
        EXPECT_EQ(v.Zoom.RegionWidth, c.rw);
        EXPECT_EQ(v.Zoom.RegionHeight, c.rh);
        EXPECT_EQ(f->Engine().Input.EffectiveDpi, c.effective);
        // Rows past the region stay 0; the histogram counts the region only.
        const nv2::PreviewBuffers& b = f->Pipeline().Buffers;
        // Both regions are 112 rows high, so row 113 is the first one past the picture. The next
        // check takes the middle of the region, so that buffers left wholly at 0 cannot pass.
        EXPECT_EQ(b.GrayIn.At(1, c.rh + 1), 0);
        EXPECT_NE(b.GrayIn.At(c.rw / 2, c.rh / 2), 0);
        std::int64_t total = 0;
        for (std::int32_t n : f->Pipeline().Buffers.PreviewHistogram) total += n;
        // For either case 225 * 112 = 25200 pixels must be counted. Counting the full 225 x 225
        // buffer would add the empty rows as black and shift the levels measured from the
        // histogram.
        EXPECT_EQ(total, static_cast<std::int64_t>(c.rw) * c.rh);
        // Compares the full buffer of 225 * 225 values from row 1 on, including the rows past the
        // region, so the untouched copy has to agree there as well.
        EXPECT_TRUE(std::equal(b.GrayIn.Row(1), b.GrayIn.Row(1) + 225 * 225, b.UnprocessedCopy.Row(1)));
        // One run, from the first stage, after the busy flag fell.
        EXPECT_EQ(f->ProcessRuns(), 1);
        EXPECT_EQ(f->BusyAtLastRun(), 0);
        EXPECT_EQ(f->State().FirstStage, 1);
        EXPECT_EQ(BusyFlag, 0);
        EXPECT_FALSE(f->StartingUp());
        EXPECT_TRUE(f->Clock().Enabled());
        EXPECT_FALSE(f->MsgTimer().Enabled());
        EXPECT_FALSE(f->Ctl<CSSPanel>("pnlScale")->Caption().isEmpty());
        EXPECT_TRUE(f->Ctl<CPictureBox>("picLeft")->isVisibleTo(f));
        // The window is removed by a deferred delete, which has to run before the next case starts
        // another one. The input slot is closed by hand so that the next image can be opened in
        // it.
        f->Unload();
        RunDeferredDeletes();
        CProgram& p = Program();
        p.Slots.CloseImage(p.InputSlot);
    }
}

// Checks the plan of PlanViews on real controls. The faked screen and the switch in the parameter
// record are both in place before the window starts, because the layout is worked out during
// start-up.
TEST_F(CProcessTest, ViewsFollowTheScreenTable)
{
    struct Case {
        int screen, height;
        bool big;
        float size;
        bool corners;
    };
    for (const Case c : {Case {1024, 768, false, 3450.0f, false}, Case {1024, 768, true, 5137.5f, false},
                         Case {800, 600, true, 4023.75f, false}, Case {640, 480, true, 3450.0f, true}}) {
        SCOPED_TRACE(std::to_string(c.screen) + (c.big ? " big" : ""));
        CScopedScreen scoped(c.screen, c.height);
        // Flags in the record are -1 for on and 0 for off.
        Program().Session.CurrentParams.BigPicsOn = c.big ? -1 : 0;
        OpenInput(120, 90, 300);
        CFrmProcess* f = Start();
        ASSERT_NE(f, nullptr);
        EXPECT_NEAR(CForm::TwipsRect(f->Control("picLeft")).width, c.size, 0.01);
        EXPECT_NEAR(CForm::TwipsRect(f->Control("picRight")).height, c.size, 0.01);
        const QString in = f->Ctl<CSSPanel>("pnlInput")->Caption();
        EXPECT_EQ(in, c.corners ? QStringLiteral("<<  Image In") : QStringLiteral("Image In"));
        EXPECT_EQ(f->Ctl<CSSPanel>("pnlOutput")->Caption(),
                  c.corners ? QStringLiteral("Image Out  >>") : QStringLiteral("Image Out"));
        // At 640 the box and its menu item are hidden although the record asks for big views. The
        // quality box further needs the big views to be on, so it is missing on the larger screens
        // too when they are small.
        EXPECT_EQ(f->Control("chkBigPics")->isVisibleTo(f), c.screen != 640);
        EXPECT_EQ(f->MenuItem("mnuBigPics")->isVisible(), c.screen != 640);
        EXPECT_EQ(f->Control("chkBigQuality")->isVisibleTo(f), c.screen != 640 && c.big);
        f->Unload();
        RunDeferredDeletes();
        CProgram& p = Program();
        p.Slots.CloseImage(p.InputSlot);
    }
}

TEST_F(CProcessTest, ViewsDrawThroughAGreyRampWhateverThePaletteHolds)
{
    OpenInput(200, 150, 300, true);
    CFrmProcess* f = Start();
    ASSERT_NE(f, nullptr);
    // The image names 236 colours and stores zeros; the picture still shows.
    EXPECT_EQ(f->State().InputPalette[200], 0u);
    const QImage shown = f->Ctl<CPictureBox>("picLeft")->Image();
    // Of the 10000 pixels in the top left corner, more than a tenth must be brighter than 16.
    // Drawn through the zeros of the stored palette they would all be black and the count would
    // stay 0.
    int bright = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (qGray(shown.pixel(x, y)) > 16) ++bright;
    EXPECT_GT(bright, 1000);
}

// A photograph of greys 40 to 200 stored with the grey ramp, and stored as
// a palette BMP of the greys it uses (index 0 grey 40, ...): the window
// starts on the same picture either way, Image In, histogram, Black and
// White alike.
TEST_F(CProcessTest, APaletteOfTheGreysUsedShowsThePhotographsOwnGreys)
{
    // What one start shows, copied out of the window, because each window is unloaded before the
    // two runs are compared.
    struct Seen {
        QImage in;
        std::vector<std::int32_t> histogram;
        QString black, white;
    };
    std::vector<Seen> seen;
    // The ramp runs first, so seen[0] is the reference and seen[1] the palette version.
    for (const bool palette : {false, true}) {
        SCOPED_TRACE(palette ? "palette of the greys used" : "grey ramp");
        BmpSpec spec;
        spec.width = 180;
        spec.height = 120;
        // The greys 40 to 200 are 200 - 40 + 1 = 161 entries. In a BMP header a count of 0 stands
        // for the full table, here 256 entries.
        spec.colorsUsed = palette ? 161 : 0;
        spec.paletteEntries = palette ? 161 : 256;
        const std::string path = data.File(palette ? "palette.bmp" : "ramp.bmp");
        // The offset between a stored index and its grey. It is subtracted from the pixels and
        // added to the palette, so it cancels out: grey 50 is stored as 50 in the ramp file and as
        // index 10 in the other, whose entry 10 is again 40 + 10 = 50. Multiplying by 0x010101
        // puts the same value in red, green and blue.
        const int first = palette ? 40 : 0;
        WriteAll(path, MakeBmp(
                           spec,
                           [first](int r, int j) { return static_cast<std::uint8_t>(40 + (3 * r + 5 * j) % 161 - first); },
                           [first](int i) { return static_cast<std::uint32_t>(first + i) * 0x010101u; }));
        OpenInputFile(path, 180, 120, 300);
        CFrmProcess* f = Start();
        ASSERT_NE(f, nullptr);
        Seen s;
        s.in = f->Ctl<CPictureBox>("picLeft")->Image();
        // Bound as a reference so that h stays an array; a plain auto would decay to a pointer,
        // and std::begin and std::end would not compile.
        const auto& h = f->Pipeline().Buffers.PreviewHistogram;
        s.histogram.assign(std::begin(h), std::end(h));
        s.black = f->Ctl<CTextBox>("txtBlack")->text();
        s.white = f->Ctl<CTextBox>("txtWhite")->text();
        seen.push_back(s);
        f->Unload();
        RunDeferredDeletes();
        CProgram& p = Program();
        p.Slots.CloseImage(p.InputSlot);
    }
    // Black and White are measured from the picture, so they must lie within its greys. Palette
    // indexes taken for greys would run from 0 to 160 and could give a black below 40.
    EXPECT_GE(seen[0].black.toInt(), 40);
    EXPECT_LE(seen[0].white.toInt(), 200);
    EXPECT_EQ(seen[1].black, seen[0].black);
    EXPECT_EQ(seen[1].white, seen[0].white);
    EXPECT_EQ(seen[1].histogram, seen[0].histogram);
    EXPECT_TRUE(seen[1].in == seen[0].in);
}

TEST_F(CProcessTest, AMachineWithoutLensOrResolutionIsRefused)
{
    // One of the two counts is 0 in each round while the other is valid, so each lack is shown to
    // be enough for the refusal by itself.
    for (int which = 0; which < 2; ++which) {
        // A fresh script for each round, so its call count starts at 0 again and the one message
        // belongs to this start.
        CMsgBoxScript script {IDOK};
        nv2::MachineRecord& m = Program().Session.CurrentMachine;
        m.LensCount = which == 0 ? 0 : 1;
        m.DpiCount = which == 0 ? 2 : 0;
        OpenInput(100, 100, 300);
        EXPECT_EQ(Start(), nullptr);
        ASSERT_EQ(script.Calls().size(), 1u);
        EXPECT_EQ(script.Calls()[0].caption, "Machine Not Usable");
        EXPECT_EQ(CShellTest::FindForm("frmProcess"), nullptr);
        // The refused start leaves the image open, so the test closes it before the next round
        // opens another.
        CProgram& p = Program();
        p.Slots.CloseImage(p.InputSlot);
    }
}

TEST_F(CProcessTest, CommandsWaitUntilStartUpHasFinished)
{
    int results = 0;
    // Counts attempts to reach the results window; Proceed below must not get that far.
    SetWindowLoader(MainWindow::Results, [&results]() -> CForm* {
        ++results;
        return nullptr;
    });
    CMsgBoxScript script;
    bool tried = false;
    // Runs while the load lets events run, before the preview exists.
    Soon([&tried] {
        auto* f = qobject_cast<CFrmProcess*>(CShellTest::FindForm("frmProcess"));
        // If the window is not found, tried stays false and the test fails below, so it cannot
        // pass without having issued the commands.
        if (!f) return;
        tried = f->StartingUp() && !f->Control("cmdProceed")->isEnabled() &&
                !f->Menu("mnuFile")->menuAction()->isEnabled();
        // The commands are called directly, past the disabled button and menu, so it is the
        // methods themselves that have to refuse while the start-up runs.
        f->Proceed();
        f->ExitCommand();
        f->Restore();
        f->LoadParams();
        f->SaveParams();
        f->LastParams();
        f->close();
        // Closing the window asks its question only after the close has returned, so events are
        // run here to let such a delayed exit show itself while the start-up is still going on.
        DoEvents();
    });
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(tried);
    EXPECT_EQ(results, 0);
    EXPECT_EQ(script.Calls().size(), 0u);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(f->IsLoaded());
    EXPECT_TRUE(f->HasPipeline());
    EXPECT_TRUE(f->Control("cmdProceed")->isEnabled());
    EXPECT_TRUE(f->Menu("mnuOptions")->menuAction()->isEnabled());
}

// --- binding ------------------------------------------------------------------------------------------

namespace {

// A record as the window would hold it: explicit levels.
nv2::ParameterRecord Explicit(nv2::ParameterRecord r)
{
    // Levels counts from 1: black, middle, white. They are given here because levels left open
    // would be measured from the image and could not be compared with a fixed record.
    r.Levels(1) = 20;
    r.Levels(2) = 120;
    r.Levels(3) = 230;
    r.Gamma = 1.0f;
    return r;
}

}  // namespace

// A round trip: ParamsToControls spreads the record over the controls and the engine, and
// UpdateProcessD collects it again. A field that either of them forgets, rounds or mixes up comes
// back different.
TEST_F(CProcessTest, ParamsToControlsThenUpdateProcessDGivesTheRecordBack)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    CProgram& p = Program();
    nv2::ParameterRecord base = Explicit(p.Session.CurrentParams);
    // The machine's chosen entries, as the lists show them.
    base.EngraveDpi = 300;
    base.LensSpot = 0.005f;
    base.SpeedPercent = 40.0f;
    base.PowerPercent = 80.0f;
    // Each entry alters one setting of a fresh copy of the base, so a failure names its setting by
    // the number in the trace. The first switches are flipped rather than set, which makes them a
    // real change whatever the base holds.
    std::vector<std::function<void(nv2::ParameterRecord&)>> changes = {
        [](nv2::ParameterRecord& r) { r.GrayOn = r.GrayOn ? 0 : -1; },
        [](nv2::ParameterRecord& r) { r.EngraveOn = r.EngraveOn ? 0 : -1; },
        [](nv2::ParameterRecord& r) { r.HistEqOn = r.HistEqOn ? 0 : -1; },
        [](nv2::ParameterRecord& r) {
            // Dithering and the pattern are set together so that the record does not ask for both,
            // whichever one the base has on.
            r.DitherOn = -1;
            r.PatternOn = 0;
        },
        [](nv2::ParameterRecord& r) { r.SmoothExtent = 37; },
        [](nv2::ParameterRecord& r) { r.ThreshLevel = 201; },
        [](nv2::ParameterRecord& r) {
            // A negative angle-like value such as -45 must survive the trip as well as the
            // positive elements.
            r.PatternParams(1) = 3;
            r.PatternParams(4) = -45;
            r.PatternParams(5) = 7;
        },
        [](nv2::ParameterRecord& r) { r.PowerPercent = 62.5f; },
        [](nv2::ParameterRecord& r) { r.SpeedPercent = 33.25f; },
        [](nv2::ParameterRecord& r) { r.FocusX = -40; },
        [](nv2::ParameterRecord& r) { r.MirrorOn = -1; },
        [](nv2::ParameterRecord& r) { r.Polarity = 1; },
        [](nv2::ParameterRecord& r) { r.SelectedPanel = 4; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE("change " + std::to_string(i));
        nv2::ParameterRecord want = base;
        changes[i](want);
        p.Session.CurrentParams = want;
        f->ParamsToControls();
        EXPECT_EQ(BusyFlag, 0);
        f->UpdateProcessD();
        nv2::ParameterRecord got = p.Session.CurrentParams;
        // The gamma is recomputed from the levels.
        want.Gamma = nv2::GammaFromLevels(f->Engine().Tone.Levels);
        // Both comparisons are needed: ParamsDiffer passes over some fields, among them
        // SelectedPanel, so only the full equality proves that the last change came back.
        EXPECT_TRUE(got == want);
        EXPECT_FALSE(ParamsDiffer(got, want));
    }
}

TEST_F(CProcessTest, LevelsTakenFromTheImageBecomeExplicit)
{
    CFrmProcess* f = StartOn(200, 100, 300);
    ASSERT_NE(f, nullptr);
    CProgram& p = Program();
    nv2::ParameterRecord& r = p.Session.CurrentParams;
    for (const bool equalise : {false, true}) {
        SCOPED_TRACE(equalise ? "equalised" : "plain");
        // Reset levels tell ParamsToControls to find them itself: from the histogram in the plain
        // round, or as the full range 0 to 255 in the equalised one.
        r.ResetLevels();
        r.HistEqOn = equalise ? -1 : 0;
        r.Gamma = 1.5f;
        f->ParamsToControls();
        std::int16_t want[3] = {0, 0, 255};
        if (!equalise) {
            // The 1 % and 99 % points of the preview's histogram.
            const std::int32_t* h = f->Pipeline().Buffers.PreviewHistogram;
            std::int64_t total = 0;
            for (int v = 0; v < 256; ++v) total += h[v];
            std::int64_t sum = 0;
            // -1 marks a point not found yet, so the first grey that reaches the share is kept and
            // later ones do not overwrite it.
            want[0] = want[2] = -1;
            for (int v = 0; v < 256; ++v) {
                sum += h[v];
                // The 200 x 100 image fills 225 x 112 = 25200 pixels, so black is the first grey
                // at which the running sum reaches 252 and white the first at which it reaches
                // 24948.
                if (want[0] < 0 && sum >= std::llround(total * 0.01)) want[0] = static_cast<std::int16_t>(v);
                if (want[2] < 0 && sum >= std::llround(total * 0.99)) want[2] = static_cast<std::int16_t>(v);
            }
        }
        // The middle level depends on the two ends as well as on the gamma, so it can be computed
        // only after both are known.
        want[1] = nv2::GrayFromGamma(want, 1.5f);
        for (int i = 1; i <= 3; ++i) {
            // The record counts its levels from 1 and the engine from 0; both must hold the
            // measured values, so that a later collection finds no difference.
            EXPECT_EQ(r.Levels(i), want[i - 1]);
            EXPECT_EQ(f->Engine().Tone.Levels[i - 1], want[i - 1]);
        }
        EXPECT_EQ(f->Engine().Tone.HistEqFlag, equalise ? -1 : 0);
        if (equalise) {
            EXPECT_EQ(f->Engine().Tone.EqualizeTable[255], 255);
        }
        if (auto* he = f->Control("cmdHE")) {
            EXPECT_EQ(he->property("text").toString(), equalise ? "Hist Eq On" : "Hist Eq Off");
        }
    }
}

TEST(ProcessParams, WhatCountsAsAChange)
{
    nv2::ParameterRecord a;
    a.Gamma = 1.0f;
    a.PowerPercent = 50.0f;
    a.LensSpot = 0.005f;
    struct Case {
        const char* name;
        std::function<void(nv2::ParameterRecord&)> change;
        bool counts;
    };
    // The rows of one ulp show that the comparison is exact: even 1.0 against about 1.00000012
    // counts. The rows marked false are fields that may differ without the set counting as edited,
    // such as the panel in view or the machine's watts and top speed.
    const Case cases[] = {
        {"GrayOn", [](auto& r) { r.GrayOn = -1; }, true},
        {"ShowSpotOn", [](auto& r) { r.ShowSpotOn = -1; }, true},
        {"black", [](auto& r) { r.Levels(1) = 3; }, true},
        {"white", [](auto& r) { r.Levels(3) = 3; }, true},
        {"gamma by one ulp", [](auto& r) { r.Gamma = std::nextafter(1.0f, 2.0f); }, true},
        {"power by one ulp", [](auto& r) { r.PowerPercent = std::nextafter(50.0f, 0.0f); }, true},
        {"speed", [](auto& r) { r.SpeedPercent = 1.0f; }, true},
        {"lens", [](auto& r) { r.LensSpot = 0.004f; }, true},
        {"pattern element 6", [](auto& r) { r.PatternParams(6) = 1; }, true},
        {"polarity", [](auto& r) { r.Polarity = 1; }, true},
        {"engraver dpi", [](auto& r) { r.EngraveDpi = 300; }, true},
        {"panel", [](auto& r) { r.SelectedPanel = 3; }, false},
        {"image dpi", [](auto& r) { r.ImageDpi = 72; }, false},
        {"spare", [](auto& r) { r.Spare = 9; }, false},
        {"laser watts", [](auto& r) { r.LaserWatts = 60.0f; }, false},
        {"max speed", [](auto& r) { r.MaxSpeed = 20.0f; }, false},
        {"colour adjustment", [](auto& r) { r.ColorAdjust(2) = 150; }, false},
    };
    for (const Case& c : cases) {
        // Every row starts from a fresh copy, so changes do not add up and a row marked false is
        // not hidden by an earlier true one.
        nv2::ParameterRecord b = a;
        c.change(b);
        EXPECT_EQ(ParamsDiffer(b, a), c.counts) << c.name;
    }
    EXPECT_FALSE(ParamsDiffer(a, a));
}

TEST_F(CProcessTest, ACollectionThatFindsAChangeClearsTheSetName)
{
    CProgram& p = Program();
    p.Session.CurrentParams.Gamma = 1.3f;
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    p.Session.ParamSetName = "mywood";
    // Levels measured at the start stand for a gamma of their own, which the
    // record takes: collecting right away is no change.
    EXPECT_EQ(p.Session.CurrentParams.Gamma, nv2::GammaFromLevels(f->Engine().Tone.Levels));
    // A first collection with nothing touched has to leave the name alone; otherwise merely
    // starting the window would detach the set from its name.
    f->UpdateProcessD();
    EXPECT_EQ(p.Session.ParamSetName, "mywood");
    EXPECT_EQ(f->ParamsChanged(), 0);
    // A level moved (as the histogram's markers move it) counts.
    f->Engine().Tone.Levels[0] = static_cast<std::int16_t>(f->Engine().Tone.Levels[0] + 1);
    f->UpdateProcessD();
    EXPECT_EQ(f->ParamsChanged(), -1);
    // A changed record no longer matches the file it came from, so its name must not stay
    // attached.
    EXPECT_EQ(p.Session.ParamSetName, "");
}

TEST_F(CProcessTest, ASpeedOfZeroIsKeptAsOnePercent)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    nv2::ParameterRecord& r = Program().Session.CurrentParams;
    r.SpeedPercent = 0.0f;
    f->ParamsToControls();
    // The 0 is raised on its way to the engine, and the collection then writes the 1 back, so the
    // record itself is corrected too.
    EXPECT_EQ(f->Engine().Laser.Engraver.EngraverSpeed, 1.0f);
    f->UpdateProcessD();
    EXPECT_EQ(r.SpeedPercent, 1.0f);
}

// --- parameter sets -------------------------------------------------------------------------------------

namespace {

// Writes a parameter set file and returns its path, so that the call can be handed straight to the
// queue of dialog answers. The description goes through the fixed text of 100 characters that the
// file format takes.
std::string WriteSet(const std::string& path, nv2::ParameterRecord r, const char* description = "a test set")
{
    nv2::CFixedText<100> text;
    text = description;
    WriteAll(path, nv2::BuildParameterSetFile(text, r));
    return path;
}

}  // namespace

TEST_F(CProcessTest, LoadParamsMeasuresTheLevelsTakesTheSnapshotAndNamesTheSet)
{
    CFrmProcess* f = StartOn(200, 100, 300);
    ASSERT_NE(f, nullptr);
    CProgram& p = Program();
    nv2::ParameterRecord set = Explicit(p.Session.CurrentParams);
    set.ThreshLevel = 99;
    set.MirrorOn = -1;
    set.HistEqOn = 0;
    const std::string path = WriteSet(data.File("MyWood.prm"), set);
    // The next file dialog takes this path as the user's choice; LoadParams asks for it itself.
    answers.push_back(path);
    const int runs = f->ProcessRuns();
    f->LoadParams();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Open Engraving Parameters File");
    // The name is the file's own, without folder and extension and in lower case: MyWood.prm
    // becomes mywood.
    EXPECT_EQ(p.Session.ParamSetName, "mywood");
    EXPECT_TRUE(f->Ctl<CSSPanel>("pnlStatMat")->Caption().endsWith(QStringLiteral("  --  mywood")));
    // The set's levels were made image dependent by the load and measured here.
    EXPECT_GE(p.Session.CurrentParams.Levels(1), 0);
    EXPECT_EQ(p.Session.CurrentParams.ThreshLevel, 99);
    EXPECT_EQ(f->Engine().Work.MirrorFlag, -1);
    // The snapshot must be taken after the levels are measured. Taken before, it would still hold
    // open levels, and the first collection would report a change nobody made.
    EXPECT_FALSE(ParamsDiffer(f->State().SavedParams, p.Session.CurrentParams));
    EXPECT_EQ(f->ParamsChanged(), 0);
    EXPECT_EQ(f->ProcessRuns(), runs + 1);
    EXPECT_EQ(f->State().FirstStage, 1);
    // The set is on top of the recent list in the File menu.
    ASSERT_GE(f->State().ParamMenuCount, 1);
    EXPECT_EQ(f->ParamMenu().Item(1)->text(), QString::fromStdString("1. " + path));
}

TEST_F(CProcessTest, ARecentEntryLoadsItsTrimmedPath)
{
    CProgram& p = Program();
    const std::string first = WriteSet(data.File("first.prm"), p.Session.CurrentParams);
    nv2::ParameterRecord other = p.Session.CurrentParams;
    other.ThreshLevel = 17;
    const std::string second = WriteSet(data.File("second.prm"), other);
    const std::string third = WriteSet(data.File("third.prm"), p.Session.CurrentParams);
    // The list order differs from the order in which the files were written, and only the second
    // file has the threshold 17, so loading a wrong entry shows in the name, the path and the
    // value.
    p.Session.RecentParams = {first, third, second};
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->State().ParamMenuCount, 3);
    // The blanks after the path imitate a padded menu text. The path that is loaded must have lost
    // both the number in front and these blanks.
    f->ParamMenu().Item(3)->setText(QString::fromStdString("3. " + second + "  "));
    f->ParamMenu().Item(3)->trigger();
    EXPECT_EQ(p.Session.ParamSetName, "second");
    EXPECT_EQ(p.Session.ParamSetPath, second);
    EXPECT_EQ(p.Session.CurrentParams.ThreshLevel, 17);
}

TEST_F(CProcessTest, AnEmptySetIsReportedAndKept)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    CProgram& p = Program();
    const std::string empty = data.File("empty.prm");
    // The file exists but has a length of 0, which is reported in the same way as a missing one.
    WriteAll(empty, std::vector<std::uint8_t>());
    p.Session.ParamSetName = "before";
    const nv2::ParameterRecord before = p.Session.CurrentParams;
    const int runs = f->ProcessRuns();
    CMsgBoxScript script {IDOK};
    answers.push_back(empty);
    f->LoadParams();
    ASSERT_EQ(script.Calls().size(), 1u);
    EXPECT_EQ(script.Calls()[0].caption, "Selected Parameter Set File No Longer Exists");
    // Reporting the set must not delete its file.
    EXPECT_TRUE(std::filesystem::exists(empty));
    EXPECT_EQ(p.Session.ParamSetName, "before");
    EXPECT_TRUE(p.Session.CurrentParams == before);
    EXPECT_EQ(f->ProcessRuns(), runs);
    // Cancel in the dialog changes nothing either.
    f->LoadParams();
    // The one queued answer was used by the first call, so the dialog of the second returned
    // without a choice.
    EXPECT_EQ(f->ProcessRuns(), runs);
}

TEST_F(CProcessTest, RestoreReturnsTheLoadedValues)
{
    CFrmProcess* f = StartOn(200, 100, 300);
    ASSERT_NE(f, nullptr);
    CProgram& p = Program();
    nv2::ParameterRecord set = Explicit(p.Session.CurrentParams);
    set.Polarity = 0;
    set.MirrorOn = 0;
    answers.push_back(WriteSet(data.File("loaded.prm"), set));
    f->LoadParams();
    // Taken after the load, so it holds the measured levels and not the open ones from the file;
    // Restore has to bring back exactly this record.
    const nv2::ParameterRecord asLoaded = p.Session.CurrentParams;
    std::int16_t levels[3];
    std::copy(f->Engine().Tone.Levels, f->Engine().Tone.Levels + 3, levels);
    // Changes in the window...
    nv2::CEngineState& e = f->Engine();
    // Written straight into the engine, so the record does not know of these changes and Restore
    // cannot just compare the record with its snapshot.
    e.Tone.Levels[0] = 77;
    e.Work.MirrorFlag = -1;
    e.Work.PolarityByte = 255;
    const int runs = f->ProcessRuns();
    f->Restore();
    // ...go back to the set as loaded, levels as measured at load time.
    EXPECT_TRUE(std::equal(levels, levels + 3, e.Tone.Levels));
    EXPECT_EQ(e.Work.MirrorFlag, 0);
    EXPECT_EQ(e.Work.PolarityByte, 0);
    EXPECT_TRUE(p.Session.CurrentParams == asLoaded);
    EXPECT_EQ(p.Session.ParamSetName, "loaded");
    EXPECT_EQ(f->ProcessRuns(), runs + 1);
    // Collecting right after the restore must find nothing, which shows that controls, engine and
    // snapshot agree again.
    f->UpdateProcessD();
    EXPECT_EQ(f->ParamsChanged(), 0);
}

TEST_F(CProcessTest, SaveParamsCollectsAndSnapshotsEvenWhenCancelled)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    CProgram& p = Program();
    p.Session.ParamSetName = "kept";
    // One step off the collected value is enough to count as a change, so the collection inside
    // SaveParams clears the name.
    f->Engine().Tone.Levels[2] = static_cast<std::int16_t>(f->Engine().Tone.Levels[2] - 1);
    f->SaveParams();   // no answer: the dialog is cancelled
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(p.Session.ParamSetName, "");
    EXPECT_EQ(p.Session.CurrentParams.Levels(3), f->Engine().Tone.Levels[2]);
    // The name is gone, so a change was found; the flag is nevertheless 0 because the snapshot was
    // renewed after the collection, although the dialog was cancelled.
    EXPECT_EQ(f->ParamsChanged(), 0);
}

TEST_F(CProcessTest, LastSessionsParametersAreApplied)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    CProgram& p = Program();
    // With no answers scripted, the check that follows the load relies on none being needed: the
    // last session's values are applied without a question.
    CMsgBoxScript script;
    const int runs = f->ProcessRuns();
    f->LastParams();
    EXPECT_EQ(f->ProcessRuns(), runs + 1);
    EXPECT_GE(p.Session.CurrentParams.Levels(1), 0);
    EXPECT_FALSE(ParamsDiffer(f->State().SavedParams, p.Session.CurrentParams));
    EXPECT_TRUE(f->Ctl<CSSPanel>("pnlStatMat")->Caption().startsWith(QStringLiteral(" Material:  ")));
}

// --- leaving ------------------------------------------------------------------------------------------

TEST_F(CProcessTest, ProceedCollectsTheControlsBeforeTheResultsWindowLoads)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    // The window may be deleted while it leaves; the guard turns null then, where f would dangle.
    QPointer<CFrmProcess> guard(f);
    CProgram& p = Program();
    // Set in the engine only, so it can reach the record through a collection and in no other way.
    f->Engine().Tone.Levels[0] = 5;
    bool collected = false, freed = false;
    CMsgBoxScript script;
    // Starts at -1 so that the 0 expected below proves that the commands in the loader were really
    // issued.
    int runsWhileLeaving = -1;
    SetWindowLoader(MainWindow::Results, [&]() -> CForm* {
        // Seen from inside the loader, the record must already be collected, since the results
        // window reads it, and the pipeline must already be released.
        collected = p.Session.CurrentParams.Levels(1) == 5;
        freed = guard && !guard->HasPipeline();
        // Commands of the window on its way out do nothing.
        if (guard) {
            const int runs = guard->ProcessRuns();
            guard->ExitCommand();
            guard->Restore();
            guard->Proceed();
            runsWhileLeaving = guard->ProcessRuns() - runs;
        }
        return nullptr;
    });
    f->Proceed();
    EXPECT_TRUE(collected);
    EXPECT_TRUE(freed);
    EXPECT_EQ(runsWhileLeaving, 0);
    EXPECT_EQ(script.Calls().size(), 0u);
    EXPECT_EQ(ends, 0);
    RunDeferredDeletes();
    // Either outcome will do: the window is deleted, or it still exists but is unloaded.
    EXPECT_TRUE(!guard || !guard->IsLoaded());
}

TEST_F(CProcessTest, ExitAsksAndNoKeepsEverything)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    CProgram& p = Program();
    const nv2::ParameterRecord before = p.Session.CurrentParams;
    f->Engine().Tone.Levels[0] = 9;
    {
        // Two refusals are scripted, one for the command and one for the close box.
        CMsgBoxScript script {IDNO, IDNO};
        f->ExitCommand();
        f->close();   // the close box is Exit, once the refused close has returned
        DoEvents();
        ASSERT_EQ(script.Calls().size(), 2u);
        for (const auto& call : script.Calls()) {
            EXPECT_EQ(call.text, "Do you really want to EXIT the Norvalith Program?");
            EXPECT_EQ(call.caption, "Are You Sure You Want to EXIT?");
        }
    }
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(f->IsLoaded());
    EXPECT_TRUE(f->HasPipeline());
    EXPECT_TRUE(f->Clock().Enabled());
    // The engine's level was moved to 9, yet the record is untouched: a refused exit must not
    // collect the controls.
    EXPECT_TRUE(p.Session.CurrentParams == before);
}

TEST_F(CProcessTest, MinimisedMessagesExitAtOnceWithTheWindowsSettings)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    CProgram& p = Program();
    p.Session.MinimizeMessages = -1;
    f->Engine().Tone.Levels[0] = 9;
    CMsgBoxScript script;
    f->ExitCommand();
    EXPECT_EQ(script.Calls().size(), 0u);
    EXPECT_EQ(ends, 1);
    // Without a question the exit still collects first, so the moved level reaches the record
    // before the program ends.
    EXPECT_EQ(p.Session.CurrentParams.Levels(1), 9);
    EXPECT_TRUE(ProgramEnding());
}

TEST_F(CProcessTest, HelpMenuItems)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->MenuItem("mnuHelpItem", 2)->text(), QStringLiteral("\"Interactive Process\" Window"));
    EXPECT_EQ(f->MenuItem("mnuHelpItem", 6)->text(), QStringLiteral("About Norvalith"));
    f->MenuItem("mnuHelpItem", 2)->trigger();
    // Triggered in the order 2, 1, so the first recorded call is the topic of this window and the
    // second comes from item 1.
    f->MenuItem("mnuHelpItem", 1)->trigger();
    ASSERT_EQ(help.calls.size(), 2u);
    EXPECT_EQ(help.calls[0].request, HelpRequest::Topic);
    EXPECT_EQ(help.calls[0].number, 120);
    EXPECT_EQ(help.calls[1].number, 1);
    // The clock stands still while the about box is open.
    bool clockWhileOpen = true;
    // The callback runs while the box is open: it reads the clock's state and then presses OK,
    // which closes the box again.
    WhenShown("frmAboutNV", [&](CForm* box) {
        clockWhileOpen = f->Clock().Enabled();
        box->Ctl<CSSCommand>("cmdOK")->SetValue(true);
    });
    f->MenuItem("mnuHelpItem", 6)->trigger();
    // The variable began as true, so this also fails if the box was not shown at all.
    EXPECT_FALSE(clockWhileOpen);
    EXPECT_TRUE(f->Clock().Enabled());
}

TEST_F(CProcessTest, ClockTickIsDroppedWhileBusyAndHideInfoShowsTheMachine)
{
    // A fixed time of 14:07 makes the caption predictable: 02:07 PM on the twelve-hour clock.
    CScopedFormsClock clock([] { return CFormsDateTime {2024, 3, 5, 14, 7, 0, 0}; });
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    auto* time = f->Ctl<CSSPanel>("pnlStatTime");
    time->SetCaption(QString());
    // The flag is shared by the whole program, so it is put back to 0 before the second tick; the
    // emptied caption shows whether a tick wrote anything.
    BusyFlag = -1;
    f->ClockTick();
    EXPECT_TRUE(time->Caption().isEmpty());
    BusyFlag = 0;
    f->ClockTick();
    EXPECT_EQ(time->Caption().trimmed(), QStringLiteral("02:07 PM"));
    f->Control("pnlInfo")->show();
    f->SetCurrentPanel(3);
    f->HideInfo();
    EXPECT_FALSE(f->Control("pnlInfo")->isVisibleTo(f));
    EXPECT_TRUE(f->Control("pnlMachine")->isVisibleTo(f));
}

TEST_F(CProcessTest, ForeignValuesAreHeldWithinTheListsAndBars)
{
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    CProgram& p = Program();
    nv2::MachineRecord& m = p.Session.CurrentMachine;
    m.DpiIndex = 9;     // beyond the machine's two resolutions
    m.LensIndex = 4;    // beyond its one lens
    nv2::ParameterRecord& r = p.Session.CurrentParams;
    // Pattern elements have their own limits; this 9 is held at 5.
    r.PatternParams(1) = 9;
    // Values no bar can hold, as a damaged or foreign file may bring them.
    r.SmoothExtent = 500;
    r.ThreshLevel = 999;
    r.FocusX = -300;
    r.PowerPercent = 250.0f;
    f->ParamsToControls();
    EXPECT_EQ(m.DpiIndex, 2);
    EXPECT_EQ(m.LensIndex, 1);
    // Index 9 is pulled back to 2, the last resolution, which is 300 dpi; index 4 falls back in
    // the same way to the one lens.
    EXPECT_EQ(f->Engine().Laser.Engraver.EngraverDpi, 300.0f);
    EXPECT_EQ(f->Engine().Laser.Engraver.EngraverLens, 0.005f);
    EXPECT_EQ(f->Engine().Work.PatternParams[0], 5);
    // Every bar the window has holds a value within its range.
    for (QWidget* w : f->Controls())
        if (auto* bar = qobject_cast<CFormScrollBar*>(w)) {
            // The ends are sorted before comparing, so the check also holds for a bar whose Min is
            // the larger of the two.
            EXPECT_GE(bar->Value(), std::min(bar->Min(), bar->Max())) << CForm::ControlName(w);
            EXPECT_LE(bar->Value(), std::max(bar->Min(), bar->Max())) << CForm::ControlName(w);
        }
    f->UpdateProcessD();
    // The collection writes what the bars could hold, so the record is repaired for good: 500
    // becomes 100, 999 becomes 255, -300 becomes -100 and 250 % becomes 100 %.
    EXPECT_EQ(r.SmoothExtent, 100);
    EXPECT_EQ(r.ThreshLevel, 255);
    EXPECT_EQ(r.FocusX, -100);
    EXPECT_EQ(r.PowerPercent, 100.0f);
    EXPECT_EQ(r.EngraveDpi, 300);
    EXPECT_EQ(r.LensSpot, 0.005f);
}

TEST_F(CProcessTest, TheMaterialPanelShowsTheSetsName)
{
    CProgram& p = Program();
    // Set before the start, because the panel's line is put together while the window loads.
    p.Session.ParamSetName = "mywood";
    CFrmProcess* f = StartOn();
    ASSERT_NE(f, nullptr);
    auto* panel = f->Ctl<CSSPanel>("pnlStatMat");
    const QString line = panel->Caption();
    EXPECT_TRUE(line.startsWith(QStringLiteral(" Material:  "))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("  --  mywood"))) << line.toStdString();
    // A click never switches to the machine line on this window.
    panel->SetCaption(QString());
    emit panel->Click();
    // The caption was emptied before the click, so finding the same line again proves that the
    // click rewrote it.
    EXPECT_EQ(panel->Caption(), line);
}
