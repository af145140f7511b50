/*
 * Runs the full-resolution pass while the window loads, then lets the user view, zoom, save and
 * print its images. Load hands the window to the pass, which calls back for progress, for each
 * image that is ready and at the end. Image numbers 1 to 3 (original, engraved, simulation) pick
 * the picture box, the words and the slot; which is shown, how many exist and which are saved is
 * kept in the engine's PassResults. Each redraw updates m_region and the input slot's DrawScale,
 * which the mouse and zoom code reads back. While BusyFlag is -1, mouse and zoom input is ignored.
 */
#include "CFrmEngrave.h"

#include "CFormTimer.h"
#include "CFrmReport.h"
#include "CFrmWaitMsg.h"
#include "CHelpCarry.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CSSCommand.h"
#include "CSSPanel.h"
#include "ExitApplication.h"
#include "FormsBusy.h"
#include "FormsNumberText.h"
#include "FormsScreen.h"
#include "FormsServices.h"
#include "FormsStatus.h"
#include "FormsTextRules.h"
#include "InfoReport.h"
#include "Navigation.h"
#include "Nv2Strings.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"
#include "NvRound.h"
#include "ParamSetCommands.h"
#include "PictureDrawing.h"
#include "PrintImage.h"
#include "ProgramStatus.h"
#include "ResultImageSave.h"
#include "ResultsEngine.h"
#include "ResultsLeaving.h"
#include "WindowMenus.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using namespace Nv2Ids;

constexpr int kResultsTopic = 140;

// These three tables are indexed by image number minus one, and SlotOf and the casts to
// ResultImage rely on the same numbering. A change of order here must be made there too.
const char* const kPictures[3] = {"picImg", "picBinary", "picEngrave"};
const char* const kTitles[3] = {"Original (Input) Image", "Engraved Image", "Simulation Image"};
const char* const kKinds[3] = {"Original", "Engraved", "Simulation"};

// Inner area 15240 x 10830 twips below the menu bar: the toolbar of ten
// buttons, the image area with the three pictures and the two message
// panels, and the four status panels.
const CFormControlSpec kControls[] = {
    {.name = "pnlCommands", .kind = FormCtl::Panel3D, .left = 60, .top = 0, .width = 15075, .height = 555,
     .help = kHelpForm},
    {.name = "cmdReprocess", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 60, .top = 60,
     .width = 1395, .height = 435, .text = "ReProcess", .help = 1401, .bold = 1},
    {.name = "cmdInfo", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 1440, .top = 60,
     .width = 1335, .height = 435, .text = "Info", .help = 1402, .bold = 1},
    {.name = "cmdCycle", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 2760, .top = 60,
     .width = 1635, .height = 435, .text = "Cycle Images", .help = 1403, .bold = 1},
    {.name = "cmdSave", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 4500, .top = 60,
     .width = 1935, .height = 435, .text = "Save", .help = 1404, .bold = 1},
    {.name = "cmdPrint", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 6420, .top = 60,
     .width = 1875, .height = 435, .text = "Print", .help = 1405, .bold = 1},
    {.name = "cmdSaveParams", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 8280, .top = 60,
     .width = 1635, .height = 435, .text = "Save Params", .help = 1406, .bold = 1},
    {.name = "cmdPlaque", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 10020, .top = 60,
     .width = 1695, .height = 435, .text = "Text/Resize", .help = 1407, .bold = 1},
    {.name = "cmdNewImage", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 11700, .top = 60,
     .width = 1515, .height = 435, .text = "New Image", .help = 1408, .bold = 1},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 13260, .top = 60,
     .width = 555, .height = 435, .textId = QuestButton, .bold = 1},
    {.name = "cmdExit", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 13920, .top = 60,
     .width = 1095, .height = 435, .text = "EXIT", .help = 1409, .bold = 1},
    {.name = "pnlEngrave", .kind = FormCtl::Panel3D, .left = 0, .top = 540, .width = 15195, .height = 9795,
     .help = kHelpForm},
    {.name = "picImg", .kind = FormCtl::PictureBox, .parent = "pnlEngrave", .left = 300, .top = 200,
     .width = 14590, .height = 9400, .help = 1410, .border = 0, .visible = false},
    {.name = "picBinary", .kind = FormCtl::PictureBox, .parent = "pnlEngrave", .left = 300, .top = 200,
     .width = 14590, .height = 9400, .help = 1410, .border = 0, .visible = false},
    {.name = "picEngrave", .kind = FormCtl::PictureBox, .parent = "pnlEngrave", .left = 300, .top = 200,
     .width = 14590, .height = 9400, .help = 1410, .border = 0, .visible = false},
    {.name = "pnlContain", .kind = FormCtl::Panel3D, .parent = "pnlEngrave", .left = 4200, .top = 3000,
     .width = 6795, .height = 3435, .text = "Engraving the Image", .help = kHelpForm, .fontSize = 12, .bold = 1,
     .alignment = CSSPanel::CentreTop, .visible = false},
    {.name = "pnlMessage", .kind = FormCtl::Panel3D, .parent = "pnlContain", .left = 780, .top = 780,
     .width = 5295, .height = 1455, .help = kHelpForm, .fontSize = 12, .bold = 1},
    {.name = "pnlStatus", .kind = FormCtl::Panel3D, .parent = "pnlContain", .left = 1020, .top = 2460,
     .width = 4635, .height = 555, .help = kHelpForm, .bold = 1},
    {.name = "pnlWait", .kind = FormCtl::Panel3D, .parent = "pnlEngrave", .left = 5580, .top = 3800,
     .width = 4035, .height = 2115, .text = "Engraving Completed", .help = kHelpForm, .fontSize = 12, .bold = 1,
     .alignment = CSSPanel::CentreTop, .visible = false},
    {.name = "pnlWait2", .kind = FormCtl::Panel3D, .parent = "pnlWait", .left = 360, .top = 540, .width = 3315,
     .height = 1275, .text = "Please Wait a Moment", .help = kHelpForm, .fontSize = 12, .bold = 1},
};

