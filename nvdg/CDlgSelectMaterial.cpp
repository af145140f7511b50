/*
 * Shows the materials of the caller's record as a list of type headings with indented names, and
 * fills the edits from the current row. FillList stores the raw Windows-1252 name and type on each
 * item, and selection, confirming and modifying read them back from there rather than from the
 * displayed text. OK loads the chosen entry into the caller's record before the dialog closes.
 * Modify works on its own copy of the user entry, runs the colour adjustment on it and saves at
 * once, so cancelling this dialog afterwards does not undo that save.
 */
#include "CDlgSelectMaterial.h"

#include "CDlgAdjustColor.h"
#include "CDocumentUi.h"
#include "CNVDlgApp.h"
#include "CParameterSet.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"
#include "NvRound.h"
#include "NvdgFit.h"
#include "NvdgListBox.h"

#include <QListWidget>

#include <algorithm>
#include <vector>

namespace {

constexpr int kNameRole = Qt::UserRole;       // the database's own bytes
// On a heading this holds the heading's own type, so the type can be read from either kind of
// item.
constexpr int kTypeRole = Qt::UserRole + 1;
// False on type headings; double click, the OK button and SelectedMaterial depend on it to refuse
// them.
constexpr int kIsMaterialRole = Qt::UserRole + 2;

// Part of the displayed text only. The search in OnInitDialog must put the same indent before the
// name, or it would not find the material rows.
const char kIndent[] = "   ";

std::string RoleText(const QListWidgetItem* item, int role)
{
    return item->data(role).toByteArray().toStdString();
}

// The colour record of a parameter set: its texture mode and colours, and
// its adjustment when the set carries one, else the neutral values.
NVCOLORADJUST ColorRecord(const CParameterSet& set, char* picturePath, char* patternPath)
{
    // The two path pointers stored below are not copies of the text, so the caller's buffers must
    // outlive the record.
    NVCOLORADJUST a{};
    a.nTextureMode = set.m_nTextureMode;
    if (set.m_bColorAdjusted) {
        a.fRedTint = static_cast<float>(set.m_nRedTint);
        a.fGreenTint = static_cast<float>(set.m_nGreenTint);
        a.fBlueTint = static_cast<float>(set.m_nBlueTint);
        a.fContrast = static_cast<float>(set.m_nContrast);
        a.fBrightness = static_cast<float>(set.m_nBrightness);
    } else {
        // Neutral means 100 for the tints and contrast but 0 for brightness. Modify compares
        // against these same values, so both places must change together.
        a.fRedTint = a.fGreenTint = a.fBlueTint = a.fContrast = 100.0f;
        a.fBrightness = 0.0f;
    }
    std::copy(set.m_fTextureColor, set.m_fTextureColor + 10, a.fTextureColor);
    a.pszImagePath = picturePath;
    a.pszPatternPath = patternPath;
    return a;
}

// Gives a writable, null-terminated copy for the char pointers of the colour record. Empty text
// still yields one byte, so data() points at a valid empty string.
std::vector<char> TextBuffer(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return buffer;
}

}  // namespace

