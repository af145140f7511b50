// The session window's panes: layout rules, the lower panel and toolbar
// states, fit rectangles, pane-to-image maps, display rectangles and the
// status-pane texts.
#include "SessionFixtures.h"

#include "CView.h"

namespace {

bool Same(const CNvRect& a, const CNvRect& b) { return a == b; }

::testing::AssertionResult RectIs(const CNvRect& r, int l, int t, int rt, int b)
{
    // Compares all four edges and, on failure, prints both rectangles, which a bare EXPECT_TRUE on
    // the comparison would not do.
    if (Same(r, CNvRect{l, t, rt, b})) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom
                                         << ") instead of (" << l << ", " << t << ", " << rt << ", " << b << ")";
}

// A 32-bit image of the size, for "has pixels".
void MakeImage(CDibImage& image, int width, int height)
{
    // A failed ASSERT in a helper returns from the helper alone, so the test that called it runs
    // on with an empty image. No pixel data is passed in; callers rely on the size, not on the
    // content.
    BmpInfoHeader info;
    info.width = width;
    info.height = height;
    info.bitCount = 32;
    ASSERT_TRUE(image.Create(info, nullptr));
}

using Panes = SessionTest;

}  // namespace

TEST(SessionFit, FitRectangles)
{
    // The smaller of the two ratios decides and the rest is split evenly. For 1000 x 4000 in 400 x
    // 300 that is 0.075: 75 pixels wide, starting at (400 - 75) / 2 = 162 after dropping the half.
    // 100000 x 10 gives a height of 0.04, cut to 0, and the scale is then reported as 0, not
    // 0.004.
    const struct {
        const char* what;
        CNvRect pane;
        int width, height;
        CNvRect fit;
        double scale;
    } cases[] = {
        {"wide image", {0, 0, 400, 300}, 4000, 1000, {0, 100, 400, 200}, 0.1},
        {"tall image", {0, 0, 400, 300}, 1000, 4000, {162, 0, 237, 300}, 0.075},
        {"equal aspect: the pane itself", {3, 4, 403, 304}, 800, 600, {3, 4, 403, 304}, 0.5},
        {"image smaller than the pane is enlarged", {0, 0, 600, 400}, 30, 10, {0, 100, 600, 300}, 20.0},
        {"a line of an image fits as an empty row", {0, 0, 400, 300}, 100000, 10, {0, 150, 400, 150}, 0.0},
        {"empty pane", {0, 0, 0, 300}, 100, 100, {0, 0, 0, 0}, 0.0},
        {"pane without height", {0, 0, 400, 0}, 100, 100, {0, 0, 0, 0}, 0.0},
        {"inverted pane", {400, 300, 0, 0}, 100, 100, {0, 0, 0, 0}, 0.0},
        {"no image width", {0, 0, 400, 300}, 0, 100, {0, 0, 0, 0}, 0.0},
        {"no image height", {0, 0, 400, 300}, 100, 0, {0, 0, 0, 0}, 0.0},
        {"negative image size", {0, 0, 400, 300}, -5, 100, {0, 0, 0, 0}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at an impossible value, so the cases that expect 0.0 also prove that the function
        // writes the scale when it has nothing to fit.
        double scale = -1.0;
        const CNvRect fit = CSessionPanes::CalcFitRect(c.pane, c.width, c.height, scale);
        EXPECT_TRUE(RectIs(fit, c.fit.left, c.fit.top, c.fit.right, c.fit.bottom));
        EXPECT_DOUBLE_EQ(scale, c.scale);
    }
}

TEST_F(Panes, LayoutRules)
{
    m_ui.hasSessionWindow = true;
    // The image row gets the client height less the panel, 209 or 296, or less 5 when the panel is
    // hidden, but not under a third of the height nor under 20. At 313 both come to 104; at 229
    // the third, 76, beats the 20 left over; at 40 the third is 13, so 20 holds. A split column is
    // half the width less 5: 1001 gives 500 - 5 = 495, and 6 gives -2, raised to 1.
    const struct {
        const char* what;
        int width, height, panel, hide, split;
        int row, column;
    } cases[] = {
        {"information panel", 1000, 700, 0, 0, 0, 700 - 209, 1000},
        {"parameter summary", 1000, 700, 1, 0, 0, 700 - 209, 1000},
        {"interactive panel", 1000, 700, 2, 0, 0, 700 - 296, 1000},
        {"hidden panel: height less 5 whatever the type", 1000, 700, 2, 1, 0, 695, 1000},
        {"hidden panel, information type", 1000, 700, 0, 1, 0, 695, 1000},
        {"split: half less 5", 1001, 700, 0, 0, 1, 491, 495},
        {"panel leaving a third of the rows", 1000, 313, 0, 0, 0, 104, 1000},
        {"panel leaving a row more than a third", 1000, 314, 0, 0, 0, 105, 1000},
        {"short window: a third for the images, the panel scrolls", 1000, 229, 0, 0, 0, 76, 1000},
        {"interactive panel in a short window", 1000, 320, 2, 0, 0, 106, 1000},
        {"panel taller than the window", 1000, 100, 2, 0, 0, 33, 1000},
        {"window of a few rows: at least 20", 1000, 40, 0, 0, 0, 20, 1000},
        {"tiny split window: column at least 1", 6, 100, 0, 1, 1, 95, 1},
        {"panel type outside the three takes the first height", 1000, 700, 9, 0, 0, 700 - 209, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.clientWidth = c.width;
        m_ui.clientHeight = c.height;
        m_doc->m_nLowerPanel = c.panel;
        m_doc->m_bHideLowerPanel = c.hide;
        m_doc->m_bSplitWindow = c.split;
        m_doc->LayoutPanes(false);
        EXPECT_EQ(m_ui.row, c.row);
        // The minimum sizes handed to the splitter are the same in each case; they do not depend
        // on the panel or the window size.
        EXPECT_EQ(m_ui.rowMin, 20);
        EXPECT_EQ(m_ui.column, c.column);
        EXPECT_EQ(m_ui.columnMin, 5);
        // Both pane rectangles are taken from the views.
        EXPECT_TRUE(Same(m_doc->m_panes.m_rcPane[0], m_ui.paneRect[0]));
        // The views' real rectangles are read back after the splitter has moved them. The session
        // does not work them out from row and column, so it agrees with what the window actually
        // did.
        EXPECT_TRUE(Same(m_doc->m_panes.m_rcPane[1], m_ui.paneRect[1]));
    }
}

TEST_F(Panes, LayoutWithoutWindowOrSecondPane)
{
    // A recognisable rectangle: if it is still there at the end, the layout did not write to a
    // pane that has no view.
    m_doc->m_panes.m_rcPane[1] = CNvRect{1, 2, 3, 4};
    m_doc->LayoutPanes(true);
    EXPECT_EQ(m_ui.splitterCalls, 0);

    m_ui.hasSessionWindow = true;
    m_ui.clientWidth = 800;
    m_ui.clientHeight = 600;
    m_ui.paneExists[1] = false;
    m_doc->LayoutPanes(true);
    EXPECT_EQ(m_ui.splitterCalls, 1);
    // 600 less the information panel's 209 leaves 391 rows, and without a split the pane has the
    // full width of 800.
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcPane[0], 0, 0, 800, 391));
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcPane[1], 1, 2, 3, 4));
}

