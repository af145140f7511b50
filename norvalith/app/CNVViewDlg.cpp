#include "CNVViewDlg.h"

#include "CAppResources.h"
#include "CCommandRouter.h"
#include "CFormBuilder.h"
#include "CNVDoc.h"
#include "CStringTable.h"
#include "NVLevelsCtrlIds.h"
#include "NvComHost.h"
#include "NvFormat.h"
#include "NvPanelStrings.h"
#include "NvRound.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace {

// A track bar with its number box, reset button and label, and the
// parameter the box stores (a whole number, or a float for power and speed).
struct CSliderRow {
    int label, track, reset, box;
    int low, high;
    int maxChars;   // 0: the box is read-only
    std::int32_t CParameterSet::*pInt;
    float CParameterSet::*pFloat;
};

const CSliderRow kRows[] = {
    {5508, 1100, 1085, 1009, 0, 100, 3, &CParameterSet::m_nExtent, nullptr},
    {5509, 1101, 1086, 1010, -100, 100, 4, &CParameterSet::m_nStrength, nullptr},
    {5510, 1102, 1087, 1011, -100, 100, 4, &CParameterSet::m_nEdDensity, nullptr},
    {5511, 1103, 1088, 1012, 0, 100, 3, &CParameterSet::m_nNoiseGain, nullptr},
    {5512, 1104, 1089, 1031, 0, 100, 3, &CParameterSet::m_nScreenMix, nullptr},
    {5513, 1105, 1090, 1032, 0, 255, 3, &CParameterSet::m_nThreshold, nullptr},
    {5526, 1106, 1091, 1019, 0, 100, 0, nullptr, &CParameterSet::m_fPowerPercent},
    {5527, 1107, 1092, 1021, 0, 100, 0, nullptr, &CParameterSet::m_fSpeedPercent},
};

const CSliderRow* RowOfBox(int box)
{
    for (const CSliderRow& r : kRows)
        if (r.box == box) return &r;
    return nullptr;
}

const CSliderRow* RowOfTrack(int track)
{
    for (const CSliderRow& r : kRows)
        if (r.track == track) return &r;
    return nullptr;
}

const CSliderRow* RowOfReset(int reset)
{
    for (const CSliderRow& r : kRows)
        if (r.reset == reset) return &r;
    return nullptr;
}

constexpr NvColorRef kViewTeal = NvRgb(0, 128, 128);
constexpr NvColorRef kPreviewShade = NvRgb(0, 128, 170);
constexpr NvColorRef kPreviewHoverText = NvRgb(0, 0, 250);
constexpr NvColorRef kViewBlack = NvRgb(0, 0, 0);
// The tip of the hand's finger in the Preview button's cursor.
constexpr int kPreviewCursorHotX = 5;
constexpr int kPreviewCursorHotY = 0;
constexpr int kIdleIntervalMs = 250;

// The step switches and what each stores.
struct CStepSwitch {
    int id;
    std::int32_t CParameterSet::*field;
};
const CStepSwitch kSwitches[] = {
    {1601, &CParameterSet::m_bGrayAdjust},   {1602, &CParameterSet::m_bEnhanceEdges},
    {1603, &CParameterSet::m_bApplyScreen},  {1604, &CParameterSet::m_bApplyThreshold},
    {1605, &CParameterSet::m_nReversePolarity}, {1606, &CParameterSet::m_bMirror},
    {1607, &CParameterSet::m_bSimulation},
};
constexpr int kApplyThreshold = 1604;
constexpr int kReversePolarity = 1605;
constexpr int kMirror = 1606;
constexpr int kSimulation = 1607;

constexpr int kAutoPreview = 1005;
constexpr int kShowMirror = 1006;
constexpr int kShowProgress = 1007;
constexpr int kPower = 1023;
constexpr int kSpeed = 1024;
constexpr int kImport = 1000;
constexpr int kExport = 1001;
constexpr int kPreview = 1002;
constexpr int kResetToSession = 1081;
constexpr int kRestore = 1082;
constexpr int kResetToMaterial = 1083;
constexpr int kFirstReset = 1085;
constexpr int kAutoLevels = 1093;
constexpr int kBlackBox = 1018;
constexpr int kGammaBox = 1017;
constexpr int kWhiteBox = 1034;
constexpr int kMachineDpiBox = 1033;
constexpr int kImageDpiBox = 1020;

bool IsOn(const CParameterSet& p, const CStepSwitch& s)
{
    // Reverse polarity is on only at 1; every other switch when non-zero.
    return s.id == kReversePolarity ? p.*s.field == 1 : p.*s.field != 0;
}