CDialogTemplate CDlgSelectMaterial::MakeTemplate()
{
    using namespace NvStyle;
    const std::uint32_t label = Visible | StaticLeft;
    const std::uint32_t shown = Visible | Border | TabStop | EditReadOnly | EditAutoHScroll;
    CDialogTemplate t = NvDialogTemplate(kTemplateId, "Seleccionar Material", 283, 190, ModalDialog | DialogSetFont);
    // Entries without Visible start hidden, and their places overlap: "Delete Material" covers y
    // 150 to 164 and the check box 153 to 163 from the same x. Showing them together needs a new
    // layout.
    t.items = {
        {kList, "LISTBOX", "", 7, 7, 130, 176, Visible | Border | TabStop | VScroll | ListNotify | ListNoIntegralHeight,
         0},
        {-1, "STATIC", "Nombre del Material", 145, 8, 131, 8, label, 0},
        {kName, "EDIT", "", 145, 18, 131, 12, shown, 0},
        {-1, "STATIC", "Tipo de Material", 145, 36, 131, 8, label, 0},
        {kType, "EDIT", "", 145, 46, 131, 12, shown, 0},
        {-1, "STATIC", "Nombre de la Imagen", 145, 64, 131, 8, label, 0},
        {kImage, "EDIT", "", 145, 74, 131, 12, shown, 0},
        {-1, "STATIC", "VERSIÓN", 145, 94, 40, 8, label, 0},
        {kVersion, "EDIT", "", 190, 92, 50, 12, Visible | Border | Disabled | EditLeft | EditAutoHScroll, 0},
        {kModify, "BUTTON", "Modificar", 145, 112, 60, 14, Visible | TabStop | ButtonPush, 0},
        {kDeriveMaterial, "BUTTON", "Derive New Material", 145, 132, 64, 14, TabStop | ButtonPush, 0},
        {kSaveMaterial, "BUTTON", "Save Material", 212, 132, 64, 14, TabStop | ButtonPush, 0},
        {kDeleteMaterial, "BUTTON", "Delete Material", 145, 150, 64, 14, TabStop | ButtonPush, 0},
        {kImportMaterial, "BUTTON", "Import Material", 212, 150, 64, 14, TabStop | ButtonPush, 0},
        {kChangeSystemMaterial, "BUTTON", "Change System Material", 145, 153, 100, 10, TabStop | ButtonAutoCheckBox,
         0},
        {IDOK, "BUTTON", "Aceptar", 166, 169, 50, 14, Visible | TabStop | ButtonDefPush, 0},
        {IDCANCEL, "BUTTON", "Cancelar", 226, 169, 50, 14, Visible | TabStop | ButtonPush, 0},
    };
    return t;
}

// Keeps the pointer, not a copy, so the record must outlive the dialog. With null the list stays
// empty and OK finds nothing to confirm.
CDlgSelectMaterial::CDlgSelectMaterial(CMaterial* material, QWidget* parent)
    : CDialog(MakeTemplate(), parent), m_pMaterial(material)
{
}

bool CDlgSelectMaterial::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = GetDlgItemAs<QListWidget>(kList);
    // Connected before the search for the caller's material below, so that a row change made there
    // also fills the edits and sets the OK button.
    connect(list, &QListWidget::currentRowChanged, this, [this] { OnSelectionChanged(); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item && item->data(kIsMaterialRole).toBool()) OnOK();
    });

    // Nothing is chosen yet; OnSelectionChanged enables OK when a material row becomes current.
    EnableDlgItem(IDOK, false);
    FillList();
    NvdgFitWholeRows(list);
    // The caller's material: the first material item, from the second item
    // down and then the first, that begins with its name.
    if (m_pMaterial) NvdgSelectStringPrefix(list, 0, NvQ(kIndent) + NvdgCp1252Text(m_pMaterial->m_strName));

    const std::pair<int, int> tips[] = {{kDeriveMaterial, NvdgText::kDeriveMaterialTip},
                                        {kSaveMaterial, NvdgText::kSaveMaterialTip},
                                        {kDeleteMaterial, NvdgText::kDeleteMaterialTip}};
    for (const auto& [id, text] : tips)
        if (QWidget* w = GetDlgItem(id)) w->setToolTip(NvQ(CNVDlgApp::LoadString(text)));
    // OnCommand flips the member instead of reading the box, so the two must start out equal.
    CheckDlgButton(kChangeSystemMaterial, m_bChangeSystemMaterial ? 1 : 0);
    return true;
}

