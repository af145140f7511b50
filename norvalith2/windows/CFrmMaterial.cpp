/*
 * Runs the window in two states: choosing a catalogue material, then tinting its sample. Load
 * fills the list; AcceptMaterial reads the chosen entry, fits its picture into the large box and
 * leaves an untouched sample in MaterialPixels. The five bars drive ApplyMaterialAdjustment, which
 * maps MaterialPixels through a colour table into SimPixels and shows the result, so the source
 * stays unchanged while the user experiments. Leave commits SimPixels and the bar values to the
 * program state before the next window opens, and ReselectCommand goes back to choosing without
 * touching the bars. The pixels live in Program().Material, not in the form.
 */
#include "CFrmMaterial.h"

#include "CFormLabel.h"
#include "CFormScrollBar.h"
#include "CFormTimer.h"
#include "CHelpCarry.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CSSCommand.h"
#include "CSSFrame.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "ExitApplication.h"
#include "FormsBusy.h"
#include "FormsNumberText.h"
#include "FormsScreen.h"
#include "FormsStatus.h"
#include "FormsTextRules.h"
#include "MachineFit.h"
#include "MaterialSample.h"
#include "Navigation.h"
#include "Nv2Numbers.h"
#include "Nv2RowOps.h"
#include "Nv2Strings.h"
#include "NvCp1252.h"
#include "NvMessageBox.h"
#include "PictureDrawing.h"
#include "ProgramStatus.h"
#include "WindowMenus.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPointer>

#include <algorithm>

