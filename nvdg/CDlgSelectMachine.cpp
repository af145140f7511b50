/*
 * Shows and edits the properties of a laser machine: its make and model in a tree, its values in
 * edits, its stored resolutions, lenses and watts in lists, and its GRBL settings. Picking a model
 * loads its stored entry straight into the caller's record, m_pMachine, while m_startCopy keeps
 * the values the dialog was opened with. Typed values stay in the controls until ValuesFromEdits
 * reads them into a copy and checks them. SaveChanges then writes that copy to the machine file,
 * whereas OnOK moves its values into the record.
 */
#include "CDlgSelectMachine.h"

#include "CDlgGrblLaser.h"
#include "CDocumentUi.h"
#include "CNVDlgApp.h"
#include "NvCp1252.h"
#include "NvFormat.h"
#include "NvMessageBox.h"
#include "NvdgFit.h"
#include "NvdgListBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

namespace {

// The controls of one list group.
struct ListIds {
    // "target" is the value edit that the group's "Usar" button fills, and "question" the string
    // id of the question asked before a deletion.
    int list, use, edit, add, del, target, question;
};

// The rows must stand in the order of EList: the code casts a row's index to EList and also
// indexes this table with an EList.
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
    // Raw reads these bytes back when a make or model is looked up, so the lookup does not depend
    // on converting the shown text back.
    item->setData(0, Qt::UserRole, QByteArray::fromStdString(cp1252));
    return item;
}

// The first entry of the file stays first; the rest is sorted byte-wise.
void SortAllButFirst(std::vector<std::string>& texts)
{
    // With two entries or fewer there is nothing to sort after the first. Byte order puts capitals
    // before small letters, so "X", "b", "B" becomes "X", "B", "b".
    if (texts.size() > 2) std::sort(texts.begin() + 1, texts.end());
}

std::string Trimmed(const std::string& utf8)
{
    return NvU(NvQ(utf8).trimmed());
}

// Plain replacement, not formatting: only the first "%s" is filled, a text without one comes back
// unchanged, and percent signs inside the value do no harm. "Delete %s?" with "300" gives "Delete
// 300?".
std::string ReplaceMarker(std::string text, const std::string& value)
{
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// The origins in the order of the origin list.
const CGrblSettings::EOrigin kOrigins[] = {CGrblSettings::EOrigin::LowerLeft, CGrblSettings::EOrigin::UpperLeft,
                                           CGrblSettings::EOrigin::Center};
// Matched to kOrigins by position, since the list's index is used directly as an index into that
// array. A new origin needs an entry at the same place in both.
const char* const kOriginTexts[] = {"Lower left", "Upper left", "Centre"};

// The GRBL controls that follow the check box "Driven over GRBL".
const int kGrblFields[] = {CDlgSelectMachine::kGrblPort,         CDlgSelectMachine::kGrblBaud,
                           CDlgSelectMachine::kGrblFullPower,    CDlgSelectMachine::kGrblAcceleration,
                           CDlgSelectMachine::kGrblMaxRate,      CDlgSelectMachine::kGrblOverscan,
                           CDlgSelectMachine::kGrblBothDirections, CDlgSelectMachine::kGrblOrigin};

// A GRBL number as typed: the whole text (blanks around it allowed) one
// number, else not a number, which the rule refuses in words.
float GrblNumber(const std::string& utf8)
{
    const std::string text = Trimmed(utf8);
    if (text.empty()) return std::numeric_limits<float>::quiet_NaN();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use. For "1000 mm" that is the blank, not the
    // end of the text, so the result is NaN rather than 1000.
    if (end != text.c_str() + text.size()) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(v);
}

// A baud rate as typed: a whole number, else 0, which the rule refuses.
int GrblBaud(const std::string& utf8)
{
    const std::string text = Trimmed(utf8);
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // A long can be wider than an int, so ERANGE alone is not enough: 3000000000 fits a 64-bit
    // long and has to be caught by the int limits. "9600.5" fails earlier, because strtol stops at
    // the point.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || v > std::numeric_limits<int>::max() ||
        v < std::numeric_limits<int>::min())
        return 0;
    return static_cast<int>(v);
}

std::string GrblNumberText(float v)
{
    // "%g" keeps six significant digits and drops trailing zeros: 0.5 stays "0.5", and 1000000
    // becomes "1e+06", which GrblNumber reads back as the same number.
    return NvFormat("%g", static_cast<double>(v));
}

