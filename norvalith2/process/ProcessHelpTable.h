// Which help number each control of the interactive process window answers
// a drop of the "?" with (ContextHelpDrag.h); its views arm it.
#pragma once

#include "ContextHelpDrag.h"

namespace nv2help {

const HelpTable& ProcessHelpTable();   // frmProcess, 3000

}  // namespace nv2help