namespace {

using namespace Nv2Ids;

constexpr int kMaterialTopic = 220;
// Colours are written 0x00BBGGRR, blue in the high byte and red in the low one: kBlue is FF at the
// top, and kOrange is red C0 with green 40.
constexpr std::uint32_t kOrange = 0x000040C0;
constexpr std::uint32_t kGreen = 0x00008000;
constexpr std::uint32_t kBlue = 0x00FF0000;

// Positions and sizes are twips, and a control with a parent is placed relative to it. The indexes
// 1 to 5 of lblAdjust, hsbAdjust and txtAdjust belong together row by row (brightness, contrast,
// red, green, blue), and the loops and the slope calculation depend on that order. Rows are 540
// twips apart; a text box starts 30 twips above its bar so that their middles line up (330 + 315/2
// = 360 + 255/2).
const CFormControlSpec kControls[] = {
    {.name = "pnlCommands", .kind = FormCtl::Panel3D, .left = 60, .top = 60, .width = 15120, .height = 555,
     .help = kHelpForm},
    {.name = "cmdReselect", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 60, .top = 60,
     .width = 1935, .height = 435, .textId = MaterialReselect, .help = 2201, .bold = 1, .enabled = false},
    {.name = "cmdManualProcess", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 2040, .top = 60,
     .width = 1935, .height = 435, .textId = ImageInteractive, .help = 2202, .bold = 1, .enabled = false},
    {.name = "cmdAutoProcess", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 4020, .top = 60,
     .width = 1515, .height = 435, .textId = ImageAuto, .help = 2203, .bold = 1, .enabled = false},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 12660, .top = 60,
     .width = 555, .height = 435, .textId = QuestButton, .bold = 1},
    {.name = "cmdExit", .kind = FormCtl::Command3D, .parent = "pnlCommands", .left = 13260, .top = 60,
     .width = 1800, .height = 435, .textId = MaterialExit, .help = 2204, .bold = 1},
    {.name = "pnlTitle", .kind = FormCtl::Panel3D, .left = 4620, .top = 720, .width = 6000, .height = 555,
     .textId = MaterialSelectTitle, .help = kHelpForm, .fontSize = 12, .bold = 1, .visible = false},
    {.name = "lstMaterial", .kind = FormCtl::ListBox, .left = 4620, .top = 1500, .width = 6000, .height = 6600,
     .help = 2205, .fontName = "MS Sans Serif", .fontSize = 12, .bold = 1, .visible = false},
    {.name = "cmdOK", .kind = FormCtl::Command3D, .left = 6840, .top = 8400, .width = 1560, .height = 495,
     .textId = MatOk, .help = 2206, .bold = 1, .visible = false},
    {.name = "picMat", .kind = FormCtl::PictureBox, .left = 1200, .top = 1500, .width = 7620, .height = 7620,
     .help = 2207, .backColor = 0x00C0C0C0, .border = 0, .visible = false},
    {.name = "picMat2", .kind = FormCtl::PictureBox, .left = 10440, .top = 1500, .width = 3375, .height = 3375,
     .help = 2208, .border = 0, .visible = false},
    {.name = "fraAdjust", .kind = FormCtl::Frame3D, .left = 10440, .top = 5100, .width = 4260, .height = 3360,
     .textId = MaterialAdjustFrame, .help = 2209, .bold = 1, .visible = false},
    {.name = "lblAdjust", .index = 1, .kind = FormCtl::Label, .parent = "fraAdjust", .left = 120, .top = 360,
     .width = 1200, .height = 255, .textId = MaterialBrightness, .helpFrom = "hsbAdjust", .helpFromIndex = 1},
    {.name = "lblAdjust", .index = 2, .kind = FormCtl::Label, .parent = "fraAdjust", .left = 120, .top = 900,
     .width = 1200, .height = 255, .textId = MaterialContrast, .helpFrom = "hsbAdjust", .helpFromIndex = 2},
    {.name = "lblAdjust", .index = 3, .kind = FormCtl::Label, .parent = "fraAdjust", .left = 120, .top = 1440,
     .width = 1200, .height = 255, .textId = MaterialRedTint, .helpFrom = "hsbAdjust", .helpFromIndex = 3,
     .foreColor = kOrange},
    {.name = "lblAdjust", .index = 4, .kind = FormCtl::Label, .parent = "fraAdjust", .left = 120, .top = 1980,
     .width = 1200, .height = 255, .textId = MaterialGreenTint, .helpFrom = "hsbAdjust", .helpFromIndex = 4,
     .foreColor = kGreen},
    {.name = "lblAdjust", .index = 5, .kind = FormCtl::Label, .parent = "fraAdjust", .left = 120, .top = 2520,
     .width = 1200, .height = 255, .textId = MaterialBlueTint, .helpFrom = "hsbAdjust", .helpFromIndex = 5,
     .foreColor = kBlue},
    {.name = "hsbAdjust", .index = 1, .kind = FormCtl::HScrollBar, .parent = "fraAdjust", .left = 1380, .top = 360,
     .width = 1800, .height = 255, .help = 2210},
    {.name = "hsbAdjust", .index = 2, .kind = FormCtl::HScrollBar, .parent = "fraAdjust", .left = 1380, .top = 900,
     .width = 1800, .height = 255, .help = 2211},
    {.name = "hsbAdjust", .index = 3, .kind = FormCtl::HScrollBar, .parent = "fraAdjust", .left = 1380,
     .top = 1440, .width = 1800, .height = 255, .help = 2212},
    {.name = "hsbAdjust", .index = 4, .kind = FormCtl::HScrollBar, .parent = "fraAdjust", .left = 1380,
     .top = 1980, .width = 1800, .height = 255, .help = 2212},
    {.name = "hsbAdjust", .index = 5, .kind = FormCtl::HScrollBar, .parent = "fraAdjust", .left = 1380,
     .top = 2520, .width = 1800, .height = 255, .help = 2212},
    {.name = "txtAdjust", .index = 1, .kind = FormCtl::TextBox, .parent = "fraAdjust", .left = 3300, .top = 330,
     .width = 780, .height = 315, .helpFrom = "hsbAdjust", .helpFromIndex = 1, .alignment = 1},
    {.name = "txtAdjust", .index = 2, .kind = FormCtl::TextBox, .parent = "fraAdjust", .left = 3300, .top = 870,
     .width = 780, .height = 315, .helpFrom = "hsbAdjust", .helpFromIndex = 2, .alignment = 1},
    {.name = "txtAdjust", .index = 3, .kind = FormCtl::TextBox, .parent = "fraAdjust", .left = 3300, .top = 1410,
     .width = 780, .height = 315, .helpFrom = "hsbAdjust", .helpFromIndex = 3, .alignment = 1},
    {.name = "txtAdjust", .index = 4, .kind = FormCtl::TextBox, .parent = "fraAdjust", .left = 3300, .top = 1950,
     .width = 780, .height = 315, .helpFrom = "hsbAdjust", .helpFromIndex = 4, .alignment = 1},
    {.name = "txtAdjust", .index = 5, .kind = FormCtl::TextBox, .parent = "fraAdjust", .left = 3300, .top = 2490,
     .width = 780, .height = 315, .helpFrom = "hsbAdjust", .helpFromIndex = 5, .alignment = 1},
    {.name = "cmdReset", .kind = FormCtl::Command3D, .parent = "fraAdjust", .left = 1590, .top = 2880, .width = 1080,
     .height = 375, .textId = MaterialReset, .help = 2213, .bold = 1},
};

