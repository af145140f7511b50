// A drawing surface whose device is painted with a QPainter: the device
// primitives of CDrawSurface done once for picture boxes and the printer.
// A subclass opens the painter on its current target (BeginDevice) and
// closes it after each primitive (EndDevice); text is measured on
// MetricsDevice, so widths match what is painted.
#pragma once

#include "CDrawSurface.h"

class QPainter;
class QPaintDevice;

class CPainterSurface : public CDrawSurface {
protected:
    // The painter of the current target, or nullptr when it cannot paint.
    virtual QPainter* BeginDevice() = 0;
    virtual void EndDevice(QPainter* painter) = 0;
    virtual const QPaintDevice* MetricsDevice() const = 0;

    QSizeF DevTextSize(const QString& line, const QFont& font) const override;
    void DevLine(const QPointF& a, const QPointF& b, const DevPen& pen) override;
    void DevRect(const QRectF& r, const DevPen* pen, const QColor* fill) override;
    void DevArc(const QRectF& box, double startRad, double spanRad, bool full, const DevPen& pen,
                const QColor* fill) override;
    void DevText(const QPointF& topLeft, const QString& line, const QFont& font, const QColor& color,
                 const QColor* back) override;
    void DevImage(const QRectF& target, const QImage& image, const QRectF& source) override;
    void DevPoint(const QPointF& p, const QColor& color) override;
};
