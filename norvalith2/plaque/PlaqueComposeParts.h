// The composing parts of the plaque window: the plaque canvas with its
// bevel guide, and the captions with their dialog. The window makes its
// caption model over the plaque view with MakePlaqueCaptions; its parts
// (PlaqueParts.h) build the canvas with BuildPlaqueCanvas.
//
// The finished plaque's builds reach the captions through
// PlaqueCaptionsOf and draw them into work files with
// RasterizePlaqueCaptions.
#pragma once

#include <string>

class CCaptionRasters;
class CForm;
class CFrmPlaque;
class CPlaqueCaptions;

namespace plaque {
struct PlaqueGeometry;
}

// The caption model over the window's plaque view (a child of the window,
// found again by PlaqueCaptionsOf).
CPlaqueCaptions& MakePlaqueCaptions(CFrmPlaque& plaque);

// Builds the plaque canvas for the geometry and shows it in the plaque
// view with the captions laid out again. False, with a message, when the
// canvas could not be built.
bool BuildPlaqueCanvas(CFrmPlaque& plaque, CPlaqueCaptions& captions, const plaque::PlaqueGeometry& geometry);

// The caption model of the plaque window (nullptr before the parts are in).
CPlaqueCaptions* PlaqueCaptionsOf(const CForm& plaque);

// Draws every caption of the plaque with a text into its work file in the
// program's TEMP folder, at the plaque image's resolution (the view's
// units per screen pixel), with the program's 8-bit colour table as it
// stands. False, no work file left and error set, on a failure.
bool RasterizePlaqueCaptions(const CForm& plaque, CCaptionRasters& rasters, std::string& error);