bool IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

}  // namespace

// --- template ---------------------------------------------------------------------

CDialogTemplate CNVViewDlg::MakeTemplate()
{
    using namespace NvStyle;
    constexpr std::uint32_t group = Child | Visible | ButtonGroupBox;
    constexpr std::uint32_t stepSwitch = Child | Visible | TabStop | ButtonAutoCheckBox | ButtonPushLike | ButtonBitmap;
    constexpr std::uint32_t reset = Child | Visible | TabStop | ButtonPush | ButtonBitmap;
    constexpr std::uint32_t label = Child | Visible | StaticLeft;
    constexpr std::uint32_t numberBox = Child | Visible | TabStop | Border | EditCenter | EditAutoHScroll;
    constexpr std::uint32_t readOnlyBox = Child | Visible | Border | EditCenter | EditReadOnly | EditAutoHScroll;
    constexpr std::uint32_t track = Child | Visible | TabStop | TrackNoTicks | TrackTicksBoth;
    constexpr std::uint32_t checkBox = Child | Visible | TabStop | ButtonAutoCheckBox;
    constexpr std::uint32_t push = Child | Visible | TabStop | ButtonPush;
    constexpr std::uint32_t radio = Child | Visible | ButtonAutoRadio;

    CDialogTemplate t;
    t.id = kTemplateId;
    t.cx = 597;
    t.cy = 151;
    t.fontName = "MS Sans Serif";
    t.fontPointSize = 8;
    t.style = Child | DialogSetFont | DialogControl;
    auto& items = t.items;

    // Adjust Grayshade: the levels control with its three level boxes.
    items.push_back({5500, "BUTTON", "Adjust Grayshade", 7, 4, 199, 144, group, 0});
    items.push_back({1601, "BUTTON", "", 3, 4, 9, 9, stepSwitch, 0});
    items.push_back({kAutoLevels, "BUTTON", "", 19, 3, 11, 11, reset, 0});
    items.push_back({kLevelsId, NVLEVELSCTRL_CLSID_TEXT, "", 9, 20, 188, 113, Child | Visible | TabStop, 0});
    items.push_back({5505, "STATIC", "Black:", 9, 134, 25, 10, label, 0});
    items.push_back({kBlackBox, "EDIT", "", 38, 132, 25, 12, readOnlyBox, 0});
    items.push_back({5506, "STATIC", "Gamma:", 68, 134, 31, 10, label, 0});
    items.push_back({kGammaBox, "EDIT", "", 104, 132, 34, 12, readOnlyBox, 0});
    items.push_back({5507, "STATIC", "White:", 140, 134, 26, 10, label, 0});
    items.push_back({kWhiteBox, "EDIT", "", 172, 132, 25, 12, readOnlyBox, 0});

    // The six track-bar rows of the middle column, in their groups. A label
    // ends two units short of its bar, so that its longest text ("ED
    // Density", "Threshold") keeps clear of the bar.
    auto sliderRow = [&](const CSliderRow& r, const char* text, int y, int labelX, int labelY, int labelHeight,
                         bool percent) {
        items.push_back({r.label, "STATIC", text, labelX, labelY, 255 - labelX, labelHeight, label, 0});
        items.push_back({r.track, "msctls_trackbar32", "", 257, y, 83, 12, track, 0});
        items.push_back({r.reset, "BUTTON", "", 340, y, 11, 11, reset, 0});
        items.push_back({r.box, "EDIT", "", 351, y, 25, 12, numberBox, 0});
        if (percent) items.push_back({-1, "STATIC", "%", 377, y + 2, 8, 9, label, 0});
    };
    items.push_back({5501, "BUTTON", "Enhance Edges", 213, 4, 175, 45, group, 0});
    items.push_back({1602, "BUTTON", "", 209, 4, 9, 9, stepSwitch, 0});
    sliderRow(kRows[0], "Extent:", 15, 217, 17, 9, true);
    sliderRow(kRows[1], "Strength:", 31, 217, 33, 9, true);
    items.push_back({5502, "BUTTON", "Apply Screen", 213, 52, 175, 46, group, 0});
    items.push_back({1603, "BUTTON", "", 209, 52, 9, 9, stepSwitch, 0});
    sliderRow(kRows[2], "ED Density:", 63, 217, 65, 9, false);
    sliderRow(kRows[3], "Noise Gain:", 79, 217, 81, 9, true);
    items.push_back({5503, "BUTTON", "Apply Threshold", 213, 102, 175, 46, group, 0});
    sliderRow(kRows[4], "Screen:", 113, 222, 115, 9, true);
    sliderRow(kRows[5], "Threshold Level:", 129, 222, 127, 18, false);
    items.push_back({kApplyThreshold, "BUTTON", "", 209, 129, 9, 9, stepSwitch, 0});

    // Other Parameters.
    items.push_back({5504, "BUTTON", "Other Parameters", 394, 4, 200, 94, group, 0});
    items.push_back({5514, "STATIC", "Reverse Polarity:", 413, 15, 72, 9, label, 0});
    items.push_back({kReversePolarity, "BUTTON", "", 399, 14, 11, 9, stepSwitch, 0});
    items.push_back({5515, "STATIC", "Mirror Image:", 413, 27, 72, 9, label, 0});
    items.push_back({kMirror, "BUTTON", "", 399, 26, 11, 9, stepSwitch, 0});
    items.push_back({5516, "STATIC", "Simulation:", 413, 39, 72, 9, label, 0});
    items.push_back({kSimulation, "BUTTON", "", 399, 38, 11, 9, stepSwitch, 0});
    items.push_back({kShowProgress, "BUTTON", "Progress On", 398, 53, 58, 12, checkBox, 0});
    items.push_back({kAutoPreview, "BUTTON", "Auto Preview", 398, 65, 59, 11, checkBox, 0});
    items.push_back({kExport, "BUTTON", "Export", 398, 82, 29, 10, push, 0});
    items.push_back({kImport, "BUTTON", "Import", 432, 82, 29, 10, push, 0});
    items.push_back({5517, "STATIC", "Machine DPI:", 502, 17, 50, 9, label, 0});
    items.push_back({kMachineDpiBox, "EDIT", "", 553, 15, 32, 12, readOnlyBox, 0});
    items.push_back({5518, "STATIC", "Image DPI:", 502, 30, 50, 9, label, 0});
    items.push_back({kImageDpiBox, "EDIT", "", 553, 28, 32, 12, readOnlyBox, 0});
    items.push_back({kRestore, "BUTTON", "Restore", 528, 49, 60, 13, push, 0});
    items.push_back({kResetToMaterial, "BUTTON", "Reset to Material", 528, 65, 60, 13, push, 0});
    items.push_back({kResetToSession, "BUTTON", "Reset to Session", 528, 81, 60, 13, push, 0});

    // Power and speed, and the choice of which the machine fit keeps at its
    // maximum.
    items.push_back({5526, "STATIC", "Power:", 396, 104, 23, 9, label, 0});
    items.push_back({kRows[6].track, "msctls_trackbar32", "", 419, 103, 84, 12, track, 0});
    items.push_back({kRows[6].reset, "BUTTON", "", 503, 102, 11, 11, reset, 0});
    items.push_back({kRows[6].box, "EDIT", "", 513, 102, 23, 12, readOnlyBox, 0});
    items.push_back({-1, "STATIC", "%", 538, 104, 8, 9, label, 0});
    items.push_back({5527, "STATIC", "Speed:", 395, 117, 24, 9, label, 0});
    items.push_back({kRows[7].track, "msctls_trackbar32", "", 419, 116, 84, 12, track, 0});
    items.push_back({kRows[7].reset, "BUTTON", "", 503, 115, 11, 11, reset, 0});
    items.push_back({kRows[7].box, "EDIT", "", 513, 115, 23, 12, readOnlyBox, 0});
    items.push_back({-1, "STATIC", "%", 538, 117, 8, 9, label, 0});
    items.push_back({kShowMirror, "BUTTON", "Show Mirror", 567, 106, 30, 11, Child | TabStop | ButtonAutoCheckBox, 0});
    items.push_back({-1, "BUTTON", "", 394, 129, 144, 19, group, 0});
    items.push_back({5528, "STATIC", "Maximize:", 397, 137, 42, 9, label, 0});
    items.push_back({kSpeed, "BUTTON", "Speed", 441, 137, 37, 9, radio | Group | TabStop, 0});
    items.push_back({kPower, "BUTTON", "Power", 492, 137, 35, 9, radio, 0});
    items.push_back({kPreview, "BUTTON", "Preview", 554, 133, 39, 15, push, 0});
    return t;
}

