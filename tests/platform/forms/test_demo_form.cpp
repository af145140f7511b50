// A demo window built on the forms run-time the way the version-2 windows
// are: a layout table in twips, screen fitting, status panels, 3-D controls,
// picture boxes with kept and transient drawing in image units, a row blit,
// menus with a recent-file array, a clock timer, the "?" button, the common
// dialog, printing and the exit routine.
#include "CCommonDialog.h"
#include "CForm.h"
#include "CFormLabel.h"
#include "CFormScrollBar.h"
#include "CFormTimer.h"
#include "CHelpCarry.h"
#include "CImageBox.h"
#include "CMenuArray.h"
#include "CMsgBoxScript.h"
#include "CPictureBox.h"
#include "CPrinterSurface.h"
#include "CRowBitmap.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSFrame.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "FormsClock.h"
#include "FormsNumberText.h"
#include "FormsServices.h"
#include "FormsStatus.h"
#include "FormsTestSupport.h"
#include "FormsTextRules.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Members of the "pnlF" strip. The control table supplies member 1 and the constructor loads 2 to
// 5, so kStages needs a caption for each, and their help numbers (7020 + index) run from 7021 to
// 7025, short of cmdLoad's 7030.
constexpr int kStageCount = 5;

// Places are in twips, 15 to a pixel, and a control with a parent is placed relative to that
// parent. For Line1 the width and height fields hold the second end point (15000, 7000), not a
// size, as Load shows. A label with helpFrom answers with the help number of the control it names.
const CFormControlSpec kDemoControls[] = {
    {.name = "pnlTitle", .kind = FormCtl::Panel3D, .left = 120, .top = 60, .width = 14160, .height = 555,
     .text = "Forms Run-Time Demo  --  Version 2 Windows", .help = 7001, .fontSize = 12, .bold = 1},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .left = 14460, .top = 60, .width = 555, .height = 495,
     .text = "?", .help = 7002, .bold = 1},
    {.name = "picView", .kind = FormCtl::PictureBox, .left = 120, .top = 780, .width = 6000, .height = 4500,
     .help = 7003},
    {.name = "picHist", .kind = FormCtl::PictureBox, .left = 6300, .top = 780, .width = 4500, .height = 2400,
     .help = 7004, .backColor = kColorWhite},
    {.name = "fraScreen", .kind = FormCtl::Frame3D, .left = 6300, .top = 3360, .width = 4500, .height = 1920,
     .text = "Select and Apply Screen", .help = 7005},
    {.name = "optDither", .kind = FormCtl::Option3D, .parent = "fraScreen", .left = 240, .top = 360,
     .width = 3000, .height = 315, .text = " Diffusion Dithering", .help = 7006},
    {.name = "optPattern", .kind = FormCtl::Option3D, .parent = "fraScreen", .left = 240, .top = 780,
     .width = 3000, .height = 315, .text = " Pattern Dithering", .help = 7007},
    {.name = "chkScreen", .kind = FormCtl::Check3D, .parent = "fraScreen", .left = 240, .top = 1260,
     .width = 1500, .height = 315, .text = "On", .help = 7008},
    {.name = "pnlP", .kind = FormCtl::Panel3D, .left = 11000, .top = 780, .width = 4120, .height = 4500,
     .text = "Combine Image with Screen", .alignment = CSSPanel::CentreTop},
    {.name = "lblThresh", .kind = FormCtl::Label, .parent = "pnlP", .left = 240, .top = 600, .width = 3600,
     .height = 300, .text = "Output Threshold Level", .helpFrom = "hsbThresh"},
    {.name = "hsbThresh", .kind = FormCtl::HScrollBar, .parent = "pnlP", .left = 240, .top = 960, .width = 2700,
     .height = 255, .help = 7010},
    {.name = "txtThresh", .kind = FormCtl::TextBox, .parent = "pnlP", .left = 3060, .top = 900, .width = 780,
     .height = 375, .help = 7011, .alignment = 2},
    {.name = "lblDpi", .kind = FormCtl::Label, .parent = "pnlP", .left = 240, .top = 1500, .width = 1200,
     .height = 300, .text = "DPI"},
    {.name = "cmbDPI", .kind = FormCtl::ComboBox, .parent = "pnlP", .left = 1500, .top = 1440, .width = 2340,
     .height = 315, .help = 7012, .style = 2},
    {.name = "lstItems", .kind = FormCtl::ListBox, .parent = "pnlP", .left = 240, .top = 2040, .width = 3600,
     .height = 2160, .help = 7013},
    {.name = "pnlF", .index = 1, .kind = FormCtl::Panel3D, .left = 120, .top = 5460, .width = 2880, .height = 615,
     .text = "Adjust Gray", .help = 7021},
    {.name = "cmdLoad", .kind = FormCtl::Command3D, .left = 120, .top = 6300, .width = 1800, .height = 495,
     .text = "&Open Image", .help = 7030},
    {.name = "cmdPrint", .kind = FormCtl::Command3D, .left = 2100, .top = 6300, .width = 1800, .height = 495,
     .text = "&Print", .help = 7031},
    {.name = "cmdExit", .kind = FormCtl::Command3D, .left = 4080, .top = 6300, .width = 1800, .height = 495,
     .text = "E&xit", .help = 7032},
    {.name = "Line1", .kind = FormCtl::Line, .left = 120, .top = 7000, .width = 15000, .height = 7000, .style = 2},
    {.name = "pnlProgress", .kind = FormCtl::Panel3D, .left = 6300, .top = 6300, .width = 8820, .height = 495,
     .help = 7033},
    {.name = "lblNotes", .kind = FormCtl::Label, .left = 120, .top = 7200, .width = 3000, .height = 300,
     .text = "Engraver's Comments", .helpFrom = "txtNotes", .bold = 1},
    {.name = "txtNotes", .kind = FormCtl::MultiLineText, .left = 120, .top = 7560, .width = 9000, .height = 2400,
     .help = 7034, .backColor = 0xE0E0E0},
    {.name = "imgLogo", .kind = FormCtl::Image, .left = 9600, .top = 7560, .width = 1440, .height = 1440,
     .style = 1},
    {.name = "pnlStatImg", .kind = FormCtl::Panel3D, .left = 60, .top = 10380, .width = 5895, .height = 435,
     .help = 7041, .alignment = CSSPanel::LeftMiddle},
    {.name = "pnlStatMat", .kind = FormCtl::Panel3D, .left = 6000, .top = 10380, .width = 6435, .height = 435,
     .help = 7042, .alignment = CSSPanel::LeftMiddle},
    {.name = "pnlStatDate", .kind = FormCtl::Panel3D, .left = 12480, .top = 10380, .width = 1335, .height = 435,
     .help = 7043},
    {.name = "pnlStatTime", .kind = FormCtl::Panel3D, .left = 13860, .top = 10380, .width = 1275, .height = 435,
     .help = 7044},
};

