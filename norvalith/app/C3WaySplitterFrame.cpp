/*
 * Builds and runs the child window of one session: a tool bar over two nested splitters that hold
 * two image panes and a lower panel. OnCreateClient has to succeed first; until it sets
 * m_bCreated, GetView gives null and the pane operations have nothing to act on. Size changes
 * enter through CClient and reach OnSize, where the document lays out the panes, while a restarted
 * timer ends in one fit of the image. DetachDocument clears m_pDoc, which the size, focus, view
 * switch and close paths test, so the window can outlive its session.
 */
#include "C3WaySplitterFrame.h"

#include "CAppDialogs.h"
#include "CAppResources.h"
#include "CCommandBinder.h"
#include "CCommandRouter.h"
#include "CColorStatusBar.h"
#include "CMainFrame.h"
#include "CNVApp.h"
#include "CNVDlgBar.h"
#include "CNVDoc.h"
#include "CToolBar.h"
#include "CViewExSplitWnd.h"
#include "NvDesktopMail.h"
#include "NvFormat.h"
#include "NvMessageBox.h"
#include "NvSessionViews.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QTimer>
#include <QVBoxLayout>

// The client area: the tool bar above the outer splitter. Its size changes
// are the session window's size messages.
class C3WaySplitterFrame::CClient : public QWidget {
public:
    CClient(C3WaySplitterFrame& frame) : m_frame(frame) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_frame.OnSize();
        // Starting a running timer restarts its wait: resizes at 0, 100 and 200 ms give one
        // timeout at about 350 ms. Before the panes exist, a resize is only noted in m_bResized by
        // OnSize.
        if (m_frame.m_bCreated) m_frame.m_pRefitTimer->start();
    }

private:
    C3WaySplitterFrame& m_frame;
};

namespace {

constexpr QRgb kToolBarMask = qRgb(25, 248, 0);

const char kMailNotTaken[] = "The session could not be sent: %s.";

// The view id of a lower-panel type (0 information, 1 summary, 2 interactive).
int PanelViewId(int type)
{
    // An unknown type falls back to the information panel, so SwitchLowerPanel always hands
    // SwitchView an id it accepts.
    switch (type) {
    case 1: return NvViewId::Params;
    case 2: return NvViewId::Interactive;
    default: return NvViewId::Info;
    }
}

}  // namespace

const std::vector<int>& C3WaySplitterFrame::ToolBarButtons()
{
    // A separator has to follow Preview directly, because OnCreateClient puts the spacer at the
    // place after that button. Counted from 0 with separators included, Preview is entry 9 and its
    // separator entry 10.
    static const std::vector<int> ids = {NvCmd::CloneActive,    NvCmd::HideLowerPanelButton,
                                         0,
                                         NvCmd::Pane1Original,  NvCmd::Pane1Gray,
                                         NvCmd::Pane1Engraved,  NvCmd::Pane1Simulated,
                                         NvCmd::Pane1Cycle,
                                         0,
                                         NvCmd::Preview,
                                         0,
                                         NvCmd::Pane2Original,  NvCmd::Pane2Gray,
                                         NvCmd::Pane2Engraved,  NvCmd::Pane2Simulated,
                                         NvCmd::Pane2Cycle};
    return ids;
}

C3WaySplitterFrame::C3WaySplitterFrame(CNVDoc& doc, CMainFrame& mainFrame, QWidget* parent)
    : QMdiSubWindow(parent), m_pDoc(&doc), m_mainFrame(mainFrame)
{
    // An accepted close deletes the window, so a call queued for later must hold it through a
    // QPointer, as changeEvent does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(mainFrame.windowIcon());
    m_pRefitTimer = new QTimer(this);
    m_pRefitTimer->setSingleShot(true);
    m_pRefitTimer->setInterval(kRefitDelayMs);
    connect(m_pRefitTimer, &QTimer::timeout, this, [this] { OnExitSizeMove(); });

    // The window's own buttons act on its own session.
    m_pRouter = new CCommandRouter([this] {
        // The route is put together each time the router asks, so it follows the focus and
        // replaced views, and its document is null after DetachDocument.
        CCommandRoute route;
        route.view = GetActiveView();
        route.document = m_pDoc;
        route.frame = &m_mainFrame;
        route.application = &m_mainFrame.App();
        return route;
    });
    m_pBinder = new CCommandBinder(*m_pRouter, this);
}

C3WaySplitterFrame::~C3WaySplitterFrame()
{
    // The binder was built on a reference to the router, so it goes first.
    delete m_pBinder;
    m_pBinder = nullptr;
    delete m_pRouter;
}