CFormSpec EngraveSpec()
{
    CFormSpec s = MainWindowSpec("frmEngrave", kResultsTopic);
    s.caption = "Engraving Results Window";
    return s;
}

constexpr int kResultsIndex = 3;   // the window's element of ToolbarVisible

nv2::CEngineState& Engine() { return PassEngine(); }

nv2::PassResults& Results()
{
    CProgram& p = Program();
    // PassEngine is called for its effect, as p.Engine is dereferenced on the next line. Even a
    // plain query such as ShownImage can therefore bring the engine into being, which is why the
    // save and print commands test p.Engine before they ask for results.
    if (!p.Engine) PassEngine();
    return p.Engine->Results;
}

}  // namespace

CFrmEngrave::CFrmEngrave() : CForm(EngraveSpec(), WithStatusPanels(kControls))
{
    // The controls exist already, made by the CForm constructor from the table, so the body adds
    // the menus and then connects both to the same command methods. A button and its menu item
    // thus cannot drift apart in what they do.
    QMenu* file = AddMenu(nullptr, "mnuFile", QStringLiteral("&File"));
    for (int i = 1; i <= 3; ++i) {
        static const char* const names[3] = {"Save Original Image", "Save Engraved Image", "Save Simulation Image"};
        QAction* a = AddMenuItem(file, "mnuSaveImage", QString::fromLatin1(names[i - 1]), i);
        // Hidden until Finished shows the items up to ImageCount, so there is no menu command for
        // an image the pass has not made.
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, i] {
            // SaveCommand works on whichever image is shown, so the chosen one has to be brought
            // up first. The print items below follow the same order.
            ShowImage(i);
            SaveCommand();
        });
    }
    AddMenuItem(file, "mnuSep1", QStringLiteral("-"));
    connect(AddMenuItem(file, "mnuSaveParams", QStringLiteral("Save &Params")), &QAction::triggered, this,
            [this] { SaveParameterSet(*this); });
    AddMenuItem(file, "mnuSep2", QStringLiteral("-"));
    for (int i = 1; i <= 3; ++i) {
        static const char* const names[3] = {"Print Original Image", "Print Engraved Image",
                                             "Print Simulation Image"};
        QAction* a = AddMenuItem(file, "mnuPrintImage", QString::fromLatin1(names[i - 1]), i);
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, i] {
            ShowImage(i);
            PrintCommand();
        });
    }
    AddMenuItem(file, "mnuSep3", QStringLiteral("-"));
    connect(AddMenuItem(file, "mnuPrintInfo", QStringLiteral("Print Information")), &QAction::triggered, this,
            [this] { PrintInformationCommand(this, 2); });
    AddMenuItem(file, "mnuSep4", QStringLiteral("-"));
    connect(AddMenuItem(file, "mnuExit", QStringLiteral("E&xit")), &QAction::triggered, this,
            [this] { ExitCommand(); });

    QMenu* options = AddMenu(nullptr, "mnuOptions", QStringLiteral("&Options"));
    connect(AddMenuItem(options, "mnuNewImage", QStringLiteral("Restart with &New Image")), &QAction::triggered,
            this, [this] { NewImageCommand(); });
    connect(AddMenuItem(options, "mnuReprocess", QStringLiteral("&Reprocess Current Image")), &QAction::triggered,
            this, [this] { ReprocessCommand(); });
    connect(AddMenuItem(options, "mnuPlaque", QStringLiteral("Add Text and/or Resize")), &QAction::triggered, this,
            [this] { PlaqueCommand(); });

    QMenu* view = AddMenu(nullptr, "mnuView", QStringLiteral("&View"));
    for (int i = 1; i <= 3; ++i) {
        static const char* const names[3] = {"Original Image", "Engraved Image", "Simulation Image"};
        QAction* a = AddMenuItem(view, "mnuCycle", QString::fromLatin1(names[i - 1]), i);
        a->setCheckable(true);
        // The simulation is the one image a completed pass may lack; Finished shows this item when
        // ImageCount reaches 3.
        if (i == 3) a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, i] { ShowImage(i); });
    }
    AddMenuItem(view, "mnuSep5", QStringLiteral("-"));
    connect(AddMenuItem(view, "mnuInfo", QStringLiteral("Show Processing Information")), &QAction::triggered, this,
            [] { CFrmReport::ShowFor(2); });
    AddMenuItem(view, "mnuSep6", QStringLiteral("-"));
    connect(AddMenuItem(view, "mnuViewToolBar", QStringLiteral("Hide ToolBar")), &QAction::triggered, this,
            [this] { ToolBarCommand(); });
    AddHelpMenu(*this, HelpNameResults, kResultsTopic);

    connect(Ctl<CSSCommand>("cmdExit"), &CSSCommand::Click, this, [this] { ExitCommand(); });
    connect(Ctl<CSSCommand>("cmdNewImage"), &CSSCommand::Click, this, [this] { NewImageCommand(); });
    connect(Ctl<CSSCommand>("cmdReprocess"), &CSSCommand::Click, this, [this] { ReprocessCommand(); });
    connect(Ctl<CSSCommand>("cmdPlaque"), &CSSCommand::Click, this, [this] { PlaqueCommand(); });
    connect(Ctl<CSSCommand>("cmdSaveParams"), &CSSCommand::Click, this, [this] { SaveParameterSet(*this); });
    connect(Ctl<CSSCommand>("cmdSave"), &CSSCommand::Click, this, [this] { SaveCommand(); });
    connect(Ctl<CSSCommand>("cmdPrint"), &CSSCommand::Click, this, [this] { PrintCommand(); });
    connect(Ctl<CSSCommand>("cmdInfo"), &CSSCommand::Click, this, [] { CFrmReport::ShowFor(2); });
    // Connected to MouseUp and not to Click because the direction of the cycle depends on which
    // button was released.
    connect(Ctl<CSSCommand>("cmdCycle"), &CSSCommand::MouseUp, this,
            [this](int button, int, double, double) { CycleImages(button); });
    connect(Ctl<CSSPanel>("pnlStatMat"), &CSSPanel::Click, this, [this] { ShowMaterialStatus(*this, 0); });
    connect(Ctl<CSSPanel>("pnlEngrave"), &CSSPanel::Click, this, [this] { FitVisiblePicture(); });
    for (int i = 1; i <= 3; ++i) {
        CPictureBox* box = &Picture(i);
        connect(box, &CPictureBox::MouseDown, this,
                [this, i](int b, int s, double x, double y) { PictureMouseDown(i, b, s, x, y); });
        connect(box, &CPictureBox::MouseMove, this,
                [this, i](int b, int s, double x, double y) { PictureMouseMove(i, b, s, x, y); });
        connect(box, &CPictureBox::MouseUp, this,
                [this, i](int b, int s, double x, double y) { PictureMouseUp(i, b, s, x, y); });
    }

    // Created stopped; Load starts it once the status panels have been laid out and filled.
    m_clock = AddStatusClock(*this, 5000);
    // Takes the "Engraving Completed" panel away 1.5 seconds after Finished starts it. The handler
    // disables the timer again, so it acts once for each start.
    m_finishTimer = new CFormTimer(this, 1500, false);
    connect(m_finishTimer, &CFormTimer::Timer, this, [this] {
        Ctl<QWidget>("pnlWait")->hide();
        m_finishTimer->SetEnabled(false);
    });
    SetExitRoutine([this] { ExitCommand(); });
}

