#include "CNVViewBitmap.h"

#include "CAppResources.h"
#include "CMainFrame.h"
#include "CMyPreviewView.h"
#include "CNVApp.h"
#include "CNVDoc.h"
#include "CPrintHost.h"
#include "CPrinterCaps.h"
#include "NvDibImage.h"
#include "NvMessageBox.h"
#include "NvReport.h"
#include "NvWidgetMessageBox.h"
#include "nvw32.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <ctime>

namespace {

constexpr int kLogoBitmap = 142;
constexpr int kLogoMaskBitmap = 196;
constexpr int kZoomInCursor = 144;
constexpr int kZoomOutCursor = 145;
constexpr int kPanCursor = 188;

const char kReportNotPrinted[] = "The session report could not be printed: the printer or its file could not be opened.";

CNVViewBitmap::PrinterSetup& PrinterSetupStep()
{
    static CNVViewBitmap::PrinterSetup setup;
    return setup;
}

bool StandardPrinterSetup(QPrinter& printer, bool direct, QWidget* parent)
{
    if (direct) return printer.isValid();
    QPrintDialog dialog(&printer, parent);
    // A splash screen still up would cover the dialog.
    NvSplashGivesWay();
    return dialog.exec() == QDialog::Accepted;
}

QCursor MakeCursor(int bitmap, int hotX, int hotY)
{
    const QImage picture = CAppResources::LoadBitmap(bitmap);
    if (picture.isNull()) return QCursor(Qt::ArrowCursor);
    return W32_CreateCursorFromBitmap(picture, QColor(0, 128, 128), hotX, hotY);
}

std::string FileVersion()
{
    CNVApp* app = CNVApp::Instance();
    return app ? app->m_strFileVersion : std::string();
}

std::tm LocalNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    return now;
}

}  // namespace

CNVViewBitmap::CNVViewBitmap(CPrintHost& host, QWidget* parent)
    : CSessionView(NvViewId::ImagePane, parent),
      m_host(host),
      m_zoomInCursor(MakeCursor(kZoomInCursor, 11, 11)),
      m_zoomOutCursor(MakeCursor(kZoomOutCursor, 11, 11)),
      m_panCursor(MakeCursor(kPanCursor, 14, 14))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

CNVViewBitmap::~CNVViewBitmap()
{
    if (m_pPreview) {
        m_pPreview->DetachPane();
        delete m_pPreview.data();
    }
}

CMyPreviewView* CNVViewBitmap::GetPreview() const { return m_pPreview.data(); }

void CNVViewBitmap::SetPrinterSetup(PrinterSetup setup) { PrinterSetupStep() = std::move(setup); }

const QCursor& CNVViewBitmap::GetModeCursor(int mode) const
{
    if (mode == ModePan) return m_panCursor;
    if (mode == ModeZoomOut) return m_zoomOutCursor;
    return m_zoomInCursor;
}

// --- the framework's view steps ---------------------------------------------------

void CNVViewBitmap::OnInitialUpdate()
{
    m_ptScroll = QPoint(0, 0);
    OnUpdate(nullptr, 0, nullptr);
    m_logo = CAppResources::LoadBitmap(kLogoBitmap);
    m_logoMask = CAppResources::LoadBitmap(kLogoMaskBitmap);
    m_rcClient = CNvRect{0, 0, width(), height()};
    if (CNVDoc* doc = GetNVDoc()) doc->AddImagePane(this);
    UpdateCursorMode();
}

void CNVViewBitmap::OnUpdate(CView* /*sender*/, long /*hint*/, void* /*object*/)
{
    m_rcClient = CNvRect{0, 0, width(), height()};
    CNVDoc* doc = GetNVDoc();
    if (!doc) return;
    doc->m_panes.m_rcPane[doc->m_panes.GetPaneIndex(this)] = m_rcClient;
    doc->UpdateStatusPanes();
    // The session changed what it shows: its report's preview follows.
    if (m_pPreview) m_pPreview->RequestRefresh();
}

void CNVViewBitmap::OnDraw(QPainter& dc)
{
    // The report goes to the printer's pages and the preview's; on the
    // screen the pane keeps its image meanwhile (the print dialog or the
    // preview may leave it in view).
    DrawPane(dc);
}

void CNVViewBitmap::DrawPane(QPainter& dc)
{
    CNVDoc* doc = GetNVDoc();
    const CDibImage* image = doc ? doc->m_panes.GetPaneImage(this) : nullptr;
    if (image && !image->IsEmpty()) {
        dc.fillRect(rect(), QColor(176, 176, 176));
        const CNvPoint origin = doc->m_panes.GetDrawOrigin(this);
        dc.drawImage(QPoint(origin.x - m_ptScroll.x(), origin.y - m_ptScroll.y()), NvDibToImage(*image));
        return;
    }
    // No image: the window's background with the word mark stamped through
    // its mask in three diagonal rows of six. A stamp lies 240 pixels right
    // of the one before it in its row (and 200 below), so that its big "N"
    // stays clear of the last letter of the word above it.
    dc.fillRect(rect(), palette().base());
    if (m_logo.isNull() || m_logoMask.isNull()) return;
    dc.save();
    dc.translate(-m_ptScroll.x(), -m_ptScroll.y());
    for (int r = 0; r < 3; ++r)
        for (int k = 1; k <= 6; ++k) {
            const QPoint at(600 * r - 600 + 240 * k, -200 * r - 200 + 200 * k);
            dc.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            dc.drawImage(at, m_logoMask);
            dc.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            dc.drawImage(at, m_logo);
        }
    dc.restore();
}

