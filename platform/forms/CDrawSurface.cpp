/*
 * Turns drawing in the caller's units into calls of the Dev functions, which take device
 * coordinates. The scale is either a fixed unit, derived from the device's size and resolution, or
 * a user scale held in m_left, m_top, m_width and m_height. Shapes and text share the current
 * position m_x, m_y, kept in scale units, so LineTo and Write depend on the drawing calls before
 * them. NvFitLine uses the text measuring to shorten a line to a width.
 */
#include "CDrawSurface.h"

#include "FormsScreen.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <numbers>
#include <vector>
#include <numbers>

namespace {

// Units per inch of the fixed scale modes (characters: 120 twips across,
// 240 down).
double FixedUnitsPerInch(ScaleMode m, bool vertical, double dpi)
{
    // Characters come to 12 per inch across and 6 down. The callers handle User themselves, since
    // it has no fixed size.
    switch (m) {
    case ScaleMode::Twips: return 1440.0;
    case ScaleMode::Points: return 72.0;
    case ScaleMode::Pixels: return dpi;
    case ScaleMode::Characters: return vertical ? 1440.0 / 240.0 : 1440.0 / 120.0;
    case ScaleMode::Inches: return 1.0;
    case ScaleMode::Millimetres: return 25.4;
    case ScaleMode::Centimetres: return 2.54;
    case ScaleMode::User: break;
    }
    return 1440.0;
}

QStringList SplitLines(const QString& text)
{
    QString t = text;
    // Pairs go first, or "\r\n" would become two breaks. Empty text still gives one empty line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.split(u'\n');
}

}  // namespace

void CDrawSurface::SetScaleMode(ScaleMode mode)
{
    // The getters must be read while m_mode still holds the old mode; once it is User they return
    // the stored fields instead of the present scale.
    if (mode == ScaleMode::User) {
        // Keeps the present scale as a user scale.
        const double l = ScaleLeft(), t = ScaleTop(), w = ScaleWidth(), h = ScaleHeight();
        m_left = l;
        m_top = t;
        m_width = w;
        m_height = h;
    }
    m_mode = mode;
}

void CDrawSurface::Scale(double x1, double y1, double x2, double y2)
{
    m_mode = ScaleMode::User;
    m_left = x1;
    m_top = y1;
    m_width = x2 - x1;
    // An extent may be negative, which turns the axis round: with y from 100 to 0 on a device 500
    // high, y 100 lands at 0 and y 0 at 500.
    m_height = y2 - y1;
    // ToDevice divides by the extents, so neither may be zero.
    if (m_width == 0) m_width = 1;
    if (m_height == 0) m_height = 1;
}

double CDrawSurface::UnitsPerInchX() const
{
    if (m_mode == ScaleMode::User) {
        // A device of 960 pixels at 96 dpi is 10 inches wide, so a user width of 100 gives 10
        // units per inch.
        const double devInches = DevSize().width() / DevDpiX();
        return devInches > 0 ? m_width / devInches : 1.0;
    }
    return FixedUnitsPerInch(m_mode, false, DevDpiX());
}

double CDrawSurface::UnitsPerInchY() const
{
    if (m_mode == ScaleMode::User) {
        const double devInches = DevSize().height() / DevDpiY();
        return devInches > 0 ? m_height / devInches : 1.0;
    }
    return FixedUnitsPerInch(m_mode, true, DevDpiY());
}

double CDrawSurface::ScaleLeft() const { return m_mode == ScaleMode::User ? m_left : 0.0; }
double CDrawSurface::ScaleTop() const { return m_mode == ScaleMode::User ? m_top : 0.0; }

double CDrawSurface::ScaleWidth() const
{
    if (m_mode == ScaleMode::User) return m_width;
    return DevSize().width() / DevDpiX() * UnitsPerInchX();
}

double CDrawSurface::ScaleHeight() const
{
    if (m_mode == ScaleMode::User) return m_height;
    return DevSize().height() / DevDpiY() * UnitsPerInchY();
}