// Follows SetLowerPanel through the panel switch, the new layout and the toolbar. It needs a
// session window and one of the three known panel types; otherwise it returns false and leaves
// things as they are.
TEST_F(Panes, LowerPanelKeepsZoomSliderAndSetsToolbar)
{
    EXPECT_FALSE(m_doc->SetLowerPanel(NV_PANEL_SUMMARY));       // no session window
    EXPECT_TRUE(m_ui.switchedPanels.empty());

    m_ui.hasSessionWindow = true;
    m_ui.clientWidth = 1000;
    m_ui.clientHeight = 700;
    // A value that is not the default 5, so that a panel switch which resets the slider shows up
    // below.
    m_doc->m_panes.m_nZoomSliderPos = 37;
    m_doc->m_bSplitWindow = 0;
    m_doc->m_bInteractive = 1;
    ASSERT_TRUE(m_doc->SetLowerPanel(NV_PANEL_INTERACTIVE));
    EXPECT_EQ(m_ui.switchedPanels, std::vector<int>{NV_PANEL_INTERACTIVE});
    EXPECT_EQ(m_doc->m_nLowerPanel, NV_PANEL_INTERACTIVE);
    EXPECT_EQ(m_doc->m_panes.m_nZoomSliderPos, 37);
    // These buttons act on the second pane, which is not visible without a split, so they are
    // hidden with it.
    for (int id : {NvCmd::Pane2Original, NvCmd::Pane2Gray, NvCmd::Pane2Engraved, NvCmd::Pane2Simulated,
                   NvCmd::Pane2Cycle})
        EXPECT_FALSE(m_ui.toolbarShown.at(id)) << id;
    EXPECT_TRUE(m_ui.toolbarShown.at(NvCmd::Preview));
    EXPECT_EQ(m_ui.relayouts, 1);                 // the first pane changed size
    // 700 less the interactive panel's 296 leaves 404 rows.
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcPane[0], 0, 0, 1000, 404));

    // Same size again: no relayout; split shows the second pane's buttons,
    // Interactive Mode off hides Preview.
    m_doc->m_bSplitWindow = 1;
    // Turned off while the interactive panel stays chosen, which shows that the Preview button
    // goes by the mode and not by the panel.
    m_doc->m_bInteractive = 0;
    m_ui.clientWidth = 1000;
    ASSERT_TRUE(m_doc->SetLowerPanel(NV_PANEL_INTERACTIVE));
    EXPECT_EQ(m_ui.relayouts, 2);                 // split halves the first pane
    ASSERT_TRUE(m_doc->SetLowerPanel(NV_PANEL_INTERACTIVE));
    // Panel, split and window size are as in the call before, so the first pane's rectangle is
    // unchanged and the images are not fitted again. Refitting reads image data, so a needless one
    // costs time.
    EXPECT_EQ(m_ui.relayouts, 2);
    EXPECT_TRUE(m_ui.toolbarShown.at(NvCmd::Pane2Cycle));
    EXPECT_FALSE(m_ui.toolbarShown.at(NvCmd::Preview));

    // Image Info and Parameter Info.
    m_doc->OnImageInfo();
    EXPECT_EQ(m_doc->m_nLowerPanel, NV_PANEL_INFO);
    // The same command leads to two panels: the summary outside Interactive Mode and the
    // interactive panel within it.
    m_doc->OnParameterInfo();
    EXPECT_EQ(m_doc->m_nLowerPanel, NV_PANEL_SUMMARY);
    m_doc->m_bInteractive = 1;
    m_doc->OnParameterInfo();
    EXPECT_EQ(m_doc->m_nLowerPanel, NV_PANEL_INTERACTIVE);

    // An unknown type is refused here and the current panel stays, whereas LayoutPanes, given such
    // a type in the field, falls back to the first height.
    EXPECT_FALSE(m_doc->SetLowerPanel(3));
    EXPECT_EQ(m_doc->m_nLowerPanel, NV_PANEL_INTERACTIVE);
}

