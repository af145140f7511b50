/*
 * Turns the mouse and check box events of the window's two preview pictures into zooms and
 * redraws. A press stores its position in the window's state, moves draw a square and store its
 * far corner, and the release either zooms to that square or can be taken as a click. Both ways
 * end in Magimg, which has PlanMagimg work out the new region, stores the plan, refills GrayIn and
 * reruns the preview. The check box handlers write their setting to the pipeline and the engine
 * alike and redraw from buffers already filled. Mouse and check box handlers return at once while
 * BusyFlag is -1.
 */
#include "ProcessViews.h"

#include "CEngineState.h"
#include "CFrmProcess.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CSSCheck.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "FormsScreen.h"
#include "PictureDrawing.h"
#include "ProcessControls.h"
#include "ProcessHelpTable.h"

#include <QAction>

#include <cmath>

using namespace nv2proc;

namespace {

const QColor kYellow(255, 255, 0);

}  // namespace

// The window is the QObject parent and so deletes this part. Connect looks up the controls and
// dereferences the two pictures, so they must exist before the part is made.
CProcessViews::CProcessViews(CFrmProcess& form) : QObject(&form), CProcessPart(form) { Connect(); }

void CProcessViews::Connect()
{
    CFrmProcess& f = Form();
    // The lambdas capture the pointer by value, so each picture's handlers keep their own view
    // after the loop has moved on.
    for (CPictureBox* view : {&Left(), &Right()}) {
        connect(view, &CPictureBox::MouseDown, this,
                [this, view](int b, int s, double x, double y) { ViewMouseDown(*view, b, s, x, y); });
        connect(view, &CPictureBox::MouseMove, this,
                [this, view](int b, int s, double x, double y) { ViewMouseMove(*view, b, s, x, y); });
        connect(view, &CPictureBox::MouseUp, this,
                [this, view](int b, int s, double x, double y) { ViewMouseUp(*view, b, s, x, y); });
    }
    connect(f.Ctl<CSSPanel>("pnlPic"), &CSSPanel::Click, this, [this] { PictureAreaClick(); });
    // The click's arguments are dropped because the handlers read the box themselves through
    // CheckValue, where -1 means on and 0 off.
    connect(f.Ctl<CSSCheck>("chkSynch"), &CSSCheck::Click, this, [this](short, bool) { SynchClick(); });
    connect(f.Ctl<CSSCheck>("chkBigPics"), &CSSCheck::Click, this, [this](short, bool) { BigPicsClick(); });
    connect(f.Ctl<CSSCheck>("chkBigQuality"), &CSSCheck::Click, this, [this](short, bool) { BigQualityClick(); });
    // The menu items set their check boxes, whose clicks do the work.
    connect(f.MenuItem("mnuSynch"), &QAction::triggered, this,
            [this](bool checked) { SetCheck(Form(), "chkSynch", checked ? -1 : 0); });
    connect(f.MenuItem("mnuBigPics"), &QAction::triggered, this,
            [this](bool checked) { SetCheck(Form(), "chkBigPics", checked ? -1 : 0); });
}

CPictureBox& CProcessViews::Left() const { return *Form().Ctl<CPictureBox>("picLeft"); }
CPictureBox& CProcessViews::Right() const { return *Form().Ctl<CPictureBox>("picRight"); }

bool CProcessViews::Synchronised() const
{
    // Without a pipeline the answer is false, so callers may ask before one exists.
    return Form().HasPipeline() && Form().Pipeline().View.Zoom.SynchViews == -1;
}

ViewScale CProcessViews::ScaleOf(const CPictureBox& view)
{
    return ViewScale {view.ScaleLeft(), view.ScaleTop(), view.ScaleWidth(), view.ScaleHeight()};
}

void CProcessViews::ArmContextHelp()
{
    nv2help::ArmContextHelp(Form(), nv2help::ProcessHelpTable());
}

// --- the zoom ----------------------------------------------------------------------------------------

