/*
 * Runs the window that previews an image, input on the left and result on the right, while the
 * user sets the parameters of the processing stages. LoadNew checks the machine, the constructor
 * builds controls, menus, timers and parts, and Load fills the preview pipeline and ends with the
 * first Process. Process gathers the controls through Settings, runs the pipeline and hands its
 * bitmaps to DrawViews. The parts work on this window and share its engine, pipeline and m_state.
 * BusyFlag and m_startingUp hold back timer and resize work while Load lets events run, and
 * Proceed drops the pipeline before the results window loads.
 */
#include "CFrmProcess.h"

#include "CEngineState.h"
#include "CFormLabel.h"
#include "CFormScrollBar.h"
#include "CFormTimer.h"
#include "CMenuArray.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "ExitApplication.h"
#include "FileReportBox.h"
#include "FormsBusy.h"
#include "FormsNumberText.h"
#include "FormsScreen.h"
#include "FormsServices.h"
#include "FormsStatus.h"
#include "FormsTextRules.h"
#include "MachineFit.h"
#include "MaterialSample.h"
#include "Navigation.h"
#include "Nv2Screens.h"
#include "Nv2Strings.h"
#include "Nv2ToneStage.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"
#include "NvRound.h"
#include "ParamSetCommands.h"
#include "PictureDrawing.h"
#include "ProcessControls.h"
#include "ProcessLayout.h"
#include "ProcessParams.h"
#include "ProcessPart.h"
#include "ProgramStatus.h"
#include "ResultsEngine.h"
#include "StatusTexts.h"
#include "WindowMenus.h"

// The parts of the window built in files of their own (one include each).
// -- stage strip, parameter bars, histogram:
#include "ProcessStripPart.h"

// -- engraver panel, views, context help:
#include "ProcessEngraver.h"
#include "ProcessViews.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

using namespace Nv2Ids;
using nv2proc::BarValue;
using nv2proc::CheckValue;
using nv2proc::SetBar;
using nv2proc::SetCheck;
using nv2proc::SetText;
using nv2proc::SetVisible;

constexpr int kProcessTopic = 120;     // the window's help topic
constexpr int kProcessHelp = 3000;     // the window's pop-up

