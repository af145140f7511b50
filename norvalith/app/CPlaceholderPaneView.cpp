/*
 * Paints the session's image for this pane at its draw origin over grey, or the plain window
 * colour when there is none.
 */
#include "CPlaceholderPaneView.h"

#include "CNVDoc.h"
#include "NvDibImage.h"

#include <QPainter>

CPlaceholderPaneView::CPlaceholderPaneView(QWidget* parent) : CSessionView(NvViewId::ImagePane, parent)
{
    // Qt no longer clears the background, so both paths in paintEvent must fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void CPlaceholderPaneView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter dc(this);
    CNVDoc* doc = GetNVDoc();
    const CDibImage* image = doc ? doc->m_panes.GetPaneImage(this) : nullptr;
    if (!image || image->IsEmpty()) {
        dc.fillRect(rect(), palette().window());
        return;
    }
    dc.fillRect(rect(), QColor(176, 176, 176));
    const CNvPoint origin = doc->m_panes.GetDrawOrigin(this);
    dc.drawImage(QPoint(origin.x, origin.y), NvDibToImage(*image));
}
