/*
 * Finds the help topic that fits what the user is doing and shows it in a help window made on
 * first use. F1 reaches ShowActiveTopic through an application-wide key filter and goes by the
 * active menu item or window; context help turns the next click into a topic through this object's
 * own event filter and Pick. Both routes read the tables below and end in ShowTopic, which gets
 * the window from OpenWindow. The topic is worked out before the help window appears, since that
 * window would otherwise become the active one. m_picking and m_swallowRelease share one installed
 * event filter, so the code that clears them also decides when it is removed.
 */
#include "CNVHelp.h"

#include "CAppDialogs.h"
#include "CAppEnvironment.h"
#include "CCommandBinder.h"
#include "CFormBuilder.h"
#include "CHelpWindow.h"
#include "CMainFrame.h"
#include "NvCommandIds.h"
#include "NvFormat.h"
#include "NvMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <initializer_list>

namespace {

const char kNoHelp[] = "The help topics are not installed.\n\n%s";
const char kNoTopic[] = "The help has no topic \"%s\".";

// Topics of the commands, by command id.
struct CommandTopic {
    // An initializer_list does not own its ids. They stay valid because the rows are initialised
    // in place in a table that lives as long as the program; a row copied from a temporary would
    // be left dangling.
    std::initializer_list<int> ids;
    const char* topic;
};

// A command without a row has no topic of its own, and callers then fall back to the enclosing
// window or to the contents page.
const CommandTopic kCommandTopics[] = {
    {{NvCmd::FileNew, NvCmd::FileOpen, NvCmd::FileClose, NvCmd::FileSave, NvCmd::FileSaveAs}, "sessions"},
    {{NvCmd::CloneActive, NvCmd::CompareVert, NvCmd::CompareHorz, NvCmd::MaximizeSession, NvCmd::WindowCascade,
      NvCmd::WindowTile},
     "sessions.windows"},
    {{NvCmd::FileSendMail}, "sessions.email"},
    {{NvCmd::OpenImage}, "images"},
    {{NvCmd::OpenLargeImage, NvCmd::ProcessLargeImage}, "images.large"},
    {{NvCmd::ResizeImage}, "resize"},
    {{NvCmd::SaveImages}, "saving"},
    {{NvCmd::ExportGcode}, "gcode"},
    {{NvCmd::FinalProcess, NvCmd::ProcessImage}, "final-process"},
    {{NvCmd::SelectMachine, NvCmd::DefaultSelectMachine}, "machines"},
    {{NvCmd::SendToLaser}, "send-to-laser"},
    {{NvCmd::SelectMaterial, NvCmd::DefaultSelectMaterial}, "materials"},
    {{NvCmd::ImportParameters, NvCmd::ExportParameters}, "parameter-files"},
    {{NvCmd::PrintSetup, NvCmd::FilePrint, NvCmd::FilePrintDirect, NvCmd::FilePrintPreview, NvCmd::DisplayInfo,
      NvCmd::EngraversComments},
     "printing"},
    {{NvCmd::InteractiveMode, NvCmd::InteractiveModeMenu}, "panel.interactive"},
    {{NvCmd::Preview, NvCmd::PreviewButton}, "preview"},
    {{NvCmd::SplitWindow, NvCmd::ZoomToFit, NvCmd::Pane1Original, NvCmd::Pane1Gray, NvCmd::Pane1Engraved,
      NvCmd::Pane1Simulated, NvCmd::Pane1Cycle, NvCmd::Pane2Original, NvCmd::Pane2Gray, NvCmd::Pane2Engraved,
      NvCmd::Pane2Simulated, NvCmd::Pane2Cycle},
     "panes"},
    {{NvCmd::HideLowerPanel, NvCmd::HideLowerPanelButton, NvCmd::ImageInfo, NvCmd::ParameterInfo},
     "session-window.lower-panel"},
    {{NvCmd::AutoPreview, NvCmd::ShowProgressBar, NvCmd::MaximizePower, NvCmd::MaximizeSpeed,
      NvCmd::SaveImageWithSession},
     "menu.options"},
    {{NvCmd::DefaultHideLowerPanel, NvCmd::DefaultShowProgress, NvCmd::DefaultAutoPreview,
      NvCmd::DefaultMaximizePower, NvCmd::DefaultMaximizeSpeed, NvCmd::DefaultAlwaysSaveImage,
      NvCmd::HidePrimaryToolbar, NvCmd::HideSmallToolbar},
     "system-defaults"},
    {{NvCmd::AlertDpiMismatch, NvCmd::AlertSaveImage, NvCmd::AlertSelectMachine, NvCmd::AlertSessionWithoutPhoto},
     "system-defaults.alerts"},
    {{NvCmd::AppExit}, "menu.file"},
    {{NvCmd::AppAbout, NvCmd::HelpTopics, NvCmd::HelpActive, NvCmd::CheckForUpdates}, "menu.help"},
};

// Topics of the controls of the interactive panel, by dialog id.
struct ControlTopic {
    std::initializer_list<int> ids;
    const char* topic;
};

// Read by TopicOf for controls that lie inside a CNVViewDlg. Id 1093 gives "param.gray"; an id
// without a row ends up with the panel's own topic, "panel.interactive".
const ControlTopic kInteractiveTopics[] = {
    {{1601, 1093, 5500, 5505, 1018, 5506, 1017, 5507, 1034}, "param.gray"},
    {{2000}, "levels"},
    {{1602, 5501, 5508, 1100, 1085, 1009, 5509, 1101, 1086, 1010}, "param.edges"},
    {{1603, 5502, 5510, 1102, 1087, 1011, 5511, 1103, 1088, 1012}, "param.screen"},
    {{1604, 5503, 5512, 1104, 1089, 1031, 5513, 1105, 1090, 1032}, "param.threshold"},
    {{1605, 5514}, "param.polarity"},
    {{1606, 5515}, "param.mirror"},
    {{1607, 5516}, "param.simulation"},
    {{5526, 1106, 1091, 1019, 5527, 1107, 1092, 1021, 5528, 1023, 1024}, "param.power-speed"},
    {{5517, 1033, 5518, 1020}, "param.dpi"},
    {{1005, 1006, 1007}, "panel.switches"},
    {{1082, 1083, 1081}, "panel.restore"},
    {{1000, 1001}, "parameter-files"},
    {{1002}, "preview"},
};

// Topics of the windows and panels, by kind, innermost first.
struct KindTopic {
    // Compared through QObject::inherits, which goes by meta-object names and accepts base classes
    // too. A class renamed without its row here still compiles but loses its topic, and a class
    // without Q_OBJECT is known by its base's name alone.
    const char* className;
    const char* topic;
};

const KindTopic kKindTopics[] = {
    {"CHelpWindow", "help"},
    {"CNVViewDlg", "panel.interactive"},
    {"CNVViewDlgInfo", "panel.info"},
    {"CNVViewDlgPrms", "panel.parameters"},
    {"CNVViewBitmap", "panes"},
    {"CMyPreviewView", "printing.preview"},
    {"CNVDlgBar", "toolbar.primary"},
    {"CSmallToolBar", "toolbar.small"},
    {"CColorStatusBar", "statusbar"},
    {"C3WaySplitterFrame", "session-window"},
    {"CMainFrame", "main-window"},
};

// Topics of the dialogs and other windows, by kind.
const KindTopic kWindowTopics[] = {
    {"CHelpWindow", "help"},
    {"CDlgSelectMaterial", "materials"},
    {"CDlgAdjustColor", "materials.color"},
    {"CDlgSelectMachine", "machines"},
    {"CDlgResample", "resize"},
    {"CDlgExportImage", "saving"},
    {"CDlgSendToLaser", "send-to-laser"},
    {"CDlgPrintSetup", "printing.setup"},
    {"QPrintDialog", "printing"},
    {"QAbstractPrintDialog", "printing"},
    {"CDlgComments", "printing.preview"},
    {"CDlgAboutNorvalith", "menu.help"},
    {"CDlgMessageBoxDontShow", "messages"},
    {"QMessageBox", "messages"},
};

// F1 from any window of the program: the topic of what is active. The
// main window's own F1 key (a command) comes first there; this sees the
// key in dialogs, the help window and open menus.
class CHelpKeyFilter : public QObject {
public:
    explicit CHelpKeyFilter(CNVHelp& help) : QObject(&help), m_help(help) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt offers a key to the native window object before the widget. Letting non-widgets pass
        // keeps one key press from being handled twice.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored, while F1 with Shift, Ctrl or Alt goes on to the program as
        // usual.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // A held key shows the topic once; its repeats are still swallowed, so they reach nobody
        // else.
        if (!key->isAutoRepeat()) m_help.ShowActiveTopic();
        return true;
    }

private:
    CNVHelp& m_help;
};

