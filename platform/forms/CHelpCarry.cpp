/*
 * Makes a button the source of a carried "?": an event filter on the button starts the carry, and
 * the mouse and keyboard grabs then send later input to that same button, so one filter sees the
 * release and Esc wherever the pointer is. A release goes to DropAt, which finds the widget under
 * the point, asks CForm for its help number and passes that to CHelpService. m_carrying pairs the
 * grabs and the override cursor, so a pickup is undone once.
 */
#include "CHelpCarry.h"

#include "CForm.h"
#include "CHelpService.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

const char* const kCarrier = "nvHelpCarry";

// The pointer while the "?" is carried: an arrow with a "?" beside it.
QCursor QuestionCursor()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPoint arrow[] = {{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}};
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow, 7);
    p.setBrush(QColor(0xFF, 0xFF, 0xE0));
    p.drawRect(14, 8, 15, 18);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(14, 8, 16, 19), Qt::AlignCenter, QStringLiteral("?"));
    p.end();
    // The hot spot is the arrow's tip at (0, 0), so the "?" box beside it does not shift the drop
    // point.
    return QCursor(pm, 0, 0);
}

}  // namespace

CHelpCarry::CHelpCarry(QWidget* button) : QObject(button), m_button(button)
{
    button->installEventFilter(this);
}

CHelpCarry::~CHelpCarry()
{
    PutDown();   // a button that goes while the "?" is carried gives the pointer back
}

CHelpCarry* CHelpCarry::Of(QWidget* questButton)
{
    return questButton ? questButton->property(kCarrier).value<CHelpCarry*>() : nullptr;
}

CHelpCarry* CHelpCarry::Arm(QWidget* questButton)
{
    if (!questButton) return nullptr;
    // The button's property holds its carrier, so arming twice returns the same one instead of
    // installing a second filter.
    if (CHelpCarry* c = Of(questButton)) return c;
    auto* c = new CHelpCarry(questButton);
    questButton->setProperty(kCarrier, QVariant::fromValue(c));
    return c;
}

void CHelpCarry::PickUp()
{
    // Override cursors stack in Qt: a second pickup without this check would leave one behind
    // after PutDown.
    if (m_carrying || !m_button) return;
    m_carrying = true;
    QApplication::setOverrideCursor(QuestionCursor());
    m_button->grabMouse();
    m_button->grabKeyboard();
}

void CHelpCarry::PutDown()
{
    if (!m_carrying) return;
    m_carrying = false;
    if (m_button) {
        m_button->releaseMouse();
        m_button->releaseKeyboard();
    }
    // Restored even when the button is gone, since the override cursor belongs to the application.
    QApplication::restoreOverrideCursor();
}

std::optional<int> CHelpCarry::DropAt(const QPoint& globalPos)
{
    QWidget* target = QApplication::widgetAt(globalPos);
    if (target && m_button && (target == m_button || m_button->isAncestorOf(target))) {
        PickUp();   // dropped on the button itself: still in hand
        return std::nullopt;
    }
    // Ends the grabs and the cursor before the pop-up shows and before Dropped reaches its
    // receivers. The target is null when the point is over none of the program's widgets; Dropped
    // is still emitted then, without a number.
    PutDown();
    const std::optional<int> number = target ? CForm::HelpNumberFor(target) : std::nullopt;
    if (number) CHelpService::Instance().Popup(target->window(), *number);
    emit Dropped(target, number);
    return number;
}

bool CHelpCarry::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_button) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && !m_carrying) PickUp();
        return true;   // the button neither sinks nor clicks while it is a drag source
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (m_carrying && me->button() == Qt::LeftButton) DropAt(me->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove:
        return m_carrying;
    case QEvent::KeyPress:
        if (m_carrying && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            PutDown();
            return true;
        }
        return m_carrying;
    case QEvent::Hide:
        // A hidden button could not be used to finish the carry, so the grabs end with it.
        PutDown();
        return false;
    default:
        return false;
    }
}
