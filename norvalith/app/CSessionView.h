// A view of a session window: a widget that shows one session (a framework
// view of the session document). Each session window holds four: two image
// panes side by side above one lower panel, which is one of three forms.
// The session window makes them through the factories of NvSessionViews.h
// and reaches them only through this class, so each kind of view can be
// replaced on its own.
//
// An image pane joins its session as one of its panes (CNVDoc::AddImagePane);
// a lower panel joins it as an ordinary view. Once the session has closed,
// GetNVDoc() is null and the view shows nothing more.
#pragma once

#include "CView.h"

#include <QWidget>

class CNVDoc;

// Ids of the views, as the session window switches them.
namespace NvViewId {
constexpr int Interactive = 101;   // the interactive parameter panel
constexpr int Info = 111;          // the image information panel
constexpr int Params = 112;        // the parameter summary panel
constexpr int ImagePane = 114;     // an image pane
}  // namespace NvViewId

class CSessionView : public QWidget, public CView {
    Q_OBJECT

public:
    CSessionView(int viewId, QWidget* parent = nullptr);
    ~CSessionView() override;

    int GetViewId() const { return m_nViewId; }
    bool IsLowerPanel() const { return m_nViewId != NvViewId::ImagePane; }
    CNVDoc* GetNVDoc() const;

    // The interactive panel: a command of one of its controls (its check
    // boxes toggle their session option), and the check state of a check
    // box or radio button. Other views ignore both.
    virtual void SendPanelCommand(int /*id*/) {}
    virtual void CheckPanelButton(int /*id*/, int /*checked*/) {}

    // An image pane: whether it draws the print preview of the session
    // report instead of its image, and the printing of that report (with the
    // print dialog or straight to the printer) and its preview. Other views
    // neither print nor preview.
    virtual bool IsInPreview() const { return false; }
    virtual void PrintReport(bool /*direct*/) {}
    virtual void PrintPreview() {}
    // Closes the print preview, if one is open (its session is closing).
    virtual void EndPrintPreview() {}

    // The framework's updates: repaint.
    void OnUpdate(CView* sender, long hint, void* object) override;

protected:
    // A form's page: the form's controls go on it, and the view scrolls it
    // (scroll bars as needed) while the view is smaller than the form, so a
    // narrow session window never cuts a panel off. Made once; the view
    // owns it.
    QWidget* CreateFormPage();

private:
    int m_nViewId;
};