CFrmEngrave::~CFrmEngrave() = default;

CForm* CFrmEngrave::LoadNew()
{
    return MakeAndLoad<CFrmEngrave>();
}

CPictureBox& CFrmEngrave::Picture(int image) const
{
    // The clamp keeps the table index in range whatever number comes in: 0 gives picImg and 7
    // gives picEngrave. Callers that must reject a bad number have to test it themselves.
    return *Ctl<CPictureBox>(kPictures[std::clamp(image, 1, 3) - 1]);
}

std::int16_t CFrmEngrave::ShownImage() const { return Results().ShownImage; }
std::int16_t CFrmEngrave::ImageCount() const { return Results().ImageCount; }
std::int16_t CFrmEngrave::ZoomedFlag() const { return Results().ZoomedFlag; }

float CFrmEngrave::ViewScale() const
{
    const CProgram& p = Program();
    // Without a valid input slot there is no scale to tell, and 0 is returned. Otherwise the input
    // slot answers for all three views, because DrawWhole and ZoomViews store the common scale
    // there whichever image they draw.
    if (p.InputSlot < 1 || p.InputSlot > nv2::kImageSlotCount) return 0.0f;
    return p.Slots.Slot(p.InputSlot).DrawScale;
}

void CFrmEngrave::Load()
{
    FitFormToScreen(15360, 11520, false, true);
    Show();
    LayoutStatusPanels(*this);
    ShowDiskSpaceCaption(*this);
    DoEvents();
    Ctl<QWidget>("pnlWait")->hide();
    // The commands are shut before the pass begins because the DoEvents calls, here and in the
    // progress callbacks, let clicks through while Load is still running. Finished opens them
    // again, or the branch below when the pass stops early.
    EnableResultsCommands(false);

    ShowToolBarAsKept(*this, kResultsIndex);
    DoEvents();
    // Must come after ShowToolBarAsKept and LayoutStatusPanels, as the room for the pictures is
    // measured between the toolbar and the status panels.
    LayoutResultsWindow();
    for (int i = 1; i <= 3; ++i) Picture(i).SetDrawWidth(3);
    DoEvents();
    ShowStatusPanels(*this);
    DoEvents();
    m_clock->SetEnabled(true);
    CHelpCarry::Arm(Ctl<CSSCommand>("cmdQuest"));

    nv2::CEngineState& e = Engine();
    nv2::CFullResolutionPass pass(e, this);
    // Run works through the whole pass before it returns, calling this window's ShowProgress,
    // SetPercent, ShowImage and the rest on the way. Load therefore lasts as long as the pass, and
    // the window stays alive through the DoEvents calls in those callbacks.
    const bool done = pass.Run();
    KeepStageSlots();
    if (!done) {
        // The pass stopped (it said why): nothing to show, save or print,
        // but the way back and out stays open.
        EnableResultsCommands(true);
        // Everything was enabled just above, so this list takes back what needs a result.
        // ReProcess, Save Params, New Image and EXIT remain. The third mnuCycle item needs no
        // hiding below, since the constructor hid it.
        for (const char* name : {"cmdInfo", "cmdCycle", "cmdSave", "cmdPrint", "cmdPlaque"})
            Ctl<QWidget>(name)->setEnabled(false);
        MenuItem("mnuPlaque")->setEnabled(false);
        MenuItem("mnuCycle", 1)->setVisible(false);
        MenuItem("mnuCycle", 2)->setVisible(false);
    }
}

// --- procedures ---------------------------------------------------------------------------------

void CFrmEngrave::EnableResultsCommands(bool enable)
{
    // The help button cmdQuest is not in the list and keeps its state throughout the pass.
    for (const char* name : {"cmdReprocess", "cmdInfo", "cmdCycle", "cmdSave", "cmdPrint", "cmdSaveParams",
                             "cmdPlaque", "cmdNewImage", "cmdExit"})
        Ctl<QWidget>(name)->setEnabled(enable);
    for (const char* name : {"mnuFile", "mnuOptions", "mnuView", "mnuHelp"}) {
        if (QMenu* m = Menu(name)) {
            m->menuAction()->setEnabled(enable);
            m->setEnabled(enable);
        }
    }
}

