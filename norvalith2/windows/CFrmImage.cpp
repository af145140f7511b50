/*
 * Runs the input window, where the user opens an 8-bit grey BMP, chooses a material, loads
 * parameters and moves on to processing. Menu items and toolbar buttons share the same command
 * methods, and most of those lead to OpenInputImage, which checks the file, settles its
 * resolution, fits the picture box and draws. The open image is held in Program() as InputSlot,
 * where 0 means none, along with ImageDpi and the image size. The constructor builds and connects
 * the controls, and Load must run after it to fill the menus and list and place the picture.
 * Leaving for processing first gets the material picture and the settings ready.
 */
#include "CFrmImage.h"

#include "CCommonDialog.h"
#include "CFormTimer.h"
#include "CFrmDPI.h"
#include "CFrmPreferences.h"
#include "CFrmReport.h"
#include "CHelpCarry.h"
#include "CMenuArray.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CSSCommand.h"
#include "CSSPanel.h"
#include "ExitApplication.h"
#include "FileBytes.h"
#include "FileReportBox.h"
#include "FirstRun.h"
#include "FormsBusy.h"
#include "FormsNumberText.h"
#include "FormsScreen.h"
#include "FormsStatus.h"
#include "FormsTextRules.h"
#include "InfoReport.h"
#include "MachineFit.h"
#include "MaterialSample.h"
#include "Navigation.h"
#include "Nv2Strings.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"
#include "ParamSetCommands.h"
#include "PictureDrawing.h"
#include "ProgramStatus.h"
#include "RecentList.h"
#include "StatusTexts.h"
#include "WindowMenus.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPointer>

#include <cmath>
#include <filesystem>

namespace {

using namespace Nv2Ids;

// Both the form specification and the Help menu use this topic, so the two have to change
// together.
constexpr int kInputTopic = 100;
// Highest resolution accepted, itself included: 2400 passes, 2401 makes OpenInputImage ask the
// user.
constexpr int kMaxDpi = 2400;

// Inner area 15240 x 10830 twips below the menu bar: the toolbar, the
// picture box (placed at run time), the material list with its two
// buttons, and the four status panels.
const CFormControlSpec kControls[] = {
    {.name = "pnlCommands", .kind = FormCtl::Panel3D, .left = 60, .top = 60, .width = 15120, .height = 555,
     .help = kHelpForm},
    {.name = "cmdOpenImage", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 60, .top = 60,
     .width = 1455, .height = 435, .textId = ImageOpen, .help = 1001, .bold = 1},
    {.name = "cmdCloseImage", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 1560, .top = 60,
     .width = 1455, .height = 435, .textId = ImageClose, .help = 1002, .bold = 1},
    {.name = "cmdLoadParams", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 3060, .top = 60,
     .width = 1455, .height = 435, .textId = ImageLoadParams, .help = 1003, .bold = 1},
    {.name = "cmdInfo", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 4560, .top = 60,
     .width = 915, .height = 435, .textId = ImageInfo, .help = 1004, .bold = 1},
    {.name = "cmdStdMaterial", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 5520, .top = 60,
     .width = 1755, .height = 435, .textId = ImageSelectMaterial, .help = 1005, .bold = 1},
    {.name = "cmdModMaterial", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 7320, .top = 60,
     .width = 1755, .height = 435, .textId = ImageModifyMaterial, .help = 1006, .bold = 1},
    {.name = "cmdManualProcess", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 9120, .top = 60,
     .width = 1935, .height = 435, .textId = ImageInteractive, .help = 1007, .bold = 1},
    {.name = "cmdAutoProcess", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 11100, .top = 60,
     .width = 1515, .height = 435, .textId = ImageAuto, .help = 1008, .bold = 1},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 12660, .top = 60,
     .width = 555, .height = 435, .textId = QuestButton, .bold = 1},
    {.name = "cmdExit", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 13260, .top = 60,
     .width = 1800, .height = 435, .textId = ImageExit, .help = 1009, .bold = 1},
    {.name = "picImg", .kind = FormCtl::PictureBox, .left = 300, .top = 720, .width = 14640, .height = 9420,
     .help = 1010, .border = 0, .visible = false},
    {.name = "lstMaterial", .kind = FormCtl::ListBox, .left = 4620, .top = 1200, .width = 6000, .height = 6600,
     .help = 1011, .fontName = "MS Sans Serif", .fontSize = 12, .bold = 1, .visible = false},
    {.name = "cmdMatOK", .kind = FormCtl::Command3D, .left = 5820, .top = 8040, .width = 1560, .height = 495,
     .textId = MatOk, .help = 1012, .bold = 1, .visible = false},
    {.name = "cmdMatCancel", .kind = FormCtl::Command3D, .left = 7860, .top = 8040, .width = 1560, .height = 495,
     .textId = MatCancel, .help = 1013, .bold = 1, .visible = false},
};