// The size is that of the inner area on the design screen: 15240 / 15 = 1016 pixels wide and 10830
// / 15 = 722 high, which the first test checks against the form's surface.
CFormSpec DemoSpec()
{
    CFormSpec s;
    s.name = "frmDemo";
    s.caption = "Forms Demo Window";
    s.left = 60;
    s.top = 585;
    s.width = 15240;
    s.height = 10830;
    s.menuBar = true;
    s.fontSize = 9.75f;
    s.bold = true;
    s.help = 7000;
    return s;
}

// ToggleMaterial and the first test both build the machine line from this one record, so a changed
// value here shows on both sides of the comparison.
CMachineStatus DemoMachine()
{
    CMachineStatus m;
    m.machineName = "Laser Cutter 40 W    ";
    m.laserWatts = 40;
    m.lensIndex = 1;
    m.lensSpot = 0.003f;
    m.dpiIndex = 1;
    m.engraveDpi = 500;
    m.powerPercent = 80;
    m.speedPercent = 60;
    return m;
}

// The constructor builds the controls, menus and connections; Load then fits the window to the
// screen and does the first drawing. The tests run the constructor, Load and Show in that order.
// The data members are public because the tests read them to see what a handler did.
class CDemoForm : public CForm {
public:
    CDemoForm() : CForm(DemoSpec(), kDemoControls)
    {
        // The stage strip is a control array grown at load.
        for (int i = 2; i <= kStageCount; ++i) {
            QWidget* p = LoadControl("pnlF", i);
            // Each member sits 3000 twips right of the one before: member 2 at 3120, member 5 at
            // 12120. With the table's width of 2880 that leaves gaps of 120 and ends the strip at
            // 15000.
            CForm::Move(p, 120 + (i - 1) * 3000, 5460);
            p->show();
        }
        static const char* const kStages[] = {"Adjust Gray", "Enhance", "Screen", "Threshold", "Simulation"};
        for (int i = 1; i <= kStageCount; ++i) {
            auto* p = Ctl<CSSPanel>("pnlF", i);
            p->SetCaption(QString::fromLatin1(kStages[i - 1]));
            CForm::SetControlHelp(p, 7020 + i);
            // The index is captured by value, so each panel keeps its own stage number after the
            // loop variable is gone.
            QObject::connect(p, &CSSPanel::Click, this, [this, i] { SelectStage(i); });
        }

        QMenu* file = AddMenu(nullptr, "mnuFile", QStringLiteral("&File"));
        QObject::connect(AddMenuItem(file, "mnuOpen", QStringLiteral("&Open Image...")), &QAction::triggered, this,
                         [this] { OpenImage(); });
        // The separator carries index 0 and so is member 0 of the recent-file array built on it.
        // The array's count is therefore 1 before any file is opened, and file entries start at
        // index 1.
        QAction* sep = AddMenuItem(file, "mnuParam", QStringLiteral("-"), 0);
        recent = new CMenuArray(file, sep, this);
        AddMenuItem(file, "mnuSep2", QStringLiteral("-"));
        QObject::connect(AddMenuItem(file, "mnuExit", QStringLiteral("E&xit")), &QAction::triggered, this,
                         [this] { Exit(); });
        QMenu* help = AddMenu(nullptr, "mnuHelp", QStringLiteral("&Help"));
        const char* const kHelpItems[] = {"Table of Contents", "\"Demo\" Window", "Search for Help On . . .",
                                          "How to Use Help", "-", "About Norvalith"};
        // The bound must equal the number of entries in kHelpItems. The dash takes index 5 like a
        // real item, so the last entry is number 6. The index is also the command number passed to
        // the help service, and 120 is the topic that item 2 opens.
        for (int i = 1; i <= 6; ++i) {
            QAction* a = AddMenuItem(help, "mnuHelpItem", QString::fromLatin1(kHelpItems[i - 1]), i);
            QObject::connect(a, &QAction::triggered, this,
                             [this, i] { CHelpService::Instance().HelpMenuCommand(this, i, 120); });
        }

        auto* bar = Ctl<CFormScrollBar>("hsbThresh");
        // The same 0 to 255 is tested in the text box handler below and matches the 256 columns of
        // the histogram, so a bar value is also a marker position.
        bar->SetRange(0, 255);
        bar->SetLargeChange(16);
        // The bar is the link between the typed value and the picture: a change rewrites the text
        // box and moves the marker. While BusyFlag is set the handler does nothing, and code that
        // sets the bar in that state must update both itself, as Load does.
        QObject::connect(bar, &CFormScrollBar::Change, this, [this](int v) {
            if (BusyFlag) return;
            Ctl<CTextBox>("txtThresh")->setText(QString::fromStdString(FormatNumber(v, "##0")));
            DrawMarkers(v);
        });
        // Runs after the key has changed the text. Bad text is replaced by the bar's value; a good
        // number from 0 to 255 goes to the bar, whose Change handler then writes it back
        // formatted. Any other result leaves the box as typed: 300 stays in the box while the bar
        // keeps its old value.
        QObject::connect(Ctl<CTextBox>("txtThresh"), &CTextBox::KeyUp, this, [this](int, int) {
            std::string text = Ctl<CTextBox>("txtThresh")->text().toStdString();
            const int check = CheckIntegerText(text);
            auto* b = Ctl<CFormScrollBar>("hsbThresh");
            if (check == kTextBad) Ctl<CTextBox>("txtThresh")->setText(QString::number(b->Value()));
            else if (check == kTextGood && Val(text) >= 0 && Val(text) <= 255) b->SetValue(CInt(Val(text)));
        });
        auto* combo = Ctl<QComboBox>("cmbDPI");
        for (int dpi : {1000, 500, 333, 250}) combo->addItem(QString::number(dpi));
        auto* list = Ctl<QListWidget>("lstItems");
        // Leading blanks indent the kinds under their group heading, and the empty string is a
        // blank row between the groups. Both count as rows, so "Stone" is row 4 counting from 0.
        list->addItems({QStringLiteral("Wood"), QStringLiteral("   Cherry"), QStringLiteral("   Walnut"),
                        QString(), QStringLiteral("Stone"), QStringLiteral("   Marble")});
        Ctl<CSSOption>("optDither")->SetValue(-1);
        Ctl<CSSCheck>("chkScreen")->SetValue(-1);
        auto* progress = Ctl<CSSPanel>("pnlProgress");
        progress->SetBevelOuter(CSSPanel::BevelInset);
        progress->SetFloodOn(true);
        progress->SetFloodShowPercent(true);
        // Starts empty; OpenImage sets it to 100 once an image has been taken.
        progress->SetFloodPercent(0);
        Ctl<CMultiLineText>("txtNotes")->setPlainText(
            QStringLiteral("Cherry, 500 dpi, pattern dither at 45 degrees.\nTest burn first on the offcut."));
        QImage logo(32, 32, QImage::Format_RGB32);
        logo.fill(QColor(0x80, 0x20, 0x20));
        Ctl<CImageBox>("imgLogo")->SetPicture(logo);

        QObject::connect(Ctl<CSSCommand>("cmdLoad"), &CSSCommand::Click, this, [this] { OpenImage(); });
        QObject::connect(Ctl<CSSCommand>("cmdPrint"), &CSSCommand::Click, this, [this] { PrintView(); });
        QObject::connect(Ctl<CSSCommand>("cmdExit"), &CSSCommand::Click, this, [this] { Exit(); });
        // Mode 0 asks for a switch between the material line and the machine line, so a second
        // click brings the first text back.
        QObject::connect(Ctl<CSSPanel>("pnlStatMat"), &CSSPanel::Click, this, [this] { ToggleMaterial(0); });
        // The position arrives in the picture's own scale, so the image units set by DrawView
        // apply here without any conversion.
        QObject::connect(Ctl<CPictureBox>("picView"), &CPictureBox::MouseMove, this,
                         [this](int, int, double x, double y) { lastMouse = QPointF(x, y); });
        // Sends the window's close box through the same question as the menu item and the button.
        // Closing alone does not remove the window; Exit unloads the forms when the answer is Yes.
        SetExitRoutine([this] { Exit(); });

        // Created switched off, and enabled as the last step of Load, so no tick writes to the
        // status panels while the window is still being set up.
        clock = new CFormTimer(this, 1000, false);
        QObject::connect(clock, &CFormTimer::Timer, this, [this] {
            if (BusyFlag == 0) ShowStatusTime(*this);
        });
    }