void CDrawSurface::SetScaleLeft(double v)
{
    // The switch comes first: from a fixed mode it fills all four fields and would overwrite a
    // value set before it.
    SetScaleMode(ScaleMode::User);
    m_left = v;
}

void CDrawSurface::SetScaleTop(double v)
{
    SetScaleMode(ScaleMode::User);
    m_top = v;
}

void CDrawSurface::SetScaleWidth(double v)
{
    SetScaleMode(ScaleMode::User);
    // Zero is ignored because the width is a divisor, though the mode has become User by then.
    if (v != 0) m_width = v;
}

void CDrawSurface::SetScaleHeight(double v)
{
    SetScaleMode(ScaleMode::User);
    if (v != 0) m_height = v;
}

QPointF CDrawSurface::ToDevice(double x, double y) const
{
    const QSizeF d = DevSize();
    // In twips, a device 960 pixels wide at 96 dpi has a ScaleWidth of 14400, so x 1440 gives 1440
    // * 960 / 14400 = 96.
    return QPointF((x - ScaleLeft()) * d.width() / ScaleWidth(), (y - ScaleTop()) * d.height() / ScaleHeight());
}

QPointF CDrawSurface::FromDevice(const QPointF& p) const
{
    const QSizeF d = DevSize();
    const double w = d.width() > 0 ? d.width() : 1.0;
    const double h = d.height() > 0 ? d.height() : 1.0;
    return QPointF(ScaleLeft() + p.x() * ScaleWidth() / w, ScaleTop() + p.y() * ScaleHeight() / h);
}

double CDrawSurface::DeviceLengthX(double units) const
{
    // A length leaves out the origin and keeps its sign, which a reversed axis flips; callers use
    // fabs or normalize the rectangle.
    return units * DevSize().width() / ScaleWidth();
}

double CDrawSurface::DeviceLengthY(double units) const
{
    return units * DevSize().height() / ScaleHeight();
}

double CDrawSurface::UnitsToTwipsX(double units) const { return units / UnitsPerInchX() * 1440.0; }
double CDrawSurface::UnitsToTwipsY(double units) const { return units / UnitsPerInchY() * 1440.0; }
double CDrawSurface::TwipsToUnitsX(double twips) const { return twips / 1440.0 * UnitsPerInchX(); }
double CDrawSurface::TwipsToUnitsY(double twips) const { return twips / 1440.0 * UnitsPerInchY(); }
double CDrawSurface::WidthTwips() const { return DevSize().width() / DevDpiX() * 1440.0; }
double CDrawSurface::HeightTwips() const { return DevSize().height() / DevDpiY() * 1440.0; }

QFont CDrawSurface::CurrentFont() const
{
    return FormsFont(m_fontName, m_fontSize, m_bold, m_italic, m_underline);
}

CDrawSurface::DevPen CDrawSurface::Pen(const QColor& color) const
{
    DevPen p;
    p.color = color;
    p.width = m_drawWidth;
    // A pen wider than 1 turns solid whatever dashes are set, but Transparent stays transparent at
    // any width.
    p.style = m_drawWidth > 1 && m_drawStyle != DrawStyle::Transparent ? DrawStyle::Solid : m_drawStyle;
    return p;
}

void CDrawSurface::Line(double x1, double y1, double x2, double y2, const QColor& color)
{
    // A transparent style draws nothing, yet the position still moves to the end point.
    if (m_drawStyle != DrawStyle::Transparent) DevLine(ToDevice(x1, y1), ToDevice(x2, y2), Pen(Pick(color)));
    m_x = x2;
    m_y = y2;
}

void CDrawSurface::LineTo(double x2, double y2, const QColor& color)
{
    Line(m_x, m_y, x2, y2, color);
}

void CDrawSurface::DrawBox(double x1, double y1, double x2, double y2, const QColor& color)
{
    // The corners may come in any order, and a reversed axis swaps them, so the rectangle is
    // normalized.
    const QRectF r = QRectF(ToDevice(x1, y1), ToDevice(x2, y2)).normalized();
    const DevPen pen = Pen(Pick(color));
    const QColor fill = m_fillColor;
    DevRect(r, m_drawStyle == DrawStyle::Transparent ? nullptr : &pen,
            m_fillStyle == FillStyle::Solid ? &fill : nullptr);
    m_x = x2;
    m_y = y2;
}

