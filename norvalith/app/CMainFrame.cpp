#include "CMainFrame.h"

#include "C3WaySplitterFrame.h"
#include "CAppDialogs.h"
#include "CCommandBinder.h"
#include "CCommandRouter.h"
#include "CDlgConfig.h"
#include "CDocumentUi.h"
#include "CFormBuilder.h"
#include "CNVApp.h"
#include "CNVDoc.h"
#include "CProfile.h"
#include "CStatusBarMouseEvent.h"
#include "CStringTable.h"
#include "NvAppStrings.h"
#include "NvBytes.h"
#include "NvColors.h"
#include "NvCp1252.h"
#include "NvDialogRecords.h"
#include "NvFormat.h"
#include "NvNameText.h"
#include "NvSendToLaser.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

constexpr int kSeparator = 0;
constexpr int kRecentFiles = -1;     // where the recent files go
constexpr NvColorRef kPaneBack = NvRgb(252, 193, 177);

const char kDefaultMaterialNotFound[] =
    "The material \"%s\" is not in the materials database %s. New sessions keep the default material.";
const char kDefaultMaterialUnusable[] =
    "The material \"%s\" holds no readable parameter set. New sessions keep the default material and its "
    "parameters as they were.";
// After the cause of a first start's machine that could not be saved.
const char kFirstRunMachineKept[] =
    "The values you typed are used for this run, and the next start asks for the machine again.";

}  // namespace

// One menu item: a command, a separator, the recent files, or a submenu.
struct CMainFrame::MenuItem {
    int id = kSeparator;
    const char* text = "";
    std::vector<MenuItem> submenu;
};

CMainFrame* GetMainFrame()
{
    CNVApp* app = CNVApp::Instance();
    return app ? app->GetMainFrame() : nullptr;
}

CMainFrame::CMainFrame(CNVApp& app)
    : m_wndDlgBar(app.Env()), m_wndToolBar(app.Env()), m_app(app), m_pLockKeys(CLockKeys::System())
{
    NvAddAppStrings();
    m_pRouter = std::make_unique<CCommandRouter>([this] {
        CCommandRoute route;
        C3WaySplitterFrame* active = MDIGetActive();
        if (active && active->GetDocument()) {
            route.view = active->GetActiveView();
            route.document = active->GetDocument();
        }
        route.frame = this;
        route.application = &m_app;
        return route;
    });
    m_pBinder = new CCommandBinder(*m_pRouter, this);
}

CMainFrame::~CMainFrame()
{
    // Nothing reaches this window once it is going.
    if (QCoreApplication* core = QCoreApplication::instance()) core->removeEventFilter(this);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        disconnect(dispatcher, nullptr, this, nullptr);
    if (m_pPreviewPage) disconnect(m_pPreviewPage, nullptr, this, nullptr);
    if (m_pMdiArea) disconnect(m_pMdiArea, nullptr, this, nullptr);
    // The session windows go before the bars they reach.
    if (m_pMdiArea)
        for (QMdiSubWindow* w : m_pMdiArea->subWindowList()) delete w;
}

bool CMainFrame::Create()
{
    // The window covers the work area and has no maximize box.
    const CNvRect& area = m_app.Env().m_rcWorkArea;
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The frame's corner goes to the area's (move places the frame, where a
    // window manager adds one); the size is the area's until the frame's
    // own edges are known (FitToWorkArea, once shown).
    if (area.right - area.left > 0 && area.bottom - area.top > 0) {
        move(area.left, area.top);
        resize(area.right - area.left, area.bottom - area.top);
    }
    setAcceptDrops(true);
    setObjectName(QStringLiteral("nvMainFrame"));

    // 1. The session area; the print preview takes its place while it shows.
    m_pCentral = new QStackedWidget(this);
    m_pMdiArea = new QMdiArea(m_pCentral);
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pCentral->addWidget(m_pMdiArea);
    setCentralWidget(m_pCentral);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    // 2-3. The small tool bar.
    if (!m_wndToolBar.Create()) return false;
    m_wndToolBar.BindCommands(*m_pBinder);
    addToolBar(Qt::TopToolBarArea, &m_wndToolBar);

    // 4. The primary dialog bar.
    if (!m_wndDlgBar.Create(this)) return false;
    m_wndDlgBar.BindCommands(*m_pBinder);
    addDockWidget(Qt::TopDockWidgetArea, &m_wndDlgBar);

    // 5. The status bar.
    if (!m_wndStatusBar.Create(this, kIndicators, 8, NvSbps::Normal)) return false;
    SetUpStatusPanes();

    // 6. Docking and the bars' switches as the environment holds them now.
    m_wndToolBar.setAllowedAreas(Qt::AllToolBarAreas);
    m_wndDlgBar.setVisible(m_app.Env().m_bShowPrimaryToolbar != 0);
    m_wndToolBar.setVisible(m_app.Env().m_bShowSmallToolbar != 0);

    // 8. Menus and keys; tooltips are set with the buttons.
    BuildMenus();
    BuildAccelerators();
    UpdateMenus();
    UpdateFrameTitle();
    m_pBinder->StartIdleUpdates(250);
    // A menu or a modal dialog that waits for input: the status panes stay
    // current meanwhile (the event loop is about to wait).
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CMainFrame::OnEventLoopIdle);
    // The lock keys' panes follow the keys.
    QCoreApplication::instance()->installEventFilter(this);
    UpdateKeyIndicators();

    // 9. The first run asks for the machine.
    RunFirstRun();
    return true;
}

