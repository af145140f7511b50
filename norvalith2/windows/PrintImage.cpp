/*
 * Prints one picture on one page, from the question of its size to the end of the print job.
 * PrintPictureCommand runs the whole course: CFrmPrint::ShowFor returns the answer pair, the
 * printer dialog follows, and DrawPrintedPage then measures the printer, gets its rectangle from
 * PlanPrintedPage and paints into it. PlanPrintedPage is arithmetic alone and touches no printer.
 * The form's answer lives in m_choice, which has to be written before the form unloads, and a copy
 * goes to the program's PrintChoice when there is a program.
 */
#include "PrintImage.h"

#include "CCommonDialog.h"
#include "CDrawSurface.h"
#include "CHelpCarry.h"
#include "CPrinterSurface.h"
#include "CProgram.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "FormsBusy.h"
#include "FormsClock.h"
#include "FormsStatus.h"
#include "Nv2Strings.h"
#include "NvMessageBox.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace Nv2Ids;

// Inner area 5790 x 3330 twips.
const CFormControlSpec kControls[] = {
    {.name = "SSPanel1", .kind = FormCtl::Panel3D, .left = 960, .top = 240, .width = 3795, .height = 615,
     .textId = PrintSpecifications, .help = kHelpForm, .fontSize = 12, .bold = 1},
    {.name = "optPrint", .index = 1, .kind = FormCtl::Option3D, .left = 2040, .top = 1200, .width = 1635,
     .height = 315, .textId = PrintFitToPage, .help = 1421, .fontSize = 9.75f, .bold = 1},
    {.name = "optPrint", .index = 2, .kind = FormCtl::Option3D, .left = 2040, .top = 1740, .width = 1635,
     .height = 315, .textId = PrintActualSize, .help = 1422, .fontSize = 9.75f, .bold = 1},
    {.name = "cmdOK", .kind = FormCtl::Command3D, .left = 1380, .top = 2460, .width = 1095, .height = 495,
     .textId = PrintOk, .help = 1423, .fontSize = 9.75f, .bold = 1},
    {.name = "cmdCancel", .kind = FormCtl::Command3D, .left = 3240, .top = 2460, .width = 1095, .height = 495,
     .textId = PrintCancel, .help = 1424, .fontSize = 9.75f, .bold = 1},
    {.name = "cmdQuest", .kind = FormCtl::Command3D, .left = 5280, .top = 0, .width = 495, .height = 435,
     .textId = QuestButton, .fontSize = 12, .bold = 1},
};