CFormSpec ImageSpec() { return MainWindowSpec("frmImage", kInputTopic); }

QString T(int id)
{
    return QString::fromStdString(Nv2Text(id));
}

// The error_code overload keeps an unreadable disk or a bad path from throwing. Such failures also
// give false, so false alone does not mean the file is missing; OpenInputImage calls ProbeFile to
// tell the cases apart.
bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// Builds the menus and connects them and the buttons, but reads no program state; that is left to
// Load. cmdQuest gets no click handler here, because Load arms it through CHelpCarry.
CFrmImage::CFrmImage() : CForm(ImageSpec(), WithStatusPanels(kControls))
{
    QMenu* file = AddMenu(nullptr, "mnuFile", QStringLiteral("&File"));
    connect(AddMenuItem(file, "mnuOpenImage", QStringLiteral("&Open Image")), &QAction::triggered, this,
            [this] { OpenImageCommand(); });
    connect(AddMenuItem(file, "mnuCloseImage", QStringLiteral("&Close Image")), &QAction::triggered, this,
            [this] { CloseImageCommand(); });
    // Starts disabled because there is no image whose resolution could be changed;
    // EnableImageCommands switches it together with the other image commands.
    QAction* changeDpi = AddMenuItem(file, "mnuChangedpi", QStringLiteral("Change Image dpi"));
    changeDpi->setEnabled(false);
    connect(changeDpi, &QAction::triggered, this, [this] { ChangeDpiCommand(); });
    // Item 0 is a separator that starts hidden. The entries for recent images come later, from
    // RebuildImageMenu, and a click passes its index to OpenRecentImage.
    m_mnuImage = new CMenuArray(file, AddMenuItem(file, "mnuImage", QStringLiteral("-"), 0), this);
    m_mnuImage->Item(0)->setVisible(false);
    connect(m_mnuImage, &CMenuArray::Click, this, [this](int i) { OpenRecentImage(i); });
    AddMenuItem(file, "mnuSep1", QStringLiteral("-"));
    QMenu* params = AddMenu(file, "mnuParamTitle", QStringLiteral("Load &Parameters"));
    connect(AddMenuItem(params, "mnuLastParams", QStringLiteral("&Last Session")), &QAction::triggered, this,
            [this] { LastSessionCommand(); });
    connect(AddMenuItem(params, "mnuSavedParams", QStringLiteral("&Saved Parameter Sets")), &QAction::triggered,
            this, [this] { LoadParamsCommand(); });
    m_mnuParam = new CMenuArray(file, AddMenuItem(file, "mnuParam", QStringLiteral("-"), 0), this);
    m_mnuParam->Item(0)->setVisible(false);
    // Loads the parameter set behind the clicked entry. An index without a path is ignored, and
    // the result value is not used here.
    connect(m_mnuParam, &CMenuArray::Click, this, [this](int i) {
        if (BusyFlag == -1) return;
        const std::optional<std::string> path = RecentItemPathAt(*m_mnuParam, i);
        if (!path) return;
        int result = 0;
        LoadParameterSet(*this, m_mnuParam, *path, m_paramMenuCount, result);
    });
    AddMenuItem(file, "mnuSep2", QStringLiteral("-"));
    connect(AddMenuItem(file, "mnuPrintInfo", QStringLiteral("Print Information")), &QAction::triggered, this,
            [this] { PrintInformationCommand(this, 1); });
    AddMenuItem(file, "mnuSep3", QStringLiteral("-"));
    connect(AddMenuItem(file, "mnuPreferences", QStringLiteral("Preferences")), &QAction::triggered, this,
            [this] { CFrmPreferences::ShowFor(this); });
    AddMenuItem(file, "mnuSep4", QStringLiteral("-"));
    connect(AddMenuItem(file, "mnuExit", QStringLiteral("E&xit")), &QAction::triggered, this,
            [] { ExitWithQuestion(); });

    QMenu* tools = AddMenu(nullptr, "mnuTools", QStringLiteral("&Tools"));
    connect(AddMenuItem(tools, "mnuStdMaterial", QStringLiteral("Select Engraving &Material")), &QAction::triggered,
            this, [this] { SelectMaterialCommand(); });
    connect(AddMenuItem(tools, "mnuModMaterial", QStringLiteral("Modify Engraving Material")), &QAction::triggered,
            this, [this] { ModifyMaterialCommand(); });
    AddMenuItem(tools, "mnuSep5", QStringLiteral("-"));
    connect(AddMenuItem(tools, "mnuManualProcess", QStringLiteral("Interactive Process")), &QAction::triggered, this,
            [this] { InteractiveProcessCommand(); });
    connect(AddMenuItem(tools, "mnuAutoProcess", QStringLiteral("Automatic Process")), &QAction::triggered, this,
            [this] { AutoProcessCommand(); });

    QMenu* view = AddMenu(nullptr, "mnuView", QStringLiteral("&View"));
    connect(AddMenuItem(view, "mnuViewInfo", QStringLiteral("View Information")), &QAction::triggered, this,
            [] { CFrmReport::ShowFor(1); });
    AddMenuItem(view, "mnuSep6", QStringLiteral("-"));
    connect(AddMenuItem(view, "mnuViewToolBar", QStringLiteral("Hide ToolBar")), &QAction::triggered, this,
            [this] { ViewToolBarCommand(); });
    AddHelpMenu(*this, HelpNameInput, kInputTopic);

    connect(Ctl<CSSCommand>("cmdOpenImage"), &CSSCommand::Click, this, [this] { OpenImageCommand(); });
    connect(Ctl<CSSCommand>("cmdCloseImage"), &CSSCommand::Click, this, [this] { CloseImageCommand(); });
    connect(Ctl<CSSCommand>("cmdInfo"), &CSSCommand::Click, this, [] { CFrmReport::ShowFor(1); });
    connect(Ctl<CSSCommand>("cmdLoadParams"), &CSSCommand::Click, this, [this] { LoadParamsCommand(); });
    connect(Ctl<CSSCommand>("cmdStdMaterial"), &CSSCommand::Click, this, [this] { SelectMaterialCommand(); });
    connect(Ctl<CSSCommand>("cmdModMaterial"), &CSSCommand::Click, this, [this] { ModifyMaterialCommand(); });
    connect(Ctl<CSSCommand>("cmdManualProcess"), &CSSCommand::Click, this, [this] { InteractiveProcessCommand(); });
    connect(Ctl<CSSCommand>("cmdAutoProcess"), &CSSCommand::Click, this, [this] { AutoProcessCommand(); });
    connect(Ctl<CSSCommand>("cmdExit"), &CSSCommand::Click, this, [] { ExitWithQuestion(); });
    connect(Ctl<CSSCommand>("cmdMatOK"), &CSSCommand::Click, this, [this] { MaterialOk(); });
    connect(Ctl<CSSCommand>("cmdMatCancel"), &CSSCommand::Click, this, [this] { MaterialCancel(); });
    connect(Ctl<QListWidget>("lstMaterial"), &QListWidget::itemDoubleClicked, this, [this] { MaterialOk(); });
    connect(Ctl<CSSPanel>("pnlStatMat"), &CSSPanel::Click, this, [this] { ShowMaterialStatus(*this, 0); });

    // One-shot timer: its handler switches it off before enabling the file buttons, so it fires
    // once for each start. OpenImageCommand and LoadParamsCommand disable those buttons, then
    // start it when their work is over.
    m_delayTimer = new CFormTimer(this, 500, false);
    connect(m_delayTimer, &CFormTimer::Timer, this, [this] {
        m_delayTimer->SetEnabled(false);
        EnableFileCommands(true);
    });
    m_clock = AddStatusClock(*this, 5000);
    SetExitRoutine([] { ExitWithQuestion(); });
}

