/*
 * Builds the controls of the stage strip and the five stage panels, connects their events, and
 * lets three helpers act on them. CStageStrip, CParameterBars and CProcessHistogram receive the
 * events and reach back to the controls, the engine and the process run through the host
 * interfaces implemented here. Controls are looked up by name, so AddControls has to run before
 * the rest, on a form that already holds picFunctions and pnlP(1) to pnlP(5). The current panel
 * and the pattern parameters are kept in the engine, not here.
 */
#include "ProcessPanels.h"

#include "CEngineState.h"
#include "CForm.h"
#include "CFormLabel.h"
#include "CFormLayout.h"
#include "CFormScrollBar.h"
#include "CPictureBox.h"
#include "CPreviewPipeline.h"
#include "CSSCheck.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "FormsScreen.h"
#include "Nv2Screens.h"
#include "Nv2Strings.h"
#include "NvMessageBox.h"

#include <QComboBox>

#include <string>

namespace nv2 {

namespace {

// Indexed by stage number, 1 to 5. Entry 0 is a null name, so a stage of 0 must not reach
// StageChecked or SetStageChecked, which do not test for it.
constexpr const char* kStageCheck[6] = {nullptr, "chkGray", "chkSharp", "chkScreen", "chkThresh", "chkEngrave"};

// The strip inside picFunctions (14955 x 1155 twips): seven buttons with a
// state label on the five stage buttons, and the colour legend at the right.
constexpr float kButtonLeft = 180, kButtonTop = 120, kButtonWidth = 1635, kButtonHeight = 555, kButtonGap = 330;

const CFormControlSpec kStripLegend[] = {
    {.name = "pnlOff", .kind = FormCtl::Panel3D, .parent = "picFunctions", .left = 13740, .top = 150, .width = 255,
     .height = 255, .help = 3511, .backColor = kStageOffColor},
    {.name = "Label6", .kind = FormCtl::Label, .parent = "picFunctions", .left = 14070, .top = 165, .width = 795,
     .height = 240, .textId = Nv2Ids::ProcLegendOff, .fontSize = 8.25f},
    {.name = "pnlCalibrationMode", .kind = FormCtl::Panel3D, .parent = "picFunctions", .left = 13740, .top = 540,
     .width = 255, .height = 255, .help = 3512, .backColor = kStageOnColor},
    {.name = "Label7", .kind = FormCtl::Label, .parent = "picFunctions", .left = 14070, .top = 555, .width = 795,
     .height = 240, .textId = Nv2Ids::ProcLegendOn, .fontSize = 8.25f},
};

// The panels' own controls besides the bar rows (pnlP is 7335 x 2715 twips,
// its caption along the top).
const CFormControlSpec kPanelControls[] = {
    {.name = "chkSharp", .kind = FormCtl::Check3D, .parent = "pnlP", .parentIndex = 2, .left = 6300, .top = 120,
     .width = 855, .height = 255, .textId = Nv2Ids::ProcOn, .help = 3026},
    {.name = "chkScreen", .kind = FormCtl::Check3D, .parent = "pnlP", .parentIndex = 3, .left = 6300, .top = 120,
     .width = 855, .height = 255, .textId = Nv2Ids::ProcOn, .help = 3043},
    {.name = "optDither", .kind = FormCtl::Option3D, .parent = "pnlP", .parentIndex = 3, .left = 360, .top = 420,
     .width = 2775, .height = 285, .textId = Nv2Ids::ProcDiffusion, .help = 3044},
    {.name = "optPattern", .kind = FormCtl::Option3D, .parent = "pnlP", .parentIndex = 3, .left = 3600, .top = 420,
     .width = 2775, .height = 285, .textId = Nv2Ids::ProcPatternDither, .help = 3045},
    {.name = "pnlDiffusion", .kind = FormCtl::Panel3D, .parent = "pnlP", .parentIndex = 3, .left = 120, .top = 780,
     .width = 7095, .height = 1815, .text = ""},
    {.name = "pnlPattern", .kind = FormCtl::Panel3D, .parent = "pnlP", .parentIndex = 3, .left = 120, .top = 780,
     .width = 7095, .height = 1815, .text = "", .visible = false},
    {.name = "cmbPatterns", .kind = FormCtl::ComboBox, .parent = "pnlPattern", .left = 2347, .top = 45,
     .width = 2400, .height = 315, .help = 3048, .fontSize = 8.25f, .style = 2},
    {.name = "chkThresh", .kind = FormCtl::Check3D, .parent = "pnlP", .parentIndex = 4, .left = 6300, .top = 120,
     .width = 855, .height = 255, .textId = Nv2Ids::ProcOn, .help = 3035},
    {.name = "chkEngrave", .kind = FormCtl::Check3D, .parent = "pnlP", .parentIndex = 5, .left = 6780, .top = 120,
     .width = 855, .height = 255, .textId = Nv2Ids::ProcOn, .help = 3012},
};

// One row of a panel: heading, bar with its two end labels, and the field.
struct BarRow {
    Bar bar;
    const char* parent;
    // -1 where the parent is a single control and not a member of an indexed set such as pnlP.
    int parentIndex;
    float top;
    const char* headingName;
    int heading;
    const char* lowName;   // nullptr: a plain end label of its own
    int low;               // text id, or 0: the bar's end value written out
    const char* highName;
    int high;
};

using namespace Nv2Ids;
// Connect looks up the bar and the field of each of the kBarCount specs, so a bar without a row
// here would have no controls to connect. The rows may stand in a different order from the specs,
// since AddBarRows finds the spec through row.bar.
const BarRow kRows[] = {
    {Bar::Smooth, "pnlP", 2, 900, "Label13", ProcExtent, nullptr, ProcZeroPercent, nullptr, ProcFullPercent},
    {Bar::Strength, "pnlP", 2, 1800, "Label14", ProcStrength, nullptr, ProcMinusFullPercent, nullptr, ProcFullPercent},
    {Bar::EDdensity, "pnlDiffusion", -1, 420, "Label49", ProcEDDensity, "Label51", ProcDarker, "Label50", ProcLighter},
    {Bar::Noise, "pnlDiffusion", -1, 1140, "lblScrnParam", ProcNoiseGain, nullptr, ProcZeroPercent, nullptr,
     ProcFullPercent},
    {Bar::Pattern, "pnlPattern", -1, 480, "Label31", ProcDpi, nullptr, 0, nullptr, 0},
    {Bar::Theta, "pnlPattern", -1, 810, "Label46", ProcAngle, nullptr, 0, nullptr, 0},
    {Bar::BlackWidth, "pnlPattern", -1, 1140, "Label45", ProcBlackWidth, nullptr, 0, nullptr, 0},
    {Bar::GrayWidth, "pnlPattern", -1, 1470, "Label44", ProcGrayWidth, nullptr, 0, nullptr, 0},
    {Bar::Screen, "pnlP", 4, 900, "Label1", ProcScreenPercent, "Label21", ProcImage, "Label20", ProcScreenWord},
    {Bar::Thresh, "pnlP", 4, 1800, "lblThresh", ProcThreshLevel, "Label22", ProcLighter, "Label23", ProcDarker},
};

// The fields that only show their bar take their help from it.
bool FieldHasOwnHelp(Bar bar)
{
    // Has to name the same four bars as FieldHelp: a bar listed there but not here would get both
    // a help number and a control to borrow help from.
    return bar == Bar::Smooth || bar == Bar::Strength || bar == Bar::Screen || bar == Bar::Thresh;
}

int FieldHelp(Bar bar)
{
    switch (bar) {
    case Bar::Smooth: return 3027;
    case Bar::Strength: return 3029;
    case Bar::Screen: return 3032;
    case Bar::Thresh: return 3034;
    default: return kHelpNone;
    }
}

}  // namespace

CProcessPanels::CProcessPanels(CForm& form, IProcessPanelHost& host) : QObject(&form), m_form(form), m_calls(host)
{
    // The casts pick the interface through which each helper calls back. The strip and the bars
    // are owned here, whereas the histogram is a child of the form, which deletes it.
    m_strip = std::make_unique<CStageStrip>(static_cast<IStageStripHost&>(*this), BusyFlag);
    m_bars = std::make_unique<CParameterBars>(static_cast<IParameterBarsHost&>(*this), BusyFlag);
    m_histogram = new CProcessHistogram(form, static_cast<IHistogramHost&>(*this));
}

bool CProcessPanels::GrayOn() const { return StageChecked(kGrayStage); }

CProcessPanels::~CProcessPanels() = default;

void CProcessPanels::AddControls()
{
    for (int i = 1; i <= 7; ++i) {
        // Buttons start 1635 + 330 = 1965 twips apart, so the seventh starts at 180 + 6 x 1965 =
        // 11970 and ends at 13605, just before the legend at 13740. Caption ids and help numbers
        // count up with i, so the text ids from ProcStage1 on have to be consecutive.
        CFormControlSpec b {.name = "pnlF", .index = i, .kind = FormCtl::Panel3D, .parent = "picFunctions",
                            .left = kButtonLeft + (i - 1) * (kButtonWidth + kButtonGap), .top = kButtonTop,
                            .width = kButtonWidth, .height = kButtonHeight, .textId = Nv2Ids::ProcStage1 + i - 1,
                            .help = 3503 + i, .fontSize = 8.25f, .bold = 1, .alignment = CSSPanel::CentreTop};
        // Buttons 2 to 6 stand for stages 1 to 5 and start out in the off colour; 1 and 7 have no
        // state and get no label.
        if (i > 1 && i < 7) b.backColor = kStageOffColor;
        m_form.AddControl(b);
        if (i > 1 && i < 7)
            m_form.AddControl({.name = "lblF", .index = i, .kind = FormCtl::Label, .parent = "pnlF",
                               .parentIndex = i, .left = 30, .top = 300, .width = kButtonWidth - 60, .height = 225,
                               .textId = Nv2Ids::ProcStageOff, .helpFrom = "pnlF", .helpFromIndex = i, .fontSize = 8.25f,
                               .bold = 1, .alignment = 2});
    }
    for (const CFormControlSpec& spec : kStripLegend) m_form.AddControl(spec);
    // Makes chkGray among others, which Connect below needs for the gray stage.
    m_histogram->AddControls();   // pnlP(1)
    for (const CFormControlSpec& spec : kPanelControls) m_form.AddControl(spec);
    AddBarRows();
    if (auto* list = m_form.Ctl<QComboBox>("cmbPatterns")) {
        for (int id = Nv2Ids::ProcPattern1; id <= Nv2Ids::ProcPattern5; ++id) list->addItem(CForm::Text(id));
        list->setCurrentIndex(0);
    }
    // Connected last, so that the values, texts and list choice set while building do not reach
    // the handlers of m_bars.
    Connect();
}

void CProcessPanels::AddBarRows()
{
    for (const BarRow& row : kRows) {
        const BarSpec& spec = BarSpecOf(row.bar);
        const bool tall = row.bar == Bar::Thresh;   // its heading takes two lines
        // Across a row the parts follow without overlap: heading to 1620, low label to 2310, bar
        // from 2370 to 5385, high label to 6135, field from 6180 to 6975, which fits the 7095 of
        // the sub-panels.
        m_form.AddControl({.name = row.headingName, .kind = FormCtl::Label, .parent = row.parent,
                           .parentIndex = row.parentIndex, .left = 120, .top = tall ? row.top - 120 : row.top,
                           .width = 1500, .height = tall ? 480.0f : 255.0f, .textId = row.heading,
                           .helpFrom = tall ? "chkThresh" : nullptr, .fontSize = 8.25f});
        // Rows without named end labels get names built from the bar's name. The strings are kept
        // in locals because the specs below hold just c_str() pointers, which must stay valid
        // while AddControl reads them.
        const std::string lowName = row.lowName ? row.lowName : std::string("lblLow") + spec.barName;
        const std::string highName = row.highName ? row.highName : std::string("lblHigh") + spec.barName;
        const std::string lowValue = std::to_string(spec.min), highValue = std::to_string(spec.max);
        m_form.AddControl({.name = lowName.c_str(), .kind = FormCtl::Label, .parent = row.parent,
                           .parentIndex = row.parentIndex, .left = 1620, .top = row.top, .width = 690,
                           .height = 255, .text = row.low ? nullptr : lowValue.c_str(), .textId = row.low, .fontSize = 8.25f, .bold = 0, .alignment = 1});
        m_form.AddControl({.name = spec.barName, .kind = FormCtl::HScrollBar, .parent = row.parent,
                           .parentIndex = row.parentIndex, .left = 2370, .top = row.top, .width = 3015,
                           .height = 255, .help = spec.help});
        m_form.AddControl({.name = highName.c_str(), .kind = FormCtl::Label, .parent = row.parent,
                           .parentIndex = row.parentIndex, .left = 5445, .top = row.top, .width = 690,
                           .height = 255, .text = row.high ? nullptr : highValue.c_str(), .textId = row.high, .fontSize = 8.25f, .bold = 0});
        m_form.AddControl({.name = spec.fieldName, .kind = FormCtl::TextBox, .parent = row.parent,
                           .parentIndex = row.parentIndex, .left = 6180, .top = row.top - 30, .width = 795,
                           .height = 315, .help = FieldHelp(row.bar),
                           .helpFrom = FieldHasOwnHelp(row.bar) ? nullptr : spec.barName, .alignment = 2});
        auto* bar = m_form.Ctl<CFormScrollBar>(spec.barName);
        bar->SetRange(spec.min, spec.max);
        bar->SetSmallChange(1);
        bar->SetLargeChange(10);
        // Bar and field are both given the design value by hand, as no handler is connected yet to
        // carry it from one to the other.
        bar->SetValue(spec.designValue);
        m_form.Ctl<CTextBox>(spec.fieldName)->setText(QString::number(spec.designValue));
    }
}

void CProcessPanels::Connect()
{
    for (int i = 1; i <= 7; ++i) {
        connect(m_form.Ctl<CSSPanel>("pnlF", i), &CSSPanel::MouseUp, this,
                [this, i](int button, int, double, double) { m_strip->MouseUp(i, button); });
        // Buttons 1 and 7 have no label and are skipped. A label covers part of its button, so a
        // release on it is passed on as if made on the button itself.
        if (auto* label = m_form.Ctl<CFormLabel>("lblF", i))
            connect(label, &CFormLabel::MouseUp, this,
                    [this, i](int button, int, double, double) { m_strip->MouseUp(i, button); });
    }
    // The engraving check is left out of this loop because it goes to EngraveClick instead of
    // CheckClick.
    for (int stage = kGrayStage; stage <= kThresholdStage; ++stage)
        connect(m_form.Ctl<CSSCheck>(kStageCheck[stage]), &CSSCheck::Click, this,
                [this, stage](short, bool) { m_strip->CheckClick(stage); });
    connect(m_form.Ctl<CSSCheck>("chkEngrave"), &CSSCheck::Click, this, [this](short, bool) { m_strip->EngraveClick(); });

    for (int i = 0; i < kBarCount; ++i) {
        const BarSpec& spec = BarSpecs()[i];
        const Bar bar = spec.bar;
        connect(m_form.Ctl<CFormScrollBar>(spec.barName), &CFormScrollBar::Change, this,
                [this, bar](int) { m_bars->BarChange(bar); });
        auto* field = m_form.Ctl<CTextBox>(spec.fieldName);
        // A field marked fieldOnChange answers changes of its text; the others wait for a key
        // release, so text written by the program does not set them off.
        if (spec.fieldOnChange)
            connect(field, &CTextBox::Change, this, [this, bar] { m_bars->FieldChange(bar); });
        else
            connect(field, &CTextBox::KeyUp, this, [this, bar](int, int) { m_bars->FieldKeyUp(bar); });
    }
    connect(m_form.Ctl<CSSOption>("optDither"), &CSSOption::Click, this,
            [this](short value, bool) { m_bars->DitherClick(value != 0); });
    connect(m_form.Ctl<CSSOption>("optPattern"), &CSSOption::Click, this,
            [this](short value, bool) { m_bars->PatternClick(value != 0); });
    connect(m_form.Ctl<QComboBox>("cmbPatterns"), &QComboBox::currentIndexChanged, this,
            [this](int index) { m_bars->PatternListClick(index); });
}

// --- the strip's procedures ---

void CProcessPanels::EnableStageButtons(bool enable)
{
    for (int i = 2; i <= 6; ++i) m_form.Control("pnlF", i)->setEnabled(enable);
}

void CProcessPanels::ShowStageStates() { m_strip->ShowStageStates(); }

void CProcessPanels::DrawStageArrows()
{
    auto* pic = m_form.Ctl<CPictureBox>("picFunctions");
    if (pic == nullptr) return;
    QRectF buttons[7];
    for (int i = 0; i < 7; ++i) buttons[i] = ControlRect(m_form.Control("pnlF", i + 1));
    const bool keep = pic->Keep();
    // Drawn with keep on so that the arrows outlast the clear in FrameStageButton, which works
    // with keep off. The caller's setting is put back at the end.
    pic->SetKeep(true);
    pic->SetDrawWidth(2);
    pic->SetDrawStyle(DrawStyle::Solid);
    for (const StripLine& l : StageArrowLines(buttons, pic->ScaleHeight()))
        pic->Line(l.from.x(), l.from.y(), l.to.x(), l.to.y());
    pic->SetKeep(keep);
}

// Hides the five panels before showing one, so at most one is visible. A current panel outside 1
// to 5 leaves them hidden and the button frame untouched.
void CProcessPanels::ShowStagePanel()
{
    for (int i = 1; i <= 5; ++i)
        if (QWidget* p = m_form.Control("pnlP", i)) p->hide();
    const int panel = CurrentPanel();
    if (panel < 1 || panel > 5) return;
    if (QWidget* p = m_form.Control("pnlP", panel)) {
        // Placed before it is shown, so it does not appear at its old position first.
        const QPointF at = m_calls.PanelPlace(panel);
        CForm::Move(p, at.x(), at.y());
        p->show();
    }
    FrameStageButton();
    if (panel == kSimulationStage) m_calls.DrawSpotOutline(-1);
    if (panel == kGrayStage) TrianglePlot();
}

// Moves the dotted frame to the button of the current panel. Panel p belongs to button p + 1, so
// panel 1 frames pnlF(2).
void CProcessPanels::FrameStageButton()
{
    const int panel = CurrentPanel();
    auto* pic = m_form.Ctl<CPictureBox>("picFunctions");
    if (pic == nullptr || panel < 1 || panel > 5) return;
    // Clearing with keep off removes the previous frame but has to leave the arrows, which were
    // drawn with keep on. The pen width is set back to 1 below because DrawStageArrows leaves it
    // at 2.
    pic->SetKeep(false);
    pic->Cls();
    pic->SetDrawWidth(1);
    pic->SetDrawStyle(DrawStyle::Dot);
    const QRectF f = StageFrameRect(ControlRect(m_form.Control("pnlF", panel + 1)), FormsScreen().twipsPerPixelX);
    pic->DrawBox(f.left(), f.top(), f.right(), f.bottom(), QColor(0, 0, 0));
    pic->SetDrawStyle(DrawStyle::Solid);
    pic->SetKeep(true);
}

// --- IStageStripHost ---

bool CProcessPanels::StageChecked(int stage) const
{
    const auto* box = m_form.Ctl<CSSCheck>(kStageCheck[stage]);
    return box != nullptr && box->Value() != 0;
}

// Ticked is written as -1, while StageChecked takes any value but 0 as ticked.
void CProcessPanels::SetStageChecked(int stage, bool on) { m_form.Ctl<CSSCheck>(kStageCheck[stage])->SetValue(on ? -1 : 0); }

// Valid for buttons 2 to 6, the ones with a label. The result is the caption ShowButton last put
// there, or the off text given when the label was made.
std::string CProcessPanels::ButtonLabel(int button) const
{
    return m_form.Ctl<CFormLabel>("lblF", button)->text().toStdString();
}

void CProcessPanels::ShowButton(int button, bool on)
{
    m_form.Ctl<CSSPanel>("pnlF", button)->SetBackColor(FormsColor(on ? kStageOnColor : kStageOffColor));
    m_form.Ctl<CFormLabel>("lblF", button)->SetCaption(CForm::Text(on ? Nv2Ids::ProcStageOn : Nv2Ids::ProcStageOff));
}

bool CProcessPanels::InfoVisible() const
{
    const QWidget* info = m_form.Control("pnlInfo");
    // isVisibleTo the parent asks whether the panel itself is hidden; isVisible would also say no
    // while the window around it is not yet shown.
    return info != nullptr && info->isVisibleTo(info->parentWidget());
}

void CProcessPanels::SetInfoVisible(bool visible)
{
    if (QWidget* w = m_form.Control("pnlInfo")) w->setVisible(visible);
}

void CProcessPanels::SetGrayReadoutVisible(bool visible)
{
    for (const char* name : {"txtGray", "lblGray"})
        if (QWidget* w = m_form.Control(name)) w->setVisible(visible);
}

void CProcessPanels::SetMachineVisible(bool visible)
{
    if (QWidget* w = m_form.Control("pnlMachine")) w->setVisible(visible);
}

void CProcessPanels::RunProcess(int firstStage)
{
    // The first stage has to be set before Process, which takes no argument of its own.
    m_calls.SetFirstStage(firstStage);
    m_calls.Process();
}

void CProcessPanels::LetEventsRun() { DoEvents(); }

void CProcessPanels::RefuseSimulation()
{
    NvMessageBox(Nv2Text(Nv2Ids::ProcSimulationRefused), Nv2Text(Nv2Ids::ProcSimulationRefusedTitle),
                 NvMb::Ok | NvMb::IconWarning);
}

// --- IParameterBarsHost ---

int CProcessPanels::BarValue(Bar bar) const { return m_form.Ctl<CFormScrollBar>(BarSpecOf(bar).barName)->Value(); }

void CProcessPanels::SetBarValue(Bar bar, int value) { m_form.Ctl<CFormScrollBar>(BarSpecOf(bar).barName)->SetValue(value); }

std::string CProcessPanels::FieldText(Bar bar) const
{
    return m_form.Ctl<CTextBox>(BarSpecOf(bar).fieldName)->text().toStdString();
}

void CProcessPanels::SetFieldText(Bar bar, const std::string& text)
{
    auto* field = m_form.Ctl<CTextBox>(BarSpecOf(bar).fieldName);
    const QString t = QString::fromStdString(text);
    // Equal text is not written again, so a field the user is typing in is left alone when its own
    // value comes back.
    if (field->text() != t) field->setText(t);
}

void CProcessPanels::SetSubPanels(bool diffusionVisible, bool patternVisible)
{
    // Both sub-panels lie on the same area of pnlP(3), so one would cover the other if both were
    // shown. The caller decides which; nothing is enforced here.
    m_form.Control("pnlDiffusion")->setVisible(diffusionVisible);
    m_form.Control("pnlPattern")->setVisible(patternVisible);
}

// Gives direct access to the engine's array, so changes made through it are seen by the next
// BuildScreenCell.
std::int16_t* CProcessPanels::PatternParams() { return m_calls.Engine().Work.PatternParams; }

void CProcessPanels::BuildScreenCell()
{
    CEngineState& e = m_calls.Engine();
    // The nv2:: prefix is needed because the member of the same name hides the free function.
    nv2::BuildScreenCell(e.Work.PatternParams, e.Screens.Cell, e.Screens.PatternAngle);
}

std::int16_t CProcessPanels::CurrentPanel() const { return m_calls.Engine().Work.CurrentPanel; }

// Just stores the number; ShowStagePanel has to follow before the window shows the new panel.
void CProcessPanels::SetCurrentPanel(std::int16_t panel) { m_calls.Engine().Work.CurrentPanel = panel; }

}  // namespace nv2