// The window's own controls, in twips of the 1024 x 768 design (inner area
// 15240 x 10830 below the menu bar). The panels' contents come from the
// window's parts.
const CFormControlSpec kControls[] = {
    {.name = "pnlPic", .kind = FormCtl::Panel3D, .left = 45, .top = 0, .width = 15075, .height = 5895,
     .help = kHelpForm},
    {.name = "picLeft", .kind = FormCtl::PictureBox, .parent = "pnlPic", .left = 2460, .top = 900, .width = 3375,
     .height = 3375, .help = 3001, .visible = false},
    {.name = "picRight", .kind = FormCtl::PictureBox, .parent = "pnlPic", .left = 8820, .top = 900, .width = 3375,
     .height = 3375, .help = 3002, .visible = false},
    {.name = "pnlInput", .kind = FormCtl::Panel3D, .parent = "pnlPic", .left = 2760, .top = 360, .width = 2355,
     .height = 375, .textId = ProcImageIn},
    {.name = "pnlOutput", .kind = FormCtl::Panel3D, .parent = "pnlPic", .left = 9480, .top = 360, .width = 2355,
     .height = 375, .textId = ProcImageOut},
    {.name = "pnlScale", .kind = FormCtl::Panel3D, .parent = "pnlPic", .left = 6060, .top = 120, .width = 2535,
     .height = 375, .help = 3503},
    {.name = "chkSynch", .kind = FormCtl::Check3D, .parent = "pnlPic", .left = 6300, .top = 600, .width = 2235,
     .height = 315, .textId = ProcSynch, .help = 3003},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .parent = "pnlPic", .left = 14460, .top = 60, .width = 555,
     .height = 495, .textId = QuestButton},
    {.name = "pnlMsg", .kind = FormCtl::Panel3D, .parent = "pnlPic", .left = 5580, .top = 5220, .width = 3915,
     .height = 495, .visible = false},
    {.name = "picFunctions", .kind = FormCtl::PictureBox, .left = 120, .top = 6000, .width = 14955, .height = 1155,
     .help = kHelpForm, .fontSize = 8.25f, .border = 0},
    {.name = "pnlP", .index = 1, .kind = FormCtl::Panel3D, .left = 3840, .top = 7320, .width = 7335,
     .height = 2715, .textId = ProcPanel1, .alignment = CSSPanel::CentreTop, .visible = false},
    {.name = "pnlP", .index = 2, .kind = FormCtl::Panel3D, .left = 3840, .top = 7260, .width = 7335,
     .height = 2715, .textId = ProcPanel2, .alignment = CSSPanel::CentreTop, .visible = false},
    {.name = "pnlP", .index = 3, .kind = FormCtl::Panel3D, .left = 3840, .top = 7260, .width = 7335,
     .height = 2715, .textId = ProcPanel3, .alignment = CSSPanel::CentreTop, .visible = false},
    {.name = "pnlP", .index = 4, .kind = FormCtl::Panel3D, .left = 3840, .top = 7260, .width = 7335,
     .height = 2715, .textId = ProcPanel4, .alignment = CSSPanel::CentreTop, .visible = false},
    {.name = "pnlP", .index = 5, .kind = FormCtl::Panel3D, .left = 3540, .top = 7260, .width = 7935,
     .height = 2715, .textId = ProcPanel5, .alignment = CSSPanel::CentreTop, .visible = false},

    {.name = "pnlMachine", .kind = FormCtl::Panel3D, .left = 300, .top = 7380, .width = 3015, .height = 2595,
     .textId = ProcMachine, .help = 3513, .alignment = CSSPanel::CentreTop},
    {.name = "lblMachineName", .kind = FormCtl::Label, .parent = "pnlMachine", .left = 120, .top = 480,
     .width = 2775, .height = 495, .helpFrom = "pnlMachine", .alignment = 2},
    {.name = "lblEngSpecs", .index = 1, .kind = FormCtl::Label, .parent = "pnlMachine", .left = 120, .top = 1200,
     .width = 1335, .height = 255, .textId = ProcLaserPower, .helpFrom = "pnlMachine", .bold = 0},
    {.name = "lblLaserPower", .kind = FormCtl::Label, .parent = "pnlMachine", .left = 1500, .top = 1200,
     .width = 720, .height = 255, .helpFrom = "pnlMachine", .alignment = 1},
    {.name = "lblEngSpecs", .index = 2, .kind = FormCtl::Label, .parent = "pnlMachine", .left = 2280, .top = 1200,
     .width = 660, .height = 255, .textId = ProcWatts, .helpFrom = "pnlMachine", .bold = 0},
    {.name = "lblEngSpecs", .index = 3, .kind = FormCtl::Label, .parent = "pnlMachine", .left = 120, .top = 1740,
     .width = 1335, .height = 255, .textId = ProcLensSpotSize, .helpFrom = "pnlMachine", .bold = 0},
    {.name = "lblLensSpot", .kind = FormCtl::Label, .parent = "pnlMachine", .left = 1500, .top = 1740,
     .width = 720, .height = 255, .helpFrom = "pnlMachine", .alignment = 1},
    {.name = "lblEngSpecs", .index = 4, .kind = FormCtl::Label, .parent = "pnlMachine", .left = 2280, .top = 1740,
     .width = 660, .height = 255, .textId = ProcInches, .helpFrom = "pnlMachine", .bold = 0},

    {.name = "pnlInfo", .kind = FormCtl::Panel3D, .left = 300, .top = 7440, .width = 3015, .height = 2595,
     .textId = ProcInfo, .help = 3514, .alignment = CSSPanel::CentreTop, .visible = false},
    {.name = "lblImgName", .kind = FormCtl::Label, .parent = "pnlInfo", .left = 120, .top = 420, .width = 2775,
     .height = 255, .helpFrom = "pnlInfo", .alignment = 2},
    {.name = "lblImgInfo", .index = 1, .kind = FormCtl::Label, .parent = "pnlInfo", .left = 120, .top = 780,
     .width = 1815, .height = 255, .textId = ProcNpix, .helpFrom = "pnlInfo", .bold = 0},
    {.name = "lblNpix", .kind = FormCtl::Label, .parent = "pnlInfo", .left = 1980, .top = 780, .width = 900,
     .height = 255, .helpFrom = "pnlInfo"},
    {.name = "lblImgInfo", .index = 2, .kind = FormCtl::Label, .parent = "pnlInfo", .left = 120, .top = 1080,
     .width = 1815, .height = 255, .textId = ProcNlines, .helpFrom = "pnlInfo", .bold = 0},
    {.name = "lblNlines", .kind = FormCtl::Label, .parent = "pnlInfo", .left = 1980, .top = 1080, .width = 900,
     .height = 255, .helpFrom = "pnlInfo"},
    {.name = "lblImgInfo", .index = 3, .kind = FormCtl::Label, .parent = "pnlInfo", .left = 120, .top = 1380,
     .width = 1815, .height = 255, .textId = ProcImageDpi, .helpFrom = "pnlInfo", .bold = 0},
    {.name = "lbldpi", .kind = FormCtl::Label, .parent = "pnlInfo", .left = 1980, .top = 1380, .width = 900,
     .height = 255, .helpFrom = "pnlInfo"},
    {.name = "lblXinches", .kind = FormCtl::Label, .parent = "pnlInfo", .left = 120, .top = 1680, .width = 1215,
     .height = 255, .helpFrom = "pnlInfo", .alignment = 1},
    {.name = "lblImgInfo", .index = 4, .kind = FormCtl::Label, .parent = "pnlInfo", .left = 1380, .top = 1680,
     .width = 255, .height = 255, .textId = ProcX, .helpFrom = "pnlInfo", .alignment = 2},
    {.name = "lblYinches", .kind = FormCtl::Label, .parent = "pnlInfo", .left = 1680, .top = 1680, .width = 1215,
     .height = 255, .helpFrom = "pnlInfo"},
    {.name = "cmdHideInfo", .kind = FormCtl::Command3D, .parent = "pnlInfo", .left = 840, .top = 2040,
     .width = 1335, .height = 375, .textId = ProcHideInfo, .helpFrom = "pnlInfo"},

    {.name = "lblGray", .kind = FormCtl::Label, .left = 780, .top = 8100, .width = 2235, .height = 540,
     .textId = ProcGrayLabel, .helpFrom = "txtGray", .fontSize = 8.25f, .alignment = 2, .visible = false},
    {.name = "txtGray", .kind = FormCtl::TextBox, .left = 780, .top = 8700, .width = 2235, .height = 375,
     .help = 3018, .visible = false},

    {.name = "pnlCommands", .kind = FormCtl::Panel3D, .left = 11700, .top = 7260, .width = 3375, .height = 2715},
    {.name = "cmdLoadParams", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 120, .top = 150,
     .width = 1515, .height = 435, .textId = ProcLoadParams, .help = 3019},
    {.name = "cmdSaveParams", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 1740, .top = 150,
     .width = 1515, .height = 435, .textId = ProcSaveParams, .help = 3020},
    {.name = "cmdRestore", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 930, .top = 660,
     .width = 1515, .height = 435, .textId = ProcRestore, .help = 3021},
    {.name = "chkBigPics", .kind = FormCtl::Check3D, .parent = "pnlCommands", .left = 600, .top = 1200,
     .width = 2175, .height = 315, .textId = ProcBigImages, .help = 3022},
    {.name = "chkBigQuality", .kind = FormCtl::Check3D, .parent = "pnlCommands", .left = 600, .top = 1560,
     .width = 2175, .height = 315, .textId = ProcHighQuality, .help = 3023},
    {.name = "cmdProceed", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 120, .top = 2100,
     .width = 1515, .height = 435, .textId = ProcProceed, .help = 3024},
    {.name = "cmdExit", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 1740, .top = 2100,
     .width = 1515, .height = 435, .textId = ProcExit, .help = 3025},
};