    // The load steps of a main window.
    void Load()
    {
        // The design screen is 15360 x 11520 twips, which is 1024 x 768 pixels. This comes first
        // because the steps below depend on the final sizes: the status panels are laid out on the
        // fitted window and DrawView sizes its bitmap from the fitted picture box.
        FitFormToScreen(15360, 11520, false, true);
        // A line has no place the fit could scale; the window scales its ends.
        auto* line = Ctl<CLineControl>("Line1");
        const float sx = FormsScreen().ScaleX(), sy = FormsScreen().ScaleY();
        // The third and fourth values are the far end point, not a width and height, so all four
        // are scaled as positions.
        line->SetEnds(120 * sx, 7000 * sy, 15000 * sx, 7000 * sy);
        LayoutStatusPanels(*this);
        ShowStatusPanels(*this, imagePath, "Cherry", "mywood");
        ShowDiskSpaceCaption(*this);
        CHelpCarry::Arm(Ctl<CSSCommand>("cmdQuest"));
        {
            // Holds back the bar's Change handler, which would otherwise draw a marker before
            // DrawHistogram has set the picture's scale. The text and the marker are therefore set
            // by hand after the block.
            CBusyScope busy;
            Ctl<CFormScrollBar>("hsbThresh")->SetValue(128);
        }
        Ctl<CTextBox>("txtThresh")->setText(QStringLiteral("128"));
        // Must come before DrawMarkers: it sets the 0 to 256 scale in which the marker's level is
        // a position.
        DrawHistogram();
        DrawMarkers(128);
        DrawView();
        SelectStage(3);
        clock->SetEnabled(true);
    }

