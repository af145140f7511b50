/*
 * Carries out the device-level drawing primitives with a QPainter obtained from the subclass. Each
 * primitive asks BeginDevice for a painter, sets the hints and pens it relies on, draws, and
 * returns the painter through EndDevice. A null painter means nothing is drawn and EndDevice is
 * not called. Coordinates arrive in device units, and thin outlines are moved to pixel centres
 * first.
 */
#include "CPainterSurface.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {


QPen MakePen(const QColor& color, double width, DrawStyle style)
{
    QPen p(color);
    p.setWidthF(width);
    // Flat caps end a wide line exactly at its end points, and mitred joins keep rectangle corners
    // square.
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    switch (style) {
    case DrawStyle::Dash: p.setStyle(Qt::DashLine); break;
    case DrawStyle::Dot: p.setStyle(Qt::DotLine); break;
    case DrawStyle::DashDot: p.setStyle(Qt::DashDotLine); break;
    case DrawStyle::DashDotDot: p.setStyle(Qt::DashDotDotLine); break;
    case DrawStyle::Transparent: p.setStyle(Qt::NoPen); break;
    default: p.setStyle(Qt::SolidLine); break;
    }
    return p;
}

// A one-pixel line is drawn through pixel centres, so that it covers the
// pixels it names instead of straddling two rows.
QPointF Centre(const QPointF& p, double width)
{
    // For example, (3.7, 5.2) becomes (3.5, 5.5). Wider lines keep their exact position.
    return width <= 1.0 ? QPointF(std::floor(p.x()) + 0.5, std::floor(p.y()) + 0.5) : p;
}

}  // namespace

QSizeF CPainterSurface::DevTextSize(const QString& line, const QFont& font) const
{
    const QPaintDevice* dev = MetricsDevice();
    // Without a metrics device the font is measured with Qt's defaults. An empty line has no width
    // but still a full line height.
    QFontMetricsF fm = dev ? QFontMetricsF(font, dev) : QFontMetricsF(font);
    return QSizeF(fm.horizontalAdvance(line), fm.height());
}

void CPainterSurface::DevLine(const QPointF& a, const QPointF& b, const DevPen& pen)
{
    QPainter* p = BeginDevice();
    if (!p) return;
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(MakePen(pen.color, pen.width, pen.style));
    p->drawLine(Centre(a, pen.width), Centre(b, pen.width));
    EndDevice(p);
}

void CPainterSurface::DevRect(const QRectF& r, const DevPen* pen, const QColor* fill)
{
    QPainter* p = BeginDevice();
    if (!p) return;
    p->setRenderHint(QPainter::Antialiasing, false);
    // Filled first, so that the outline lies on top.
    if (fill) p->fillRect(r, *fill);
    if (pen) {
        p->setPen(MakePen(pen->color, pen->width, pen->style));
        p->setBrush(Qt::NoBrush);
        if (pen->width <= 1.0) {
            const QRectF c(Centre(r.topLeft(), 1), Centre(r.bottomRight(), 1));
            // The right and bottom edges move in by one pixel, so the outline stays inside the
            // filled area: a 10 by 5 rectangle at (0, 0) runs from (0.5, 0.5) to (9.5, 4.5). When
            // both corners fall in the same pixel the size becomes -1, which normalized() turns
            // positive.
            p->drawRect(c.adjusted(0, 0, -1, -1).normalized());
        } else {
            p->drawRect(r);
        }
    }
    EndDevice(p);
}

void CPainterSurface::DevArc(const QRectF& box, double startRad, double spanRad, bool full, const DevPen& pen,
                             const QColor* fill)
{
    QPainter* p = BeginDevice();
    if (!p) return;
    // Pixel-exact outlines, as the windows' drawings expect.
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(MakePen(pen.color, pen.width, pen.style));
    if (full) {
        // Only a full ellipse can be filled; an open arc ignores the fill.
        p->setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
        p->drawEllipse(box);
    } else {
        // Qt counts angles in sixteenths of a degree, so a quarter turn of pi/2 becomes 90 * 16 =
        // 1440. Positive spans run counter-clockwise.
        const int a16 = static_cast<int>(std::lround(startRad * 180.0 / std::numbers::pi * 16.0));
        const int s16 = static_cast<int>(std::lround(spanRad * 180.0 / std::numbers::pi * 16.0));
        p->drawArc(box, a16, s16);
    }
    EndDevice(p);
}

void CPainterSurface::DevText(const QPointF& topLeft, const QString& line, const QFont& font, const QColor& color,
                              const QColor* back)
{
    QPainter* p = BeginDevice();
    if (!p) return;
    p->setRenderHint(QPainter::TextAntialiasing, true);
    p->setFont(font);
    // Measured on the painter's own device, so the background box fits the text as painted there.
    QFontMetricsF fm(font, p->device());
    const QRectF r(topLeft, QSizeF(fm.horizontalAdvance(line), fm.height()));
    if (back) p->fillRect(r, *back);
    p->setPen(color);
    // drawText takes the baseline, not the top: with y = 100 and an ascent of 12 the text is drawn
    // at 112.
    p->drawText(QPointF(topLeft.x(), topLeft.y() + fm.ascent()), line);
    EndDevice(p);
}

void CPainterSurface::DevImage(const QRectF& target, const QImage& image, const QRectF& source)
{
    QPainter* p = BeginDevice();
    if (!p) return;
    // Smoothing is off, so enlarged images keep hard pixel edges instead of blended ones.
    p->setRenderHint(QPainter::SmoothPixmapTransform, false);
    p->drawImage(target, image, source);
    EndDevice(p);
}

void CPainterSurface::DevPoint(const QPointF& pt, const QColor& color)
{
    QPainter* p = BeginDevice();
    if (!p) return;
    // Filling a one-pixel square covers the pixel that holds the point, whatever pen the painter
    // has.
    p->fillRect(QRectF(std::floor(pt.x()), std::floor(pt.y()), 1, 1), color);
    EndDevice(p);
}
