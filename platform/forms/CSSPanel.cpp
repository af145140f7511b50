/*
 * Paints a framed caption panel from stored properties and turns mouse events into signals. The
 * setters store a value and request a repaint; paintEvent then rebuilds the whole picture, with
 * the outline, bevels and gap each shrinking the rectangle left for the flood and caption. A click
 * spans two events: the press is remembered in m_pressed, and the release decides whether Click
 * follows.
 */
#include "CSSPanel.h"

#include "CPictureBox.h"
#include "FormsScreen.h"

#include <QMouseEvent>
#include <QPainter>

// Draws nested one-pixel rings from the outside in. The top and left lines stop a pixel short,
// leaving the shared corners to the bottom and right colour. A 20 x 10 rectangle with width 2
// returns 16 x 6; the size test stops the loop before a large width could turn the rectangle
// inside out.
QRect FormsDrawBevel(QPainter& p, const QRect& r, int width, bool raised)
{
    const QColor light(0xFF, 0xFF, 0xFF);
    const QColor dark(0x80, 0x80, 0x80);
    QRect q = r;
    for (int i = 0; i < width && q.width() > 1 && q.height() > 1; ++i) {
        p.setPen(raised ? light : dark);
        p.drawLine(q.left(), q.top(), q.right() - 1, q.top());
        p.drawLine(q.left(), q.top(), q.left(), q.bottom() - 1);
        p.setPen(raised ? dark : light);
        p.drawLine(q.left(), q.bottom(), q.right(), q.bottom());
        p.drawLine(q.right(), q.top(), q.right(), q.bottom());
        q.adjust(1, 1, -1, -1);
    }
    return q;
}

CSSPanel::CSSPanel(QWidget* parent) : QFrame(parent)
{
    // Qt then skips erasing the background, so paintEvent must go on filling the whole rectangle
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
}

void CSSPanel::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

void CSSPanel::SetAlignment(int alignment)
{
    // A value out of range keeps the previous alignment.
    if (alignment >= 0 && alignment <= 8) m_alignment = alignment;
    update();
}

void CSSPanel::SetBevelOuter(int bevel) { m_bevelOuter = bevel; update(); }
void CSSPanel::SetBevelInner(int bevel) { m_bevelInner = bevel; update(); }
void CSSPanel::SetBevelWidth(int width) { m_bevelWidth = width < 0 ? 0 : width; update(); }
void CSSPanel::SetBorderWidth(int width) { m_borderWidth = width < 0 ? 0 : width; update(); }
void CSSPanel::SetOutline(bool outline) { m_outline = outline; update(); }
void CSSPanel::SetBackColor(const QColor& c) { m_back = c; update(); }
void CSSPanel::SetForeColor(const QColor& c) { m_fore = c; update(); }
void CSSPanel::SetFloodColor(const QColor& c) { m_floodColor = c; update(); }
void CSSPanel::SetFloodShowPercent(bool show) { m_floodShowPercent = show; update(); }
void CSSPanel::SetFloodOn(bool on) { m_floodOn = on; update(); }

void CSSPanel::SetFloodPercent(int percent)
{
    m_floodPercent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    update();
}

void CSSPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, m_back);
    if (m_outline) {
        p.setPen(Qt::black);
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
        // hence the reduction.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    if (m_bevelOuter != BevelNone) r = FormsDrawBevel(p, r, m_bevelWidth, m_bevelOuter == BevelRaised);
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    if (m_bevelInner != BevelNone) r = FormsDrawBevel(p, r, m_bevelWidth, m_bevelInner == BevelRaised);

    QString text = m_caption;
    if (m_floodOn) {
        QRect f = r;
        // Multiplying before dividing matters in whole numbers: 150 pixels at 33 percent give 49,
        // while 33 / 100 first would give 0.
        f.setWidth(r.width() * m_floodPercent / 100);
        p.fillRect(f, m_floodColor);
        if (m_floodShowPercent) text = QString::number(m_floodPercent) + u'%';
    }
    if (text.isEmpty()) return;
    int flags = Qt::TextShowMnemonic | Qt::TextSingleLine;
    // The quotient picks the place across and the remainder the place down: 5 gives 1 (right) and
    // 2 (bottom).
    switch (m_alignment / 3) {
    case 0: flags |= Qt::AlignLeft; break;
    case 1: flags |= Qt::AlignRight; break;
    default: flags |= Qt::AlignHCenter; break;
    }
    switch (m_alignment % 3) {
    case 0: flags |= Qt::AlignTop; break;
    case 1: flags |= Qt::AlignVCenter; break;
    default: flags |= Qt::AlignBottom; break;
    }
    p.setFont(font());
    p.setPen(isEnabled() ? m_fore : QColor(0x80, 0x80, 0x80));
    // Keeps a long caption from painting over the bevels.
    p.setClipRect(r);
    p.drawText(r, flags, text);
}

void CSSPanel::mousePressEvent(QMouseEvent* e)
{
    m_pressed = e->button() == Qt::LeftButton;
    emit MouseDown(FormsMouseButton(e->button()), FormsShiftState(e->modifiers()),
                   PixelsToTwipsX(e->position().x()), PixelsToTwipsY(e->position().y()));
}

void CSSPanel::mouseMoveEvent(QMouseEvent* e)
{
    emit MouseMove(FormsMouseButtons(e->buttons()), FormsShiftState(e->modifiers()),
                   PixelsToTwipsX(e->position().x()), PixelsToTwipsY(e->position().y()));
}

void CSSPanel::mouseReleaseEvent(QMouseEvent* e)
{
    emit MouseUp(FormsMouseButton(e->button()), FormsShiftState(e->modifiers()),
                 PixelsToTwipsX(e->position().x()), PixelsToTwipsY(e->position().y()));
    // Click comes after MouseUp; a release outside the panel ends the press without one.
    if (m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click();
    m_pressed = false;
}

void CSSPanel::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends this event in place of the second press, so passing it on keeps MouseDown paired
    // with MouseUp and lets the second release raise Click too.
    mousePressEvent(e);
    emit DblClick();
}
