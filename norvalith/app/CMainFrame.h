// The main window: a multi-document frame whose session area holds the
// session windows (C3WaySplitterFrame), with the menu bar, the small tool
// bar, the primary dialog bar and the colour status bar.
//
// It carries the "System Defaults" commands (the default machine and
// material through the dialog library, the option and message-alert
// switches of new sessions, which the environment keeps as setting bits),
// asks for the machine on the first run, turns a click on the dimmed status
// icon into a lower-panel switch of the active session, and writes the
// settings when it closes. Its menus are the ones of resource 128 while no
// session window is active and the session menus (129) while one is.
//
// Commands of the menus, bars and keys go through its router: the active
// session's active view, that session, this window, the application.
#pragma once

#include "CCmdTarget.h"
#include "CColorStatusBar.h"
#include "CLockKeys.h"
#include "CNVDlgBar.h"
#include "CPrintHost.h"
#include "CSmallToolBar.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class C3WaySplitterFrame;
class CCommandBinder;
class CCommandRouter;
class CNVApp;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStackedWidget;
struct CMainWindowState;
struct CWindowPlacement;

class CMachine;

class CMainFrame : public QMainWindow, public CCmdTarget, public CPrintHost {
    Q_OBJECT

public:
    static constexpr int kResourceId = 128;
    static constexpr int kSessionMenuId = 129;
    // Status bar indicators: the two panel icons, the stretching pane, the
    // material, the cursor and scale, CAP, NUM and SCRL.
    static constexpr int kIndicators[8] = {103, 105, 0, 5079, 107, 59137, 59138, 59139};
    // The panes of a status bar made with kIndicators as the main window
    // sets them up: colours, drawing flags, widths, pictures and styles.
    static void SetUpStatusPanes(CColorStatusBar& bar);

    explicit CMainFrame(CNVApp& app);
    ~CMainFrame() override;

    // The window on the work area without a maximize box, its bars, menus
    // and status panes, and the first-run question. False when a bar cannot
    // be made (start-up then fails).
    bool Create();

    CNVApp& App() const { return m_app; }
    QMdiArea* GetMDIClient() const { return m_pMdiArea; }

    // The session windows from the topmost down.
    std::vector<C3WaySplitterFrame*> GetSessionWindows() const;
    // The next session window of a walk from the topmost down; null at the
    // end, and the next call starts again from the top.
    C3WaySplitterFrame* GetNextMDIChild();
    C3WaySplitterFrame* MDIGetActive() const;
    void MDIActivate(C3WaySplitterFrame* frame);
    // A new session window joins the session area.
    void AddSessionWindow(C3WaySplitterFrame* frame);
    // Sizes a session window to the session area (fill) or to three
    // quarters of it, and keeps it inside. While this window is hidden (the
    // start, behind the splash) the area has no size yet: the window is
    // placed when this one shows.
    void PlaceSessionWindow(C3WaySplitterFrame* frame, bool fill);
    // Moves, and if need be shrinks, a session window so that it lies
    // whole inside the session area; a minimised one is restored.
    void KeepInSessionArea(C3WaySplitterFrame* frame);
    // The window's frame within the available area of its screen (the
    // work area): moved inside, and made smaller where it is larger.
    void FitToWorkArea();
    // Window > Cascade: the session windows at their own size hints, from
    // the bottom of their stack to its top, each a whole title bar below
    // the one beneath it and 10 pixels right of it (a new column where the
    // area ends). Every title bar shows, and the active window stays on top.
    void CascadeSessionWindows();

    // The client rectangle (below the menu bar), in the window's coordinates.
    QRect GetClientRect() const;
    // The session area's size.
    QSize GetSessionAreaSize() const;

    // Runs a command as a menu item would (its update first).
    bool ExecuteCommand(int id);
    CCommandRouter& GetRouter() const { return *m_pRouter; }
    CCommandBinder& GetBinder() const { return *m_pBinder; }

