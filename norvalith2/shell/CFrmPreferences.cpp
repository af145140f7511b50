/*
 * Shows a preferences model in a modal window and passes the user's actions to it. Button, list
 * and maximize-box actions go through Run, which pulls the controls into the model's texts, runs
 * one model command and pushes the result back. Push marks the form busy while it writes, and Run
 * refuses to start when BusyFlag is set, so filling the controls does not set off further
 * commands. Load must open the model before anything is shown from it. OK and Cancel close the
 * window only when the model agrees, and hand it a callback that refits the owner.
 */
#include "CFrmPreferences.h"

#include "CFormLabel.h"
#include "CHelpCarry.h"
#include "CHelpService.h"
#include "CProgram.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSFrame.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "FormsTextRules.h"
#include "MachineFit.h"
#include "Nv2Strings.h"
#include "ProgramStatus.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>

namespace {

using namespace Nv2Ids;

constexpr int kPreferencesHelp = 2100;
// The colour keeps blue in its highest byte and red in its lowest, so 0x800000 is a half-bright
// blue, not a red.
constexpr std::uint32_t kTitleBlue = 0x800000;

// Inner area 11850 x 10425 twips: the machine list and the options on the
// left, the properties with the two lists on the right, OK and Cancel
// below.
const CFormControlSpec kControls[] = {
    {.name = "Label1", .kind = FormCtl::Label, .left = 2400, .top = 120, .width = 7050, .height = 495,
     .textId = PrefTitle, .help = kHelpForm, .fontSize = 13.5f, .bold = 1, .foreColor = kTitleBlue,
     .alignment = 2},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .left = 11040, .top = 120, .width = 555, .height = 495,
     .textId = QuestButton, .fontSize = 12, .bold = 1},

    {.name = "fraMachines", .kind = FormCtl::Frame3D, .left = 240, .top = 780, .width = 5400, .height = 4620,
     .textId = PrefMachineModel, .help = kHelpForm, .bold = 1},
    {.name = "lstMachines", .kind = FormCtl::ListBox, .parent = "fraMachines", .left = 240, .top = 360,
     .width = 4920, .height = 2640, .help = 2102},
    {.name = "txtMachine", .kind = FormCtl::TextBox, .parent = "fraMachines", .left = 240, .top = 3120,
     .width = 4920, .height = 375, .help = 2101},
    {.name = "cmdOK1", .kind = FormCtl::Command3D, .parent = "fraMachines", .left = 240, .top = 3720,
     .width = 2280, .height = 555, .textId = PrefLoad, .help = 2103, .bold = 1},
    {.name = "cmdDefault", .kind = FormCtl::Command3D, .parent = "fraMachines", .left = 2880, .top = 3720,
     .width = 2280, .height = 555, .textId = PrefRestoreDefault, .help = 2104, .bold = 1},

    {.name = "fraModes", .kind = FormCtl::Frame3D, .left = 240, .top = 5580, .width = 5400, .height = 3180,
     .textId = PrefOptions, .help = kHelpForm, .bold = 1},
    {.name = "chkSim", .kind = FormCtl::Check3D, .parent = "fraModes", .left = 360, .top = 420, .width = 4800,
     .height = 375, .textId = PrefSimulated, .help = 2118},
    {.name = "chkTimeEst", .kind = FormCtl::Check3D, .parent = "fraModes", .left = 360, .top = 960, .width = 4800,
     .height = 375, .textId = PrefEstimates, .help = 2119},
    {.name = "chkMaximizePower", .kind = FormCtl::Check3D, .parent = "fraModes", .left = 360, .top = 1500,
     .width = 4800, .height = 375, .textId = PrefMaximizePower, .help = 2120},
    {.name = "chkMaximizeSpeed", .kind = FormCtl::Check3D, .parent = "fraModes", .left = 360, .top = 2040,
     .width = 4800, .height = 375, .textId = PrefMaximizeSpeed, .help = 2121},
    {.name = "chkMinimizeMessages", .kind = FormCtl::Check3D, .parent = "fraModes", .left = 360, .top = 2580,
     .width = 4800, .height = 375, .textId = PrefMinimizeMessages, .help = 2122},