// Works for both tables with an ids list. The first row holding the id wins, and null means that
// no row has it.
template <typename Row>
const char* Find(const Row* begin, const Row* end, int id)
{
    for (const Row* row = begin; row != end; ++row)
        for (int i : row->ids)
            if (i == id) return row->topic;
    return nullptr;
}

}  // namespace

CNVHelp::CNVHelp(const CAppEnvironment& env, CAppDialogs& dialogs, QObject* parent)
    : QObject(parent), m_env(env), m_dialogs(dialogs)
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        m_pKeyFilter = new CHelpKeyFilter(*this);
        app->installEventFilter(m_pKeyFilter);
    }
}

CNVHelp::~CNVHelp()
{
    // The application object may be gone before the help is. The filter itself is a child of this
    // object and is deleted with it.
    if (m_pKeyFilter && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(m_pKeyFilter);
    StopContextHelp();
    delete m_window.data();
}

// Makes the window on the first request and reuses it afterwards. When the help is not installed,
// the user gets one message and the caller null; the window is dropped, so the next request looks
// for the files afresh.
CHelpWindow* CNVHelp::OpenWindow()
{
    if (!m_window) {
        const QString program = QString::fromStdString(m_env.m_strProgramFolder);
        // The program folder must end with a slash, since "help/" is appended directly; the
        // temporary folder gets its slash here.
        m_window = new CHelpWindow(CHelpFiles{program + QStringLiteral("help/norvalith.qhc"),
                                              QString::fromStdString(m_env.m_strTempFolder) + QStringLiteral("/help"),
                                              QStringLiteral("Norvalith 3.0 Help"), QStringLiteral("contents")});
    }
    if (!m_window->IsInstalled()) {
        // Copied out first, because the text comes from the window deleted on the next line.
        const std::string problem = m_window->Problem().toStdString();
        delete m_window.data();
        m_dialogs.MessageBox(NvFormat(kNoHelp, problem.c_str()), NvMb::Ok | NvMb::IconInformation);
        return nullptr;
    }
    return m_window;
}

CHelpWindow* CNVHelp::Window() const { return m_window.data(); }

void CNVHelp::ShowTopics()
{
    if (CHelpWindow* w = OpenWindow()) w->ShowContents();
}

void CNVHelp::ShowActiveTopic()
{
    // Asked before the help window comes up and becomes the active one.
    const QString topic = TopicOfActive();
    // Noted before the popups close and the help window comes up, so that it is the dialog the
    // user was in when F1 was pressed.
    QWidget* modal = QApplication::activeModalWidget();
    // An open menu closes, as a chosen item would close it.
    for (int i = 0; i < 8; ++i) {
        // Closing one menu can uncover its parent menu, hence the loop. The limit of eight keeps a
        // popup that refuses to close from holding the program here.
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) break;
        popup->close();
    }
    if (!ShowTopic(topic) || !m_window || !modal || modal == m_window) return;
    // The dialog waits for its answer; the help window, a window of the
    // dialog's meanwhile, takes input all the same.
    m_window->winId();
    // The winId call above forces the native window into being; without it windowHandle could
    // still be null on the first showing.
    if (QWindow* help = m_window->windowHandle()) help->setTransientParent(modal->windowHandle());
}