TEST_F(Panes, ToolbarMirrorsInteractiveModeAndSplitWindow)
{
    // Without the main window's buttons nothing changes.
    m_doc->m_bInteractive = 0;
    // The mode and its button go together: when there is no button to set, the mode is not changed
    // either, so the two cannot drift apart.
    m_doc->SetInteractiveMode(1);
    EXPECT_EQ(m_doc->m_bInteractive, 0);

    m_ui.hasMainWindow = true;
    m_doc->SetInteractiveMode(1);
    EXPECT_EQ(m_doc->m_bInteractive, 1);
    EXPECT_EQ(m_ui.primaryChecks[NvCmd::InteractiveMode], 1);

    // Needed from here on, because changing the split also lays out the panes and updates the
    // session window's toolbar.
    m_ui.hasSessionWindow = true;
    m_doc->SetSplitWindow(1);
    EXPECT_EQ(m_doc->m_bSplitWindow, 1);
    EXPECT_EQ(m_ui.primaryChecks[NvCmd::SplitWindow], 1);
    EXPECT_TRUE(m_ui.toolbarShown.at(NvCmd::Pane2Engraved));
    m_doc->SetSplitWindow(0);
    EXPECT_EQ(m_doc->m_bSplitWindow, 0);
    EXPECT_FALSE(m_ui.toolbarShown.at(NvCmd::Pane2Engraved));
}