// "ttyUSB10" as ("ttyUSB", 10) for the port list's order.
std::pair<std::string, unsigned long> PortKey(const std::string& name)
{
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    // At most nine digits are taken, so the number always fits an unsigned long. A name without
    // digits at its end counts as number 0.
    const std::string number = name.substr(digits).substr(0, 9);
    return {name.substr(0, digits), number.empty() ? 0ul : std::strtoul(number.c_str(), nullptr, 10)};
}

}  // namespace

std::vector<std::string> CDlgSelectMachine::SerialPorts(const std::string& devFolder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable folder from throwing; the loop just ends
    // and the list holds what was found so far, perhaps nothing.
    for (std::filesystem::directory_iterator it(devFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // rfind with position 0 can match only at the start, which makes it a test for the prefix.
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) names.push_back(name);
    }
    // A folder is read in no particular order. Comparing by number puts "ttyUSB2" before
    // "ttyUSB10", and names with equal keys, such as "ttyUSB1" and "ttyUSB01", fall back to plain
    // text so that the order is the same every time.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const auto ka = PortKey(a);
        const auto kb = PortKey(b);
        return ka != kb ? ka < kb : a < b;
    });
    std::vector<std::string> ports;
    // Adds the slash only when it is missing, so "/dev" and "/dev/" both give "/dev/ttyUSB0".
    const std::string folder = !devFolder.empty() && devFolder.back() == '/' ? devFolder : devFolder + "/";
    for (const std::string& name : names) ports.push_back(folder + name);
    return ports;
}

