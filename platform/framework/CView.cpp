/*
 * Detaches a destroyed view from its document and routes the first update through OnUpdate.
 */
#include "CView.h"

#include "CDocument.h"

CView::~CView()
{
    if (m_pDocument) m_pDocument->RemoveView(this);
}

void CView::OnUpdate(CView* /*sender*/, long /*hint*/, void* /*object*/) {}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
