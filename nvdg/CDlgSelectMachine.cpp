#include "CDlgSelectMachine.h"

#include "CDocumentUi.h"
#include "CNVDlgApp.h"
#include "NvCp1252.h"
#include "NvFormat.h"
#include "NvMessageBox.h"
#include "NvdgFit.h"
#include "NvdgListBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The controls of one list group.
struct ListIds {
    int list, use, edit, add, del, target, question;
};

const ListIds kLists[3] = {
    {CDlgSelectMachine::kResolutionList, CDlgSelectMachine::kResolutionUse, CDlgSelectMachine::kResolutionEdit,
     CDlgSelectMachine::kResolutionAdd, CDlgSelectMachine::kResolutionDel, CDlgSelectMachine::kDpi,
     NvdgText::kDeleteResolution},
    {CDlgSelectMachine::kSpotSizeList, CDlgSelectMachine::kSpotSizeUse, CDlgSelectMachine::kSpotSizeEdit,
     CDlgSelectMachine::kSpotSizeAdd, CDlgSelectMachine::kSpotSizeDel, CDlgSelectMachine::kSpotSize,
     NvdgText::kDeleteSpotSize},
    {CDlgSelectMachine::kWattList, CDlgSelectMachine::kWattUse, CDlgSelectMachine::kWattEdit,
     CDlgSelectMachine::kWattAdd, CDlgSelectMachine::kWattDel, CDlgSelectMachine::kPower,
     NvdgText::kDeleteWatt},
};

// Tree items keep the database's own bytes beside the text they show.
std::string Raw(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toByteArray().toStdString() : std::string();
}

QTreeWidgetItem* MakeItem(const std::string& cp1252)
{
    auto* item = new QTreeWidgetItem(QStringList{NvdgCp1252Text(cp1252)});
    item->setData(0, Qt::UserRole, QByteArray::fromStdString(cp1252));
    return item;
}

// The first entry of the file stays first; the rest is sorted byte-wise.
void SortAllButFirst(std::vector<std::string>& texts)
{
    if (texts.size() > 2) std::sort(texts.begin() + 1, texts.end());
}

std::string Trimmed(const std::string& utf8)
{
    return NvU(NvQ(utf8).trimmed());
}

std::string ReplaceMarker(std::string text, const std::string& value)
{
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

}  // namespace

