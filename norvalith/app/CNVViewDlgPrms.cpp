/*
 * Shows the session's current parameter set as seven indicators and a group of value boxes. The
 * constructor builds the form, OnInitialUpdate loads the two indicator pictures, and OnUpdate
 * copies the set into the controls. An indicator's state is kept twice, as the icon the user sees
 * and as a property on the button that IsIndicatorOn reads, and OnUpdate writes both together. The
 * ids in MakeTemplate, the constructor's loop and OnUpdate have to agree.
 */
#include "CNVViewDlgPrms.h"

#include "CAppResources.h"
#include "CFormBuilder.h"
#include "CNVDoc.h"
#include "NvFormat.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>
#include <QVariant>

namespace {

constexpr int kBitmapOn = 4024;
constexpr int kBitmapOff = 4025;
// Name of the dynamic property that holds an indicator's state, so the state can be read even when
// its picture could not be loaded.
const char* const kOnProperty = "nvIndicatorOn";

}  // namespace

CDialogTemplate CNVViewDlgPrms::MakeTemplate()
{
    using namespace NvStyle;
    // Labels end where their box begins; a wider font clips them rather
    // than wrapping them out of sight.
    constexpr std::uint32_t label = Child | Visible | StaticLeftNoWordWrap;
    constexpr std::uint32_t title = Child | Visible | StaticLeft | StaticCenterImage;
    constexpr std::uint32_t box = Child | Visible | Border | EditCenter | EditReadOnly | EditAutoHScroll;
    constexpr std::uint32_t indicator = Child | Visible | ButtonPush | ButtonBitmap | ButtonFlat;

    CDialogTemplate t = NvDialogTemplate(kTemplateId, "", 502, 98, Child | DialogSetFont | DialogControl);
    auto& items = t.items;
    items.push_back({2035, "BUTTON", "  Process Parameters", 8, 5, 466, 88, Child | Visible | ButtonGroupBox, 0});
    // Adds an indicator and its framed title as a pair. The indicator carries no text, since
    // OnUpdate gives it a picture.
    const auto step = [&](int id, int x, int y, int titleId, int tx, int ty, int tw, const char* text) {
        items.push_back({id, "BUTTON", "", x, y, 11, 9, indicator, 0});
        items.push_back({titleId, "STATIC", text, tx, ty, tw, 12, title, ExModalFrame});
    };
    // The box position comes first in the arguments, then the label's. For Black the label starts
    // at 24 and is 30 wide, so it ends at 54, just short of the box at 55; moving a box means
    // moving or resizing its label too.
    const auto value = [&](int id, int x, int y, const char* text, int lx, int ly, int lw) {
        items.push_back({-1, "STATIC", text, lx, ly, lw, 9, label, 0});
        items.push_back({id, "EDIT", "", x, y, 32, 12, box, 0});
    };
    step(1601, 14, 21, 2016, 27, 19, 60, "Gray Adjust:");
    value(1008, 55, 32, "Black:", 24, 33, 30);
    value(1031, 55, 45, "White:", 24, 46, 30);
    value(1012, 55, 58, "Gamma:", 24, 59, 30);
    step(1606, 14, 76, 2023, 27, 75, 60, "Mirror Image:");
    step(1602, 101, 21, 2017, 114, 19, 63, "Edge Enhance:");
    value(1032, 145, 32, "Extent:", 114, 33, 30);
    value(1017, 145, 45, "Strength:", 114, 46, 31);
    step(1605, 101, 61, 2026, 114, 60, 63, "Reverse Polarity:");
    step(1607, 101, 76, 2027, 114, 75, 63, "Simulation:");
    step(1603, 192, 21, 2018, 205, 19, 64, "Screen");
    value(1018, 237, 32, "Density:", 199, 33, 37);
    value(1021, 237, 45, "Noise Gain:", 199, 46, 37);
    // The ampersand is doubled because a single one in dialog text marks a mnemonic letter.
    step(1604, 282, 21, 2019, 296, 19, 75, "Image && Screen:");
    value(1022, 340, 32, "Screen Weight:", 288, 33, 51);
    value(1025, 340, 45, "Image Weight:", 288, 46, 51);
    value(1024, 340, 59, "Threshold:", 288, 59, 51);
    items.push_back({2030, "STATIC", "Image && Machine:", 394, 19, 65, 12, title, ExModalFrame});
    value(1034, 419, 35, "Speed:", 394, 37, 24);
    items.push_back({-1, "STATIC", "%", 453, 37, 8, 9, label, 0});
    value(1019, 419, 49, "Power:", 389, 50, 29);
    items.push_back({-1, "STATIC", "%", 453, 51, 8, 9, label, 0});
    value(1033, 419, 63, "DPI:", 397, 65, 21);
    value(1035, 419, 77, "Image DPI:", 371, 79, 47);
    return t;
}