void CDrawSurface::FilledBox(double x1, double y1, double x2, double y2, const QColor& color)
{
    const QRectF r = QRectF(ToDevice(x1, y1), ToDevice(x2, y2)).normalized();
    const QColor c = Pick(color);
    const DevPen pen = Pen(c);
    // One colour serves outline and inside, whatever m_fillColor and m_fillStyle hold.
    DevRect(r, &pen, &c);
    m_x = x2;
    m_y = y2;
}

void CDrawSurface::PSet(double x, double y, const QColor& color)
{
    DevPoint(ToDevice(x, y), Pick(color));
    m_x = x;
    m_y = y;
}

void CDrawSurface::DrawArc(double x, double y, double r, double aspect, double start, double end, bool full,
                           const QColor& color)
{
    // The radius is measured across; the aspect gives the other half-axis.
    const double rPix = std::fabs(DeviceLengthX(r));
    double rx = rPix, ry = rPix;
    // For a radius of 100 pixels, aspect 2 gives half-axes of 50 across and 100 down, and aspect
    // 0.5 gives 100 and 50.
    if (aspect > 1.0) rx = rPix / aspect;
    else ry = rPix * std::fabs(aspect);
    const QPointF c = ToDevice(x, y);
    const QRectF box(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
    const DevPen pen = Pen(Pick(color));
    const QColor fill = m_fillColor;
    const QColor* fillPtr = m_fillStyle == FillStyle::Solid ? &fill : nullptr;
    if (full) {
        DevArc(box, 0, 2 * std::numbers::pi, true, pen, fillPtr);
    } else {
        const double a = std::fabs(start), b = std::fabs(end);
        double span = b - a;
        // An end at or before the start wraps past zero: from 3π/2 to π/2 the difference -π
        // becomes π, and equal angles give a full turn.
        if (span <= 0) span += 2 * std::numbers::pi;
        DevArc(box, a, span, false, pen, nullptr);
        // Negative angles draw the radius to that end of the arc.
        if (start < 0) DevLine(c, QPointF(c.x() + rx * std::cos(a), c.y() - ry * std::sin(a)), pen);
        // The sine is subtracted because device y grows downward while the angles run
        // anticlockwise.
        if (end < 0) DevLine(c, QPointF(c.x() + rx * std::cos(b), c.y() - ry * std::sin(b)), pen);
    }
    m_x = x;
    m_y = y;
}

void CDrawSurface::Circle(double x, double y, double r, const QColor& color, double aspect)
{
    DrawArc(x, y, r, aspect, 0, 0, true, color);
}

void CDrawSurface::Arc(double x, double y, double r, double start, double end, const QColor& color, double aspect)
{
    DrawArc(x, y, r, aspect, start, end, false, color);
}

void CDrawSurface::Ellipse(double x, double y, double rx, double ry, const QColor& color)
{
    const QPointF c = ToDevice(x, y);
    // Each radius is scaled along its own axis, unlike DrawArc, which takes both from the
    // horizontal scale.
    const double px = std::fabs(DeviceLengthX(rx)), py = std::fabs(DeviceLengthY(ry));
    const QColor fill = m_fillColor;
    DevArc(QRectF(c.x() - px, c.y() - py, 2 * px, 2 * py), 0, 2 * std::numbers::pi, true, Pen(Pick(color)),
           m_fillStyle == FillStyle::Solid ? &fill : nullptr);
    m_x = x;
    m_y = y;
}

void CDrawSurface::Write(const QString& text)
{
    const QFont f = CurrentFont();
    const QStringList lines = SplitLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines end only between pieces, so "abc" leaves the position just after the text for the
        // next Write, while "abc\n" leaves it at the left edge of the next line.
        if (i > 0) EndLine();
        const QString& line = lines[i];
        if (line.isEmpty()) continue;
        const QSizeF size = DevTextSize(line, f);
        const QColor back = DevBackColor();
        DevText(ToDevice(m_x, m_y), line, f, m_fore, m_fontTransparent ? nullptr : &back);
        m_x += size.width() * ScaleWidth() / (DevSize().width() > 0 ? DevSize().width() : 1.0);
    }
}