TEST_F(Panes, PaneMapAndClipping)
{
    // A 4000 x 1000 image fitted into a 400 x 300 pane: 400 x 100 at its
    // centre, 10 image pixels per pane pixel.
    m_doc->m_nWidth = 4000;
    m_doc->m_nHeight = 1000;
    // Scale is image extent over pane extent, 4000 / 400 and 1000 / 100, both 10. The offset puts
    // the fit rectangle's corner on the image's corner: 0 - 100 * 10 = -1000 vertically. The array
    // interleaves the panes, so even entries belong to pane 0 and odd ones to pane 1.
    m_doc->m_panes.SetPaneMap(0, CNvRect{0, 0, 4000, 1000}, CNvRect{0, 100, 400, 200});
    EXPECT_EQ(m_doc->m_panes.m_paneMap[0], 10.0f);        // sx of pane 0
    EXPECT_EQ(m_doc->m_panes.m_paneMap[2], 0.0f);         // ox
    EXPECT_EQ(m_doc->m_panes.m_paneMap[4], 10.0f);        // sy
    EXPECT_EQ(m_doc->m_panes.m_paneMap[6], -1000.0f);     // oy
    EXPECT_EQ(m_doc->m_panes.m_paneMap[1], 1.0f);         // pane 1 untouched
    const struct {
        CNvPoint in;
        bool clip;
        CNvPoint out;
    } cases[] = {
        {{0, 100}, true, {0, 0}},
        {{10, 150}, true, {100, 500}},
        {{399, 199}, true, {3990, 990}},
        {{400, 150}, true, {0, 0}},       // right edge of the image: outside
        {{200, 200}, true, {0, 0}},       // bottom edge
        {{200, 99}, true, {0, 0}},        // above
        {{400, 200}, false, {4000, 1000}},
        {{-1, 50}, false, {-10, -500}},
    };
    for (const auto& c : cases) {
        // The function overwrites the point it is given, so each case works on a copy.
        CNvPoint p = c.in;
        m_doc->PaneToImagePoint(0, p, c.clip);
        EXPECT_EQ(p.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_EQ(p.y, c.out.y) << c.in.x << "," << c.in.y;
    }

    // Rounding half away from zero: a map of scale 0.5 puts odd pane
    // coordinates on halves.
    m_doc->m_panes.SetPaneMap(1, CNvRect{0, 0, 100, 100}, CNvRect{0, 0, 200, 200});
    // Half of 1, 3, -1 and -3 is 0.5, 1.5, -0.5 and -1.5, expected as 1, 2, -1 and -2. Cutting off
    // would give 0, 1, 0 and -1, and rounding halves to even would give 0, 2, 0 and -2.
    CNvRect r{1, 3, -1, -3};
    m_doc->m_panes.PaneToImageRect(1, r);
    EXPECT_TRUE(RectIs(r, 1, 2, -1, -2));
    // An empty pane interval keeps scale 1 and offset 0.
    m_doc->m_panes.SetPaneMap(1, CNvRect{0, 0, 100, 100}, CNvRect{5, 5, 5, 5});
    // The map set just before had a scale of 0.5, so 1 shows that an empty interval puts the
    // neutral map in place and does not leave the old one standing.
    EXPECT_EQ(m_doc->m_panes.m_paneMap[1], 1.0f);
    EXPECT_EQ(m_doc->m_panes.m_paneMap[3], 0.0f);
    EXPECT_EQ(m_doc->m_panes.m_paneMap[5], 1.0f);
    EXPECT_EQ(m_doc->m_panes.m_paneMap[7], 0.0f);
}

TEST_F(Panes, FitSetsTheDisplayRectangleScaleAndMap)
{
    m_doc->m_nWidth = 3000;
    m_doc->m_nHeight = 2000;
    m_doc->m_panes.m_rcPane[0] = CNvRect{0, 0, 600, 400};
    // Narrower than the first pane on purpose. After fitting pane 0 both panes must hold pane 0's
    // rectangles, not ones worked out from this width.
    m_doc->m_panes.m_rcPane[1] = CNvRect{0, 0, 300, 400};
    // Without pixels in the original image the status text would show the raw cursor position and
    // not image coordinates.
    MakeImage(m_doc->m_images[NV_IMAGE_ORIGINAL], 600, 400);
    m_doc->m_panes.m_pPaneImage[0] = &m_doc->m_images[NV_IMAGE_ORIGINAL];
    m_doc->m_panes.m_ptCursor = CNvPoint{300, 200};
    m_doc->FitImageToPane(0, false);
    for (int p = 0; p < 2; ++p) {
        EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcZoom[p], 0, 0, 600, 400));
        EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcFit[p], 0, 0, 600, 400));
        EXPECT_NEAR(m_doc->m_panes.m_dPaneScale[p], 0.2, 1e-7);
        // Entries 0 and 1 are the horizontal scales of the two panes: 3000 / 600 = 5 image pixels
        // per pane pixel, the inverse of the 0.2 above.
        EXPECT_EQ(m_doc->m_panes.m_paneMap[p], 5.0f);
    }
    // The cursor (300, 200) times 5 gives (1500, 1000), so the map must be set before the status
    // text is made.
    EXPECT_EQ(m_ui.status[4], "(1500, 1000) - Scale: 0.200");
    EXPECT_EQ(m_ui.invalidated, std::vector<int>{0});

    // A zoom rectangle larger than the pane: the scale is its ratio to the
    // visible part.
    m_doc->SetPaneView(0, CNvRect{-150, -100, 750, 500}, nullptr, false);
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcFit[0], 0, 0, 600, 400));
    // The zoom rectangle is 900 wide and 600 of that lie in the pane: 900 / 600 = 1.5. Here the
    // scale relates to the visible part, whereas after a fit it relates to the image.
    EXPECT_DOUBLE_EQ(m_doc->m_panes.m_dPaneScale[0], 1.5);

    // A pane without size: nothing to divide by, the scale stays.
    m_doc->m_panes.m_rcPane[0] = CNvRect{};
    m_doc->FitImageToPane(0, false);
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcFit[0], 0, 0, 0, 0));
    // The fit rectangle is emptied but the last usable scale is kept.
    EXPECT_DOUBLE_EQ(m_doc->m_panes.m_dPaneScale[0], 1.5);

    // A pane without an image is not fitted.
    m_doc->m_panes.m_pPaneImage[1] = nullptr;
    // An odd rectangle as a marker; it must come through the call unchanged.
    m_doc->m_panes.m_rcZoom[1] = CNvRect{1, 1, 2, 2};
    m_doc->FitImageToPane(1, false);
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcZoom[1], 1, 1, 2, 2));
}

