/*
 * Leaves the message test here, so callers can pass any report.
 */
#include "FileReportBox.h"

#include "NvMessageBox.h"

void ShowFileReport(const nv2::CFileReport& report)
{
    if (report.HasMessage()) NvMessageBox(report.text, report.title, NvMb::Ok | NvMb::IconWarning);
}
