// The parameter summary panel: the form of template 112 in the session
// window's lower pane, the session's current parameter set read-only, the
// alternative to the interactive panel outside interactive mode. Seven step
// indicators show which steps are on (clicking them does nothing), fourteen
// boxes the values. Every update rewrites them from the current set; the
// panel changes nothing.
#pragma once

#include "CDialogTemplate.h"
#include "CSessionView.h"

#include <QImage>

#include <string>

class CNVDoc;

class CNVViewDlgPrms : public CSessionView {
    Q_OBJECT

public:
    static constexpr int kTemplateId = NvViewId::Params;

    explicit CNVViewDlgPrms(QWidget* parent = nullptr);
    ~CNVViewDlgPrms() override;

    static CDialogTemplate MakeTemplate();

    // Loads the indicators' two pictures, then updates.
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, long hint, void* object) override;

    QWidget* GetDlgItem(int id) const;
    std::string GetDlgItemText(int id) const;
    // Whether indicator id shows the picture of a step that is on.
    bool IsIndicatorOn(int id) const;

private:
    QWidget* m_pPage = nullptr;   // the form, scrolled within the view
    QImage m_bmpOn;
    QImage m_bmpOff;
};
