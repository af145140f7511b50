// A file's report in the program's message box: the warning box with the
// report's text and title, when the report has a message (a read or write
// that went well, or one that failed quietly on purpose, shows nothing).
#pragma once

#include "CFileReport.h"

void ShowFileReport(const nv2::CFileReport& report);