CForm* CFrmImage::LoadNew()
{
    return MakeAndLoad<CFrmImage>();
}

CPictureBox& CFrmImage::Picture() const
{
    return *Ctl<CPictureBox>("picImg");
}

// The order matters. The status panels and the toolbar are placed before LayoutEmptyPicture,
// because the picture's band is measured from pnlCommands and pnlStatImg. The clock starts only
// after the panels have been shown.
void CFrmImage::Load()
{
    CProgram& p = Program();
    FitFormToScreen(15360, 11520, false, true);
    Show();
    SetCaption(T(ImageCaption));

    LayoutStatusPanels(*this);
    // The counts restart at 0 because the newly built menus hold nothing but their hidden item 0.
    m_paramMenuCount = 0;
    RebuildParamMenu(*m_mnuParam, m_paramMenuCount);
    m_imageMenuCount = 0;
    RebuildImageMenu();
    m_delayTimer->SetEnabled(false);
    EnableImageCommands(false);

    ShowToolBarAsKept(*this, 0);
    DoEvents();

    LayoutEmptyPicture();
    ShowDiskSpaceCaption(*this);
    DoEvents();

    auto* list = Ctl<QListWidget>("lstMaterial");
    // Rows keep the order of MaterialList, and MaterialOk passes on just the row number, so
    // sorting or filtering this list would select the wrong material. The texts are stored in code
    // page 1252 and need converting for Qt.
    list->clear();
    for (const nv2::MaterialListEntry& e : p.MaterialList) list->addItem(QString::fromStdString(Cp1252ToUtf8(e.Text)));

    ShowStatusPanels(*this);
    m_clock->SetEnabled(true);
    CHelpCarry::Arm(Ctl<CSSCommand>("cmdQuest"));

    // With no machine defined, the first-run windows take the place of the reminder, and
    // ReminderPending is left as it was.
    if (p.Session.MachineDefined == 0) {
        ShowFirstRunWindows(*this);
        return;
    }
    ShowReminderIfDue();
}