    {.name = "fraProperties", .kind = FormCtl::Frame3D, .left = 5880, .top = 780, .width = 5730, .height = 7980,
     .textId = PrefProperties, .help = kHelpForm, .bold = 1},
    {.name = "lblMachine", .kind = FormCtl::Label, .parent = "fraProperties", .left = 240, .top = 360,
     .width = 5250, .height = 375, .help = kHelpForm, .fontSize = 9.75f, .bold = 1, .alignment = 2},
    {.name = "Label2", .kind = FormCtl::Label, .parent = "fraProperties", .left = 240, .top = 1020, .width = 1620,
     .height = 285, .textId = PrefLaserPower, .helpFrom = "txtWatts", .alignment = 1},
    {.name = "txtWatts", .kind = FormCtl::TextBox, .parent = "fraProperties", .left = 1980, .top = 960,
     .width = 1200, .height = 375, .help = 2105},
    {.name = "Label4", .kind = FormCtl::Label, .parent = "fraProperties", .left = 3300, .top = 1020, .width = 2040,
     .height = 285, .textId = PrefWatts, .helpFrom = "txtWatts"},
    {.name = "Label3", .kind = FormCtl::Label, .parent = "fraProperties", .left = 240, .top = 1500, .width = 1620,
     .height = 285, .textId = PrefMaxSpeed, .helpFrom = "txtSpeed", .alignment = 1},
    {.name = "txtSpeed", .kind = FormCtl::TextBox, .parent = "fraProperties", .left = 1980, .top = 1440,
     .width = 1200, .height = 375, .help = 2106},
    {.name = "Label5", .kind = FormCtl::Label, .parent = "fraProperties", .left = 3300, .top = 1500, .width = 2040,
     .height = 285, .textId = PrefInchesPerSec, .helpFrom = "txtSpeed"},
    {.name = "Label6", .kind = FormCtl::Label, .parent = "fraProperties", .left = 240, .top = 1980, .width = 1620,
     .height = 285, .textId = PrefTurnTime, .helpFrom = "txtTurn", .alignment = 1},
    {.name = "txtTurn", .kind = FormCtl::TextBox, .parent = "fraProperties", .left = 1980, .top = 1920,
     .width = 1200, .height = 375, .help = 2107},
    {.name = "Label11", .kind = FormCtl::Label, .parent = "fraProperties", .left = 3300, .top = 1980,
     .width = 2040, .height = 285, .textId = PrefSeconds, .helpFrom = "txtTurn"},

    {.name = "fraLens", .kind = FormCtl::Frame3D, .parent = "fraProperties", .left = 120, .top = 2520,
     .width = 2700, .height = 5280, .textId = PrefLensSizes, .help = kHelpForm, .bold = 1},
    {.name = "Label9", .kind = FormCtl::Label, .parent = "fraLens", .left = 180, .top = 360, .width = 1080,
     .height = 255, .textId = PrefLenses, .helpFrom = "lstSpots"},
    {.name = "lstSpots", .kind = FormCtl::ListBox, .parent = "fraLens", .left = 180, .top = 660, .width = 1080,
     .height = 1620, .help = 2108},
    {.name = "txtSpot", .kind = FormCtl::TextBox, .parent = "fraLens", .left = 1380, .top = 660, .width = 1140,
     .height = 375, .help = 2109},
    {.name = "Label10", .kind = FormCtl::Label, .parent = "fraLens", .left = 1380, .top = 1080, .width = 1140,
     .height = 255, .textId = PrefInches, .helpFrom = "txtSpot"},
    {.name = "cmdAdd2", .kind = FormCtl::Command3D, .parent = "fraLens", .left = 1380, .top = 1440, .width = 1140,
     .height = 435, .textId = PrefAdd, .help = 2110},
    {.name = "cmdDelete2", .kind = FormCtl::Command3D, .parent = "fraLens", .left = 1380, .top = 1980,
     .width = 1140, .height = 435, .textId = PrefDelete, .help = 2111},
    {.name = "chkEngraverLens", .kind = FormCtl::Check3D, .parent = "fraLens", .left = 180, .top = 3720,
     .width = 2340, .height = 315, .textId = PrefAlwaysUseCheck, .helpFrom = "txtDefaultSpot"},
    {.name = "txtDefaultSpot", .kind = FormCtl::TextBox, .parent = "fraLens", .left = 180, .top = 4140,
     .width = 1080, .height = 375, .help = 2112},

