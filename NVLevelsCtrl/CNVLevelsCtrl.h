// The levels control: a histogram drawn as one vertical line per bin above a
// horizontal axis, with the black, mid and white sliders hanging under the
// axis and the zoom slider left of the vertical axis. The host feeds the
// histogram and the slider positions through _DNVLevelsCtrl and hears
// SliderMoved (event 1) while the user drags a slider.
//
// Slider positions are pixels; the mapping between values and pixels uses
// the client size at the moment of each call.
#pragma once

#include <memory>

#include <QCursor>
#include <QPen>
#include <QPoint>
#include <QRect>

#include "CNvOleControl.h"

class QPainter;

class CNVLevelsCtrl : public CNvOleControl {
public:
    CNVLevelsCtrl();
    ~CNVLevelsCtrl() override;

    // _DNVLevelsCtrl. The data methods return false, changing nothing, for an
    // array shorter than 2 elements or a missing array (SetDataUI ignores a
    // missing array, as the host may send one before it has a histogram).
    bool SetDataB(const unsigned char* bins, long length);
    bool SetDataUI(const unsigned int* bins, long length);
    bool SetDataI(const int* bins, long length);
    bool SetDataF(const float* bins, long length);
    bool SetDataD(const double* bins, long length);
    void SetSliderPos(double pos, int index);
    void SetSliders(double pos1, double pos2, double pos3);
    double GetSlider(int index);
    void Refresh();
    void SetSlider(int pos, int index);

    // Draws into any painter; bounds is the client rectangle for the window.
    void OnDraw(QPainter* pdc, const QRect& bounds);

protected:
    NVHRESULT DispatchCall(NVDISPID dispid, const CNvVariant* args, CNvVariant* result) override;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    template <class T>
    bool LoadData(const T* bins, long length, bool clearEnds);
    void RecalcScales();
    void FetchClientRect();
    // Value to pixel; false when there is no scale yet.
    bool XToPixel(double v, int& x);
    bool YToPixel(double v, int& y);
    void PlaceXSlider(int index, int x);
    void PlaceYSlider(int y);
    bool IsYSliderPlaced() const;
    bool HitSlider(int index, const QPoint& pt) const;
    void FireSliderMoved(double value, long pixel, unsigned short index);

    // The histogram, owned; n bins.
    std::unique_ptr<double[]> m_pData;
    int m_nData = 0;
    // Scales.
    double m_xMin = 0, m_yMin = 0, m_xMax = 0, m_yMax = 0;
    QRect m_rcClient;
    double m_xRange = 0, m_yRange = 0;
    // Four triangles: apex first, then the two base corners. 0 black, 1 mid,
    // 2 white, 3 vertical zoom. All zero (unplaced) at construction.
    QPoint m_sliders[4][3];
    int m_nDragSlider = -1;
    // The cursor the hand cursor replaced.
    QCursor m_savedCursor;
    bool m_bHandCursor = false;
    // Drawing tools.
    QPen m_penBlack2, m_penBlue, m_penRed, m_penYellow;
    QBrush m_brBlack, m_brYellow, m_brRed, m_brBlue;
};