void CFrmEngrave::ShowImageState()
{
    // Does nothing while no image is shown, so it may be called at any stage of the pass. The
    // print and save captions name the shown image because both commands act on it.
    const int shown = ShownImage();
    if (shown < 1 || shown > 3) return;
    static const char* const print[3] = {"Print Original", "Print Engraved", "Print Simulation"};
    static const char* const save[3] = {"Save Original", "Save Engraved", "Save Simulation"};
    const std::string caption = std::string(kTitles[shown - 1]) + "    scale  =  " + FormatNumber(ViewScale(), "##0.0#");
    Ctl<CSSPanel>("pnlStatImg")->SetCaption(QString::fromStdString(caption));
    Ctl<CSSCommand>("cmdPrint")->SetCaption(QString::fromLatin1(print[shown - 1]));
    Ctl<CSSCommand>("cmdSave")->SetCaption(QString::fromLatin1(save[shown - 1]));
    // Qt flips a checkable action's mark when it is chosen, so choosing the image already in view
    // would clear its mark. Setting all three each time leaves exactly one marked.
    for (int i = 1; i <= 3; ++i) MenuItem("mnuCycle", i)->setChecked(i == shown);
}

void CFrmEngrave::ClearPictures()
{
    for (int i = 1; i <= 3; ++i) {
        CPictureBox& box = Picture(i);
        // Keep is on for this Cls, whereas the rubber band code clears with it off to remove just
        // the band. It is switched off again so that later drawing finds the usual mode.
        box.SetKeep(true);
        box.Cls();
        box.SetKeep(false);
    }
}

void CFrmEngrave::LayoutResultsWindow()
{
    CProgram& p = Program();
    // Used as a factor, so a hidden toolbar gives its height to the pictures. With the designed
    // sizes the panel starts at 0 + 555 = 555 twips when the toolbar shows and at 0 when it does
    // not.
    const double t = p.ToolbarVisible[kResultsIndex] == 1 ? 1.0 : 0.0;
    const CFitRect commands = TwipsRect(Ctl<QWidget>("pnlCommands"));
    QWidget* panel = Ctl<QWidget>("pnlEngrave");
    const double top = commands.top + commands.height * t;
    const double height = TwipsRect(Ctl<QWidget>("pnlStatImg")).top - top;
    const double width = ScaleWidthTwips();
    Move(panel, 0, top, width, height);

    CPictureBox& img = Picture(1);
    // The first guess is 96 percent of the panel, centred. With a panel 9825 twips high the box is
    // 9432 high, leaving 196.5 above and below. This size stays when no input file is open or the
    // fit fails.
    double pw = 0.96 * width, ph = 0.96 * height;
    Move(&img, (width - pw) / 2, (height - ph) / 2, pw, ph);
    if (p.InputSlot >= 1 && p.InputSlot <= nv2::kImageSlotCount && p.Slots.Slot(p.InputSlot).FileNumber != 0) {
        std::int32_t bw = 0, bh = 0;
        // Measured after the move, so the fit works on the box as it now stands. The box then
        // shrinks to the fitted image, turned from pixels back into twips, and no empty margin
        // remains inside it.
        BoxPixels(img, bw, bh);
        nv2::ViewRect source, destination;
        if (nv2::FitBoxToImage(p.Slots.Slot(p.InputSlot), bw, bh, source, destination)) {
            const CScreenFacts& screen = FormsScreen();
            pw = destination.Columns * static_cast<double>(screen.twipsPerPixelX);
            ph = destination.Rows * static_cast<double>(screen.twipsPerPixelY);
            Move(&img, (width - pw) / 2, (height - ph) * 0.5, pw, ph);
        }
    }
    // The other two boxes take exactly the first one's rectangle. DrawWhole and ZoomViews measure
    // picture 1 alone and apply the result to all three, so unequal boxes would be drawn wrongly.
    const CFitRect r = TwipsRect(&img);
    for (int i = 2; i <= 3; ++i) Move(&Picture(i), r.left, r.top, r.width, r.height);
    for (const char* name : {"pnlContain", "pnlWait"}) {
        QWidget* w = Ctl<QWidget>(name);
        const CFitRect own = TwipsRect(w);
        // A factor of 0.45 places the message panels a little above the middle: of 1000 twips to
        // spare, 450 go above and 550 below.
        Move(w, (width - own.width) * 0.5, (height - own.height) * 0.45);
    }
}

int CFrmEngrave::CheckUnsavedImages(int reason)
{
    // The leading :: is needed, since inside the class the plain name would find this member and
    // not the free function that puts the question.
    return ::CheckUnsavedImages(static_cast<LeavingFor>(reason), *this);
}

bool CFrmEngrave::ResultImageUnsaved(bool engraved) const
{
    // State 1 means the image is made but not saved; SaveCommand sets 2 after a successful write.
    // Any other value counts as nothing to lose.
    return (engraved ? Results().EngravedState : Results().SimState) == 1;
}

bool CFrmEngrave::SaveResultImage(bool engraved)
{
    // The image is brought into view because SaveCommand saves the shown one, and it stays in view
    // afterwards. False comes back both when the user declines a question and when the write
    // fails.
    ShowImage(engraved ? 2 : 3);
    return SaveCommand();
}

// --- commands ---------------------------------------------------------------------------------------

void CFrmEngrave::ShowImage(int image)
{
    // Just the range is tested here, not whether the image exists; SaveCommand compares with
    // ImageCount on its own.
    if (image < 1 || image > 3) return;
    for (int i = 1; i <= 3; ++i) Picture(i).hide();
    Picture(image).show();
    Results().ShownImage = static_cast<std::int16_t>(image);
    ShowImageState();
}

void CFrmEngrave::CycleImages(int button)
{
    const int shown = ShownImage(), count = ImageCount();
    if (shown < 1 || shown > 3) return;
    int next = shown;
    // With three images button 1 goes 1, 2, 3, 1 and button 2 goes the other way, 1, 3, 2, 1. With
    // two images both buttons alternate between 1 and 2. Any other button leaves next equal to
    // shown, and just the captions are refreshed.
    if (button == 1) next = shown == 1 ? 2 : (shown == 2 ? (count == 3 ? 3 : 1) : 1);
    else if (button == 2) next = shown == 1 ? (count == 3 ? 3 : 2) : (shown == 2 ? 1 : 2);
    if (next != shown) {
        Picture(shown).hide();
        Picture(next).show();
        Results().ShownImage = static_cast<std::int16_t>(next);
    }
    ShowImageState();
}

