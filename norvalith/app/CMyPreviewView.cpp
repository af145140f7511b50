/*
 * Draws the bitmap tool buttons and runs the print preview of a session report. OnCreate copies
 * the page setup of the pane's printer, builds the tool bar from a table and connects the page
 * widget, which then asks DrawPage for its sheets; the pane does the drawing.
 * OnUpdateNumPageChange brings the page buttons into line with the view mode, zoom, page count and
 * current page. Session changes come in through RequestRefresh and are redrawn later by Refresh.
 * The pane is held weakly and may vanish, so it is tested before use, and m_bEnded keeps
 * OnEndPrinting to one call per preview.
 */
#include "CMyPreviewView.h"

#include "CAppResources.h"
#include "CDialogTemplate.h"
#include "CFormBuilder.h"
#include "CNVDoc.h"
#include "CNVViewBitmap.h"
#include "CPrintHost.h"
#include "NvReport.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QVBoxLayout>

#include <memory>

// --- CMappedBitmapButton ----------------------------------------------------------

CMappedBitmapButton::CMappedBitmapButton(QWidget* parent) : QPushButton(parent) {}

bool CMappedBitmapButton::LoadBitmap(int bitmapId)
{
    m_images.clear();
    m_nBitmapId = bitmapId;
    QImage bitmap = CAppResources::LoadBitmap(bitmapId);
    // A strip under 4 pixels wide would give images of zero width. On this path m_images is
    // already empty, so paintEvent falls back to the plain button.
    if (bitmap.isNull() || bitmap.width() < 4) return false;
    bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    // The standard button colours become the current ones.
    const QPalette& pal = palette();
    // Colours are compared without their alpha byte, and a pixel takes the first match only.
    // Without the break, black mapped to a white button text would go on to match the white entry
    // and become Light.
    const std::pair<QRgb, QRgb> map[] = {
        {qRgb(0, 0, 0), pal.color(QPalette::ButtonText).rgb()},
        {qRgb(128, 128, 128), pal.color(QPalette::Dark).rgb()},
        {qRgb(192, 192, 192), pal.color(QPalette::Button).rgb()},
        {qRgb(255, 255, 255), pal.color(QPalette::Light).rgb()},
    };
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x)
            for (const auto& [from, to] : map)
                if ((row[x] & 0xFFFFFFu) == (from & 0xFFFFFFu)) {
                    row[x] = to;
                    break;
                }
    }
    // Integer division drops leftover columns on the right: a strip 62 pixels wide gives four
    // images of 15 and loses the last two columns.
    const int w = bitmap.width() / 4;
    for (int i = 0; i < 4; ++i) m_images.push_back(bitmap.copy(i * w, 0, w, bitmap.height()));
    return true;
}

bool CMappedBitmapButton::AutoLoad(int bitmapId)
{
    if (!LoadBitmap(bitmapId)) return false;
    // A successful load leaves exactly four images, so index 0 exists. The size set by the caller
    // gives way to the picture's; the position stays.
    resize(m_images[0].size());
    return true;
}

int CMappedBitmapButton::CurrentImage() const
{
    if (isDown()) return 1;
    if (hasFocus()) return 2;
    if (!isEnabled()) return 3;
    return 0;
}

void CMappedBitmapButton::paintEvent(QPaintEvent* event)
{
    if (m_images.size() != 4) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter dc(this);
    // The image is drawn at its own size, not stretched to the button, which is why AutoLoad fits
    // the button to the picture.
    dc.drawImage(QPoint(0, 0), m_images[static_cast<std::size_t>(CurrentImage())]);
}

void CMappedBitmapButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // The bitmap is read afresh because the kept images already carry the old palette's colours
    // and can no longer be matched against the standard ones. A button without pictures is not
    // tried again.
    if (event->type() == QEvent::PaletteChange && m_images.size() == 4) LoadBitmap(m_nBitmapId);
    if (event->type() == QEvent::PaletteChange) update();
}

// --- CMyPreviewView -------------------------------------------------------------------

namespace {

// Tool bar template 236 (dialog units).
struct ToolItem {
    int id;
    int bitmap;              // 0: a text button
    const char* text;
    int x, y, cx, cy;
    // Starting state only: OnUpdateNumPageChange shows the hidden page buttons once the page count
    // is above one.
    bool hidden;
};
const ToolItem kToolItems[] = {
    {CMyPreviewView::IdPrint, 323, "", 4, 3, 15, 13, false},
    {CMyPreviewView::IdNextPage, 320, "", 23, 3, 15, 13, true},
    {CMyPreviewView::IdPrevPage, 319, "", 42, 3, 15, 13, true},
    {CMyPreviewView::IdNumPage, 324, "", 61, 3, 15, 13, true},
    {CMyPreviewView::IdZoomIn, 316, "", 80, 3, 15, 13, false},
    {CMyPreviewView::IdZoomOut, 325, "", 99, 3, 15, 13, false},
    {CMyPreviewView::IdClose, 0, "&Close", 127, 3, 37, 13, false},
    {CMyPreviewView::IdComments, 0, "Engraver's Comments", 177, 3, 74, 13, false},
};
// The last button ends at 177 + 74 = 251, leaving 7 units at the right; the height is 3 above, 13
// for the buttons and 3 below.
constexpr int kToolBarWidth = 258, kToolBarHeight = 19;

const char* ToolTip(int id)
{
    switch (id) {
    case CMyPreviewView::IdPrint: return "Print";
    case CMyPreviewView::IdNextPage: return "Next Page";
    case CMyPreviewView::IdPrevPage: return "Previous Page";
    case CMyPreviewView::IdNumPage: return "One or Two Pages";
    case CMyPreviewView::IdZoomIn: return "Zoom In";
    case CMyPreviewView::IdZoomOut: return "Zoom Out";
    default: return "";
    }
}

}  // namespace