CFormSpec ProcessSpec()
{
    CFormSpec s = MainWindowSpec("frmProcess", kProcessHelp);
    s.captionId = ProcCaption;
    s.fontSize = 9.75f;
    s.bold = true;
    s.keep = true;
    return s;
}

}  // namespace

// --- construction --------------------------------------------------------------------------------------

CFrmProcess::CFrmProcess() : CForm(ProcessSpec(), WithStatusPanels(kControls))
{
    // The status bar in the small font of the other main windows.
    for (const char* name : {"pnlStatImg", "pnlStatMat", "pnlStatDate", "pnlStatTime"})
        SetControlFont(Control(name), "MS Sans Serif", 8.25, false);
    // The base class has already made the controls from the table, so the lookups by name in
    // ConnectCommands find them.
    BuildMenus();
    ConnectCommands();
    // Stays off until Load enables it, since a tick needs the engine and the laid-out panels.
    m_clock = new CFormTimer(this, 3000, false);
    m_clock->setObjectName(QStringLiteral("Clock"));   // the about box stops it while it is open
    connect(m_clock, &CFormTimer::Timer, this, [this] { ClockTick(); });
    // Serves as a one-shot: its tick hides the message panel and switches the timer off again.
    m_msgTimer = new CFormTimer(this, 1000, false);
    connect(m_msgTimer, &CFormTimer::Timer, this, [this] { MsgTimerTick(); });
    connect(this, &CForm::Resized, this, [this] { OnResize(); });
    // Leads to the same method as the Exit button and menu item, so its checks and the
    // confirmation apply here too.
    SetExitRoutine([this] { ExitCommand(); });

    // The parts of the window: stage strip with the parameter bars and the
    // histogram; engraver panel; views with their zoom and context help.
    m_strip = std::make_unique<CStripPart>(*this);
    // The parts keep working on this window by reference, so they are made last, when its controls
    // and menus exist.
    m_engraver = std::make_unique<CProcessEngraver>(*this);
    m_views = std::make_unique<CProcessViews>(*this);
}

// Defined here because the part classes are complete in this file; destroying their owning
// pointers needs the full types.
CFrmProcess::~CFrmProcess() = default;

void CFrmProcess::BuildMenus()
{
    const auto text = [](int id) { return QString::fromStdString(Nv2Text(id)); };
    QMenu* file = AddMenu(nullptr, "mnuFile", text(ProcMenuFile));
    QMenu* load = AddMenu(file, "mnuParamTitle", text(ProcMenuLoadParams));
    connect(AddMenuItem(load, "mnuLastParams", text(ProcMenuLastParams)), &QAction::triggered, this,
            [this] { LastParams(); });
    connect(AddMenuItem(load, "mnuSavedParams", text(ProcMenuSavedParams)), &QAction::triggered, this,
            [this] { LoadParams(); });
    // Element 0 of the recent-parameters menu array. It stays hidden as an anchor, and
    // RebuildParamMenu, called from Load, works on the array built around it.
    QAction* element0 = AddMenuItem(file, "mnuParam", QStringLiteral("-"), 0);
    element0->setVisible(false);
    m_mnuParam = new CMenuArray(file, element0, this);
    connect(m_mnuParam, &CMenuArray::Click, this, [this](int i) { LoadRecentParams(i); });
    AddMenuItem(file, "mnuSep1", QStringLiteral("-"));
    connect(AddMenuItem(file, "mnuSaveParams", text(ProcMenuSaveParams)), &QAction::triggered, this,
            [this] { SaveParams(); });
    AddMenuItem(file, "mnuSep2", QStringLiteral("-"));
    connect(AddMenuItem(file, "mnuExit", text(ProcMenuExit)), &QAction::triggered, this, [this] { ExitCommand(); });

    QMenu* options = AddMenu(nullptr, "mnuOptions", text(ProcMenuOptions));
    // This item and the next are only made checkable here; no action of theirs is connected in
    // this method.
    AddMenuItem(options, "mnuSynch", text(ProcMenuSynch))->setCheckable(true);
    AddMenuItem(options, "mnuBigPics", text(ProcMenuBigPics))->setCheckable(true);
    connect(AddMenuItem(options, "mnuProceed", text(ProcMenuProceed)), &QAction::triggered, this,
            [this] { Proceed(); });
    connect(AddMenuItem(options, "mnuRestore", text(ProcMenuRestore)), &QAction::triggered, this,
            [this] { Restore(); });

    AddHelpMenu(*this, HelpNameProcess, kProcessTopic);
}

// The buttons call the same methods as the menu items, so a condition tested inside such a method,
// as in Proceed and ExitCommand, covers both ways in.
void CFrmProcess::ConnectCommands()
{
    connect(Ctl<CSSCommand>("cmdLoadParams"), &CSSCommand::Click, this, [this] { LoadParams(); });
    connect(Ctl<CSSCommand>("cmdSaveParams"), &CSSCommand::Click, this, [this] { SaveParams(); });
    connect(Ctl<CSSCommand>("cmdRestore"), &CSSCommand::Click, this, [this] { Restore(); });
    connect(Ctl<CSSCommand>("cmdProceed"), &CSSCommand::Click, this, [this] { Proceed(); });
    connect(Ctl<CSSCommand>("cmdExit"), &CSSCommand::Click, this, [this] { ExitCommand(); });
    connect(Ctl<CSSCommand>("cmdHideInfo"), &CSSCommand::Click, this, [this] { HideInfo(); });
    connect(Ctl<CSSPanel>("pnlStatMat"), &CSSPanel::Click, this, [this] { ShowMaterialStatus(*this, 0); });
}

// --- loading -------------------------------------------------------------------------------------------