std::string CFrmImage::ReminderTitle()
{
    return Nv2Text(ReminderTitle1) + "\"" + Nv2Text(ReminderAlwaysUse) + "\"" + Nv2Text(ReminderTitle2);
}

// Builds the message line by line; s starts a new line indented by five spaces. The lens and dpi
// lines appear only for values above 0, so a machine with a fixed dpi and a lens of 0 gets the dpi
// line alone.
std::string CFrmImage::ReminderText(const nv2::MachineRecord& machine)
{
    const std::string s = "\r\n     ";
    const std::string q = "\"";
    std::string t = "\r\n" + Nv2Text(ReminderHead) + s + s + Nv2Text(ReminderInstructed) + q +
                    Nv2Text(ReminderAlwaysUse) + q + ":" + s + s + Nv2Text(ReminderRule);
    if (machine.AlwaysUseLens > 0)
        t += s + Nv2Text(ReminderLens) + FormatNumber(machine.AlwaysUseLens, "#.000#") + Nv2Text(ReminderInches);
    if (machine.AlwaysUseDpi > 0)
        t += s + Nv2Text(ReminderDpi) + FormatNumber(static_cast<int>(machine.AlwaysUseDpi), "###0") +
             Nv2Text(ReminderDpiUnit);
    t += s + Nv2Text(ReminderRule) + s + s + Nv2Text(ReminderChange) + q + Nv2Text(ReminderPreferences) + q +
         Nv2Text(ReminderFileMenu) + s;
    return t;
}