void CFrmEngrave::ExitCommand()
{
    // MayLeaveResults has the last word: when it returns false the window stays as it is.
    // NewImageCommand follows the same rule.
    if (MayLeaveResults(LeavingFor::Exit, *this)) ExitApplication();
}

void CFrmEngrave::NewImageCommand()
{
    if (MayLeaveResults(LeavingFor::NewImage, *this)) RestartWithNewImage(*this);
}

void CFrmEngrave::ReprocessCommand()
{
    DeleteStageImages();
    MoveToWindow(*this, MainWindow::Process);
}

void CFrmEngrave::PlaqueCommand()
{
    MoveToWindow(*this, MainWindow::Plaque);
}

void CFrmEngrave::ToolBarCommand()
{
    ToggleToolBar(*this, kResultsIndex);
    // The pictures are emptied before the layout changes their size, and DoEvents lets that show,
    // so the old drawing is not seen in a box of another shape.
    ClearPictures();
    DoEvents();
    LayoutResultsWindow();
    DoEvents();
    // A zoomed view is drawn again about the centre that ZoomViews remembered. keepScale is passed
    // as true so that switching the toolbar is not taken for another zoom step.
    if (ZoomedFlag() == 1) {
        ZoomViews(ShownImage(), 1, m_zoomCentreX, m_zoomCentreY, true, ZoomMode::Click);
        return;
    }
    DrawWholeImages();
}

// --- saving -----------------------------------------------------------------------------------------

std::int16_t CFrmEngrave::SlotOf(int image) const
{
    const CProgram& p = Program();
    // The input image lives in its own slot number while the other two are stage slots of the
    // pass. An unknown number gives 0, which DrawWhole and ZoomViews turn away as below the first
    // slot.
    switch (image) {
    case 1: return p.InputSlot;
    case 2: return p.StageSlots[nv2::kStageEngraved];
    case 3: return p.StageSlots[nv2::kStageSimulation];
    default: return 0;
    }
}

std::string CFrmEngrave::Kind() const
{
    const int shown = ShownImage();
    return shown >= 1 && shown <= 3 ? kKinds[shown - 1] : "";
}

bool CFrmEngrave::AskMirror() const
{
    // The engine is dereferenced without a test, so the caller must have made sure of it, as
    // SaveCommand does.
    const nv2::CEngineState& e = *Program().Engine;
    // The flag is set when it is -1. With any other value the image is saved unflipped and no
    // question is put.
    if (e.Work.MirrorFlag != -1) return false;
    // A user who asked for fewer messages gets the flip that the parameters call for, without the
    // question.
    if (Program().Session.MinimizeMessages != 0) return true;
    // The name is turned into UTF-8 first because QString::fromStdString expects it; upper-casing
    // through QString then handles accented letters as well.
    std::string name = Cp1252ToUtf8(e.Session.CurrentMaterial.MaterialName.Trimmed());
    name = QString::fromStdString(name).toUpper().toStdString();
    const std::string text = std::string("     Processing parameters indicate that this Engraved Image ") +
                             "should be flipped Left to Right before being engraved.   The " +
                             "engraving material is  " + "\"" + name + "\"" + "\r\n\r\n" +
                             "     Do you want the Engraved Image flipped when it is saved to disk ?";
    return NvMessageBox(text, "Flip the Image Left to Right ?", NvMb::YesNo | NvMb::IconQuestion) == IDYES;
}

