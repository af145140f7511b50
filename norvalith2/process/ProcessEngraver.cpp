/*
 * Builds the engraver controls from a table and turns their events into engine settings. A typical
 * handler stores the new value in the engine, writes the matching text box, calls Rerun for the
 * preview and then DrawSpotOutline for the focus picture. Typed text takes the same path, because
 * TypedKeyUp only moves the bar and the bar's Change does the work. The shared BusyFlag keeps this
 * from looping: code that sets controls for display holds a CBusyScope, and the handlers that test
 * the flag then return at once. Controls must be added before they are connected.
 */
#include "ProcessEngraver.h"

#include "CEngineState.h"
#include "CFormLabel.h"
#include "CFormLayout.h"
#include "CFormScrollBar.h"
#include "CFormTimer.h"
#include "CFrmProcess.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CRowBitmap.h"
#include "CSSCheck.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "FormsNumberText.h"
#include "FormsServices.h"
#include "Nv2Strings.h"
#include "NvRound.h"
#include "ProcessControls.h"

#include <QComboBox>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace nv2proc;
using namespace Nv2Ids;

namespace {

constexpr std::uint32_t kDarkRed = 0x00000080;   // 0x00BBGGRR
constexpr std::uint32_t kRed = 0x000000FF;
constexpr std::uint32_t kWhite = 0x00FFFFFF;

// The panel's controls in twips inside pnlP(5) (7935 x 2715), and the
// calibration controls between the two views inside pnlPic.
const CFormControlSpec kControls[] = {
    {.name = "pnlPolarity", .kind = FormCtl::Panel3D, .parent = "pnlP", .parentIndex = 5, .left = 180, .top = 180,
     .width = 1155, .height = 1155, .textId = ProcPolarity, .help = 3501, .alignment = 0},
    {.name = "optPolarity", .index = 1, .kind = FormCtl::Option3D, .parent = "pnlPolarity", .left = 120,
     .top = 420, .width = 915, .height = 255, .textId = ProcPos, .helpFrom = "pnlPolarity"},
    {.name = "optPolarity", .index = 2, .kind = FormCtl::Option3D, .parent = "pnlPolarity", .left = 120,
     .top = 780, .width = 915, .height = 255, .textId = ProcNeg, .helpFrom = "pnlPolarity"},
    {.name = "pnlMirror", .kind = FormCtl::Panel3D, .parent = "pnlP", .parentIndex = 5, .left = 180, .top = 1380,
     .width = 1155, .height = 1155, .textId = ProcMirror, .help = 3502, .alignment = 0},
    {.name = "optMirror", .index = 1, .kind = FormCtl::Option3D, .parent = "pnlMirror", .left = 120, .top = 420,
     .width = 915, .height = 255, .textId = ProcMirrorOff, .helpFrom = "pnlMirror"},
    {.name = "optMirror", .index = 2, .kind = FormCtl::Option3D, .parent = "pnlMirror", .left = 120, .top = 780,
     .width = 915, .height = 255, .textId = ProcMirrorOn, .helpFrom = "pnlMirror"},

    {.name = "Label9", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 5, .left = 1380, .top = 420,
     .width = 855, .height = 255, .textId = ProcPower, .alignment = 2},
    {.name = "vsbPower", .kind = FormCtl::VScrollBar, .parent = "pnlP", .parentIndex = 5, .left = 1680, .top = 720,
     .width = 210, .height = 1275, .help = 3005},
    {.name = "txtPower", .kind = FormCtl::TextBox, .parent = "pnlP", .parentIndex = 5, .left = 1500, .top = 2040,
     .width = 555, .height = 255, .help = 3005, .alignment = 2},
    {.name = "Label10", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 5, .left = 1500, .top = 2310,
     .width = 555, .height = 255, .text = "%", .alignment = 2},
    {.name = "Label8", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 5, .left = 2220, .top = 420,
     .width = 855, .height = 255, .textId = ProcSpeed, .alignment = 2},
    {.name = "vsbSpeed", .kind = FormCtl::VScrollBar, .parent = "pnlP", .parentIndex = 5, .left = 2520, .top = 720,
     .width = 210, .height = 1275, .help = 3006},
    {.name = "txtSpeed", .kind = FormCtl::TextBox, .parent = "pnlP", .parentIndex = 5, .left = 2340, .top = 2040,
     .width = 555, .height = 255, .help = 3007, .alignment = 2},
    {.name = "Label15", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 5, .left = 2340, .top = 2310,
     .width = 555, .height = 255, .text = "%", .alignment = 2},

    {.name = "Label12", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 5, .left = 3120, .top = 420,
     .width = 1035, .height = 255, .textId = ProcDPI, .alignment = 2},
    {.name = "cmbDPI", .kind = FormCtl::ComboBox, .parent = "pnlP", .parentIndex = 5, .left = 3120, .top = 660,
     .width = 1035, .height = 315, .help = 3008, .style = 2},
    {.name = "Label24", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 5, .left = 4380, .top = 420,
     .width = 1095, .height = 255, .textId = ProcLens, .alignment = 2},
    {.name = "cmbLens", .kind = FormCtl::ComboBox, .parent = "pnlP", .parentIndex = 5, .left = 4380, .top = 660,
     .width = 1095, .height = 315, .help = 3009, .style = 2},
    {.name = "Label11", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 5, .left = 3720, .top = 1200,
     .width = 1395, .height = 255, .textId = ProcFocus, .alignment = 2},
    {.name = "Label48", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 5, .left = 3480, .top = 1500,
     .width = 210, .height = 255, .textId = ProcX, .alignment = 1},
    {.name = "txtFocusX", .kind = FormCtl::TextBox, .parent = "pnlP", .parentIndex = 5, .left = 3720, .top = 1500,
     .width = 555, .height = 255, .help = 3016, .alignment = 2},
    {.name = "txtFocusY", .kind = FormCtl::TextBox, .parent = "pnlP", .parentIndex = 5, .left = 4560, .top = 1500,
     .width = 555, .height = 255, .help = 3014, .alignment = 2},
    {.name = "Label29", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 5, .left = 5160, .top = 1500,
     .width = 210, .height = 255, .textId = ProcFocusY},
    {.name = "chkFocusSynch", .kind = FormCtl::Check3D, .parent = "pnlP", .parentIndex = 5, .left = 3540,
     .top = 1920, .width = 1875, .height = 255, .textId = ProcFocusSynch, .help = 3010},
    {.name = "chkShowSpot", .kind = FormCtl::Check3D, .parent = "pnlP", .parentIndex = 5, .left = 3540, .top = 2280,
     .width = 1875, .height = 255, .textId = ProcShowSpot, .help = 3011},

    {.name = "picFocus", .kind = FormCtl::PictureBox, .parent = "pnlP", .parentIndex = 5, .left = 5700, .top = 480,
     .width = 1875, .height = 1875, .help = 3017, .foreColor = 0x00000000, .backColor = kWhite, .border = 1},
    {.name = "hsbFocusX", .kind = FormCtl::HScrollBar, .parent = "pnlP", .parentIndex = 5, .left = 5700,
     .top = 2355, .width = 1875, .height = 195, .help = 3015},
    {.name = "vsbFocusY", .kind = FormCtl::VScrollBar, .parent = "pnlP", .parentIndex = 5, .left = 7560, .top = 480,
     .width = 195, .height = 1875, .help = 3013},
    {.name = "lblResetFocus", .kind = FormCtl::Label, .parent = "pnlP", .parentIndex = 5, .left = 7560,
     .top = 2340, .width = 195, .height = 210, .text = "0", .help = 3500, .backColor = kRed, .alignment = 2,
     .style = 1, .border = 1},

    {.name = "lblKenergy", .kind = FormCtl::Label, .parent = "pnlPic", .left = 6540, .top = 1860, .width = 975,
     .height = 255, .text = "Kenergy", .visible = false},
    {.name = "txtKenergy", .kind = FormCtl::TextBox, .parent = "pnlPic", .left = 7620, .top = 1800, .width = 855,
     .height = 345, .foreColor = kDarkRed, .backColor = 0x00C0C0C0, .alignment = 2, .visible = false},
    {.name = "hsbKenergy", .kind = FormCtl::HScrollBar, .parent = "pnlPic", .left = 6420, .top = 2280,
     .width = 1935, .height = 195, .visible = false},
    {.name = "lblKsigma", .kind = FormCtl::Label, .parent = "pnlPic", .left = 6540, .top = 2940, .width = 915,
     .height = 255, .text = "Ksigma", .visible = false},
    {.name = "txtKsigma", .kind = FormCtl::TextBox, .parent = "pnlPic", .left = 7620, .top = 2880, .width = 855,
     .height = 345, .foreColor = kDarkRed, .backColor = 0x00C0C0C0, .alignment = 2, .visible = false},
    {.name = "hsbKsigma", .kind = FormCtl::HScrollBar, .parent = "pnlPic", .left = 6600, .top = 3360, .width = 1695,
     .height = 195, .visible = false},
    {.name = "lblCalibrationMode", .kind = FormCtl::Label, .parent = "pnlPic", .left = 6540, .top = 3900,
     .width = 1815, .height = 795, .text = "Calibration Mode", .fontSize = 13.5f, .bold = 1,
     .foreColor = kDarkRed, .alignment = 2, .visible = false},
};

// CalibrationMouseUp shows and hides these as one group. Their rows in kControls create them
// invisible, so a control added to the group needs both a hidden row there and its name here.
const char* const kCalibrationControls[] = {"hsbKenergy", "txtKenergy", "lblKenergy", "hsbKsigma",
                                            "txtKsigma",  "lblKsigma",  "lblCalibrationMode"};

// Gives an empty string when the window has no such text box. The focus handlers use it to copy
// one box's finished text into the other, so both read alike.
std::string TextOf(CForm& f, const char* name)
{
    auto* box = f.Ctl<CTextBox>(name);
    return box ? box->text().toStdString() : std::string();
}

}  // namespace

