// The running splash screen of the library: the library's copy of the
// caller's NVSPLASHINFO (its bitmap path in the library's own 512-byte
// buffer) and the splash object, one each per process. Start hides the
// caller's main window, makes the splash window and returns at once; the
// window ends the splash when it hides (EndSplash): the main window is shown
// in front, and the splash object and the copy are deleted.
//
// The splash runs on the user-interface thread's timers. Where no splash
// window can be made (no application object, or a call from another
// thread), Start returns null and the main window is shown all the same.
#pragma once

#include "NvdgExports.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstddef>

class CSplashScreenEx;

class CSplashClass : public QObject {
    Q_OBJECT

public:
    // The options the library starts its splash with: fade in and out, a
    // drop shadow, centred on the screen.
    static const int kDefaultOptions;

    // The export's steps: copy the record, hide the main window, make and
    // show the splash window. A splash still running is ended first.
    static CSplashClass* Start(const NVSPLASHINFO& info, int options = kDefaultOptions);
    static CSplashClass* Current();
    static const NVSPLASHINFO* CurrentInfo();
    // The window hid: show the main window in front, delete the splash
    // object and the record copy.
    static void EndSplash();

    // Copies a NUL-terminated text of fewer than size bytes; a longer text
    // (or none) gives an empty one and false, so a cut path never names
    // another file.
    static bool CopyBounded(const char* text, char* buffer, std::size_t size);

    CSplashScreenEx* Window() const;
    // The caller's main window, or null when it has none or it is gone.
    QWidget* MainWindow() const { return m_pMainWnd; }

private:
    explicit CSplashClass(QWidget* mainWnd);
    ~CSplashClass() override;

    QPointer<CSplashScreenEx> m_pWnd;
    QPointer<QWidget> m_pMainWnd;
};
