/*
 * Turns drawing calls into a list of entries, in call order, instead of painting them. Each device
 * method stores the geometry it is given and the attributes that apply to it, and the other Entry
 * fields keep their defaults. Text sizes are computed from the surface's font size and bold state,
 * so results don't depend on installed fonts.
 */
#include "CRecordingSurface.h"

CRecordingSurface::CRecordingSurface(double widthTwips, double heightTwips) : m_size(widthTwips, heightTwips)
{
    SetScaleMode(ScaleMode::Twips);
}

void CRecordingSurface::NewPage()
{
    Entry e;
    e.op = Op::NewPage;
    m_entries.push_back(e);
    SetCurrentX(ScaleLeft());
    SetCurrentY(ScaleTop());
}

void CRecordingSurface::EndDoc()
{
    Entry e;
    e.op = Op::EndDoc;
    m_entries.push_back(e);
}

std::vector<QString> CRecordingSurface::Texts() const
{
    std::vector<QString> out;
    for (const Entry& e : m_entries)
        if (e.op == Op::Text) out.push_back(e.text);
    return out;
}

QSizeF CRecordingSurface::DevTextSize(const QString& line, const QFont&) const
{
    const double s = FontSize();
    // Five characters at 10 points in bold measure 5 x 10 x 11 = 550 twips across and 24 x 10 =
    // 240 high.
    return QSizeF(static_cast<double>(line.size()) * s * (FontBold() ? 11.0 : 10.0), 24.0 * s);
}

void CRecordingSurface::DevLine(const QPointF& a, const QPointF& b, const DevPen& pen)
{
    Entry e;
    e.op = Op::Line;
    // The ends are kept in drawing order, so a line running up or to the left has a negative
    // height or width.
    e.rect = QRectF(a, b);
    e.lineWidth = pen.width;
    e.color = pen.color;
    m_entries.push_back(e);
}

void CRecordingSurface::DevRect(const QRectF& r, const DevPen* pen, const QColor* fill)
{
    Entry e;
    e.op = Op::Rect;
    e.rect = r;
    e.lineWidth = pen ? pen->width : 0;
    // The fill colour wins over the pen's. A width of 0 marks a rectangle without a pen, and with
    // neither pen nor fill the colour is invalid.
    e.color = fill ? *fill : (pen ? pen->color : QColor());
    m_entries.push_back(e);
}

void CRecordingSurface::DevArc(const QRectF& box, double, double, bool, const DevPen& pen, const QColor*)
{
    // The angles and the fill are not recorded, only the box and the pen.
    Entry e;
    e.op = Op::Arc;
    e.rect = box;
    e.lineWidth = pen.width;
    e.color = pen.color;
    m_entries.push_back(e);
}

void CRecordingSurface::DevText(const QPointF& topLeft, const QString& line, const QFont&, const QColor& color,
                                const QColor*)
{
    Entry e;
    e.op = Op::Text;
    // DevTextSize ignores its font argument, so a default font will do here.
    e.rect = QRectF(topLeft, DevTextSize(line, QFont()));
    e.text = line;
    e.fontName = FontName();
    e.fontSize = FontSize();
    e.bold = FontBold();
    e.color = color;
    m_entries.push_back(e);
}

void CRecordingSurface::DevImage(const QRectF& target, const QImage&, const QRectF&)
{
    Entry e;
    e.op = Op::Image;
    e.rect = target;
    m_entries.push_back(e);
}

void CRecordingSurface::DevPoint(const QPointF& p, const QColor& color)
{
    Entry e;
    e.op = Op::Point;
    e.rect = QRectF(p, QSizeF(1, 1));
    e.color = color;
    m_entries.push_back(e);
}

void CRecordingSurface::DevClear()
{
    Entry e;
    e.op = Op::Clear;
    m_entries.push_back(e);
}