void CDlgSelectMaterial::FillList()
{
    auto* list = GetDlgItemAs<QListWidget>(kList);
    if (!list) return;
    list->clear();
    if (!m_pMaterial) return;
    std::vector<std::string> types;
    m_pMaterial->GetTypeList(types);
    // Sorting compares raw bytes, so accented capitals follow the plain letters: "Ébano" (first
    // byte C9) comes after "zinc" (7A).
    std::sort(types.begin(), types.end());
    for (const std::string& type : types) {
        // Passing the list as parent appends the item and gives the list ownership; clear()
        // deletes it.
        auto* typeItem = new QListWidgetItem(NvdgCp1252Text(type), list);
        typeItem->setData(kNameRole, QByteArray::fromStdString(type));
        typeItem->setData(kTypeRole, QByteArray::fromStdString(type));
        typeItem->setData(kIsMaterialRole, false);
        std::vector<std::string> names;
        m_pMaterial->GetMaterialList(names, type, 1);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            auto* item = new QListWidgetItem(NvQ(kIndent) + NvdgCp1252Text(name), list);
            item->setData(kNameRole, QByteArray::fromStdString(name));
            item->setData(kTypeRole, QByteArray::fromStdString(type));
            item->setData(kIsMaterialRole, true);
        }
    }
    // The version edit shows this one value for all rows; selecting a material does not change it.
    m_strVersion = m_pMaterial->GetFileVersion();
    ShowTexts();
}

bool CDlgSelectMaterial::SelectedMaterial(std::string& name, std::string& type) const
{
    const auto* list = GetDlgItemAs<QListWidget>(kList);
    const QListWidgetItem* item = list ? list->currentItem() : nullptr;
    // A current item need not be selected in Qt, so both are checked. On false the output strings
    // are left untouched.
    if (!item || !item->isSelected() || !item->data(kIsMaterialRole).toBool()) return false;
    name = RoleText(item, kNameRole);
    type = RoleText(item, kTypeRole);
    return true;
}

void CDlgSelectMaterial::OnSelectionChanged()
{
    const auto* list = GetDlgItemAs<QListWidget>(kList);
    const QListWidgetItem* item = list ? list->currentItem() : nullptr;
    // With no current row, as after the list is cleared, the texts and the OK button keep their
    // state.
    if (!item) return;
    const bool material = item->data(kIsMaterialRole).toBool();
    if (!material) {
        // A heading shows its type alone; clearing the image keeps the previous material's picture
        // from lingering.
        m_strType = RoleText(item, kTypeRole);
        m_strName.clear();
        m_strImage.clear();
    } else {
        // The item keeps the material's own name and the type it is listed
        // under, so a name that two types hold shows the entry of this one.
        m_strName = RoleText(item, kNameRole);
        // These two only receive results that are dropped: the name shown stays the item's own
        // bytes, the version that of FillList.
        std::string name, version;
        if (m_pMaterial)
            m_pMaterial->GetMaterialInfo(m_strName, name, m_strType, m_strImage, version,
                                         RoleText(item, kTypeRole));
    }
    // A type heading cannot be confirmed as a material.
    EnableDlgItem(IDOK, material);
    ShowTexts();
}

void CDlgSelectMaterial::ShowTexts()
{
    // The members keep Windows-1252 bytes and are converted only for display: byte C9 becomes C3
    // 89.
    SetDlgItemText(kName, Cp1252ToUtf8(m_strName));
    SetDlgItemText(kType, Cp1252ToUtf8(m_strType));
    SetDlgItemText(kImage, Cp1252ToUtf8(m_strImage));
    SetDlgItemText(kVersion, Cp1252ToUtf8(m_strVersion));
}

void CDlgSelectMaterial::OnOK()
{
    std::string name, type;
    // Without a selected material the dialog stays open and the caller's record is unchanged.
    if (!SelectedMaterial(name, type)) return;
    if (m_pMaterial) {
        // The chosen material's own entry: the user's, else the factory's,
        // in the type it is listed under. Its type, version and DATA replace
        // the caller's; nothing of another material stays behind.
        CMaterial chosen(m_pMaterial->m_strPath);
        // The factory entry is read only when the user entry does not load. Loading into a
        // separate record keeps a failed attempt away from the caller's.
        if (chosen.LoadInType(type, name, 0) || chosen.LoadInType(type, name, 1)) {
            *m_pMaterial = chosen;
        } else {
            // Neither entry loaded: the choice is kept by name and type, and the rest is emptied
            // so that old DATA is not paired with the new name.
            m_pMaterial->m_strName = name;
            m_pMaterial->m_strType = type;
            m_pMaterial->m_strVersion.clear();
            m_pMaterial->m_strImage.clear();
            m_pMaterial->m_strData.clear();
            m_pMaterial->m_strBmp.clear();
        }
    }
    CDialog::OnOK();
}

