/*
 * Shows a report on a slate taller than the viewport that holds it, and prints the same report on
 * paper. ShowFor owns the sequence of creating, loading, showing modally and unloading the form.
 * Load sizes the slate, sets the scroll range from its overhang and draws the report; Scrolled
 * then only moves the slate. PrintCommand calls the same PrintReport with the mode that Load
 * stored, and adds the user's comments, which on screen stay in their own text box.
 */
#include "CFrmReport.h"

#include "CCommonDialog.h"
#include "CFormScrollBar.h"
#include "CHelpCarry.h"
#include "CPictureBox.h"
#include "CPrinterSurface.h"
#include "CProgram.h"
#include "CSSCommand.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "FormsScreen.h"
#include "InfoReport.h"
#include "Nv2Strings.h"
#include "NvMessageBox.h"
#include "NvRound.h"
#include "TextBoxLimits.h"

#include <QPointer>

#include <cstdlib>

namespace {

using namespace Nv2Ids;

// Inner area 13875 x 10935 twips.
const CFormControlSpec kControls[] = {
    {.name = "picPort", .kind = FormCtl::PictureBox, .left = 180, .top = 1320, .width = 13275, .height = 6915,
     .help = 1433, .backColor = kColorLightGray},
    {.name = "picSlate", .kind = FormCtl::PictureBox, .parent = "picPort", .left = 0, .top = 0, .width = 13275,
     .height = 6915, .help = 1433, .foreColor = kColorBlack, .backColor = kColorLightGray, .border = 0},
    {.name = "vsbSlate", .kind = FormCtl::VScrollBar, .left = 13500, .top = 1260, .width = 255, .height = 7095,
     .enabled = false},
    {.name = "lblComments", .kind = FormCtl::Label, .left = 1680, .top = 8340, .width = 2400, .height = 255,
     .textId = ReportCommentsLabel, .helpFrom = "txtUser", .fontName = "MS Sans Serif", .fontSize = 9.75f,
     .bold = 1, .foreColor = kColorWhite, .backColor = kColorGray},
    {.name = "txtUser", .kind = FormCtl::MultiLineText, .left = 1620, .top = 8700, .width = 10455, .height = 1455,
     .help = 1434, .fontName = "MS Sans Serif", .fontSize = 9.75f, .bold = 1, .foreColor = kColorBlack,
     .backColor = 0xE0E0E0},
    {.name = "cmdPrinter", .kind = FormCtl::Command3D, .left = 4440, .top = 10380, .width = 1755, .height = 435,
     .textId = ReportPrintCommand, .help = 1431, .fontSize = 9.75f, .bold = 1},
    {.name = "cmdClose", .kind = FormCtl::Command3D, .left = 7560, .top = 10380, .width = 1755, .height = 435,
     .textId = ReportCloseCommand, .help = 1432, .fontSize = 9.75f, .bold = 1},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .left = 13320, .top = 0, .width = 495, .height = 435,
     .textId = QuestButton, .fontSize = 12, .bold = 1},
};

CFormSpec ReportSpec()
{
    CFormSpec s;
    s.name = "frmReport";
    s.captionId = ReportWindowCaption;
    s.left = 480;
    s.top = 390;
    s.width = 13875;
    s.height = 10935;
    s.controlBox = false;
    s.backColor = kColorGray;
    s.foreColor = kColorWhite;
    s.keep = true;
    s.help = 1430;
    return s;
}

}  // namespace

CFrmReport::CFrmReport() : CForm(ReportSpec(), kControls)
{
    connect(Ctl<CFormScrollBar>("vsbSlate"), &CFormScrollBar::Change, this, [this](int v) { Scrolled(v); });
    connect(Ctl<CSSCommand>("cmdPrinter"), &CSSCommand::Click, this, [this] { PrintCommand(); });
    connect(Ctl<CSSCommand>("cmdClose"), &CSSCommand::Click, this, [this] { CloseCommand(); });
    Ctl<CMultiLineText>("txtUser")->SetLimit(Nv2TextBoxLimit(Nv2TextLimits::kReportComments));
}

CPictureBox& CFrmReport::Slate() const { return *Ctl<CPictureBox>("picSlate"); }
CFormScrollBar& CFrmReport::ScrollBar() const { return *Ctl<CFormScrollBar>("vsbSlate"); }

double CFrmReport::SlateFactor(int screenWidth)
{
    switch (ReportScreenClass(screenWidth)) {
    case 1024: return 1.8;
    case 800: return 2.0;
    default: return 2.5;
    }
}