CFormSpec PrintSpec()
{
    CFormSpec s;
    s.name = "frmPrint";
    s.captionId = PrintCaption;
    s.width = 5790;
    s.height = 3330;
    s.controlBox = false;
    s.backColor = kColorLightGray;
    s.help = 1420;
    return s;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// --- frmPrint ------------------------------------------------------------------------------------

CFrmPrint::CFrmPrint() : CForm(PrintSpec(), kControls)
{
    // With this as the context object, Qt drops both connections when the form is destroyed, so
    // neither lambda can run on a dead form.
    connect(Ctl<CSSCommand>("cmdOK"), &CSSCommand::Click, this, [this] { OkClicked(); });
    connect(Ctl<CSSCommand>("cmdCancel"), &CSSCommand::Click, this, [this] { CancelClicked(); });
}

void CFrmPrint::Load()
{
    FitFormToScreen(5910, 3735, true, true);
    Ctl<CSSOption>("optPrint", 1)->SetValue(-1);
    CHelpCarry::Arm(Ctl<CSSCommand>("cmdQuest"));
    ShowDiskSpaceCaption(*this);
}

// Looks at the second option alone: -1 there means selected, and anything else counts as Fit to
// Page, so the result is a usable size even if neither option is set.
std::int16_t CFrmPrint::SelectedSize() const
{
    return Ctl<CSSOption>("optPrint", 2)->Value() == -1 ? kPrintActualSize : kPrintFitToPage;
}

void CFrmPrint::OkClicked()
{
    m_choice = {SelectedSize(), 0};
    if (HasProgram()) Program().PrintChoice = m_choice;
    Unload();
}

void CFrmPrint::CancelClicked()
{
    // The size is recorded on Cancel too. Element 1 alone marks the refusal, so callers must test
    // it before they use the size.
    m_choice = {SelectedSize(), -1};
    if (HasProgram()) Program().PrintChoice = m_choice;
    Unload();
}

PrintChoiceValues CFrmPrint::ShowFor()
{
    if (ProgramEnding()) return {kPrintFitToPage, -1};
    // The form can be destroyed while the modal loop runs. QPointer then turns null, and the
    // Cancel answer prepared below stands.
    QPointer<CFrmPrint> form = new CFrmPrint;
    form->Load();
    form->ShowModal();
    PrintChoiceValues choice {kPrintFitToPage, -1};
    if (form) {
        choice = form->Choice();
        if (form->IsLoaded()) form->Unload();
    }
    // An OK given while the program is shutting down is turned into Cancel, so no print job starts
    // then.
    if (ProgramEnding()) choice[1] = -1;
    return choice;
}

// --- the printed page ----------------------------------------------------------------------------

PrintedPageLayout PlanPrintedPage(double scaleWidth, double scaleHeight, double resolution,
                                  const PrintedPicture& picture, int sizeChoice)
{
    PrintedPageLayout out;
    const double bw = picture.WidthPixels, bh = picture.HeightPixels;
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // sizes; the zero layout goes back.
    if (!(bw > 0) || !(bh > 0) || !(scaleWidth > 0) || !(scaleHeight > 0)) return out;
    const double usableW = 0.9 * scaleWidth, usableH = 0.8 * scaleHeight;
    // The smaller ratio keeps the proportions and both limits. A 600 x 400 picture on a 4800 x
    // 6000 page has 4320 x 4800 to use, ratios 7.2 and 12, so k is 7.2: it prints 4320 x 2880 at
    // left 240, top 1560.
    const double fit = std::min(usableW / bw, usableH / bh);
    double k = fit;
    // Actual Size needs the dpi, the column count and the resolution; with one of them missing the
    // factor stays at the fit.
    if (sizeChoice != kPrintFitToPage && picture.ImageDpi > 0 && picture.ShownColumns > 0 && resolution > 0) {
        // Every image column shown takes resolution / dpi printer pixels:
        // the columns counted whole, so the picture is not one column short.
        k = (picture.ShownColumns / bw) * (resolution / picture.ImageDpi);
        // With 300 columns shown across 600 screen pixels, 300 dpi and a 600 dpi printer, k is 0.5
        // * 2 = 1: 600 printer pixels, two for each column. A larger result than the fit is cut
        // down to it.
        k = std::min(k, fit);
    }
    out.K = k;
    out.Width = bw * k;
    out.Height = bh * k;
    out.Left = (scaleWidth - out.Width) / 2;
    out.Top = (scaleHeight - out.Height) / 2;
    return out;
}

PrintedPageLayout DrawPrintedPage(CDrawSurface& printer, const PrintedPicture& picture, int sizeChoice)
{
    // Has to come before the sizes are read, as ScaleWidth and ScaleHeight answer in the current
    // scale mode.
    printer.SetScaleMode(ScaleMode::Pixels);
    const double sw = printer.ScaleWidth(), sh = printer.ScaleHeight();
    // There are 1440 twips to the inch: 11520 twips are 8 inches, and 4800 pixels across them give
    // 600 pixels per inch.
    const double inches = printer.WidthTwips() / 1440.0;
    const double resolution = inches > 0 ? sw / inches : 0;
    const PrintedPageLayout page = PlanPrintedPage(sw, sh, resolution, picture, sizeChoice);
    if (page.Width <= 0 || page.Height <= 0) return page;

    const double x0 = page.Left, y0 = page.Top, x1 = page.Left + page.Width, y1 = page.Top + page.Height;
    if (!picture.Picture.isNull()) printer.PaintPicture(picture.Picture, x0, y0, page.Width, page.Height);
    if (picture.Framed) {
        printer.SetDrawWidth(4);
        printer.Line(x0, y0, x1, y0, Qt::black);
        printer.Line(x1, y0, x1, y1, Qt::black);
        printer.Line(x1, y1, x0, y1, Qt::black);
        printer.Line(x0, y1, x0, y0, Qt::black);
    }

    printer.SetFontName(Nv2Text(FontArial));
    printer.SetFontSize(12);
    printer.SetFontBold(true);
    // Each line centred, and no wider than the page.
    const QString title = NvFitLine(printer, Q(picture.Title), sw), file = NvFitLine(printer, Q(picture.FileLine), sw);
    // The vertical position is set just once; the file line and the footer rely on Print moving
    // down a line.
    printer.SetCurrentY(y1 + printer.TextHeight(file) / 2);
    printer.SetCurrentX((sw - printer.TextWidth(title)) / 2);
    printer.Print(title);
    printer.SetCurrentX((sw - printer.TextWidth(file)) / 2);
    printer.Print(file);
    // Changed before the footer is fitted, so that it is shortened and centred by its 10-point
    // width.
    printer.SetFontSize(10);
    const QString footer = NvFitLine(printer,
                                   Q(picture.FooterPrefix + Nv2Text(FiveBlanks) + ::MediumDate() +
                                     Nv2Text(TwoBlanks) + ::MediumTime()),
                                   sw);
    printer.SetCurrentX((sw - printer.TextWidth(footer)) / 2);
    printer.Print(footer);
    return page;
}

PrintOutcome PrintPictureCommand(QWidget* owner, const PrintedPicture& picture)
{
    const PrintChoiceValues choice = CFrmPrint::ShowFor();
    if (choice[1] == -1) return PrintOutcome::Cancelled;

    CCommonDialog dialog;
    dialog.Flags = CCommonDialog::kPrintSetup;
    if (!dialog.ShowPrinter(owner)) return PrintOutcome::Cancelled;

    // Declared outside the inner block, which ends before the message box so that the wait cursor
    // and the printer surface are gone by then.
    bool ok = false;
    {
        CHourglass wait;
        CPrinterSurface printer(FormsPrinter());
        // Kept because DrawPrintedPage leaves the surface in pixels; it is put back after the job
        // is ended or abandoned.
        const ScaleMode mode = printer.GetScaleMode();
        DrawPrintedPage(printer, picture, choice[0]);
        ok = !printer.Failed();
        if (ok) printer.EndDoc();
        else printer.KillDoc();
        printer.SetScaleMode(mode);
    }
    if (ok) return PrintOutcome::Printed;
    NvMessageBox(Nv2Text(PrintFailedText), Nv2Text(PrintFailedTitle), NvMb::Ok | NvMb::IconWarning);
    return PrintOutcome::Failed;
}