CDialogTemplate CDlgSelectMachine::MakeTemplate()
{
    using namespace NvStyle;
    const std::uint32_t label = Visible | StaticLeft;
    const std::uint32_t valueEdit = Visible | Border | TabStop | EditRight | EditAutoHScroll;
    const std::uint32_t shownEdit = Visible | Border | Disabled | EditRight | EditAutoHScroll;
    const std::uint32_t push = Visible | TabStop | ButtonPush;
    const std::uint32_t list = Visible | Border | TabStop | VScroll | ListNotify | ListNoIntegralHeight;
    const std::uint32_t group = Visible | ButtonGroupBox;

    CDialogTemplate t = NvDialogTemplate(kTemplateId, "Propiedades de Máquina", 372, 262, ModalDialog | DialogSetFont);
    t.items = {
        {-1, "BUTTON", "Marca de Máquina: Modelo (W)", 7, 4, 150, 138, group, 0},
        {kTree, "SysTreeView32", "", 13, 16, 138, 120,
         Visible | Border | TabStop | TreeHasButtons | TreeHasLines | TreeLinesAtRoot | TreeShowSelAlways |
             TreeDisableDragDrop,
         0},

        {-1, "STATIC", "Máquina", 166, 12, 70, 8, label, 0},
        {kMachineName, "EDIT", "", 240, 10, 125, 12, Visible | Border | Disabled | EditCenter | EditAutoHScroll, 0},
        {-1, "STATIC", "Potencia del Láser", 166, 28, 70, 8, label, 0},
        {kPower, "EDIT", "", 240, 26, 60, 12, valueEdit, 0},
        {-1, "STATIC", "watts", 305, 28, 60, 8, label, 0},
        {-1, "STATIC", "Velocidad Máxima", 166, 44, 70, 8, label, 0},
        {kMaxSpeed, "EDIT", "", 240, 42, 60, 12, valueEdit, 0},
        {-1, "STATIC", "inches/sec", 305, 44, 60, 8, label, 0},
        {-1, "STATIC", "Tiempo de Vuelta", 166, 60, 70, 8, label, 0},
        {kTurnTime, "EDIT", "", 240, 58, 60, 12, valueEdit, 0},
        {-1, "STATIC", "seconds", 305, 60, 60, 8, label, 0},
        {-1, "STATIC", "Tamaño del Punto", 166, 76, 70, 8, label, 0},
        {kSpotSize, "EDIT", "", 240, 74, 60, 12, shownEdit, 0},
        {-1, "STATIC", "inches", 305, 76, 60, 8, label, 0},
        {-1, "STATIC", "DPI", 166, 92, 70, 8, label, 0},
        {kDpi, "EDIT", "", 240, 90, 60, 12, shownEdit, 0},
        {-1, "STATIC", "dots/inch", 305, 92, 60, 8, label, 0},
        {-1, "STATIC", "VERSIÓN", 166, 108, 70, 8, label, 0},
        {kVersion, "EDIT", "", 240, 106, 60, 12, Visible | Border | Disabled | EditLeft | EditAutoHScroll, 0},
        {kSave, "BUTTON", "Guardar Cambios", 166, 126, 95, 14, push, 0},
        {kDefaults, "BUTTON", "Predeterminados", 270, 126, 95, 14, push, 0},

        {-1, "BUTTON", "Máquina de Resolución", 7, 148, 116, 86, group, 0},
        {-1, "STATIC", "DPI", 13, 162, 54, 8, label, 0},
        {kResolutionList, "LISTBOX", "", 13, 172, 54, 56, list, 0},
        {kResolutionUse, "BUTTON", "Usar", 73, 172, 44, 14, push, 0},
        {kResolutionEdit, "EDIT", "", 73, 190, 44, 12, valueEdit, 0},
        {kResolutionAdd, "BUTTON", "Add", 73, 206, 21, 14, push, 0},
        {kResolutionDel, "BUTTON", "Del", 96, 206, 21, 14, push, 0},

        {-1, "BUTTON", "Máquina Lente Tamaño Punto", 128, 148, 116, 86, group, 0},
        {-1, "STATIC", "Lenses", 134, 162, 54, 8, label, 0},
        {kSpotSizeList, "LISTBOX", "", 134, 172, 54, 56, list, 0},
        {kSpotSizeUse, "BUTTON", "Usar", 194, 172, 44, 14, push, 0},
        {kSpotSizeEdit, "EDIT", "", 194, 190, 44, 12, valueEdit, 0},
        {kSpotSizeAdd, "BUTTON", "Add", 194, 206, 21, 14, push, 0},
        {kSpotSizeDel, "BUTTON", "Del", 217, 206, 21, 14, push, 0},

        {-1, "BUTTON", "Vátios de la Máquina", 249, 148, 116, 86, group, 0},
        {-1, "STATIC", "Watts", 255, 162, 54, 8, label, 0},
        {kWattList, "LISTBOX", "", 255, 172, 54, 56, list, 0},
        {kWattUse, "BUTTON", "Usar", 315, 172, 44, 14, push, 0},
        {kWattEdit, "EDIT", "", 315, 190, 44, 12, valueEdit, 0},
        {kWattAdd, "BUTTON", "Add", 315, 206, 21, 14, push, 0},
        {kWattDel, "BUTTON", "Del", 338, 206, 21, 14, push, 0},

        {kReloadCurrent, "BUTTON", "Reload Current", 7, 241, 60, 14, TabStop | ButtonPush, 0},
        {kAlwaysUseDpi, "BUTTON", "Utilizar siempre estos DPI", 73, 243, 110, 10, TabStop | ButtonCheckBox, 0},
        {IDOK, "BUTTON", "Aceptar", 255, 241, 50, 14, Visible | TabStop | ButtonDefPush, 0},
        {IDCANCEL, "BUTTON", "Cancelar", 315, 241, 50, 14, push, 0},
    };
    return t;
}

CDlgSelectMachine::CDlgSelectMachine(CMachine* machine, QWidget* parent)
    : CDialog(MakeTemplate(), parent), m_pMachine(machine)
{
    if (m_pMachine) m_startCopy = *m_pMachine;
}

