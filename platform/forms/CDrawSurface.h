// A drawing target of the version-2 windows: picture boxes, a window's own
// surface, the printer and the recording surface of the report tests all
// draw through this one model.
//
// Coordinates: the scale mode picks the unit (twips, points, pixels,
// inches, millimetres, centimetres, characters) with the origin at the top
// left of the drawing area, or a user scale set by Scale(x1, y1, x2, y2)
// that puts (x1, y1) at the top left and (x2, y2) at the bottom right, so
// y may grow upwards. A point x maps to device pixel
// (x - ScaleLeft) x device width / ScaleWidth.
//
// Drawing state: the current position (CurrentX, CurrentY), the fore colour,
// line width in device pixels and line style, fill colour and fill style,
// and the font (design name, size in points, bold, italic, underline).
// Write draws a text with its top-left corner at the current position and
// moves x on by its width; EndLine moves x back to the left edge and y down
// by one line of the current font.
//
// Subclasses supply the device: its size and resolution and a handful of
// primitives in device pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <string>

enum class ScaleMode {
    User = 0,
    Twips = 1,
    Points = 2,
    Pixels = 3,
    Characters = 4,
    Inches = 5,
    Millimetres = 6,
    Centimetres = 7,
};

enum class DrawStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Transparent = 5, InsideSolid = 6 };
enum class FillStyle { Solid = 0, Transparent = 1 };

class CDrawSurface {
public:
    CDrawSurface() = default;
    virtual ~CDrawSurface() = default;
    CDrawSurface(const CDrawSurface&) = delete;
    CDrawSurface& operator=(const CDrawSurface&) = delete;

    // Scale.
    ScaleMode GetScaleMode() const { return m_mode; }
    void SetScaleMode(ScaleMode mode);
    void Scale(double x1, double y1, double x2, double y2);
    double ScaleLeft() const;
    double ScaleTop() const;
    double ScaleWidth() const;
    double ScaleHeight() const;
    // Setting one of the four makes the scale a user scale.
    void SetScaleLeft(double v);
    void SetScaleTop(double v);
    void SetScaleWidth(double v);
    void SetScaleHeight(double v);
    // Scale units to device pixels and back (positions and lengths).
    QPointF ToDevice(double x, double y) const;
    QPointF FromDevice(const QPointF& device) const;
    double DeviceLengthX(double units) const;
    double DeviceLengthY(double units) const;
    // A length of the current scale in twips, and back.
    double UnitsToTwipsX(double units) const;
    double UnitsToTwipsY(double units) const;
    double TwipsToUnitsX(double twips) const;
    double TwipsToUnitsY(double twips) const;
    // The size of the drawing area in twips (the printer's printable area).
    double WidthTwips() const;
    double HeightTwips() const;

    // Drawing state.
    double CurrentX() const { return m_x; }
    double CurrentY() const { return m_y; }
    void SetCurrentX(double x) { m_x = x; }
    void SetCurrentY(double y) { m_y = y; }
    QColor ForeColor() const { return m_fore; }
    void SetForeColor(const QColor& c) { m_fore = c; }
    QColor FillColor() const { return m_fillColor; }
    void SetFillColor(const QColor& c) { m_fillColor = c; }
    FillStyle GetFillStyle() const { return m_fillStyle; }
    void SetFillStyle(FillStyle s) { m_fillStyle = s; }
    int DrawWidth() const { return m_drawWidth; }
    void SetDrawWidth(int pixels) { m_drawWidth = pixels < 1 ? 1 : pixels; }
    DrawStyle GetDrawStyle() const { return m_drawStyle; }
    void SetDrawStyle(DrawStyle s) { m_drawStyle = s; }
    bool FontTransparent() const { return m_fontTransparent; }
    void SetFontTransparent(bool t) { m_fontTransparent = t; }

    // Font.
    const std::string& FontName() const { return m_fontName; }
    double FontSize() const { return m_fontSize; }
    bool FontBold() const { return m_bold; }
    bool FontItalic() const { return m_italic; }
    bool FontUnderline() const { return m_underline; }
    void SetFontName(const std::string& name) { m_fontName = name; }
    void SetFontSize(double points) { m_fontSize = points > 0 ? points : m_fontSize; }
    void SetFontBold(bool b) { m_bold = b; }
    void SetFontItalic(bool b) { m_italic = b; }
    void SetFontUnderline(bool b) { m_underline = b; }
    QFont CurrentFont() const;