bool CFrmEngrave::SaveCommand()
{
    CProgram& p = Program();
    // Tested before Results(), which would otherwise create an engine just to find that there is
    // nothing to save.
    if (!p.Engine) return false;
    nv2::PassResults& r = Results();
    const int shown = ShownImage();
    // An image number above ImageCount has not been made by the pass, so there is nothing to
    // write.
    if (shown < 1 || shown > ImageCount()) return false;
    const std::string kind = Kind();
    if (shown == 1) {
        if (NvMessageBox("The image you specified to be saved is your ORIGINAL INPUT IMAGE.  Do you really want to "
                         "make a duplicate copy of this image?",
                         "Duplicate Original Image ?", NvMb::YesNo | NvMb::IconQuestion | NvMb::DefButton2) != IDYES)
            return false;
    } else if ((shown == 2 ? r.EngravedState : r.SimState) == 2) {
        // Reached when the state is 2, that is, this image was written before. "No" is the default
        // button here as for the duplicate of the original, so a stray Enter saves nothing.
        if (NvMessageBox("The " + kind + " Image has already been saved.  Do you want to save it again?",
                         "Save the " + kind + " Image Again?",
                         NvMb::YesNo | NvMb::IconQuestion | NvMb::DefButton2) != IDYES)
            return false;
    }

    // An empty path means that no name was chosen, and the save ends without a message.
    const std::string path = AskResultImagePath(this, kind, p.Session.ImageFolder);
    if (path.empty()) return false;

    // The input image itself is never overwritten, however its name is
    // spelt (another letter case, a link, "..").
    const std::string input = p.InputSlot > 0 ? p.Slots.Slot(p.InputSlot).FilePath : std::string();
    if (!input.empty() && SameFile(path, input)) {
        NvMessageBox(shown == 1 ? std::string("The Original Image already has this name.")
                                : "The " + kind + " Image cannot be given the same name as the Original Image",
                     "Original Image Already Has This Name !", NvMb::Ok | NvMb::IconWarning);
        return false;
    }
    // The file another result image was saved to: said plainly, in place
    // of the overwrite question; that image counts as unsaved once replaced.
    const ReplacedResults replaced = SavedResultsAt(r, static_cast<ResultImage>(shown), path);
    // The error_code forms are used so that a path that cannot be examined does not throw. An
    // existing file of 0 bytes is replaced without a question. If the size cannot be read,
    // file_size returns its largest value, which is above 0, so the question is still put.
    std::error_code ec;
    if (replaced.Any()) {
        if (!ConfirmReplacingSavedResults(path, static_cast<ResultImage>(shown), replaced)) return false;
    } else if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0) {
        if (NvMessageBox("The File " + path + " already exists.  Do you want to overwrite this existing file?",
                         "File Already Exists", NvMb::YesNo | NvMb::IconError | NvMb::DefButton2) != IDYES)
            return false;
    }

    ResultSaveRequest q;
    q.Kind = static_cast<ResultImage>(shown);
    q.SourceSlot = SlotOf(shown);
    q.Path = path;
    q.Dpi = RoundHalfEven(p.ImageDpi);
    q.Polarity = p.Engine->Work.PolarityByte;
    // Asked after the path is settled, so a cancelled save never gets this far. It concerns the
    // engraved image alone; the other two leave Mirror at its default.
    if (shown == 2) q.Mirror = AskMirror();
    std::int64_t size = 0;
    bool ok = false;
    int writeError = 0;
    {
        // The inner block ends the hourglass before a failure is reported, so the message box does
        // not come up under a wait cursor.
        CHourglass wait;
        ok = WriteResultImage(p.Slots, q, size, &writeError);
    }
    if (!ok) {
        ReportImageNotSaved(path, writeError);
        return false;
    }
    // Done after the write has succeeded and before this image's own record is set. After a failed
    // write the records of all images stay as they were.
    ForgetReplacedResults(r, replaced);
    // The original has no saved state to record, so a duplicate of it changes nothing in the
    // results.
    if (shown == 2) {
        r.EngravedState = 2;
        r.EngravedName = path;
        r.EngravedFileSize = size;
    } else if (shown == 3) {
        r.SimState = 2;
        r.SimName = path;
        r.SimFileSize = size;
    }
    // The folder is kept only after a successful save and is where the next path question gets its
    // starting folder from.
    p.Session.ImageFolder = FolderOfPath(path);
    return true;
}

// --- printing -------------------------------------------------------------------------------------

PrintedPicture CFrmEngrave::PrintedPage() const
{
    PrintedPicture page;
    CProgram& p = Program();
    const int shown = ShownImage();
    // With no engine or no image shown, the page goes back as it was constructed, without a
    // picture.
    if (!p.Engine || shown < 1 || shown > 3) return page;
    const nv2::PassResults& r = Results();
    const std::string input = p.InputSlot > 0 ? p.Slots.Slot(p.InputSlot).FilePath : std::string();
    const CScreenFacts& screen = FormsScreen();
    const CFitRect box = TwipsRect(&Picture(shown));

    // The picture comes from the box itself, so a zoomed view is printed as zoomed. Its size is
    // turned from twips into pixels: 9000 twips at 15 per pixel are 600. The columns follow
    // m_region, so a region from 101 to 300 counts 200.
    page.Picture = Picture(shown).Image();
    page.WidthPixels = box.width / screen.twipsPerPixelX;
    page.HeightPixels = box.height / screen.twipsPerPixelY;
    // The region's first and last columns are both shown.
    page.ShownColumns = m_region.X1 - m_region.X0 + 1;
    page.ImageDpi = p.ImageDpi;
    page.Title = kTitles[shown - 1];
    switch (shown) {
    case 1:
        page.FileLine = input;
        break;
    case 2:
        // The saved name is given in state 2 alone; otherwise the line says that the image is not
        // saved, so a name from an earlier state is never printed.
        page.FileLine = r.EngravedState == 2 ? r.EngravedName : Nv2Text(PrintNotSaved);
        page.FooterPrefix = Nv2Text(PrintCreatedFrom) + input;
        break;
    default:
        page.FileLine = r.SimState == 2 ? r.SimName : Nv2Text(PrintNotSaved);
        page.FooterPrefix = Nv2Text(PrintCreatedFrom) + input;
        break;
    }
    return page;
}

void CFrmEngrave::PrintCommand()
{
    // The engine is tested first because ShownImage would create one.
    if (!Program().Engine) return;
    const int shown = ShownImage();
    if (shown < 1 || shown > 3) return;
    PrintPictureCommand(this, PrintedPage());
}

// --- the pass ----------------------------------------------------------------------------------------

void CFrmEngrave::ShowProgress(bool visible)
{
    Ctl<QWidget>("pnlContain")->setVisible(visible);
    // The pass occupies the thread, so without this DoEvents the change would not be painted until
    // the pass ended. SetCaption and SetPercent do the same for their panels.
    DoEvents();
}

void CFrmEngrave::SetCaption(const std::string& caption)
{
    Ctl<CSSPanel>("pnlMessage")->SetCaption(QString::fromStdString(caption));
    DoEvents();
}

void CFrmEngrave::SetPercent(int percent)
{
    auto* bar = Ctl<CSSPanel>("pnlStatus");
    bar->SetFloodOn(true);
    bar->SetFloodShowPercent(true);
    bar->SetFloodPercent(percent);
    DoEvents();
}

void CFrmEngrave::ShowWaitWindow(bool visible, const std::string& caption)
{
    CFrmWaitMsg::Instance().ShowMessage(visible, caption);
}

void CFrmEngrave::ShowImage(nv2::PassImage image, std::int16_t slot)
{
    // The pass calls this as each image becomes ready. The engraved image is drawn without being
    // shown, so the original stays in view and ShownImage stays 1. The simulation is drawn
    // visible, and picture 1 must then be hidden here because DrawWhole hides no other box.
    nv2::PassResults& r = Results();
    switch (image) {
    case nv2::PassImage::Original:
        DrawWhole(1, slot, true);
        r.ZoomedFlag = 0;
        break;
    case nv2::PassImage::Engraved:
        DrawWhole(2, slot, false);
        r.ImageCount = 2;
        r.ShownImage = 1;
        break;
    case nv2::PassImage::Simulation:
        DrawWhole(3, slot, true);
        Picture(1).hide();
        r.ImageCount = 3;
        r.ShownImage = 3;
        break;
    }
    ShowImageState();
}