bool C3WaySplitterFrame::OnCreateClient()
{
    m_pClient = new CClient(*this);
    auto* layout = new QVBoxLayout(m_pClient);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // 1-3. The tool bar with its pictures and the spacer after Preview.
    m_pToolBar = new CToolBar(m_pClient);
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    if (!m_pToolBar->LoadToolBar(ToolBarButtons(), kToolBarId)) return false;
    m_pToolBar->SetBitmaps(CAppResources::LoadBitmap(kToolBarBitmap), CAppResources::LoadBitmap(kToolBarBitmapDisabled),
                           QColor(kToolBarMask), 16);
    m_pSpacer = new QWidget(m_pToolBar);
    m_pSpacer->setObjectName(QStringLiteral("nvItem%1").arg(kSpacerId));
    // Zero width is only the start; SizeSpacer widens it once the client has a size.
    m_pSpacer->setFixedSize(0, 1);
    const int spacerIndex = m_pToolBar->CommandToIndex(NvCmd::Preview) + 1;
    if (!m_pToolBar->SetSeparatorWidget(spacerIndex, m_pSpacer)) return false;
    m_pToolBar->BindCommands(*m_pBinder);
    layout->addWidget(m_pToolBar);

    // 4. The outer splitter with the information panel below, the inner one
    // with the two image panes above.
    m_pSplitter = new CViewExSplitWnd(Qt::Vertical, m_pClient);
    m_pSplitterPanes = new CViewExSplitWnd(Qt::Horizontal, m_pSplitter);
    m_pSplitterPanes->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_pSplitter->SetActiveViewSource([this] { return static_cast<QWidget*>(GetActiveView()); });
    m_pSplitterPanes->SetActiveViewSource([this] { return static_cast<QWidget*>(GetActiveView()); });
    CSessionView* pane1 = NvCreateImagePane(*m_pDoc, m_mainFrame, m_pSplitterPanes);
    CSessionView* pane2 = pane1 ? NvCreateImagePane(*m_pDoc, m_mainFrame, m_pSplitterPanes) : nullptr;
    CSessionView* lower = NvCreateInfoPanel(*m_pDoc, m_pSplitter);
    // Deleting a null pointer does nothing, so this removes whichever views were made. m_bCreated
    // stays 0 on every failing path.
    if (!pane1 || !pane2 || !lower) {
        delete pane1;
        delete pane2;
        delete lower;
        return false;
    }
    m_pSplitterPanes->addWidget(pane1);
    m_pSplitterPanes->addWidget(pane2);
    // The order of the addWidget calls fixes the indexes that GetView and SwitchView rely on: in
    // the outer splitter 0 is the pair of image panes and 1 the lower panel, in the inner one 0 is
    // pane 1 and 1 is pane 2.
    m_pSplitter->addWidget(m_pSplitterPanes);
    m_pSplitter->addWidget(lower);
    // The first column starts as wide as the session area.
    const int areaWidth = mdiArea() ? mdiArea()->viewport()->width() : m_mainFrame.width();
    m_pSplitterPanes->SetPaneInfo(0, areaWidth, 0);
    layout->addWidget(m_pSplitter, 1);
    m_pActiveView = lower;
    // A resize caused here comes while m_bCreated is still 0, so OnSize does not yet ask the
    // document for a layout.
    setWidget(m_pClient);

    // 5. The panes exist; the user cannot move the bars from now on.
    m_bCreated = 1;
    m_pSplitter->SetLocked(true);
    m_pSplitterPanes->SetLocked(true);
    m_pBinder->StartIdleUpdates(250);
    return true;
}

CSessionView* C3WaySplitterFrame::GetView(int pane) const
{
    if (!m_bCreated) return nullptr;
    switch (pane) {
    case kLowerPanel: return qobject_cast<CSessionView*>(m_pSplitter->GetPane(1));
    case kPane1: return qobject_cast<CSessionView*>(m_pSplitterPanes->GetPane(0));
    case kPane2: return qobject_cast<CSessionView*>(m_pSplitterPanes->GetPane(1));
    default: return nullptr;
    }
}

QWidget* C3WaySplitterFrame::GetClient() const { return m_pClient; }

CSessionView* C3WaySplitterFrame::GetActiveView() const
{
    // Climbs from the focused widget through its parents, so a focused field inside a form leads
    // to the form's view. The ancestor test passes over views of other session windows. Without a
    // match the remembered view is used, which a QPointer turns into null once that view is
    // destroyed.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        auto* view = qobject_cast<CSessionView*>(w);
        if (view && isAncestorOf(view)) return view;
    }
    return m_pActiveView.data();
}