bool CDlgSelectMachine::OnInitDialog()
{
    CDialog::OnInitDialog();

    auto* tree = GetDlgItemAs<QTreeWidget>(kTree);
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnTreeSelectionChanged(current); });
    for (int i = 0; i < 3; ++i) {
        const ListIds& ids = kLists[i];
        const EList which = static_cast<EList>(i);
        connect(GetDlgItemAs<QListWidget>(ids.list), &QListWidget::itemDoubleClicked, this,
                [this, which](QListWidgetItem*) { UseListItem(which); });
        connect(GetDlgItemAs<QLineEdit>(ids.edit), &QLineEdit::textChanged, this, [this, ids](const QString& text) {
            EnableDlgItem(ids.add, !text.trimmed().isEmpty());
        });
    }

    // 1. The three "Add" buttons wait for text.
    for (const ListIds& ids : kLists) EnableDlgItem(ids.add, false);
    // 2. Saving only when the caller allows it.
    EnableDlgItem(kDefaults, m_bReadOnly == 0);
    EnableDlgItem(kSave, m_bReadOnly == 0);
    // 3.
    CheckDlgButton(kAlwaysUseDpi, m_bAlwaysUseDpi ? 1 : 0);
    // 4. Selecting the record's model loads its user entry.
    FillTree();
    // 5. The edits show the caller's values, the lists the database's.
    ReloadCurrent();
    // 6.
    if (m_pMachine) SetDlgItemText(kVersion, Cp1252ToUtf8(m_pMachine->GetFileVersion()));
    // 7.
    if (QWidget* check = GetDlgItem(kAlwaysUseDpi))
        check->setToolTip(NvQ(CNVDlgApp::LoadString(NvdgText::kAlwaysUseDpiTip)));
    // The lists show whole rows in this platform's fonts.
    for (const ListIds& ids : kLists) NvdgFitWholeRows(GetDlgItemAs<QListWidget>(ids.list));
    return true;
}

void CDlgSelectMachine::FillTree()
{
    auto* tree = GetDlgItemAs<QTreeWidget>(kTree);
    if (!tree) return;
    tree->clear();
    if (!m_pMachine) return;

    std::vector<std::string> makes;
    m_pMachine->GetMakeList(makes);
    SortAllButFirst(makes);
    QTreeWidgetItem* found = nullptr;
    for (const std::string& make : makes) {
        QTreeWidgetItem* makeItem = MakeItem(make);
        tree->addTopLevelItem(makeItem);
        std::vector<std::string> models;
        m_pMachine->GetModelList(models, make, 0);
        SortAllButFirst(models);
        for (const std::string& model : models) {
            QTreeWidgetItem* modelItem = MakeItem(model);
            makeItem->addChild(modelItem);
            if (model == m_pMachine->m_strModel && make == m_pMachine->m_strMake) found = modelItem;
        }
    }
    if (found) {
        found->parent()->setExpanded(true);
        tree->setCurrentItem(found);
        tree->scrollToItem(found);
    }
}

void CDlgSelectMachine::ShowMachineName(const std::string& make, const std::string& model)
{
    // "make: model", all of it: a long name in a smaller font.
    SetDlgItemText(kMachineName, Cp1252ToUtf8(make + ": " + model));
    NvdgFitText(GetDlgItemAs<QLineEdit>(kMachineName), font());
}

bool CDlgSelectMachine::SelectedModel(std::string& make, std::string& model) const
{
    const auto* tree = GetDlgItemAs<QTreeWidget>(kTree);
    const QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
    if (!item || !item->parent()) return false;
    make = Raw(item->parent());
    model = Raw(item);
    return true;
}

void CDlgSelectMachine::OnTreeSelectionChanged(QTreeWidgetItem* item)
{
    if (!item || !item->parent() || !m_pMachine) return;
    const std::string make = Raw(item->parent());
    const std::string model = Raw(item);
    const std::string oldMake = m_pMachine->m_strMake;
    const std::string oldModel = m_pMachine->m_strModel;
    const float oldPower = m_pMachine->m_fPower;
    // The entry as the file holds it, also with values the dialog refuses
    // (a power of 0): the user sees them and can mend them.
    m_pMachine->m_strMake = make;
    m_pMachine->m_strModel = model;
    if (!m_pMachine->LoadAsStored(0)) {
        m_pMachine->m_strMake = oldMake;
        m_pMachine->m_strModel = oldModel;
        m_pMachine->LoadAsStored(0);
        m_pMachine->m_fPower = oldPower;
    }
    ShowMachineName(make, model);
    ShowMachine();
}

