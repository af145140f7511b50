// The pop-up of a control's help: a framed note at the pointer or beside
// the control, above the window that asked for it. It goes at the next press of a mouse button or
// a key anywhere in the program, and lets that press through: a press on a
// window's "?" picks the "?" up again at once, a press on a control works
// as it would without the note. One note shows at a time.
#pragma once

#include <QLabel>

class QPoint;
class QRect;

class CHelpPopup : public QLabel {
public:
    // Shows the text near the point (screen coordinates), kept on the
    // screen, in place of the note shown before.
    static void ShowAt(const QPoint& globalPos, const QString& text, QWidget* window);
    // Shows the text beside the area (screen coordinates): centred below
    // it, or above it where the screen ends first.
    static void ShowBeside(const QRect& globalArea, const QString& text, QWidget* window);
    static void HideShown();
    // The note showing now, if any.
    static CHelpPopup* Shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CHelpPopup(const QString& text, QWidget* window);
};