void CMainFrame::SetUpStatusPanes()
{
    SetUpStatusPanes(m_wndStatusBar);
    const int h = m_wndStatusBar.sizeHint().height();
    setContentsMargins(0, 0, 0, h);
    m_wndStatusBar.setGeometry(0, height() - h, width(), h);
}

void CMainFrame::SetUpStatusPanes(CColorStatusBar& bar)
{
    for (int i = 0; i <= 5; ++i) {
        bar.SetPaneBkColor(i, kPaneBack, kPaneBack);
        bar.SetPaneTextColor(i, NvRgb(0, 0, 0), NvRgb(127, 127, 127));
    }
    bar.SetPaneFlags(0, NvPane::Bitmap | NvPane::DtCenter | NvPane::DtVCenter);
    bar.SetPaneFlags(1, NvPane::Bitmap | NvPane::DtCenter | NvPane::DtVCenter);
    for (int i = 2; i <= 4; ++i) bar.SetPaneFlags(i, NvPane::Text | NvPane::DtVCenter | NvPane::DtSingleLine);
    for (int i = 5; i <= 7; ++i)
        bar.SetPaneFlags(i, NvPane::Text | NvPane::DtCenter | NvPane::DtVCenter | NvPane::DtSingleLine);
    int id = 0, paneWidth = 0;
    unsigned style = 0;
    bar.GetPaneInfo(2, id, style, paneWidth);
    bar.SetPaneInfo(2, id, NvSbps::Stretch, paneWidth);
    // The icon panes as wide as their 14 x 14 pictures and a margin.
    for (int i = 0; i <= 1; ++i) {
        bar.GetPaneInfo(i, id, style, paneWidth);
        bar.SetPaneInfo(i, id, style, 16);
    }
    bar.SetPaneBitmaps(0, 4053, 4050);
    bar.SetPaneBitmaps(1, 4054, 4051);
    // The indicator texts only size the panes; they start empty.
    for (int i = 2; i <= 4; ++i) bar.SetPaneText(i, std::string());
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    const int h = m_wndStatusBar.sizeHint().height();
    m_wndStatusBar.setGeometry(0, height() - h, width(), h);
}

// --- menus and keys ----------------------------------------------------------------

QMenu* CMainFrame::BuildMenu(const QString& title, const std::vector<MenuItem>& items, QWidget* parent)
{
    auto* menu = new QMenu(title, parent);
    // An item's tip shows when it has one of its own (a grey item's why).
    menu->setToolTipsVisible(true);
    for (const MenuItem& item : items) {
        if (!item.submenu.empty()) {
            menu->addMenu(BuildMenu(QString::fromUtf8(item.text), item.submenu, menu));
        } else if (item.id == kSeparator) {
            menu->addSeparator();
        } else if (item.id == kRecentFiles) {
            // Filled each time the menu opens.
            QAction* marker = menu->addSeparator();
            marker->setVisible(false);
            marker->setObjectName(QStringLiteral("nvRecentFiles"));
            m_recentMenus.push_back(menu);
        } else {
            // The text after a tab names the key, as the menu shows it.
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            action->setShortcutVisibleInContextMenu(true);
            m_pBinder->Bind(action, item.id);
        }
    }
    m_pBinder->UpdateOnShow(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        if (std::find(m_recentMenus.begin(), m_recentMenus.end(), menu) != m_recentMenus.end()) FillRecentFiles(menu);
        OnEnterIdle();
    });
    return menu;
}