bool CFrmProcess::MachineUsable()
{
    // The lens and dpi tables are the choices FillMachineLists offers. One unusable entry within
    // the counted range is enough to refuse the machine.
    const nv2::MachineRecord& m = Program().Session.CurrentMachine;
    if (m.LensCount < 1 || m.DpiCount < 1) return false;
    // The count comes from the record, so it is capped at the table's length to keep the reads
    // inside it. The negated test below also refuses a NaN spot size.
    for (int i = 1; i <= std::min<int>(m.LensCount, nv2::MachineRecord::kMaxLenses); ++i)
        if (!(m.LensSpots(i) > 0.0f)) return false;
    // Capped in the same way; a resolution below 1 dpi is refused.
    for (int i = 1; i <= std::min<int>(m.DpiCount, nv2::MachineRecord::kMaxDpis); ++i)
        if (m.Dpis(i) < 1) return false;
    return true;
}

CForm* CFrmProcess::LoadNew()
{
    // Tested before any window is made, so a refusal leaves nothing to take down, and the null
    // result tells the caller that no window opened.
    if (!MachineUsable()) {
        NvMessageBox(Nv2Text(ProcNoLensText), Nv2Text(ProcNoLensTitle), NvMb::Ok | NvMb::IconWarning);
        return nullptr;
    }
    return MakeAndLoad<CFrmProcess>();
}

// 0 means no panel. It is also the answer before Load has set m_engine, and RestoreGraphics draws
// nothing for it.
std::int16_t CFrmProcess::CurrentPanel() const { return m_engine ? m_engine->Work.CurrentPanel : 0; }

void CFrmProcess::SetCurrentPanel(std::int16_t panel)
{
    // The panel number lives in the engine, not in the window, so before Load there is nowhere to
    // keep it and the call has no effect.
    if (m_engine) m_engine->Work.CurrentPanel = panel;
}