// The order matters: Connect looks up the controls that AddControls creates. The legend swatch
// belongs to the window and may not exist yet, so that connection is tried here and again on each
// DrawSpotOutline call until it succeeds.
CProcessEngraver::CProcessEngraver(CFrmProcess& form) : QObject(&form), CProcessPart(form)
{
    AddControls();
    Connect();
    ConnectCalibrationSwatch();
}

// Creates the controls and sets their ranges and starting values. This runs before Connect, so the
// SetValue calls here reach none of this class's handlers and leave the engine's settings alone.
void CProcessEngraver::AddControls()
{
    CFrmProcess& f = Form();
    // Added in table order, which puts pnlPolarity and pnlMirror ahead of the option buttons that
    // name them as parent.
    for (const CFormControlSpec& spec : kControls) f.AddControl(spec);
    auto* power = f.Ctl<CFormScrollBar>("vsbPower");
    auto* speed = f.Ctl<CFormScrollBar>("vsbSpeed");
    for (CFormScrollBar* b : {power, speed}) {
        b->SetRange(10000, 0);   // 100 % at the top
        // PowerChange takes the bar in hundredths of a percent, so for power a small step of 100
        // is 1 % and a large step of 1000 is 10 %.
        b->SetSmallChange(100);
        b->SetLargeChange(1000);
    }
    auto* fx = f.Ctl<CFormScrollBar>("hsbFocusX");
    fx->SetRange(-100, 100);
    fx->SetLargeChange(10);
    fx->SetValue(0);
    auto* fy = f.Ctl<CFormScrollBar>("vsbFocusY");
    // The range runs backwards so that 100 is at the top of the vertical bar and moving the thumb
    // up raises the offset.
    fy->SetRange(100, -100);
    fy->SetLargeChange(10);
    fy->SetValue(0);
    auto* ke = f.Ctl<CFormScrollBar>("hsbKenergy");
    // This bar holds the energy value itself, from 10 to 3000. CalibrationMouseUp repeats these
    // limits when it places the bar, so both must change together.
    ke->SetRange(10, 3000);
    ke->SetLargeChange(10);
    ke->SetValue(1000);
    auto* ks = f.Ctl<CFormScrollBar>("hsbKsigma");
    // This bar counts hundredths: 10 to 500 stands for 0.10 to 5.00, and the starting 100 for
    // 1.00. CalibrationMouseUp repeats these limits as well.
    ks->SetRange(10, 500);
    ks->SetLargeChange(10);
    ks->SetValue(100);
    // The calibration values are shown, not typed.
    for (const char* name : {"txtKenergy", "txtKsigma"}) f.Ctl<CTextBox>(name)->setReadOnly(true);
    // The red zero's box is hardly taller than the digit: drawn from the top,
    // below the indent a framed label keeps there, the digit's lower half
    // fell outside it. It sits in the middle of the box, whole.
    auto* reset = f.Ctl<CFormLabel>("lblResetFocus");
    reset->setIndent(0);
    reset->setAlignment(Qt::AlignCenter);
    Focus()->SetKeep(true);
}