CFormSpec MaterialSpec() { return MainWindowSpec("frmMaterial", kMaterialTopic); }

QString T(int id)
{
    return QString::fromStdString(Nv2Text(id));
}

// The window's commands that need an accepted material.
void EnableProcessing(CForm& form, bool enable)
{
    // The three buttons and the whole Tools menu change together, because the menu offers the same
    // commands; switching only one of them would leave a second route to a command that has no
    // material to work on.
    for (const char* name : {"cmdReselect", "cmdManualProcess", "cmdAutoProcess"})
        form.Ctl<QWidget>(name)->setEnabled(enable);
    form.Menu("mnuTools")->menuAction()->setEnabled(enable);
    form.Menu("mnuTools")->setEnabled(enable);
}

}  // namespace

// Menu items and buttons are wired to the same command methods, so a guard such as the BusyFlag
// test belongs in the method, where it covers both routes.
CFrmMaterial::CFrmMaterial() : CForm(MaterialSpec(), WithStatusPanels(kControls))
{
    QMenu* file = AddMenu(nullptr, "mnuFile", QStringLiteral("&File"));
    connect(AddMenuItem(file, "mnuExit", QStringLiteral("E&xit")), &QAction::triggered, this,
            [] { ExitWithQuestion(); });
    QMenu* tools = AddMenu(nullptr, "mnuTools", QStringLiteral("&Tools"));
    connect(AddMenuItem(tools, "mnuReselect", QStringLiteral("Reselect Engraving Material")), &QAction::triggered,
            this, [this] { ReselectCommand(); });
    AddMenuItem(tools, "mnuSep1", QStringLiteral("-"));
    connect(AddMenuItem(tools, "mnuManualProcess", QStringLiteral("Interactive Process")), &QAction::triggered, this,
            [this] { InteractiveProcessCommand(); });
    connect(AddMenuItem(tools, "mnuAutoProcess", QStringLiteral("Automatic Process")), &QAction::triggered, this,
            [this] { AutoProcessCommand(); });
    QMenu* view = AddMenu(nullptr, "mnuView", QStringLiteral("&View"));
    connect(AddMenuItem(view, "mnuViewToolBar", QStringLiteral("Hide ToolBar")), &QAction::triggered, this,
            [this] { ViewToolBarCommand(); });
    AddHelpMenu(*this, HelpNameMaterial, kMaterialTopic);

    connect(Ctl<CSSCommand>("cmdReselect"), &CSSCommand::Click, this, [this] { ReselectCommand(); });
    connect(Ctl<CSSCommand>("cmdManualProcess"), &CSSCommand::Click, this, [this] { InteractiveProcessCommand(); });
    connect(Ctl<CSSCommand>("cmdAutoProcess"), &CSSCommand::Click, this, [this] { AutoProcessCommand(); });
    connect(Ctl<CSSCommand>("cmdExit"), &CSSCommand::Click, this, [] { ExitWithQuestion(); });
    connect(Ctl<CSSCommand>("cmdOK"), &CSSCommand::Click, this, [this] { AcceptMaterial(); });
    connect(Ctl<CSSCommand>("cmdReset"), &CSSCommand::Click, this, [this] { ResetCommand(); });
    // A double click in the list does the same as OK, so both go through one set of checks.
    connect(Ctl<QListWidget>("lstMaterial"), &QListWidget::itemDoubleClicked, this, [this] { AcceptMaterial(); });
    connect(Ctl<CSSPanel>("pnlStatMat"), &CSSPanel::Click, this, [this] { ShowMaterialStatus(*this, 0); });

    for (int i = 1; i <= 5; ++i) {
        CFormScrollBar& bar = Bar(i);
        // Brightness is an offset that rests at 0. The other four are percentages that rest at
        // 100, which means a factor of 1. ResetCommand and Leave repeat these rest values, so a
        // change here must be made there too.
        if (i == 1) bar.SetRange(-100, 100);
        else bar.SetRange(0, 200);
        bar.SetValue(i == 1 ? 0 : 100);
        bar.SetSmallChange(1);
        bar.SetLargeChange(10);
        auto* text = Ctl<CTextBox>("txtAdjust", i);
        text->setReadOnly(true);
        text->setText(QString::fromStdString(ValueText(i, bar.Value())));
        // Connected after SetValue, so setting the starting values does not call BarChanged; that
        // is why the text is filled in by hand just above.
        connect(&bar, &CFormScrollBar::Change, this, [this, i](int) { BarChanged(i); });
    }
    m_clock = AddStatusClock(*this, 5000);
    SetExitRoutine([] { ExitWithQuestion(); });
}

