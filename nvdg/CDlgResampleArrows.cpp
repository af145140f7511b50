/*
 * Turns clicks on two buttons, auto-repeats included, into deltaPos with the delta bound to each
 * button at creation.
 */
#include "CDlgResampleArrows.h"

#include <QToolButton>

CDlgResampleArrows::CDlgResampleArrows(QWidget* parent) : QWidget(parent)
{
    auto make = [this](Qt::ArrowType arrow, int delta) {
        auto* b = new QToolButton(this);
        b->setArrowType(arrow);
        b->setAutoRepeat(true);
        // Without focus of their own, the buttons leave the caret in the box being edited.
        b->setFocusPolicy(Qt::NoFocus);
        b->setIconSize(QSize(6, 6));
        connect(b, &QToolButton::clicked, this, [this, delta] { emit deltaPos(delta); });
        return b;
    };
    m_pUp = make(Qt::UpArrow, -1);
    m_pDown = make(Qt::DownArrow, +1);
}

void CDlgResampleArrows::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    m_pUp->setGeometry(0, 0, width(), half);
    // The lower button takes the odd pixel: height 21 gives 10 and 11.
    m_pDown->setGeometry(0, half, width(), height() - half);
}
