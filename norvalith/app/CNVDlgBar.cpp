/*
 * Builds the main window's primary toolbar from a dialog template assembled in code and gives its
 * buttons their look. Create makes the form first, then walks one setup table to set each button's
 * shade, text colours, picture and prompts. The handlers at the end carry the bar's visibility
 * into the environment's m_bShowPrimaryToolbar, with m_bWasFloating telling a bar that has just
 * docked from one that was docked already.
 */
#include "CNVDlgBar.h"

#include "CAppEnvironment.h"
#include "CAppResources.h"
#include "CStringTable.h"
#include "NvCommandIds.h"
#include "NvShellStrings.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>

namespace {

constexpr NvColorRef kTeal = NvRgb(0, 128, 128);     // transparent colour of most pictures
constexpr NvColorRef kGreen = NvRgb(0, 255, 0);      // of bitmap 170
constexpr NvColorRef kRed = NvRgb(255, 0, 0);
constexpr NvColorRef kBlue = NvRgb(0, 0, 250);
constexpr NvColorRef kBlack = NvRgb(0, 0, 0);
constexpr NvColorRef kRedShade = NvRgb(239, 8, 24);
constexpr NvColorRef kBlueShade = NvRgb(0, 128, 170);
// A marker, not a colour: Create puts the shade derived from the current button face in its place,
// which a constant table cannot hold.
constexpr NvColorRef kFaceShade = 0xFFFFFFFFu;        // stands for F below

// Row k sets up m_btn[k], while GetButton finds that button through kButtonIds[k]. The two tables
// must change together, or GetButton would hand out another command's button.
struct ButtonSetup {
    int id;
    NvColorRef shade;
    NvColorRef hoverText;
    int icon;            // icon id, or 0
    int bitmapIn;        // bitmap while checked or pushed (or always)
    int bitmapOut;       // bitmap otherwise, or 0
    NvColorRef transparent;
};

// In the order of CNVDlgBar::kButtonIds.
const ButtonSetup kSetup[CNVDlgBar::kButtonCount] = {
    {NvCmd::OpenImage, kFaceShade, kRed, 154, 0, 0, 0},
    {NvCmd::SelectMaterial, kFaceShade, kRed, 0, 174, 0, kTeal},
    {NvCmd::ResizeImage, kFaceShade, kRed, 0, 170, 0, kGreen},
    {NvCmd::FinalProcess, kFaceShade, kRed, 0, 175, 0, kTeal},
    {NvCmd::SaveImages, kFaceShade, kRed, 0, 176, 0, kTeal},
    {NvCmd::ZoomToFit, kRedShade, kBlue, 0, 173, 0, kTeal},
    {NvCmd::DisplayInfo, kRedShade, kBlue, 0, 190, 190, kTeal},
    {NvCmd::SplitWindow, kRedShade, kBlue, 0, 182, 172, kTeal},
    {NvCmd::InteractiveMode, kBlueShade, kBlue, 0, 184, 183, kTeal},
};

}  // namespace

CNVDlgBar::CNVDlgBar(CAppEnvironment& env, QWidget* parent) : CDialogBar(parent), m_env(env)
{
    connect(this, &QDockWidget::topLevelChanged, this, &CNVDlgBar::OnTopLevelChanged);
    // Unlike toggled, triggered is not sent when code changes the action's check state, so hiding
    // the bar by program does not pass through this handler.
    connect(toggleViewAction(), &QAction::triggered, this, &CNVDlgBar::OnViewActionTriggered);
}

CNVDlgBar::~CNVDlgBar() = default;

CDialogTemplate CNVDlgBar::MakeTemplate()
{
    using namespace NvStyle;
    constexpr std::uint32_t push = Child | Visible | TabStop | ButtonPush | ButtonMultiLine;
    constexpr std::uint32_t check = Child | Visible | TabStop | ButtonAutoCheckBox | ButtonPushLike | ButtonMultiLine;
    // No caption: the bar's form lives inside the bar.
    CDialogTemplate t = NvDialogTemplate(kTemplateId, "", 525, 31, Child | DialogSetFont | DialogControl);
    // The list is not in screen order: Display Info comes last but sits at x 353, left of Size to
    // Fit at 413. The item with id -1 is the separator, whose picture Create loads.
    t.items = {
        {NvCmd::OpenImage, "BUTTON", "Open\r\nImage", 3, 3, 53, 24, push, 0},
        {NvCmd::SelectMaterial, "BUTTON", "Select\r\nMaterial", 57, 3, 53, 24, push, 0},
        {NvCmd::ResizeImage, "BUTTON", "Resize\r\nImage", 111, 3, 53, 24, push, 0},
        {NvCmd::FinalProcess, "BUTTON", "Final\r\nProcess", 229, 3, 53, 24, push, 0},
        {NvCmd::SaveImages, "BUTTON", "Save\r\nImage", 283, 3, 56, 24, push, 0},
        {NvCmd::InteractiveMode, "BUTTON", "Interactive\r\nMode", 165, 3, 63, 24, check, 0},
        {-1, "STATIC", "139", 343, 3, 3, 23, Child | Visible | StaticBitmap, 0},
        {NvCmd::ZoomToFit, "BUTTON", "Size\r\nto Fit", 413, 3, 51, 24, push, 0},
        {NvCmd::SplitWindow, "BUTTON", "Split\r\nWindow", 465, 3, 56, 24, check, 0},
        {NvCmd::DisplayInfo, "BUTTON", "Display\r\nInfo", 353, 3, 59, 24, push, 0},
    };
    return t;
}