CForm* CFrmMaterial::LoadNew()
{
    return MakeAndLoad<CFrmMaterial>();
}

CFormScrollBar& CFrmMaterial::Bar(int index) const
{
    return *Ctl<CFormScrollBar>("hsbAdjust", index);
}

CPictureBox& CFrmMaterial::MaterialBox() const
{
    return *Ctl<CPictureBox>("picMat");
}

CPictureBox& CFrmMaterial::SampleBox() const
{
    return *Ctl<CPictureBox>("picMat2");
}

// Brightness is shown as it is. A factor is shown as its distance from neutral, not as the factor
// itself: 100 gives 0.00, 150 gives 0.50 and 0 gives -1.00.
std::string CFrmMaterial::ValueText(int index, int value)
{
    if (index == 1) return std::to_string(value);
    return FormatNumber(value / 100.0 - 1.0, "0.00");
}

// Brings up the window in its choosing state. The processing commands stay disabled until
// AcceptMaterial has a sample ready.
void CFrmMaterial::Load()
{
    CProgram& p = Program();
    FitFormToScreen(15360, 11520, false, true);
    Show();
    SetCaption(T(MaterialCaption));

    LayoutStatusPanels(*this);
    // Must come before LayoutMaterialWindow, which reads the toolbar's visibility to find the top
    // of the free area.
    ShowToolBarAsKept(*this, 1);
    EnableProcessing(*this, false);
    DoEvents();
    LayoutMaterialWindow();

    Ctl<QWidget>("lstMaterial")->show();
    Ctl<QWidget>("cmdOK")->show();
    DoEvents();
    Ctl<QWidget>("pnlTitle")->show();
    // Drops any material picture still open from earlier, so SampleSlot and the boxes do not start
    // out with an old choice.
    CloseMaterialPicture();
    ShowDiskSpaceCaption(*this);
    DoEvents();

    auto* list = Ctl<QListWidget>("lstMaterial");
    list->clear();
    // The catalogue texts are held in code page 1252, while QString::fromStdString expects UTF-8;
    // without the conversion, accented letters would come out wrong.
    for (const nv2::MaterialListEntry& e : p.MaterialList) list->addItem(QString::fromStdString(Cp1252ToUtf8(e.Text)));

    // Both images get the full view size up front, so they agree in size before the first sample
    // is loaded.
    p.Material.MaterialPixels.Resize(p.Material.ViewWidth, p.Material.ViewHeight);
    p.Material.SimPixels.Resize(p.Material.ViewWidth, p.Material.ViewHeight);

    ShowStatusPanels(*this);
    m_clock->SetEnabled(true);
    CHelpCarry::Arm(Ctl<CSSCommand>("cmdQuest"));
    m_suppressAdjust = 0;
    p.Material.ColorAdjustedFlag = 0;
}