void C3WaySplitterFrame::DetachDocument()
{
    // The session's print preview ends with it.
    if (CSessionView* pane = GetView(kPane1)) pane->EndPrintPreview();
    m_pDoc = nullptr;
    // A later resize can start the timer again; OnExitSizeMove then returns at the null document
    // without a fit.
    m_pRefitTimer->stop();
    if (m_pBinder) m_pBinder->StartIdleUpdates(0);
}

void C3WaySplitterFrame::SwitchView(int viewId, int pane)
{
    if (!m_bCreated || !m_pDoc) return;
    // Selector and id are both checked before anything is deleted, so a refused call leaves the
    // pane as it was.
    if (viewId != NvViewId::Interactive && viewId != NvViewId::Info && viewId != NvViewId::Params &&
        viewId != NvViewId::ImagePane)
        return;
    CViewExSplitWnd* splitter = nullptr;
    int index = 0;
    switch (pane) {
    case kLowerPanel: splitter = m_pSplitter; index = 1; break;
    case kPane1: splitter = m_pSplitterPanes; index = 0; break;
    case kPane2: splitter = m_pSplitterPanes; index = 1; break;
    default: return;
    }
    CSessionView* old = qobject_cast<CSessionView*>(splitter->GetPane(index));
    if (old && old->GetViewId() == viewId) return;

    CNVDoc& doc = *m_pDoc;
    // The modified flag is saved and cleared for the exchange, then put back on both ways out, so
    // a flag set while the views are swapped does not stick.
    const bool modified = doc.IsModified();
    doc.SetModifiedFlag(false);
    m_pActiveView = nullptr;
    // The old view leaves the session before the new one joins it, so an
    // image pane takes the slot the old one left.
    const QRect geometry = old ? old->geometry() : QRect();
    delete old;
    CSessionView* view = NvCreateSessionView(viewId, doc, m_mainFrame, splitter);
    if (!view) {
        doc.SetModifiedFlag(modified);
        return;
    }
    view->resize(30, 30);
    // Deleting the old view moved the later panes down by one: when pane 1 is replaced, pane 2
    // sits at index 0 for a while. Inserting at the old index moves it back to 1, where GetView
    // looks for it.
    splitter->insertWidget(index, view);
    if (geometry.isValid()) view->setGeometry(geometry);
    view->show();

    // The lower panel becomes the active view.
    m_pActiveView = GetView(kLowerPanel);
    m_pSplitter->RecalcLayout();
    m_pSplitterPanes->RecalcLayout();
    doc.GetDocumentUi().UpdateFrameTitles(doc);
    doc.SetModifiedFlag(modified);
    // A new form gets its first update: the form itself, whichever session
    // is active.
    if (view->IsLowerPanel()) view->OnInitialUpdate();
    UpdatePaneIcons();
}

void C3WaySplitterFrame::UpdatePaneIcons()
{
    CSessionView* lower = GetView(kLowerPanel);
    if (!lower) return;
    CColorStatusBar& bar = m_mainFrame.m_wndStatusBar;
    // Both icons are set together, so a bar with fewer than two panes is left alone.
    if (bar.GetCount() < 2) return;
    switch (lower->GetViewId()) {
    case NvViewId::Info:
        bar.ChangePaneStyle(0, NvSbps::Normal);
        bar.ChangePaneStyle(1, NvSbps::Disabled);
        break;
    case NvViewId::Params:
    case NvViewId::Interactive:
        bar.ChangePaneStyle(0, NvSbps::Disabled);
        bar.ChangePaneStyle(1, NvSbps::Normal);
        break;
    // SwitchView also accepts an image pane as the lower view; the icons then keep their last
    // state.
    default: break;
    }
}

void C3WaySplitterFrame::OnSetFocus()
{
    if (!m_pDoc) return;
    m_pDoc->SetInteractiveMode(m_pDoc->m_bInteractive);
    m_pDoc->SetSplitWindow(m_pDoc->m_bSplitWindow);
    UpdatePaneIcons();
}

void C3WaySplitterFrame::OnSize()
{
    // Set ahead of the test, so a size change before creation is remembered too and the next
    // timeout finds it.
    m_bResized = 1;
    if (!m_bCreated || !m_pDoc) return;
    m_pDoc->LayoutPanes(true);
    SizeSpacer();
}