void CMainFrame::BuildMenus()
{
    using namespace NvCmd;
    const std::vector<MenuItem> defaults = {
        {DefaultSelectMaterial, "Select Material...", {}},
        {DefaultSelectMachine, "&Select Machine...", {}},
        {},
        {DefaultHideLowerPanel, "Hide Lower Panel", {}},
        {HidePrimaryToolbar, "Hide Primary Toolbar", {}},
        {HideSmallToolbar, "Hide Small Toolbar", {}},
        {},
        {DefaultShowProgress, "Show Progress Bar", {}},
        {DefaultAutoPreview, "Auto Preview", {}},
        {DefaultMaximizePower, "Maximize Power", {}},
        {DefaultMaximizeSpeed, "Maximize Speed", {}},
        {DefaultAlwaysSaveImage, "Always Save Image with Session", {}},
        {},
        {0, "Message Alerts on/off",
         {{AlertDpiMismatch, "Show 'Image/Machine DPI Mismatch'", {}},
          {AlertSaveImage, "Show 'Save Image Successfully'", {}},
          {AlertSelectMachine, "Show 'Select Machine on Session Open'", {}},
          {AlertSessionWithoutPhoto, "Show 'Session Saved without Image'", {}}}},
    };
    const std::vector<MenuItem> help = {
        {HelpTopics, "&Help Topics", {}},
        {},
        {CheckForUpdates, "Check for Updates...", {}},
        {},
        {AppAbout, "&About Norvalith...", {}},
    };

    // Resource 128: no session window is active.
    const std::vector<MenuItem> file128 = {
        {FileNew, "&New Session\tCtrl+N", {}},
        {FileOpen, "&Open Session...\tCtrl+O", {}},
        {},
        {OpenImage, "Open Image", {}},
        {},
        {PrintSetup, "P&rint Setup...", {}},
        {},
        {0, "System &Defaults", defaults},
        {},
        {kRecentFiles, "", {}},
        {},
        {AppExit, "E&xit", {}},
    };
    // A GRBL laser, driven from the program.
    const std::vector<MenuItem> machine = {
        {NvCmd::SendToLaser, "Send to Laser...", {}},
    };
    m_menus[0] = {BuildMenu(QStringLiteral("&File"), file128, this),
                  BuildMenu(QStringLiteral("&Machine"), machine, this),
                  BuildMenu(QStringLiteral("&Help"), help, this)};

    // Resource 129: a session window is active.
    // The engraved image for a GRBL laser, beside the other exports.
    const std::vector<MenuItem> exports = {
        {ExportGcode, "&G-code...", {}},
    };
    const std::vector<MenuItem> file129 = {
        {FileNew, "&New Session\tCtrl+N", {}},
        {FileOpen, "&Open Session...\tCtrl+O", {}},
        {FileClose, "&Close", {}},
        {FileSave, "&Save Session\tCtrl+S", {}},
        {FileSaveAs, "Save Session &As...", {}},
        {},
        {OpenImage, "Open Image...", {}},
        {OpenLargeImage, "Open Large Image", {}},
        {ProcessLargeImage, "Process Large Image", {}},
        {},
        {ImportParameters, "Import Parameters...", {}},
        {ExportParameters, "Export Parameters...", {}},
        {0, "Expor&t", exports},
        {},
        {FilePrint, "&Print...\tCtrl+P", {}},
        {FilePrintPreview, "Print Preview...", {}},
        {PrintSetup, "P&rint Setup...", {}},
        {},
        {FileSendMail, "&Email Session...", {}},
        {},
        {0, "System &Defaults", defaults},
        {},
        {kRecentFiles, "", {}},
        {},
        {AppExit, "E&xit", {}},
    };
    const std::vector<MenuItem> image129 = {
        {NvCmd::SelectMachine, "&Select Machine...", {}},
        {NvCmd::SelectMaterial, "Select Material...", {}},
        {},
        {NvCmd::ResizeImage, "Resize Image...", {}},
        {SaveImages, "Save Images...", {}},
        {},
        {FinalProcess, "Final Process", {}},
        {ZoomToFit, "Zoom to Fit", {}},
        {},
        {InteractiveModeMenu, "Interactive Mode", {}},
        {SplitWindow, "Split Window", {}},
    };
    const std::vector<MenuItem> view129 = {
        {HideLowerPanel, "Hide Lower Panel", {}},
        {},
        {ImageInfo, "Image Info", {}},
        {ParameterInfo, "Parameter Info", {}},
        {},
        {FilePrintPreview, "Display Info...", {}},
    };
    const std::vector<MenuItem> options129 = {
        {AutoPreview, "Auto Preview", {}},
        {ShowProgressBar, "Show Progress Bar", {}},
        {},
        {MaximizePower, "Maximize Power", {}},
        {MaximizeSpeed, "Maximize Speed", {}},
        {},
        {SaveImageWithSession, "Save Image with this Session", {}},
    };
    const std::vector<MenuItem> window129 = {
        {CloneActive, "Clone Active", {}},
        {},
        {CompareVert, "Compare - Vert", {}},
        {CompareHorz, "Compare - Horz", {}},
        {MaximizeSession, "Maximize", {}},
        {},
        {WindowCascade, "&Cascade", {}},
        {WindowTile, "&Tile", {}},
    };
    m_menus[1] = {BuildMenu(QStringLiteral("&File"), file129, this), BuildMenu(QStringLiteral("&Image"), image129, this),
                  BuildMenu(QStringLiteral("&View"), view129, this),
                  BuildMenu(QStringLiteral("&Options"), options129, this),
                  BuildMenu(QStringLiteral("&Machine"), machine, this),
                  BuildMenu(QStringLiteral("&Window"), window129, this), BuildMenu(QStringLiteral("&Help"), help, this)};
    m_bMenusBuilt = true;
}

void CMainFrame::FillRecentFiles(QMenu* menu)
{
    // The entries sit after the marker, up to the next separator.
    QAction* marker = menu->findChild<QAction*>(QStringLiteral("nvRecentFiles"), Qt::FindDirectChildrenOnly);
    if (!marker) return;
    const QList<QAction*> actions = menu->actions();
    qsizetype at = actions.indexOf(marker);
    for (qsizetype i = at + 1; i < actions.size() && !actions[i]->isSeparator(); ++i) {
        m_pBinder->Unbind(actions[i]);
        menu->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    QAction* next = nullptr;
    const QList<QAction*> rest = menu->actions();
    at = rest.indexOf(marker);
    if (at + 1 < rest.size()) next = rest[at + 1];
    const CRecentFileList& list = m_app.RecentFiles();
    if (list.GetCount() == 0) {
        auto* none = new QAction(QStringLiteral("Recent File"), menu);
        none->setEnabled(false);
        menu->insertAction(next, none);
        return;
    }
    for (int i = 0; i < list.GetCount() && NvCmd::RecentFileFirst + i <= NvCmd::RecentFileLast; ++i) {
        auto* action = new QAction(NvQ(list.GetMenuText(i)), menu);
        action->setToolTip(NvQ(list.GetPath(i)));
        menu->insertAction(next, action);
        m_pBinder->Bind(action, NvCmd::RecentFileFirst + i);
    }
}

void CMainFrame::BuildAccelerators()
{
    using namespace NvCmd;
    struct Key {
        QKeySequence keys;
        int id;
    };
    const Key keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), FileNew},
        {QKeySequence(Qt::CTRL | Qt::Key_O), FileOpen},
        {QKeySequence(Qt::CTRL | Qt::Key_S), FileSave},
        {QKeySequence(Qt::CTRL | Qt::Key_P), FilePrint},
        {QKeySequence(Qt::Key_F1), HelpActive},
        {QKeySequence(Qt::SHIFT | Qt::Key_F1), ContextHelp},
        {QKeySequence(Qt::Key_F6), Pane1Original},
        {QKeySequence(Qt::Key_F7), Pane1Gray},
        {QKeySequence(Qt::Key_F8), Pane1Engraved},
        {QKeySequence(Qt::Key_F9), Pane1Simulated},
        {QKeySequence(Qt::CTRL | Qt::Key_F6), Pane2Original},
        {QKeySequence(Qt::CTRL | Qt::Key_F7), Pane2Gray},
        {QKeySequence(Qt::CTRL | Qt::Key_F8), Pane2Engraved},
        {QKeySequence(Qt::CTRL | Qt::Key_F9), Pane2Simulated},
    };
    for (const Key& key : keys) {
        auto* action = new QAction(this);
        action->setShortcut(key.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setObjectName(QStringLiteral("nvKey%1").arg(key.id));
        addAction(action);
        m_pBinder->Bind(action, key.id);
    }
}