bool CProcessViews::Magimg(int button, double x, double y, MagMode mode)
{
    CFrmProcess& f = Form();
    if (!f.HasPipeline()) return false;
    nv2::CPreviewPipeline& pipe = f.Pipeline();
    nv2::CEngineState& e = f.Engine();
    const ProcessFormState& s = f.State();
    MagimgRequest q;
    q.Zoom = pipe.View.RightViewRect;
    q.Button = button;
    q.X = x;
    q.Y = y;
    q.Mode = mode;
    q.DragStartX = s.DragStartX;
    q.DragEndX = s.DragEndX;
    q.ImageWidth = e.Input.ImageWidth;
    q.ImageHeight = e.Input.ImageHeight;
    q.ImageDpi = Program().ImageDpi;
    MagimgPlan plan;
    // Nothing has been stored up to here, so a refused plan leaves the region, the resolution and
    // the buffers as they were.
    if (!PlanMagimg(q, plan)) return false;
    pipe.View.RightViewRect = plan.Zoom;
    pipe.View.Zoom.RegionWidth = plan.RegionWidth;
    pipe.View.Zoom.RegionHeight = plan.RegionHeight;
    e.Input.EffectiveDpi = plan.EffectiveDpi;
    if (plan.WholeImage) {
        pipe.Buffers.GrayIn = pipe.Buffers.UnprocessedCopy;
    } else {
        CHourglass wait;
        nv2::ResampleToGray(e.Store, e.Input.InputFileNumber, plan.Zoom, pipe.Buffers.GrayIn, plan.RegionWidth,
                            plan.RegionHeight);
    }
    // GrayIn now holds another region, so whatever was computed from the old one is stale and the
    // run has to begin at stage 1. RedrawViews, which leaves the region alone, starts at 6. The
    // stage must be set before Process is called.
    f.State().FirstStage = 1;
    f.Process();
    return true;
}

void CProcessViews::RedrawViews()
{
    CFrmProcess& f = Form();
    if (!f.HasPipeline()) return;
    CBusyScope busy;
    for (CPictureBox* view : {&Left(), &Right()}) {
        view->SetKeep(true);
        view->Cls();
    }
    f.SetUpPics();
    // Both views from the buffers: the display stage only, Image In drawn
    // afresh whichever buffer it shows.
    f.Pipeline().View.LeftViewDrawn = 0;
    f.State().FirstStage = 6;
    f.Process();
    // The frame comes last because it is taken from Image Out's scale, which has to be that of the
    // finished redraw.
    if (!Synchronised()) FrameRightRegion();
}

void CProcessViews::FrameRightRegion()
{
    CPictureBox& left = Left();
    const CPictureBox& right = Right();
    left.SetKeep(false);
    left.Cls();
    // The corners are read from Image Out's scale, not from RightViewRect, so Image Out must
    // already be drawn at its new zoom. Its height is negative, which makes y + ScaleHeight the
    // lower edge.
    const double x = right.ScaleLeft(), y = right.ScaleTop();
    left.DrawBox(x, y, x + right.ScaleWidth(), y + right.ScaleHeight(), kYellow);
}

// --- the mouse on the views ----------------------------------------------------------------------------

void CProcessViews::ViewMouseDown(CPictureBox&, int, int, double x, double y)
{
    if (BusyFlag == -1) return;
    CFrmProcess& f = Form();
    const nv2::CEngineState& e = f.Engine();
    // A view can show more than the image covers. A press out there starts no drag, yet its
    // release may still count as a click if PointInView accepts it.
    if (x < 1 || x > e.Input.ImageWidth || y < 1 || y > e.Input.ImageHeight) return;
    ProcessFormState& s = f.State();
    s.ZoomDragging = -1;
    s.DragStartX = static_cast<float>(x);
    s.DragStartY = static_cast<float>(y);
    // A corner of -1 means that no square has been drawn. A drawn corner is at least 1, since
    // start and corner both lie in the image, so ViewMouseUp can tell them apart by testing for >
    // 0.
    s.DragEndX = s.DragEndY = -1.0f;
}

void CProcessViews::ViewMouseMove(CPictureBox& view, int, int shift, double x, double y)
{
    if (BusyFlag == -1) return;
    CFrmProcess& f = Form();
    if (f.State().ZoomDragging == -1) {
        DragZoomBox(view, shift, x, y);
        return;
    }
    // The read-out pauses during a drag, as the branch above returns first.
    if (&view == &Left() && f.CurrentPanel() == 1) GrayReadout(x, y);
}

void CProcessViews::ViewMouseUp(CPictureBox& view, int button, int shift, double x, double y)
{
    if (BusyFlag == -1) return;
    CFrmProcess& f = Form();
    ProcessFormState& s = f.State();
    // A press without a drawn square falls through to the click branch. That is how a drag too
    // short to draw anything still zooms by one step.
    if (s.ZoomDragging == -1 && s.DragEndX > 0 && s.DragEndY > 0) {
        EndZoomBox(view, shift, x, y);
    } else if (PointInView(ScaleOf(view), shift, x, y)) {
        if (&view == &Right()) {
            Magimg(button, x, y, MagMode::Click);
            // The frame is drawn again even if Magimg changed nothing, because a short drag may
            // have wiped it through EraseBands.
            if (!Synchronised()) FrameRightRegion();
        } else if (Synchronised()) {
            Magimg(button, x, y, MagMode::Click);
        } else if (button == 1 || button == 2) {
            // Only the left and right buttons move the region.
            Magimg(2, x, y, MagMode::Move);
            FrameRightRegion();
        }
    }
    s.ZoomDragging = 0;
    s.DragStartX = s.DragStartY = 0.0f;
}