// --- life ---------------------------------------------------------------------------

CNVViewDlg::CNVViewDlg(QWidget* parent) : CSessionView(kTemplateId, parent)
{
    NvAddPanelStrings();
    // Control 2000 comes from the component layer.
    NvEnableControlContainer();
    CFormBuilder::Options options;
    options.setCaption = false;
    options.fixedSize = false;
    // The form scrolls within the panel where the session window is smaller
    // than the form (a small screen), so every control can be reached.
    m_pPage = CreateFormPage();
    CFormBuilder::Build(MakeTemplate(), m_pPage, options);
    resize(m_pPage->size());
    MoveGroupTitles();
    BindLevelsControl();
    ConnectControls();

    m_pIdleTimer = new QTimer(this);
    m_pIdleTimer->setInterval(kIdleIntervalMs);
    connect(m_pIdleTimer, &QTimer::timeout, this, [this] {
        if (isVisible()) OnIdleUpdateCmdUI();
    });
    m_pIdleTimer->start();
    // The panel's pre-translation sees the events of all its controls,
    // the levels control's among them.
    qApp->installEventFilter(this);
}

CNVViewDlg::~CNVViewDlg()
{
    if (qApp) qApp->removeEventFilter(this);
    // A box losing the focus as the panel goes reaches the panel no more.
    for (const CSliderRow& r : kRows)
        if (QWidget* e = GetDlgItem(r.box)) disconnect(e, nullptr, this, nullptr);
}

