// The session's command table (CNVDocCommands.cpp) with its ids in
// NvCommandIds.h, and what its Final Process and large-image commands share.
#pragma once

#include "CFinalProcessJob.h"
#include "CNVDoc.h"

#include <string>

// The input of the session's Final Process as its commands run it: the
// session's current parameter set, its material picture and noise pattern,
// and the seven files in the job's order (TEMP_GRAY, TEMP_WORK1,
// TEMP_WORK2, TEMP_WORK3, TEMP_ENGRAVED, TEMP_ENGRAVED8 and TEMP_SIMULATED).
CFinalProcessJob::CInput NvFinalProcessInput(const CNVDoc& doc,
                                             const std::string (&files)[CFinalProcessJob::kFileCount]);
// The texts of the job's cancel question.
void NvSetFinalProcessTexts(CFinalProcessJob& job);
