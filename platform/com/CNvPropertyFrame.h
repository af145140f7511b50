// The frame a control's property pages are shown in: one tab per page,
// captioned "<object name> Properties", with OK, Cancel and Apply. The pages
// exchange no values here, so Apply stays disabled.
#pragma once

#include <QDialog>

class INvPropertyPage;
class QTabWidget;

class CNvPropertyFrame : public QDialog {
public:
    CNvPropertyFrame(QWidget* owner, const QString& objectName);

    // Takes over the page's window.
    void AddPage(INvPropertyPage* page);
    QTabWidget* Tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs;
};
