// A drawing surface that records what is drawn on it, with fixed text
// metrics, so report layouts can be checked without fonts or a printer.
//
// The device has 1440 pixels per inch (one pixel is one twip). A text in a
// font of s points is 10 x s twips per character wide (11 x s in bold)
// and 24 x s twips high. By default it stands in for the printer (NewPage,
// EndDoc are recorded); SetPrinter(false) makes it a screen surface.
#pragma once

#include "CDrawSurface.h"

#include <vector>

class CRecordingSurface : public CDrawSurface {
public:
    enum class Op { Text, Line, Rect, Arc, Image, Point, Clear, NewPage, EndDoc };

    struct Entry {
        Op op = Op::Text;
        QRectF rect;              // device pixels (twips): text box, line ends (topLeft, bottomRight), rect
        QString text;
        std::string fontName;
        double fontSize = 0;
        bool bold = false;
        double lineWidth = 0;
        QColor color;
    };

    explicit CRecordingSurface(double widthTwips = 12240, double heightTwips = 15840);

    void SetPrinter(bool printer) { m_printer = printer; }
    bool IsPrinter() const override { return m_printer; }
    void NewPage() override;
    void EndDoc() override;

    const std::vector<Entry>& Entries() const { return m_entries; }
    // The texts written, in order.
    std::vector<QString> Texts() const;
    void ClearRecord() { m_entries.clear(); }

protected:
    QSizeF DevSize() const override { return m_size; }
    double DevDpiX() const override { return 1440.0; }
    double DevDpiY() const override { return 1440.0; }
    QSizeF DevTextSize(const QString& line, const QFont& font) const override;
    void DevLine(const QPointF& a, const QPointF& b, const DevPen& pen) override;
    void DevRect(const QRectF& r, const DevPen* pen, const QColor* fill) override;
    void DevArc(const QRectF& box, double startRad, double spanRad, bool full, const DevPen& pen,
                const QColor* fill) override;
    void DevText(const QPointF& topLeft, const QString& line, const QFont& font, const QColor& color,
                 const QColor* back) override;
    void DevImage(const QRectF& target, const QImage& image, const QRectF& source) override;
    void DevPoint(const QPointF& p, const QColor& color) override;
    void DevClear() override;

private:
    QSizeF m_size;
    bool m_printer = true;
    std::vector<Entry> m_entries;
};