CDialogTemplate CDlgSelectMachine::MakeTemplate()
{
    using namespace NvStyle;
    const std::uint32_t label = Visible | StaticLeft;
    const std::uint32_t valueEdit = Visible | Border | TabStop | EditRight | EditAutoHScroll;
    // The spot size and the DPI are shown in disabled edits: the user changes them only by taking
    // a value from their lists.
    const std::uint32_t shownEdit = Visible | Border | Disabled | EditRight | EditAutoHScroll;
    const std::uint32_t push = Visible | TabStop | ButtonPush;
    const std::uint32_t list = Visible | Border | TabStop | VScroll | ListNotify | ListNoIntegralHeight;
    const std::uint32_t group = Visible | ButtonGroupBox;

    const std::uint32_t check = Visible | TabStop | ButtonAutoCheckBox;

    // Labels and frames use the id -1 because the code never addresses them. kReloadCurrent and
    // kAlwaysUseDpi are the two controls listed without the Visible style.
    CDialogTemplate t = NvDialogTemplate(kTemplateId, "Propiedades de Máquina", 528, 262, ModalDialog | DialogSetFont);
    t.items = {
        {-1, "BUTTON", "Marca de Máquina: Modelo (W)", 7, 4, 150, 138, group, 0},
        {kTree, "SysTreeView32", "", 13, 16, 138, 120,
         Visible | Border | TabStop | TreeHasButtons | TreeHasLines | TreeLinesAtRoot | TreeShowSelAlways |
             TreeDisableDragDrop,
         0},

        {-1, "STATIC", "Máquina", 166, 12, 70, 8, label, 0},
        {kMachineName, "EDIT", "", 240, 10, 125, 12, Visible | Border | Disabled | EditCenter | EditAutoHScroll, 0},
        {-1, "STATIC", "&Potencia del Láser", 166, 28, 70, 8, label, 0},
        {kPower, "EDIT", "", 240, 26, 60, 12, valueEdit, 0},
        {-1, "STATIC", "watts", 305, 28, 60, 8, label, 0},
        {-1, "STATIC", "&Velocidad Máxima", 166, 44, 70, 8, label, 0},
        {kMaxSpeed, "EDIT", "", 240, 42, 60, 12, valueEdit, 0},
        {-1, "STATIC", "inches/sec", 305, 44, 60, 8, label, 0},
        {-1, "STATIC", "&Tiempo de Vuelta", 166, 60, 70, 8, label, 0},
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
        {kSave, "BUTTON", "&Guardar Cambios", 166, 126, 95, 14, push, 0},
        {kDefaults, "BUTTON", "P&redeterminados", 270, 126, 95, 14, push, 0},

        {-1, "BUTTON", "Máquina de Resolución", 7, 148, 116, 86, group, 0},
        {-1, "STATIC", "&DPI", 13, 162, 54, 8, label, 0},
        {kResolutionList, "LISTBOX", "", 13, 172, 54, 56, list, 0},
        {kResolutionUse, "BUTTON", "Usar", 73, 172, 44, 14, push, 0},
        {kResolutionEdit, "EDIT", "", 73, 190, 44, 12, valueEdit, 0},
        {kResolutionAdd, "BUTTON", "Add", 73, 206, 21, 14, push, 0},
        {kResolutionDel, "BUTTON", "Del", 96, 206, 21, 14, push, 0},

        {-1, "BUTTON", "Máquina Lente Tamaño Punto", 128, 148, 116, 86, group, 0},
        {-1, "STATIC", "&Lenses", 134, 162, 54, 8, label, 0},
        {kSpotSizeList, "LISTBOX", "", 134, 172, 54, 56, list, 0},
        {kSpotSizeUse, "BUTTON", "Usar", 194, 172, 44, 14, push, 0},
        {kSpotSizeEdit, "EDIT", "", 194, 190, 44, 12, valueEdit, 0},
        {kSpotSizeAdd, "BUTTON", "Add", 194, 206, 21, 14, push, 0},
        {kSpotSizeDel, "BUTTON", "Del", 217, 206, 21, 14, push, 0},

        {-1, "BUTTON", "Vátios de la Máquina", 249, 148, 116, 86, group, 0},
        {-1, "STATIC", "&Watts", 255, 162, 54, 8, label, 0},
        {kWattList, "LISTBOX", "", 255, 172, 54, 56, list, 0},
        {kWattUse, "BUTTON", "Usar", 315, 172, 44, 14, push, 0},
        {kWattEdit, "EDIT", "", 315, 190, 44, 12, valueEdit, 0},
        {kWattAdd, "BUTTON", "Add", 315, 206, 21, 14, push, 0},
        {kWattDel, "BUTTON", "Del", 338, 206, 21, 14, push, 0},

        {-1, "BUTTON", "GRBL", 372, 4, 149, 230, group, 0},
        {kGrbl, "BUTTON", "Driv&en over GRBL", 378, 16, 137, 10, check, 0},
        {-1, "STATIC", "&Serial port", 378, 34, 72, 8, label, 0},
        {kGrblPort, "COMBOBOX", "", 452, 32, 67, 80, Visible | TabStop | ComboDropDown | ComboAutoHScroll | VScroll, 0},
        {-1, "STATIC", "&Baud rate", 378, 52, 72, 8, label, 0},
        {kGrblBaud, "EDIT", "", 452, 50, 36, 12, valueEdit, 0},
        {-1, "STATIC", "&Full power S ($30)", 378, 68, 72, 8, label, 0},
        {kGrblFullPower, "EDIT", "", 452, 66, 36, 12, valueEdit, 0},
        {-1, "STATIC", "&Acceleration ($120)", 378, 84, 72, 8, label, 0},
        {kGrblAcceleration, "EDIT", "", 452, 82, 36, 12, valueEdit, 0},
        {-1, "STATIC", "mm/s²", 491, 84, 28, 8, label, 0},
        {-1, "STATIC", "&Maximum rate ($110)", 378, 100, 72, 8, label, 0},
        {kGrblMaxRate, "EDIT", "", 452, 98, 36, 12, valueEdit, 0},
        {-1, "STATIC", "mm/min", 491, 100, 28, 8, label, 0},
        {-1, "STATIC", "&Overscan", 378, 116, 72, 8, label, 0},
        {kGrblOverscan, "EDIT", "", 452, 114, 36, 12, valueEdit, 0},
        {-1, "STATIC", "mm", 491, 116, 28, 8, label, 0},
        {-1, "STATIC", "Empty: from speed and acceleration", 378, 130, 137, 8, label, 0},
        {kGrblBothDirections, "BUTTON", "Bot&h directions", 378, 146, 137, 10, check, 0},
        {-1, "STATIC", "Or&igin", 378, 164, 72, 8, label, 0},
        {kGrblOrigin, "COMBOBOX", "", 452, 162, 67, 60, Visible | TabStop | ComboDropDownList | VScroll, 0},

        {kReloadCurrent, "BUTTON", "Reload Current", 7, 241, 60, 14, TabStop | ButtonPush, 0},
        {kAlwaysUseDpi, "BUTTON", "Utilizar siempre estos DPI", 73, 243, 110, 10, TabStop | ButtonCheckBox, 0},
        {IDOK, "BUTTON", "Aceptar", 411, 241, 50, 14, Visible | TabStop | ButtonDefPush, 0},
        {IDCANCEL, "BUTTON", "Cancelar", 471, 241, 50, 14, push, 0},
    };
    return t;
}