void C3WaySplitterFrame::SizeSpacer()
{
    // The spacer is created after the tool bar, so a spacer that exists implies a tool bar and
    // m_pToolBar needs no test of its own.
    if (!m_pSpacer || !m_pClient) return;
    // The pane-2 buttons start near the middle of the window, above pane 2.
    if (QLayout* l = m_pToolBar->layout()) l->activate();
    const int left = m_pSpacer->x();
    // A client 800 wide with the spacer at x 250 gives 400 - 250 = 150. At 400 wide the result
    // would be -50, so it is held at 0 and the buttons simply follow on.
    const int width = std::max(0, m_pClient->width() / 2 - left);
    if (m_pSpacer->width() != width) m_pSpacer->setFixedWidth(width);
}

bool C3WaySplitterFrame::IsRefitPending() const { return m_pRefitTimer->isActive(); }

void C3WaySplitterFrame::OnExitSizeMove()
{
    if (!m_bResized) return;
    // A refit while the panes are being read (in the read's progress
    // dialog) would start a second read inside the first, whose older
    // region would then replace the new one: it waits for the read's end.
    if (m_pDoc && m_pDoc->IsReadingPanes()) {
        // m_bResized stays set, so the test repeats every kRefitDelayMs until the read is over and
        // the refit is not lost.
        m_pRefitTimer->start();
        return;
    }
    // Cleared before the fit, so a size change that arrives during FitImageToPane sets it again
    // and gets a refit of its own.
    m_bResized = 0;
    if (!m_pDoc) return;
    m_pDoc->FitImageToPane(0, true);
    // Counted before the signal, so a directly connected slot already reads the new count.
    ++m_nRefits;
    emit refitted();
}

// --- the session's window ------------------------------------------------

bool C3WaySplitterFrame::HasSessionWindow() { return m_bCreated && m_pDoc; }

bool C3WaySplitterFrame::GetSessionClientSize(int& width, int& height)
{
    // On false, width and height keep the caller's values.
    if (!m_pClient) return false;
    width = m_pClient->width();
    height = m_pClient->height();
    return true;
}

void C3WaySplitterFrame::SetPaneSplitter(int rowHeight, int rowMinimum, int columnWidth, int columnMinimum)
{
    if (!m_bCreated) return;
    // Row 0 is the height of the pair of image panes, column 0 the width of pane 1.
    m_pSplitter->SetPaneInfo(0, rowHeight, rowMinimum);
    m_pSplitter->RecalcLayout();
    m_pSplitterPanes->SetPaneInfo(0, columnWidth, columnMinimum);
    m_pSplitterPanes->RecalcLayout();
}

bool C3WaySplitterFrame::GetPaneClientRect(int pane, CNvRect& rect)
{
    // Panes are counted from 0 here, while the selectors start at 1 for the image panes: 0 becomes
    // kPane1 and 1 becomes kPane2. Another number would also map to kPane2, so the next test turns
    // it away.
    CSessionView* view = GetView(pane == 0 ? kPane1 : kPane2);
    if (!view || (pane != 0 && pane != 1)) return false;
    rect = CNvRect{0, 0, view->width(), view->height()};
    return true;
}

void C3WaySplitterFrame::InvalidatePane(int pane, bool /*erase*/)
{
    // Here 0 means pane 1 and any other number pane 2. Qt's update() only schedules the repaint
    // and has no use for the erase flag.
    if (CSessionView* view = GetView(pane == 0 ? kPane1 : kPane2)) view->update();
}

// Takes the same path as a real resize but does not start the refit timer itself; that is done in
// CClient::resizeEvent.
void C3WaySplitterFrame::RelayoutSessionWindow() { OnSize(); }

void C3WaySplitterFrame::SwitchLowerPanel(int type) { SwitchView(PanelViewId(type), kLowerPanel); }

bool C3WaySplitterFrame::HasInteractivePanel()
{
    CSessionView* lower = GetView(kLowerPanel);
    return lower && lower->GetViewId() == NvViewId::Interactive;
}

void C3WaySplitterFrame::SendPanelCommand(int id)
{
    if (CSessionView* lower = GetView(kLowerPanel)) lower->SendPanelCommand(id);
}

void C3WaySplitterFrame::CheckPanelButton(int id, int checked)
{
    if (CSessionView* lower = GetView(kLowerPanel)) lower->CheckPanelButton(id, checked);
}

void C3WaySplitterFrame::ShowSessionToolbarButton(int id, bool show)
{
    if (!m_pToolBar) return;
    m_pToolBar->HideButton(id, !show);
    // Hiding a button left of the spacer shifts it, so its width has to be worked out again. In a
    // client 800 wide, a shift from x 250 to 226 raises the width from 150 to 174, and the pane-2
    // buttons stay in place.
    SizeSpacer();
}