// Brings the window up in a fixed order: lock, lay out and show, fill the pipeline, set the
// controls, compute spot and screen cell, unlock, process. The DoEvents calls between the steps
// let paint and input events through, so the locks must stay on until the last step.
void CFrmProcess::Load()
{
    CProgram& p = Program();
    // Makes OnResize ignore the size changes that this method itself causes.
    m_startingUp = true;
    m_engine = &PassEngine();
    nv2::CEngineState& e = *m_engine;

    // -1 makes ClockTick return at once. The commands are disabled as well, because the event
    // loops below would otherwise deliver clicks to a window that is only half set up.
    BusyFlag = -1;
    EnableCommands(false);
    for (int i = 1; i <= 5; ++i) SetVisible(*this, "pnlP", false, i);
    FitFormToScreen(15360, 11520, false, true);
    LayoutStatusPanels(*this);
    if (QWidget* list = Control("cmbPatterns")) {
        // Centres the pattern list in its frame: half of the width left over becomes its left
        // edge.
        if (QWidget* frame = Control("pnlPattern"))
            Move(list, (TwipsRect(frame).width - TwipsRect(list).width) * 0.5, TwipsRect(list).top);
    }
    // Shown before the image is resampled, so the user sees the window during the slower steps.
    Show();
    DoEvents();
    DoEvents();
    ShowDiskSpaceCaption(*this);

    // The preview's buffers and the whole image at fit scale.
    m_pipeline = std::make_unique<nv2::CPreviewPipeline>(e);
    nv2::CPreviewPipeline& pipe = *m_pipeline;
    // Set before SetUpPics, which reads it to choose the zoom scale and the places of the views.
    // Any non-zero setting becomes -1, the value this window uses for on.
    pipe.View.Zoom.BigPics = p.Session.CurrentParams.BigPicsOn != 0 ? -1 : 0;
    SetUpPics();
    DoEvents();
    DoEvents();

    const PreviewFit fit = FitPreview(e.Input.ImageWidth, e.Input.ImageHeight, p.ImageDpi,
                                      CProgram::ViewWidth, CProgram::ViewHeight);
    // View rectangles count image pixels from 1 and include the last one, so the whole image runs
    // from 1, 1 to its width and height.
    pipe.View.RightViewRect = nv2::ViewRect {1, 1, e.Input.ImageWidth, e.Input.ImageHeight, fit.Scale};
    // Both views start on the same region.
    pipe.View.LeftViewRect = pipe.View.RightViewRect;
    pipe.View.Zoom.RegionWidth = fit.RegionWidth;
    pipe.View.Zoom.RegionHeight = fit.RegionHeight;
    // The cast drops the fraction, so 72.9 would become 72.
    e.Input.EffectiveDpi = static_cast<std::int32_t>(fit.EffectiveDpi);
    // Fills GrayIn with the region at preview size. The copy, the histogram and the first Process
    // below depend on it, so it has to come first.
    nv2::ResampleToGray(e.Store, e.Input.InputFileNumber, pipe.View.RightViewRect, pipe.Buffers.GrayIn,
                        fit.RegionWidth, fit.RegionHeight);
    // Copied straight after resampling and before a stage has run, so it holds the input
    // untouched.
    pipe.Buffers.UnprocessedCopy = pipe.Buffers.GrayIn;
    // The slot number is checked because it indexes the slot store. Outside the range InputPalette
    // is left as it was.
    if (e.Input.InputSlot >= 1 && e.Input.InputSlot <= nv2::kImageSlotCount) {
        const auto& palette = e.Store.Slot(e.Input.InputSlot).Palette;
        std::copy(palette.begin(), palette.end(), m_state.InputPalette);
    }
    pipe.FillPreviewHistogram();
    DoEvents();
    DoEvents();

    m_state.ZoomDragging = 0;
    m_state.DragStartX = m_state.DragStartY = 0;
    for (const char* name : {"picLeft", "picRight"}) Ctl<CPictureBox>(name)->SetDrawWidth(2);
    if (auto* list = Ctl<QComboBox>("cmbPatterns")) {
        // Cleared first so that filling the list cannot double its entries.
        list->clear();
        // Relies on the five pattern text ids being consecutive; an id inserted between them would
        // turn up in the list.
        for (int id = ProcPattern1; id <= ProcPattern5; ++id) list->addItem(QString::fromStdString(Nv2Text(id)));
        list->setCurrentIndex(0);
    }
    const nv2::MachineRecord& machine = p.Session.CurrentMachine;
    // Machine names are stored in code page 1252 and have to be converted before they are shown.
    SetText(*this, "lblMachineName", Cp1252ToUtf8(machine.MachineName.Trimmed()));
    SetText(*this, "lblLaserPower", FormatGeneral(machine.LaserWatts));
    FillMachineLists();
    DrawStageArrows();
    DoEvents();

    const CFitRect strip = TwipsRect(Control("picFunctions"));
    const CFitRect panel1 = TwipsRect(Control("pnlP", 1));
    const CFitRect status = TwipsRect(Control("pnlStatImg"));
    // Centres panel 1 between the strip's lower edge and the status bar. With the strip at 6000,
    // 1155 high, the panel 2715 high and a status bar at 10200, 330 twips are free, so the top is
    // 7155 + 165 = 7320.
    m_state.PanelTop = strip.top + strip.height + (status.top - (panel1.height + strip.top + strip.height)) / 2;
    // Each panel gets a left edge of its own because panel 5 is wider than the rest. In an inner
    // width of 15240 a panel of 7335 starts at 3952.5.
    for (int i = 1; i <= 5; ++i)
        m_state.PanelLeft[i] = static_cast<float>((ScaleWidthTwips() - TwipsRect(Control("pnlP", i)).width) / 2);
    // These two keep their left edges and only take over the common top, so that they line up with
    // the stage panels.
    for (const char* name : {"pnlInfo", "pnlCommands"}) {
        QWidget* w = Control(name);
        Move(w, TwipsRect(w).left, m_state.PanelTop);
    }
    m_state.ParamMenuCount = 0;
    RebuildParamMenu(*m_mnuParam, m_state.ParamMenuCount);
    e.Material.AverageMaterialColor(e.Material.MaterialColor);
    ParamsToControls();
    SaveProcessD();
    ShowImageInfo();
    // Set again so that the clock, enabled further down, stays quiet until loading is over,
    // whatever the calls above have left in the flag.
    BusyFlag = -1;

    const int screenWidth = FormsScreen().width;
    const bool bigPics = pipe.View.Zoom.BigPics != 0;
    // A 640-pixel screen gets no big pictures, so the button, the quality option and the menu item
    // disappear together.
    if (screenWidth == 640) {
        SetVisible(*this, "chkBigPics", false);
        SetVisible(*this, "chkBigQuality", false);
        MenuItem("mnuBigPics")->setVisible(false);
    } else {
        SetVisible(*this, "chkBigPics", true);
        MenuItem("mnuBigPics")->setVisible(true);
        // The quality option is offered only while big pictures are on.
        SetVisible(*this, "chkBigQuality", bigPics);
    }

    // The calibration controls show only in calibration mode.
    const bool calibration = p.CalibrationMode != 0;
    for (const char* name : {"hsbKenergy", "txtKenergy", "lblKenergy", "hsbKsigma", "txtKsigma", "lblKsigma",
                             "lblCalibrationMode"})
        SetVisible(*this, name, calibration);
    // The laser model receives the mode as -1 or 0, not as the program's own value.
    e.Laser.CalibrationMode = calibration ? -1 : 0;
    if (calibration) {
        const nv2::MaterialRecord& material = p.Session.CurrentMaterial;
        // The material's first table entries serve as starting values only where nothing positive
        // is set, so constants already chosen are kept.
        if (e.Laser.Kenergy <= 0.0f) e.Laser.Kenergy = material.CalibTable(1);
        if (e.Laser.Ksigma <= 0.0f) e.Laser.Ksigma = material.SigmaTable(1);
        SetBar(*this, "hsbKenergy", RoundHalfEven(e.Laser.Kenergy));
        // The bar holds whole numbers and therefore carries Ksigma in hundredths: 0.35 is set as
        // 35, while the text box shows the value itself.
        SetBar(*this, "hsbKsigma", RoundHalfEven(static_cast<double>(e.Laser.Ksigma) * 100.0));
        SetText(*this, "txtKsigma", FormatNumber(e.Laser.Ksigma, "#.00"));
        SetText(*this, "txtKenergy", FormatNumber(e.Laser.Kenergy, "###0"));
    }

    // 0 makes the first Process render the left view even when the views are not synchronised.
    pipe.View.LeftViewDrawn = 0;
    ShowStatusPanels(*this);
    m_clock->SetEnabled(true);
    PlotHist();
    ShowStageStates();
    nv2::CImageSlotStore::GrayPalette(e.Store.AppPalette);
    nv2::CImageSlotStore::GrayPalette(pipe.View.ViewGrayTable);
    // Stores the result as the reference spot too, which later calls with false leave alone.
    ComputeSpot(true);
    ShowStagePanel();
    DoEvents();
    SetVisible(*this, "pnlMsg", false);
    m_msgTimer->SetEnabled(false);
    ShowGrayOrMachine();
    TrianglePlot();
    nv2::BuildScreenCell(e.Work.PatternParams, e.Screens.Cell, e.Screens.PatternAngle);
    // The cell and its angle are copied to CProgram right after they are built, so that the
    // program-wide values agree with the engine's.
    p.ScreenCell = e.Screens.Cell;
    p.PatternAngle = e.Screens.PatternAngle;
    ArmContextHelp();
    BusyFlag = 0;
    DrawSpotOutline(0);
    DoEvents();
    DoEvents();
    // The Process call at the end has to run from the first stage, as no stage has produced a
    // preview yet.
    m_state.FirstStage = 1;
    m_startingUp = false;
    // Commands come back only after BusyFlag and m_startingUp are cleared, so a command finds the
    // window in its normal state.
    EnableCommands(true);
    Process();
}