// Each lookup result goes straight to connect, so every name used here needs its row in kControls;
// a missing one would leave its handler without a signal. Passing this as the context object ends
// the connections when this object is destroyed.
void CProcessEngraver::Connect()
{
    CFrmProcess& f = Form();
    connect(f.Ctl<CFormScrollBar>("vsbPower"), &CFormScrollBar::Change, this, [this](int v) { PowerChange(v); });
    connect(f.Ctl<CFormScrollBar>("vsbSpeed"), &CFormScrollBar::Change, this, [this](int v) { SpeedChange(v); });
    connect(f.Ctl<CFormScrollBar>("hsbFocusX"), &CFormScrollBar::Change, this, [this](int v) { FocusXChange(v); });
    connect(f.Ctl<CFormScrollBar>("vsbFocusY"), &CFormScrollBar::Change, this, [this](int v) { FocusYChange(v); });
    connect(f.Ctl<CFormScrollBar>("hsbKenergy"), &CFormScrollBar::Change, this, [this](int v) { KenergyChange(v); });
    connect(f.Ctl<CFormScrollBar>("hsbKsigma"), &CFormScrollBar::Change, this, [this](int v) { KsigmaChange(v); });
    const std::pair<const char*, EngraverField> typed[] = {{"txtPower", EngraverField::Power},
                                                           {"txtSpeed", EngraverField::Speed},
                                                           {"txtFocusX", EngraverField::FocusX},
                                                           {"txtFocusY", EngraverField::FocusY}};
    // The key codes are dropped because TypedKeyUp reads the whole text of the box. The field is
    // copied into the lambda, which outlives the loop variable.
    for (const auto& [name, field] : typed)
        connect(f.Ctl<CTextBox>(name), &CTextBox::KeyUp, this, [this, field = field](int, int) { TypedKeyUp(field); });
    // A code-set index (the window's binding) runs under BusyFlag and is ignored.
    connect(f.Ctl<QComboBox>("cmbDPI"), &QComboBox::currentIndexChanged, this, [this](int) { DpiClick(); });
    connect(f.Ctl<QComboBox>("cmbLens"), &QComboBox::currentIndexChanged, this, [this](int) { LensClick(); });
    connect(f.Ctl<CSSCheck>("chkFocusSynch"), &CSSCheck::Click, this, [this](short, bool) { FocusSynchClick(); });
    connect(f.Ctl<CSSCheck>("chkShowSpot"), &CSSCheck::Click, this, [this](short, bool) { ShowSpotClick(); });
    connect(f.Ctl<CFormLabel>("lblResetFocus"), &CFormLabel::Click, this, [this] { ResetFocusClick(); });
    for (int i : {1, 2}) {
        // A Click that carries 0 reports a button being cleared. Only the button that turns on may
        // choose, otherwise one change of option could be handled for both indexes.
        connect(f.Ctl<CSSOption>("optPolarity", i), &CSSOption::Click, this, [this, i](short value, bool) {
            if (value != 0) PolarityClick(i);
        });
        connect(f.Ctl<CSSOption>("optMirror", i), &CSSOption::Click, this, [this, i](short value, bool) {
            if (value != 0) MirrorClick(i);
        });
    }
}