CDlgSelectMachine::CDlgSelectMachine(CMachine* machine, QWidget* parent)
    : CDialog(MakeTemplate(), parent), m_pMachine(machine)
{
    // This copy has to be taken here: filling the tree in OnInitDialog loads the stored entry over
    // *m_pMachine, and ReloadCurrent would otherwise have no caller's values left to show.
    if (m_pMachine) m_startCopy = *m_pMachine;
}

bool CDlgSelectMachine::OnInitDialog()
{
    CDialog::OnInitDialog();

    auto* tree = GetDlgItemAs<QTreeWidget>(kTree);
    // Connected before FillTree runs, because selecting the record's model there has to reach
    // OnTreeSelectionChanged for the entry to be loaded.
    connect(tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnTreeSelectionChanged(current); });
    for (int i = 0; i < 3; ++i) {
        const ListIds& ids = kLists[i];
        const EList which = static_cast<EList>(i);
        // A double click does the same as the group's "Usar" button.
        connect(GetDlgItemAs<QListWidget>(ids.list), &QListWidget::itemDoubleClicked, this,
                [this, which](QListWidgetItem*) { UseListItem(which); });
        connect(GetDlgItemAs<QLineEdit>(ids.edit), &QLineEdit::textChanged, this, [this, ids](const QString& text) {
            EnableDlgItem(ids.add, !text.trimmed().isEmpty());
        });
    }

    // The GRBL controls: the port list, the origins, and the fields
    // enabled with the check box.
    if (auto* ports = GetDlgItemAs<QComboBox>(kGrblPort))
        for (const std::string& port : SerialPorts(m_strDevFolder)) ports->addItem(NvQ(port));
    if (auto* origins = GetDlgItemAs<QComboBox>(kGrblOrigin))
        for (const char* text : kOriginTexts) origins->addItem(QString::fromUtf8(text));
    if (auto* grbl = GetDlgItemAs<QCheckBox>(kGrbl)) {
        // toggled also fires when the program sets the box, so the fields follow whichever machine
        // is shown. clicked, used below, fires only for the user, so showing a GRBL machine never
        // opens the question for the laser's values.
        connect(grbl, &QCheckBox::toggled, this, [this] { EnableGrbl(); });
        // Ticked by the user: the laser's own values first.
        connect(grbl, &QCheckBox::clicked, this, [this](bool checked) {
            if (checked) AskLaserValues();
        });
    }
    // A GRBL laser's maximum speed is its $110: either edit sets the other.
    if (auto* speed = GetDlgItemAs<QLineEdit>(kMaxSpeed))
        connect(speed, &QLineEdit::textEdited, this, [this] { SpeedEdited(kMaxSpeed); });
    // textEdited reports only typing, not text set by the program. When SpeedEdited writes the
    // other edit, that write does not come back as a new edit and round the number being typed.
    if (auto* rate = GetDlgItemAs<QLineEdit>(kGrblMaxRate))
        connect(rate, &QLineEdit::textEdited, this, [this] { SpeedEdited(kGrblMaxRate); });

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
    // Without a record there is no database to list, and the tree stays empty.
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
            // Both names are compared because two makes can carry a model of the same name.
            if (model == m_pMachine->m_strModel && make == m_pMachine->m_strMake) found = modelItem;
        }
    }
    // Selecting the item runs OnTreeSelectionChanged, which loads the entry. When the record's
    // model is not in the database, nothing is selected and the record keeps its values.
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

// A make is a top-level item without a parent. With a make or nothing selected the result is false
// and the two strings are left alone, so saving and restoring do nothing.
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
    // The names are replaced before the entry is loaded, since the record itself says which entry
    // is wanted. The old names and power are kept for the way back.
    const float oldPower = m_pMachine->m_fPower;
    // The entry as the file holds it, also with values the dialog refuses
    // (a power of 0): the user sees them and can mend them.
    m_pMachine->m_strMake = make;
    m_pMachine->m_strModel = model;
    // When the new entry cannot be loaded, the old one is loaded again under its old names. That
    // brings back the stored power, so the power the record had before is put back last.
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
        // Goes last because, for a machine driven over GRBL, it replaces the maximum speed written
        // above with the one worked out from the $110 rate.
        ShowGrbl(m.m_grbl);
    }
    CheckDlgButton(kAlwaysUseDpi, m_bAlwaysUseDpi ? 1 : 0);
}

