// The plain stand-in of a lower panel until the panel proper takes its
// place (the information, parameter summary and interactive panels of
// NvSessionViews.h): a heading and a few lines of what the session holds.
// As the interactive panel it also takes the panel commands the session
// sends: its "Auto Preview" (1005) and "Progress On" (1007) check boxes
// toggle their session option.
#pragma once

#include "CSessionView.h"

class QLabel;

class CPlaceholderPanel : public CSessionView {
    Q_OBJECT

public:
    CPlaceholderPanel(int viewId, QWidget* parent = nullptr);

    void OnUpdate(CView* sender, long hint, void* object) override;
    void OnInitialUpdate() override;
    void SendPanelCommand(int id) override;

    // The heading of the panel of the id.
    static const char* Heading(int viewId);

private:
    QLabel* m_pHeading = nullptr;
    QLabel* m_pText = nullptr;
};