void CProcessEngraver::ConnectCalibrationSwatch()
{
    // A second connection would run CalibrationMouseUp twice for one release, switching the mode
    // on and straight off again. The flag is set only once the swatch has been found, so a failed
    // try can be repeated.
    if (m_swatchConnected) return;
    if (auto* swatch = Form().Ctl<CSSPanel>("pnlCalibrationMode")) {
        connect(swatch, &CSSPanel::MouseUp, this,
                [this](int button, int shift, double, double) { CalibrationMouseUp(button, shift); });
        m_swatchConnected = true;
    }
}

CPictureBox* CProcessEngraver::Focus() const { return Form().Ctl<CPictureBox>("picFocus"); }

// Starts the preview at stage 5, the simulation, leaving the earlier stages out of the run.
// FirstStage has to be set before Process is called. With the Engrave setting off nothing runs,
// but the caller's new value is already in the engine.
void CProcessEngraver::Rerun()
{
    if (!Form().Settings().Engrave) return;
    Form().State().FirstStage = 5;
    Form().Process();
}

// --- power and speed ---------------------------------------------------------------------------

void CProcessEngraver::PowerChange(int value)
{
    if (BusyFlag == -1) return;
    // The bar value 7550 is stored as 75.5 percent.
    Form().Engine().Laser.Engraver.EngraverPower = static_cast<float>(value * 0.01);
    SetText(Form(), "txtPower", PowerText(value));
    Rerun();
    // Drawn after Rerun because the red outline reads the engine's spot sigmas, and it should show
    // whatever the run left there.
    DrawSpotOutline(-1);
}

