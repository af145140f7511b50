/*
 * Paints a bevelled button and passes its mouse events on as signals in twips. Pressing, keyboard
 * use and the decision what counts as a click are left to QAbstractButton, whose clicked signal is
 * forwarded as Click. The setters store a value and ask for a repaint.
 */
#include "CSSCommand.h"

#include "CPictureBox.h"
#include "CSSPanel.h"
#include "FormsScreen.h"

#include <QMouseEvent>
#include <QPainter>

CSSCommand::CSSCommand(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { emit Click(); });
}

void CSSCommand::SetCaption(const QString& caption)
{
    setText(caption);
    update();
}

void CSSCommand::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void CSSCommand::SetBevelWidth(int width)
{
    m_bevelWidth = width < 0 ? 0 : width;
    update();
}

void CSSCommand::SetOutline(bool outline) { m_outline = outline; update(); }
void CSSCommand::SetBackColor(const QColor& c) { m_back = c; update(); }
void CSSCommand::SetForeColor(const QColor& c) { m_fore = c; update(); }

void CSSCommand::SetValue(bool value)
{
    // Click is raised directly, without the button being drawn as pressed; false does nothing.
    if (value) emit Click();
}

QSize CSSCommand::sizeHint() const
{
    return QSize(75, 25);
}

void CSSCommand::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, m_back);
    if (m_outline) {
        p.setPen(Qt::black);
        // drawRect with a one-pixel pen reaches one pixel past the given size, so a 75 x 25 button
        // needs 74 x 24 here.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    const bool down = isDown();
    r = FormsDrawBevel(p, r, m_bevelWidth, !down);
    // Picture, caption and focus line all use r, so they move together with the sinking bevel.
    if (down) r.translate(1, 1);
    if (!m_picture.isNull()) {
        // QRect's centre rounds down, which the + 1 makes up for: in a width of 60 the centre is
        // 29, and a 20-pixel picture starts at 29 - 10 + 1 = 20, leaving 20 on each side.
        const QPoint at(r.center().x() - m_picture.width() / 2 + 1, r.center().y() - m_picture.height() / 2 + 1);
        p.drawImage(at, m_picture);
    }
    if (!text().isEmpty()) {
        p.setFont(font());
        p.setPen(isEnabled() ? m_fore : QColor(0x80, 0x80, 0x80));
        p.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextWordWrap, text());
    }
    if (hasFocus()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(r.adjusted(2, 2, -3, -3));
    }
}

void CSSCommand::mousePressEvent(QMouseEvent* e)
{
    emit MouseDown(FormsMouseButton(e->button()), FormsShiftState(e->modifiers()),
                   PixelsToTwipsX(e->position().x()), PixelsToTwipsY(e->position().y()));
    QAbstractButton::mousePressEvent(e);
}

void CSSCommand::mouseMoveEvent(QMouseEvent* e)
{
    emit MouseMove(FormsMouseButtons(e->buttons()), FormsShiftState(e->modifiers()),
                   PixelsToTwipsX(e->position().x()), PixelsToTwipsY(e->position().y()));
    QAbstractButton::mouseMoveEvent(e);
}

void CSSCommand::mouseReleaseEvent(QMouseEvent* e)
{
    // Sent before the base class handles the release, so MouseUp comes ahead of Click. The base
    // class acts on the left button only; other buttons are reported just by these signals.
    emit MouseUp(FormsMouseButton(e->button()), FormsShiftState(e->modifiers()),
                 PixelsToTwipsX(e->position().x()), PixelsToTwipsY(e->position().y()));
    QAbstractButton::mouseReleaseEvent(e);
}
