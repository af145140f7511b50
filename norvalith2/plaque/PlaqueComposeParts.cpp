#include "PlaqueComposeParts.h"

#include "CFrmCaption.h"
#include "CFrmPlaque.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CaptionRaster.h"
#include "FormsBusy.h"
#include "NvMessageBox.h"
#include "PlaqueCanvas.h"
#include "PlaqueCaptions.h"
#include "PlaqueFonts.h"

#include <cmath>

namespace {

QStringList ToList(const std::vector<std::string>& items)
{
    QStringList out;
    for (const std::string& s : items) out << QString::fromStdString(s);
    return out;
}

// The canvas for the geometry, shown in the plaque picture.
bool BuildCanvasPart(CFrmPlaque& window, CPlaqueCaptions& captions, const plaque::PlaqueGeometry& g)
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
    const bool built = BuildPlaqueCanvasFile(p.Slots, p.Material, p.StageSlots, p.InputSlot, request, error);
    // The engine's copy of the stage images names the same canvas.
    if (p.Engine) p.Engine->StageSlots[nv2::kStagePlaqueCanvas] = p.StageSlots[nv2::kStagePlaqueCanvas];
    if (!built) {
        NvMessageBox(error, kCanvasFailedTitle, NvMb::Ok | NvMb::IconWarning);
        return false;
    }
    window.FitPlaqueBox(g.PlaqueWidth, g.PlaqueHeight);
    ShowPlaqueCanvas(p.Slots, p.StageSlots[nv2::kStagePlaqueCanvas], *box, p.ImageDpi, g.BevelWidth);
    box->show();
    captions.Relayout();
    return true;
}

}  // namespace

void InstallComposeParts(CFrmPlaque& window)
{
    CPlaqueCaptions::Host host;
    host.Form = &window;
    host.CaptionCount = &window.CaptionCount;
    host.SelectedCaption = &window.SelectedCaption;
    host.CaptionGrabX = &window.CaptionGrabX;
    host.CaptionGrabY = &window.CaptionGrabY;
    host.FillColour = [&window](int i) { return window.FillColor(i); };
    auto* captions = new CPlaqueCaptions(host);
    captions->setObjectName(QStringLiteral("plaqueCaptions"));

    window.Parts.BuildCanvas = [&window, captions](const plaque::PlaqueGeometry& g) {
        return BuildCanvasPart(window, *captions, g);
    };
    window.Parts.AddText = [captions] { captions->AddText(); };
    window.Parts.CentreCaptionHorizontally = [captions] { captions->CentreHorizontally(); };
    window.Parts.CentreCaptionVertically = [captions] { captions->CentreVertically(); };
    window.Parts.DeleteCaption = [captions] { captions->DeleteSelected(); };

    // The caption dialog takes the lists the window's font loading made.
    CFrmCaption::SetListSource([](CFrmCaption& dialog) {
        const plaque::CaptionFontLists& lists = plaque::CaptionLists();
        dialog.FillLists(ToList(lists.Fonts), ToList(lists.Sizes), ToList(lists.Styles));
    });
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
