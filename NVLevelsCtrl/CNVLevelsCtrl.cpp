/*
 * Shows a histogram with four draggable sliders. The data methods copy the host's bins into
 * doubles through LoadData, after which RecalcScales derives the scales afresh and repositions the
 * sliders. Values become pixels through XToPixel and YToPixel, and GetSlider turns the stored
 * pixels back into values for the drawing and the drag event. A drag starts in mousePressEvent, is
 * checked against its limits in mouseMoveEvent and ends in mouseReleaseEvent. Values cannot be
 * mapped until data is loaded, and the host-facing methods that change data or sliders leave
 * repainting to Refresh.
 */
#include "CNVLevelsCtrl.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <new>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "CNVLevelsCtrlApp.h"
#include "NVLevelsCtrlIds.h"
#include "NVLevelsCtrlRes.h"
#include "NVLevelsCtrlTypeLib.h"
#include "NvRound.h"

namespace {

// Pixel coordinates computed from host values are kept within this range, so
// the triangle corners and offsets added to them never overflow an int. A
// slider this far out is off the window either way.
constexpr double kPixelLimit = 1.0e9;

// Converting a NaN or out-of-range double to int is undefined in C++, so NaN becomes 0 and the
// rest is held to the limit first. The cast drops the fraction toward zero.
int PixelFromDouble(double v)
{
    if (!(v == v)) return 0;
    if (v > kPixelLimit) v = kPixelLimit;
    if (v < -kPixelLimit) v = -kPixelLimit;
    return static_cast<int>(v);
}

// A pixel the host passes to SetSlider may be any int. Clamped here, 2147483647 becomes
// 1000000000, and adding 5 for a triangle corner stays in range.
int ClampPixel(int v)
{
    return PixelFromDouble(static_cast<double>(v));
}

// The smallest positive normal double: where the search for y-max starts.
constexpr double kYMaxStart = 2.2250738585072014e-308;

}  // namespace