// Tries the highlighted menu item, then the modal dialog, then the active window, and settles for
// "contents", so the result is not empty.
QString CNVHelp::TopicOfActive()
{
    if (const auto* menu = qobject_cast<const QMenu*>(QApplication::activePopupWidget())) {
        const QAction* action = menu->activeAction();
        // An item that only opens a submenu carries no command, so the search goes on with the
        // window behind the menu.
        const QString topic = action && !action->menu() ? TopicOfAction(action) : QString();
        if (!topic.isEmpty()) return topic;
    }
    const QWidget* window = QApplication::activeModalWidget();
    if (!window) window = QApplication::activeWindow();
    if (!window) return QStringLiteral("contents");
    const QString topic = TopicOfWindow(window, QApplication::focusWidget());
    return topic.isEmpty() ? QStringLiteral("contents") : topic;
}

QString CNVHelp::TopicOfWindow(const QWidget* window, const QWidget* focus)
{
    // Climbs from window to owning window, so a dialog without a topic takes that of the window it
    // was opened over. An empty result means that the whole chain had none.
    for (const QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        for (const KindTopic& kind : kWindowTopics)
            if (w->inherits(kind.className)) return QString::fromLatin1(kind.topic);
        // A file dialog by the files it offers.
        if (const auto* files = qobject_cast<const QFileDialog*>(w)) {
            // Lower case makes the match independent of how a filter is written: "Sessions
            // (*.NVS)" gives "sessions". The tests run in order, so a dialog offering both session
            // and parameter files counts as a session dialog.
            const QString filters = files->nameFilters().join(u' ').toLower();
            if (filters.contains(QStringLiteral("*.nvs"))) return QStringLiteral("sessions");
            if (filters.contains(QStringLiteral("*.nvp")) || filters.contains(QStringLiteral("*.prm")))
                return QStringLiteral("parameter-files");
            if (filters.contains(QStringLiteral("*.gcode"))) return QStringLiteral("gcode");
            return files->acceptMode() == QFileDialog::AcceptSave ? QStringLiteral("saving")
                                                                  : QStringLiteral("images");
        }
        // When the climb came here from a dialog, the focus is in another window and isAncestorOf
        // is false, so the topic is the session window's or the main window's.
        if (w->inherits("CMainFrame")) {
            // The panel, pane, preview or bar that has the focus.
            if (focus && w->isAncestorOf(focus))
                for (const QWidget* f = focus; f && f != w; f = f->parentWidget())
                    for (const KindTopic& kind : kKindTopics)
                        if (f->inherits(kind.className)) return QString::fromLatin1(kind.topic);
            if (const auto* frame = static_cast<const CMainFrame*>(w); frame->MDIGetActive())
                return QStringLiteral("session-window");
            return QStringLiteral("main-window");
        }
        // Any other dialog: the topic of the window it belongs to.
    }
    return QString();
}