CMyPreviewView::CMyPreviewView(CNVViewBitmap* pane, QWidget* parent)
    : QWidget(parent), m_pPane(pane), m_pShown(std::make_unique<CReportLayout>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Norvalith Report"));
    setObjectName(QStringLiteral("nvPrintPreview"));
}

CMyPreviewView::~CMyPreviewView()
{
    // Covers a preview destroyed without a close, for instance along with its parent; after
    // closeEvent the flag is already set.
    if (!m_bEnded && m_pPane) m_pPane->OnEndPrinting();
}

bool CMyPreviewView::OnCreate()
{
    if (!m_pPane) return false;
    // The page of the program's printer (paper, orientation, margins), laid
    // out at no more than 300 dpi: the preview scales it onto the screen
    // anyway.
    const QPrinter& program = m_pPane->GetPrintHost().GetPrinter();
    // A printer of the preview's own, so that lowering the resolution below leaves the program's
    // printer as it was.
    m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (program.outputFormat() == QPrinter::NativeFormat && !program.printerName().isEmpty())
        m_pPrinter->setPrinterName(program.printerName());
    else
        m_pPrinter->setOutputFormat(QPrinter::PdfFormat);
    m_pPrinter->setFullPage(program.fullPage());
    m_pPrinter->setPageLayout(program.pageLayout());
    // A 1200 dpi printer is brought down to 300, while one at 203 keeps its resolution.
    if (m_pPrinter->resolution() > 300) m_pPrinter->setResolution(300);

    CDialogTemplate tmpl;
    tmpl.id = 236;
    tmpl.cx = kToolBarWidth;
    tmpl.cy = kToolBarHeight;
    const QFont font = CFormBuilder::TemplateFont(tmpl);
    const QSize base = CFormBuilder::BaseUnits(font);
    m_pToolBar = new QWidget(this);
    m_pToolBar->setFont(font);
    const QRect bar = CFormBuilder::MapDialogRect(base, QRect(0, 0, kToolBarWidth, kToolBarHeight));
    m_pToolBar->setFixedHeight(bar.height());
    m_pToolBar->setMinimumWidth(bar.width());
    // Counts picture buttons only. The table has six rows with a bitmap, which fill the six slots
    // of m_buttons; another such row needs a larger array.
    int picture = 0;
    for (const ToolItem& item : kToolItems) {
        const QRect r = CFormBuilder::MapDialogRect(base, QRect(item.x, item.y, item.cx, item.cy));
        QPushButton* button = nullptr;
        if (item.bitmap) {
            auto* mapped = new CMappedBitmapButton(m_pToolBar);
            mapped->setGeometry(r);
            mapped->setToolTip(QString::fromLatin1(ToolTip(item.id)));
            // Focus by Tab only: a mouse click must not leave the button with the focus, or
            // CurrentImage would go on choosing the focused picture.
            mapped->setFocusPolicy(Qt::TabFocus);
            // Without its picture the button keeps its place and plain look.
            mapped->AutoLoad(item.bitmap);
            m_buttons[picture++] = mapped;
            button = mapped;
        } else {
            button = new QPushButton(QString::fromLatin1(item.text), m_pToolBar);
            button->setGeometry(r);
        }
        // GetControl finds the button by this name, the id in decimal.
        button->setObjectName(QString::number(item.id));
        button->setProperty("nvId", item.id);
        button->setVisible(!item.hidden);
        const int id = item.id;
        // The page widget does not exist yet; the handler reads m_pPage through this at the time
        // of the click, when OnCreate has set it.
        connect(button, &QPushButton::clicked, this, [this, id] {
            switch (id) {
            case IdPrint: OnPreviewPrint(); break;
            case IdNextPage: m_pPage->setCurrentPage(m_pPage->currentPage() + 1); break;
            case IdPrevPage: m_pPage->setCurrentPage(m_pPage->currentPage() - 1); break;
            case IdNumPage:
                m_pPage->setViewMode(m_pPage->viewMode() == QPrintPreviewWidget::SinglePageView
                                         ? QPrintPreviewWidget::FacingPagesView
                                         : QPrintPreviewWidget::SinglePageView);
                // Fits the new arrangement to the window, which also ends a custom zoom.
                m_pPage->fitInView();
                break;
            case IdZoomIn: m_pPage->zoomIn(); break;
            case IdZoomOut: m_pPage->zoomOut(); break;
            case IdClose: close(); break;
            case IdComments: OnComments(); break;
            default: break;
            }
            if (id == IdNextPage || id == IdPrevPage || id == IdNumPage) OnUpdateNumPageChange();
        });
    }

    m_pPage = new QPrintPreviewWidget(m_pPrinter.get(), this);
    m_pPage->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_pPage->setZoomMode(QPrintPreviewWidget::FitInView);
    // Connected before updatePreview, which asks for the pages through this signal; without a
    // receiver the preview would have no content.
    connect(m_pPage, &QPrintPreviewWidget::paintRequested, this, &CMyPreviewView::DrawPage);
    connect(m_pPage, &QPrintPreviewWidget::previewChanged, this, &CMyPreviewView::OnUpdateNumPageChange);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pToolBar);
    layout->addWidget(m_pPage, 1);
    m_pPage->updatePreview();
    OnUpdateNumPageChange();
    return true;
}

