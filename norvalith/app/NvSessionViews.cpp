/*
 * Builds each kind of session view in the same two steps, construction under the given parent and
 * then registration with the document, so a caller never receives a view that has not joined its
 * session.
 */
#include "NvSessionViews.h"

#include "CNVDoc.h"
#include "CNVViewBitmap.h"
#include "CNVViewDlg.h"
#include "CNVViewDlgInfo.h"
#include "CNVViewDlgPrms.h"

CSessionView* NvCreateImagePane(CNVDoc& doc, CPrintHost& host, QWidget* parent)
{
    auto* view = new CNVViewBitmap(host, parent);
    doc.AddImagePane(view);
    return view;
}

CSessionView* NvCreateInfoPanel(CNVDoc& doc, QWidget* parent)
{
    auto* view = new CNVViewDlgInfo(parent);
    doc.AddView(view);
    return view;
}

CSessionView* NvCreateParamsPanel(CNVDoc& doc, QWidget* parent)
{
    auto* view = new CNVViewDlgPrms(parent);
    doc.AddView(view);
    return view;
}

CSessionView* NvCreateInteractivePanel(CNVDoc& doc, QWidget* parent)
{
    auto* view = new CNVViewDlg(parent);
    doc.AddView(view);
    return view;
}

// Only the image pane uses the host. An unknown id creates and registers nothing, so the caller
// has to test the result for null.
CSessionView* NvCreateSessionView(int viewId, CNVDoc& doc, CPrintHost& host, QWidget* parent)
{
    switch (viewId) {
    case NvViewId::ImagePane: return NvCreateImagePane(doc, host, parent);
    case NvViewId::Info: return NvCreateInfoPanel(doc, parent);
    case NvViewId::Params: return NvCreateParamsPanel(doc, parent);
    case NvViewId::Interactive: return NvCreateInteractivePanel(doc, parent);
    default: return nullptr;
    }
}