void CMainFrame::UpdateMenus()
{
    if (!m_bMenusBuilt) return;
    const bool session = MDIGetActive() != nullptr;
    if (session == m_bSessionMenus && !menuBar()->actions().isEmpty()) return;
    m_bSessionMenus = session;
    menuBar()->clear();
    for (QMenu* menu : m_menus[session ? 1 : 0]) menuBar()->addMenu(menu);
}

void CMainFrame::UpdateFrameTitle()
{
    QString title = NvQ(CStringTable::App().Get(NvAppIds::MainResource));
    C3WaySplitterFrame* active = MDIGetActive();
    if (active && active->GetDocument())
        title += QStringLiteral(" - ") + NvQ(active->GetDocument()->GetTitle());
    setWindowTitle(title);
}

// --- session windows -------------------------------------------------------------

std::vector<C3WaySplitterFrame*> CMainFrame::GetSessionWindows() const
{
    std::vector<C3WaySplitterFrame*> frames;
    if (!m_pMdiArea) return frames;
    const QList<QMdiSubWindow*> order = m_pMdiArea->subWindowList(QMdiArea::StackingOrder);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (auto* frame = qobject_cast<C3WaySplitterFrame*>(*it)) frames.push_back(frame);
    return frames;
}

C3WaySplitterFrame* CMainFrame::GetNextMDIChild()
{
    const std::vector<C3WaySplitterFrame*> frames = GetSessionWindows();
    auto it = frames.begin();
    if (m_pWndCurrentChild) {
        it = std::find(frames.begin(), frames.end(), m_pWndCurrentChild.data());
        if (it != frames.end()) ++it;
    }
    m_pWndCurrentChild = it == frames.end() ? nullptr : *it;
    return m_pWndCurrentChild.data();
}

C3WaySplitterFrame* CMainFrame::MDIGetActive() const
{
    if (!m_pMdiArea) return nullptr;
    // The window last activated, also while the program is not the active
    // one.
    if (auto* frame = qobject_cast<C3WaySplitterFrame*>(m_pMdiArea->currentSubWindow())) return frame;
    return m_pActive.data();
}

void CMainFrame::MDIActivate(C3WaySplitterFrame* frame)
{
    if (!frame || !m_pMdiArea) return;
    m_pMdiArea->setActiveSubWindow(frame);
    if (m_pActive != frame) OnSubWindowActivated(frame);
}

void CMainFrame::AddSessionWindow(C3WaySplitterFrame* frame)
{
    if (!frame || !m_pMdiArea) return;
    // A new session is seen: a preview open in place of the session area
    // ends.
    if (m_pPreviewPage) m_pPreviewPage->close();
    m_pMdiArea->addSubWindow(frame);
    connect(frame, &QObject::destroyed, this, [this] {
        // The last session window went: the menus of no session.
        QMetaObject::invokeMethod(this, [this] {
            if (!MDIGetActive()) OnSubWindowActivated(nullptr);
        }, Qt::QueuedConnection);
    });
}

void CMainFrame::PlaceSessionWindow(C3WaySplitterFrame* frame, bool fill)
{
    if (!frame || !m_pMdiArea) return;
    if (!isVisible()) {
        m_pendingPlacements.emplace_back(frame, fill);
        return;
    }
    if (fill) {
        frame->setGeometry(m_app.GetSessionArea());
    } else {
        // Three quarters of the session area, and never less than 480 x 360
        // where the area has that room.
        const QSize area = GetSessionAreaSize();
        frame->resize(std::max(std::min(480, area.width()), area.width() * 3 / 4),
                      std::max(std::min(360, area.height()), area.height() * 3 / 4));
    }
    KeepInSessionArea(frame);
}

void CMainFrame::KeepInSessionArea(C3WaySplitterFrame* frame)
{
    if (!frame || !m_pMdiArea || !isVisible()) return;
    if (frame->isMinimized()) frame->showNormal();
    const QRect area = m_pMdiArea->viewport()->rect();
    if (area.isEmpty()) return;
    QRect r = frame->geometry();
    r.setWidth(std::min(r.width(), area.width()));
    r.setHeight(std::min(r.height(), area.height()));
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    if (r != frame->geometry()) frame->setGeometry(r);
}

