// The information panel: the form of template 111 in the session window's
// lower pane, facts about the session's image and its machine in read-only
// boxes. It holds no state: every update rewrites all its boxes from the
// session.
#pragma once

#include "CDialogTemplate.h"
#include "CSessionView.h"

#include <string>

class CNVDoc;

class CNVViewDlgInfo : public CSessionView {
    Q_OBJECT

public:
    static constexpr int kTemplateId = NvViewId::Info;

    explicit CNVViewDlgInfo(QWidget* parent = nullptr);
    ~CNVViewDlgInfo() override;

    static CDialogTemplate MakeTemplate();

    void OnUpdate(CView* sender, long hint, void* object) override;

    QWidget* GetDlgItem(int id) const;
    std::string GetDlgItemText(int id) const;

private:
    QWidget* m_pPage = nullptr;   // the form, scrolled within the view
};