// Works as PowerChange does, except that speed has its own conversion: SpeedPercentOf gives the
// stored value and SpeedText the shown one. Both start from the same bar value, so the setting and
// its text cannot come from different positions.
void CProcessEngraver::SpeedChange(int value)
{
    if (BusyFlag == -1) return;
    Form().Engine().Laser.Engraver.EngraverSpeed = SpeedPercentOf(value);
    SetText(Form(), "txtSpeed", SpeedText(value));
    Rerun();
    DrawSpotOutline(-1);
}

// Passes the typed text and the bar's present value to TypedEngraverValue and acts on its verdict.
// Ignore leaves the box untouched, any other outcome rewrites its text, and only Set moves the
// bar.
void CProcessEngraver::TypedKeyUp(EngraverField field)
{
    // The numeric value of the field indexes both tables, so their order has to follow the
    // EngraverField enumerators: Power, Speed, FocusX, FocusY.
    static const char* const kBox[] = {"txtPower", "txtSpeed", "txtFocusX", "txtFocusY"};
    static const char* const kBar[] = {"vsbPower", "vsbSpeed", "hsbFocusX", "vsbFocusY"};
    const int i = static_cast<int>(field);
    CFrmProcess& f = Form();
    auto* bar = f.Ctl<CFormScrollBar>(kBar[i]);
    auto* box = f.Ctl<CTextBox>(kBox[i]);
    if (!bar || !box) return;
    const TypedOutcome o = TypedEngraverValue(field, box->text().toStdString(), bar->Value());
    if (o.What == TypedOutcome::Ignore) return;
    box->setText(QString::fromStdString(o.Text));
    if (o.What == TypedOutcome::Set) bar->SetValue(o.Bar);   // its Change does the rest
}

// --- resolution and lens ------------------------------------------------------------------------

void CProcessEngraver::DpiClick()
{
    if (BusyFlag == -1) return;
    auto* list = Form().Ctl<QComboBox>("cmbDPI");
    // An index below 0 means the list has no selection, and there is no text to read a resolution
    // from.
    if (!list || list->currentIndex() < 0) return;
    // The resolution comes from the entry's own text, not from its position, so the list can be
    // filled in any order.
    const float dpi = static_cast<float>(Val(list->currentText().toStdString()));
    nv2::EngraverSettings& eng = Form().Engine().Laser.Engraver;
    // Choosing the resolution already in use stops here and costs no rerun.
    if (dpi == eng.EngraverDpi) return;
    eng.EngraverDpi = dpi;
    Rerun();
    DrawSpotOutline(-1);
}

// Follows the same steps as DpiClick: the value is read from the entry's text and an unchanged
// lens ends the call. It also updates lblLensSpot, a label this class does not create; SetText
// does nothing if the window lacks it.
void CProcessEngraver::LensClick()
{
    if (BusyFlag == -1) return;
    auto* list = Form().Ctl<QComboBox>("cmbLens");
    if (!list || list->currentIndex() < 0) return;
    const float lens = static_cast<float>(Val(list->currentText().toStdString()));
    nv2::EngraverSettings& eng = Form().Engine().Laser.Engraver;
    if (lens == eng.EngraverLens) return;
    eng.EngraverLens = lens;
    SetText(Form(), "lblLensSpot", FormatNumber(lens, ".000"));
    Rerun();
    DrawSpotOutline(-1);
}

// --- focus ---------------------------------------------------------------------------------------

void CProcessEngraver::FocusXChange(int value)
{
    if (BusyFlag == -1) return;
    CFrmProcess& f = Form();
    nv2::EngraverSettings& eng = f.Engine().Laser.Engraver;
    eng.EngraverFocusX = static_cast<float>(value);
    SetText(f, "txtFocusX", FormatNumber(value, "###0"));
    // Records which offset moved last: -1 for X, 0 for Y. FocusSynchClick reads it to decide which
    // of two unequal offsets is copied over the other.
    f.State().LastFocusX = -1;
    if (CheckValue(f, "chkFocusSynch") != 0) {
        // Moving the Y bar would otherwise run FocusYChange, which would mark Y as the last one
        // moved and rerun the preview a second time. With the box ticked, X moved to 30 sets the Y
        // setting, text and bar to 30 quietly.
        CBusyScope busy;
        eng.EngraverFocusY = eng.EngraverFocusX;
        SetText(f, "txtFocusY", TextOf(f, "txtFocusX"));
        f.Ctl<CFormScrollBar>("vsbFocusY")->SetValue(value);
    }
    // The busy scope has to be closed by now, since DrawSpotOutline returns without drawing while
    // BusyFlag is -1.
    Rerun();
    DrawSpotOutline(-1);
}