void CMainFrame::FitToWorkArea()
{
    QScreen* screen = this->screen();
    if (!screen || isMinimized()) return;
    const QRect avail = screen->availableGeometry();
    const QRect outer = frameGeometry();
    if (avail.isEmpty() || avail.contains(outer)) return;
    // The frame's edges (a window manager's title bar and borders; none
    // without one) stay as they are; the inside gives way.
    const QSize edges = outer.size() - size();
    QSize inside(std::min(width(), avail.width() - edges.width()), std::min(height(), avail.height() - edges.height()));
    inside = inside.expandedTo(minimumSize());
    QPoint corner = outer.topLeft();
    corner.setX(std::max(avail.left(), std::min(corner.x(), avail.right() + 1 - (inside.width() + edges.width()))));
    corner.setY(std::max(avail.top(), std::min(corner.y(), avail.bottom() + 1 - (inside.height() + edges.height()))));
    if (inside != size()) resize(inside);
    if (corner != outer.topLeft()) move(corner);
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    // Once the layout has given the session area its size.
    QMetaObject::invokeMethod(this, &CMainFrame::OnShown, Qt::QueuedConnection);
    // A window manager tells the size of its frame only once it has taken
    // the window, which it has by the window's first exposure: the window
    // fits again then if its frame has changed meanwhile.
    m_showEdges = frameGeometry().size() - size();
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
}

void CMainFrame::FitWithSessionWindows()
{
    FitToWorkArea();
    if (layout()) layout()->activate();
    for (C3WaySplitterFrame* frame : GetSessionWindows()) KeepInSessionArea(frame);
}

void CMainFrame::OnShown()
{
    if (!isVisible()) return;
    FitToWorkArea();
    if (layout()) layout()->activate();
    const auto pending = std::exchange(m_pendingPlacements, {});
    for (const auto& [frame, fill] : pending)
        if (frame) PlaceSessionWindow(frame, fill);
    FitWithSessionWindows();
    // A window of this one's that showed while it was hidden (a question
    // asked at the start) stays above it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->parentWidget() && w->parentWidget()->window() == this) w->raise();
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window)
{
    auto* frame = qobject_cast<C3WaySplitterFrame*>(window);
    // A window of the area becoming inactive (the program lost the focus)
    // keeps the last session active.
    if (!frame && window == nullptr && m_pMdiArea && m_pMdiArea->currentSubWindow()) return;
    if (frame && !frame->GetDocument()) return;
    m_pActive = frame;
    if (frame) {
        frame->OnSetFocus();
    } else {
        // No session: the material pane shows the material new sessions
        // start with (as Select Material does then), and there is no cursor
        // position or scale to show.
        m_wndStatusBar.SetPaneText(3, Cp1252ToUtf8(m_app.Env().m_material.m_strName));
        m_wndStatusBar.SetPaneText(4, std::string());
    }
    UpdateMenus();
    UpdateFrameTitle();
    m_pBinder->UpdateAll();
    emit sessionActivated(frame);
}

QRect CMainFrame::GetClientRect() const
{
    const int top = menuBar() && menuBar()->isVisible() ? menuBar()->height() : 0;
    return QRect(0, 0, width(), std::max(0, height() - top));
}

QSize CMainFrame::GetSessionAreaSize() const
{
    if (!m_pMdiArea) return QSize();
    // While the window is hidden (during start-up) its layout and the
    // area's viewport have not followed its size yet: the layout is done
    // now and the area's inside is measured, which is the viewport's size
    // while no scroll bar shows.
    if (!isVisible() && layout()) layout()->activate();
    if (!m_pMdiArea->isVisible()) return m_pMdiArea->contentsRect().size();
    return m_pMdiArea->viewport()->size();
}

bool CMainFrame::ExecuteCommand(int id)
{
    const bool ran = m_pRouter->Execute(id);
    m_pBinder->UpdateCommand(id);
    return ran;
}

// --- commands of the main window ------------------------------------------------------