TEST_F(Panes, StatusPanes)
{
    m_doc->m_material.m_strName = "Cherry \xE9";        // Windows-1252 e acute
    m_doc->m_panes.m_ptCursor = CNvPoint{12, 34};
    m_doc->m_panes.m_dPaneScale[0] = 0.0756;
    m_doc->UpdateStatusPanes();
    // The name is held in Windows-1252 and turned into UTF-8 for the window, so the one byte E9
    // becomes the two bytes C3 A9.
    EXPECT_EQ(m_ui.status[3], "Cherry \xC3\xA9");
    // No original image: the cursor as it is.
    EXPECT_EQ(m_ui.status[4], "(12, 34) - Scale: 0.076");

    m_doc->m_bImported = 1;
    m_doc->m_strParamPath = "/Home/Me/Params/Walnut DEEP.NVP";
    m_doc->m_nWidth = 100;
    m_doc->m_nHeight = 50;
    // Half an image pixel per pane pixel, so the cursor (12, 34) becomes (6, 17). The mapping
    // takes effect now because the next line gives the original image pixels.
    m_doc->m_panes.SetPaneMap(0, CNvRect{0, 0, 100, 50}, CNvRect{0, 0, 200, 100});
    MakeImage(m_doc->m_images[NV_IMAGE_ORIGINAL], 200, 100);
    m_doc->UpdateStatusPanes();
    EXPECT_EQ(m_ui.status[3], "Cherry \xC3\xA9 ==> IMPORTED (walnut deep.nvp)");
    EXPECT_EQ(m_ui.status[4], "(6, 17) - Scale: 0.076");
    // 200 * 0.5 = 100 equals the image width, one past the last column, so the clipped position
    // (0, 0) is shown.
    m_doc->m_panes.m_ptCursor = CNvPoint{200, 10};        // right edge: outside the image
    m_doc->UpdateStatusPanes();
    EXPECT_EQ(m_ui.status[4], "(0, 0) - Scale: 0.076");
}

