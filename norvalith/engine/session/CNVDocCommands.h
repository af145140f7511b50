// The session's command table (CNVDocCommands.cpp) with its ids in
// NvCommandIds.h, and what its Final Process and large-image commands share.
#pragma once

#include "CNVDoc.h"

#include <string>

class CFinalProcessJob;


// The Final Process job of the session as its commands run it: the cancel
// texts, the session's current parameter set and histogram (copied when the
// job starts), the material picture and noise pattern, and the seven files
// in the job's order (kinds 2, 9, 10, 11, 1, 7 and 3).
void NvPrepareFinalProcessJob(CNVDoc& doc, CFinalProcessJob& job, const std::string (&files)[7]);