void CFrmEngrave::Beep()
{
    ::Beep();
}

void CFrmEngrave::ReportError(const std::string& text, const std::string& title)
{
    NvMessageBox(text, title, NvMb::Ok | NvMb::IconWarning);
}

void CFrmEngrave::Finished(const nv2::PassResults& results)
{
    KeepStageSlots();
    // Must come before the two Plaque lines: it enables every button in its list, cmdPlaque among
    // them, and would undo a PlaqueEnabled of false if it ran later.
    EnableResultsCommands(true);
    Ctl<QWidget>("cmdPlaque")->setEnabled(results.PlaqueEnabled);
    MenuItem("mnuPlaque")->setEnabled(results.PlaqueEnabled);
    for (int i = 1; i <= 3; ++i) {
        // With ImageCount at 2 the original and engraved items appear and the simulation items
        // stay hidden; with 3 all of them appear.
        const bool visible = i <= results.ImageCount;
        MenuItem("mnuSaveImage", i)->setVisible(visible);
        MenuItem("mnuPrintImage", i)->setVisible(visible);
        MenuItem("mnuCycle", i)->setVisible(visible);
    }
    ShowImageState();
    Ctl<QWidget>("pnlWait")->show();
    // The panel shares its parent with the pictures, which cover the same area, so it is raised to
    // lie above them until m_finishTimer hides it.
    Ctl<QWidget>("pnlWait")->raise();
    m_finishTimer->SetEnabled(true);
    for (int i = 1; i <= 3; ++i) Picture(i).setCursor(Qt::CrossCursor);
    Ctl<QWidget>("pnlEngrave")->setCursor(Qt::CrossCursor);
}

// --- drawing and zoom -------------------------------------------------------------------------------

void CFrmEngrave::SetRegion(const ShownRegion& region)
{
    m_region = region;
}

void CFrmEngrave::DrawWhole(int image, std::int16_t slot, bool visible)
{
    CProgram& p = Program();
    // A slot of 0, as SlotOf gives for an unknown image, ends here. The input slot is needed as
    // well, since the fit below is worked out from it.
    if (slot < 1 || slot > nv2::kImageSlotCount || p.InputSlot < 1) return;
    CPictureBox& box = Picture(image);
    std::int32_t bw = 0, bh = 0;
    BoxPixels(Picture(1), bw, bh);
    nv2::ViewRect source, destination;
    // The fit is that of the input image even when another slot is drawn. All three views thus
    // share one scale and position, and cycling between them compares the same places.
    if (!nv2::FitBoxToImage(p.Slots.Slot(p.InputSlot), bw, bh, source, destination)) return;
    std::int16_t status = 0;
    DrawSlotInBox(slot, box, destination, source, status, visible);
    const std::int32_t W = p.ImageWidth, H = p.ImageHeight;
    // From here on the box counts in image pixels, with rows rising from bottom to top. For an
    // image of 800 x 600 the top left corner is (1, 600) and the bottom right is (800, 1), so
    // mouse positions arrive as image positions.
    box.Scale(1, H, W, 1);
    // The input slot gets the scale whichever slot was drawn, as ViewScale reads it there for the
    // caption and for the next zoom.
    p.Slots.Slot(p.InputSlot).DrawScale = source.Scale;
    p.Slots.Slot(slot).DrawScale = source.Scale;
    SetRegion(ShownRegion {1.0, static_cast<double>(W), 1.0, static_cast<double>(H)});
}

void CFrmEngrave::DrawWholeImages()
{
    CBusyScope busy;
    CHourglass wait;
    const int count = ImageCount();
    // Each image is drawn without being shown, and the current one is shown afterwards, so a
    // redraw does not flash through the others.
    for (int i = 1; i <= count; ++i) DrawWhole(i, SlotOf(i), false);
    if (ShownImage() >= 1 && ShownImage() <= 3) Picture(ShownImage()).show();
    ShowImageState();
}

void CFrmEngrave::PictureMouseDown(int, int, int, double x, double y)
{
    if (BusyFlag == -1) return;
    m_dragActive = true;
    m_dragStartX = x;
    m_dragStartY = y;
    // An end corner of -1 stands for no band drawn yet. DrawRubberBand replaces it once there is a
    // band.
    m_dragEndX = m_dragEndY = -1;
}

void CFrmEngrave::PictureMouseMove(int image, int, int shift, double x, double y)
{
    if (BusyFlag == -1 || !m_dragActive) return;
    DrawRubberBand(image, shift, x, y);
}

void CFrmEngrave::PictureMouseUp(int image, int button, int shift, double x, double y)
{
    if (BusyFlag == -1) return;
    // A release with a band zooms to the band; without one it is a click, which zooms about the
    // pointer if that lies in the shown region. A click outside the region does nothing.
    if (m_dragActive && BandDrawn()) ZoomToBand(image, shift, x, y);
    else if (InShownRegion(m_region, shift, x, y)) ZoomViews(image, button, x, y, false, ZoomMode::Click);
    // The start corner is cleared after the zoom and not before, because ZoomViews reads it to
    // work out the size of the band.
    m_dragActive = false;
    m_dragStartX = m_dragStartY = 0;
}