// Places the controls from the form's current size and the toolbar's state. It makes the material
// box square again each time, so AcceptMaterial has to call it before fitting a picture, not
// after.
void CFrmMaterial::LayoutMaterialWindow()
{
    const double w = ScaleWidthTwips();
    const double h = ScaleHeightTwips();
    const CScreenFacts& screen = FormsScreen();
    const double t = Program().ToolbarVisible[1] == 1 ? 1.0 : 0.0;
    const CFitRect commands = TwipsRect(Ctl<QWidget>("pnlCommands"));
    // With the toolbar shown the free band starts at the bottom of pnlCommands; with it hidden it
    // starts at the panel's top, reclaiming its height. The band ends at the status panels.
    const double bandTop = commands.top + t * commands.height;
    const double band = TwipsRect(Ctl<QWidget>("pnlStatImg")).top - bandTop;

    QWidget* list = Ctl<QWidget>("lstMaterial");
    const CFitRect l = TwipsRect(list);
    Move(list, (w - l.width) * 0.5, (h - l.height) * 0.4);
    QWidget* ok = Ctl<QWidget>("cmdOK");
    // The button sits a fifth of the list's height below the list, as its top is the list's top
    // plus 1.2 times that height.
    Move(ok, (w - TwipsRect(ok).width) * 0.5, (h - l.height) * 0.4 + 1.2 * l.height);

    // The material box is half the form's width on each side. On a form 15360 twips wide at 15
    // twips per pixel that is 7680; the sample share would be about 3305, less than the 225 * 15 =
    // 3375 the sample needs, so the larger value wins.
    const double matSize = 0.5 * w;
    // The sample box holds the whole 225 x 225 sample whatever the screen.
    const double sampleSize = std::max(0.2152 * w, Program().Material.ViewWidth * double(screen.twipsPerPixelX));
    const double sampleTop = bandTop + (band - matSize) * 0.5;
    Move(&SampleBox(), 0.6835 * w, sampleTop, sampleSize, sampleSize);
    // The sample's top leaves half of the band's spare height above it. The material box goes a
    // further tenth down, so it has 0.6 of the spare height above it.
    Move(&MaterialBox(), 0.07595 * w, sampleTop + (band - matSize) * 0.1, matSize, matSize);

    QWidget* title = Ctl<QWidget>("pnlTitle");
    const CFitRect tr = TwipsRect(title);
    Move(title, (w - tr.width) * 0.5, bandTop + 0.2 * tr.height);
    Move(Ctl<QWidget>("fraAdjust"), 0.6835 * w, sampleTop + 1.08 * sampleSize);
}

// Restores the choosing state, both for Reselect and when AcceptMaterial fails after it has
// already hidden the list. It leaves the picture boxes and the bar values alone; a caller that has
// shown a picture must clear it first.
void CFrmMaterial::ShowChoosing()
{
    Ctl<CSSPanel>("pnlTitle")->SetCaption(T(MaterialSelectTitle));
    Ctl<QWidget>("lstMaterial")->show();
    Ctl<QWidget>("cmdOK")->show();
    EnableProcessing(*this, false);
    Ctl<QWidget>("fraAdjust")->hide();
    m_suppressAdjust = 0;
    Program().Material.ColorAdjustedFlag = 0;
}

