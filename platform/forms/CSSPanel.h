// A 3-D panel: a raised or inset frame with a caption, used for status
// panels, titles, groups of controls and progress bars.
//
// Look: the outer bevel (none, inset, raised) of BevelWidth pixels, a gap of
// BorderWidth pixels, an inner bevel, and optionally a one-pixel black
// outline around everything. The caption treats "&" as a mnemonic marker
// ("&&" shows one "&") and is placed by Alignment (0..8: left, right or
// centre across, each top, middle or bottom; 7 = centred, the default).
// A flood fills the inner area from the left up to FloodPercent (0..100)
// in the flood colour; with FloodShowPercent the percentage is the caption.
// Mouse positions are twips from the panel's top-left corner.
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QPainter;

class CSSPanel : public QFrame {
    Q_OBJECT
public:
    enum Bevel { BevelNone = 0, BevelInset = 1, BevelRaised = 2 };
    enum Align {
        LeftTop = 0, LeftMiddle = 1, LeftBottom = 2,
        RightTop = 3, RightMiddle = 4, RightBottom = 5,
        CentreTop = 6, CentreMiddle = 7, CentreBottom = 8,
    };

    explicit CSSPanel(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    int Alignment() const { return m_alignment; }
    void SetAlignment(int alignment);
    int BevelOuter() const { return m_bevelOuter; }
    int BevelInner() const { return m_bevelInner; }
    int BevelWidth() const { return m_bevelWidth; }
    int BorderWidth() const { return m_borderWidth; }
    bool Outline() const { return m_outline; }
    void SetBevelOuter(int bevel);
    void SetBevelInner(int bevel);
    void SetBevelWidth(int width);
    void SetBorderWidth(int width);
    void SetOutline(bool outline);

    QColor BackColor() const { return m_back; }
    QColor ForeColor() const { return m_fore; }
    void SetBackColor(const QColor& c);
    void SetForeColor(const QColor& c);

    int FloodPercent() const { return m_floodPercent; }
    void SetFloodPercent(int percent);
    void SetFloodColor(const QColor& c);
    void SetFloodShowPercent(bool show);
    // Off (the default) or on: with the flood off FloodPercent draws nothing.
    void SetFloodOn(bool on);

signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString m_caption;
    int m_alignment = CentreMiddle;
    int m_bevelOuter = BevelRaised;
    int m_bevelInner = BevelNone;
    int m_bevelWidth = 1;
    int m_borderWidth = 3;
    bool m_outline = false;
    QColor m_back = QColor(0xC0, 0xC0, 0xC0);
    QColor m_fore = Qt::black;
    bool m_floodOn = false;
    int m_floodPercent = 0;
    QColor m_floodColor = QColor(0, 0, 0xFF);
    bool m_floodShowPercent = false;
    bool m_pressed = false;
};

// Draws a 3-D bevel of the given width inside the rectangle: light on the
// top and left and dark on the bottom and right when raised, the other way
// round when inset. Returns the rectangle inside the bevel.
QRect FormsDrawBevel(QPainter& p, const QRect& r, int width, bool raised);