    {.name = "SSFrame1", .kind = FormCtl::Frame3D, .parent = "fraProperties", .left = 2910, .top = 2520,
     .width = 2700, .height = 5280, .textId = PrefResolutions, .help = kHelpForm, .bold = 1},
    {.name = "Label7", .kind = FormCtl::Label, .parent = "SSFrame1", .left = 180, .top = 360, .width = 1080,
     .height = 255, .textId = PrefDpis, .helpFrom = "lstDPI"},
    {.name = "lstDPI", .kind = FormCtl::ListBox, .parent = "SSFrame1", .left = 180, .top = 660, .width = 1080,
     .height = 2940, .help = 2113},
    {.name = "txtDPI", .kind = FormCtl::TextBox, .parent = "SSFrame1", .left = 1380, .top = 660, .width = 1140,
     .height = 375, .help = 2114},
    {.name = "Label8", .kind = FormCtl::Label, .parent = "SSFrame1", .left = 1380, .top = 1080, .width = 1260,
     .height = 255, .textId = PrefDotsPerInch, .helpFrom = "txtDPI"},
    {.name = "cmdAdd", .kind = FormCtl::Command3D, .parent = "SSFrame1", .left = 1380, .top = 1440, .width = 1140,
     .height = 435, .textId = PrefAdd, .help = 2115},
    {.name = "cmdDelete", .kind = FormCtl::Command3D, .parent = "SSFrame1", .left = 1380, .top = 1980,
     .width = 1140, .height = 435, .textId = PrefDelete, .help = 2116},
    {.name = "chkEngraverdpi", .kind = FormCtl::Check3D, .parent = "SSFrame1", .left = 180, .top = 3720,
     .width = 2340, .height = 315, .textId = PrefAlwaysUseCheck, .helpFrom = "txtDefaultDPI"},
    {.name = "txtDefaultDPI", .kind = FormCtl::TextBox, .parent = "SSFrame1", .left = 180, .top = 4140,
     .width = 1080, .height = 375, .help = 2117},

    {.name = "cmdOK2", .kind = FormCtl::Command3D, .left = 3720, .top = 9120, .width = 1800, .height = 555,
     .textId = PrefOk, .help = 2123, .bold = 1},
    {.name = "cmdCancel", .kind = FormCtl::Command3D, .left = 6330, .top = 9120, .width = 1800, .height = 555,
     .textId = PrefCancel, .help = 2124, .bold = 1},
};

CFormSpec PreferencesSpec()
{
    CFormSpec s;
    s.name = "frmPreferences";
    s.captionId = PrefCaption;
    s.width = 11850;
    s.height = 10425;
    s.controlBox = false;
    s.help = kPreferencesHelp;
    return s;
}

// Pull and Push pair these names by index with their own arrays of model texts. A box added,
// removed or moved here needs the same change in both arrays, or values land in the wrong fields.
const char* const kTextBoxes[] = {"txtMachine", "txtWatts", "txtSpeed", "txtTurn",
                                  "txtSpot", "txtDefaultSpot", "txtDPI", "txtDefaultDPI"};

// Clearing also drops the list's current row, so a caller that wants one highlighted must set it
// after the fill.
void FillList(QListWidget* list, const std::vector<std::string>& rows)
{
    list->clear();
    for (const std::string& r : rows) list->addItem(QString::fromStdString(r));
}

}  // namespace