// Turns the selected list row into a loaded, fitted and tinted material. Up to the read of the
// catalogue data a failure simply returns with the list still showing; after that the controls
// have changed, and a failure has to go through ShowChoosing.
void CFrmMaterial::AcceptMaterial()
{
    if (BusyFlag == -1) return;
    CProgram& p = Program();
    // currentRow is -1 when nothing is selected. An empty stem means there is no material to read,
    // and the window stays as it is.
    const std::string stem = ChosenCatalogueStem(Ctl<QListWidget>("lstMaterial")->currentRow());
    if (stem.empty()) return;
    // The data file and the picture are both needed to go on: either one
    // missing is reported by name and the list stays up.
    if (!ReadCatalogueMaterial(stem)) return;
    Ctl<QWidget>("lstMaterial")->hide();
    Ctl<QWidget>("cmdOK")->hide();
    Ctl<CSSPanel>("pnlTitle")->SetCaption(T(MaterialModifyTitle));
    MatchMachineSettings(this);
    ShowStatusPanels(*this);

    if (!LoadCurrentMaterialPicture(true)) {
        ShowChoosing();
        return;
    }
    nv2::CMaterialPicture& m = p.Material;
    const nv2::ImageSlot& slot = p.Slots.Slot(m.SampleSlot);
    // An earlier material may have left the box shrunk to its own proportions. Laying out again
    // gives back the full square, so the new picture is measured against the whole space.
    LayoutMaterialWindow();
    std::int32_t bw = 0, bh = 0;
    BoxPixels(MaterialBox(), bw, bh);
    nv2::ViewRect source, destination;
    // The fit works in pixels and its bw and bh then size the box, so they must be turned back
    // into twips for Move: 512 pixels at 15 twips per pixel make 7680.
    nv2::FitBoxToImage(slot, bw, bh, source, destination);
    const CScreenFacts& screen = FormsScreen();
    const CFitRect box = TwipsRect(&MaterialBox());
    Move(&MaterialBox(), box.left, box.top, bw * double(screen.twipsPerPixelX), bh * double(screen.twipsPerPixelY));
    std::int16_t status = 0;
    DrawSlotInBox(m.SampleSlot, MaterialBox(), destination, source, status, true);

    Ctl<QWidget>("fraAdjust")->show();
    for (int i = 1; i <= 5; ++i)
        Ctl<CTextBox>("txtAdjust", i)->setText(QString::fromStdString(ValueText(i, Bar(i).Value())));
    // Gives SimPixels the sample's size and content before the adjustment overwrites it.
    m.SimPixels = m.MaterialPixels;
    // The sample is shown as the bars stand, the same colours the full pass
    // will use, also after a Reselect that kept the bars where they were.
    ApplyMaterialAdjustment();
    // Comes last, so that Interactive and Auto Process can only be chosen once SimPixels holds the
    // adjusted sample that Leave will take over.
    EnableProcessing(*this, true);
}

// The number beside the bar follows every change, but the sample is recomputed only when no reset
// is under way, a sample is loaded and the frame is on view. Without these tests, moving a bar
// from code would redraw a sample that may not exist.
void CFrmMaterial::BarChanged(int index)
{
    Ctl<CTextBox>("txtAdjust", index)->setText(QString::fromStdString(ValueText(index, Bar(index).Value())));
    if (m_suppressAdjust == 0 && Program().Material.SampleSlot != 0 && Ctl<QWidget>("fraAdjust")->isVisible())
        ApplyMaterialAdjustment();
}

// Recomputes the whole sample from MaterialPixels, so successive bar movements do not build on one
// another and moving a bar back restores the earlier colours.
void CFrmMaterial::ApplyMaterialAdjustment()
{
    ++m_adjustments;
    nv2::CMaterialPicture& m = Program().Material;
    const int b = Bar(1).Value();
    const int c = Bar(2).Value();
    // Slopes in red, green, blue order; each the tint times the contrast.
    float slopes[3];
    std::int16_t offsets[3];
    for (int k = 0; k < 3; ++k) {
        // Both bars are percentages, hence the division by 100 * 100. At rest 100 * 100 / 10000
        // gives 1; a red tint of 120 with a contrast of 150 gives 1.8 for red. Bars 3, 4 and 5
        // match k = 0, 1 and 2, and brightness is the same offset for all three colours.
        slopes[k] = nv2::F32(static_cast<double>(Bar(k + 3).Value()) * c / 10000.0);
        offsets[k] = static_cast<std::int16_t>(b);
    }
    nv2::CMaterialPicture::BuildColorLUT(m.ColorLUT, slopes, offsets);
    // SimPixels can have another size, for instance after Leave has emptied it, and the table pass
    // below writes the full view size.
    if (m.SimPixels.Width() != m.ViewWidth || m.SimPixels.Height() != m.ViewHeight)
        m.SimPixels.Resize(m.ViewWidth, m.ViewHeight);
    nv2::ApplyColorLUT(m.SimPixels, m.MaterialPixels, m.ColorLUT, m.ViewWidth, m.ViewHeight);

    nv2::MemoryBitmap bitmap;
    // Only the region that the sample really fills is copied, which may be smaller than the view.
    // Image rows count from 1 and scan lines from 0, hence i - 1, and each pixel takes three
    // bytes.
    if (m.RegionWidth > 0 && m.RegionHeight > 0 && bitmap.Create(m.RegionWidth, m.RegionHeight, 24)) {
        for (std::int32_t i = 1; i <= m.RegionHeight; ++i)
            std::copy_n(m.SimPixels.Row(i), 3 * static_cast<std::size_t>(m.RegionWidth), bitmap.ScanLine(i - 1));
    }
    BlitBitmapToBox(bitmap, SampleBox(), m.ViewWidth, m.ViewHeight);
}

