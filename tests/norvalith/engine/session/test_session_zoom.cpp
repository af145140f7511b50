// Zoom and pan of the image panes: the pane geometry after fits, zoom
// clicks, zoom-outs, re-centring and dragged rectangles, the limits of the
// zoom, and the guards of the arithmetic.
#include "SessionFixtures.h"

#include "CView.h"
#include "NvFormat.h"

namespace {

::testing::AssertionResult RectIs(const CNvRect& r, const CNvRect& e)
{
    if (r == e) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom
                                         << ") instead of (" << e.left << ", " << e.top << ", " << e.right << ", "
                                         << e.bottom << ")";
}

CNvPoint ToImage(const CNVDoc& doc, int x, int y)
{
    CNvPoint p{x, y};
    doc.PaneToImagePoint(0, p, false);
    return p;
}

// A 3000 x 2000 session image fitted into a 600 x 400 first pane (and a
// 300 x 400 second pane), with both pane views in place.
class Zoom : public SessionTest {
protected:
    Zoom()
    {
        m_doc->AddImagePane(&m_first);
        m_doc->AddImagePane(&m_second);
        m_doc->m_nWidth = 3000;
        m_doc->m_nHeight = 2000;
        m_doc->m_panes.m_rcPane[0] = CNvRect{0, 0, 600, 400};
        m_doc->m_panes.m_rcPane[1] = CNvRect{0, 0, 300, 400};
        MakeSessionImage(m_doc->m_images[NV_IMAGE_ORIGINAL], 600, 400);
        m_doc->m_panes.m_pPaneImage[0] = &m_doc->m_images[NV_IMAGE_ORIGINAL];
        m_doc->FitImageToPane(0, false);
    }

    void ExpectView(const CNvRect& zoom, const CNvRect& visible, double scale)
    {
        for (int p = 0; p < 2; ++p) {
            EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcZoom[p], zoom)) << "pane " << p;
            EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcFit[p], visible)) << "pane " << p;
            EXPECT_NEAR(m_doc->m_panes.m_dPaneScale[p], scale, 1e-6) << "pane " << p;
        }
    }

    CView m_first, m_second;
};

}  // namespace

TEST_F(Zoom, PaneGeometryTable)
{
    ExpectView({0, 0, 600, 400}, {0, 0, 600, 400}, 0.2);

    enum Op { In, Out, Centre, Drag };
    const struct {
        const char* what;
        Op op;
        CNvPoint cursor;
        CNvRect drag;
        double scaleBefore;        // < 0: as the previous step left it
        CNvRect zoom, visible;
        double scale;
    } steps[] = {
        {"zoom in at the centre: R 900 x 600, V the pane, scale R / V", In, {300, 200}, {}, -1,
         {-150, -100, 750, 500}, {0, 0, 600, 400}, 1.5},
        {"zoom out: each side in by an eighth", Out, {300, 200}, {}, -1,
         {-38, -25, 638, 425}, {0, 0, 600, 400}, 676.0 / 600.0},
        {"re-centre keeps the zoom", Centre, {100, 100}, {}, -1,
         {-38, -25, 638, 425}, {0, 0, 600, 400}, 676.0 / 600.0},
        {"at scale 30 it still zooms in", In, {300, 200}, {}, 30.0,
         {-207, -137, 807, 537}, {0, 0, 600, 400}, 1014.0 / 600.0},
        {"at scale 30.5 it does not", In, {300, 200}, {}, 30.5,
         {-207, -137, 807, 537}, {0, 0, 600, 400}, 30.5},
        {"a 9 x 6 drag does nothing", Drag, {0, 0}, {100, 100, 109, 106}, 1.0,
         {-207, -137, 807, 537}, {0, 0, 600, 400}, 1.0},
        {"a click (no drag) does nothing", Drag, {0, 0}, {100, 100, 100, 100}, 1.0,
         {-207, -137, 807, 537}, {0, 0, 600, 400}, 1.0},
        {"a flat drag does nothing", Drag, {0, 0}, {100, 100, 300, 100}, 1.0,
         {-207, -137, 807, 537}, {0, 0, 600, 400}, 1.0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        m_doc->m_panes.m_ptCursor = s.cursor;
        if (s.scaleBefore >= 0) m_doc->m_panes.m_dPaneScale[0] = m_doc->m_panes.m_dPaneScale[1] = s.scaleBefore;
        switch (s.op) {
        case In: m_doc->ZoomIn(&m_first); break;
        case Out: m_doc->ZoomOut(&m_first); break;
        case Centre: m_doc->CenterOnPoint(&m_first); break;
        case Drag: m_doc->ZoomToRect(&m_first, s.drag); break;
        }
        ExpectView(s.zoom, s.visible, s.scale);
    }
}

TEST_F(Zoom, ZoomClickCentresOnTheCursorAndShowsItOnce)
{
    // The click at (350, 220) is image point (1750, 1100); after the zoom
    // the visible region is centred there, so the pane's centre shows it.
    m_doc->m_panes.m_ptCursor = CNvPoint{350, 220};
    m_doc->ZoomIn(&m_first);
    const CNvPoint centre = ToImage(*m_doc, 300, 200);
    EXPECT_NEAR(centre.x, 1750, 1);
    EXPECT_NEAR(centre.y, 1100, 1);
    // The status bar shows the cursor converted once, through the new map.
    const CNvPoint shown = ToImage(*m_doc, 350, 220);
    EXPECT_EQ(m_ui.status[4], NvFormat("(%d, %d) - Scale: 1.500", shown.x, shown.y));

    // A click outside the zoom rectangle zooms around the previous centre.
    m_doc->ZoomOut(&m_first);
    m_doc->ZoomOut(&m_first);          // R now smaller than the pane
    const CNvRect zoom = m_doc->m_panes.m_rcZoom[0];
    ASSERT_GT(zoom.left, 0);
    const CNvPoint before = ToImage(*m_doc, (zoom.left + zoom.right) / 2, (zoom.top + zoom.bottom) / 2);
    m_doc->m_panes.m_ptCursor = CNvPoint{zoom.left - 5, 10};
    m_doc->ZoomIn(&m_first);
    const CNvRect after = m_doc->m_panes.m_rcZoom[0];
    const CNvPoint now = ToImage(*m_doc, (after.left + after.right) / 2, (after.top + after.bottom) / 2);
    EXPECT_NEAR(now.x, before.x, 2);
    EXPECT_NEAR(now.y, before.y, 2);
}

TEST_F(Zoom, ZoomOutStopsShrinkingBelowEightPixels)
{
    m_doc->m_panes.m_rcZoom[0] = CNvRect{100, 100, 107, 120};
    m_doc->m_panes.m_ptCursor = CNvPoint{103, 110};
    m_doc->ZoomOut(&m_first);
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcZoom[0], {100, 102, 107, 118}));    // 7 wide: only the height shrinks
}