QWidget* CNVViewDlg::GetDlgItem(int id) const { return CFormBuilder::FindItem(m_pPage, id); }

void CNVViewDlg::MoveGroupTitles()
{
    // The step switch sits on the left end of its group's frame (and the
    // histogram's reset button beside it): the title starts after them.
    // Apply Threshold's switch sits by its Threshold row instead.
    for (int id : {5500, 5501, 5502}) {
        QWidget* group = GetDlgItem(id);
        const int last = id == 5500 ? kAutoLevels : id - 5500 + 1601;
        QWidget* after = GetDlgItem(last);
        if (!group || !after) continue;
        const int left = std::max(0, after->geometry().right() + 3 - group->x());
        group->setStyleSheet(QStringLiteral("QGroupBox::title { subcontrol-origin: margin; left: %1px; }").arg(left));
    }
}

void CNVViewDlg::BindLevelsControl()
{
    if (m_levels.SubclassDlgItem(kLevelsId, m_pPage)) {
        m_levels.OnSliderMoved([this](double value, std::int32_t pixel, std::uint16_t index) {
            OnSliderMoved(value, pixel, index);
        });
        return;
    }
    // No control: an empty frame keeps its place.
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    CFormBuilder::ReplaceItem(m_pPage, kLevelsId, frame);
}

void CNVViewDlg::ConnectControls()
{
    for (const CSliderRow& r : kRows) {
        const int box = r.box, trackId = r.track;
        if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(box))) {
            connect(e, &QLineEdit::textChanged, this, [this, box] { OnBoxChanged(box); });
            // Enter, or leaving the box: it shows the value it stored.
            connect(e, &QLineEdit::editingFinished, this, [this, box] { OnBoxEditingFinished(box); });
        }
        // Programmatic moves are made with the bar's signals blocked, so
        // this is the user scrolling.
        if (auto* s = qobject_cast<QSlider*>(GetDlgItem(trackId)))
            connect(s, &QSlider::valueChanged, this, [this, trackId] { OnHScroll(trackId, 5); });
    }
    if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(kMachineDpiBox)))
        connect(e, &QLineEdit::textChanged, this, [this] { OnMachineDpiChanged(); });
    for (const CStepSwitch& s : kSwitches) {
        const int id = s.id;
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(b, &QAbstractButton::clicked, this, [this, id] { OnStepSwitch(id); });
    }
    for (int id : {kAutoPreview, kShowMirror, kShowProgress})
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(b, &QAbstractButton::clicked, this, [this, id] { OnOptionBox(id); });
    for (int id : {kPower, kSpeed})
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(b, &QAbstractButton::clicked, this, [this] { OnMaximizeChoice(); });
    for (int id : {kImport, kExport})
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(b, &QAbstractButton::clicked, this, [this, id] { OnSessionCommand(id); });
    const std::pair<int, void (CNVViewDlg::*)()> buttons[] = {
        {kRestore, &CNVViewDlg::OnRestore},
        {kResetToMaterial, &CNVViewDlg::OnResetToMaterial},
        {kResetToSession, &CNVViewDlg::OnResetToSession},
    };
    for (const auto& [id, handler] : buttons)
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id))) connect(b, &QAbstractButton::clicked, this, handler);
}

// --- initial update ---------------------------------------------------------------------

void CNVViewDlg::OnInitialUpdate()
{
    if (!m_bSetUp) {
        m_bSetUp = true;
        SetUpControls();
    }
    CView::OnInitialUpdate();
}