void CMainFrame::RegisterCommands()
{
    using namespace NvCmd;
    CAppEnvironment& env = m_app.Env();
    const auto check = [](bool on) {
        return [on](CCmdUI& ui) {
            ui.Enable(true);
            ui.SetCheck(on ? CCmdUI::Checked : CCmdUI::Unchecked);
        };
    };
    // A switch with its check mark: on when the switch is on (or off, for
    // the tool bars' "Hide ...").
    const auto toggle = [this, &env](int id, int CAppEnvironment::*member, bool checkWhenOff) {
        AddCommand(
            id, [this, &env, member] { ToggleSwitch(env.*member); },
            [&env, member, checkWhenOff](CCmdUI& ui) {
                ui.Enable(true);
                const bool on = (env.*member) != 0;
                ui.SetCheck((checkWhenOff ? !on : on) ? CCmdUI::Checked : CCmdUI::Unchecked);
            });
    };
    toggle(DefaultHideLowerPanel, &CAppEnvironment::m_bHideLowerPanel, false);
    toggle(DefaultShowProgress, &CAppEnvironment::m_bShowProgress, false);
    toggle(DefaultAutoPreview, &CAppEnvironment::m_bAutoPreview, false);
    toggle(DefaultAlwaysSaveImage, &CAppEnvironment::m_bAlwaysSaveImage, false);
    toggle(AlertDpiMismatch, &CAppEnvironment::m_bAlertDpiMismatch, false);
    toggle(AlertSaveImage, &CAppEnvironment::m_bAlertSaveImage, false);
    toggle(AlertSelectMachine, &CAppEnvironment::m_bAlertSelectMachine, false);
    toggle(AlertSessionWithoutPhoto, &CAppEnvironment::m_bAlertSessionWithoutPhoto, false);
    AddCommand(DefaultMaximizePower, [&env] { env.m_bMaximizePower = 1; },
               [&env, check](CCmdUI& ui) { check(env.m_bMaximizePower == 1)(ui); });
    AddCommand(DefaultMaximizeSpeed, [&env] { env.m_bMaximizePower = 0; },
               [&env, check](CCmdUI& ui) { check(env.m_bMaximizePower == 0)(ui); });
    AddCommand(HidePrimaryToolbar,
               [this, &env] {
                   ToggleSwitch(env.m_bShowPrimaryToolbar);
                   m_wndDlgBar.setVisible(env.m_bShowPrimaryToolbar != 0);
               },
               [&env, check](CCmdUI& ui) { check(env.m_bShowPrimaryToolbar == 0)(ui); });
    AddCommand(HideSmallToolbar,
               [this, &env] {
                   ToggleSwitch(env.m_bShowSmallToolbar);
                   m_wndToolBar.setVisible(env.m_bShowSmallToolbar != 0);
               },
               [&env, check](CCmdUI& ui) { check(env.m_bShowSmallToolbar == 0)(ui); });

    AddCommand(DefaultSelectMachine, [this] { OnSelectMachine(); });
    AddCommand(DefaultSelectMaterial, [this] { OnSelectMaterial(); });
    AddCommand(SplashConfig, [this] { CDlgConfig::OnSplashConfig(this); });
    AddCommand(AppExit, [this] { close(); });
    const auto hasSessions = [this](CCmdUI& ui) { ui.Enable(!GetSessionWindows().empty()); };
    AddCommand(WindowCascade, [this] { CascadeSessionWindows(); }, hasSessions);
    AddCommand(WindowTile, [this] { m_pMdiArea->tileSubWindows(); }, hasSessions);
    AddCommand(
        SendToLaser,
        [this] {
            if (CNVDoc* doc = m_app.GetActiveDocument()) NvSendToLaser(m_app, *doc);
        },
        [this](CCmdUI& ui) {
            // A grey item says why, and what enables it.
            const CNVDoc* doc = m_app.GetActiveDocument();
            ui.Enable(NvCanSendToLaser(doc));
            ui.SetTip(NvWhySendToLaserIsOff(doc));
        });
}

void CMainFrame::CascadeSessionWindows()
{
    if (!m_pMdiArea) return;
    // Qt's own cascade places the windows in the order they were made and
    // leaves their stacking as it is, each a little less than a title bar
    // below the one before: the active window, on top wherever it was
    // placed, hid the title bars of those placed after it. Here the windows
    // are placed from the bottom of the stack up, so each one covers only
    // the windows beneath it, below their title bars.
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList(QMdiArea::StackingOrder)) {
        if (window->isHidden() || window->isMinimized()) continue;
        if (window->isMaximized()) window->showNormal();
        windows.push_back(window);
    }
    if (windows.empty()) return;
    constexpr int kStepRight = 10;
    // The room Qt's cascade leaves free below the title bars and right of
    // the columns.
    constexpr int kRoomBelow = 50;
    constexpr int kRoomRight = 100;
    const QRect area = m_pMdiArea->viewport()->rect();
    // The title bar and the frame's edge above the window's contents.
    const int stepDown = std::max(1, windows.front()->contentsRect().top());
    const int rows = std::max(1, (area.height() - kRoomBelow) / stepDown);
    const int count = static_cast<int>(windows.size());
    const int columns = (count + rows - 1) / rows;
    const int columnWidth = std::max(0, (area.width() - kRoomRight) / columns);
    for (int i = 0; i < count; ++i) {
        const int row = i % rows;
        const int column = i / rows;
        windows[static_cast<std::size_t>(i)]->setGeometry(
            QRect(QPoint(row * kStepRight + column * columnWidth, row * stepDown),
                  windows[static_cast<std::size_t>(i)]->sizeHint()));
    }
}

bool CMainFrame::OnSelectMachine(const char* afterSaveFailure)
{
    CAppEnvironment& env = m_app.Env();
    CMachine& machine = env.m_machine;
    if (!NvRecordPathsFit(m_app.Dialogs(), {{"machines database", &machine.m_strPath}})) return true;
    // The default machine may be edited and saved. Where the start took its
    // factory values in place of a user entry it refused, the dialog opens
    // on that entry as the file holds it: the user sees the refused value
    // and mends it, and the entry keeps the user's other values.
    CMachine shown(machine);
    if (env.m_bFactoryMachineStandsIn) shown.LoadAsStored(0);
    NvMachineRecord record(shown, false);
    if (m_app.DialogLibrary().SelectMachine(&record.info) != NVDG_RESULT_OK) return true;
    env.m_bFactoryMachineStandsIn = false;

    // The chosen user entry as the file holds it, also one the start
    // refused (the dialog took usable values for it), so that its lists
    // stay the user's; else the factory entry.
    const std::string chosenMake = record.ChosenMake();
    const std::string chosenModel = record.ChosenModel();
    machine.m_strMake = NvNameText(chosenMake);
    machine.m_strModel = NvNameText(chosenModel);
    if (!machine.LoadAsStored(0)) machine.LoadByName(chosenMake, chosenModel, 1);
    record.ApplyEditedValues(machine);
    // A save that fails says why; the machine keeps the user's values, so
    // the dialog opens on them again and OK tries once more.
    std::string why;
    if (machine.Save(0, why)) return true;
    std::string text = NvSaveFailureText(machine.m_strPath, why);
    if (afterSaveFailure) text += std::string("\n\n") + afterSaveFailure;
    m_app.Dialogs().MessageBox(text, NvMb::Ok | NvMb::IconWarning);
    return false;
}

