/*
 * Builds the read-only facts form and refills it from the session. The constructor places the
 * template's controls on a page, and OnUpdate then finds each box by its id there and writes its
 * text, so the ids in MakeTemplate and in OnUpdate must stay matched. Control flows one way, from
 * the session's document and its machine record into the boxes. Nothing read back from a box
 * reaches the session.
 */
#include "CNVViewDlgInfo.h"

#include "CFormBuilder.h"
#include "CNVDoc.h"
#include "CStringTable.h"
#include "NvCp1252.h"
#include "NvFormat.h"
#include "NvPanelStrings.h"
#include "NvRound.h"

// Captions carry the id -1 because no code here looks them up; each box that OnUpdate fills needs
// an id of its own. An entry gives id, class, text, x, y, width, height, style and extended style.
CDialogTemplate CNVViewDlgInfo::MakeTemplate()
{
    using namespace NvStyle;
    constexpr std::uint32_t label = Child | Visible | StaticLeft;
    constexpr std::uint32_t box = Child | Visible | Border | EditCenter | EditReadOnly | EditAutoHScroll;
    constexpr std::uint32_t group = Child | Visible | ButtonGroupBox;

    CDialogTemplate t = NvDialogTemplate(kTemplateId, "", 508, 97, Child | DialogSetFont | DialogControl);
    t.items = {
        {-1, "STATIC", "File Path:", 12, 12, 33, 10, label, 0},
        {1027, "EDIT", "", 43, 11, 397, 12, box, 0},
        {1060, "BUTTON", "Image Info", 12, 27, 268, 63, group, 0},
        {-1, "STATIC", "No. of Pixels:", 18, 43, 46, 10, label, 0},
        {1030, "EDIT", "", 65, 43, 40, 12, box, 0},
        {-1, "STATIC", "Bits/Pixel:", 109, 43, 33, 10, label, 0},
        {1028, "EDIT", "", 142, 43, 35, 12, box, 0},
        {-1, "STATIC", "Image DPI:", 183, 44, 40, 10, label, 0},
        {1009, "EDIT", "", 225, 43, 47, 12, box, 0},
        {-1, "STATIC", "No. of Lines:", 18, 58, 45, 10, label, 0},
        {1010, "EDIT", "", 64, 57, 40, 12, box, 0},
        {-1, "STATIC", "File Size (Uncompressed)", 109, 58, 84, 11, label, 0},
        {1004, "EDIT", "", 196, 57, 76, 12, box, 0},
        {-1, "STATIC", "Image Size:", 18, 72, 45, 10, label, 0},
        {1029, "EDIT", "", 64, 71, 96, 12, box, 0},
        {1011, "EDIT", "", 167, 71, 106, 12, box, 0},
        {1061, "BUTTON", "Machine Settings", 284, 27, 158, 63, group, 0},
        {1020, "EDIT", "", 287, 44, 150, 12, box, 0},
        {-1, "STATIC", "Spot Size:", 295, 62, 38, 9, label, 0},
        {1019, "EDIT", "", 294, 71, 32, 12, box, 0},
        {-1, "STATIC", "in", 328, 72, 10, 9, label, 0},
        {-1, "STATIC", "Max Speed:", 343, 62, 40, 9, label, 0},
        {1034, "EDIT", "", 342, 71, 39, 12, box, 0},
        {-1, "STATIC", "in/s", 384, 73, 15, 9, label, 0},
        {-1, "STATIC", "DPI:", 400, 62, 32, 9, Child | Visible | StaticCenter, 0},
        {1033, "EDIT", "", 400, 71, 32, 12, box, 0},
    };
    return t;
}

CNVViewDlgInfo::CNVViewDlgInfo(QWidget* parent) : CSessionView(kTemplateId, parent)
{
    // The panel's strings go in during construction, ahead of any update that looks up
    // NoImageSelected.
    NvAddPanelStrings();
    CFormBuilder::Options options;
    options.setCaption = false;
    options.fixedSize = false;
    m_pPage = CreateFormPage();
    CFormBuilder::Build(MakeTemplate(), m_pPage, options);
    // Taken after the build, so that the view starts at the size of the filled page.
    resize(m_pPage->size());
}

CNVViewDlgInfo::~CNVViewDlgInfo() = default;

// The search starts at this view's own page, so an id need only be unique within this form: 1019
// is the spot size here and the power in the parameter summary.
QWidget* CNVViewDlgInfo::GetDlgItem(int id) const { return CFormBuilder::FindItem(m_pPage, id); }

std::string CNVViewDlgInfo::GetDlgItemText(int id) const { return CFormBuilder::GetItemText(GetDlgItem(id)); }

// Sender and hint are ignored, so any notification refills the whole form. Without a session it
// returns early and the boxes keep their last texts.
void CNVViewDlgInfo::OnUpdate(CView* /*sender*/, long /*hint*/, void* /*object*/)
{
    const CNVDoc* doc = GetNVDoc();
    if (!doc) return;
    const CMachine& m = doc->m_machine;
    // Each value goes through this one helper as finished text, so numbers are formatted before
    // they reach a box.
    const auto set = [this](int id, const std::string& text) { CFormBuilder::SetItemText(GetDlgItem(id), text); };
    // The records' texts are Windows-1252; file paths are the system's own.
    set(1020, NvFormat("%s: %s (%d watt)", Cp1252ToUtf8(m.m_strMake).c_str(), Cp1252ToUtf8(m.m_strModel).c_str(),
                       TruncToInt(m.m_fPower)));
    set(1033, m.GetDpiText());
    set(1019, m.GetSpotSizeText());
    set(1034, m.GetMaxSpeedText());
    // The photograph as the user knows it, not the program's copy of it.
    set(1027, doc->m_strImagePath.empty() ? CStringTable::App().Get(NvPanelIds::NoImageSelected)
                                          : doc->GetUserImagePath());
    set(1009, NvFormat("%d", doc->m_nDpiX));
    set(1030, NvFormat("%d", doc->m_nWidth));
    set(1010, NvFormat("%d", doc->m_nHeight));
    set(1028, NvFormat("%d", doc->GetBitsPerPixel(true)));
    set(1029, doc->GetSizeInchesText());
    set(1011, doc->GetSizePixelsText());
    set(1004, doc->GetSizeText(true));
}