// True means that the topic is on the screen. On false the user has already had a message, so
// callers add none.
bool CNVHelp::ShowTopic(const QString& id)
{
    CHelpWindow* w = OpenWindow();
    if (!w) return false;
    if (w->ShowTopic(id)) return true;
    m_dialogs.MessageBox(NvFormat(kNoTopic, id.toStdString().c_str()), NvMb::Ok | NvMb::IconInformation);
    return false;
}

QString CNVHelp::TopicOfCommand(int commandId)
{
    // The recent-file commands form a range, both ends included, and are therefore tested here
    // instead of being listed in the table.
    if (commandId >= NvCmd::RecentFileFirst && commandId <= NvCmd::RecentFileLast) return QStringLiteral("sessions");
    const char* topic = Find(std::begin(kCommandTopics), std::end(kCommandTopics), commandId);
    return topic ? QString::fromLatin1(topic) : QString();
}

// A command id of 0 from a binder means that it does not know the action. The first binder that
// does decides, even if its command has no topic and the result is empty.
QString CNVHelp::TopicOfAction(const QAction* action)
{
    if (!action) return QString();
    // The binders of the main window and of the session windows know the
    // command of each menu item, key and toolbar button.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (const CCommandBinder* binder : top->findChildren<CCommandBinder*>())
            if (const int id = binder->GetCommandId(action)) return TopicOfCommand(id);
    return QString();
}