void CNVViewDlg::SetUpControls()
{
    m_bmpOn = CAppResources::LoadBitmap(kBitmapOn);
    m_bmpOff = CAppResources::LoadBitmap(kBitmapOff);

    for (int k = 0; k < 9; ++k) {
        CIconButton& b = m_reset[k];
        const int id = kFirstReset + k;
        if (!b.SubclassDlgItem(id, m_pPage)) continue;
        b.SetBitmaps(kBitmapReset, kViewTeal);
        b.SetTooltipText(NvPanelIds::TipReset, true);
        connect(&b, &QAbstractButton::clicked, this, [this, id] { OnResetButton(id); });
    }

    // Tooltips.
    const std::string turnOnOff = CStringTable::App().Get(NvPanelIds::TipTurnOnOff);
    for (const CStepSwitch& s : kSwitches)
        if (QWidget* w = GetDlgItem(s.id)) w->setToolTip(QString::fromStdString(turnOnOff));
    const std::pair<int, int> tips[] = {
        {kRestore, NvPanelIds::TipRestore},          {kResetToMaterial, NvPanelIds::TipResetToMaterial},
        {kResetToSession, NvPanelIds::TipResetToSession}, {kImport, NvPanelIds::TipImport},
        {kExport, NvPanelIds::TipExport},
    };
    for (const auto& [id, text] : tips)
        if (QWidget* w = GetDlgItem(id)) w->setToolTip(QString::fromStdString(CStringTable::App().Get(text)));

    // Preview: a shaded button with its own cursor.
    if (m_preview.SubclassDlgItem(kPreview, m_pPage)) {
        m_preview.SetShade(CShadedButton::kShadeSoftBump, 8, 10, 10, kPreviewShade);
        m_preview.SetColor(CIconButton::kColorTextIn, kPreviewHoverText, true);
        m_preview.SetColor(CIconButton::kColorTextOut, kViewBlack, true);
        QCursor cursor;
        if (CAppResources::LoadCursor(kCursorPreview, kPreviewCursorHotX, kPreviewCursorHotY, cursor))
            m_preview.SetBtnCursor(&cursor);
        m_preview.SetAlign(CIconButton::kAlignHorz);
        connect(&m_preview, &QAbstractButton::clicked, this, [this] { OnSessionCommand(kPreview); });
    }

    for (const CSliderRow& r : kRows) {
        if (r.maxChars > 0)
            if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(r.box))) e->setMaxLength(r.maxChars);
        if (auto* s = qobject_cast<QSlider*>(GetDlgItem(r.track))) {
            const QSignalBlocker block(s);
            s->setRange(r.low, r.high);
            s->setSingleStep(10);
            s->setPageStep(10);
        }
    }
    for (const CStepSwitch& s : kSwitches)
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(s.id))) b->setIconSize(QSize(10, 10));
}

// --- control helpers -----------------------------------------------------------------------

void CNVViewDlg::SetItemText(int id, const std::string& text)
{
    if (QWidget* w = GetDlgItem(id)) {
        const QSignalBlocker block(w);
        CFormBuilder::SetItemText(w, text);
    }
}

std::string CNVViewDlg::GetItemText(int id) const { return CFormBuilder::GetItemText(GetDlgItem(id)); }

void CNVViewDlg::SetBoxText(int id, const std::string& text)
{
    SetItemText(id, text);
    if (id == kMachineDpiBox) OnMachineDpiChanged();
    else if (RowOfBox(id)) OnBoxChanged(id);
}

void CNVViewDlg::SetCheck(int id, bool checked)
{
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
        const QSignalBlocker block(b);
        b->setChecked(checked);
    }
}

void CNVViewDlg::SetTrackPos(int id, int pos)
{
    // Drawn at the window's next paint: the panel is updated while its
    // session window is laid out (every size change), and a paint on the
    // spot would draw the window halfway through the layout, leaving what
    // is laid out after it undrawn.
    if (auto* s = qobject_cast<QSlider*>(GetDlgItem(id))) {
        const QSignalBlocker block(s);
        s->setValue(pos);
        s->update();
    }
}

void CNVViewDlg::ShowSwitchBitmap(int id)
{
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (!b) return;
    const QImage& picture = b->isChecked() ? m_bmpOn : m_bmpOff;
    b->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
}

// --- update ----------------------------------------------------------------------------------