// Both ranges start at 0, so XToPixel and YToPixel fail and SetSliderPos has no effect until the
// first histogram is loaded.
CNVLevelsCtrl::CNVLevelsCtrl()
    : CNvOleControl(NVLevelsCtrlModule(), NVLevelsCtrlCoClass(), NVLevelsCtrlDispatch(),
                    {CLSID_NVLevelsCtrlPropPage}, kStrNVLevelsCtrl),
      m_penBlack2(QColor(0, 0, 0), 2),
      m_penBlue(QColor(0, 0, 255), 1),
      m_penRed(QColor(255, 0, 0), 1),
      m_penYellow(QColor(255, 255, 0), 1),
      m_brBlack(QColor(0, 0, 0)),
      m_brYellow(QColor(255, 255, 0)),
      m_brRed(QColor(255, 0, 0)),
      m_brBlue(QColor(0, 0, 255))
{
    // Mouse moves arrive without a button too (the cursor follows the
    // sliders' hit boxes).
    setMouseTracking(true);
    // Qt does not erase the background before a paint, so OnDraw has to cover the whole client
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CNVLevelsCtrl::~CNVLevelsCtrl() = default;

// ---------------------------------------------------------------------------
// Data

template <class T>
bool CNVLevelsCtrl::LoadData(const T* bins, long length, bool clearEnds)
{
    // Bins 0 and n - 1 are written and n - 1 divides the X mapping, so fewer
    // than two bins cannot be shown.
    if (!bins || length < 2 || length > INT_MAX) return false;
    const int n = static_cast<int>(length);
    // Filled completely before the member is replaced, so an allocation that throws leaves the old
    // histogram in place.
    std::unique_ptr<double[]> values(new double[static_cast<std::size_t>(n)]);
    // The end bins are cleared before RecalcScales runs and so do not count toward the scale: {9,
    // 4, 6, 8} becomes {0, 4, 6, 0}, with a maximum of 6 instead of 9.
    if (clearEnds) {
        for (int i = 1; i < n - 1; ++i) values[i] = static_cast<double>(bins[i]);
        values[n - 1] = 0.0;
        values[0] = 0.0;
    } else {
        for (int i = 0; i < n; ++i) values[i] = static_cast<double>(bins[i]);
    }
    m_pData = std::move(values);
    m_nData = n;
    RecalcScales();
    return true;
}

bool CNVLevelsCtrl::SetDataB(const unsigned char* bins, long length)
{
    return LoadData(bins, length, false);
}

bool CNVLevelsCtrl::SetDataUI(const unsigned int* bins, long length)
{
    if (!bins) return true;   // a missing array changes nothing
    return LoadData(bins, length, true);
}

bool CNVLevelsCtrl::SetDataI(const int* bins, long length)
{
    return LoadData(bins, length, false);
}

bool CNVLevelsCtrl::SetDataF(const float* bins, long length)
{
    return LoadData(bins, length, false);
}

bool CNVLevelsCtrl::SetDataD(const double* bins, long length)
{
    return LoadData(bins, length, false);
}

// Bins {0, 5, 20, 0} give an x range of 3 and a y range of 20, with black at 0, mid at 1.5 and
// white at 3. The ranges must be set before the SetSliderPos calls, which map through them. Each
// load therefore discards the earlier positions of the three horizontal sliders.
void CNVLevelsCtrl::RecalcScales()
{
    m_yMax = kYMaxStart;
    // Stays 0 even when bins are negative, so the horizontal axis stands for the value 0.
    m_yMin = 0;
    // Only finite bins set the scale: NaN never compares greater, and an
    // infinite maximum would leave no finite mapping at all.
    for (int i = 0; i < m_nData; ++i)
        if (std::isfinite(m_pData[i]) && m_pData[i] > m_yMax) m_yMax = m_pData[i];
    m_xMin = 0;
    m_xMax = m_xRange = m_nData - 1;
    m_yRange = m_yMax;
    // No finite bin exceeded the starting value, as in an all-zero histogram; a range of 1000
    // still gives the vertical mapping and the zoom slider a scale.
    if (m_yMax == kYMaxStart) m_yMax = m_yRange = 1000;

    SetSliderPos(0, NVLC_SLIDER_BLACK);
    SetSliderPos((m_xMax - m_xMin) * 0.5, NVLC_SLIDER_MID);
    SetSliderPos(m_xMax, NVLC_SLIDER_WHITE);

    // The zoom slider keeps its pixel once placed, so the same fraction of
    // the new maximum fills the plot.
    if (!IsYSliderPlaced() || GetSlider(NVLC_SLIDER_ZOOM) == -1.0)
        SetSliderPos(m_yRange, NVLC_SLIDER_ZOOM);
}

// ---------------------------------------------------------------------------
// Mapping

void CNVLevelsCtrl::FetchClientRect()
{
    m_rcClient = rect();
}

// Leaves 15 pixels free at each side. In a control 330 pixels wide with an x range of 255, the
// value 127.5 maps to 127.5 / 255 * 300 + 15 = 165.
bool CNVLevelsCtrl::XToPixel(double v, int& x)
{
    FetchClientRect();
    if (!(m_xRange > 0)) return false;
    const double w = m_rcClient.width();
    x = PixelFromDouble(std::trunc((v - m_xMin) / m_xRange * (w - 30)) + 15);
    return true;
}

// Pixels grow downward, so 0 maps to the axis and the full range to pixel 0. At height 222, H is
// 202, and half the range maps to 101.
bool CNVLevelsCtrl::YToPixel(double v, int& y)
{
    FetchClientRect();
    if (!(m_yRange > 0)) return false;
    const double H = m_rcClient.height() - 20;
    y = PixelFromDouble(std::trunc(H - H * (v - m_yMin) / m_yRange));
    return true;
}

// Reads the height from m_rcClient without fetching it, so callers must have called
// FetchClientRect first. The apex touches the axis and the base lies 10 pixels below it.
void CNVLevelsCtrl::PlaceXSlider(int index, int x)
{
    const int h = m_rcClient.height();
    x = ClampPixel(x);
    m_sliders[index][0] = QPoint(x, h - 20);
    m_sliders[index][1] = QPoint(x + 5, h - 10);
    m_sliders[index][2] = QPoint(x - 5, h - 10);
}

void CNVLevelsCtrl::PlaceYSlider(int y)
{
    y = ClampPixel(y);
    m_sliders[3][0] = QPoint(12, y);
    m_sliders[3][1] = QPoint(2, y - 5);
    m_sliders[3][2] = QPoint(2, y + 5);
}

// A placed triangle has its apex at x = 12 and its next corner at x = 2, so the two are equal only
// while all points are still zero.
bool CNVLevelsCtrl::IsYSliderPlaced() const
{
    return m_sliders[3][0] != m_sliders[3][1];
}

void CNVLevelsCtrl::SetSliderPos(double pos, int index)
{
    FetchClientRect();
    if (index >= 0 && index <= 2) {
        int x = 0;
        if (XToPixel(pos, x)) PlaceXSlider(index, x);
    } else if (index == 3) {
        int ypos, y0;
        if (!YToPixel(pos, ypos) || !YToPixel(0, y0)) return;
        // The apex goes 5 pixels below the mapped value, or 5 above it where it would otherwise
        // come within 5 pixels of the axis. With the axis at 202, a mapped 0 gives 5, while a
        // mapped 202 gives 207, which is too low, and so 197.
        int y = ypos + 5;
        if (y > y0 - 5) y = ypos - 5;
        PlaceYSlider(y);
    }
}

// Each slider is placed independently; the order black, mid, white is not checked here, only while
// dragging.
void CNVLevelsCtrl::SetSliders(double pos1, double pos2, double pos3)
{
    SetSliderPos(pos1, 0);
    SetSliderPos(pos2, 1);
    SetSliderPos(pos3, 2);
}

// Computes the value from the stored apex pixel and the current client size, so the result can
// change when the control is resized. Returns -1 for an unknown index, a control too small to map,
// or a zoom slider not yet placed.
double CNVLevelsCtrl::GetSlider(int index)
{
    FetchClientRect();
    const double w = m_rcClient.width(), h = m_rcClient.height();
    if (index >= 0 && index <= 2) {
        // A control 32 pixels wide or less has no room for the mapping.
        if (!(w - 32 > 0)) return -1.0;
        const double x = m_sliders[index][0].x();
        // At width 330 with an x range of 255, pixel 165 reads as 150 * 255 / 298 - 1, about
        // 127.36.
        return (x - 15) * m_xRange / (w - 32) + m_xMin - 1;
    }
    if (index == 3) {
        if (!IsYSliderPlaced() || !(h - 22 > 0)) return -1.0;
        const double y = m_sliders[3][0].y();
        // At height 222 with a maximum of 20, a load puts the zoom apex at pixel 5, which reads as
        // 20 - (-0.5 - 1) = 21.5.
        return m_yMax - ((y - 10) * m_yRange / (h - 22) + m_yMin - 1);
    }
    return -1.0;
}

void CNVLevelsCtrl::Refresh()
{
    update();
}

// Takes a pixel where SetSliderPos takes a value. The horizontal sliders can be placed without
// data, but the zoom slider needs a y scale to find the axis, and is held at least 5 pixels above
// it.
void CNVLevelsCtrl::SetSlider(int pos, int index)
{
    FetchClientRect();
    if (index >= 0 && index <= 2) {
        PlaceXSlider(index, pos);
    } else if (index == 3) {
        int y0;
        if (!YToPixel(0, y0)) return;
        pos = ClampPixel(pos);
        PlaceYSlider(pos < y0 - 5 ? pos : y0 - 5);
    }
}

// ---------------------------------------------------------------------------
// Dispatch

NVHRESULT CNVLevelsCtrl::DispatchCall(NVDISPID dispid, const CNvVariant* args, CNvVariant* result)
{
    // An array argument must hold at least `length` elements.
    auto arrayCovers = [&]() {
        // A missing array or a length of 0 or less passes this check and is left to the data
        // method, so that SetDataUI can still accept a missing array.
        const std::int32_t length = args[1].GetI4();
        return !args[0].ArrayData() || length <= 0 ||
               static_cast<std::size_t>(length) <= args[0].ArrayCount();
    };
    switch (dispid) {
    case DISPID_NVLC_SETDATAB:
    case DISPID_NVLC_SETDATAUI:
    case DISPID_NVLC_SETDATAI:
    case DISPID_NVLC_SETDATAF:
    case DISPID_NVLC_SETDATAD: {
        if (!arrayCovers()) return NV_E_INVALIDARG;
        const long length = args[1].GetI4();
        bool ok = false;
        switch (dispid) {
        case DISPID_NVLC_SETDATAB: ok = SetDataB(args[0].ArrayAs<unsigned char>(), length); break;
        case DISPID_NVLC_SETDATAUI: ok = SetDataUI(args[0].ArrayAs<unsigned int>(), length); break;
        case DISPID_NVLC_SETDATAI: ok = SetDataI(args[0].ArrayAs<int>(), length); break;
        case DISPID_NVLC_SETDATAF: ok = SetDataF(args[0].ArrayAs<float>(), length); break;
        default: ok = SetDataD(args[0].ArrayAs<double>(), length); break;
        }
        return ok ? NV_S_OK : NV_E_INVALIDARG;
    }
    case DISPID_NVLC_SETSLIDERPOS:
        SetSliderPos(args[0].GetR8(), args[1].GetI4());
        return NV_S_OK;
    case DISPID_NVLC_SETSLIDERS:
        SetSliders(args[0].GetR8(), args[1].GetR8(), args[2].GetR8());
        return NV_S_OK;
    // Of these methods only this one writes a result, so result must point to a variant here.
    case DISPID_NVLC_GETSLIDER:
        *result = CNvVariant(GetSlider(args[0].GetI4()));
        return NV_S_OK;
    case DISPID_NVLC_REFRESH:
        Refresh();
        return NV_S_OK;
    case DISPID_NVLC_SETSLIDER:
        SetSlider(args[0].GetI4(), args[1].GetI4());
        return NV_S_OK;
    default:
        return NV_DISP_E_MEMBERNOTFOUND;
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CNVLevelsCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    OnDraw(&painter, rect());
}

void CNVLevelsCtrl::OnDraw(QPainter* pdc, const QRect& bounds)
{
    if (!pdc || bounds.width() <= 0 || bounds.height() <= 0) return;
    const int W = bounds.width() - 30;
    const int H = bounds.height() - 20;
    const int left = bounds.x(), top = bounds.y();
    const int right = left + bounds.width(), bottom = top + bounds.height();

    // Drawn off screen first and shown in one copy, so a drag does not flicker.
    QImage image(bounds.width(), bounds.height(), QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Button));
    {
        // The enclosing block ends this painter before the finished image is copied to the target.
        QPainter dc(&image);
        // Lets the drawing below use the coordinates of bounds although the image starts at (0,
        // 0).
        dc.translate(-left, -top);
        dc.setBrush(Qt::NoBrush);
        dc.setPen(m_penBlack2);
        dc.drawLine(0, bottom - 20, right, bottom - 20);
        dc.drawLine(15, bottom - 20, 15, top);

        if (W > 0 && H > 0 && m_pData) {
            // Ordered by slider index: black, mid in yellow, white in red, zoom in blue.
            const QPen* pens[4] = {&m_penBlack2, &m_penYellow, &m_penRed, &m_penBlue};
            const QBrush* brushes[4] = {&m_brBlack, &m_brYellow, &m_brRed, &m_brBlue};
            for (int i = 0; i < 4; ++i) {
                dc.setPen(*pens[i]);
                dc.setBrush(*brushes[i]);
                dc.drawPolygon(m_sliders[i], 3);
            }
            dc.setBrush(Qt::NoBrush);
            dc.setPen(m_penBlue);
            // The zoom slider's value is the bin value that reaches the top
            // of the plot; without a positive value there is no scale.
            const double v = GetSlider(NVLC_SLIDER_ZOOM);
            if (v > 0 && m_xRange > 0) {
                for (int i = 0; i < m_nData; ++i) {
                    const double value = m_pData[i];
                    if (!std::isfinite(value)) continue;
                    // The same mapping as XToPixel, but sized from bounds: four bins at width 330
                    // land at 15, 115, 215 and 315.
                    const int x = PixelFromDouble(std::trunc((i - m_xMin) * W / m_xRange) + 15);
                    // With H = 202 and v = 21.5, a bin of 20 ends at pixel 14. Dragging the zoom
                    // slider down lowers v and so stretches the lines.
                    double y = std::trunc(H - (value - m_yMin) * H / v);
                    // Lines running off the top or bottom are cut at the
                    // edge: the same picture, with no huge coordinates.
                    if (!(y == y)) continue;
                    if (y < -2) y = -2;
                    if (y > bottom + 2) y = bottom + 2;
                    dc.drawLine(x, bottom - 20, x, static_cast<int>(y));
                }
            }
        }
    }
    pdc->drawImage(left, top, image);
}

// ---------------------------------------------------------------------------
// Mouse

bool CNVLevelsCtrl::HitSlider(int index, const QPoint& pt) const
{
    // Being const, this method reads the live height instead of refreshing m_rcClient.
    const int h = height();
    if (index >= 0 && index <= 2) {
        const int x = m_sliders[index][0].x();
        return x - 5 <= pt.x() && pt.x() <= x + 5 && h - 20 <= pt.y() && pt.y() <= h - 10;
    }
    if (index == 3) {
        const int y = m_sliders[3][0].y();
        return 2 <= pt.x() && pt.x() <= 12 && y - 5 <= pt.y() && pt.y() <= y + 5;
    }
    return false;
}

void CNVLevelsCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pt = event->position().toPoint();
        m_nDragSlider = -1;
        // Where hit boxes overlap, the lowest index wins: with black at 100 and mid at 104, a
        // press at 102 takes black.
        for (int i = 0; i < 4; ++i) {
            if (HitSlider(i, pt)) {
                m_nDragSlider = i;
                break;
            }
        }
    }
    event->accept();
}

void CNVLevelsCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) m_nDragSlider = -1;
    event->accept();
}

void CNVLevelsCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    bool fire = false;
    double value = 0;
    int coord = 0;
    // Kept in a local because the event at the end still needs the index.
    const int index = m_nDragSlider;

    // Needs the left button alone. Another button or Shift or Ctrl pauses the drag without ending
    // it, as m_nDragSlider is kept.
    const bool onlyLeft = event->buttons() == Qt::LeftButton &&
                          !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    if (onlyLeft && index >= 0 && m_pData) {
        bool accept = false;
        int lo = 0, hi = 0;
        // The strict comparisons keep a dragged slider from reaching its neighbour or the end of
        // the axis. A move outside the limits is dropped, not clamped, so the slider stays at its
        // last accepted pixel.
        if (index == NVLC_SLIDER_BLACK) {
            accept = XToPixel(m_xMin, lo) && lo < pt.x() && pt.x() < m_sliders[1][0].x();
        } else if (index == NVLC_SLIDER_WHITE) {
            accept = XToPixel(m_xMax, hi) && m_sliders[1][0].x() < pt.x() && pt.x() < hi;
        } else if (index == NVLC_SLIDER_MID) {
            accept = m_sliders[0][0].x() < pt.x() && pt.x() < m_sliders[2][0].x();
        } else {
            accept = YToPixel(m_yMax, lo) && YToPixel(0, hi) && lo + 5 < pt.y() && pt.y() < hi;
        }
        if (accept) {
            coord = index == NVLC_SLIDER_ZOOM ? pt.y() : pt.x();
            SetSlider(coord, index);
            update();
            // Read back after SetSlider, so the value belongs to the pixel where the slider was
            // really placed.
            value = GetSlider(index);
            fire = true;
        }
    }

    // The hand cursor over any slider's hit box, whatever the buttons.
    bool over = false;
    for (int i = 0; i < 4 && !over; ++i) over = HitSlider(i, pt);
    if (over) {
        // Saved only on entering a hit box; saving on later moves would store the hand itself and
        // lose the host's cursor.
        if (!m_bHandCursor) m_savedCursor = cursor();
        setCursor(Qt::PointingHandCursor);
        m_bHandCursor = true;
    } else if (m_bHandCursor) {
        setCursor(m_savedCursor);
        m_bHandCursor = false;
    }
    event->accept();

    // Last: the host's handler may do anything, even destroy this control.
    if (fire) FireSliderMoved(value, coord, static_cast<unsigned short>(index));
}

void CNVLevelsCtrl::FireSliderMoved(double value, long pixel, unsigned short index)
{
    FireEvent(DISPID_NVLC_SLIDERMOVED,
              {CNvVariant(value), CNvVariant(static_cast<std::int32_t>(pixel)),
               CNvVariant(static_cast<std::uint16_t>(index))});
}