NvColorRef CNVDlgBar::ShadeColorFromFace(NvColorRef face)
{
    // A face of (212, 208, 200) gives red 212 + 150 = 362, kept as 106 with 1 carried; green 208 +
    // 50 + 1 = 259, kept as 3 with 1 carried; blue 200 + 30 + 1 = 231.
    return static_cast<NvColorRef>(static_cast<std::uint32_t>(face) + 0x1E3296u);
}

bool CNVDlgBar::Create(QWidget* parent, int templateId, Qt::DockWidgetAreas areas, int barId)
{
    if (templateId != kTemplateId) return false;
    if (!CDialogBar::Create(parent, MakeTemplate(), areas, barId)) return false;
    NvAddShellStrings();

    if (auto* separator = qobject_cast<QLabel*>(GetDlgItem(-1))) {
        const QImage picture = CAppResources::LoadBitmap(kSeparatorBitmap);
        if (!picture.isNull()) separator->setPixmap(QPixmap::fromImage(picture));
    }

    const NvColorRef f = ShadeColorFromFace(NvSysColor::ButtonFace());
    for (int k = 0; k < kButtonCount; ++k) {
        const ButtonSetup& s = kSetup[k];
        CShadedButton& b = m_btn[k];
        // A control that cannot be subclassed is passed over; the other buttons are still set up
        // and Create still succeeds.
        if (!b.SubclassDlgItem(s.id, GetForm())) continue;
        b.SetShade(CShadedButton::kShadeSoftBump, 8, 10, 10, s.shade == kFaceShade ? f : s.shade);
        b.SetColor(CIconButton::kColorTextIn, s.hoverText, true);
        b.SetColor(CIconButton::kColorTextOut, kBlack, true);
        if (s.icon) b.SetIcon(s.icon);
        else b.SetBitmaps(s.bitmapIn, s.transparent, s.bitmapOut, s.transparent);
        b.SetAlign(CIconButton::kAlignHorz);
        // The string table holds "status prompt\ntooltip" for each command.
        const std::string text = CStringTable::App().Get(s.id);
        // Without a newline, substr takes the whole text as the status prompt and no tooltip is
        // set.
        const std::size_t nl = text.find('\n');
        b.setStatusTip(QString::fromStdString(text.substr(0, nl)));
        if (nl != std::string::npos) b.setToolTip(QString::fromStdString(text.substr(nl + 1)));
    }
    m_bWasFloating = isFloating() ? 1 : 0;
    return true;
}

CShadedButton* CNVDlgBar::GetButton(int id)
{
    for (int k = 0; k < kButtonCount; ++k)
        if (kButtonIds[k] == id) return &m_btn[k];
    return nullptr;
}

// Acts on the change from floating to docked alone. isVisibleTo, unlike isVisible, also counts the
// bar as shown while the main window itself is still hidden.
void CNVDlgBar::OnTopLevelChanged(bool floating)
{
    // Docked again: the switch says what the user sees.
    if (m_bWasFloating && !floating) m_env.m_bShowPrimaryToolbar = isVisibleTo(parentWidget()) ? 1 : 0;
    m_bWasFloating = floating ? 1 : 0;
}

void CNVDlgBar::closeEvent(QCloseEvent* event)
{
    // The base class goes first because it may refuse the close, and the test below needs its
    // answer.
    CDialogBar::closeEvent(event);
    // The floating bar's close box hides it: the switch follows.
    if (event->isAccepted() && isFloating()) m_env.m_bShowPrimaryToolbar = 0;
}

void CNVDlgBar::OnViewActionTriggered(bool checked)
{
    // The main window's bar menu shows or hides the bar.
    m_env.m_bShowPrimaryToolbar = checked ? 1 : 0;
}