TEST_F(Panes, BitsPerPixelAndSizeTexts)
{
    CNVDoc& d = *m_doc;
    // No image yet: a plain 0 without a unit.
    EXPECT_EQ(d.GetSizeText(false), "0");
    d.m_nSourceBpp = 24;
    d.m_nWidth = 50000;
    d.m_nHeight = 50000;
    // 50000 * 50000 * 3 bytes is 7500000000, more than 32 bits hold, so the product has to be
    // formed in 64 bits. Divided by 1048576 it reads 7152.56 MB.
    d.m_nSourceBytes = CNVDoc::CalcSourceBytes(d.m_nWidth, d.m_nHeight, d.m_nSourceBpp);
    EXPECT_EQ(d.m_nSourceBytes, 7500000000LL);
    EXPECT_EQ(d.GetSizeText(false), "7152.56 MB");
    EXPECT_EQ(d.GetStoredFileSize(), 0xFFFFFFFFu);     // the 32-bit field saturates
    // Once an original file size is known it is returned in place of the computed size, and as it
    // fits into 32 bits it comes back unchanged.
    d.m_nOrigFileSize = 123456;
    EXPECT_EQ(d.GetStoredFileSize(), 123456u);

    // With true, the size is that of the image kind shown in the first pane: 8 bits for grayscale
    // make 2500000000 bytes, and 1 bit for the engraved image makes 312500000. With false the
    // source's 24 bits count whatever the pane shows.
    const struct {
        int kind;
        int bits;
        const char* text;
    } cases[] = {{NV_IMAGE_ORIGINAL, 24, "7152.56 MB"},
                 {NV_IMAGE_GRAY, 8, "2384.19 MB"},
                 {NV_IMAGE_ENGRAVED, 1, "298.02 MB"},
                 {NV_IMAGE_SIMULATED, 24, "7152.56 MB"}};
    for (const auto& c : cases) {
        d.m_panes.m_pPaneImage[0] = &d.m_images[c.kind];
        EXPECT_EQ(d.GetBitsPerPixel(true), c.bits) << c.kind;
        EXPECT_EQ(d.GetBitsPerPixel(false), 24) << c.kind;
        EXPECT_EQ(d.GetSizeText(true), c.text) << c.kind;
    }
    // With no image in the pane, true falls back to the source as well: 1000 * 3 * 4 = 12000
    // bytes, or 11.72 KB.
    d.m_panes.m_pPaneImage[0] = nullptr;
    d.m_nSourceBpp = 32;
    d.m_nWidth = 1000;
    d.m_nHeight = 3;
    EXPECT_EQ(d.GetSizeText(true), "11.72 KB");
    // 12 / 8 is cut to 1 byte before multiplying, so 7 * 3 * 1 = 21. Multiplying first would give
    // 31.
    EXPECT_EQ(CNVDoc::CalcSourceBytes(7, 3, 12), 21);    // bits per pixel / 8 first
    EXPECT_EQ(CNVDoc::CalcSourceBytes(0, 3, 24), 0);
}