    // The default machine and material through the dialog library. False
    // when the machine chosen could not be saved into the database: that is
    // said with its cause (and afterSaveFailure, when given, below it), and
    // the machine keeps the user's values.
    bool OnSelectMachine(const char* afterSaveFailure = nullptr);
    void OnSelectMaterial();
    // Once the start has loaded the settings, which read the machine from
    // the database again: a machine the first run's question could not save
    // is the machine of this run all the same.
    void KeepFirstRunMachine();
    // A click released on the status bar (bar coordinates).
    void OnLButtonUp(const QPoint& barPoint);
    // A menu or a modal dialog waits for input: the status panes show the
    // active session's state.
    void OnEnterIdle();
    // Writes the settings, then closes every session; false when a session
    // stays open (the user cancelled its save question).
    bool OnClose();

    // CAP, NUM and SCRL show the lock keys: black while a key is on, dimmed
    // while it is off, blank while the desktop does not tell. They follow
    // the keys as they are pressed and when the program becomes active.
    void UpdateKeyIndicators();
    // Where the keys' state is read (the desktop's, unless replaced).
    void SetLockKeys(std::unique_ptr<CLockKeys> keys);

    // The title: " Norvalith 3.0", with the active session's name.
    void UpdateFrameTitle();
    // The menus of the state: the session menus while a session window is
    // active.
    void UpdateMenus();
    // The main window's state the settings keep.
    CMainWindowState GetWindowState() const;
    void ApplyPlacement(const CWindowPlacement& placement);
    void ApplyBarState(const std::vector<std::uint8_t>& state);
    // The first pane of the active session shows the print preview: the
    // status bar is busy meanwhile (its icons switch no panel).
    void SetPreviewState(bool inPreview);
    bool GetPreviewState() const { return m_bPreview; }

    // --- CPrintHost: the program's printer, and the print preview in place
    // of the session area.
    QPrinter& GetPrinter() override;
    void ShowPreviewPage(QWidget* page) override;
    // The preview page shown, or null.
    QWidget* GetPreviewPage() const { return m_pPreviewPage.data(); }

    CColorStatusBar m_wndStatusBar;
    CNVDlgBar m_wndDlgBar;
    CSmallToolBar m_wndToolBar;

signals:
    // The active session window changed (null: none is active).
    void sessionActivated(C3WaySplitterFrame* frame);
    // The files a later copy of the program handed over have been opened.
    void filesHandedOver();

protected:
    void RegisterCommands() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct MenuItem;
    QMenu* BuildMenu(const QString& title, const std::vector<MenuItem>& items, QWidget* parent);
    void BuildMenus();
    void BuildAccelerators();
    void FillRecentFiles(QMenu* menu);
    void SetUpStatusPanes();
    void OnSubWindowActivated(QMdiSubWindow* window);
    void ToggleSwitch(int& value) { value = value ? 0 : 1; }
    void RunFirstRun();

    void OnPreviewPageGone();
    void OnEventLoopIdle();
    // The window has shown: it fits the work area, the session windows
    // placed meanwhile take their places, and windows it owns that show
    // already stay above it.
    void OnShown();
    // FitToWorkArea, then every session window kept inside the area.
    void FitWithSessionWindows();

    CNVApp& m_app;
    QStackedWidget* m_pCentral = nullptr;   // the session area, or the preview in its place
    QMdiArea* m_pMdiArea = nullptr;
    QPointer<QWidget> m_pPreviewPage;
    std::unique_ptr<CLockKeys> m_pLockKeys;
    std::unique_ptr<CCommandRouter> m_pRouter;
    CCommandBinder* m_pBinder = nullptr;
    std::vector<QMenu*> m_menus[2];
    std::vector<QMenu*> m_recentMenus;
    bool m_bSessionMenus = false;
    bool m_bMenusBuilt = false;
    QPointer<C3WaySplitterFrame> m_pActive;
    QPointer<C3WaySplitterFrame> m_pWndCurrentChild;
    bool m_bPreview = false;
    bool m_bCloseDone = false;
    // Session windows waiting for this window to show to be placed
    // (true: to fill the session area).
    std::vector<std::pair<QPointer<C3WaySplitterFrame>, bool>> m_pendingPlacements;
    // The frame's edges as they were when the window was shown.
    QSize m_showEdges;
    // The machine of the first run's question while its save failed.
    std::unique_ptr<CMachine> m_pUnsavedFirstRunMachine;
};

// The application's main window, or null.
CMainFrame* GetMainFrame();