void CNVViewDlg::OnUpdate(CView* /*sender*/, long /*hint*/, void* /*object*/)
{
    CNVDoc* doc = GetNVDoc();
    if (!doc) return;
    CParameterSet& p = doc->m_params;

    // Check states.
    for (const CStepSwitch& s : kSwitches) SetCheck(s.id, IsOn(p, s));
    SetCheck(kAutoPreview, doc->m_bAutoPreview != 0);
    SetCheck(kShowMirror, doc->m_bShowMirror != 0);
    SetCheck(kShowProgress, doc->m_bShowProgress != 0);
    SetCheck(doc->m_bMaximizePower ? kPower : kSpeed, true);

    // The six number boxes (their handlers store what they show).
    m_bUpdating = 1;
    for (int k = 0; k < 6; ++k) SetBoxText(kRows[k].box, NvFormat("%d", p.*kRows[k].pInt));
    m_bUpdating = 0;

    // The eight track bars; power and speed truncated.
    for (int k = 0; k < 6; ++k) SetTrackPos(kRows[k].track, p.*kRows[k].pInt);
    SetTrackPos(kRows[6].track, TruncToInt(p.m_fPowerPercent));
    SetTrackPos(kRows[7].track, TruncToInt(p.m_fSpeedPercent));

    SetItemText(kBlackBox, NvFormat("%d", p.m_nBlack));
    SetItemText(kGammaBox, NvFormat("%1.3f", static_cast<double>(p.m_fGamma)));
    SetItemText(kWhiteBox, NvFormat("%d", p.m_nWhite));

    // Power and speed as whole percentages: their boxes store what they
    // show, so the set keeps the whole numbers.
    m_bUpdating = 1;
    SetBoxText(kRows[6].box, NvFormat("%1.0f", static_cast<double>(p.m_fPowerPercent)));
    SetBoxText(kRows[7].box, NvFormat("%1.0f", static_cast<double>(p.m_fSpeedPercent)));
    SetBoxText(kMachineDpiBox, NvFormat("%1.0f", static_cast<double>(p.m_fMachineDpi)));
    SetBoxText(kImageDpiBox, NvFormat("%1.0f", static_cast<double>(p.m_fImageDpi)));
    m_bUpdating = 0;

    // Texts from the string table.
    const CStringTable& texts = CStringTable::App();
    for (int id = NvPanelIds::FirstLabel; id <= NvPanelIds::LastLabel; ++id) SetItemText(id, texts.Get(id));
    const std::pair<int, int> captions[] = {
        {kShowProgress, NvPanelIds::ProgressOn}, {kAutoPreview, NvPanelIds::AutoPreview},
        {kExport, NvPanelIds::Export},           {kImport, NvPanelIds::Import},
        {kRestore, NvPanelIds::Restore},         {kResetToMaterial, NvPanelIds::ResetToMaterial},
        {kResetToSession, NvPanelIds::ResetToSession}, {NvPanelIds::PowerLabel, NvPanelIds::PowerLabel},
        {NvPanelIds::SpeedLabel, NvPanelIds::SpeedLabel}, {NvPanelIds::MaximizeLabel, NvPanelIds::MaximizeLabel},
        {kSpeed, NvPanelIds::MaximizeSpeed},     {kPower, NvPanelIds::MaximizePower},
        {kPreview, NvPanelIds::Preview},
    };
    for (const auto& [id, text] : captions) SetItemText(id, texts.Get(text));

    for (const CStepSwitch& s : kSwitches) ShowSwitchBitmap(s.id);

    // The levels control: data first (it places the level sliders anew),
    // then the levels, the zoom slider's pixel, and one repaint.
    static_assert(sizeof(doc->m_histogram.m_anEntry) == 256 * sizeof(std::uint32_t));
    m_levels.SetDataUI(reinterpret_cast<const std::uint32_t*>(doc->m_histogram.m_anEntry), 256);
    m_levels.SetSliders(p.m_nBlack, p.m_nMid, p.m_nWhite);
    m_levels.SetSlider(doc->m_panes.m_nZoomSliderPos, NVLC_SLIDER_ZOOM);
    m_levels.Refresh();

    update();
}

// --- handlers ---------------------------------------------------------------------------------

void CNVViewDlg::OnBoxChanged(int box)
{
    CNVDoc* doc = GetNVDoc();
    const CSliderRow* r = RowOfBox(box);
    if (!doc || !r) return;
    // Leading digits after an optional sign; no digits give 0. While the
    // panel writes its boxes the number is taken as it stands; typed, it is
    // kept within the bar's range and the bar follows. The box keeps what
    // was typed.
    int v = NvAtoi(GetItemText(box));
    if (!m_bUpdating) {
        v = ClampInt(v, r->low, r->high);
        SetTrackPos(r->track, v);
    }
    if (r->pInt) doc->m_params.*r->pInt = v;
    else doc->m_params.*r->pFloat = static_cast<float>(v);
}