void C3WaySplitterFrame::SetSessionToolbarCheck(int id, int checked)
{
    if (m_pToolBar) m_pToolBar->SetButtonCheck(id, checked != 0);
}

// --- the main window, for this session ---------------------------------------

bool C3WaySplitterFrame::GetPrimaryToolbarCheck(int id, int& checked)
{
    CShadedButton* b = m_mainFrame.m_wndDlgBar.GetButton(id);
    // A button that is missing or not a check box gives false and leaves checked as it was.
    if (!b || !b->IsCheckBox()) return false;
    checked = b->GetCheck();
    return true;
}

void C3WaySplitterFrame::SetPrimaryToolbarCheck(int id, int checked)
{
    if (CShadedButton* b = m_mainFrame.m_wndDlgBar.GetButton(id)) b->SetCheck(checked);
}

void C3WaySplitterFrame::SetStatusPaneText(int pane, const std::string& text)
{
    CColorStatusBar& bar = m_mainFrame.m_wndStatusBar;
    // A pane number outside the bar is ignored.
    if (pane >= 0 && pane < bar.GetCount()) bar.SetPaneText(pane, text);
}

bool C3WaySplitterFrame::IsFirstPaneInPreview()
{
    CSessionView* view = GetView(kPane1);
    return view && view->IsInPreview();
}

void C3WaySplitterFrame::SetMainWindowPreviewState(bool inPreview) { m_mainFrame.SetPreviewState(inPreview); }

void C3WaySplitterFrame::PrintFirstPane(bool direct)
{
    if (CSessionView* view = GetView(kPane1)) view->PrintReport(direct);
}

void C3WaySplitterFrame::PrintPreviewFirstPane()
{
    if (CSessionView* view = GetView(kPane1)) view->PrintPreview();
}

bool C3WaySplitterFrame::HasMailClient() { return !NvFindMailClient().empty(); }

bool C3WaySplitterFrame::SendMail(const std::string& path)
{
    // The mail program's answer comes when its launcher ends; the main
    // window, which outlives every session window, hears it and says when
    // the message was not taken.
    CAppDialogs& dialogs = m_mainFrame.App().Dialogs();
    // The callback captures the application's dialogs and not this window, because the window may
    // be gone when the answer comes.
    NvSendMailWithAttachment(path, m_mainFrame, [&dialogs](const NvMailResult& result) {
        if (!result.taken)
            dialogs.MessageBox(NvFormat(kMailNotTaken, result.reason.c_str()), NvMb::Ok | NvMb::IconWarning);
    });
    // True says only that the request was handed over; a refusal is reported through the callback
    // above.
    return true;
}

// --- window messages -------------------------------------------------------------

void C3WaySplitterFrame::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    // showNormal below raises state changes of its own; m_bRestoring keeps them from queueing the
    // work again.
    if (event->type() != QEvent::WindowStateChange || m_bRestoring) return;
    if (!(windowState() & Qt::WindowMaximized)) return;
    // Not carried out: the window stays a normal window, and the main
    // window sizes it to the session area.
    QPointer<C3WaySplitterFrame> self(this);
    // Queued so that Qt finishes the current state change before the state is changed again. The
    // window may be deleted in between, hence the test of self.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self) return;
            self->m_bRestoring = true;
            self->showNormal();
            self->m_bRestoring = false;
            // ExecuteCommand is given only a command id and no window, so this window is made the
            // active one first.
            self->m_mainFrame.MDIActivate(self);
            self->m_mainFrame.ExecuteCommand(NvCmd::MaximizeSession);
        },
        Qt::QueuedConnection);
}

void C3WaySplitterFrame::closeEvent(QCloseEvent* event)
{
    // With m_bInClose set, a close event that arrives while CloseSession runs goes straight to the
    // base class instead of asking again. A window whose session is already detached closes
    // without a question.
    if (m_pDoc && !m_bInClose) {
        // The session decides (it may ask to save and be cancelled).
        m_bInClose = true;
        const bool closed = m_mainFrame.App().CloseSession(m_pDoc);
        // Reset before the answer is looked at, so after a cancelled close the next attempt asks
        // the session again.
        m_bInClose = false;
        if (!closed) {
            event->ignore();
            return;
        }
    }
    QMdiSubWindow::closeEvent(event);
}

C3WaySplitterFrame* GetActiveSplitterFrame()
{
    // Null is passed along at each step, so this can be called before the application or its main
    // window exists.
    CNVApp* app = CNVApp::Instance();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    return frame ? frame->MDIGetActive() : nullptr;
}