void CMainFrame::OnSelectMaterial()
{
    CAppEnvironment& env = m_app.Env();
    CMaterial& material = env.m_material;
    if (!NvRecordPathsFit(m_app.Dialogs(), {{"materials database", &material.m_strPath},
                                            {"Material folder", &env.m_strMaterialFolder},
                                            {"noise pattern file", &env.m_strPatternPath}}))
        return;
    NvMaterialRecord record(material, env.m_strMaterialFolder, env.m_strPatternPath);
    if (m_app.DialogLibrary().SelectMaterial(&record.info) != NVDG_RESULT_OK) return;

    // New sessions start from the default material and its parameter set
    // together: a choice the database does not hold, or whose DATA gives no
    // parameter set, leaves both as they were and says so.
    const std::string chosenName = record.ChosenName();
    CMaterial chosen(material.m_strPath);
    if (!NvLoadChosenMaterial(material.m_strPath, record.ChosenType(), chosenName, chosen)) {
        m_app.Dialogs().MessageBox(NvFormat(kDefaultMaterialNotFound, Cp1252ToUtf8(chosenName).c_str(),
                                            material.m_strPath.c_str()),
                                   NvMb::Ok | NvMb::IconWarning);
        return;
    }
    CParameterSet set;
    if (!set.FromBase64(chosen.m_strData)) {
        m_app.Dialogs().MessageBox(NvFormat(kDefaultMaterialUnusable, Cp1252ToUtf8(chosen.m_strName).c_str()),
                                   NvMb::Ok | NvMb::IconWarning);
        return;
    }
    material = chosen;
    env.m_defaultParameters = set;
    C3WaySplitterFrame* active = MDIGetActive();
    if (!active || !active->GetDocument()) m_wndStatusBar.SetPaneText(3, Cp1252ToUtf8(material.m_strName));
}

void CMainFrame::RunFirstRun()
{
    // The value "firstrun" at the top of the program's settings, or no
    // settings at all. The question opens on the machine the settings name,
    // else the database's default one, with its values.
    if (!CAppEnvironment::IsFirstRun()) return;
    // Without a usable machine there is nothing to ask about: the start
    // says why and ends, and the next start asks again.
    if (!m_app.Env().LoadMachineSetting()) return;
    if (!OnSelectMachine(kFirstRunMachineKept)) {
        // The database keeps its values, and said why and what follows:
        // the user's machine stays in use for this run
        // (KeepFirstRunMachine), and the next start asks again, with or
        // without settings by then.
        m_pUnsavedFirstRunMachine = std::make_unique<CMachine>(m_app.Env().m_machine);
        CProfile::WriteInt(std::string(), "firstrun", 1);
        return;
    }
    // The machine and the end of the first run in one write: a copy
    // started meanwhile reads the machine whole, or the first run still.
    CProfile::CChanges changes;
    changes.DeleteValue(std::string(), "firstrun");
    const CMachine& machine = m_app.Env().m_machine;
    changes.WriteString("Settings", "Machine", Cp1252ToUtf8(machine.m_strMake));
    changes.WriteString("Settings", "MachineModel", Cp1252ToUtf8(machine.m_strModel));
    std::uint8_t power[4];
    nv::PutF32(power, machine.m_fPower);
    changes.WriteBinary("Settings", "MachinePower", power, sizeof power);
    // Settings that take no write (the start said why): the machine chosen
    // still serves this run, and the next start asks again.
    if (!CProfile::Write(changes)) m_pUnsavedFirstRunMachine = std::make_unique<CMachine>(machine);
}

void CMainFrame::KeepFirstRunMachine()
{
    if (!m_pUnsavedFirstRunMachine) return;
    // The values the user chose, though the file still holds what the
    // start refused.
    m_app.Env().m_machine = *m_pUnsavedFirstRunMachine;
    m_app.Env().m_bFactoryMachineStandsIn = false;
    m_pUnsavedFirstRunMachine.reset();
}

void CMainFrame::OnLButtonUp(const QPoint& barPoint)
{
    const int pane = m_wndStatusBar.HitTest(barPoint);
    if (pane < 0) return;
    if (!(m_wndStatusBar.GetPaneStyle(pane) & NvSbps::Disabled) || m_wndStatusBar.m_bBusy) return;
    C3WaySplitterFrame* active = MDIGetActive();
    CNVDoc* doc = active ? active->GetDocument() : nullptr;
    if (!doc) return;
    if (pane == 0) doc->OnImageInfo();
    else if (pane == 1) doc->OnParameterInfo();
}

void CMainFrame::SetPreviewState(bool inPreview)
{
    m_bPreview = inPreview;
    m_wndStatusBar.SetBusy(inPreview);
}

// --- printing -------------------------------------------------------------------------

QPrinter& CMainFrame::GetPrinter() { return m_app.GetPrinter(); }