void CNVViewDlg::OnBoxEditingFinished(int box)
{
    CNVDoc* doc = GetNVDoc();
    const CSliderRow* r = RowOfBox(box);
    if (!doc || !r || !r->pInt) return;
    const std::string shown = NvFormat("%d", doc->m_params.*r->pInt);
    if (GetItemText(box) == shown) return;
    m_bUpdating = 1;
    SetBoxText(box, shown);
    m_bUpdating = 0;
}

void CNVViewDlg::OnMachineDpiChanged()
{
    CNVDoc* doc = GetNVDoc();
    if (!doc || m_bUpdating) return;
    doc->m_params.m_fMachineDpi = static_cast<float>(NvAtof(GetItemText(kMachineDpiBox)));
}

void CNVViewDlg::OnHScroll(int track, int code)
{
    const CSliderRow* r = RowOfTrack(track);
    auto* s = r ? qobject_cast<QSlider*>(GetDlgItem(track)) : nullptr;
    if (!s) return;
    m_bUpdating = 1;
    SetBoxText(r->box, NvFormat("%d", s->value()));
    m_bUpdating = 0;
    if (code == kEndTrack) PreviewIfAuto();
}

void CNVViewDlg::OnStepSwitch(int id)
{
    CNVDoc* doc = GetNVDoc();
    auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (!doc || !b) return;
    const bool on = b->isChecked();
    for (const CStepSwitch& s : kSwitches)
        if (s.id == id) doc->m_params.*s.field = on ? 1 : 0;
    ShowSwitchBitmap(id);
    b->update();
    // The simulation burns the one-bit result: no threshold, no simulation.
    if (id == kApplyThreshold && !on) {
        doc->m_params.m_bSimulation = 0;
        SetCheck(kSimulation, false);
        ShowSwitchBitmap(kSimulation);
    }
    if (id == kSimulation && on) {
        doc->m_params.m_bApplyThreshold = 1;
        SetCheck(kApplyThreshold, true);
        ShowSwitchBitmap(kApplyThreshold);
    }
    // Mirroring changes only how the result is laid on the material.
    if (id != kMirror) PreviewIfAuto();
}

void CNVViewDlg::OnOptionBox(int id)
{
    CNVDoc* doc = GetNVDoc();
    if (!doc) return;
    int* option = id == kAutoPreview ? &doc->m_bAutoPreview
                  : id == kShowMirror ? &doc->m_bShowMirror
                  : id == kShowProgress ? &doc->m_bShowProgress
                                        : nullptr;
    if (!option) return;
    *option = *option ? 0 : 1;
    SetCheck(id, *option != 0);
}

void CNVViewDlg::OnMaximizeChoice()
{
    CNVDoc* doc = GetNVDoc();
    auto* power = qobject_cast<QAbstractButton*>(GetDlgItem(kPower));
    if (!doc || !power) return;
    doc->m_bMaximizePower = power->isChecked() ? 1 : 0;
    doc->RefreshViews();
    PreviewIfAuto();
}

void CNVViewDlg::OnResetButton(int id)
{
    CNVDoc* doc = GetNVDoc();
    if (!doc) return;
    if (id == kAutoLevels) {
        // Black and white from the histogram again, mid from the gamma.
        doc->ApplyAutoLevels(true);
    } else if (const CSliderRow* r = RowOfReset(id)) {
        if (r->pInt) doc->m_params.*r->pInt = doc->m_savedParams.*r->pInt;
        else doc->m_params.*r->pFloat = doc->m_savedParams.*r->pFloat;
        doc->RefreshViews();
    } else {
        return;
    }
    PreviewIfAuto();
}

void CNVViewDlg::OnRestore()
{
    CNVDoc* doc = GetNVDoc();
    if (!doc) return;
    doc->m_params = doc->m_savedParams;
    doc->ApplyAutoLevels(false);
    doc->RefreshViews();
    PreviewIfAuto();
}

void CNVViewDlg::OnResetToMaterial()
{
    CNVDoc* doc = GetNVDoc();
    if (!doc) return;
    doc->ApplyMaterial(true);
    PreviewIfAuto();
}

void CNVViewDlg::OnResetToSession()
{
    CNVDoc* doc = GetNVDoc();
    if (!doc) return;
    doc->RestoreSavedParameters();
    PreviewIfAuto();
}