    // Sets every panel, not just the chosen one, so the panel that was pressed in before comes up
    // again. Expects 1 to kStageCount; another number would leave all of them raised and still be
    // stored in selectedStage.
    void SelectStage(int stage)
    {
        for (int i = 1; i <= kStageCount; ++i) {
            auto* p = Ctl<CSSPanel>("pnlF", i);
            p->SetBevelOuter(i == stage ? CSSPanel::BevelInset : CSSPanel::BevelRaised);
            p->SetForeColor(i == stage ? QColor(0x80, 0, 0) : QColor(Qt::black));
        }
        selectedStage = stage;
    }

    // A histogram in the kept layer, level markers in the transient one.
    void DrawHistogram()
    {
        auto* h = Ctl<CPictureBox>("picHist");
        // Keep decides which layer the drawing calls below reach. It is on for the columns and
        // goes off again at the end, so that markers drawn later do not become part of the
        // histogram.
        h->SetKeep(true);
        h->Cls();
        // Left 0, top 1.05, right 256, bottom 0: y grows upward, and the extra 0.05 leaves a
        // margin above a full-height value of 1.
        h->Scale(0, 1.05, 256, 0);
        h->SetDrawWidth(2);
        for (int i = 0; i < 256; ++i) {
            // A damped wave around 0.5. The swing is at most 0.45, so each column stays between
            // 0.05 and 0.95 and inside the scale. For i = 0 the sine is 0 and v is 0.5; for i = 63
            // it is about 0.86.
            const double v = 0.5 + 0.45 * std::sin(i / 40.0) * std::exp(-i / 300.0);
            // The half unit centres column i in its slot from i to i + 1.
            h->Line(i + 0.5, 0, i + 0.5, v, QColor(0x40, 0x40, 0x40));
        }
        h->SetDrawWidth(1);
        h->SetKeep(false);
    }

    void DrawMarkers(int level)
    {
        auto* h = Ctl<CPictureBox>("picHist");
        h->SetKeep(false);
        // With Keep off this clears the transient layer alone: the old marker goes and the kept
        // histogram stays, so moving the bar needs no redraw of the 256 columns.
        h->Cls();
        h->SetDrawWidth(2);
        // Runs over the full height of the scale set by DrawHistogram. Level 128 falls in the
        // middle of its 0 to 256 width.
        h->Line(level, 0, level, 1.05, Qt::red);
        h->SetDrawWidth(1);
        markerLevel = level;
    }

