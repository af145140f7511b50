/*
 * Joins the plaque window to the canvas builder, the caption controller and the caption rasters. A
 * build turns the geometry and the program's current material, slots and resolution into a canvas
 * file, fits the view to it and lays the captions out again. The caption controller is a named
 * child of the window, which owns it and through which it is found later.
 */
#include "PlaqueComposeParts.h"

#include "CFrmPlaque.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CaptionRaster.h"
#include "FormsBusy.h"
#include "NvMessageBox.h"
#include "PlaqueCanvas.h"
#include "PlaqueCaptions.h"

#include <cmath>

bool BuildPlaqueCanvas(CFrmPlaque& window, CPlaqueCaptions& captions, const plaque::PlaqueGeometry& g)
{
    CHourglass wait;
    CProgram& p = Program();
    auto* box = window.Ctl<CPictureBox>("picPlaque");
    box->SetKeep(true);
    box->Cls();
    box->hide();

    CanvasRequest request;
    request.PlaqueWidth = g.PlaqueWidth;
    request.PlaqueHeight = g.PlaqueHeight;
    request.Place = g.Placement;
    request.FillChoice = g.Fill;
    request.SecondColour = FillColourOf(p.Session.CurrentMaterial);
    request.SourceSlot = CFrmPlaque::SourceSlot();
    request.Dpi = static_cast<std::int32_t>(std::lround(p.ImageDpi));
    std::string error;
    // On failure the slot is 0, and copying it to the engine either way keeps the engine from
    // using a discarded canvas.
    const bool built = BuildPlaqueCanvasFile(p.Slots, p.Material, p.StageSlots, p.InputSlot, request, error);
    // The engine's copy of the stage images names the same canvas.
    if (p.Engine) p.Engine->StageSlots[nv2::kStagePlaqueCanvas] = p.StageSlots[nv2::kStagePlaqueCanvas];
    if (!built) {
        NvMessageBox(error, kCanvasFailedTitle, NvMb::Ok | NvMb::IconWarning);
        return false;
    }
    // The order matters: the box is sized first, ShowPlaqueCanvas then sets its scale in canvas
    // pixels, and only after that can Relayout convert caption positions correctly.
    window.FitPlaqueBox(g.PlaqueWidth, g.PlaqueHeight);
    ShowPlaqueCanvas(p.Slots, p.StageSlots[nv2::kStagePlaqueCanvas], *box, p.ImageDpi, g.BevelWidth);
    box->show();
    captions.Relayout();
    return true;
}

CPlaqueCaptions& MakePlaqueCaptions(CFrmPlaque& window)
{
    CPlaqueCaptions::Host host;
    host.Form = &window;
    // These point into the window's own fields, so both sides see one count, selection and grab
    // point.
    host.CaptionCount = &window.CaptionCount;
    host.SelectedCaption = &window.SelectedCaption;
    host.CaptionGrabX = &window.CaptionGrabX;
    host.CaptionGrabY = &window.CaptionGrabY;
    host.FillColour = [&window](int i) { return window.FillColor(i); };
    auto* captions = new CPlaqueCaptions(host);
    captions->setObjectName(QStringLiteral("plaqueCaptions"));
    return *captions;
}

CPlaqueCaptions* PlaqueCaptionsOf(const CForm& plaque)
{
    return plaque.findChild<CPlaqueCaptions*>(QStringLiteral("plaqueCaptions"), Qt::FindDirectChildrenOnly);
}

bool RasterizePlaqueCaptions(const CForm& plaque, CCaptionRasters& rasters, std::string& error)
{
    rasters.Release();
    error.clear();
    const CPlaqueCaptions* captions = PlaqueCaptionsOf(plaque);
    // No captions counts as success, with the rasters left empty by the release above.
    if (!captions || captions->Count() == 0) return true;
    const auto* box = plaque.Ctl<CPictureBox>("picPlaque");
    const double pixels = box->contentsRect().width();
    // Image pixels per screen pixel across the plaque view.
    const double scale = pixels > 0 ? box->ScaleWidth() / pixels : 1.0;
    // The labels' points become screen pixels at the view's resolution.
    const double screenDpi = box->logicalDpiY();
    CProgram& p = Program();
    return rasters.Rasterize(captions->Captions(), scale, screenDpi, p.Folders.TempFolder(), p.Slots.AppPalette,
                             error);
}