// The form is fitted to the screen first, because the slate and the scroll bar are measured from
// the viewport as it stands afterwards.
void CFrmReport::Load(int mode)
{
    m_mode = mode;
    if (HasProgram()) Program().ReportMode = static_cast<std::int16_t>(mode);
    FitFormToScreen(13995, 11340, false, true);

    // The slate: the viewport's inner width, f times its inner height.
    auto* port = Ctl<CPictureBox>("picPort");
    // The viewport and the slate keep what is drawn on them.
    port->SetKeep(true);
    Slate().SetKeep(true);
    const double f = SlateFactor(FormsScreen().width);
    const CFitRect portRect = TwipsRect(port);
    const double innerW = port->UnitsToTwipsX(port->ScaleWidth());
    const double innerH = port->UnitsToTwipsY(port->ScaleHeight());
    Move(&Slate(), 0, 0, innerW, innerH * f);

    // The scroll bar beside the viewport, over the slate's overhang.
    CFormScrollBar& bar = ScrollBar();
    Move(&bar, portRect.left + portRect.width, portRect.top, -1, portRect.height);
    const CFitRect slateRect = TwipsRect(&Slate());
    // The range is in twips, the slate's height beyond the viewport's. A slate of 12393 over a
    // viewport of 6915 gives 5478, with steps of 5478/16 + 1 = 343 and 5478/4 + 1 = 1370. The
    // added 1 keeps a step from becoming 0 when the overhang is small.
    const int maximum = static_cast<int>(RoundHalfEven(slateRect.height - portRect.height));
    bar.SetRange(0, maximum);
    bar.SetSmallChange(std::abs(maximum / 16) + 1);
    bar.SetLargeChange(std::abs(maximum / 4) + 1);
    bar.setEnabled(true);

    CHelpCarry::Arm(Ctl<CSSCommand>("cmdQuest"));
    Show();
    // Pending events are handled between showing the window and drawing. They can also close the
    // form, which is why ShowFor checks its pointer after Load.
    DoEvents();
    PrintReport(Surface(), mode, &Slate());
    Surface().update();
    Slate().update();
}

void CFrmReport::ShowFor(int mode)
{
    if (ProgramEnding()) return;
    // A QPointer turns null when the form is deleted, which can happen while Load or ShowModal
    // handles events. The last test avoids a second Unload when Close has already unloaded the
    // form.
    QPointer<CFrmReport> form = new CFrmReport;
    form->Load(mode);
    if (!form || ProgramEnding()) return;
    form->ShowModal();
    if (form && form->IsLoaded()) form->Unload();
}

void CFrmReport::Scrolled(int value)
{
    // The bar's value is already in twips, so 1000 puts the slate's top 1000 above the viewport's
    // and reveals what lies further down.
    Move(&Slate(), 0, -value);
}

// Returns true only when the whole job went through. Cancelling the printer dialog gives false
// without a message; a failed print gives false after a warning.
bool CFrmReport::PrintCommand()
{
    CCommonDialog dialog;
    dialog.Flags = CCommonDialog::kPrintSetup;
    if (!dialog.ShowPrinter(this)) return false;
    bool ok = false;
    {
        // The inner block ends the hourglass and the printer surface before the warning box can
        // open.
        CHourglass wait;
        CPrinterSurface printer(FormsPrinter());
        const ScaleMode mode = printer.GetScaleMode();
        // PrintReportLine gets its indent from the text box's position in twips, so the printer
        // must count in twips too; the previous mode is put back once the job has ended.
        printer.SetScaleMode(ScaleMode::Twips);
        PrintReport(printer, m_mode);
        printer.SetFontBold(false);
        // The comments as the box wraps them on the screen, each line whole,
        // indented as the box is in the window.
        auto* comments = Ctl<CMultiLineText>("txtUser");
        const double x = TwipsRect(comments).left;
        const int lines = comments->VisualLineCount();
        // The loop stops at the first printer error, and the job is then discarded with KillDoc
        // rather than finished with EndDoc.
        for (int i = 0; i < lines && !printer.Failed(); ++i)
            PrintReportLine(printer, x, comments->VisualLine(i, 1 << 20));
        ok = !printer.Failed();
        if (ok) printer.EndDoc();
        else printer.KillDoc();
        printer.SetScaleMode(mode);
    }
    if (ok) return true;
    NvMessageBox(Nv2Text(PrintFailedText), Nv2Text(PrintFailedTitle), NvMb::Ok | NvMb::IconWarning);
    return false;
}

void CFrmReport::CloseCommand()
{
    Unload();
}
