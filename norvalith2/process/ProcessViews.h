// The two preview views of the interactive process window and their zoom:
// a left click zooms one step in round the clicked point, a right click one
// step out, a dragged square zooms to that square, a click on Image In
// while the views are not synchronised moves the region there at the same
// scale, and a click beside the views shows the whole image. The check
// boxes (and menu items) for synchronised views, big views and smooth big
// views redraw the views from the buffers without rerunning the pipeline.
// While the gray panel is selected, Image In reads out the position and
// shade under the pointer.
//
// Clicks with another button than the left or right one, and any click,
// release or drag with Shift, Ctrl or Alt held, change nothing.
//
// The part also arms the window's "?" button with the window's context help
// table (ProcessHelpTable.h).
#pragma once

#include "ProcessPart.h"
#include "ProcessZoom.h"

#include <QObject>

class CPictureBox;

class CProcessViews : public QObject, public CProcessPart {
    Q_OBJECT
public:
    explicit CProcessViews(CFrmProcess& form);

    // --- procedures of the window -------------------------------------------------------
    // The frame on Image In around the region Image Out shows (views not
    // synchronised).
    void FrameRightRegion();
    // Arms the "?" button with the window's context help table.
    void ArmContextHelp();

    // --- the zoom -------------------------------------------------------------------------
    // Zooms (mode 0 a click step, 1 the whole image, 2 the dragged square,
    // 3 a move at the same scale) round (x, y) in image pixels and reruns
    // the preview from its first stage. False when nothing changed.
    bool Magimg(int button, double x, double y, nv2proc::MagMode mode);
    // Lays the views out again and redraws both from the buffers.
    void RedrawViews();

    // --- handlers (the controls' events) ----------------------------------------------
    void ViewMouseDown(CPictureBox& view, int button, int shift, double x, double y);
    void ViewMouseMove(CPictureBox& view, int button, int shift, double x, double y);
    void ViewMouseUp(CPictureBox& view, int button, int shift, double x, double y);
    void PictureAreaClick();
    void SynchClick();
    void BigPicsClick();
    void BigQualityClick();

private:
    void Connect();
    CPictureBox& Left() const;
    CPictureBox& Right() const;
    bool Synchronised() const;
    static nv2proc::ViewScale ScaleOf(const CPictureBox& view);
    void DragZoomBox(CPictureBox& view, int shift, double x, double y);
    void EndZoomBox(CPictureBox& view, int shift, double x, double y);
    void EraseBands();
    void GrayReadout(double x, double y);
    void ShowScaleCaption();
    void DrawLeftView();
};