void CProcessViews::EraseBands()
{
    for (CPictureBox* v : {&Left(), &Right()}) {
        // With keep off, Cls removes only what was drawn over the pictures: the drag square and
        // also the region frame. The pictures themselves stay.
        v->SetKeep(false);
        v->Cls();
    }
}

void CProcessViews::DragZoomBox(CPictureBox& view, int shift, double x, double y)
{
    CFrmProcess& f = Form();
    ProcessFormState& s = f.State();
    if (!PointInView(ScaleOf(view), shift, x, y)) {
        // The stored corner survives while the pointer is outside, so the release still goes to
        // EndZoomBox, which decides by where the button came up.
        EraseBands();
        return;
    }
    const nv2::CEngineState& e = f.Engine();
    // The square is measured against Image In's extent even when the drag runs on Image Out, so
    // both views show the same square.
    const DragSquare d =
        DragZoomCorner(ScaleOf(Left()), e.Input.ImageWidth, e.Input.ImageHeight, s.DragStartX, s.DragStartY, x, y);
    EraseBands();
    if (!d.Drawn) {
        // Forgetting the corner turns the release back into a click when the pointer has returned
        // close to the start.
        s.DragEndX = s.DragEndY = -1.0f;
        return;
    }
    for (CPictureBox* v : {&Right(), &Left()}) v->DrawBox(s.DragStartX, s.DragStartY, d.X, d.Y, kYellow);
    s.DragEndX = static_cast<float>(d.X);
    s.DragEndY = static_cast<float>(d.Y);
}

void CProcessViews::EndZoomBox(CPictureBox& view, int shift, double x, double y)
{
    ProcessFormState& s = Form().State();
    // A release far outside the view drops the square.
    if (PointInView(ScaleOf(view), shift, x, y))
        Magimg(1, (s.DragStartX + s.DragEndX) / 2.0, (s.DragStartY + s.DragEndY) / 2.0, MagMode::Square);
    // The corner may be cleared only after Magimg, which takes the square's width from DragStartX
    // and DragEndX in the state. Start 100 and end 150, for example, give a width of 50 and a
    // centre column of 125.
    s.DragEndX = s.DragEndY = -1.0f;
    // If the views are not synchronised, the square on Image In is left standing and only Image
    // Out is wiped.
    if (Synchronised()) {
        Left().SetKeep(false);
        Left().Cls();
    }
    Right().SetKeep(false);
    Right().Cls();
}

void CProcessViews::PictureAreaClick()
{
    // The position does not matter here: a region as large as the image is always moved back to
    // column 1 and row 1.
    Magimg(2, 0, 0, MagMode::Whole);
    DoEvents();
    if (!Synchronised()) FrameRightRegion();
}

void CProcessViews::GrayReadout(double x, double y)
{
    CFrmProcess& f = Form();
    auto* box = f.Ctl<CTextBox>("txtGray");
    if (!box || !f.HasPipeline()) return;
    const nv2::CPreviewPipeline& pipe = f.Pipeline();
    // This must be the same choice of buffer as in DrawLeftView, or the shade would not belong to
    // the pixel shown.
    const nv2::ByteImage& shown = Synchronised() ? pipe.Buffers.GrayIn : pipe.Buffers.UnprocessedCopy;
    const nv2::CEngineState& e = f.Engine();
    // Off the image the text comes back empty, which clears the field.
    box->setText(QString::fromStdString(
        nv2proc::GrayReadout(ScaleOf(Left()), e.Input.ImageWidth, e.Input.ImageHeight, shown, x, y)));
}

// --- the check boxes -------------------------------------------------------------------------------------

void CProcessViews::ShowScaleCaption()
{
    CFrmProcess& f = Form();
    const nv2::PreviewView& v = f.Pipeline().View;
    if (auto* panel = f.Ctl<CSSPanel>("pnlScale"))
        panel->SetCaption(QString::fromStdString(nv2::CPreviewPipeline::ScaleCaption(
            v.RightViewRect.Scale, v.LeftViewRect.Scale, v.Zoom.SynchViews == -1)));
}