void CDlgSelectMachine::ShowGrbl(const CGrblSettings& grbl)
{
    CheckDlgButton(kGrbl, grbl.m_bDriven ? 1 : 0);
    if (auto* port = GetDlgItemAs<QComboBox>(kGrblPort)) port->setCurrentText(NvQ(grbl.m_strPort));
    SetDlgItemText(kGrblBaud, NvFormat("%d", grbl.m_nBaud));
    SetDlgItemText(kGrblFullPower, GrblNumberText(grbl.m_fFullPower));
    SetDlgItemText(kGrblAcceleration, GrblNumberText(grbl.m_fAcceleration));
    SetDlgItemText(kGrblMaxRate, GrblNumberText(grbl.m_fMaxRate));
    // An empty edit stands for "no value set" and differs from an overscan of 0, which is shown as
    // "0".
    SetDlgItemText(kGrblOverscan, grbl.m_fOverscan ? GrblNumberText(*grbl.m_fOverscan) : std::string());
    CheckDlgButton(kGrblBothDirections, grbl.m_bBothDirections ? 1 : 0);
    // A GRBL laser's one speed, in both units.
    if (grbl.m_bDriven) ShowMaxSpeedOfRate(grbl.m_fMaxRate);
    if (auto* origin = GetDlgItemAs<QComboBox>(kGrblOrigin)) {
        // An origin the program does not know selects none: the user picks
        // one, or OK says what is wrong with it.
        const auto* at = std::find(std::begin(kOrigins), std::end(kOrigins), grbl.m_eOrigin);
        origin->setCurrentIndex(at == std::end(kOrigins) ? -1 : static_cast<int>(at - std::begin(kOrigins)));
    }
    // Called directly because toggled fires only when the check state changes. A box that was
    // already clear would otherwise leave the fields in the state they were created in.
    EnableGrbl();
}

// The rate is in mm/min and the edit in inches/sec. An inch is 25.4 mm and a minute 60 seconds, so
// 1524 mm/min make 1 inch/sec and a rate of 6096 shows as "4.00".
void CDlgSelectMachine::ShowMaxSpeedOfRate(float rate)
{
    SetDlgItemText(kMaxSpeed, NvFormat("%2.2f", static_cast<double>(rate) / CMachine::kMmPerMinPerInchPerSec));
}

void CDlgSelectMachine::SpeedEdited(int id)
{
    // For a machine not driven over GRBL the two values are independent, and typing in one leaves
    // the other alone.
    if (IsDlgButtonChecked(kGrbl) == 0) return;
    const float v = GrblNumber(GetDlgItemText(id));
    // An empty or half-typed number reads as NaN; the other edit then keeps its last value until
    // the text makes sense again.
    if (!CMachine::IsUsablePower(v)) return;
    if (id == kMaxSpeed)
        SetDlgItemText(kGrblMaxRate, GrblNumberText(static_cast<float>(v * CMachine::kMmPerMinPerInchPerSec)));
    else
        ShowMaxSpeedOfRate(v);
}

void CDlgSelectMachine::AskLaserValues()
{
    // The question starts from what the edits hold now, typed changes included, not from the
    // record.
    CDlgGrblLaser ask(GrblNumber(GetDlgItemText(kPower)), GrblNumber(GetDlgItemText(kGrblMaxRate)), this);
    // Clearing the box from here fires toggled but not clicked, so the question is not asked a
    // second time.
    if (ask.DoModal() != IDOK) {
        // Without its own values the machine is not made a GRBL laser.
        CheckDlgButton(kGrbl, 0);
        EnableGrbl();
        return;
    }
    SetDlgItemText(kPower, NvFormat("%2.4f", static_cast<double>(ask.m_fWatts)));
    // The rate is written first-hand and the speed derived from it, so the two edits agree from
    // the start.
    SetDlgItemText(kGrblMaxRate, GrblNumberText(ask.m_fMaxRate));
    ShowMaxSpeedOfRate(ask.m_fMaxRate);
}