CNVViewDlgPrms::CNVViewDlgPrms(QWidget* parent) : CSessionView(kTemplateId, parent)
{
    CFormBuilder::Options options;
    options.setCaption = false;
    options.fixedSize = false;
    m_pPage = CreateFormPage();
    CFormBuilder::Build(MakeTemplate(), m_pPage, options);
    resize(m_pPage->size());
    // Indicators show; they take no clicks and no focus.
    for (int id = 1601; id <= 1607; ++id)
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
            // Keeps the keyboard focus off the indicator, both by Tab and by click.
            b->setFocusPolicy(Qt::NoFocus);
            b->setIconSize(QSize(10, 10));
        }
}

CNVViewDlgPrms::~CNVViewDlgPrms() = default;

QWidget* CNVViewDlgPrms::GetDlgItem(int id) const { return CFormBuilder::FindItem(m_pPage, id); }

std::string CNVViewDlgPrms::GetDlgItemText(int id) const { return CFormBuilder::GetItemText(GetDlgItem(id)); }

// False also for an unknown id and before the first update, because a property that was never set
// converts to false.
bool CNVViewDlgPrms::IsIndicatorOn(int id) const
{
    const QWidget* w = GetDlgItem(id);
    return w && w->property(kOnProperty).toBool();
}

void CNVViewDlgPrms::OnInitialUpdate()
{
    // Both pictures are loaded before the base call, which leads to the first update; in the other
    // order that update would find null images and leave the indicators blank.
    m_bmpOff = CAppResources::LoadBitmap(kBitmapOff);
    m_bmpOn = CAppResources::LoadBitmap(kBitmapOn);
    CView::OnInitialUpdate();
}

void CNVViewDlgPrms::OnUpdate(CView* /*sender*/, long /*hint*/, void* /*object*/)
{
    const CNVDoc* doc = GetNVDoc();
    if (!doc) return;
    const CParameterSet& p = doc->m_params;
    // A flag counts as on for any nonzero value, but reverse polarity only for exactly 1; a value
    // of 2 there shows as off.
    const std::pair<int, bool> steps[] = {
        {1601, p.m_bGrayAdjust != 0},  {1602, p.m_bEnhanceEdges != 0}, {1603, p.m_bApplyScreen != 0},
        {1604, p.m_bApplyThreshold != 0}, {1605, p.m_nReversePolarity == 1}, {1606, p.m_bMirror != 0},
        {1607, p.m_bSimulation != 0},
    };
    for (const auto& [id, on] : steps) {
        auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
        if (!b) continue;
        const QImage& picture = on ? m_bmpOn : m_bmpOff;
        // A missing picture clears the icon instead of leaving the one from the previous state.
        b->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
        b->setProperty(kOnProperty, on);
    }
    // The formats below round only what is shown, never the set: a speed of 33.4 reads 33, a gamma
    // of 1.23456 reads 1.235. The image weight is derived, not stored: a screen mix of 30 gives
    // 70, and 130 gives -30. Its 100LL makes the subtraction 64-bit, so no int value of the mix
    // can overflow it.
    const auto set = [this](int id, const std::string& text) { CFormBuilder::SetItemText(GetDlgItem(id), text); };
    set(1008, NvFormat("%d", p.m_nBlack));
    set(1031, NvFormat("%d", p.m_nWhite));
    set(1012, NvFormat("%1.3f", static_cast<double>(p.m_fGamma)));
    set(1022, NvFormat("%d", p.m_nScreenMix));
    // The image's share of the mix; a mix above 100 shows below zero.
    set(1025, NvFormat("%lld", 100LL - p.m_nScreenMix));
    set(1024, NvFormat("%d", p.m_nThreshold));
    set(1032, NvFormat("%d", p.m_nExtent));
    set(1017, NvFormat("%d", p.m_nStrength));
    set(1018, NvFormat("%d", p.m_nEdDensity));
    set(1021, NvFormat("%d", p.m_nNoiseGain));
    set(1034, NvFormat("%1.0f", static_cast<double>(p.m_fSpeedPercent)));
    set(1019, NvFormat("%1.0f", static_cast<double>(p.m_fPowerPercent)));
    set(1033, NvFormat("%1.0f", static_cast<double>(p.m_fMachineDpi)));
    set(1035, NvFormat("%1.0f", static_cast<double>(p.m_fImageDpi)));
}