void CProcessViews::DrawLeftView()
{
    CFrmProcess& f = Form();
    nv2::PreviewView& v = f.Pipeline().View;
    const bool synch = v.Zoom.SynchViews == -1;
    const nv2::ViewRect& shown = synch ? v.RightViewRect : v.LeftViewRect;
    nv2::RenderZoomGray(synch ? f.Pipeline().Buffers.GrayIn : f.Pipeline().Buffers.UnprocessedCopy, v.Zoom,
                        v.ViewGrayTable, shown, v.LeftViewBitmap);
    // Unsynchronised, Image In shows LeftViewRect from UnprocessedCopy, and Magimg changes
    // neither, so the picture can be marked as drawn. Synchronised, it follows every zoom and is
    // marked 0, to be drawn afresh.
    v.LeftViewDrawn = synch ? 0 : -1;
    const nv2::BlitGeometry g = nv2::BlitZoomedGeometry(v.Zoom, shown, CProgram::ViewWidth, CProgram::ViewHeight);
    CPictureBox& box = Left();
    CHourglass wait;
    box.SetScaleMode(ScaleMode::Pixels);
    box.SetKeep(true);
    box.Cls();
    if (!v.LeftViewBitmap.IsEmpty()) box.Blit(ToRowBitmap(v.LeftViewBitmap));
    // Keep goes off before the second Cls so that the new picture stays and only an old frame or
    // square over it is cleared.
    box.SetKeep(false);
    box.Cls();
    // The blit works in screen pixels, so the image scale is set after it. From then on mouse
    // positions, ScaleOf and DrawBox count in image pixels.
    box.Scale(g.Left, g.Top, g.Right, g.Bottom);
    v.LeftViewBitmap.Release();
}

void CProcessViews::SynchClick()
{
    if (BusyFlag == -1) return;
    CFrmProcess& f = Form();
    if (!f.HasPipeline()) return;
    CBusyScope busy;
    const short synch = CheckValue(f, "chkSynch");
    // Stored before DrawLeftView and ShowScaleCaption, which both read it from the pipeline. Image
    // Out does not depend on it and is not redrawn.
    f.Pipeline().View.Zoom.SynchViews = synch;
    f.Engine().Work.SynchViews = synch;
    // setChecked does not emit triggered, so updating the menu entry does not come back here as
    // another click.
    if (QAction* item = f.MenuItem("mnuSynch")) item->setChecked(synch != 0);
    DrawLeftView();
    if (synch == 0) FrameRightRegion();
    ShowScaleCaption();
}

// A 640-pixel screen has no room for big views: both switches and the menu
// entry go and both settings fall back to off.
static bool BigViewsRefusedOnSmallScreen(CFrmProcess& f, nv2::ZoomSettings& z)
{
    if (FormsScreen().width != 640) return false;
    for (const char* name : {"chkBigPics", "chkBigQuality"}) SetVisible(f, name, false);
    if (QAction* item = f.MenuItem("mnuBigPics")) item->setVisible(false);
    z.BigPics = z.BigQuality = 0;
    f.Engine().Work.BigPics = f.Engine().Work.BigQuality = 0;
    return true;
}

void CProcessViews::BigPicsClick()
{
    if (BusyFlag == -1) return;
    CFrmProcess& f = Form();
    if (!f.HasPipeline()) return;
    nv2::ZoomSettings& z = f.Pipeline().View.Zoom;
    const short value = CheckValue(f, "chkBigPics");
    // A click that leaves the setting as it is ends here and costs no redraw.
    if (value == z.BigPics) return;
    if (BigViewsRefusedOnSmallScreen(f, z)) return;
    z.BigPics = value;
    f.Engine().Work.BigPics = value;
    if (QAction* item = f.MenuItem("mnuBigPics")) item->setChecked(value != 0);
    // The quality box is offered only while big views are on. BigQuality itself keeps its value
    // while the box is hidden.
    SetVisible(f, "chkBigQuality", value != 0);
    RedrawViews();
}

void CProcessViews::BigQualityClick()
{
    if (BusyFlag == -1) return;
    CFrmProcess& f = Form();
    if (!f.HasPipeline()) return;
    nv2::ZoomSettings& z = f.Pipeline().View.Zoom;
    const short value = CheckValue(f, "chkBigQuality");
    if (value == z.BigQuality) return;
    if (BigViewsRefusedOnSmallScreen(f, z)) return;
    z.BigQuality = value;
    f.Engine().Work.BigQuality = value;
    RedrawViews();
}