void CDlgSelectMachine::EnableGrbl()
{
    const bool driven = IsDlgButtonChecked(kGrbl) != 0;
    for (int id : kGrblFields) EnableDlgItem(id, driven);
}

// Reads the controls without judging them: an unreadable number arrives as NaN and an unreadable
// baud rate as 0, and ValuesFromEdits decides whether the machine is usable.
void CDlgSelectMachine::GrblFromControls(CGrblSettings& grbl) const
{
    grbl.m_bDriven = IsDlgButtonChecked(kGrbl) != 0;
    if (const auto* port = GetDlgItemAs<QComboBox>(kGrblPort)) grbl.m_strPort = Trimmed(NvU(port->currentText()));
    grbl.m_nBaud = GrblBaud(GetDlgItemText(kGrblBaud));
    grbl.m_fFullPower = GrblNumber(GetDlgItemText(kGrblFullPower));
    grbl.m_fAcceleration = GrblNumber(GetDlgItemText(kGrblAcceleration));
    grbl.m_fMaxRate = GrblNumber(GetDlgItemText(kGrblMaxRate));
    const std::string overscan = Trimmed(GetDlgItemText(kGrblOverscan));
    // Cleared first, so an emptied edit removes an earlier value. Text that is not a number is
    // stored as NaN instead of being dropped, which keeps a typing error from passing as "no value
    // set".
    grbl.m_fOverscan.reset();
    if (!overscan.empty()) grbl.m_fOverscan = GrblNumber(overscan);
    grbl.m_bBothDirections = IsDlgButtonChecked(kGrblBothDirections) != 0;
    if (const auto* origin = GetDlgItemAs<QComboBox>(kGrblOrigin)) {
        const int at = origin->currentIndex();
        // With nothing selected the index is -1 and the record's origin stays, together with the
        // unknown text it came from. Picking an entry replaces the origin and forgets that text.
        if (at >= 0 && at < static_cast<int>(std::size(kOrigins))) {
            grbl.m_eOrigin = kOrigins[at];
            grbl.m_strUnknownOrigin.clear();
        }
    }
}