// The counterpart of FocusXChange with the axes exchanged: Y is stored and marked as last moved,
// and X follows silently when synchronisation is ticked. A change to one of the two handlers
// normally belongs in the other too.
void CProcessEngraver::FocusYChange(int value)
{
    if (BusyFlag == -1) return;
    CFrmProcess& f = Form();
    nv2::EngraverSettings& eng = f.Engine().Laser.Engraver;
    eng.EngraverFocusY = static_cast<float>(value);
    SetText(f, "txtFocusY", FormatNumber(value, "###0"));
    f.State().LastFocusX = 0;
    if (CheckValue(f, "chkFocusSynch") != 0) {
        CBusyScope busy;
        eng.EngraverFocusX = eng.EngraverFocusY;
        SetText(f, "txtFocusX", TextOf(f, "txtFocusY"));
        f.Ctl<CFormScrollBar>("hsbFocusX")->SetValue(value);
    }
    Rerun();
    DrawSpotOutline(-1);
}

// Acts only when the box has just been ticked and the offsets differ. It calls the change handler
// of the offset moved last with that bar's present value; the tick is already on, so the handler
// copies the value across. With X at 10, Y at 30 and X moved last, Y becomes 10 after a single
// rerun.
void CProcessEngraver::FocusSynchClick()
{
    if (BusyFlag == -1) return;
    CFrmProcess& f = Form();
    if (CheckValue(f, "chkFocusSynch") == 0) return;
    const nv2::EngraverSettings& eng = f.Engine().Laser.Engraver;
    if (eng.EngraverFocusX == eng.EngraverFocusY) return;
    if (f.State().LastFocusX == -1) FocusXChange(f.Ctl<CFormScrollBar>("hsbFocusX")->Value());
    else FocusYChange(f.Ctl<CFormScrollBar>("vsbFocusY")->Value());
}

// Clears both offsets with one rerun instead of two. X and both bars are set silently, then
// FocusYChange is called by hand to store Y, write its text, rerun and redraw. Offsets already at
// zero end the call before any of this.
void CProcessEngraver::ResetFocusClick()
{
    CFrmProcess& f = Form();
    nv2::EngraverSettings& eng = f.Engine().Laser.Engraver;
    if (eng.EngraverFocusX == 0.0f && eng.EngraverFocusY == 0.0f) return;
    {
        CBusyScope busy;
        eng.EngraverFocusX = 0.0f;
        SetText(f, "txtFocusX", "0");
        f.Ctl<CFormScrollBar>("hsbFocusX")->SetValue(0);
        // The Y bar is silent here as well, so its Change does not do the work and the direct call
        // below is needed.
        f.Ctl<CFormScrollBar>("vsbFocusY")->SetValue(0);
    }
    FocusYChange(f.Ctl<CFormScrollBar>("vsbFocusY")->Value());
}

// --- spot picture, polarity, mirror ------------------------------------------------------------------

void CProcessEngraver::ShowSpotClick()
{
    if (BusyFlag == -1) return;
    // Mode 0 rebuilds the kept layer with or without the grey spot and stops before the red
    // outline, so the second call is what puts the red outline back.
    DrawSpotOutline(0);
    DrawSpotOutline(-1);
}

// Index 2 is negative and stores 255; index 1 is positive and stores 0. The engine's Work and the
// program each hold the byte, and both must be written before the rerun. Choosing the polarity
// already set changes nothing and starts no run.
void CProcessEngraver::PolarityClick(int index)
{
    if (BusyFlag == -1) return;
    CProgram& p = Program();
    nv2::CEngineState& e = Form().Engine();
    const bool negative = index == 2;
    if (e.Work.PolarityByte == (negative ? 255 : 0)) return;
    e.Work.PolarityByte = negative ? 255 : 0;
    p.PolarityByte = e.Work.PolarityByte;
    Rerun();
}

