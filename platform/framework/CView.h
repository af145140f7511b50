// The document's side of a view: what a document knows of each window that
// shows it. A widget view derives from its widget class and from CView;
// the document keeps the list of its views, tells them to update
// (CDocument::UpdateAllViews) and forgets a view when it is destroyed.
#pragma once

#include "CCmdTarget.h"

class CDocument;

// A view is the first command target of its window's route.
class CView : public CCmdTarget {
public:
    CView() = default;
    virtual ~CView();                  // leaves its document
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    CDocument* GetDocument() const { return m_pDocument; }

    // The document changed; sender is the view that caused it (or null),
    // hint and object say what changed (0 and null: everything).
    virtual void OnUpdate(CView* sender, long hint, void* object);
    // The first update after the view joined its document.
    virtual void OnInitialUpdate();

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
};
