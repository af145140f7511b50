// The dialog library's exports for the about box, the export-image and
// resample dialogs and the splash screen. The dialogs are modal over the
// window the user works in (CNVDlgApp::ActiveWindow). Texts of the about
// record are Windows-1252, as the program's other record texts are.
#include "NvdgExports.h"

#include "CDlgAboutNorvalith.h"
#include "CDlgExportImage.h"
#include "CDlgResample.h"
#include "CNVDlgApp.h"
#include "CSplashClass.h"
#include "NvCp1252.h"

#include <QApplication>

namespace {

bool HaveApplication()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

std::string RecordText(const char* text)
{
    return text ? Cp1252ToUtf8(text) : std::string();
}

// The dialog's result as the exports give it: 1 for OK, 2 for anything
// else, so no caller ever takes a failure for a confirmation.
int ExportResult(int result)
{
    return result == IDOK ? NVDG_RESULT_OK : NVDG_RESULT_CANCEL;
}

}  // namespace

extern "C" NVDG_API int NVDLGAbout(NVABOUTINFO* info)
{
    if (!info) return 0;
    if (!HaveApplication()) return NVDG_RESULT_CANCEL;
    CDlgAboutNorvalith dlg(CNVDlgApp::ActiveWindow());
    dlg.m_strCaption = RecordText(info->pszCaption);
    dlg.m_strTopText = RecordText(info->pszTopText);
    dlg.m_strFrameText = RecordText(info->pszFrameText);
    dlg.m_strEditLabel = RecordText(info->pszEditLabel);
    dlg.m_strBottomText = RecordText(info->pszBottomText);
    dlg.m_strButtonText = RecordText(info->pszButtonText);
    dlg.m_strEditText = RecordText(info->pszEditText);
    return ExportResult(dlg.DoModal());
}

extern "C" NVDG_API int NVDLGExportImage(NVEXPORTIMAGEINFO* info)
{
    if (!info) return 0;
    if (!HaveApplication()) return NVDG_RESULT_CANCEL;
    CDlgExportImage dlg(*info, CNVDlgApp::ActiveWindow());
    const int result = ExportResult(dlg.DoModal());
    if (result == NVDG_RESULT_OK) dlg.m_model.Store(*info);
    return result;
}

extern "C" NVDG_API int NVDLGResample(NVRESAMPLEINFO* info)
{
    if (!info) return 0;
    if (!HaveApplication()) return NVDG_RESULT_CANCEL;
    CDlgResample dlg(*info, CNVDlgApp::ActiveWindow());
    const int result = ExportResult(dlg.DoModal());
    if (result == NVDG_RESULT_OK) dlg.m_model.Store(*info);
    return result;
}

extern "C" NVDG_API void* NVFUNCSplashScreen(NVSPLASHINFO* info)
{
    if (!info) return nullptr;
    return CSplashClass::Start(*info);
}