void CDlgSelectMachine::RebuildList(EList which)
{
    auto* list = GetDlgItemAs<QListWidget>(kLists[which].list);
    if (!list) return;
    list->clear();
    if (!m_pMachine) return;
    // The selected row follows the record's value, not what is typed in the edits. Sorting changes
    // the order in the record's own list, not just in the view.
    CMachine& m = *m_pMachine;
    QString key;
    switch (which) {
    case kResolutions:
        m.SortResolutions();
        for (int v : m.GetResolutions()) list->addItem(NvQ(NvFormat("%d", v)));
        // The key must be formatted exactly as the rows are, because the search compares texts.
        // The same holds for the spot sizes and watts below.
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

// Puts the opening values back into the controls only. The tree, the lists and the record stay
// with the model picked last, so these values reach the record only through OnOK.
void CDlgSelectMachine::ReloadCurrent()
{
    const CMachine& m = m_startCopy;
    SetDlgItemText(kPower, NvFormat("%2.4f", m.m_fPower));
    SetDlgItemText(kMaxSpeed, NvFormat("%2.2f", m.m_fMaxSpeed));
    SetDlgItemText(kTurnTime, NvFormat("%2.4f", m.m_fTurnTime));
    SetDlgItemText(kSpotSize, NvFormat("%2.4f", m.m_fSpotSize));
    SetDlgItemText(kDpi, NvFormat("%d", m.m_nDpi));
    ShowMachineName(m.m_strMake, m.m_strModel);
    // Comes after the maximum speed for the same reason as in ShowMachine: a GRBL rate overrides
    // it.
    ShowGrbl(m.m_grbl);
}

void CDlgSelectMachine::UseListItem(EList which)
{
    auto* list = GetDlgItemAs<QListWidget>(kLists[which].list);
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    // In Qt an item can be current without being selected, so both are checked; otherwise the
    // button would act on a row the user does not see marked.
    if (!item || !item->isSelected()) return;
    // Fills the value edit only; the record is not touched until OK.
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
    // The new value is in the record's list by now, and rebuilding sorts it into its place.
    RebuildList(which);
    SetDlgItemText(ids.edit, "");
}

void CDlgSelectMachine::DeleteFromList(EList which)
{
    const ListIds& ids = kLists[which];
    auto* list = GetDlgItemAs<QListWidget>(ids.list);
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    if (!item || !item->isSelected() || !m_pMachine) return;
    // The text is copied because the rebuild at the end clears the list and deletes its items.
    const std::string text = NvU(item->text());
    if (Trimmed(text).empty()) return;
    // The value is named in the question as the row shows it, and the same text tells the record
    // which value to remove.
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

// Fills the given machine from the controls and says whether it can be used, with a message when
// it cannot. The machine is changed even when the answer is false, so both callers pass a copy and
// the record survives a refusal.
bool CDlgSelectMachine::ValuesFromEdits(CMachine& machine)
{
    machine.SetValuesFromText(GetDlgItemText(kPower), GetDlgItemText(kMaxSpeed), GetDlgItemText(kTurnTime),
                              GetDlgItemText(kSpotSize), GetDlgItemText(kDpi));
    // Has to run before the speed is set below, which relies on the check box and rate read here.
    // A rate of 5000 mm/min shows as "3.28" inches/sec; going back from that text would give
    // 4998.72, so the rate itself is used.
    GrblFromControls(machine.m_grbl);
    // A GRBL laser's maximum speed is its $110, to the digit (the edit of
    // the maximum speed shows two decimals).
    if (machine.m_grbl.m_bDriven && CMachine::IsUsablePower(machine.m_grbl.m_fMaxRate))
        machine.SetGrblMaxRate(machine.m_grbl.m_fMaxRate);
    // The one rule for a machine's values (the machines database and the
    // session file keep to it too): the time estimate and the burn model
    // divide by power, speed and resolution, and a spot size is not below
    // zero; the GRBL values of a machine driven over GRBL are said in the
    // rule's own words.
    if (machine.HasUsableValues()) return true;
    // Judging a copy with default GRBL settings shows whether the machine's own values are at
    // fault. The GRBL values are then asked separately, so one message can name both problems,
    // divided by a blank line.
    CMachine base(machine);
    base.m_grbl = CGrblSettings();
    std::string text;
    if (!base.HasUsableValues()) text = CNVDlgApp::LoadString(NvdgText::kMachineValuesRequired);
    const std::string grbl = machine.m_grbl.UnusableValuesText();
    if (!grbl.empty()) text += (text.empty() ? "" : "\n\n") + grbl;
    NvMessageBox(text, CNVDlgApp::LoadString(NvdgText::kMessageCaption), NvMb::Ok | NvMb::IconWarning);
    return false;
}

// Reports a failure to the user itself, so callers only need the result to decide whether to go
// on.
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
    // The copy brings the record's names, path and lists, and the edits supply the values. The
    // record itself stays unchanged by a save and takes the typed values only in OnOK.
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
    // The flag 1 asks for the factory entry, where the other loads and saves here pass 0. The
    // model is compared as well, so an entry loaded under another name is not written over the
    // selected one.
    if (!factory.LoadByName(make, model, 1) || factory.m_strModel != model) return;
    // The record and the edits take the factory values once they are in
    // the file; a failed save says why and leaves both as the user had them.
    if (!SaveMachine(factory)) return;
    *m_pMachine = factory;
    // Unlike ReloadCurrent, this shows the record, which now holds the factory values and lists.
    ShowMachine();
}

void CDlgSelectMachine::OnOK()
{
    if (m_pMachine) {
        CMachine values(*m_pMachine);
        // Returning before the base class is called keeps the dialog open with the user's text in
        // place.
        if (!ValuesFromEdits(values)) return;
        // Only what the edits and GRBL controls supply is copied. The make, model and lists were
        // changed in the record directly, by the tree and by "Add" and "Del". A new edit needs its
        // own line here, or OK would drop its value.
        m_pMachine->m_fPower = values.m_fPower;
        m_pMachine->m_fMaxSpeed = values.m_fMaxSpeed;
        m_pMachine->m_fTurnTime = values.m_fTurnTime;
        m_pMachine->m_fSpotSize = values.m_fSpotSize;
        m_pMachine->m_nDpi = values.m_nDpi;
        m_pMachine->m_grbl = values.m_grbl;
    }
    CDialog::OnOK();
}

void CDlgSelectMachine::OnCommand(int id)
{
    // The nine list buttons are found through kLists, so a further group would need a row there
    // and a larger loop count rather than new cases below.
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