QWidget* CMyPreviewView::GetControl(int id) const
{
    if (!m_pToolBar) return nullptr;
    return m_pToolBar->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CMyPreviewView::DrawPage(QPrinter* printer)
{
    // The pane also receives m_pShown, the object GetShownReport gives out.
    if (m_pPane && printer) m_pPane->PrintReportOn(*printer, m_pShown.get());
}

void CMyPreviewView::OnUpdateNumPageChange()
{
    auto* button = qobject_cast<CMappedBitmapButton*>(GetControl(IdNumPage));
    if (!button || !m_pPage) return;
    const int shown = m_pPage->viewMode() == QPrintPreviewWidget::SinglePageView ? 1 : 2;
    // The flag tells which picture is loaded, so the bitmap is read only when the view mode flips.
    // It starts at 0, matching the 324 loaded by OnCreate.
    if (m_bTwoPageImage && shown == 1) {
        button->LoadBitmap(324);
        m_bTwoPageImage = 0;
        button->update();
    } else if (!m_bTwoPageImage && shown != 1) {
        button->LoadBitmap(322);
        m_bTwoPageImage = 1;
        button->update();
    }
    // The factor counts only in custom zoom: fitting a page to a large window can also take it
    // above 1.0 without the user zooming in.
    const bool zoomedIn = m_pPage->zoomMode() == QPrintPreviewWidget::CustomZoom && m_pPage->zoomFactor() > 1.0;
    button->setEnabled(!zoomedIn && (m_pPage->pageCount() > 1 || shown > 1));
    // The page buttons, for a report of more than one sheet.
    const int pages = m_pPage->pageCount(), current = m_pPage->currentPage();
    for (int id : {IdNextPage, IdPrevPage, IdNumPage})
        if (QWidget* control = GetControl(id)) control->setVisible(pages > 1);
    // Pages count from 1: on page 3 of 3 Next is disabled and Previous enabled; on page 1 it is
    // the other way round.
    if (QWidget* next = GetControl(IdNextPage)) next->setEnabled(current < pages);
    if (QWidget* prev = GetControl(IdPrevPage)) prev->setEnabled(current > 1);
}

void CMyPreviewView::RequestRefresh()
{
    if (m_bRefreshPending || !m_pPage) return;
    m_bRefreshPending = true;
    // Queued, so requests made before the event loop runs again find the flag set and share one
    // redraw. Qt drops the call if the preview is destroyed first.
    QMetaObject::invokeMethod(this, &CMyPreviewView::Refresh, Qt::QueuedConnection);
}

void CMyPreviewView::Refresh()
{
    // Cleared before drawing, so that a change arriving during the redraw can queue another.
    m_bRefreshPending = false;
    if (!m_pPage || !m_pPane) return;
    m_pPage->updatePreview();
    emit Refreshed();
}

void CMyPreviewView::OnPreviewPrint()
{
    // The preview closes and the report prints as from the session's Print.
    QPointer<CNVViewBitmap> pane = m_pPane;
    // Closing first ends the preview's printing through closeEvent before the real print begins.
    // The local weak pointer then tells whether the pane outlived that.
    close();
    if (pane) pane->OnFilePrint(false);
}

void CMyPreviewView::OnComments()
{
    if (!m_pPane) return;
    if (CNVDoc* doc = m_pPane->GetNVDoc()) doc->OnCmdMsg(IdComments, nullptr);
    // Redraws at once instead of through RequestRefresh, so Refreshed is not emitted from here.
    if (m_pPage) m_pPage->updatePreview();
}

void CMyPreviewView::closeEvent(QCloseEvent* event)
{
    if (!m_bEnded && m_pPane) {
        // Set before the call, so that a close coming back from the pane meanwhile does not end
        // the printing twice.
        m_bEnded = true;
        m_pPane->OnEndPrinting();
    }
    event->accept();
}
