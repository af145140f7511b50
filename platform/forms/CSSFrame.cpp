/*
 * Paints the background, an etched rectangle and a caption that interrupts its top line.
 */
#include "CSSFrame.h"

#include <QFontMetrics>
#include <QPainter>

CSSFrame::CSSFrame(QWidget* parent) : QFrame(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void CSSFrame::SetCaption(const QString& caption) { m_caption = caption; update(); }
void CSSFrame::SetForeColor(const QColor& c) { m_fore = c; update(); }
void CSSFrame::SetBackColor(const QColor& c) { m_back = c; update(); }

void CSSFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_back);
    const QFontMetrics fm(font());
    // The top line starts half a text height down, so it meets the caption's middle: a height of
    // 16 puts it at 8.
    const int top = fm.height() / 2;
    const QRect box = rect().adjusted(0, top, -1, -1);
    // An etched line: dark, with a light line one pixel inside.
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawRect(box.adjusted(1, 1, 0, 0));
    if (m_caption.isEmpty()) return;
    const QString shown = m_caption;
    // The & marks the shortcut letter and is not drawn, so "&File" is measured as "File". The 6
    // extra pixels leave 3 on each side.
    QRect textRect(8, 0, fm.horizontalAdvance(QString(shown).remove(u'&')) + 6, fm.height());
    // Clears the etched line behind the caption, so it must follow the rectangles and precede the
    // text.
    p.fillRect(textRect, m_back);
    p.setFont(font());
    p.setPen(isEnabled() ? m_fore : QColor(0x80, 0x80, 0x80));
    p.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, shown);
}
