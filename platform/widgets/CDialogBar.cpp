#include "CDialogBar.h"

#include "CCommandBinder.h"
#include "CFormBuilder.h"

#include <QAbstractButton>

CDialogBar::CDialogBar(QWidget* parent) : QDockWidget(parent)
{
    UpdateFeatures(false);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) { UpdateFeatures(floating); });
}

CDialogBar::~CDialogBar() = default;

void CDialogBar::UpdateFeatures(bool floating)
{
    DockWidgetFeatures f = DockWidgetMovable | DockWidgetFloatable | DockWidgetVerticalTitleBar;
    if (floating) f |= DockWidgetClosable;
    setFeatures(f);
}

bool CDialogBar::Create(QWidget* parent, const CDialogTemplate& tmpl, Qt::DockWidgetAreas areas, int barId)
{
    if (parent) setParent(parent);
    auto* form = new QWidget(this);
    CFormBuilder::Options options;
    options.setCaption = false;
    if (!CFormBuilder::Build(tmpl, form, options)) {
        delete form;
        return false;
    }
    setWidget(form);
    m_pForm = form;
    m_nBarId = barId;
    setObjectName(QStringLiteral("nvBar%1").arg(barId));
    setWindowTitle(QString::fromStdString(tmpl.caption));
    setAllowedAreas(areas);
    return true;
}

QWidget* CDialogBar::GetDlgItem(int id) const { return CFormBuilder::FindItem(m_pForm, id); }

void CDialogBar::BindCommands(CCommandBinder& binder)
{
    if (!m_pForm) return;
    for (QAbstractButton* button : m_pForm->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        int id = 0;
        if (CFormBuilder::ItemId(button, id) && id > 0) binder.Bind(button, id);
    }
}