void CFrmEngrave::DrawRubberBand(int image, int shift, double x, double y)
{
    CPictureBox& box = Picture(image);
    // Once the pointer leaves the shown region the band is wiped but its last corner is kept. If
    // the button is released out there, ZoomToBand makes its own region test and does not zoom.
    if (!InShownRegion(m_region, shift, x, y)) {
        box.SetKeep(false);
        box.Cls();
        return;
    }
    CBusyScope busy;
    const CFitRect r = TwipsRect(&Picture(1));
    const CScreenFacts& screen = FormsScreen();
    // The width to height ratio of the box in pixels, which RubberBandCorner needs along with the
    // region and image size: 13500 x 9000 twips at 15 per pixel make 900 x 600, a ratio of 1.5.
    const double aspect = (r.width / screen.twipsPerPixelX) / (r.height / screen.twipsPerPixelY);
    const BandCorner corner = RubberBandCorner(m_region, aspect, Program().ImageWidth, Program().ImageHeight,
                                               m_dragStartX, m_dragStartY, x, y);
    box.SetKeep(false);
    // Wipes the previous band, so that successive mouse moves do not leave a trail of boxes.
    box.Cls();
    if (corner.Drawn) {
        // The box is drawn to the corner RubberBandCorner gave, not to the pointer, and that same
        // corner is remembered. The zoom therefore covers what the user saw outlined.
        box.DrawBox(m_dragStartX, m_dragStartY, corner.X, corner.Y, Qt::white);
        m_dragEndX = corner.X;
        m_dragEndY = corner.Y;
    } else {
        // Without a drawn band the end goes back to -1, so a release at this point is treated as a
        // click.
        m_dragEndX = m_dragEndY = -1;
    }
    box.update();
}

void CFrmEngrave::ZoomToBand(int image, int shift, double x, double y)
{
    // Copied first because the end corner is reset on the next line, before any of the early
    // returns, so no old band is left over for the next release.
    const double sx = m_dragStartX, sy = m_dragStartY, ex = m_dragEndX, ey = m_dragEndY;
    m_dragEndX = m_dragEndY = -1;
    CPictureBox& box = Picture(image);
    box.SetKeep(false);
    box.Cls();
    if (!InShownRegion(m_region, shift, x, y)) return;
    if (BusyFlag == -1) return;
    // The pointer position served just for the region test; the zoom is centred on the band. A
    // band from (100, 500) to (300, 350) gives the centre (200, 425).
    ZoomViews(image, 0, (sx + ex) / 2, (sy + ey) / 2, false, ZoomMode::Band);
}

void CFrmEngrave::FitVisiblePicture()
{
    if (BusyFlag == -1) return;
    // The first visible box is taken, but which one it is does not matter to the result, since
    // ZoomViews ignores its image number and redraws every view.
    for (int i : {3, 2, 1})
        if (Picture(i).isVisible()) {
            ZoomViews(i, 0, 0, 0, false, ZoomMode::Fit);
            return;
        }
}

void CFrmEngrave::ZoomViews(int, int button, double x, double y, bool keepScale, ZoomMode mode)
{
    if (BusyFlag == -1) return;
    CProgram& p = Program();
    // At least two images are required, so nothing can be zoomed until the engraved image has been
    // drawn.
    if (p.InputSlot < 1 || ImageCount() < 2) return;
    CBusyScope busy;
    CHourglass wait;
    // Remembered for ToolBarCommand, which repeats the zoom about this centre after the layout has
    // changed.
    m_zoomCentreX = static_cast<float>(x);
    m_zoomCentreY = static_cast<float>(y);
    Results().ZoomedFlag = 1;

    std::int32_t bw = 0, bh = 0;
    BoxPixels(Picture(1), bw, bh);
    ZoomRequest q;
    q.CurrentScale = ViewScale();
    q.Button = button;
    q.CentreX = x;
    q.CentreY = y;
    q.KeepScale = keepScale;
    q.Mode = mode;
    q.ImageWidth = p.ImageWidth;
    q.ImageHeight = p.ImageHeight;
    q.BoxWidth = bw;
    q.BoxHeight = bh;
    // The size is found again from the centre and the start corner, as ZoomToBand passes just the
    // centre. With the start at (100, 500) and the centre at (200, 425), the width is 2 x 100 =
    // 200 and the height 2 x 75 = 150.
    if (mode == ZoomMode::Band) {
        // The band that was released: its centre is (x, y).
        q.BandWidth = 2 * std::fabs(x - m_dragStartX);
        q.BandHeight = 2 * std::fabs(y - m_dragStartY);
    }
    const ZoomPlan plan = PlanZoom(q);
    // Both early ends leave the pictures, the region and the stored scales as they were.
    if (plan.Beep) {
        ::Beep();
        return;
    }
    if (!plan.Redraw) return;

    // The destination is the whole box, and its scale is the reciprocal of the source's: a source
    // scale of 0.5 gives 2.
    const nv2::ViewRect destination {1, 1, bw, bh, 1.0f / plan.Source.Scale};
    const int shown = ShownImage();
    const int count = ImageCount();
    std::vector<int> order;
    for (int i = 1; i <= count; ++i)
        if (i != shown) order.push_back(i);
    // The shown image is drawn last, after the hidden ones: with three images and number 2 in view
    // the order is 1, 3, 2. All are redrawn so that cycling afterwards shows the same part at the
    // same scale.
    order.push_back(shown);
    for (int i : order) {
        const std::int16_t slot = SlotOf(i);
        if (slot < 1 || slot > nv2::kImageSlotCount) continue;
        std::int16_t status = 0;
        DrawSlotInBox(slot, Picture(i), destination, plan.Source, status, i == shown);
        // The upper row Y1 goes to the top edge, keeping the upward row count that DrawWhole set,
        // so mouse positions remain image positions after a zoom.
        Picture(i).Scale(plan.Region.X0, plan.Region.Y1, plan.Region.X1, plan.Region.Y0);
        p.Slots.Slot(slot).DrawScale = plan.Source.Scale;
    }
    p.Slots.Slot(p.InputSlot).DrawScale = plan.Source.Scale;
    // Set together with the boxes' new coordinates, because InShownRegion and the rubber band test
    // the mouse against this region. The caption is refreshed after the scale is stored, since it
    // reads the scale from the input slot.
    SetRegion(plan.Region);
    ShowImageState();
}