void CDrawSurface::EndLine()
{
    // Each line advances by the height of "W", as TextHeight also counts it. On a reversed axis
    // the step is negative and still moves down the device.
    const QSizeF size = DevTextSize(QStringLiteral("W"), CurrentFont());
    m_x = ScaleLeft();
    m_y += size.height() * ScaleHeight() / (DevSize().height() > 0 ? DevSize().height() : 1.0);
}

double CDrawSurface::TextWidth(const QString& text) const
{
    const QFont f = CurrentFont();
    double widest = 0;
    for (const QString& line : SplitLines(text)) widest = std::max(widest, DevTextSize(line, f).width());
    const double w = DevSize().width() > 0 ? DevSize().width() : 1.0;
    // A reversed axis makes ScaleWidth negative, but a measured width must not be.
    return std::fabs(widest * ScaleWidth() / w);
}

double CDrawSurface::TextHeight(const QString& text) const
{
    const QFont f = CurrentFont();
    const double lines = static_cast<double>(SplitLines(text).size());
    const double h = DevSize().height() > 0 ? DevSize().height() : 1.0;
    return std::fabs(lines * DevTextSize(QStringLiteral("W"), f).height() * ScaleHeight() / h);
}

void CDrawSurface::PaintPicture(const QImage& picture, double x, double y, double width, double height)
{
    PaintPicture(picture, x, y, width, height, QRectF(0, 0, picture.width(), picture.height()));
}

void CDrawSurface::PaintPicture(const QImage& picture, double x, double y, double width, double height,
                                const QRectF& sourcePixels)
{
    if (picture.isNull()) return;
    const QPointF a = ToDevice(x, y);
    // Zero means the source's own size, one picture pixel to one device unit. A negative size
    // reaches the other way from the point until it is normalized below.
    double w = width != 0 ? DeviceLengthX(width) : sourcePixels.width();
    double h = height != 0 ? DeviceLengthY(height) : sourcePixels.height();
    DevImage(QRectF(a, QSizeF(w, h)).normalized(), picture, sourcePixels);
}

void CDrawSurface::Cls()
{
    DevClear();
    m_x = ScaleLeft();
    m_y = ScaleTop();
}

QString NvFitLine(const CDrawSurface& surface, const QString& line, double width)
{
    if (surface.TextWidth(line) <= width) return line;
    std::vector<qsizetype> bounds;      // where a character may be cut off, 0 and the end among them
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    // toNextBoundary gives -1 past the end, which stops the loop. Cutting only at these places
    // keeps a combining accent with its letter.
    for (qsizetype at = 0; at >= 0; at = graphemes.toNextBoundary()) bounds.push_back(at);
    const QString ellipsis(QChar(0x2026));
    const qsizetype count = static_cast<qsizetype>(bounds.size()) - 1;     // characters in the line
    const auto shortened = [&](qsizetype kept) {
        // The front gets the odd character: "abcdefghij" with 5 kept has 3 in front and 2 at the
        // back, "abc…ij".
        const qsizetype front = (kept + 1) / 2, back = kept / 2;
        return line.left(bounds[front]) + ellipsis + line.mid(bounds[count - back]);
    };
    // The most characters kept whose line fits (widths grow with each one
    // kept): the line itself did not fit, so fewer than all of them.
    qsizetype fits = 0, tooMany = count;
    // Halves the gap each time: tooMany is known not to fit, and fits is either measured to fit or
    // still 0.
    while (tooMany - fits > 1) {
        const qsizetype kept = fits + (tooMany - fits) / 2;
        if (surface.TextWidth(shortened(kept)) <= width) fits = kept;
        else tooMany = kept;
    }
    // With fits at 0 this is the ellipsis alone, returned even when width is too small for it.
    return shortened(fits);
}