// Sets only the flag and reports it in pnlMsg; unlike a polarity change it does not rerun the
// preview. There is no test for an unchanged choice, so each accepted click beeps and shows the
// message again.
void CProcessEngraver::MirrorClick(int index)
{
    if (BusyFlag == -1) return;
    Beep();
    CFrmProcess& f = Form();
    const bool on = index == 2;
    f.Engine().Work.MirrorFlag = on ? -1 : 0;
    SetText(f, "pnlMsg", on ? " OK - Mirror Flag Is On " : " OK - Mirror Flag Is Off ");
    if (QWidget* msg = f.Control("pnlMsg")) {
        msg->setVisible(true);
        msg->raise();
    }
    f.MsgTimer().SetInterval(1000);
    f.MsgTimer().SetEnabled(true);
}

// --- calibration -------------------------------------------------------------------------------------

void CProcessEngraver::CalibrationMouseUp(int button, int shift)
{
    if (BusyFlag == -1) return;
    if (button != kCalibrationButton || shift != kCalibrationShift) return;
    CFrmProcess& f = Form();
    CProgram& p = Program();
    nv2::CEngineState& e = f.Engine();
    // The mode is held as -1 or 0, and the program and the laser model each have their own copy,
    // which are kept equal here.
    p.CalibrationMode = p.CalibrationMode != 0 ? 0 : -1;
    e.Laser.CalibrationMode = p.CalibrationMode;
    const bool on = p.CalibrationMode != 0;
    for (const char* name : kCalibrationControls) SetVisible(f, name, on);
    if (on) {
        const nv2::MaterialRecord& material = p.Session.CurrentMaterial;
        // A value of zero or less counts as not set and is filled from entry 1 of the current
        // material's table. A positive value from an earlier use of the mode is kept.
        if (e.Laser.Kenergy <= 0.0f) e.Laser.Kenergy = material.CalibTable(1);
        if (e.Laser.Ksigma <= 0.0f) e.Laser.Ksigma = material.SigmaTable(1);
        // A bar that moves takes its value over (and reruns); a value the bar
        // cannot show is held at its end for showing only and kept as it is.
        const auto put = [](CFormScrollBar* bar, int value, bool clamped) {
            if (clamped) {
                CBusyScope busy;
                bar->SetValue(value);
            } else {
                bar->SetValue(value);
            }
        };
        bool clamped = false;
        int v = CalibrationBarValue(e.Laser.Kenergy, 1.0f, 10, 3000, &clamped);
        put(f.Ctl<CFormScrollBar>("hsbKenergy"), v, clamped);
        // The scale of 100 matches the bar's hundredths, the reverse of the 0.01 in KsigmaChange:
        // a Ksigma of 1.25 belongs at 125.
        v = CalibrationBarValue(e.Laser.Ksigma, 100.0f, 10, 500, &clamped);
        put(f.Ctl<CFormScrollBar>("hsbKsigma"), v, clamped);
        // The texts are written here because a bar set silently, or one that did not move, runs no
        // handler. They show the engine's value, not the bar's: a Kenergy of 5000 leaves the bar
        // at 3000 while the box reads 5000.
        SetText(f, "txtKsigma", FormatNumber(e.Laser.Ksigma, "#.00"));
        SetText(f, "txtKenergy", FormatNumber(e.Laser.Kenergy, "###0"));
    }
    Rerun();
    // The model is computed directly because Rerun does nothing while the Engrave setting is off,
    // and the reference taken below must belong to the mode just chosen.
    e.Laser.ComputeLaserModel(e.LaserRecords(), e.Laser.SpotAmplitude, e.Laser.SpotSigmaX, e.Laser.SpotSigmaY);
    ProcessFormState& s = f.State();
    // The present spot becomes the reference, from which the blue ellipse is drawn until it is
    // next replaced.
    s.RefSpotAmplitude = e.Laser.SpotAmplitude;
    s.RefSpotSigmaX = e.Laser.SpotSigmaX;
    s.RefSpotSigmaY = e.Laser.SpotSigmaY;
    // Mode 0 redraws the blue outline and leaves the red one out. The two have equal sigmas at
    // this moment, so red would lie exactly over blue.
    DrawSpotOutline(0);
}

// The bar value is the energy itself, with no scaling, so the stored value and the text follow it
// one for one.
void CProcessEngraver::KenergyChange(int value)
{
    if (BusyFlag == -1) return;
    nv2::CEngineState& e = Form().Engine();
    e.Laser.Kenergy = static_cast<float>(value);
    SetText(Form(), "txtKenergy", FormatNumber(e.Laser.Kenergy, "###0"));
    Rerun();
    DrawSpotOutline(-1);
}

