/*
 * Shows a caption and turns mouse events into signals with positions in twips. The caption is kept
 * as typed, and Refresh rebuilds the displayed text from it whenever the caption or the mnemonic
 * setting changes.
 */
#include "CFormLabel.h"

#include "CPictureBox.h"
#include "FormsScreen.h"
#include "FormsTextRules.h"

#include <QMouseEvent>

CFormLabel::CFormLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
}

void CFormLabel::Refresh()
{
    setText(m_useMnemonic ? QString::fromStdString(MnemonicDisplayText(m_caption.toStdString())) : m_caption);
}

void CFormLabel::SetCaption(const QString& caption)
{
    m_caption = caption;
    Refresh();
}

void CFormLabel::SetUseMnemonic(bool use)
{
    m_useMnemonic = use;
    Refresh();
}

void CFormLabel::SetAlignment(int alignment)
{
    const Qt::Alignment h = alignment == 1 ? Qt::AlignRight : (alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
    setAlignment(h | Qt::AlignTop);
}

void CFormLabel::SetTransparent(bool transparent)
{
    setAutoFillBackground(!transparent);
}

void CFormLabel::SetForeColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

// Also switches the background fill on, so a label meant to stay transparent needs
// SetTransparent(true) after this call.
void CFormLabel::SetBackColor(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
    setAutoFillBackground(true);
}

void CFormLabel::AutoSize()
{
    // Wrapping is off while measuring, so the width follows the caption's longest line.
    const bool wrap = wordWrap();
    setWordWrap(false);
    adjustSize();
    setWordWrap(wrap);
}

void CFormLabel::mousePressEvent(QMouseEvent* e)
{
    m_pressed = e->button() == Qt::LeftButton;
    emit MouseDown(FormsMouseButton(e->button()), FormsShiftState(e->modifiers()),
                   PixelsToTwipsX(e->position().x()), PixelsToTwipsY(e->position().y()));
}

void CFormLabel::mouseReleaseEvent(QMouseEvent* e)
{
    emit MouseUp(FormsMouseButton(e->button()), FormsShiftState(e->modifiers()),
                 PixelsToTwipsX(e->position().x()), PixelsToTwipsY(e->position().y()));
    // Click follows MouseUp, and needs both a left press as the last press and a release inside
    // the label.
    if (m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit Click();
    m_pressed = false;
}

void CFormLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Handled as a second press too, so the release ending a double click can emit Click again.
    mousePressEvent(e);
    emit DblClick();
}