void CMainFrame::ShowPreviewPage(QWidget* page)
{
    if (!page || !m_pCentral) return;
    if (m_pPreviewPage && m_pPreviewPage != page) m_pPreviewPage->close();
    if (m_pPreviewPage != page) {
        m_pPreviewPage = page;
        m_pCentral->addWidget(page);
        connect(page, &QObject::destroyed, this, &CMainFrame::OnPreviewPageGone);
        page->installEventFilter(this);
    }
    m_pCentral->setCurrentWidget(page);
    page->setFocus();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        if (frameGeometry().size() - size() != m_showEdges)
            QMetaObject::invokeMethod(this, &CMainFrame::FitWithSessionWindows, Qt::QueuedConnection);
        return false;
    }
    // A lock key pressed or let go anywhere in the program, or the program
    // becoming active again (a key may have changed meanwhile).
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
            QMetaObject::invokeMethod(this, &CMainFrame::UpdateKeyIndicators, Qt::QueuedConnection);
    } else if (type == QEvent::ApplicationActivate && watched == QCoreApplication::instance()) {
        UpdateKeyIndicators();
    }
    // The preview page closed (it goes away a moment later): the preview
    // has ended, the session area shows again at once.
    if (watched == m_pPreviewPage.data() && event->type() == QEvent::Hide && !event->spontaneous() &&
        m_pCentral && m_pCentral->currentWidget() == watched) {
        disconnect(m_pPreviewPage, nullptr, this, nullptr);
        m_pPreviewPage->removeEventFilter(this);
        OnPreviewPageGone();
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::OnPreviewPageGone()
{
    // The page is gone (closed, or its session closed): the session area
    // shows again, and so does nothing of the preview.
    m_pPreviewPage = nullptr;
    if (m_pCentral && m_pMdiArea) m_pCentral->setCurrentWidget(m_pMdiArea);
    SetPreviewState(false);
}

void CMainFrame::OnEventLoopIdle()
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) OnEnterIdle();
}

void CMainFrame::UpdateKeyIndicators()
{
    const CLockKeyState state = m_pLockKeys->Read();
    for (int k = 0; k < 3; ++k) {
        const int pane = 5 + k;
        if (pane >= m_wndStatusBar.GetCount()) break;
        m_wndStatusBar.SetPaneText(pane, state.known ? CStringTable::App().Get(kIndicators[pane]) : std::string());
        m_wndStatusBar.ChangePaneStyle(pane, state.known && !state.on[k] ? NvSbps::Disabled : NvSbps::Normal);
    }
}

void CMainFrame::SetLockKeys(std::unique_ptr<CLockKeys> keys)
{
    if (!keys) return;
    m_pLockKeys = std::move(keys);
    UpdateKeyIndicators();
}

void CMainFrame::OnEnterIdle()
{
    C3WaySplitterFrame* active = MDIGetActive();
    if (active && active->GetDocument()) active->GetDocument()->UpdateStatusPanes();
}

CMainWindowState CMainFrame::GetWindowState() const
{
    CMainWindowState state;
    const QByteArray bars = saveState();
    state.barState.assign(bars.begin(), bars.end());
    CWindowPlacement& p = state.placement;
    p.nShowCmd = isMinimized() ? 2 : 1;
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    p.nMinX = p.nMinY = p.nMaxX = p.nMaxY = -1;
    p.nLeft = r.left();
    p.nTop = r.top();
    p.nRight = r.left() + r.width();
    p.nBottom = r.top() + r.height();
    return state;
}

void CMainFrame::ApplyPlacement(const CWindowPlacement& p)
{
    QRect r(p.nLeft, p.nTop, p.nRight - p.nLeft, p.nBottom - p.nTop);
    if (r.width() < 200 || r.height() < 150) return;
    // A placement from another screen is brought onto this one.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        r.setWidth(std::min(r.width(), avail.width()));
        r.setHeight(std::min(r.height(), avail.height()));
        if (!avail.intersects(r)) r.moveTopLeft(avail.topLeft());
    }
    setGeometry(r);
}

void CMainFrame::ApplyBarState(const std::vector<std::uint8_t>& state)
{
    if (state.empty()) return;
    restoreState(QByteArray(reinterpret_cast<const char*>(state.data()), static_cast<qsizetype>(state.size())));
    m_wndDlgBar.m_bWasFloating = m_wndDlgBar.isFloating() ? 1 : 0;
    m_wndToolBar.m_bWasFloating = m_wndToolBar.isFloating() ? 1 : 0;
}

bool CMainFrame::OnClose()
{
    CAppEnvironment& env = m_app.Env();
    C3WaySplitterFrame* active = MDIGetActive();
    if (active && active->GetDocument()) env.m_nViewMode = active->GetDocument()->m_nLowerPanel;
    env.m_strMaterialLast = env.m_material.m_strName;
    const CMainWindowState state = GetWindowState();
    // The program goes on closing whatever the write gave.
    m_app.SaveSettingsAtExit(state);
    return m_app.CloseAllSessions();
}

// --- events ----------------------------------------------------------------------------

bool CMainFrame::event(QEvent* event)
{
    // Status tips have no status line to go to here.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    m_app.OnMainWindowClosing(true);
    if (!OnClose()) {
        m_app.OnMainWindowClosing(false);
        event->ignore();
        return;
    }
    m_app.OnMainWindowClosed();
    QMainWindow::closeEvent(event);
}

void CMainFrame::customEvent(QEvent* event)
{
    if (event->type() == CStatusBarMouseEvent::EventType()) {
        auto* e = static_cast<CStatusBarMouseEvent*>(event);
        if (e->GetMessage() == CStatusBarMouseEvent::LButtonUp) OnLButtonUp(e->GetPoint());
        return;
    }
    QMainWindow::customEvent(event);
}

namespace {

// The program only reads what is dropped on it: it answers copy whatever the
// source proposes (a source told "move" may delete its file), and takes
// nothing from a source that does not offer copy.
bool AcceptAsCopy(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    AcceptAsCopy(event);
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event)
{
    AcceptAsCopy(event);
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    if (!AcceptAsCopy(event)) return;
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    // The files open once the drop has ended.
    QMetaObject::invokeMethod(this, [this, files] {
        for (const std::string& f : files) m_app.OpenDocumentFile(f);
    }, Qt::QueuedConnection);
}