void CDlgSelectMaterial::OnCommand(int id)
{
    if (id == kModify) Modify();
    else if (id == kChangeSystemMaterial) m_bChangeSystemMaterial = m_bChangeSystemMaterial ? 0 : 1;
    // The hidden material-editing buttons do nothing.
}

// Decodes the user entry's parameter set, lets the user adjust its colours and writes the set
// back. The factory entry supplies only the defaults offered.
void CDlgSelectMaterial::Modify()
{
    const std::string caption = CNVDlgApp::LoadString(NvdgText::kMessageCaption);
    auto refuse = [&caption] {
        NvMessageBox(CNVDlgApp::LoadString(NvdgText::kMaterialFileError), caption, NvMb::Ok | NvMb::IconError);
    };
    std::string name, type;
    if (!m_pMaterial || !SelectedMaterial(name, type)) return refuse();
    CMaterial local(m_pMaterial->m_strPath);
    CParameterSet working;
    // A user entry without DATA, or with DATA that does not decode, has no
    // parameter set to adjust; writing one would replace it with defaults.
    if (!local.LoadInType(type, name, 0) || local.m_strData.empty() || !working.FromBase64(local.m_strData))
        return refuse();

    std::string picturePath;
    const std::string image = NvPlainFileName(m_strImage);
    if (!image.empty()) {
        picturePath = m_strImageFolder;
        // The empty test must come first, since back() on an empty string is undefined. Folder
        // "/img" or "/img/" with "oak.bmp" gives "/img/oak.bmp" either way.
        if (picturePath.empty() || picturePath.back() != '/') picturePath += '/';
        picturePath += image;
    }
    // Both buffers are shared by the current and the default record and must live through every
    // round of the dialog below.
    std::vector<char> pictureBuffer = TextBuffer(picturePath);
    std::vector<char> patternBuffer = TextBuffer(m_strPatternPath);
    NVCOLORADJUST adjust = ColorRecord(working, pictureBuffer.data(), patternBuffer.data());

    // The factory entry's set gives the defaults; without one (or without
    // its DATA) the user entry's set does.
    NVCOLORADJUST defaults = adjust;
    // Reuses local for the factory entry, which is possible only because the user's DATA is
    // already decoded in working.
    local.LoadInType(type, name, 1);
    CParameterSet factory;
    if (!local.m_strData.empty() && factory.FromBase64(local.m_strData))
        defaults = ColorRecord(factory, pictureBuffer.data(), patternBuffer.data());

    // A save that fails says why, and the colour adjustment opens again on
    // the user's values: OK tries again, Cancel gives them up.
    for (;;) {
        CDlgAdjustColor dlg(&adjust, &defaults, this);
        // Leaving without OK writes nothing; changes made to working in an earlier failed round
        // are discarded with it.
        if (dlg.DoModal() != IDOK) return;

        // One value off neutral is enough: contrast 120 with the rest neutral sets the flag and
        // stores all five. Texture mode and colours are not taken back from the record.
        if (adjust.fBrightness != 0.0f || adjust.fContrast != 100.0f || adjust.fRedTint != 100.0f ||
            adjust.fGreenTint != 100.0f || adjust.fBlueTint != 100.0f) {
            working.m_bColorAdjusted = 1;
            working.m_nBrightness = TruncToInt(adjust.fBrightness);
            working.m_nContrast = TruncToInt(adjust.fContrast);
            working.m_nRedTint = TruncToInt(adjust.fRedTint);
            working.m_nGreenTint = TruncToInt(adjust.fGreenTint);
            working.m_nBlueTint = TruncToInt(adjust.fBlueTint);
        } else {
            // The old numbers stay in the set, but ColorRecord ignores them while the flag is 0
            // and uses the neutral values.
            working.m_bColorAdjusted = 0;
        }
        // local.m_strType is the type the material is listed under.
        std::string why;
        if (local.SaveData(name, working.ToBase64(), "", 0, why)) return;
        NvMessageBox(NvSaveFailureText(local.m_strPath, why), caption, NvMb::Ok | NvMb::IconWarning);
    }
}
