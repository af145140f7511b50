// The composing parts of the plaque window: the plaque canvas with its
// bevel guide, and the captions with their dialog. InstallComposeParts
// hooks them into the window's parts (the canvas build and the caption
// commands) and puts the caption model over the plaque view.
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

void InstallComposeParts(CFrmPlaque& plaque);

// The caption model of the plaque window (nullptr before the parts are in).
CPlaqueCaptions* PlaqueCaptionsOf(const CForm& plaque);

// Draws every caption of the plaque with a text into its work file in the
// program's TEMP folder, at the plaque image's resolution (the view's
// units per screen pixel), with the program's 8-bit colour table as it
// stands. False, no work file left and error set, on a failure.
bool RasterizePlaqueCaptions(const CForm& plaque, CCaptionRasters& rasters, std::string& error);
