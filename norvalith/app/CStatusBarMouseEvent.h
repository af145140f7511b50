// A mouse message of the colour status bar passed on to the bar's owner
// window: which message, the buttons and keys held, and the point in the
// bar's own coordinates. The owner receives it through customEvent and finds
// the pane with CColorStatusBar::HitTest.
#pragma once

#include <QEvent>
#include <QPoint>

class CStatusBarMouseEvent : public QEvent {
public:
    enum Message {
        LButtonDown,
        LButtonUp,
        LButtonDblClk,
        MButtonDown,
        MButtonUp,
        MButtonDblClk,
        RButtonDown,
        RButtonUp,
        RButtonDblClk,
        MouseMove,
    };

    CStatusBarMouseEvent(Message message, const QPoint& point, Qt::MouseButtons buttons,
                         Qt::KeyboardModifiers modifiers)
        : QEvent(EventType()), m_message(message), m_point(point), m_buttons(buttons), m_modifiers(modifiers)
    {
    }

    static QEvent::Type EventType()
    {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    Message GetMessage() const { return m_message; }
    QPoint GetPoint() const { return m_point; }
    Qt::MouseButtons Buttons() const { return m_buttons; }
    Qt::KeyboardModifiers Modifiers() const { return m_modifiers; }

private:
    Message m_message;
    QPoint m_point;
    Qt::MouseButtons m_buttons;
    Qt::KeyboardModifiers m_modifiers;
};
