// The "?" button of a window: pressing it picks up the "?", which the user
// carries to a control and drops there to see that control's help pop-up.
//
// Pressing the armed button picks the "?" up (the pointer shows it) and
// holds the mouse. Releasing over another place drops it: on a control the
// help of that control's layout row shows (CForm::HelpNumberFor: its own
// number, the number of a related control, or nothing for a control that
// does not answer), on the window's background the window's. Releasing
// over the button itself keeps the "?" in hand until the next release.
// Esc puts it down without help.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

class QWidget;

class CHelpCarry : public QObject {
    Q_OBJECT
public:
    // Arms the button (again): from now on a press on it picks the "?" up.
    // The carrier belongs to the button.
    static CHelpCarry* Arm(QWidget* questButton);
    static CHelpCarry* Of(QWidget* questButton);
    ~CHelpCarry() override;

    bool Carrying() const { return m_carrying; }
    // Drops the "?" at a point of the screen, as a release there would.
    // Returns the help number shown, if any.
    std::optional<int> DropAt(const QPoint& globalPos);
    void PutDown();

signals:
    // A drop showed this number (or none, for a target that does not answer).
    void Dropped(QWidget* target, std::optional<int> number);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CHelpCarry(QWidget* button);
    void PickUp();

    QPointer<QWidget> m_button;
    bool m_carrying = false;
};