CFrmPreferences::CFrmPreferences(CForm* owner) : CForm(PreferencesSpec(), kControls), m_owner(owner)
{
    // The machine name is shown but not typed; Pull still reads this box along with the others.
    Ctl<CTextBox>("txtMachine")->setReadOnly(true);
    Ctl<CTextBox>("txtDPI")->setMaxLength(4);
    Ctl<CTextBox>("txtDefaultDPI")->setMaxLength(4);

    connect(Ctl<CSSCommand>("cmdOK1"), &CSSCommand::Click, this, [this] { LoadMachine(); });
    connect(Ctl<CSSCommand>("cmdDefault"), &CSSCommand::Click, this, [this] { RestoreDefault(); });
    connect(Ctl<CSSCommand>("cmdAdd"), &CSSCommand::Click, this, [this] { AddDpi(); });
    connect(Ctl<CSSCommand>("cmdDelete"), &CSSCommand::Click, this, [this] { DeleteDpi(); });
    connect(Ctl<CSSCommand>("cmdAdd2"), &CSSCommand::Click, this, [this] { AddLens(); });
    connect(Ctl<CSSCommand>("cmdDelete2"), &CSSCommand::Click, this, [this] { DeleteLens(); });
    connect(Ctl<CSSCommand>("cmdOK2"), &CSSCommand::Click, this, [this] { OkClicked(); });
    connect(Ctl<CSSCommand>("cmdCancel"), &CSSCommand::Click, this, [this] { CancelClicked(); });

    auto* machines = Ctl<QListWidget>("lstMachines");
    connect(machines, &QListWidget::itemClicked, this, [this, machines](QListWidgetItem* item) {
        // The model numbers machines from 1 while list rows start at 0, so a click on the first
        // row chooses machine 1. Lens and resolution rows are passed on unchanged, from 0.
        const int row = machines->row(item);
        Run([this, row] { m_model.ChooseMachine(row + 1); });
    });
    connect(machines, &QListWidget::itemDoubleClicked, this, [this, machines](QListWidgetItem* item) {
        const int row = machines->row(item);
        // Choosing and loading share one Run, so the boxes are pulled once before both steps and
        // pushed once after them. A separate Run for the load would pull the freshly pushed boxes
        // again in between.
        Run([this, row] {
            m_model.ChooseMachine(row + 1);
            m_model.Load();
        });
    });
    // A Qt item view gets its mouse events on its viewport, so a filter on the list itself would
    // not see the right button.
    machines->viewport()->installEventFilter(this);
    auto* spots = Ctl<QListWidget>("lstSpots");
    // The row number is taken before Run starts, because the Push inside it rebuilds this list and
    // destroys the clicked item. The lambda must not keep the item pointer.
    connect(spots, &QListWidget::itemClicked, this,
            [this, spots](QListWidgetItem* item) { Run([this, row = spots->row(item)] { m_model.ClickLens(row); }); });
    auto* dpis = Ctl<QListWidget>("lstDPI");
    connect(dpis, &QListWidget::itemClicked, this,
            [this, dpis](QListWidgetItem* item) { Run([this, row = dpis->row(item)] { m_model.ClickDpi(row); }); });

    // Maximize Power and Maximize Speed flip each other on a mouse click
    // only, once the button is released; the keyboard changes one box.
    for (const char* name : {"chkMaximizePower", "chkMaximizeSpeed"}) {
        auto* box = Ctl<CSSCheck>(name);
        box->installEventFilter(this);
        const bool power = std::string_view(name) == "chkMaximizePower";
        connect(box, &CSSCheck::Click, this, [this, box, power](short, bool byUser) {
            // Three cases are turned away: a value set by code, a click raised while the form is
            // busy, and a change that did not start with a mouse press on this same box, such as
            // the space bar.
            if (!byUser || BusyFlag || m_mouseCheck != box) return;
            // The press is used up before the command runs, so one press can flip the pair once at
            // most.
            m_mouseCheck = nullptr;
            Run([this, power] { m_model.MaximizeClicked(power); });
        });
    }
}

// Opens help on a right press in the machine list and remembers where a left press went, so that
// the Click handlers of the maximize boxes can tell mouse from keyboard. Apart from the right
// press on the list, events go on to the base class.
bool CFrmPreferences::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (watched == Ctl<QListWidget>("lstMachines")->viewport() && e->button() == Qt::RightButton) {
            CHelpService::Instance().Popup(this, 2102);
            // Returning true keeps the right press from the list, so asking for help does not
            // change the selected row.
            return true;
        }
        // The list's viewport is filtered too and may be stored here. It equals neither maximize
        // box, so such a press flips nothing.
        if (e->button() == Qt::LeftButton) m_mouseCheck = watched;
    } else if (event->type() == QEvent::KeyPress) {
        // A key pressed after the mouse button makes the next change a keyboard one, so the
        // remembered press is dropped.
        m_mouseCheck = nullptr;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // The click (if any) comes while the release is handled; after it the
        // press no longer counts.
        QTimer::singleShot(0, this, [this] { m_mouseCheck = nullptr; });
    }
    return CForm::eventFilter(watched, event);
}