TEST_F(Panes, DrawOriginPerPaneView)
{
    CView first, second;
    // The order of adding decides the pane: the first view gets slot 0, the second slot 1, and
    // GetDrawOrigin finds the rectangles by looking up the view.
    m_doc->AddImagePane(&first);
    m_doc->AddImagePane(&second);
    m_doc->m_panes.m_rcPane[0] = CNvRect{0, 0, 400, 300};
    m_doc->m_panes.m_rcFit[0] = CNvRect{162, 0, 237, 300};
    m_doc->m_panes.m_rcPane[1] = CNvRect{10, 20, 400, 300};
    m_doc->m_panes.m_rcFit[1] = CNvRect{15, 120, 300, 200};
    EXPECT_EQ(m_doc->m_panes.GetDrawOrigin(&first), (CNvPoint{162, 0}));
    // The origin is relative to the pane's own corner: 15 - 10 = 5 and 120 - 20 = 100. The first
    // pane starts at (0, 0), so it alone would not show whether the corner is subtracted.
    EXPECT_EQ(m_doc->m_panes.GetDrawOrigin(&second), (CNvPoint{5, 100}));
}

namespace {

// A 32-bit file of width x height: black left of splitX, white from there.
void WriteSplitImage(const std::string& path, int width, int height, int splitX, int bpp)
{
    CBmpFileImage image(path);
    ASSERT_TRUE(image.InitHeaderWithBlock(width, height, bpp, 96));
    // The pixel width follows bpp, which is 32 or 8 in these tests. All bytes of a pixel get the
    // same value, so reading one channel back is enough.
    const int bytes = bpp / 8;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.BlockRow(y);
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < bytes; ++b) row[x * bytes + b] = x < splitX ? 0 : 255;
    }
    ASSERT_TRUE(image.SaveFromMemory(path, 0));
}

// The lowest and highest channel-0 value of an image.
std::pair<int, int> Range(const CDibImage& image)
{
    // The bounds start crossed, so an empty image returns {255, 0} and cannot pass for one of the
    // ranges expected below. The image needs at least 8 bits per pixel, since the step is counted
    // in whole bytes.
    int lo = 255, hi = 0;
    const int bytes = image.BitsPerPixel() / 8;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const int v = image.Row(y)[x * bytes];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    return {lo, hi};
}

}  // namespace

// Takes a photo from the fitted view to a zoomed one and shows by the pixel values which part was
// read. The pane images hold just the visible region, so each change of view has to read the files
// again.
TEST_F(Panes, ZoomedViewReloadsTheVisibleRegionCentredInTheImage)
{
    // A 300 x 200 image (black left of x = 100) fitted into a 60 x 40 pane.
    m_doc->m_nWidth = 300;
    m_doc->m_nHeight = 200;
    m_doc->m_panes.m_rcPane[0] = CNvRect{0, 0, 60, 40};
    WriteSplitImage(m_doc->GetTempFilePath(TEMP_ORIGINAL), 300, 200, 100, 32);
    WriteSplitImage(m_doc->GetTempFilePath(TEMP_ENGRAVED8), 300, 200, 100, 8);
    MakeImage(m_doc->m_images[NV_IMAGE_ORIGINAL], 60, 40);
    m_doc->m_panes.m_pPaneImage[0] = &m_doc->m_images[NV_IMAGE_ORIGINAL];
    m_doc->FitImageToPane(0, false);
    EXPECT_NEAR(m_doc->m_panes.m_dPaneScale[0], 0.2, 1e-7);
    // A reference to the session's slot, so the later checks see what each reload puts there.
    CDibImage& original = m_doc->m_images[NV_IMAGE_ORIGINAL];
    ASSERT_EQ(original.Width(), 60);
    EXPECT_EQ(Range(original), (std::pair<int, int>{0, 255}));
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_GRAY].Width(), 60);
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_ENGRAVED].Height(), 40);
    EXPECT_TRUE(m_doc->m_images[NV_IMAGE_SIMULATED].IsEmpty());     // no simulated file

    // Zoom in 1.5 times around a point near the right edge: the visible
    // region moves right until it ends at the image's right edge, where the
    // image is white only.
    const CNvRect zoom{-15, -10, 75, 50};
    // Pane x 55 lies at image x 275 in the fitted view. The zoom shows 60 / 90 of the width, 200
    // pixels; centred on 275 they would run from 175 to 375, so the region is pushed back to 100
    // to 300.
    const CNvPoint point{55, 20};
    m_doc->SetPaneView(0, zoom, &point, false);
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcZoom[0], -15, -10, 75, 50));
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcFit[0], 0, 0, 60, 40));
    EXPECT_DOUBLE_EQ(m_doc->m_panes.m_dPaneScale[0], 1.5);
    CNvPoint left{0, 0}, right{60, 40};
    m_doc->PaneToImagePoint(0, left, false);
    m_doc->PaneToImagePoint(0, right, false);
    EXPECT_EQ(left.x, 100);
    EXPECT_EQ(right.x, 300);
    EXPECT_EQ(original.Width(), 60);
    // The region starts at x 100, exactly where the white begins. A region even a little further
    // left would bring in black and lower the minimum.
    EXPECT_EQ(Range(original), (std::pair<int, int>{255, 255}));
    EXPECT_EQ(Range(m_doc->m_images[NV_IMAGE_ENGRAVED]), (std::pair<int, int>{255, 255}));

    // A zoom rectangle wholly outside the pane: nothing visible, nothing
    // reloaded, the scale kept.
    m_doc->SetPaneView(0, CNvRect{100, 100, 190, 160}, nullptr, false);
    EXPECT_DOUBLE_EQ(m_doc->m_panes.m_dPaneScale[0], 1.5);
    EXPECT_EQ(Range(original), (std::pair<int, int>{255, 255}));
}