// Shows the reminder at most once for each time ReminderPending is set to -1. The flag is cleared
// before the message box opens, so a second call while the box is up does nothing. It is also
// cleared when the machine has neither a fixed lens nor a fixed dpi.
void CFrmImage::ShowReminderIfDue()
{
    CProgram& p = Program();
    if (p.ReminderPending != -1) return;
    p.ReminderPending = 0;
    const nv2::MachineRecord& m = p.Session.CurrentMachine;
    if (m.AlwaysUseLens > 0 || m.AlwaysUseDpi > 0)
        NvMessageBox(ReminderText(m), ReminderTitle(), NvMb::Ok | NvMb::IconInformation);
}

// Top of the area left for the picture, in twips. With the toolbar visible it is the panel's
// bottom edge, at the design size 60 + 555 = 615; with the toolbar hidden it is the panel's top,
// 60, so the picture gains the panel's height.
double CFrmImage::BandTop() const
{
    const QWidget* commands = Ctl<QWidget>("pnlCommands");
    const CFitRect c = TwipsRect(commands);
    const double t = Program().ToolbarVisible[0] == 1 ? 1.0 : 0.0;
    return c.top + t * c.height;
}

// Reaches down to the top of the status panels. It depends on BandTop, so it changes whenever the
// toolbar is shown or hidden.
double CFrmImage::BandHeight() const
{
    return TwipsRect(Ctl<QWidget>("pnlStatImg")).top - BandTop();
}

// Gives the box its largest size, 96 % of the window's width and of the band's height. In a window
// 15240 twips wide the box is 14630.4 wide with 304.8 left on either side. OpenInputImage then
// shrinks the box from this size to suit the image.
void CFrmImage::LayoutEmptyPicture()
{
    const double width = 0.96 * ScaleWidthTwips();
    const double height = 0.96 * BandHeight();
    Move(&Picture(), (ScaleWidthTwips() - width) * 0.5, BandTop() + 0.02 * height, width, height);
}

// Switches what needs an open image, including the whole Tools menu. The menu's entry in the bar
// and the menu itself are separate objects, so both are set.
void CFrmImage::EnableImageCommands(bool enable)
{
    for (const char* name : {"cmdCloseImage", "cmdStdMaterial", "cmdModMaterial", "cmdManualProcess",
                             "cmdAutoProcess"})
        Ctl<QWidget>(name)->setEnabled(enable);
    MenuItem("mnuCloseImage")->setEnabled(enable);
    MenuItem("mnuChangedpi")->setEnabled(enable);
    Menu("mnuTools")->menuAction()->setEnabled(enable);
    Menu("mnuTools")->setEnabled(enable);
}

// Switches the file buttons on the toolbar; the File menu items are not touched. The last line
// takes cmdCloseImage back out when no image is open, since the loop has just enabled it with the
// rest.
void CFrmImage::EnableFileCommands(bool enable)
{
    for (const char* name : {"cmdOpenImage", "cmdInfo", "cmdLoadParams", "cmdCloseImage"})
        Ctl<QWidget>(name)->setEnabled(enable);
    if (enable && Program().InputSlot == 0) Ctl<QWidget>("cmdCloseImage")->setEnabled(false);
}

// Common ending for an image that cannot be used: tells the user, releases the slot and disables
// the image commands. It closes whatever p.InputSlot names, so a caller that has obtained a slot
// must store it there first.
void CFrmImage::FailOpen(const std::string& text, const std::string& title)
{
    CProgram& p = Program();
    NvMessageBox(text, title, NvMb::Ok | NvMb::IconWarning);
    // No file stays open and no stale index stays behind: a later Close
    // Image must not close a slot that another image has taken since.
    p.Slots.CloseImage(p.InputSlot);
    p.InputSlot = 0;
    p.InputFileNumber = 0;
    EnableImageCommands(false);
}

