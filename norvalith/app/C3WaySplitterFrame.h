// The window of one session, a child window of the main window's session
// area: the session's small tool bar above two locked splitters that make
// three panes, two image panes side by side above one lower panel (the
// information panel, the parameter summary or the interactive panel).
//
// It is the session's window (CSessionWindowUi: the splitters, panes, lower
// panel and tool bar the session lays out and sets) and, for its session,
// the main window (CMainFrameUi: the primary tool bar's check buttons and
// the status panes of the one main window, the print preview state and the
// printing of its first pane, the desktop's mail client).
//
// Sizes: the session document decides the panes' sizes (LayoutPanes) at
// every size change; once a burst of size changes has ended (no change for
// kRefitDelayMs) the session fits its image to the first pane once.
// Maximizing leaves the window a normal window and asks the main window to
// size it to the whole session area instead (command Maximize).
//
// The views are made by the factories of NvSessionViews.h.
#pragma once

#include "CMainFrameUi.h"
#include "CSessionWindowUi.h"
#include "CSessionView.h"

#include <QMdiSubWindow>
#include <QPointer>

class CCommandBinder;
class CCommandRouter;
class CMainFrame;
class CNVDoc;
class CToolBar;
class CViewExSplitWnd;
class QTimer;

class C3WaySplitterFrame : public QMdiSubWindow, public CSessionWindowUi, public CMainFrameUi {
    Q_OBJECT

public:
    static constexpr int kToolBarId = 4;
    static constexpr int kToolBarBitmap = 178;
    static constexpr int kToolBarBitmapDisabled = 179;
    static constexpr int kSpacerId = 116;
    static constexpr int kRefitDelayMs = 150;
    // Pane selectors of SwitchView.
    static constexpr int kLowerPanel = 0;
    static constexpr int kPane1 = 1;
    static constexpr int kPane2 = 2;

    // The buttons of the session tool bar in order (0: a separator; the one
    // after Preview becomes the spacer).
    static const std::vector<int>& ToolBarButtons();

    C3WaySplitterFrame(CNVDoc& doc, CMainFrame& mainFrame, QWidget* parent = nullptr);
    ~C3WaySplitterFrame() override;

    // Builds the tool bar, the splitters and the three first views; false
    // when any of them cannot be made (the session is then abandoned).
    bool OnCreateClient();

    // Replaces the view of a pane (kLowerPanel, kPane1, kPane2) by a new
    // view of the id (NvViewId); nothing when the pane already shows that
    // kind of view or for another selector or id.
    void SwitchView(int viewId, int pane);
    // Status panes 0 and 1 of the main window from the lower panel's kind:
    // the icon of the panel not shown is the dimmed one.
    void UpdatePaneIcons();

    // The session window became the active one: the session shows its
    // Interactive Mode and Split Window states on the main window's bar,
    // and the status icons follow its lower panel.
    void OnSetFocus();
    // A size change: the session lays its panes out again, the spacer is
    // sized, and the image is refitted when the resizing ends.
    void OnSize();
    // The end of a resize: the first pane's image is fitted, once.
    void OnExitSizeMove();

    CNVDoc* GetDocument() const { return m_pDoc; }
    // The session has closed: the window no longer reaches it.
    void DetachDocument();
    // The window is in its close (it asked its session to close).
    bool IsInClose() const { return m_bInClose; }
    CMainFrame& GetMainFrame() const { return m_mainFrame; }
    // The view of a pane selector; null when there is none.
    CSessionView* GetView(int pane) const;
    // The view that takes commands first: the one with the keyboard focus,
    // else the lower panel.
    CSessionView* GetActiveView() const;
    CToolBar* GetToolBar() const { return m_pToolBar; }
    QWidget* GetSpacer() const { return m_pSpacer; }
    CViewExSplitWnd* GetSplitter() const { return m_pSplitter; }
    CViewExSplitWnd* GetSplitterPanes() const { return m_pSplitterPanes; }
    QWidget* GetClient() const;
    CCommandBinder* GetBinder() const { return m_pBinder; }
    // How often the image was refitted at the end of a resize.
    int GetRefitCount() const { return m_nRefits; }
    // A resize has set the refit going and it has not run yet.
    bool IsRefitPending() const;

    // --- CSessionWindowUi
    bool HasSessionWindow() override;
    bool GetSessionClientSize(int& width, int& height) override;
    void SetPaneSplitter(int rowHeight, int rowMinimum, int columnWidth, int columnMinimum) override;
    bool GetPaneClientRect(int pane, CNvRect& rect) override;
    void InvalidatePane(int pane, bool erase) override;
    void RelayoutSessionWindow() override;
    void SwitchLowerPanel(int type) override;
    bool HasInteractivePanel() override;
    void SendPanelCommand(int id) override;
    void CheckPanelButton(int id, int checked) override;
    void ShowSessionToolbarButton(int id, bool show) override;
    void SetSessionToolbarCheck(int id, int checked) override;

    // --- CMainFrameUi
    bool GetPrimaryToolbarCheck(int id, int& checked) override;
    void SetPrimaryToolbarCheck(int id, int checked) override;
    void SetStatusPaneText(int pane, const std::string& text) override;
    bool IsFirstPaneInPreview() override;
    void SetMainWindowPreviewState(bool inPreview) override;
    void PrintFirstPane(bool direct) override;
    void PrintPreviewFirstPane() override;
    bool HasMailClient() override;
    bool SendMail(const std::string& path) override;

    int m_bCreated = 0;
    int m_bResized = 0;

signals:
    // The image was refitted at the end of a resize.
    void refitted();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class CClient;
    void SizeSpacer();

    CNVDoc* m_pDoc;
    CMainFrame& m_mainFrame;
    CClient* m_pClient = nullptr;
    CToolBar* m_pToolBar = nullptr;
    QWidget* m_pSpacer = nullptr;
    CViewExSplitWnd* m_pSplitter = nullptr;
    CViewExSplitWnd* m_pSplitterPanes = nullptr;
    QPointer<CSessionView> m_pActiveView;
    QTimer* m_pRefitTimer = nullptr;
    CCommandRouter* m_pRouter = nullptr;
    CCommandBinder* m_pBinder = nullptr;
    bool m_bInClose = false;
    bool m_bRestoring = false;
    int m_nRefits = 0;
};

// The main window's active session window, or null.
C3WaySplitterFrame* GetActiveSplitterFrame();
