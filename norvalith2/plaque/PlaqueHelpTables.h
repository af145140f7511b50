// Which help number each control of the plaque window and of the caption
// dialog answers a drop of the "?" with (ContextHelpDrag.h).
#pragma once

#include "ContextHelpDrag.h"

namespace nv2help {

const HelpTable& PlaqueHelpTable();    // frmPlaque, 5000
const HelpTable& CaptionHelpTable();   // frmCaption, 9000

}  // namespace nv2help