// Mode 1 asks for a file, mode 2 takes pathIn, and mode 3 draws the image already open again
// without reopening its file. Failures are reported here and nothing is returned; a caller has to
// look at InputSlot and ImageDpi, and at ProgramEnding, since the resolution window may end the
// program.
void CFrmImage::OpenInputImage(int mode, const std::string& pathIn)
{
    CProgram& p = Program();
    std::string path = pathIn;
    if (mode == 1) {
        CCommonDialog dialog;
        dialog.InitDir = p.Session.ImageFolder;
        dialog.DefaultExt = "bmp";
        dialog.FileName = "*.bmp";
        dialog.DialogTitle = Nv2Text(OpenImageTitle);
        dialog.Filter = Nv2Text(OpenImageFilter);
        dialog.FilterIndex = 2;
        // Cancelling leaves the window without an image, because OpenImageCommand has already
        // closed the earlier one.
        if (!dialog.ShowOpen(this)) {
            EnableImageCommands(false);
            return;
        }
        path = dialog.FileName;
    }

    if (mode == 1 || mode == 2) {
        // A slot left from an image that was refused is let go first, so the
        // new image never inherits its index.
        if (p.InputSlot != 0) {
            p.Slots.CloseImage(p.InputSlot);
            p.InputSlot = 0;
        }
        // Tested before Exists, which is false for a folder too and would lead to the wrong
        // message.
        if (nv2::IsFolder(path)) {
            // A folder named where an image file was asked for.
            FailOpen(Nv2Text(FolderText1) + path + Nv2Text(FolderText2), Nv2Text(FolderTitle));
            return;
        }
        if (!Exists(path)) {
            // No such file in a folder that is there: say so; anything else
            // (the folder itself gone, a disk that cannot be read) is the
            // disk message.
            if (nv2::ProbeFile(path) == nv2::FileProbe::Missing)
                FailOpen(Nv2Text(MissingImageText1) + path + Nv2Text(MissingImageText2), Nv2Text(MissingImageTitle));
            else
                FailOpen(Nv2Text(DiskText1) + path + Nv2Text(DiskText2), Nv2Text(DiskTitle));
            return;
        }
        std::int16_t status = nv2::kImageDone;
        std::int16_t slot = 0;
        p.Slots.OpenImage(slot, path, nv2::kOpenExisting, status);
        // Stored before the status is examined, so that FailOpen can release a slot obtained by an
        // open that then failed.
        p.InputSlot = slot;
        if (status == nv2::kImageFileError) {
            FailOpen(Nv2Text(DiskText1) + path + Nv2Text(DiskText2), Nv2Text(DiskTitle));
            return;
        }
        // The size and bit count are copied even for an unsupported BMP, because the choice of
        // message below needs the bit count. When this block is skipped, InputBitCount may still
        // describe an earlier image, but the tests below then stop at status or slot before
        // reading it.
        if (status != nv2::kImageNotBmp && slot != 0) {
            const nv2::ImageSlot& s = p.Slots.Slot(slot);
            p.ImageWidth = s.Width;
            p.ImageHeight = s.Height;
            p.InputBitCount = static_cast<std::int16_t>(s.BitCount);
        }
        if (status != nv2::kImageDone || slot == 0 || p.InputBitCount != 8) {
            // A grey 8-bit file whose rows are compressed (run lengths) is
            // the right kind: it only has to be saved uncompressed.
            const bool compressed = status == nv2::kImageUnsupported && slot != 0 && p.InputBitCount == 8 &&
                                    p.Slots.Slot(slot).Compression != 0;
            FailOpen(Nv2Text(compressed ? CompressedText : WrongTypeText), Nv2Text(WrongTypeTitle));
            return;
        }
        p.ImageDpi = static_cast<float>(nv2::DpiFromPelsPerMeter(p.Slots.Slot(slot).PelsPerMeterX));
        // Asks again until the resolution is above 0 and at most 2400, the user refuses, or the
        // program ends. Written as a negated range so that a value that is not a number also
        // counts as invalid.
        while (!(p.ImageDpi > 0 && p.ImageDpi <= kMaxDpi)) {
            p.DpiDialogMode = 0;
            CFrmDPI::ShowFor();
            if (ProgramEnding()) return;
            if (p.DpiRejectFlag != 0) {
                EnableImageCommands(false);
                return;
            }
        }
    }
    // A redraw with no image open ends here.
    if (p.InputSlot == 0) return;
    // An image whose resolution was refused stays open but is not shown,
    // and a redraw does not bring it back.
    if (!(p.ImageDpi > 0 && p.ImageDpi <= kMaxDpi)) return;
    const nv2::ImageSlot& slot = p.Slots.Slot(p.InputSlot);
    p.InputFileNumber = slot.FileNumber;
    // A redraw is called without a path, so it comes from the slot; otherwise the recent list, the
    // image folder and the status text below would be given an empty one.
    if (mode == 3) path = slot.FilePath;

    // Fit and draw: the box shrinks to a smaller image and is centred in the
    // band between the toolbar and the status panels.
    CPictureBox& box = Picture();
    std::int32_t bw = 0, bh = 0;
    // The fit starts from the box's present size, so the box must be back at its empty size
    // beforehand. CloseImageCommand and ViewToolBarCommand call LayoutEmptyPicture for this;
    // without it a large image would be squeezed into the box left by a small one.
    BoxPixels(box, bw, bh);
    nv2::ViewRect source, destination;
    nv2::FitBoxToImage(slot, bw, bh, source, destination);
    const CScreenFacts& screen = FormsScreen();
    // The fit is in pixels but Move takes twips. At 15 twips per pixel, 600 columns make 9000
    // twips, and in a window 15240 wide the box starts at (15240 - 9000) / 2 = 3120.
    const double width = destination.Columns * static_cast<double>(screen.twipsPerPixelX);
    const double height = destination.Rows * static_cast<double>(screen.twipsPerPixelY);
    Move(&box, (ScaleWidthTwips() - width) / 2, BandTop() + (BandHeight() - height) * 0.5, width, height);
    std::int16_t status = 0;
    DrawSlotInBox(p.InputSlot, box, destination, source, status, true);

    if (nv2::AddRecentPath(p.Session.RecentImages, path)) RebuildImageMenu();
    // The next open dialog starts in this folder.
    p.Session.ImageFolder = FolderOfPath(path);
    Ctl<CSSPanel>("pnlStatImg")->SetCaption(QString::fromStdString(ImageStatusText(path)));
    EnableImageCommands(true);
    MatchMachineSettings(this);
}