bool CNVViewBitmap::DrawReport(QPainter& dc, QPrinter& printer, CReportLayout* drawn)
{
    CNVDoc* doc = GetNVDoc();
    if (!doc) return false;
    const CPrinterCaps caps = GetPrinterCaps(printer);
    if (caps.m_nLogPixelsX <= 0 || caps.m_nLogPixelsY <= 0) return false;
    const CReportLayout layout =
        NvLayoutReport(caps, NvReportSnapshot(*doc, FileVersion()), LocalNow(), NvReportMeasure(caps));
    const bool done = NvDrawReportPages(dc, printer, layout, &doc->m_images[NV_IMAGE_ORIGINAL],
                                        &doc->m_images[NV_IMAGE_SIMULATED]);
    if (drawn) *drawn = layout;
    return done;
}

void CNVViewBitmap::paintEvent(QPaintEvent* /*event*/)
{
    QPainter dc(this);
    OnDraw(dc);
    if (m_bTrackShown) {
        const CNvRect& r = m_rcTrack;
        const QRect box = QRect(QPoint(std::min(r.left, r.right), std::min(r.top, r.bottom)),
                                QPoint(std::max(r.left, r.right), std::max(r.top, r.bottom)));
        dc.setCompositionMode(QPainter::RasterOp_NotDestination);
        dc.fillRect(box, Qt::black);
    }
}

void CNVViewBitmap::OnEndPrinting()
{
    const bool wasPreview = m_bPreview != 0;
    m_bPreview = 0;
    m_bPrint = 0;
    if (wasPreview) {
        m_pPreview = nullptr;           // the preview window deletes itself
        if (CNVDoc* doc = GetNVDoc()) doc->Frame().SetMainWindowPreviewState(false);
    }
    update();
}

// --- printing ---------------------------------------------------------------------------

bool CNVViewBitmap::PrintReportOn(QPrinter& printer, CReportLayout* drawn)
{
    QPainter dc;
    if (!dc.begin(&printer)) return false;
    const bool done = DrawReport(dc, printer, drawn);
    return dc.end() && done;
}

void CNVViewBitmap::OnFilePrint(bool direct)
{
    m_bPrint = 1;
    update();
    // The program's printer: its paper and orientation (Print Setup) and
    // what the print dialog chose last time hold for this print too.
    QPrinter& printer = m_host.GetPrinter();
    printer.setDocName(QStringLiteral("Norvalith Report"));
    printer.setFromTo(1, 1);
    // A printer that prints to a file not yet named (no printer on this
    // machine) asks for the file even for a direct print.
    if (direct && printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        direct = false;
    const PrinterSetup& setup = PrinterSetupStep();
    const bool ready = setup ? setup(printer, direct) : StandardPrinterSetup(printer, direct, window());
    // The pane draws its image again whether the page printed, the user
    // cancelled or the printer failed; a failure says so.
    const bool printed = ready && PrintReportOn(printer);
    OnEndPrinting();
    if (ready && !printed)
        NvMessageBox(kReportNotPrinted, "Norvalith", NvMb::Ok | NvMb::IconWarning);
}

void CNVViewBitmap::OnFilePrintPreview()
{
    if (m_pPreview) {
        m_host.ShowPreviewPage(m_pPreview);
        return;
    }
    m_bPreview = 1;
    CNVDoc* doc = GetNVDoc();
    if (doc) doc->Frame().SetMainWindowPreviewState(true);
    auto* preview = new CMyPreviewView(this, nullptr);
    if (!preview->OnCreate()) {
        delete preview;
        OnEndPrinting();
        NvMessageBox("Failed to execute the command.", "Norvalith", NvMb::Ok);
        return;
    }
    m_pPreview = preview;
    // The preview takes the session area's place; the pane is not seen
    // meanwhile.
    m_host.ShowPreviewPage(preview);
    update();
}

void CNVViewBitmap::EndPrintPreview()
{
    if (m_pPreview) m_pPreview->close();
}

// --- mouse mode ---------------------------------------------------------------------------

void CNVViewBitmap::UpdateCursorMode()
{
    if (m_bSpaceDown)
        m_nMouseMode = ModePan;
    else if (m_bAltDown || m_bRightDrag)
        m_nMouseMode = ModeZoomOut;
    else
        m_nMouseMode = ModeZoomIn;
    setCursor(GetModeCursor(m_nMouseMode));
}

void CNVViewBitmap::DrawTrackRect()
{
    // Shown and hidden in turn; the pane inverts it over what it draws.
    m_bTrackShown = !m_bTrackShown;
    m_rcTrack = m_rcDrag;
    update();
}

void CNVViewBitmap::RelayoutMainWindow()
{
    CNVApp* app = CNVApp::Instance();
    QWidget* main = app && app->GetMainFrame() ? app->GetMainFrame() : nullptr;
    if (!main) return;
    const QRect r = main->geometry();
    main->setGeometry(r.adjusted(0, 0, 1, 0));
    main->setGeometry(r);
}

void CNVViewBitmap::ReadKeyState(QKeyEvent* event, bool pressed)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) m_bSpaceDown = pressed ? 1 : 0;
    if (event->key() == Qt::Key_Alt)
        m_bAltDown = pressed ? 1 : 0;
    else
        m_bAltDown = (event->modifiers() & Qt::AltModifier) ? 1 : 0;
    UpdateCursorMode();
}