    // Lines, boxes and points in scale units; a colour that is not valid
    // means the fore colour. A line ends at (x2, y2), which becomes the
    // current position. DrawBox draws the outline in the line colour and fills
    // it with the fill colour when the fill style is solid; FilledBox fills
    // with the line colour.
    void Line(double x1, double y1, double x2, double y2, const QColor& color = QColor());
    void LineTo(double x2, double y2, const QColor& color = QColor());
    void DrawBox(double x1, double y1, double x2, double y2, const QColor& color = QColor());
    void FilledBox(double x1, double y1, double x2, double y2, const QColor& color = QColor());
    void PSet(double x, double y, const QColor& color = QColor());
    // A circle of radius r in horizontal units; aspect = vertical / horizontal
    // radius (above 1 the radius is the vertical one). With start and end
    // angles (radians, counter-clockwise from three o'clock) an arc; a
    // negative angle also draws the radius to that end.
    void Circle(double x, double y, double r, const QColor& color = QColor(), double aspect = 1.0);
    void Arc(double x, double y, double r, double start, double end, const QColor& color = QColor(),
             double aspect = 1.0);
    // An ellipse by its two half-axes, each in its own direction's units.
    void Ellipse(double x, double y, double rx, double ry, const QColor& color = QColor());

    // Text.
    void Write(const QString& text);
    void EndLine();
    void Print(const QString& text) { Write(text); EndLine(); }
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text = QStringLiteral("W")) const;

    // Pictures: the whole picture, or its source rectangle (in the
    // picture's pixels), stretched over the destination (scale units; a
    // width or height of 0 takes the picture's own size).
    void PaintPicture(const QImage& picture, double x, double y, double width = 0, double height = 0);
    void PaintPicture(const QImage& picture, double x, double y, double width, double height,
                      const QRectF& sourcePixels);

    // Clears the drawing (see the subclass) and puts the position at the
    // top left.
    virtual void Cls();

    // Printer-only steps; a screen surface ignores them.
    virtual bool IsPrinter() const { return false; }
    virtual void NewPage() {}
    virtual void EndDoc() {}

protected:
    struct DevPen {
        QColor color;
        double width = 1;
        DrawStyle style = DrawStyle::Solid;
    };

    // The drawing area in device pixels and the device's pixels per inch.
    virtual QSizeF DevSize() const = 0;
    virtual double DevDpiX() const = 0;
    virtual double DevDpiY() const = 0;
    // Width of a one-line text and the height of a line in the font.
    virtual QSizeF DevTextSize(const QString& line, const QFont& font) const = 0;
    virtual void DevLine(const QPointF& a, const QPointF& b, const DevPen& pen) = 0;
    virtual void DevRect(const QRectF& r, const DevPen* pen, const QColor* fill) = 0;
    virtual void DevArc(const QRectF& box, double startRad, double spanRad, bool full, const DevPen& pen,
                        const QColor* fill) = 0;
    virtual void DevText(const QPointF& topLeft, const QString& line, const QFont& font, const QColor& color,
                         const QColor* back) = 0;
    virtual void DevImage(const QRectF& target, const QImage& image, const QRectF& source) = 0;
    virtual void DevPoint(const QPointF& p, const QColor& color) = 0;
    virtual void DevClear() = 0;
    // The surface's background (text boxes behind opaque text).
    virtual QColor DevBackColor() const { return Qt::white; }

    DevPen Pen(const QColor& color) const;

private:
    double UnitsPerInchX() const;
    double UnitsPerInchY() const;
    QColor Pick(const QColor& c) const { return c.isValid() ? c : m_fore; }
    void DrawArc(double x, double y, double r, double aspect, double start, double end, bool full,
                 const QColor& color);

    ScaleMode m_mode = ScaleMode::Twips;
    double m_left = 0, m_top = 0, m_width = 1, m_height = 1;   // user scale
    double m_x = 0, m_y = 0;
    QColor m_fore = Qt::black;
    QColor m_fillColor = Qt::black;
    FillStyle m_fillStyle = FillStyle::Transparent;
    int m_drawWidth = 1;
    DrawStyle m_drawStyle = DrawStyle::Solid;
    bool m_fontTransparent = true;
    std::string m_fontName = "MS Sans Serif";
    double m_fontSize = 8.25;
    bool m_bold = false, m_italic = false, m_underline = false;
};

// The line as it fits within width on the surface in its current font: the
// whole line when it fits, else its start and its end with "…" between
// them, as much of each as fits (the start of a path and the name of its
// file; a footer's "Created from:" and its time). Characters are kept
// whole: no surrogate pair or accent is cut from its letter.
QString NvFitLine(const CDrawSurface& surface, const QString& line, double width);