void CFrmProcess::EnableCommands(bool enable)
{
    // Disabling the panel disables all the buttons in it. The help menu is not touched and stays
    // usable during loading.
    Control("pnlCommands")->setEnabled(enable);
    for (const char* name : {"mnuFile", "mnuOptions"})
        if (QMenu* menu = Menu(name)) menu->menuAction()->setEnabled(enable);
}

void CFrmProcess::FillMachineLists()
{
    // The record counts from 1 and the lists from 0: lens or resolution i stands in row i - 1. The
    // order must be kept for a row to lead back to its entry.
    const nv2::MachineRecord& m = Program().Session.CurrentMachine;
    if (auto* lens = Ctl<QComboBox>("cmbLens")) {
        // Emptied before filling, so a second call replaces the entries instead of adding to them.
        lens->clear();
        for (int i = 1; i <= std::min<int>(m.LensCount, 5); ++i)
            lens->addItem(QString::fromStdString(FormatNumber(m.LensSpots(i), ".000")));
    }
    if (auto* dpi = Ctl<QComboBox>("cmbDPI")) {
        dpi->clear();
        for (int i = 1; i <= std::min<int>(m.DpiCount, nv2::MachineRecord::kMaxDpis); ++i)
            dpi->addItem(QString::number(m.Dpis(i)));
    }
}

void CFrmProcess::ShowImageInfo()
{
    const CProgram& p = Program();
    std::string path;
    // Without a valid input slot the path stays empty, and so does the name label.
    if (p.InputSlot >= 1 && p.InputSlot <= nv2::kImageSlotCount) path = p.Slots.Slot(p.InputSlot).FilePath;
    // An ampersand in a label would be taken as a shortcut mark, so those in the file name are
    // escaped.
    SetText(*this, "lblImgName", EscapeAmpersands(FileOfPath(path)));
    SetText(*this, "lblNpix", std::to_string(p.ImageWidth));
    SetText(*this, "lblNlines", std::to_string(p.ImageHeight));
    SetText(*this, "lbldpi", FormatGeneral(p.ImageDpi));
    // Guards the divisions below; without a dpi the two inch labels are left as they are. An image
    // 1800 pixels wide at 300 dpi shows 6.00 followed by the inch mark.
    if (p.ImageDpi > 0) {
        SetText(*this, "lblXinches", FormatNumber(p.ImageWidth / static_cast<double>(p.ImageDpi), "##0.00") + "\"");
        SetText(*this, "lblYinches", FormatNumber(p.ImageHeight / static_cast<double>(p.ImageDpi), "##0.00") + "\"");
    }
}

// The grey value box and its label lie inside the area of the machine panel, so on panel 1 that
// panel has to be hidden for them to be seen.
void CFrmProcess::ShowGrayOrMachine()
{
    if (CurrentPanel() == 1) {
        SetVisible(*this, "txtGray", true);
        SetVisible(*this, "lblGray", true);
        SetVisible(*this, "pnlMachine", false);
    } else {
        SetVisible(*this, "pnlMachine", true);
    }
}

void CFrmProcess::ComputeSpot(bool reference)
{
    nv2::CEngineState& e = *m_engine;
    // The model writes the spot's amplitude and widths straight into the engine's laser state, so
    // the current spot changes on each call.
    e.Laser.ComputeLaserModel(e.LaserRecords(), e.Laser.SpotAmplitude, e.Laser.SpotSigmaX, e.Laser.SpotSigmaY);
    if (!reference) return;
    // The reference is a separate copy of the same three values; only a call that asks for it
    // replaces them.
    m_state.RefSpotAmplitude = e.Laser.SpotAmplitude;
    m_state.RefSpotSigmaX = e.Laser.SpotSigmaX;
    m_state.RefSpotSigmaY = e.Laser.SpotSigmaY;
}

// --- layout and timers ---------------------------------------------------------------------------------------

void CFrmProcess::SetUpPics()
{
    // Gathers the present rectangles and screen facts, lets PlanViews work out the new places and
    // then applies them all. The pipeline should exist before the call.
    const CScreenFacts& screen = FormsScreen();
    float zoom = 1.0f;
    bool big = false;
    // Without a pipeline the layout falls back to normal pictures at scale 1, and no scale is
    // stored.
    if (m_pipeline) {
        big = m_pipeline->View.Zoom.BigPics != 0;
        zoom = ZoomScaleFor(big, screen.width);
        // Kept in the pipeline's zoom state so that drawing uses the scale the boxes were laid out
        // for.
        m_pipeline->View.Zoom.ZoomScale = zoom;
    }
    static const char* const kMoved[] = {"picLeft", "picRight", "pnlInput", "pnlOutput", "pnlScale", "chkSynch"};
    // Hidden during the move so that the controls are not seen jumping one after another.
    for (const char* name : kMoved) SetVisible(*this, name, false);

    ViewsLayoutIn in;
    in.ScreenWidth = screen.width;
    in.ZoomScale = zoom;
    in.BigPics = big;
    in.TwipsPerPixelX = screen.twipsPerPixelX;
    in.TwipsPerPixelY = screen.twipsPerPixelY;
    in.ViewWidth = CProgram::ViewWidth;
    in.ViewHeight = CProgram::ViewHeight;
    // The rectangles are read before the first one is moved, so the plan rests on one consistent
    // set.
    const CFitRect panel = TwipsRect(Control("pnlPic"));
    in.PanelWidth = panel.width;
    in.PanelHeight = panel.height;
    in.Input = TwipsRect(Control("pnlInput"));
    in.Output = TwipsRect(Control("pnlOutput"));
    in.Scale = TwipsRect(Control("pnlScale"));
    in.Synch = TwipsRect(Control("chkSynch"));
    in.Quest = TwipsRect(Control("cmdQuest"));
    const ViewsLayout out = PlanViews(in);
    SetTwipsRect(Control("picLeft"), out.Left);
    SetTwipsRect(Control("picRight"), out.Right);
    SetTwipsRect(Control("pnlInput"), out.Input);
    SetTwipsRect(Control("pnlOutput"), out.Output);
    SetTwipsRect(Control("pnlScale"), out.Scale);
    SetTwipsRect(Control("chkSynch"), out.Synch);
    SetTwipsRect(Control("cmdQuest"), out.Quest);
    // When the plan puts the captions into the corners, the two panels get their shorter texts.
    if (out.Corners) {
        SetText(*this, "pnlInput", Nv2Text(ProcImageInSmall));
        SetText(*this, "pnlOutput", Nv2Text(ProcImageOutSmall));
    }
    // This is also where the two pictures first appear, as the control table creates them hidden.
    for (const char* name : kMoved) SetVisible(*this, name, true);
}