    // The view shows image rows (a grey wedge) in image units with row 1 at
    // the bottom, a kept caption and a transient region frame.
    void DrawView()
    {
        auto* v = Ctl<CPictureBox>("picView");
        v->SetKeep(true);
        // Needed on each call, not just the first: the Scale call below leaves image units behind,
        // and the bitmap's size has to be read in pixels.
        v->SetScaleMode(ScaleMode::Pixels);
        const int w = static_cast<int>(v->ScaleWidth()), h = static_cast<int>(v->ScaleHeight());
        CRowBitmap wedge(w, h, 8, CRowBitmap::GrayTable());
        // A stored row can be longer than w because of padding, so the buffer has the full stride.
        // Bytes past w keep the zero the vector gave them.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(wedge.RowStride()));
        for (int k = 0; k < h; ++k) {
            // Each pixel is the mean of a horizontal and a vertical ramp. Both ramps reach 255 at
            // their far edge, so the sum is at most 510 and the half fits a byte; at the right end
            // of row 0 it is 255 / 2 = 127. The max calls prevent a division by zero when the box
            // is one pixel wide or high.
            for (int x = 0; x < w; ++x)
                row[static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>((x * 255 / std::max(1, w - 1) + k * 255 / std::max(1, h - 1)) / 2);
            wedge.SetScanLine(k, row.data(), row.size());
        }
        v->Blit(wedge);
        // One unit per pixel, with x from 1 at the left edge and y from h at the top down to 0.
        // The bottom pixel row begins at y = 1, so the bottom left pixel reads as (1, 1). The blit
        // is done before this, while the scale is still in pixels.
        v->Scale(1, h, w + 1, 0);
        v->SetForeColor(Qt::yellow);
        v->SetFontName("Arial");
        v->SetFontSize(12);
        v->SetFontBold(true);
        v->SetCurrentX(10);
        // y grows upward here, so h - 10 is ten pixels below the top edge.
        v->SetCurrentY(h - 10);
        v->Print(QString::fromStdString(FileOfPath(imagePath.empty() ? std::string("no image") : imagePath)));
        v->SetFillStyle(FillStyle::Transparent);
        v->Circle(w / 2.0, h / 2.0, h / 4.0, Qt::cyan);
        // From here on drawing is transient. The frame is therefore not part of the kept picture
        // that holds the wedge, the caption and the circle.
        v->SetKeep(false);
        v->SetDrawStyle(DrawStyle::Dot);
        // Covers the middle half of the view in both directions. The larger y is given first
        // because it is the upper edge. The solid style is put back afterwards so the dots do not
        // carry over to later drawing.
        v->DrawBox(w / 4.0, h * 0.75, w * 0.75, h * 0.25, Qt::white);
        v->SetDrawStyle(DrawStyle::Solid);
    }

    // Shared by the menu item and the button. Each early return leaves imagePath and the recent
    // list as they were; a new path is stored only after the open dialog was accepted.
    void OpenImage()
    {
        // An image of this run not saved yet: save it, drop it, or stay.
        if (!imagePath.empty() && !saved) {
            // The third button, Cancel, is the default, so a stray Enter key keeps the unsaved
            // image. No falls through to the open dialog.
            const int answer = NvMessageBox(
                "The engraved image has not been saved.  Do you want to save it before opening another image?",
                "Image Not Saved", NvMb::YesNoCancel | NvMb::IconQuestion | NvMb::DefButton3);
            if (answer == IDCANCEL) return;
            // Yes followed by a cancelled save dialog also stops here, so the current image is not
            // replaced without having been saved.
            if (answer == IDYES && !SaveImage()) return;
        }
        CCommonDialog dlg;
        dlg.Filter = "Image Files (*.bmp)|*.bmp|All Files|*.*";
        dlg.DefaultExt = "bmp";
        // Goes in as the starting pattern and comes back as the chosen path. DefaultExt completes
        // a name typed without an extension: "Dog" comes back as "Dog.bmp".
        dlg.FileName = "*.bmp";
        dlg.DialogTitle = "Select Image";
        dlg.InitDir = QDir::homePath().toStdString();
        if (!dlg.ShowOpen(this)) return;
        CHourglass wait;
        imagePath = dlg.FileName;
        // Makes the next open ask about this image, even when the one before it had been saved.
        saved = false;
        ShowStatusPanels(*this, imagePath, "Cherry", "mywood");
        // The count is both the index and the number shown. With just the separator present it is
        // 1, giving "1. " and the path. The path is filled in last, so a percent sign in a file
        // name is not taken for a place marker. Opening the same file again adds another entry.
        recent->Load(recent->Count(), QStringLiteral("%1. %2").arg(recent->Count()).arg(QString::fromStdString(imagePath)));
        DrawView();
        Ctl<CSSPanel>("pnlProgress")->SetFloodPercent(100);
    }

    // False means the dialog was cancelled, which OpenImage takes as a reason to stay. In that
    // case savedPath and saved are unchanged.
    bool SaveImage()
    {
        CCommonDialog dlg;
        dlg.Filter = "Image Files (*.bmp)|*.bmp";
        dlg.DefaultExt = "bmp";
        dlg.FileName = "*.bmp";
        dlg.DialogTitle = "Save Engraved Image";
        if (!dlg.ShowSave(this)) return false;
        savedPath = dlg.FileName;
        saved = true;
        return true;
    }

    void PrintView()
    {
        CCommonDialog dlg;
        dlg.Flags = CCommonDialog::kPrintSetup;
        if (!dlg.ShowPrinter(this)) return;
        CHourglass wait;
        CPrinterSurface printer(FormsPrinter());
        // Pixels on the page, so the same numbers serve for scaling, placing and framing the
        // picture.
        printer.SetScaleMode(ScaleMode::Pixels);
        auto* view = Ctl<CPictureBox>("picView");
        // The smaller of the two factors keeps the proportions while fitting 90% of the width and
        // 80% of the height. For a page of 1200 x 1600 and an image of 400 x 300 the factors are
        // 2.7 and about 4.27, so k is 2.7 and the print is 1080 x 810 at (60, 395).
        const double k = std::min(printer.ScaleWidth() * 0.9 / view->Image().width(),
                                  printer.ScaleHeight() * 0.8 / view->Image().height());
        const double pw = view->Image().width() * k, ph = view->Image().height() * k;
        const double x0 = (printer.ScaleWidth() - pw) / 2, y0 = (printer.ScaleHeight() - ph) / 2;
        printer.PaintPicture(view->Image(), x0, y0, pw, ph);
        printer.SetDrawWidth(4);
        printer.DrawBox(x0, y0, x0 + pw, y0 + ph);
        printer.SetFontName("Arial");
        // The font must be set before TextWidth and TextHeight are called, since centring depends
        // on the size measured. The footer below follows the same order with its size of 10.
        printer.SetFontSize(12);
        printer.SetFontBold(true);
        const QString title = QStringLiteral("Original (Input) Image");
        printer.SetCurrentX((printer.ScaleWidth() - printer.TextWidth(title)) / 2);
        printer.SetCurrentY(y0 + ph + printer.TextHeight() / 2);
        printer.Print(title);
        printer.SetFontSize(10);
        const QString footer = QStringLiteral("     ") + QString::fromStdString(MediumDate() + "  " + MediumTime());
        printer.SetCurrentX((printer.ScaleWidth() - printer.TextWidth(footer)) / 2);
        // Just the x position is set for the footer; its y is where printing the title left off,
        // so it follows below the title.
        printer.Print(footer);
        printer.NewPage();
        printer.EndDoc();
        // Read after EndDoc, so an error in finishing the document counts too. A cancelled dialog
        // returns earlier and leaves printed as it was.
        printed = !printer.Failed();
    }

    // Both texts are passed each time and the mode picks what happens to them. The form itself
    // keeps no record of which line is showing.
    void ToggleMaterial(int mode)
    {
        ShowMaterialStatus(*this, mode, MaterialStatusText("Cherry", "mywood"), MachineStatusText(DemoMachine()));
    }

    void Exit()
    {
        // Counted before the question, so a request answered with No is counted as well. The tests
        // use this to tell that the close box reached this routine.
        ++exitRequests;
        if (NvMessageBox("Do you really want to EXIT the Norvalith Program?", "Are You Sure You Want to EXIT?",
                         NvMb::YesNo | NvMb::IconQuestion | NvMb::DefButton2) == IDYES)
            CForm::UnloadAllForms();
    }

    // Both pointers are set in the constructor, and Load and OpenImage use them without a check.
    CMenuArray* recent = nullptr;
    CFormTimer* clock = nullptr;
    std::string imagePath;
    int selectedStage = 0;
    int markerLevel = 0;
    int exitRequests = 0;
    bool printed = false;
    // Has a meaning only when imagePath is not empty; before the first open it is false, yet no
    // question is asked.
    bool saved = false;
    std::string savedPath;
    QPointF lastMouse;
};

// A fixed 5 March 2024, 14:07:09, so the date and time panels and the printed footer can be
// compared with exact text: "05-Mar-24" and "02:07 PM".
CFormsDateTime DemoTime() { return CFormsDateTime{2024, 3, 5, 14, 7, 9, 0}; }

QString GrabTo(QWidget& w, const char* name)
{
    const QString dir = QStringLiteral(NV_TEST_BINARY_DIR) + QStringLiteral("/grabs");
    QDir().mkpath(dir);
    // Gives queued layout and paint events a chance to run, so the picture shows the window in its
    // settled state.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const QString path = dir + u'/' + QString::fromLatin1(name) + QStringLiteral(".png");
    w.grab().save(path);
    return path;
}

}  // namespace