// Sets all bars back to rest with a single recomputation. Each SetValue may raise Change and so
// BarChanged; the flag holds back the redraw there, while the numbers beside the bars still
// follow. Without it the sample could be rebuilt up to five extra times. The flag must be cleared
// again, or later bar movements would change only the numbers.
void CFrmMaterial::ResetCommand()
{
    if (BusyFlag == -1) return;
    for (int i = 1; i <= 5; ++i) Bar(i).setEnabled(false);
    m_suppressAdjust = -1;
    for (int i = 1; i <= 5; ++i) Bar(i).SetValue(i == 1 ? 0 : 100);
    ApplyMaterialAdjustment();
    for (int i = 1; i <= 5; ++i) Bar(i).setEnabled(true);
    m_suppressAdjust = 0;
}

// Clears and hides the old pictures and closes the material before ShowChoosing brings back the
// list. The bars keep their values, so the next material accepted is shown with the same tint.
void CFrmMaterial::ReselectCommand()
{
    if (BusyFlag == -1) return;
    CPictureBox& mat = MaterialBox();
    mat.SetKeep(true);
    mat.Cls();
    mat.hide();
    SampleBox().hide();
    CloseMaterialPicture();
    ShowChoosing();
}

// Hands the work on to the next window: Results for a full run, Process otherwise. Everything that
// window may read from the program state has to be stored before MoveToWindow is called.
void CFrmMaterial::Leave(bool fullRun)
{
    if (BusyFlag == -1) return;
    CProgram& p = Program();
    nv2::CMaterialPicture& m = p.Material;
    // The adjusted sample replaces the original only if the sizes agree, so an empty or
    // differently sized SimPixels cannot wipe out MaterialPixels. The copy is then emptied to free
    // its memory.
    if (m.SimPixels.Width() == m.MaterialPixels.Width() && m.SimPixels.Height() == m.MaterialPixels.Height())
        m.MaterialPixels = m.SimPixels;
    m.SimPixels = nv2::ByteImage3();

    // The flag is -1 when any bar is off its rest value and 0 otherwise: brightness 0, contrast
    // 100 and red 110 give -1. The parameters receive the raw bar positions, so red is stored as
    // 110, not as the 0.10 shown beside the bar.
    bool adjusted = Bar(1).Value() != 0;
    for (int i = 2; i <= 5; ++i) adjusted = adjusted || Bar(i).Value() != 100;
    m.ColorAdjustedFlag = adjusted ? -1 : 0;
    p.Session.CurrentParams.ColorAdjusted = m.ColorAdjustedFlag;
    for (int i = 1; i <= 5; ++i) p.Session.CurrentParams.ColorAdjust(i) = static_cast<std::int16_t>(Bar(i).Value());
    if (fullRun) {
        // The session's pattern parameters count from 1 and the program's array from 0. The copy
        // must precede BuildScreenCell, which works from that array; only the full run prepares
        // the cell here.
        for (int i = 0; i < 6; ++i) p.PatternParams[i] = p.Session.CurrentParams.PatternParams(i + 1);
        nv2::BuildScreenCell(p.PatternParams.data(), p.ScreenCell, p.PatternAngle);
    }
    MatchMachineSettings(this);
    MoveToWindow(*this, fullRun ? MainWindow::Results : MainWindow::Process);
}

void CFrmMaterial::InteractiveProcessCommand()
{
    Leave(false);
}

void CFrmMaterial::AutoProcessCommand()
{
    Leave(true);
}

void CFrmMaterial::ViewToolBarCommand()
{
    ToggleToolBar(*this, 1);
    // Needed after the toggle because the free band starts higher or lower with the toolbar's new
    // state.
    LayoutMaterialWindow();
}