void CDlgSelectMachine::ShowMachine()
{
    if (m_pMachine) {
        const CMachine& m = *m_pMachine;
        SetDlgItemText(kPower, NvFormat("%2.4f", m.m_fPower));
        SetDlgItemText(kMaxSpeed, NvFormat("%2.2f", m.m_fMaxSpeed));
        SetDlgItemText(kTurnTime, NvFormat("%2.4f", m.m_fTurnTime));
        SetDlgItemText(kSpotSize, NvFormat("%2.4f", m.m_fSpotSize));
        SetDlgItemText(kDpi, NvFormat("%d", m.m_nDpi));
        RebuildList(kResolutions);
        RebuildList(kSpotSizes);
        RebuildList(kWatts);
    }
    CheckDlgButton(kAlwaysUseDpi, m_bAlwaysUseDpi ? 1 : 0);
}

void CDlgSelectMachine::RebuildList(EList which)
{
    auto* list = GetDlgItemAs<QListWidget>(kLists[which].list);
    if (!list) return;
    list->clear();
    if (!m_pMachine) return;
    CMachine& m = *m_pMachine;
    QString key;
    switch (which) {
    case kResolutions:
        m.SortResolutions();
        for (int v : m.GetResolutions()) list->addItem(NvQ(NvFormat("%d", v)));
        key = NvQ(NvFormat("%d", m.m_nDpi));
        break;
    case kSpotSizes:
        m.SortSpotSizes();
        for (float v : m.GetSpotSizes()) list->addItem(NvQ(NvFormat("%2.4f", v)));
        key = NvQ(NvFormat("%2.4f", m.m_fSpotSize));
        break;
    case kWatts:
        m.SortWatts();
        for (float v : m.GetWatts()) list->addItem(NvQ(NvFormat("%1.0f", v)));
        key = NvQ(NvFormat("%1.0f", m.m_fPower));
        break;
    }
    // The search starts after the first item and tries that item last, so a
    // resolution of 100 in the list 100, 1000 selects 1000.
    NvdgSelectStringPrefix(list, 0, key);
}

void CDlgSelectMachine::ReloadCurrent()
{
    const CMachine& m = m_startCopy;
    SetDlgItemText(kPower, NvFormat("%2.4f", m.m_fPower));
    SetDlgItemText(kMaxSpeed, NvFormat("%2.2f", m.m_fMaxSpeed));
    SetDlgItemText(kTurnTime, NvFormat("%2.4f", m.m_fTurnTime));
    SetDlgItemText(kSpotSize, NvFormat("%2.4f", m.m_fSpotSize));
    SetDlgItemText(kDpi, NvFormat("%d", m.m_nDpi));
    ShowMachineName(m.m_strMake, m.m_strModel);
}

void CDlgSelectMachine::UseListItem(EList which)
{
    auto* list = GetDlgItemAs<QListWidget>(kLists[which].list);
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    if (!item || !item->isSelected()) return;
    SetDlgItemText(kLists[which].target, NvU(item->text()));
}

void CDlgSelectMachine::AddToList(EList which)
{
    const ListIds& ids = kLists[which];
    const std::string text = Trimmed(GetDlgItemText(ids.edit));
    if (text.empty() || !m_pMachine) return;
    bool usable = false;
    switch (which) {
    case kResolutions: usable = m_pMachine->AddResolution(text); break;
    case kSpotSizes: usable = m_pMachine->AddSpotSize(text); break;
    case kWatts: usable = m_pMachine->AddWatt(text); break;
    }
    // A text that is no positive number adds nothing and stays in the edit
    // for the user to correct.
    if (!usable) return;
    RebuildList(which);
    SetDlgItemText(ids.edit, "");
}