void CProcessEngraver::KsigmaChange(int value)
{
    if (BusyFlag == -1) return;
    nv2::CEngineState& e = Form().Engine();
    // The bar value 250 is stored as 2.5 and shown as 2.50.
    e.Laser.Ksigma = static_cast<float>(value * 0.01);
    SetText(Form(), "txtKsigma", FormatNumber(e.Laser.Ksigma, "#.00"));
    Rerun();
    DrawSpotOutline(-1);
}

// --- the spot outline and picture ------------------------------------------------------------------

void CProcessEngraver::DrawSpotOutline(int mode)
{
    // The picture has two layers. The kept one holds the optional grey spot, the dots and the blue
    // reference ellipse; the transient one holds only the red ellipse of the current spot. Mode 0
    // rebuilds the kept layer alone, while mode -1 always ends by redrawing the red one.
    ConnectCalibrationSwatch();   // the strip's legend exists once the window loads
    if (BusyFlag == -1) return;
    CBusyScope busy;
    CPictureBox* box = Focus();
    if (!box) return;
    CFrmProcess& f = Form();
    const nv2::CEngineState& e = f.Engine();
    const bool showSpot = CheckValue(f, "chkShowSpot") != 0;
    // The grey spot is made from the current amplitude and sigmas, so while it is shown even mode
    // -1 has to rebuild the kept layer. Without it that layer does not depend on the current spot
    // and can stay.
    if (showSpot || mode == 0) {
        box->SetKeep(true);
        box->Cls();
        if (showSpot) DrawSpotPicture();
        // Set after DrawSpotPicture, which switches the box to pixels. Both axes span 2.5 units
        // either side of the centre with y upwards, so the 5 by 5 dots at -2 to 2 keep half a unit
        // of margin.
        box->Scale(-2.5, 2.5, 2.5, -2.5);
        box->SetDrawWidth(2);
        // The dots are white only when the grey spot is shown and the material's ColorMode is 2;
        // otherwise they are black.
        const bool white = showSpot && Program().Session.CurrentMaterial.ColorMode == 2;
        const QColor dot = white ? QColor(Qt::white) : QColor(Qt::black);
        for (int y = -2; y <= 2; ++y)
            for (int x = -2; x <= 2; ++x) box->PSet(x, y, dot);
        const ProcessFormState& s = f.State();
        box->Ellipse(0, 0, s.RefSpotSigmaX, s.RefSpotSigmaY, QColor(Qt::blue));
        if (mode == 0) return;
    }
    // Leaving the kept layer first lets Cls remove the previous red ellipse without losing the
    // dots and the blue one. The scale is set again because the block above may have been skipped.
    box->SetKeep(false);
    box->Cls();
    box->Scale(-2.5, 2.5, 2.5, -2.5);
    box->Ellipse(0, 0, e.Laser.SpotSigmaX, e.Laser.SpotSigmaY, QColor(Qt::red));
}

// Computes one quadrant of the spot, has SpotPicture make the whole picture from it and copies
// that into the box. The caller selects the kept layer beforehand and must set its own scale
// afterwards, because the box is left in pixel units.
void CProcessEngraver::DrawSpotPicture()
{
    CPictureBox* box = Focus();
    if (!box) return;
    CBusyScope busy;
    // Pixel units come first, since the geometry on the next line is worked out from the box width
    // in pixels.
    box->SetScaleMode(ScaleMode::Pixels);
    const SpotGeometry g = SpotPictureGeometry(box->ScaleWidth());
    if (g.Q < 1) return;
    const nv2::CEngineState& e = Form().Engine();
    const std::vector<std::uint8_t> quadrant = SpotQuadrant(e.Laser.SpotAmplitude, e.Laser.SpotSigmaX,
                                                            e.Laser.SpotSigmaY,
                                                            Program().Session.CurrentMaterial.ColorMode, g.Q);
    const std::vector<std::uint8_t> picture = SpotPicture(quadrant, g.Q);
    const std::vector<std::uint32_t> grey(e.Store.AppPalette.begin(), e.Store.AppPalette.end());
    CRowBitmap bitmap(g.N, g.N, 8, grey);
    // Scan line 0 is the bottom row; the picture's row 0 is its top.
    for (int r = 0; r < g.N; ++r)
        bitmap.SetScanLine(g.N - 1 - r, picture.data() + static_cast<std::size_t>(r) * g.N, static_cast<std::size_t>(g.N));
    box->Blit(bitmap, g.O, g.O);
}