void CFrmPreferences::Load()
{
    FitFormToScreen(11970, 10830, false, true);
    CProgram& p = Program();
    // The session and both machine file paths go to the model first, since the names and texts
    // shown below come out of it.
    m_model.Open(p.Session, p.Folders.CurrentMachineFile(), p.Folders.DefaultMachineFile());
    // The machine names are filled only here; Push later just moves the current row. A command
    // that changed the set of machines would have to refill this list as well.
    FillList(Ctl<QListWidget>("lstMachines"), m_model.MachineNames());
    Push();
    CHelpCarry::Arm(Ctl<CSSCommand>("cmdQuest"));
}

void CFrmPreferences::ShowFor(CForm* owner)
{
    if (ProgramEnding()) return;
    // The exit routine may destroy the window during the modal loop, so the pointer is guarded and
    // tested again before use.
    QPointer<CFrmPreferences> form = new CFrmPreferences(owner);
    form->Load();
    form->ShowModal();
    // A window the exit routine did not take is unloaded here.
    if (form && form->IsLoaded() && !form->isVisible()) form->Unload();
}

// Copies what the user can edit into the model, so that a command works on the values now on
// screen. The machine label and the three lists are not read back: the model hears of list choices
// through the click handlers.
void CFrmPreferences::Pull()
{
    CPreferencesModel::Texts& t = m_model.T;
    std::string* boxes[] = {&t.txtMachine, &t.txtWatts, &t.txtSpeed, &t.txtTurn,
                            &t.txtSpot, &t.txtDefaultSpot, &t.txtDPI, &t.txtDefaultDPI};
    for (std::size_t i = 0; i < std::size(kTextBoxes); ++i)
        *boxes[i] = Ctl<CTextBox>(kTextBoxes[i])->text().toStdString();
    t.chkEngraverLens = Ctl<CSSCheck>("chkEngraverLens")->Value();
    t.chkEngraverdpi = Ctl<CSSCheck>("chkEngraverdpi")->Value();
    t.chkSim = Ctl<CSSCheck>("chkSim")->Value();
    t.chkTimeEst = Ctl<CSSCheck>("chkTimeEst")->Value();
    t.chkMaximizePower = Ctl<CSSCheck>("chkMaximizePower")->Value();
    t.chkMaximizeSpeed = Ctl<CSSCheck>("chkMaximizeSpeed")->Value();
    t.chkMinimizeMessages = Ctl<CSSCheck>("chkMinimizeMessages")->Value();
}

