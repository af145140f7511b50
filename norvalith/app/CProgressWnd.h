// The small top-most window that shows the progress of work done on the
// user-interface thread (loading, resizing, the preview): a caption with the
// percentage done, a message line and a progress bar. While it is modal its
// owner is disabled, so the user cannot start other work.
//
// The object lives on the caller's stack; the window exists from Create (or
// GoModal) until DestroyWindow or the destructor, whatever is up then: no
// dialog or message box is ever given it as owner (NvNeverOwnDialogs). Every other call does
// nothing while there is no window, so callers never test whether progress
// display was wanted.
//
// As a CProgressSink it takes the image operations' reports (ReportProgress
// is SetPos). The window has no Cancel button: a cancel request reaches the
// sink through RequestCancel, which the Escape key on the window also calls.
#pragma once

#include "NvProgress.h"

#include <QPointer>

#include <string>

class QLabel;
class QProgressBar;
class QWidget;

class CProgressWnd : public CProgressSink {
public:
    static constexpr int kMessageId = 11;
    static constexpr int kProgressId = 12;
    static constexpr int kMaxTextLength = 511;

    CProgressWnd();
    ~CProgressWnd() override;
    CProgressWnd(const CProgressWnd&) = delete;
    CProgressWnd& operator=(const CProgressWnd&) = delete;

    // Creates and shows the window (Show) over the parent (none = the main
    // window).
    // Texts are UTF-8. False when the window could not be made.
    bool Create(QWidget* parent, const std::string& title, bool compact = false, bool smooth = true);
    // Creates the window if needed, then disables the highest enabled window
    // above it. A null title keeps the title.
    bool GoModal(const std::string* title = nullptr, bool compact = true);
    void SetRange(int lower, int upper, int step = 1);
    // Shows the window, keeps the position, updates the caption percentage
    // and the bar (repainted at once when it moves visibly); returns the
    // bar's previous position. Without a window: returns the kept position.
    int SetPos(int position);
    // Shows the text as it is (at most 511 characters) in the message line.
    void SetText(const std::string& text);
    // Shows the window and returns once it is on the screen, painted (it
    // waits, taking no user input, for the window to be exposed: at most
    // 2 seconds), so that work the caller starts next on this thread is
    // seen with its window. A splash screen still up gives way to it
    // first (NvSplashGivesWay).
    void Show();
    // Saves the position (when enabled), re-enables the owner it disabled
    // and destroys the window. True when there was none.
    bool DestroyWindow();
    // Whether destroying the window writes its position ("X", "Y").
    void SetSavePosition(bool save) { m_bSavePosition = save; }

    void ReportProgress(int position) override { SetPos(position); }
    bool IsCancelRequested() override { return m_bCancelRequested; }
    void RequestCancel() { m_bCancelRequested = true; }

    // The window itself, or null; for tests and for the caller's layout.
    QWidget* GetWindow() const { return m_pWnd; }
    std::string GetCaption() const;
    std::string GetText() const;
    bool IsModal() const { return m_bModal; }
    QWidget* GetDisabledOwner() const { return m_pDisabledOwner; }

private:
    void Layout(int lines, int width);
    void SavePosition();

    QPointer<QWidget> m_pWnd;
    QPointer<QWidget> m_pDisabledOwner;
    QLabel* m_pMessage = nullptr;
    QProgressBar* m_pProgress = nullptr;
    bool m_bModal = false;
    bool m_bSavePosition = true;
    bool m_bCancelRequested = false;
    int m_nPos = 0;
    int m_nBarPos = 0;
    int m_nLastPercent = 0;
    int m_nStep = 1;
    int m_nUpper = 100;
    int m_nLower = 0;
    int m_nMessageLines = 4;
    std::string m_strTitle = "Progress";
};
