/*
 * Builds, places and removes a single help note. ShowAt wraps a point in a one-pixel area and
 * leaves the work to ShowBeside, which removes the old note, sizes and places the new one, then
 * installs it as an event filter on the whole application. That filter calls HideShown on the next
 * press, key or wheel turn, or when the parent window goes. Current() is a guarded pointer, so it
 * reads null if the parent window deletes the note first.
 */
#include "CHelpPopup.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace {

QPointer<CHelpPopup>& Current()
{
    static QPointer<CHelpPopup> current;
    return current;
}

}  // namespace

CHelpPopup::CHelpPopup(const QString& text, QWidget* window)
    : QLabel(window, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("nvHelpPopup"));
    // The note must not take activation or focus from the window whose control it explains.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    // Plain text keeps characters such as "<" in a help text from being read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setMargin(8);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setText(text);
}

void CHelpPopup::ShowAt(const QPoint& globalPos, const QString& text, QWidget* window)
{
    ShowBeside(QRect(globalPos, QSize(1, 1)), text, window);
}

void CHelpPopup::ShowBeside(const QRect& globalArea, const QString& text, QWidget* window)
{
    HideShown();
    auto* note = new CHelpPopup(text, window);
    QScreen* screen = QGuiApplication::screenAt(globalArea.center());
    // The area's centre can lie on no screen; the window's screen is next, then the primary one,
    // and a fixed size stands in when there is none.
    if (!screen) screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);

    // At most a third of the screen wide (and never narrower than a short
    // line), as high as the wrapped text needs.
    const int frame = 2 * (note->margin() + note->frameWidth());
    // A screen 1920 wide allows 640, of which 18 go to margin and frame (2 * (8 + 1)), so the text
    // wraps at 622. Shorter text gets a narrower note.
    const int widest = std::max(200, area.width() / 3);
    const QRect lines = note->fontMetrics().boundingRect(QRect(0, 0, widest - frame, 10000),
                                                         Qt::TextWordWrap | Qt::AlignLeft, text);
    const int width = lines.width() + frame + 1;
    note->setFixedWidth(width);
    note->setFixedHeight(note->heightForWidth(width));

    // Centred under the area (the pointer, a control), moved onto the screen
    // where it would leave it.
    QPoint at(globalArea.center().x() - note->width() / 2, globalArea.bottom() + 4);
    // With an area from 0 to 1919 and a note 300 wide, a pointer at x = 1900 gives 1750, which is
    // moved back to 1620. The inner max keeps the upper bound from falling below the lower one,
    // which std::clamp does not allow.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - note->width() + 1)));
    if (at.y() + note->height() > area.bottom() + 1) at.setY(globalArea.top() - note->height() - 4);
    // A note that fits neither below nor above starts at the top edge, so its first lines stay
    // readable.
    at.setY(std::max(at.y(), area.top()));
    note->move(at);
    Current() = note;
    qApp->installEventFilter(note);
    note->show();
}

void CHelpPopup::HideShown()
{
    if (CHelpPopup* note = Current().data()) {
        // Cleared before hide(), so a nested call finds no note. Deletion is deferred because this
        // can run inside the note's own eventFilter.
        Current() = nullptr;
        qApp->removeEventFilter(note);
        note->hide();
        note->deleteLater();
    }
}

CHelpPopup* CHelpPopup::Shown() { return Current().data(); }

bool CHelpPopup::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        HideShown();
        break;
    case QEvent::Hide:
    case QEvent::Close:
        // The window it stands over goes: so does the note.
        if (watched == parentWidget()) HideShown();
        break;
    default:
        break;
    }
    return false;   // the press goes on to where it was aimed
}