void CFrmProcess::OnResize()
{
    // Skips three cases: a minimised window has no useful size, Load does its own layout, and
    // before Load there is no engine to give the current panel.
    if (IsMinimized() || m_startingUp || !m_engine) return;
    ShowStagePanel();
}

// Redraws the temporary marks: the dotted box around the current stage's button, the region frame,
// the spot outline and the triangle plot. ClockTick calls it, so marks that were wiped come back
// by themselves.
void CFrmProcess::RestoreGraphics()
{
    const std::int16_t panel = CurrentPanel();
    if (panel < 1 || panel > 5) return;
    auto* strip = Ctl<CPictureBox>("picFunctions");
    // With keeping off, Cls clears just the temporary marks and leaves the kept strip picture, as
    // DrawViews also relies on.
    strip->SetKeep(false);
    strip->Cls();
    // The button indexes run one ahead of the panels: panel 1 belongs to button 2.
    if (QWidget* button = Control("pnlF", panel + 1)) {
        const CScreenFacts& screen = FormsScreen();
        const double tx = screen.twipsPerPixelX, ty = screen.twipsPerPixelY;
        const CFitRect r = TwipsRect(button);
        strip->SetScaleMode(ScaleMode::Twips);
        strip->SetDrawWidth(1);
        strip->SetDrawStyle(DrawStyle::Dot);
        // The box stands 4 pixels off on every side. Left plus width is already one pixel past the
        // button, so 3 more are enough there: a button covering pixels 10 to 49 is boxed from 6 to
        // 53.
        strip->DrawBox(r.left - 4 * tx, r.top - 4 * ty, r.left + r.width + 3 * tx, r.top + r.height + 3 * ty,
                       QColor(Qt::black));
        strip->SetDrawStyle(DrawStyle::Solid);
    }
    // Switched back on so that later drawing on the strip becomes part of the kept picture again.
    strip->SetKeep(true);
    // Synchronised views show the same region, so the frame is needed only when they differ. The
    // pipeline is tested because Proceed releases it before the window is gone.
    if (m_pipeline && m_pipeline->View.Zoom.SynchViews == 0) FrameRightRegion();
    if (panel == 5) DrawSpotOutline(-1);
    if (panel == 1) TrianglePlot();
}

void CFrmProcess::ClockTick()
{
    // Redrawing in the middle of loading or processing would work on state that is just changing,
    // so a busy tick is skipped and the next one catches up.
    if (BusyFlag == -1) return;
    ShowStatusTime(*this);
    RestoreGraphics();
}

void CFrmProcess::MsgTimerTick()
{
    SetVisible(*this, "pnlMsg", false);
    m_msgTimer->SetEnabled(false);
}

void CFrmProcess::HideInfo()
{
    // The info panel covers the area of the machine panel and the grey box, so hiding it means
    // bringing back whichever belongs to the current panel.
    SetVisible(*this, "pnlInfo", false);
    if (CurrentPanel() == 1) {
        SetVisible(*this, "txtGray", true);
        SetVisible(*this, "lblGray", true);
    } else {
        SetVisible(*this, "pnlMachine", true);
    }
}

// --- the parts ----------------------------------------------------------------------------------------------

void CFrmProcess::DrawStageArrows() { m_strip->DrawStageArrows(); }
void CFrmProcess::ShowStageStates() { m_strip->ShowStageStates(); }
void CFrmProcess::ShowStagePanel() { m_strip->ShowStagePanel(); }
void CFrmProcess::PlotHist() { m_strip->PlotHist(); }
void CFrmProcess::TrianglePlot() { m_strip->TrianglePlot(); }
void CFrmProcess::DrawSpotOutline(int flag) { m_engraver->DrawSpotOutline(flag); }
void CFrmProcess::FrameRightRegion() { m_views->FrameRightRegion(); }
void CFrmProcess::ArmContextHelp() { m_views->ArmContextHelp(); }

// --- the preview ---------------------------------------------------------------------------------------------

nv2::PreviewSettings CFrmProcess::Settings() const
{
    // The record's value goes along with each control name, so every setting has both its control
    // and the current parameter set as a source.
    const nv2::ParameterRecord& r = Program().Session.CurrentParams;
    nv2::PreviewSettings s;
    s.Gray = CheckValue(*this, "chkGray", r.GrayOn) != 0;
    s.Sharp = CheckValue(*this, "chkSharp", r.SharpOn) != 0;
    s.Screen = CheckValue(*this, "chkScreen", r.ScreenOn) != 0;
    s.Thresh = CheckValue(*this, "chkThresh", r.ThreshOn) != 0;
    s.Engrave = CheckValue(*this, "chkEngrave", r.EngraveOn) != 0;
    s.Dither = CheckValue(*this, "optDither", r.DitherOn) != 0;
    s.Pattern = CheckValue(*this, "optPattern", r.PatternOn) != 0;
    // The bar values are narrowed to 16 bits here and below, so the ranges of these bars must stay
    // within 32767.
    s.Smooth = static_cast<std::int16_t>(BarValue(*this, "hsbSmooth", r.SmoothExtent));
    s.Strength = static_cast<std::int16_t>(BarValue(*this, "hsbStrength", r.SharpStrength));
    s.Noise = static_cast<std::int16_t>(BarValue(*this, "hsbNoise", r.NoiseGain));
    s.EDdensity = static_cast<std::int16_t>(BarValue(*this, "hsbEDdensity", r.EDdensity));
    s.PatternDpi = static_cast<std::int16_t>(BarValue(*this, "hsbPattern", r.PatternDpi));
    s.ScreenPercent = static_cast<std::int16_t>(BarValue(*this, "hsbScreen", r.ScreenPercent));
    s.Threshold = static_cast<std::int16_t>(BarValue(*this, "hsbThresh", r.ThreshLevel));
    return s;
}