// Walks outwards from the clicked widget, and the nearest match wins: a button's command, then a
// control's dialog id, then the kind of panel or bar.
QString CNVHelp::TopicOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // A toolbar button or a bound push button: its command.
        if (const auto* button = qobject_cast<const QToolButton*>(w)) {
            const QString topic = TopicOfAction(button->defaultAction());
            if (!topic.isEmpty()) return topic;
        }
        // A control of a panel or of the primary toolbar: by its dialog id.
        int id = 0;
        if (CFormBuilder::ItemId(w, id) && w->parentWidget()) {
            const QWidget* form = w->parentWidget();
            // The panel may lie several levels above the control, so the whole chain of parents is
            // searched for it.
            for (const QWidget* f = form; f; f = f->parentWidget()) {
                if (f->inherits("CNVViewDlg")) {
                    if (const char* t = Find(std::begin(kInteractiveTopics), std::end(kInteractiveTopics), id))
                        return QString::fromLatin1(t);
                    // Leaves only the search for the panel. The outer walk goes on and reaches the
                    // panel itself, which gives its general topic.
                    break;
                }
                if (f->inherits("CNVDlgBar")) {
                    const QString topic = TopicOfCommand(id);
                    if (!topic.isEmpty()) return topic;
                    break;
                }
            }
        }
        for (const KindTopic& kind : kKindTopics)
            if (w->inherits(kind.className)) return QString::fromLatin1(kind.topic);
        // The toolbar of a session window (the main window's small toolbar
        // is known by its kind above).
        if (w->inherits("CToolBar")) return QStringLiteral("toolbar.session");
        // Stops at the window's edge, unlike TopicOfWindow, which goes on to the owner. With
        // nothing found, Pick shows the contents page.
        if (w->isWindow()) break;
    }
    return QString();
}

void CNVHelp::StartContextHelp()
{
    // Override cursors stack up, so a second start would need a second restore; one start is
    // matched by one stop.
    if (m_picking) return;
    m_picking = true;
    m_swallowRelease = false;
    // Installing a filter that is already there just moves it to the front, so a single removal is
    // enough even if a release was still awaited.
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
}

// Does nothing unless a pick is under way, which lets the destructor call it at any time.
void CNVHelp::StopContextHelp()
{
    if (!m_picking) return;
    m_picking = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

void CNVHelp::Pick(const QString& id)
{
    // Picking ends before the topic is shown: ShowTopic may put up a message box, and clicks in it
    // must not count as picks.
    StopContextHelp();
    // The press has been consumed, but its release is still to come and would otherwise reach the
    // widget under the mouse. StopContextHelp has just removed the filter, so it is installed
    // again.
    m_swallowRelease = true;
    qApp->installEventFilter(this);
    // A menu item picked closes its menus, as choosing it would.
    for (int i = 0; i < 8; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup) break;
        popup->close();
    }
    ShowTopic(id.isEmpty() ? QStringLiteral("contents") : id);
}

// Does two jobs: it swallows the release left over from a pick, and while picking it turns a press
// into a topic. Returning true keeps the event from its receiver.
bool CNVHelp::eventFilter(QObject* watched, QEvent* event)
{
    if (m_swallowRelease) {
        // The release of the click that picked the topic goes nowhere.
        if (event->type() == QEvent::MouseButtonRelease) {
            m_swallowRelease = false;
            if (!m_picking) qApp->removeEventFilter(this);
            return true;
        }
        // A new press means that the awaited release did not arrive. The wait is given up, or the
        // release of this fresh click would be swallowed instead.
        if (event->type() == QEvent::MouseButtonPress && !m_picking) {
            m_swallowRelease = false;
            qApp->removeEventFilter(this);
        }
    }
    if (!m_picking) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Escape is consumed as well, so that it ends the picking without also cancelling an
            // open dialog.
            StopContextHelp();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
    // The second of two quick presses arrives as a double click, and would slip through to the
    // widget if it were not treated as a press.
    case QEvent::MouseButtonDblClick: {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The native window object sees the press first; it must pass on, as the widget that gets
        // it next is the one to look up.
        if (!widget) return false;
        // The menu bar and submenus open as usual, so that an item can be
        // picked.
        if (qobject_cast<QMenuBar*>(widget)) return false;
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            const QAction* action = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Submenu titles, separators and empty space leave the picking on, so the user can go
            // on to an item.
            if (!action || action->menu() || action->isSeparator()) return false;
            Pick(TopicOfAction(action));
            return true;
        }
        Pick(TopicOf(widget));
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Releases inside a menu would choose its item: none while picking.
        return qobject_cast<QMenu*>(watched) != nullptr;
    default:
        return false;
    }
}