TEST(DemoForm, LoadsOnTheDesignScreen)
{
    CScopedScreen screen(1024, 768);
    CScopedFormsClock clock(DemoTime);
    // The probe must be in place before Load, which writes the disk space into the caption. The
    // product is 2 to the power of 31, too large for a 32-bit int, hence the 64-bit operand; it
    // shows as 2048.0 MB.
    auto previousProbe = SetFreeDiskProbe([](const std::string&) { return std::uint64_t(2048) * 1048576; });
    FreeSpaceMonitor = -1;
    // QPointer turns null when the form is destroyed, which lets the end of the test prove the
    // deletion.
    QPointer<CDemoForm> form = new CDemoForm;
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    EXPECT_EQ(form->Caption(), QStringLiteral("Forms Demo Window  --   Scratch Disk Free Space:   2048.0 MB"));
    EXPECT_EQ(form->Surface().size(), QSize(1016, 722));
    EXPECT_EQ(form->Ctl<CSSPanel>("pnlStatDate")->Caption(), QStringLiteral("05-Mar-24"));
    EXPECT_EQ(form->Ctl<CSSPanel>("pnlStatTime")->Caption(), QStringLiteral("02:07 PM"));
    EXPECT_EQ(form->Ctl<CSSPanel>("pnlStatImg")->Caption(), QStringLiteral(" Image:"));
    EXPECT_EQ(form->Ctl<CSSPanel>("pnlStatMat")->Caption(), QStringLiteral(" Material:  Cherry  --  mywood"));
    // The status panels sit on the bottom edge of the inner area.
    QWidget* status = form->Control("pnlStatImg");
    // QRect::bottom() is the last row inside the rectangle, so a panel flush with the edge gives
    // the height less 1.
    EXPECT_EQ(status->geometry().bottom(), form->Surface().height() - 1);
    EXPECT_EQ(form->Indexes("pnlF"), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(form->selectedStage, 3);
    EXPECT_EQ(form->Ctl<CTextBox>("txtThresh")->text(), QStringLiteral("128"));

    // Clicking the material panel switches to the machine line and back.
    QTest::mouseClick(form->Control("pnlStatMat"), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(form->Ctl<CSSPanel>("pnlStatMat")->Caption().toStdString(), MachineStatusText(DemoMachine()));
    QTest::mouseClick(form->Control("pnlStatMat"), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(form->Ctl<CSSPanel>("pnlStatMat")->Caption(), QStringLiteral(" Material:  Cherry  --  mywood"));

    // Typed threshold values go through the integer check.
    auto* txt = form->Ctl<CTextBox>("txtThresh");
    // Setting the text sends no key event; the key click that follows adds the final 0 and its
    // release runs the check. " 200" is read as 200 in spite of the leading blank.
    txt->setText(QStringLiteral(" 20"));
    QTest::keyClick(txt, Qt::Key_0);
    EXPECT_EQ(form->Ctl<CFormScrollBar>("hsbThresh")->Value(), 200);
    EXPECT_EQ(form->markerLevel, 200);
    txt->setText(QStringLiteral("2x"));
    // The End key changes no text, but its release runs the check on "2x", and the bar's 200 comes
    // back.
    QTest::keyClick(txt, Qt::Key_End);
    EXPECT_EQ(txt->text(), QStringLiteral("200"));

    // The view reports the mouse in image units, row 1 at the bottom.
    auto* view = form->Ctl<CPictureBox>("picView");
    QTest::mouseMove(view, QPoint(view->contentsRect().left(), view->contentsRect().bottom()));
    EXPECT_NEAR(form->lastMouse.x(), 1.0, 1e-9);
    EXPECT_NEAR(form->lastMouse.y(), 1.0, 1e-9);

    const QString png = GrabTo(*form, "forms_demo_1024x768");
    EXPECT_TRUE(QFile::exists(png));
    FreeSpaceMonitor = 0;
    SetFreeDiskProbe(std::move(previousProbe));
    form->Unload();
    RunDeferredDeletes();
    EXPECT_TRUE(form.isNull());
}

TEST(DemoForm, FitsAn800By600ScreenOnRealWidgets)
{
    CScopedScreen screen(800, 600);
    CScopedFormsClock clock(DemoTime);
    QPointer<CDemoForm> form = new CDemoForm;
    // Taken before Load, while the controls still have their design places. After the fit the same
    // request would start from places already scaled.
    const CFitPlan plan = PlanFit(form->FitRequest(true, 15360, 11520, false, true));
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    // The same 8 pixels that separate the 1016 pixel surface from the 1024 pixel design screen.
    EXPECT_EQ(form->Surface().width(), 800 - 8);
    const std::vector<QWidget*> controls = form->Controls();
    ASSERT_EQ(controls.size(), plan.controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        QWidget* w = controls[i];
        const std::string name = CForm::ControlName(w);
        SCOPED_TRACE(name + "(" + std::to_string(CForm::ControlIndex(w)) + ")");
        const CFitRect r = plan.controls[i].rect;
        // These get their final place outside the plan: LayoutStatusPanels moves the status panels
        // after the fit, and Load sets the ends of the line itself.
        if (name.rfind("pnlStat", 0) == 0 || CForm::ControlKind(w) == FormCtl::Line) continue;
        const QPoint origin = qobject_cast<CPictureBox*>(w->parentWidget())
                                  ? qobject_cast<CPictureBox*>(w->parentWidget())->contentsRect().topLeft()
                                  : QPoint(0, 0);
        if (CForm::ControlIndex(w) <= 1) {   // the members made at load moved after the fit
            EXPECT_EQ(w->geometry(), QRect(origin.x() + std::lround(r.left / 15), origin.y() + std::lround(r.top / 15),
                                           std::lround(r.width / 15), std::lround(r.height / 15)));
        }
        if (plan.controls[i].hasFont) {
            EXPECT_DOUBLE_EQ(w->font().pointSizeF(), static_cast<double>(plan.controls[i].fontSize));
        }
    }
    // The combo box keeps its design height of 315 twips, or 21 pixels, on the smaller screen.
    EXPECT_EQ(CForm::TwipsRect(form->Control("cmbDPI")).height, 315.0f);
    EXPECT_EQ(form->Ctl<CSSCommand>("cmdLoad")->BevelWidth(), 2);
    const QString png = GrabTo(*form, "forms_demo_800x600");
    EXPECT_TRUE(QFile::exists(png));
    form->Unload();
    RunDeferredDeletes();
}

TEST(DemoForm, FitsA640By480ScreenWithItsFixedFonts)
{
    CScopedScreen screen(640, 480);
    CScopedFormsClock clock(DemoTime);
    QPointer<CDemoForm> form = new CDemoForm;
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    for (QWidget* w : form->Controls()) {
        SCOPED_TRACE(CForm::ControlName(w));
        const FormCtl kind = CForm::ControlKind(w);
        if (kind == FormCtl::Image || kind == FormCtl::HScrollBar || kind == FormCtl::Line) continue;
        EXPECT_EQ(CForm::ControlFontName(w), "Arial");
        // At this size panels and frames keep at least 12 points and the other controls at least
        // 7. The panels also lose their bevel and get an outline instead, as checked below.
        const double least = kind == FormCtl::Panel3D || kind == FormCtl::Frame3D ? 12.0 : 7.0;
        EXPECT_GE(CForm::ControlFontSize(w), least);
        if (auto* p = qobject_cast<CSSPanel*>(w)) {
            EXPECT_EQ(p->BevelWidth(), 0);
            EXPECT_TRUE(p->Outline());
        }
    }
    EXPECT_EQ(form->Ctl<CSSCommand>("cmdExit")->BevelWidth(), 1);
    EXPECT_TRUE(QFile::exists(GrabTo(*form, "forms_demo_640x480")));
    form->Unload();
    RunDeferredDeletes();
}

TEST(DemoForm, CommandsDialogsPrintingHelpAndExit)
{
    CScopedScreen screen(1024, 768);
    CScopedFormsClock clock(DemoTime);
    CHelpRecorder help;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::string> titles;
    // Stands in for the file dialog and notes each title, so the order of dialogs can be checked.
    // The answers carry no extension on purpose, so the paths expected below also prove that
    // DefaultExt is applied. It refers to local variables and is replaced at the end of the test.
    auto previousFile = CCommonDialog::SetFileBackend([&](const CFileDialogRequest& r, QWidget*) {
        titles.push_back(r.title);
        const QString name = r.save ? QStringLiteral("Dog-engraved") : QStringLiteral("Dog");
        return std::optional<CFileDialogAnswer>(CFileDialogAnswer{dir.filePath(name).toStdString(), 1});
    });
    const QString pdf = dir.filePath(QStringLiteral("view.pdf"));
    // Accepts the dialog and sends the output to a PDF file, so PrintView runs in full without a
    // device and its text can be read back.
    auto previousPrinter = CCommonDialog::SetPrinterBackend([&](QPrinter& p, QWidget*) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        p.setResolution(150);
        return true;
    });
    QPointer<CDemoForm> form = new CDemoForm;
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    QTest::mouseClick(form->Control("cmdLoad"), Qt::LeftButton);
    const std::string path = dir.filePath(QStringLiteral("Dog.bmp")).toStdString();
    EXPECT_EQ(form->imagePath, path);
    EXPECT_EQ(form->Ctl<CSSPanel>("pnlStatImg")->Caption().toStdString(), ImageStatusText(path));
    EXPECT_EQ(form->recent->Indexes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(form->Ctl<CSSPanel>("pnlProgress")->FloodPercent(), 100);

    // Scripted message boxes: opening again with the image unsaved asks
    // Yes/No/Cancel. Cancel stays, Yes saves first, No opens at once.
    {
        // The answers are used in order, one for each click below. After the Yes round the newly
        // opened image is unsaved again, which is why the third click asks once more.
        CMsgBoxScript boxes{IDCANCEL, IDYES, IDNO};
        QTest::mouseClick(form->Control("cmdLoad"), Qt::LeftButton);
        EXPECT_EQ(titles.size(), 1u);                       // cancelled: no dialog
        QTest::mouseClick(form->Control("cmdLoad"), Qt::LeftButton);
        EXPECT_EQ(titles, (std::vector<std::string>{"Select Image", "Save Engraved Image", "Select Image"}));
        EXPECT_EQ(form->savedPath, dir.filePath(QStringLiteral("Dog-engraved.bmp")).toStdString());
        QTest::mouseClick(form->Control("cmdLoad"), Qt::LeftButton);
        EXPECT_EQ(titles.size(), 4u);
        ASSERT_EQ(boxes.Calls().size(), 3u);
        EXPECT_EQ(boxes.Unexpected(), 0);
        EXPECT_EQ(boxes.Calls()[0].caption, "Image Not Saved");
        EXPECT_EQ(boxes.Calls()[0].type, NvMb::YesNoCancel | NvMb::IconQuestion | NvMb::DefButton3);
        // Three opens went through, the first one and those after Yes and No; the cancelled one
        // added nothing. Index 0 is the separator.
        EXPECT_EQ(form->recent->Indexes(), (std::vector<int>{0, 1, 2, 3}));
    }

    QTest::mouseClick(form->Control("cmdPrint"), Qt::LeftButton);
    EXPECT_TRUE(form->printed);
    QDir().mkpath(QStringLiteral(NV_TEST_BINARY_DIR "/grabs"));
    // QFile::copy does not overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(QStringLiteral(NV_TEST_BINARY_DIR "/grabs/forms_demo_print.pdf"));
    QFile::copy(pdf, QStringLiteral(NV_TEST_BINARY_DIR "/grabs/forms_demo_print.pdf"));
    // The text check runs only where the pdftotext tool is installed; the rest of the test does
    // not depend on it.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(text.contains(QStringLiteral("Original (Input) Image"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("05-Mar-24")));
        EXPECT_TRUE(text.contains(QStringLiteral("02:07 PM")));
    }

    // The "?" carried to the comments label shows its box's pop-up (the
    // label lies within the test screen's 800 x 600 pixels).
    auto* quest = form->Ctl<CSSCommand>("cmdQuest");
    QWidget* label = form->Control("lblNotes");
    QTest::mousePress(quest, Qt::LeftButton, {}, quest->rect().center());
    // The release goes to the button, which received the press, at a point far outside it. The
    // label's centre is therefore taken through global coordinates into the button's own.
    QTest::mouseRelease(quest, Qt::LeftButton, {}, quest->mapFromGlobal(label->mapToGlobal(label->rect().center())));
    ASSERT_FALSE(help.calls.empty());
    // 7034 belongs to txtNotes; the label has no number of its own and names that box in helpFrom.
    EXPECT_EQ(help.calls.back().number, 7034);

    // The Help menu's commands go to the help service.
    form->MenuItem("mnuHelpItem", 2)->trigger();
    EXPECT_EQ(help.calls.back().request, HelpRequest::Topic);
    EXPECT_EQ(help.calls.back().number, 120);

    // The clock timer shows the time unless the window is busy.
    form->Ctl<CSSPanel>("pnlStatTime")->SetCaption(QString());
    {
        CBusyScope busy;
        // The signal is raised directly, so the test does not wait out the one second interval.
        // The caption was emptied first, so a write during the busy state would show.
        emit form->clock->Timer();
    }
    EXPECT_EQ(form->Ctl<CSSPanel>("pnlStatTime")->Caption(), QString());
    emit form->clock->Timer();
    EXPECT_EQ(form->Ctl<CSSPanel>("pnlStatTime")->Caption(), QStringLiteral("02:07 PM"));

    // The close box runs Exit, which asks first (No is the default); No
    // keeps the window, Yes unloads every form.
    CMsgBoxScript boxes{IDNO, IDYES};
    form->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->exitRequests, 1);
    EXPECT_TRUE(form->isVisible());
    // Answered with Yes. The unload happens inside the click of a button that belongs to the form,
    // and the form object itself goes when RunDeferredDeletes runs below.
    QTest::mouseClick(form->Control("cmdExit"), Qt::LeftButton);
    EXPECT_EQ(form->exitRequests, 2);
    EXPECT_TRUE(CForm::Forms().empty());
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[1].text, "Do you really want to EXIT the Norvalith Program?");
    EXPECT_EQ(boxes.Calls()[1].type & NvMb::DefButtonMask, NvMb::DefButton2);
    RunDeferredDeletes();
    EXPECT_TRUE(form.isNull());
    CCommonDialog::SetFileBackend(std::move(previousFile));
    CCommonDialog::SetPrinterBackend(std::move(previousPrinter));
}
