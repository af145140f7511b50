/*
 * Lays out the tabbed dialog in the constructor, then takes one tab for each usable page before
 * the caller runs it.
 */
#include "CNvPropertyFrame.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "NvComInterfaces.h"

CNvPropertyFrame::CNvPropertyFrame(QWidget* owner, const QString& objectName)
    : QDialog(owner), m_tabs(new QTabWidget(this))
{
    setObjectName("NvPropertyFrame");
    setWindowTitle(objectName + " Properties");
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->button(QDialogButtonBox::Apply)->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

void CNvPropertyFrame::AddPage(INvPropertyPage* page)
{
    if (!page) return;
    QWidget* w = page->GetPageWindow();
    // A page without a window gets no tab, and the caller is not told.
    if (!w) return;
    // addTab reparents the window into the tab widget, so it is deleted with the frame; the page
    // object is not deleted here.
    m_tabs->addTab(w, QString::fromUtf8(page->GetTitle()));
}