void CFrmImage::RebuildImageMenu()
{
    RebuildRecentMenu(*m_mnuImage, Program().Session.RecentImages, m_imageMenuCount);
}

void CFrmImage::OpenImageCommand()
{
    // While BusyFlag is -1 the click is dropped, not kept for later.
    if (BusyFlag == -1) return;
    // The old image is closed before the dialog appears, so the new one starts with an empty slot
    // and a full-size box.
    if (Program().InputSlot != 0) CloseImageCommand();
    EnableFileCommands(false);
    OpenInputImage(1);
    if (ProgramEnding()) return;
    m_delayTimer->SetInterval(500);
    m_delayTimer->SetEnabled(true);
}

// The path is fetched before anything is closed, so an entry without one leaves the current image
// open.
void CFrmImage::OpenRecentImage(int index)
{
    if (BusyFlag == -1) return;
    const std::optional<std::string> path = RecentItemPathAt(*m_mnuImage, index);
    if (!path) return;
    if (Program().InputSlot != 0) CloseImageCommand();
    OpenInputImage(2, *path);
}

// Returns the window to its state without an image. ImageDpi goes to 0, which OpenInputImage
// treats as no valid resolution, and the box regains its full size for the next fit.
void CFrmImage::CloseImageCommand()
{
    CProgram& p = Program();
    p.Slots.CloseImage(p.InputSlot);
    p.InputSlot = 0;
    p.InputFileNumber = 0;
    p.ImageDpi = 0;
    CPictureBox& box = Picture();
    box.SetKeep(true);
    box.Cls();
    box.hide();
    LayoutEmptyPicture();
    EnableImageCommands(false);
    Ctl<CSSPanel>("pnlStatImg")->SetCaption(QString::fromStdString(ImageStatusText("")));
}

void CFrmImage::LoadParamsCommand()
{
    if (BusyFlag == -1) return;
    EnableFileCommands(false);
    const std::string path = AskParameterSetToLoad(*this);
    // An empty path means that no set was chosen; the buttons still come back through the timer.
    if (!path.empty()) {
        int result = 0;
        LoadParameterSet(*this, m_mnuParam, path, m_paramMenuCount, result);
    }
    if (ProgramEnding()) return;
    m_delayTimer->SetInterval(500);
    m_delayTimer->SetEnabled(true);
}