// Shows the whole state of the model again after each command, whatever that command changed. The
// busy mark lasts until the method returns, so signals raised by these writes are ignored by Run
// and by the maximize handlers.
void CFrmPreferences::Push()
{
    CBusyScope busy;
    const CPreferencesModel::Texts& t = m_model.T;
    const std::string* boxes[] = {&t.txtMachine, &t.txtWatts, &t.txtSpeed, &t.txtTurn,
                                  &t.txtSpot, &t.txtDefaultSpot, &t.txtDPI, &t.txtDefaultDPI};
    for (std::size_t i = 0; i < std::size(kTextBoxes); ++i) {
        auto* box = Ctl<CTextBox>(kTextBoxes[i]);
        const QString text = QString::fromStdString(*boxes[i]);
        // Writing only a changed text leaves the caret and selection alone in the boxes the
        // command did not touch.
        if (box->text() != text) box->setText(text);
    }
    auto* label = Ctl<CFormLabel>("lblMachine");
    // Ampersands are escaped so that one in a machine name is shown as a character and not taken
    // as a shortcut mark.
    label->setText(QString::fromStdString(EscapeAmpersands(t.lblMachine)));
    QPalette pal = label->palette();
    // Blue marks a machine name the model holds valid, red one it does not.
    pal.setColor(QPalette::WindowText, t.lblMachineValid ? QColor(0, 0, 0xFF) : QColor(0xFF, 0, 0));
    label->setPalette(pal);
    Ctl<CSSCheck>("chkEngraverLens")->SetValue(t.chkEngraverLens);
    Ctl<CSSCheck>("chkEngraverdpi")->SetValue(t.chkEngraverdpi);
    Ctl<CSSCheck>("chkSim")->SetValue(t.chkSim);
    Ctl<CSSCheck>("chkTimeEst")->SetValue(t.chkTimeEst);
    Ctl<CSSCheck>("chkMaximizePower")->SetValue(t.chkMaximizePower);
    Ctl<CSSCheck>("chkMaximizeSpeed")->SetValue(t.chkMaximizeSpeed);
    Ctl<CSSCheck>("chkMinimizeMessages")->SetValue(t.chkMinimizeMessages);

    // Both lists are rebuilt each time, which is why a clicked row is handed to the model before
    // this point and not looked up in the list afterwards.
    FillList(Ctl<QListWidget>("lstSpots"), m_model.LensRows());
    FillList(Ctl<QListWidget>("lstDPI"), m_model.DpiRows());
    const bool loaded = m_model.MachineLoaded();
    // Lenses and resolutions belong to a loaded machine, so their buttons and lists stay disabled
    // until the model has one.
    for (const char* name : {"cmdAdd", "cmdDelete", "cmdAdd2", "cmdDelete2"}) Control(name)->setEnabled(loaded);
    Control("lstSpots")->setEnabled(loaded);
    Control("lstDPI")->setEnabled(loaded);
    auto* machines = Ctl<QListWidget>("lstMachines");
    // The selection counts from 1: 3 highlights row 2. A value of 0, or one past the end of the
    // list, leaves the current row as it is.
    if (m_model.Selected() >= 1 && m_model.Selected() <= machines->count())
        machines->setCurrentRow(m_model.Selected() - 1);
}

// The common path of the commands: pull, command, push, focus. The order matters, because a Push
// before the command would overwrite what the user has typed with the model's older texts. A call
// made while BusyFlag is set is dropped, not queued.
template <class Command>
void CFrmPreferences::Run(Command command)
{
    if (BusyFlag) return;
    Pull();
    command();
    // OK and Cancel can unload the window inside the command; its controls must not be written
    // after that.
    if (!IsLoaded()) return;
    Push();
    // Focus comes after Push because a control that Push has just enabled could not have taken it
    // earlier. An empty name leaves the focus where it is.
    if (const std::string focus = m_model.TakeFocus(); !focus.empty()) Control(focus)->setFocus();
}

// Run by the model from within Ok or Cancel. The owner is a guarded pointer, null if none was
// given or it has been destroyed, and the status line is then left out.
void CFrmPreferences::Refit()
{
    MatchMachineSettings(m_owner);
    if (m_owner) ShowMaterialStatus(*m_owner, 1);
}

// Through Run, these six commands see what is typed in the boxes even if the focus has not left
// them.
void CFrmPreferences::LoadMachine() { Run([this] { m_model.Load(); }); }
void CFrmPreferences::RestoreDefault() { Run([this] { m_model.RestoreDefault(); }); }
void CFrmPreferences::AddDpi() { Run([this] { m_model.AddDpi(); }); }
void CFrmPreferences::DeleteDpi() { Run([this] { m_model.DeleteDpi(); }); }
void CFrmPreferences::AddLens() { Run([this] { m_model.AddLens(); }); }
void CFrmPreferences::DeleteLens() { Run([this] { m_model.DeleteLens(); }); }

void CFrmPreferences::OkClicked()
{
    Run([this] {
        // The model decides whether and when Refit runs. If Ok returns false the window stays
        // open, and Run goes on to show the model's texts and set the focus it asks for.
        if (m_model.Ok([this] { Refit(); })) Unload();
    });
}

void CFrmPreferences::CancelClicked()
{
    Run([this] {
        // Cancel also gets the refit callback and may refuse to close, so the window must not be
        // unloaded without its answer.
        if (m_model.Cancel([this] { Refit(); })) Unload();
    });
}
