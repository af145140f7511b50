// The two image panes of a session: which view and image each shows, their
// client rectangles, where the whole image lies in pane coordinates (the
// zoom rectangle), the visible part of it (the fit rectangle), the scales,
// the pane-to-image maps, the last cursor position and the zoom slider.
//
// The pane views bind to it: they ask for their image, their drawing origin
// and the image point under the cursor. The geometry lives here; the
// session (CNVDoc) owns one, reloads the visible regions of its images when
// a pane's view changes and tells the windows.
#pragma once

#include "NvGeometry.h"

class CDibImage;
class CView;

class CSessionPanes {
public:
    // The state of a new session: scale 1, both panes on the original
    // image, the cursor at the origin, the zoom slider at 5.
    void Reset();
    // No image in the panes: no pane image, both panes on the original
    // kind, empty zoom and fit rectangles, scales 1 and the identity maps.
    // The views, the pane rectangles, the cursor and the zoom slider stay.
    void ClearImage();

    // --- the pane views -------------------------------------------------
    // 0 for the first pane's view, 1 for any other.
    int GetPaneIndex(const CView* view) const { return view == m_pPaneView[0] ? 0 : 1; }
    CDibImage* GetPaneImage(const CView* view) const { return m_pPaneImage[GetPaneIndex(view)]; }
    // Where the view draws its image: the fit rectangle's corner in the
    // pane's client coordinates.
    CNvPoint GetDrawOrigin(const CView* view) const;

    // --- geometry ----------------------------------------------------------
    // The image (w x h) fitted and centred in the pane's size, in the pane's
    // own coordinates, and its scale. An empty pane or image gives the empty
    // rectangle and scale 0.
    static CNvRect CalcFitRect(const CNvRect& pane, int width, int height, double& scale);
    // The map of pane p that takes the pane rectangle onto the image
    // rectangle, axis by axis (scale 1 and offset 0 for an empty axis).
    void SetPaneMap(int pane, const CNvRect& image, const CNvRect& paneRect);
    // A pane point in image coordinates, rounded half away from zero; with
    // clip a point outside the image (imageWidth x imageHeight) becomes the
    // origin.
    void PaneToImagePoint(int pane, CNvPoint& point, bool clip, int imageWidth, int imageHeight) const;
    void PaneToImageRect(int pane, CNvRect& rect) const;
    // The display-rectangle update of a pane for an image of the size: zoom
    // rectangle (where the whole image lies in pane coordinates) and an
    // optional point to centre on. Both panes take the maps, the zoom and
    // visible rectangles and, when something is visible, the scale. True
    // when part of the zoom rectangle is visible, with the region of the
    // image it shows.
    bool SetView(int pane, int imageWidth, int imageHeight, const CNvRect& zoom, const CNvPoint* point,
                 CNvRect& region);

    // --- zoom and pan ------------------------------------------------------
    // What a zoom action of a view asks for: the pane (-1: the view shows no
    // image with pixels, nothing to do), whether its view changes, the new
    // zoom rectangle and the point to centre on.
    struct CZoomStep {
        int pane = -1;
        bool apply = false;
        CNvRect zoom;
        bool centred = false;
        CNvPoint centre;
    };
    // Centre on the last cursor position when it lies in the zoom
    // rectangle, at the same zoom.
    CZoomStep CenterStep(const CView* view) const;
    // Zoom in (factor 0.25, up to the largest scale) or out (-0.125, no
    // limit) around the last cursor position when it lies in the zoom
    // rectangle, else around the centre.
    CZoomStep ZoomStep(const CView* view, double factor, bool limited) const;
    // Zoom to a drag rectangle in pane client coordinates, corners in any
    // order.
    CZoomStep DragStep(const CView* view, const CNvRect& drag) const;

    // --- state ---------------------------------------------------------------
    CView* m_pPaneView[2] = {nullptr, nullptr};
    CDibImage* m_pPaneImage[2] = {nullptr, nullptr};
    int m_nPaneKind[2] = {0, 0};
    CNvRect m_rcPane[2];
    double m_dFitScale[2] = {1.0, 1.0};
    double m_dPaneScale[2] = {1.0, 1.0};
    // Per pane p: image x = x * m_paneMap[p] + m_paneMap[2 + p], image y =
    // y * m_paneMap[4 + p] + m_paneMap[6 + p].
    float m_paneMap[8] = {1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    CNvRect m_rcZoom[2];
    CNvRect m_rcFit[2];
    CNvPoint m_ptCursor;
    int m_nZoomSliderPos = 5;

private:
    // The pane of the view when it shows an image with pixels, else -1.
    int ZoomPane(const CView* view) const;
};