void CFrmImage::LastSessionCommand()
{
    CProgram& p = Program();
    for (const nv2::CFileReport& r : p.Session.LoadSession(p.Folders, true)) ShowFileReport(r);
    // The material line: the set's name after the dashes, or no dashes when
    // the last session had no set.
    Ctl<CSSPanel>("pnlStatMat")->SetCaption(QString::fromStdString(CurrentMaterialLine()));
}

void CFrmImage::ChangeDpiCommand()
{
    // Mode 1 marks a change asked for from the menu; OpenInputImage uses 0 when it needs a
    // resolution for a newly opened file.
    Program().DpiDialogMode = 1;
    CFrmDPI::ShowFor();
    if (ProgramEnding()) return;
    MatchMachineSettings(this);
    ShowMaterialStatus(*this, 1);
}

// Toggling the toolbar changes the band, so an open image is cleared, its box laid out afresh and
// the image fitted again with mode 3. The toggle must come first, because BandTop reads the new
// toolbar state.
void CFrmImage::ViewToolBarCommand()
{
    ToggleToolBar(*this, 0);
    if (Program().InputSlot != 0) {
        CPictureBox& box = Picture();
        box.SetKeep(true);
        box.Cls();
        box.hide();
        DoEvents();
        LayoutEmptyPicture();
        OpenInputImage(3);
    }
}

// The list and its buttons lie over the picture's area, so the picture is hidden until MaterialOk
// or MaterialCancel brings it back.
void CFrmImage::SelectMaterialCommand()
{
    if (BusyFlag == -1) return;
    Picture().hide();
    for (const char* name : {"lstMaterial", "cmdMatOK", "cmdMatCancel"}) Ctl<QWidget>(name)->show();
}

void CFrmImage::MaterialCancel()
{
    for (const char* name : {"lstMaterial", "cmdMatOK", "cmdMatCancel"}) Ctl<QWidget>(name)->hide();
    Picture().show();
}

void CFrmImage::MaterialOk()
{
    // With no current row Qt gives -1. An empty stem leaves the list open for another try.
    const std::string stem = ChosenCatalogueStem(Ctl<QListWidget>("lstMaterial")->currentRow());
    if (stem.empty()) return;
    // The data file first: one that cannot be read is reported and the
    // choice stays open, with the session's material unchanged.
    if (!ReadCatalogueMaterial(stem)) return;
    for (const char* name : {"lstMaterial", "cmdMatOK", "cmdMatCancel"}) Ctl<QWidget>(name)->hide();
    Picture().show();
    // The old material's picture is let go once the new data has been read. The process commands
    // load a picture when SampleSlot is 0.
    CloseMaterialPicture();
    ShowMaterialStatus(*this, 2);
    MatchMachineSettings(this);
}

void CFrmImage::ModifyMaterialCommand()
{
    if (BusyFlag == -1) return;
    CloseMaterialPicture();
    MoveToWindow(*this, MainWindow::Material);
}

void CFrmImage::InteractiveProcessCommand()
{
    if (BusyFlag == -1) return;
    // Stops a pending re-enabling of the file buttons from firing after the move to the next
    // window.
    m_delayTimer->SetEnabled(false);
    // The material picture is loaded only if none is held, and before PrepareForProcessing runs.
    if (Program().SampleSlot == 0) LoadCurrentMaterialPicture();
    PrepareForProcessing(false);
    MatchMachineSettings(this);
    MoveToWindow(*this, MainWindow::Process);
}

// Same steps as InteractiveProcessCommand, but it prepares with true and goes straight to the
// results window, passing over the interactive one.
void CFrmImage::AutoProcessCommand()
{
    if (BusyFlag == -1) return;
    m_delayTimer->SetEnabled(false);
    if (Program().SampleSlot == 0) LoadCurrentMaterialPicture();
    PrepareForProcessing(true);
    MatchMachineSettings(this);
    MoveToWindow(*this, MainWindow::Results);
}
