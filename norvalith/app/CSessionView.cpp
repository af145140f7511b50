#include "CSessionView.h"

#include "CNVDoc.h"

CSessionView::CSessionView(int viewId, QWidget* parent) : QWidget(parent), m_nViewId(viewId) {}

CSessionView::~CSessionView() = default;

CNVDoc* CSessionView::GetNVDoc() const { return dynamic_cast<CNVDoc*>(GetDocument()); }

void CSessionView::OnUpdate(CView* /*sender*/, long /*hint*/, void* /*object*/) { update(); }