TEST_F(Panes, InteractiveViewPreviewsTheRegionAtFullResolution)
{
    m_doc->m_nWidth = 300;
    m_doc->m_nHeight = 200;
    m_doc->m_panes.m_rcPane[0] = CNvRect{0, 0, 60, 40};
    WriteSplitImage(m_doc->GetTempFilePath(TEMP_ORIGINAL), 300, 200, 100, 32);
    MakeImage(m_doc->m_images[NV_IMAGE_ORIGINAL], 60, 40);
    m_doc->m_panes.m_pPaneImage[0] = &m_doc->m_images[NV_IMAGE_ORIGINAL];
    m_doc->m_bInteractive = 1;
    // On, so that the checks below mean something: the preview must run without a progress window
    // and still leave the option as the user set it.
    m_doc->m_bShowProgress = 1;
    UseThresholdOnly(m_doc->m_params);

    // Fitting without the preview flag loads the region but previews nothing.
    m_doc->FitImageToPane(0, false);
    // The image has 60000 pixels, more than 16 times the pane's 2400, which is 38400. That it is
    // still read at full size rests on the session's minimum pixel budget, which this test leaves
    // at its default.
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_RESAMPLED].Width(), 300);     // the whole image, full size
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_ORIGINAL].Width(), 60);
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_GRAY].Height(), 40);
    // Without the preview flag the original and grayscale images are brought to pane size, but
    // nothing is engraved yet.
    EXPECT_TRUE(m_doc->m_images[NV_IMAGE_ENGRAVED].IsEmpty());

    // With it: the preview runs on the full-resolution region, without a
    // progress window, and its results are sized to the visible rectangle.
    m_doc->FitImageToPane(0, true);
    EXPECT_TRUE(m_ui.progressWindows.empty());
    EXPECT_EQ(m_doc->m_bShowProgress, 1);
    for (int k : {NV_IMAGE_ENGRAVED, NV_IMAGE_SIMULATED}) {
        EXPECT_EQ(m_doc->m_images[k].Width(), 60) << k;
        EXPECT_EQ(m_doc->m_images[k].Height(), 40) << k;
    }
    // Both black and white are left in the result, so the whole width was previewed and not just
    // one side of the split at x 100.
    EXPECT_EQ(Range(m_doc->m_images[NV_IMAGE_ENGRAVED]), (std::pair<int, int>{0, 255}));

    // Zoomed to the right part of the image: the region at full resolution
    // is 200 x 134 pixels, all white.
    const CNvPoint point{55, 20};
    m_doc->SetPaneView(0, CNvRect{-15, -10, 75, 50}, &point, true);
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_RESAMPLED].Width(), 200);
    // 40 / 60 of the image height of 200 is 133.3 rows, taken as 134 so that the partly visible
    // row is included. The width comes out even: 300 * 60 / 90 = 200.
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_RESAMPLED].Height(), 134);
    EXPECT_EQ(Range(m_doc->m_images[NV_IMAGE_ENGRAVED]), (std::pair<int, int>{255, 255}));
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_SIMULATED].Width(), 60);
}
