/*
 * Supplies what the session views share: typed access to the session document, a repaint as the
 * default answer to an update, and a scrolling page for forms.
 */
#include "CSessionView.h"

#include "CNVDoc.h"

#include <QScrollArea>
#include <QVBoxLayout>

CSessionView::CSessionView(int viewId, QWidget* parent) : QWidget(parent), m_nViewId(viewId) {}

CSessionView::~CSessionView() = default;

// Null both without a document and when the document is of another type.
CNVDoc* CSessionView::GetNVDoc() const { return dynamic_cast<CNVDoc*>(GetDocument()); }

void CSessionView::OnUpdate(CView* /*sender*/, long /*hint*/, void* /*object*/) { update(); }

QWidget* CSessionView::CreateFormPage()
{
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("nvFormScroller"));
    area->setFrameShape(QFrame::NoFrame);
    // The page keeps its own size instead of being squeezed to the viewport, which is what makes
    // the scroll bars appear.
    area->setWidgetResizable(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The form's own background around and behind the page.
    area->viewport()->setBackgroundRole(QPalette::Window);
    // Made without a parent because setWidget hands it to the scroll area.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("nvFormPage"));
    area->setWidget(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    return page;
}