TEST_F(Zoom, DragRectangles)
{
    const struct {
        const char* what;
        CNvRect drag;
        CNvRect zoom;
        CNvPoint centreInImage;     // where the pane's centre lands
    } cases[] = {
        // 150 x 100 has the view's aspect; the whole image is in view, so
        // s = 600 / 150 = 4 and R grows by 4 x its size.
        {"drag with the view's aspect", {100, 100, 250, 200}, {-1200, -800, 1800, 1200}, {875, 750}},
        {"the same drag from its other corner", {250, 200, 100, 100}, {-1200, -800, 1800, 1200}, {875, 750}},
        // 20 x 100 widens to 150 x 100 around its centre.
        {"a tall drag widens to the aspect", {100, 100, 120, 200}, {-1200, -800, 1800, 1200}, {550, 750}},
        // 300 x 60 grows to 300 x 200: s = 2. The centre is the drag's own
        // (150, 30), image (750, 150); the region stops at the top edge.
        {"a flat drag grows in height", {0, 0, 300, 60}, {-600, -400, 1200, 800}, {750, 333}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc->FitImageToPane(0, false);
        m_doc->ZoomToRect(&m_first, c.drag);
        EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcZoom[0], c.zoom));
        EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcFit[0], {0, 0, 600, 400}));
        const CNvPoint centre = ToImage(*m_doc, 300, 200);
        EXPECT_NEAR(centre.x, c.centreInImage.x, 1);
        EXPECT_NEAR(centre.y, c.centreInImage.y, 1);
    }

    // Zoomed in, the drag is measured against the visible part.
    m_doc->FitImageToPane(0, false);
    m_doc->m_panes.m_ptCursor = CNvPoint{300, 200};
    m_doc->ZoomIn(&m_first);                                    // R 900 x 600, V 600 x 400
    m_doc->ZoomToRect(&m_first, CNvRect{0, 0, 300, 200});       // s = 2
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcZoom[0], {-1050, -700, 1650, 1100}));

    // Too far: a factor above 30, or a scale above 30 already.
    const struct {
        const char* what;
        CNvRect drag;
        double scale;
    } refused[] = {
        {"factor 40", {100, 100, 115, 110}, 1.0},
        {"scale above 30", {0, 0, 300, 200}, 30.01},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        m_doc->FitImageToPane(0, false);
        m_doc->m_panes.m_dPaneScale[0] = c.scale;
        m_doc->ZoomToRect(&m_first, c.drag);
        EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcZoom[0], {0, 0, 600, 400}));
    }
}