// Runs the pipeline from m_state.FirstStage on and redraws what it rendered. A caller sets
// FirstStage beforehand to say where the change begins.
void CFrmProcess::Process()
{
    // The pipeline is gone once Proceed has started, so a late call ends here.
    if (!m_pipeline) return;
    // Noted before CBusyScope is set up, so it records the state the caller was in and not this
    // method's own.
    m_busyAtLastRun = BusyFlag;
    ++m_processRuns;
    CBusyScope busy;
    nv2::CPreviewPipeline& pipe = *m_pipeline;
    // Worked out before the pipeline runs, since the run may itself change LeftViewDrawn. The left
    // picture counts as rendered when the views are synchronised or it has not been drawn yet.
    const bool leftRendered = pipe.View.Zoom.SynchViews == -1 || pipe.View.LeftViewDrawn == 0;
    pipe.Process(m_state.FirstStage, Settings());
    // Outside stages 1 to 6 there is no new picture, so the views and the scale caption stay as
    // they are.
    if (m_state.FirstStage < 1 || m_state.FirstStage > 6) return;
    DrawViews(leftRendered);
    SetText(*this, "pnlScale", pipe.View.ScaleCaption);
}

// Puts the pipeline's bitmaps into the picture boxes, the right one on every call and the left one
// only when asked. Each bitmap is released after drawing, so the pipeline has to render it again
// before the next call.
void CFrmProcess::DrawViews(bool left)
{
    nv2::PreviewView& v = m_pipeline->View;
    const auto blit = [&v](nv2::MemoryBitmap& bitmap, CPictureBox& box, const nv2::ViewRect& source) {
        const nv2::BlitGeometry g =
            nv2::BlitZoomedGeometry(v.Zoom, source, CProgram::ViewWidth, CProgram::ViewHeight);
        CHourglass wait;
        // The bitmap is placed in pixels, and keeping is on so that it becomes the lasting picture
        // under the temporary marks.
        box.SetScaleMode(ScaleMode::Pixels);
        box.SetKeep(true);
        if (g.ClearFirst) box.Cls();
        // An empty bitmap is skipped, and the box then keeps its old picture unless the geometry
        // asked for clearing.
        if (!bitmap.IsEmpty()) box.Blit(ToRowBitmap(bitmap));
        box.setVisible(true);
        box.update();
        box.SetKeep(false);
        // Keeping is off by now, so this removes old frames and outlines but not the picture just
        // drawn.
        box.Cls();
        // Comes after the pixel drawing and gives the box the coordinates from the geometry, so
        // later marks and positions use those instead of pixels.
        box.Scale(g.Left, g.Top, g.Right, g.Bottom);
        bitmap.Release();
    };
    if (left) {
        const bool synch = v.Zoom.SynchViews == -1;
        // When synchronised, the left bitmap shows the right view's region, so its geometry must
        // come from that rectangle.
        blit(v.LeftViewBitmap, *Ctl<CPictureBox>("picLeft"), synch ? v.RightViewRect : v.LeftViewRect);
    }
    // The simulation of the engraved material has a bitmap of its own, shown in place of the
    // processed image when the pipeline says so.
    blit(v.RightIsSimulation ? v.SampleBitmap : v.RightViewBitmap, *Ctl<CPictureBox>("picRight"), v.RightViewRect);
}

// --- leaving ---------------------------------------------------------------------------------------------------

void CFrmProcess::Proceed()
{
    // Tested first, so a second click or a command during leaving does not start the change of
    // window again.
    if (!AcceptsCommands()) return;
    // From here on the window is on its way out: while the results window
    // loads (and lets events run) no command of this one acts.
    m_leaving = true;
    EnableCommands(false);
    // Frees the preview buffers before the results window loads. Process and RestoreGraphics test
    // for the empty pointer, so late events do no harm.
    m_pipeline.reset();
    for (const char* name : {"picLeft", "picRight"}) {
        auto* box = Ctl<CPictureBox>(name);
        // Keeping has to be on here, otherwise Cls would remove only the temporary marks and the
        // old picture would stay.
        box->SetKeep(true);
        box->Cls();
    }
    for (int i = 1; i <= 5; ++i) SetVisible(*this, "pnlP", false, i);
    SetVisible(*this, "pnlMsg", false);
    // Stopped along with hiding the panel, so no tick arrives for a message that is already gone.
    m_msgTimer->SetEnabled(false);
    // Called while the controls of this window still exist and before the results window takes
    // over.
    UpdateProcessD();
    // The last statement on purpose: the window may be closed by the time this returns, so no
    // member is used after it.
    MoveToWindow(*this, MainWindow::Results);
}

// Reached from the button, the menu and the exit routine. Refusing the confirmation leaves the
// window exactly as it was.
void CFrmProcess::ExitCommand()
{
    // A further request while the program is already ending is ignored, so the question is not
    // asked twice.
    if (!AcceptsCommands() || ProgramEnding()) return;
    if (!ConfirmExit()) return;
    SetVisible(*this, "pnlMsg", false);
    m_msgTimer->SetEnabled(false);
    // Has to come before ExitApplication, which ends the program.
    UpdateProcessD();
    ExitApplication();
}