void CDlgSelectMachine::DeleteFromList(EList which)
{
    const ListIds& ids = kLists[which];
    auto* list = GetDlgItemAs<QListWidget>(ids.list);
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    if (!item || !item->isSelected() || !m_pMachine) return;
    const std::string text = NvU(item->text());
    if (Trimmed(text).empty()) return;
    const std::string question = ReplaceMarker(CNVDlgApp::LoadString(ids.question), text);
    if (NvMessageBox(question, CNVDlgApp::LoadString(NvdgText::kMessageCaption), NvMb::YesNo | NvMb::IconQuestion)
        != IDYES)
        return;
    switch (which) {
    case kResolutions: m_pMachine->RemoveResolution(text); break;
    case kSpotSizes: m_pMachine->RemoveSpotSize(text); break;
    case kWatts: m_pMachine->RemoveWatt(text); break;
    }
    RebuildList(which);
}

bool CDlgSelectMachine::ValuesFromEdits(CMachine& machine)
{
    machine.SetValuesFromText(GetDlgItemText(kPower), GetDlgItemText(kMaxSpeed), GetDlgItemText(kTurnTime),
                              GetDlgItemText(kSpotSize), GetDlgItemText(kDpi));
    // The one rule for a machine's values (the machines database and the
    // session file keep to it too): the time estimate and the burn model
    // divide by power, speed and resolution, and a spot size is not below
    // zero.
    if (machine.HasUsableValues()) return true;
    NvMessageBox(CNVDlgApp::LoadString(NvdgText::kMachineValuesRequired),
                 CNVDlgApp::LoadString(NvdgText::kMessageCaption), NvMb::Ok | NvMb::IconWarning);
    return false;
}

bool CDlgSelectMachine::SaveMachine(CMachine& machine)
{
    std::string why;
    if (machine.Save(0, why)) return true;
    NvMessageBox(NvSaveFailureText(machine.m_strPath, why), CNVDlgApp::LoadString(NvdgText::kMessageCaption),
                 NvMb::Ok | NvMb::IconWarning);
    return false;
}

void CDlgSelectMachine::SaveChanges()
{
    std::string make, model;
    if (!SelectedModel(make, model) || !m_pMachine) return;
    CMachine copy(*m_pMachine);
    if (!ValuesFromEdits(copy)) return;
    // A failed save says why; the edits keep what the user typed.
    SaveMachine(copy);
}

void CDlgSelectMachine::RestoreDefaults()
{
    std::string make, model;
    if (!SelectedModel(make, model) || !m_pMachine) return;
    // Only a factory entry that holds this model can restore it; without one
    // the record, the dialog and the database stay as they are.
    CMachine factory(m_pMachine->m_strPath);
    if (!factory.LoadByName(make, model, 1) || factory.m_strModel != model) return;
    // The record and the edits take the factory values once they are in
    // the file; a failed save says why and leaves both as the user had them.
    if (!SaveMachine(factory)) return;
    *m_pMachine = factory;
    ShowMachine();
}

void CDlgSelectMachine::OnOK()
{
    if (m_pMachine) {
        CMachine values(*m_pMachine);
        if (!ValuesFromEdits(values)) return;
        m_pMachine->m_fPower = values.m_fPower;
        m_pMachine->m_fMaxSpeed = values.m_fMaxSpeed;
        m_pMachine->m_fTurnTime = values.m_fTurnTime;
        m_pMachine->m_fSpotSize = values.m_fSpotSize;
        m_pMachine->m_nDpi = values.m_nDpi;
    }
    CDialog::OnOK();
}

void CDlgSelectMachine::OnCommand(int id)
{
    for (int i = 0; i < 3; ++i) {
        const EList which = static_cast<EList>(i);
        if (id == kLists[i].use) return UseListItem(which);
        if (id == kLists[i].add) return AddToList(which);
        if (id == kLists[i].del) return DeleteFromList(which);
    }
    switch (id) {
    case kSave: SaveChanges(); break;
    case kDefaults: RestoreDefaults(); break;
    case kReloadCurrent: ReloadCurrent(); break;
    case kAlwaysUseDpi: m_bAlwaysUseDpi = m_bAlwaysUseDpi ? 0 : 1; break;
    default: break;
    }
}