TEST_F(Zoom, NothingToDivideByLeavesTheViewAlone)
{
    // The pane shrank to nothing under a zoom rectangle: the visible part
    // is empty, and no zoom divides by it.
    m_doc->m_panes.m_rcFit[0] = m_doc->m_panes.m_rcFit[1] = CNvRect{300, 200, 300, 200};
    m_doc->ZoomToRect(&m_first, CNvRect{100, 100, 250, 200});
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcZoom[0], {0, 0, 600, 400}));

    // A zoom rectangle without height: no aspect to take.
    m_doc->FitImageToPane(0, false);
    m_doc->m_panes.m_rcZoom[0] = CNvRect{0, 200, 600, 200};
    m_doc->ZoomToRect(&m_first, CNvRect{100, 100, 250, 200});
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcZoom[0], {0, 200, 600, 200}));

    // A pane without size: zooming in and re-centring keep the scale.
    m_doc->FitImageToPane(0, false);
    m_doc->m_panes.m_rcPane[0] = CNvRect{};
    m_doc->m_panes.m_ptCursor = CNvPoint{300, 200};
    m_doc->ZoomIn(&m_first);
    m_doc->CenterOnPoint(&m_first);
    EXPECT_NEAR(m_doc->m_panes.m_dPaneScale[0], 0.2, 1e-6);
    EXPECT_TRUE(RectIs(m_doc->m_panes.m_rcFit[0], {0, 0, 0, 0}));
}

TEST_F(Zoom, PanesWithoutAnImageIgnoreZoomAndTheSecondViewUsesTheSecondPane)
{
    // The second pane shows nothing: its view's zooms change nothing.
    m_doc->m_panes.m_ptCursor = CNvPoint{150, 200};
    for (int i = 0; i < 4; ++i) {
        if (i == 0) m_doc->ZoomIn(&m_second);
        if (i == 1) m_doc->ZoomOut(&m_second);
        if (i == 2) m_doc->CenterOnPoint(&m_second);
        if (i == 3) m_doc->ZoomToRect(&m_second, CNvRect{0, 0, 150, 100});
        ExpectView({0, 0, 600, 400}, {0, 0, 600, 400}, 0.2);
    }
    // An image without pixels is no image either.
    m_doc->m_panes.m_pPaneImage[1] = &m_doc->m_images[NV_IMAGE_SIMULATED];
    m_doc->ZoomIn(&m_second);
    ExpectView({0, 0, 600, 400}, {0, 0, 600, 400}, 0.2);

    // With an image, the second view zooms with the second pane's client
    // rectangle; both panes share the result.
    m_doc->m_panes.m_pPaneImage[1] = &m_doc->m_images[NV_IMAGE_ORIGINAL];
    m_doc->ZoomIn(&m_second);
    ExpectView({-150, -100, 750, 500}, {0, 0, 300, 400}, 3.0);
}

TEST_F(Zoom, InteractiveZoomPreviewsTheVisibleRegion)
{
    // A 300 x 200 photo in a 60 x 40 pane, Interactive Mode with a plain
    // threshold: zooming in previews the region at full resolution.
    m_doc->m_nWidth = 300;
    m_doc->m_nHeight = 200;
    m_doc->m_panes.m_rcPane[0] = CNvRect{0, 0, 60, 40};
    CBmpFileImage photo(m_doc->GetTempFilePath(TEMP_ORIGINAL));
    ASSERT_TRUE(photo.InitHeaderWithBlock(300, 200, 32, 96));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            for (int b = 0; b < 4; ++b) photo.BlockRow(y)[x * 4 + b] = static_cast<std::uint8_t>(x < 150 ? 40 : 220);
    ASSERT_TRUE(photo.SaveFromMemory());
    m_doc->m_bInteractive = 1;
    UseThresholdOnly(m_doc->m_params);
    m_doc->FitImageToPane(0, false);
    EXPECT_TRUE(m_doc->m_images[NV_IMAGE_ENGRAVED].IsEmpty());

    m_doc->m_panes.m_ptCursor = CNvPoint{50, 20};         // over the light half
    m_doc->ZoomIn(&m_first);
    const CDibImage& resampled = m_doc->m_images[NV_IMAGE_RESAMPLED];
    EXPECT_EQ(resampled.Width(), 200);             // 2/3 of the image, at full resolution
    EXPECT_EQ(resampled.Height(), 134);
    const CDibImage& engraved = m_doc->m_images[NV_IMAGE_ENGRAVED];
    ASSERT_EQ(engraved.Width(), 60);
    ASSERT_EQ(engraved.Height(), 40);
    // The region ends at the right edge; its right part is above the
    // threshold (white), its left part below it (black).
    EXPECT_EQ(engraved.Row(20)[59 * 4], 255);
    EXPECT_EQ(engraved.Row(20)[0], 0);
    EXPECT_TRUE(m_ui.progressWindows.empty());     // no progress window while zooming
}
