/*
 * Takes the plaque window from composing to finished and runs the saves and prints that follow.
 * FinishPlaque paints the captions into picPlaque, has the engraved picture built with picBinary,
 * and only then shows the output commands; RunSave later tells the finished state by cmdSaveBin
 * being visible. The saves and the engraved build get their data from FinishInputsOf, which
 * gathers it anew from the window at each call, while printing takes the image of the picture box
 * on show.
 */
#include "PlaqueFinished.h"

#include "CForm.h"
#include "CFrmPlaque.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CSSCommand.h"
#include "CaptionRaster.h"
#include "FormsBusy.h"
#include "FormsScreen.h"
#include "FormsTextRules.h"
#include "Nv2Strings.h"
#include "NvMessageBox.h"
#include "PlaqueCaptions.h"
#include "PlaqueComposeParts.h"
#include "PrintImage.h"

#include <QAction>
#include <QMenu>

namespace plaque {

namespace {

// Red goes into the low byte, the order PixelOfColour expects: red 64, green 128, blue 255 give
// 0x00FF8040.
std::uint32_t ColourValue(const QColor& c)
{
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

// Copied field by field, so a field added to both structures has to be added here too, or the
// builders see its default.
CanvasPlacement PlacementOf(const PlacementRecord& r)
{
    CanvasPlacement p;
    p.PadLeft = r.PadLeft;
    p.PadRight = r.PadRight;
    p.FirstSourceColumn = r.FirstSourceColumn;
    p.LastSourceColumn = r.LastSourceColumn;
    p.PadBottom = r.PadBottom;
    p.PadTop = r.PadTop;
    p.FirstSourceRow = r.FirstSourceRow;
    p.LastSourceRow = r.LastSourceRow;
    p.TextureColLeft = r.TextureColLeft;
    p.TextureColRight = r.TextureColRight;
    p.TextureRowBottom = r.TextureRowBottom;
    p.TextureRowTop = r.TextureRowTop;
    return p;
}

// Shows the engraved plaque (engraved true) or the simulation through the
// display toggle, as the saves do before they ask for a name.
void ShowImage(CFrmPlaque& window, bool engraved)
{
    // The toggle's caption names the picture it brings up next, so the wanted one is set before
    // the command runs.
    window.Ctl<CSSCommand>("cmdDisplayEither")
        ->SetCaption(engraved ? QStringLiteral("Display Engraved") : QStringLiteral("Display Simulation"));
    window.DisplayEitherCommand();
}

// Whether Finished has run: the output commands are in the command row.
bool IsFinished(const CFrmPlaque& window) { return window.Ctl<QWidget>("cmdSaveBin")->isVisibleTo(&window); }

// A save asked for while the plaque is still being composed (the unsaved
// image question of Exit or New Image) leaves the composing view and
// commands as they are: the engraved picture does not exist yet.
template <class Save>
bool RunSave(CFrmPlaque& window, bool engraved, Save&& save)
{
    // Asked once, so that the same answer decides both switching the commands off and switching
    // them on again.
    const bool finished = IsFinished(window);
    if (finished) {
        ShowImage(window, engraved);
        window.EnableOutputCommands(false);
    }
    const bool saved = save(FinishInputsOf(window));
    // A window no longer loaded after the save is left alone.
    if (finished && window.IsLoaded()) window.EnableOutputCommands(true);
    return saved;
}

}  // namespace

PlaqueFinishInputs FinishInputsOf(CFrmPlaque& window)
{
    PlaqueFinishInputs in;
    in.Owner = &window;
    in.Resized = window.PlaqueResized == -1;
    in.Layout.Width = window.Geometry.PlaqueWidth;
    in.Layout.Height = window.Geometry.PlaqueHeight;
    in.Layout.Place = PlacementOf(window.Geometry.Placement);
    in.FillChoice = CFrmPlaque::PolarityByte();
    in.EntryPolarity = window.EntryPolarity;
    in.CaptionColours = {ColourValue(window.FillColor(0)), ColourValue(window.FillColor(1))};
    CFrmPlaque* w = &window;
    // Runs when a build asks for the captions, not here, and holds only a pointer, so the window
    // must outlive the inputs. With nothing rasterised, rows stays as it was passed in and the
    // call still succeeds.
    in.RasterizeCaptions = [w](std::unique_ptr<IPlaqueCaptionRows>& rows, std::string& error) {
        auto rasters = std::make_unique<CCaptionRasters>();
        if (!RasterizePlaqueCaptions(*w, *rasters, error)) return false;
        if (rasters->Count() > 0) rows = std::make_unique<CRasterCaptionRows>(std::move(rasters));
        return true;
    };
    return in;
}

void FinishPlaque(CFrmPlaque& window)
{
    for (const char* name : {"cmdResize", "cmdAddText", "cmdFinished", "cmdOriginalSize", "cmdHcap", "cmdVcap",
                             "cmdDeleteCap"})
        window.Ctl<QWidget>(name)->hide();
    for (const char* name : {"mnuHcenter", "mnuVcenter", "mnuDeleteText"}) window.MenuItem(name)->setEnabled(false);
    window.EnableMainCommands(false);
    // Lets the hidden and disabled commands show on screen before the drawing and building start.
    DoEvents();

    // The captions become part of the plaque picture, drawn where their
    // labels lie, in their colours; the labels go (their texts stay, so
    // later builds still find them).
    if (const CPlaqueCaptions* captions = PlaqueCaptionsOf(window); captions && captions->Count() > 0) {
        CPictureBox& view = *window.Ctl<CPictureBox>("picPlaque");
        // The view's own setting is put back after the last caption.
        const bool keep = view.Keep();
        view.SetKeep(true);
        view.SetFontTransparent(true);
        // A negative scale height means that y grows upwards in the view, so the next line lies at
        // a smaller y: from 500 with a line height of 20, at 480.
        const double down = view.ScaleHeight() < 0 ? -1.0 : 1.0;
        for (int k = 1; k <= captions->Count(); ++k) {
            const PlaqueCaption& c = captions->Caption(k);
            if (c.Text.isEmpty()) continue;
            // The font must be complete before the text is split, because SplitCaptionLines
            // measures with the view's current font.
            view.SetFontName(c.FontName.toStdString());
            view.SetFontBold(c.Bold);
            view.SetFontItalic(c.Italic);
            view.SetFontSize(c.FontSize);
            view.SetForeColor(window.FillColor(c.ColourChoice == 1 ? 1 : 0));
            const CaptionLines lines =
                SplitCaptionLines(c.Text, [&view](const QString& line) { return view.TextWidth(line); });
            double y = c.Top;
            for (std::size_t j = 0; j < lines.Lines.size(); ++j) {
                const double w = lines.Widths[j];
                double x = c.Left;
                if (c.Alignment == 1) x = c.Left + lines.Widest - w;
                else if (c.Alignment == 2) x = c.Left + (lines.Widest - w) / 2;
                view.SetCurrentX(x);
                view.SetCurrentY(y);
                view.Write(lines.Lines[j]);
                y += down * view.TextHeight(lines.Lines[j]);
            }
            // Hidden only once its text is painted, so the caption does not appear twice.
            if (CFormLabel* label = captions->Label(k)) label->hide();
        }
        view.SetKeep(keep);
    }

    // Must come before the engraved picture is shown at the end.
    BuildEngravedDisplay(FinishInputsOf(window), *window.Ctl<CPictureBox>("picBinary"),
                         *window.Ctl<CPictureBox>("picPlaque"));

    // From here on IsFinished is true, so a save switches the display and the output commands; the
    // engraved picture has to be built by now.
    for (const char* name : {"cmdSaveSim", "cmdSaveBin", "cmdSaveParams", "cmdDisplayEither", "cmdPrintSim",
                             "cmdPrintEngrv"})
        window.Ctl<QWidget>(name)->show();
    window.EnableOutputCommands(true);
    ShowImage(window, true);
}

bool SaveEngravedCommand(CFrmPlaque& window)
{
    return RunSave(window, true, [](const PlaqueFinishInputs& in) { return SaveEngravedPlaque(in); });
}

bool SaveSimulationCommand(CFrmPlaque& window)
{
    return RunSave(window, false, [](const PlaqueFinishInputs& in) { return SaveSimulationPlaque(in); });
}

void PrintPlaqueCommand(CFrmPlaque& window, int kind)
{
    if (kind != 1 && kind != 2) return;
    auto* plaque = window.Ctl<CPictureBox>("picPlaque");
    auto* binary = window.Ctl<CPictureBox>("picBinary");
    (kind == 1 ? binary : plaque)->hide();
    (kind == 1 ? plaque : binary)->show();
    // The pictures were switched directly above, so the toggle is only relabelled to offer the one
    // now hidden.
    window.Ctl<CSSCommand>("cmdDisplayEither")
        ->SetCaption(kind == 1 ? QStringLiteral("Display Engraved") : QStringLiteral("Display Simulation"));
    window.PrintKind = static_cast<std::int16_t>(kind);

    CProgram& p = Program();
    const CPictureBox& shown = kind == 1 ? *plaque : *binary;
    const CScreenFacts& screen = FormsScreen();
    // Twips are turned into pixels below: 7200 twips at 15 per pixel make 480.
    const CFitRect box = CForm::TwipsRect(plaque);      // picBinary has the same size
    const std::string input = p.InputSlot > 0 ? p.Slots.Slot(p.InputSlot).FilePath : std::string();

    PrintedPicture page;
    page.Picture = shown.Image();
    page.WidthPixels = box.width / screen.twipsPerPixelX;
    page.HeightPixels = box.height / screen.twipsPerPixelY;
    // Actual size counts the plaque's image columns whole.
    page.ShownColumns = window.PlaqueResized == -1 ? window.Geometry.PlaqueWidth : p.ImageWidth;
    page.ImageDpi = p.ImageDpi;
    page.Framed = false;
    page.Title = kind == 1 ? "Simulation Image" : "Engraved Image";
    page.FileLine = window.PrintedFileLine(kind == 2);
    page.FooterPrefix = Nv2Text(Nv2Ids::PrintCreatedFrom) + input;
    PrintPictureCommand(&window, page);
}

}  // namespace plaque