void CNVViewDlg::OnSessionCommand(int id)
{
    // Preview, Import and Export are the session's commands, with the
    // session's rules for when they can run.
    CCommandRouter router;
    router.SetRoute(CCommandRoute{this, GetNVDoc(), nullptr, nullptr});
    router.Execute(id);
}

void CNVViewDlg::OnSliderMoved(double value, std::int32_t pixel, std::uint16_t index)
{
    CNVDoc* doc = GetNVDoc();
    if (doc && index == NVLC_SLIDER_ZOOM) {
        // Only the histogram's display zoom; the session keeps it.
        doc->m_panes.m_nZoomSliderPos = pixel;
    } else if (doc && index <= NVLC_SLIDER_WHITE) {
        CParameterSet& p = doc->m_params;
        int black = NvAtoi(GetItemText(kBlackBox));
        int white = NvAtoi(GetItemText(kWhiteBox));
        int mid = p.m_nMid;
        // The control reports a value a little outside the levels at its
        // ends (and more so on a wide control): a level stays in 0..255.
        const int level = ClampInt(TruncToInt(value), 0, 255);
        if (index == NVLC_SLIDER_MID) {
            mid = level;
            // Without room between black and white the gamma stays.
            if (white > black) p.m_fGamma = static_cast<float>(GammaFromMidpoint(black, mid, white));
        } else {
            (index == NVLC_SLIDER_BLACK ? black : white) = level;
            mid = MidpointFromGamma(p.m_fGamma, black, white);
            m_levels.SetSliderPos(mid, NVLC_SLIDER_MID);
        }
        p.m_nBlack = black;
        p.m_nMid = mid;
        p.m_nWhite = white;
        SetItemText(kBlackBox, NvFormat("%d", black));
        SetItemText(kGammaBox, NvFormat("%1.3f", static_cast<double>(p.m_fGamma)));
        SetItemText(kWhiteBox, NvFormat("%d", white));
    }
    m_nLastSlider = index;
}

void CNVViewDlg::SendPanelCommand(int id)
{
    if (id == kAutoPreview || id == kShowMirror || id == kShowProgress) OnOptionBox(id);
}

void CNVViewDlg::CheckPanelButton(int id, int checked)
{
    if (id == kPower || id == kSpeed) SetCheck(id, checked != 0);
}

void CNVViewDlg::OnIdleUpdateCmdUI()
{
    const CCommandRoute route{this, GetNVDoc(), nullptr, nullptr};
    const auto children = m_pPage->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        int id = 0;
        if (!CFormBuilder::ItemId(w, id) || id <= 0) continue;
        CCmdUI ui(id);
        if (CCommandRouter::Route(route, id, &ui) && ui.EnableChanged()) w->setEnabled(ui.IsEnabled());
    }
}

void CNVViewDlg::RunPreview()
{
    if (CNVDoc* doc = GetNVDoc()) doc->OnPreview();
}

void CNVViewDlg::PreviewIfAuto()
{
    CNVDoc* doc = GetNVDoc();
    if (doc && doc->m_bAutoPreview) RunPreview();
}

// --- pre-translation ------------------------------------------------------------------------

bool CNVViewDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonRelease && type != QEvent::KeyRelease && type != QEvent::Wheel) return false;
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w != this && !isAncestorOf(w)) return false;
    int id = 0;
    const CSliderRow* track = CFormBuilder::ItemId(w, id) ? RowOfTrack(id) : nullptr;
    if (track && !qobject_cast<QSlider*>(w)) track = nullptr;

    if (type == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        // A level slider let go: one preview for the whole drag.
        const int dragged = m_nLastSlider;
        m_nLastSlider = -1;
        if (dragged >= NVLC_SLIDER_BLACK && dragged <= NVLC_SLIDER_WHITE) PreviewIfAuto();
        // A track bar let go ends its tracking.
        if (track) OnHScroll(track->track, kEndTrack);
        return false;
    }
    if (type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat()) return false;
        // A key event goes first to the focus widget, then up its parents
        // while they pass it on: act once, on its first receiver.
        QWidget* first = QApplication::focusWidget();
        if (w != (first ? first : w->window())) return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) RunPreview();
        else if (track && IsNavigationKey(key->key())) OnHScroll(track->track, kEndTrack);
        return false;
    }
    // A wheel step on a track bar moves it and ends its tracking once the
    // bar has moved.
    if (track) {
        const int trackId = track->track;
        QTimer::singleShot(0, this, [this, trackId] { OnHScroll(trackId, kEndTrack); });
    }
    return false;
}