bool CNVViewBitmap::event(QEvent* event)
{
    // Alt held over a focused pane is the pane's: the menu bar is not
    // reached through it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt || key->key() == Qt::Key_Space) {
            event->accept();
            return true;
        }
    }
    return CSessionView::event(event);
}

void CNVViewBitmap::keyPressEvent(QKeyEvent* event)
{
    ReadKeyState(event, true);
    if (event->key() == Qt::Key_Alt || event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    CSessionView::keyPressEvent(event);
}

void CNVViewBitmap::keyReleaseEvent(QKeyEvent* event)
{
    ReadKeyState(event, false);
    if (event->key() == Qt::Key_Alt || event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    CSessionView::keyReleaseEvent(event);
}

void CNVViewBitmap::focusOutEvent(QFocusEvent* event)
{
    // Keys released elsewhere never reach the pane: start again from none.
    m_bAltDown = 0;
    m_bSpaceDown = 0;
    UpdateCursorMode();
    CSessionView::focusOutEvent(event);
}

// --- mouse --------------------------------------------------------------------------------------

void CNVViewBitmap::StoreCursor(const QPoint& point)
{
    CNVDoc* doc = GetNVDoc();
    if (!doc) return;
    doc->m_panes.m_ptCursor = CNvPoint{point.x(), point.y()};
    doc->UpdateStatusPanes();
}

void CNVViewBitmap::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        if (!m_bLeftDrag) {
            m_bLeftDrag = 1;
            m_rcDrag = CNvRect{at.x(), at.y(), at.x(), at.y()};
            // A press may come without a move to its point first.
            StoreCursor(at);
        }
    } else if (event->button() == Qt::RightButton) {
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        if (!m_bRightDrag) {
            m_rcDrag = CNvRect{at.x(), at.y(), at.x(), at.y()};
            m_bRightDrag = 1;
            StoreCursor(at);
            UpdateCursorMode();
        }
    }
    event->accept();
}

void CNVViewBitmap::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_bLeftDrag && m_nMouseMode == ModeZoomIn) {
        if (m_bTrackShown) DrawTrackRect();
        m_rcDrag.right = at.x();
        m_rcDrag.bottom = at.y();
        DrawTrackRect();
    } else if (m_bLeftDrag && m_nMouseMode == ModePan) {
        m_rcDrag.right = at.x();
        m_rcDrag.bottom = at.y();
        const int dx = m_rcDrag.right - m_rcDrag.left, dy = m_rcDrag.bottom - m_rcDrag.top;
        const int x = m_ptScroll.x() - dx, y = m_ptScroll.y() - dy;
        // Each axis scrolls only to a position strictly inside its range.
        if (x > 0 && x < kScrollTotal - width()) m_ptScroll.setX(x);
        if (y > 0 && y < kScrollTotal - height()) m_ptScroll.setY(y);
        update();
        m_rcDrag.left = m_rcDrag.right;
        m_rcDrag.top = m_rcDrag.bottom;
    }
    StoreCursor(at);
    event->accept();
}

void CNVViewBitmap::mouseReleaseEvent(QMouseEvent* event)
{
    CNVDoc* doc = GetNVDoc();
    if (event->button() == Qt::LeftButton && m_bLeftDrag) {
        m_bLeftDrag = 0;
        if (m_bTrackShown) DrawTrackRect();
        const bool point = m_rcDrag.left == m_rcDrag.right && m_rcDrag.top == m_rcDrag.bottom;
        if (doc) {
            if (!point)
                doc->ZoomToRect(this, m_rcDrag);
            else if (m_nMouseMode == ModeZoomIn)
                doc->ZoomIn(this);
            else if (m_nMouseMode == ModeZoomOut)
                doc->ZoomOut(this);
            else
                doc->CenterOnPoint(this);
        }
        update();
    } else if (event->button() == Qt::RightButton && m_bRightDrag) {
        m_bRightDrag = 0;
        if (doc) doc->ZoomOut(this);
        UpdateCursorMode();
    }
    event->accept();
}
