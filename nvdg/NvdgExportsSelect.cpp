// The exports of the machine, material and colour dialogs.
//
// Each runs its dialog modally on the calling thread, owned by the caller's
// active window, and writes back only when the user confirmed (result 1);
// a cancelled dialog (result 2) leaves every field of the caller's records
// as it was. Text results are cut to the caller's buffer sizes. A null
// record shows nothing and gives 0. The caller's names come in as a name
// keeps them (NvNameText), its coded data as coded data keeps it
// (NvCodedDataText), as the database's names do, so the dialogs find the
// caller's machine and material by them and give back no other kind. A
// machine record without a GRBL port buffer carries no GRBL values: the
// dialog shows the database's and gives none back.
#include "CDlgAdjustColor.h"
#include "CDlgSelectMachine.h"
#include "CDlgSelectMaterial.h"
#include "CMachine.h"
#include "CMaterial.h"
#include "CNVDlgApp.h"
#include "NvNameText.h"
#include "NvdgExports.h"
#include "NvdgGrblRecord.h"
#include "NvdgText.h"

namespace {

int DialogResult(int result)
{
    return result == IDOK ? NVDG_RESULT_OK : NVDG_RESULT_CANCEL;
}

std::string Short(const char* text)
{
    return NvdgReadText(text, NVDG_TEXT_SHORT);
}

std::string Name(const char* text)
{
    return NvNameText(Short(text));
}

std::string Path(const char* text)
{
    return NvdgReadText(text, NVDG_TEXT_PATH);
}

}  // namespace

extern "C" NVDG_API int NVDLGSelectMachine(NVMACHINEINFO* info)
{
    if (!info || !CNVDlgApp::Get().InitInstance()) return 0;

    // The database's lists for the caller's make and model, then the
    // caller's own values over them.
    CMachine machine(Path(info->pszXmlPath));
    machine.m_strMake = Name(info->pszMake);
    machine.m_strModel = Name(info->pszModel);
    machine.LoadAsStored(0);
    machine.m_strMake = Name(info->pszMake);
    machine.m_strModel = Name(info->pszModel);
    machine.m_strVersion = Name(info->pszVersion);
    machine.m_fPower = info->fPower;
    machine.m_fMaxSpeed = info->fMaxSpeed;
    machine.m_fTurnTime = info->fTurnTime;
    machine.m_fSpotSize = info->fSpotSize;
    machine.m_nDpi = info->nDpi;
    // The caller's GRBL values over the database's, where it carries them.
    const bool grbl = info->pszGrblPort != nullptr;
    if (grbl) {
        NvdgGrblFromRecord(*info, machine.m_grbl);
        machine.m_grbl.m_strPort = Path(info->pszGrblPort);
    }

    CDlgSelectMachine dlg(&machine, CNVDlgApp::ActiveWindow());
    dlg.m_bAlwaysUseDpi = info->bAlwaysUseDpi ? 1 : 0;
    dlg.m_bReadOnly = info->bReadOnly ? 1 : 0;
    const int result = DialogResult(dlg.DoModal());
    if (result != NVDG_RESULT_OK) return result;

    info->bAlwaysUseDpi = dlg.m_bAlwaysUseDpi;
    NvdgCopyText(info->pszMake, NVDG_TEXT_SHORT, machine.m_strMake);
    NvdgCopyText(info->pszModel, NVDG_TEXT_SHORT, machine.m_strModel);
    NvdgCopyText(info->pszVersion, NVDG_TEXT_SHORT, machine.m_strVersion);
    info->fPower = machine.m_fPower;
    info->fMaxSpeed = machine.m_fMaxSpeed;
    info->fTurnTime = machine.m_fTurnTime;
    info->fSpotSize = machine.m_fSpotSize;
    info->nDpi = machine.m_nDpi;
    if (grbl) {
        NvdgGrblToRecord(machine.m_grbl, *info);
        NvdgCopyText(info->pszGrblPort, NVDG_TEXT_PATH, machine.m_grbl.m_strPort);
    }
    return result;
}

extern "C" NVDG_API int NVDLGSelectMaterial(NVMATERIALINFO* info)
{
    if (!info || !CNVDlgApp::Get().InitInstance()) return 0;

    CMaterial material(Path(info->pszXmlPath));
    material.LoadByName(Name(info->pszName), 0);

    CDlgSelectMaterial dlg(&material, CNVDlgApp::ActiveWindow());
    dlg.m_strImageFolder = Path(info->pszImageFolder);
    dlg.m_strPatternPath = Path(info->pszPatternPath);

    // The caller's texts over the loaded entry; its picture name and BMP
    // text stay as loaded.
    material.m_strName = Name(info->pszName);
    material.m_strType = Name(info->pszType);
    material.m_strVersion = Name(info->pszVersion);
    material.m_strData = NvCodedDataText(NvdgReadText(info->pszData, NVDG_TEXT_DATA));

    const int result = DialogResult(dlg.DoModal());
    if (result != NVDG_RESULT_OK) return result;

    NvdgCopyText(info->pszName, NVDG_TEXT_SHORT, material.m_strName);
    NvdgCopyText(info->pszType, NVDG_TEXT_SHORT, material.m_strType);
    NvdgCopyText(info->pszVersion, NVDG_TEXT_SHORT, material.m_strVersion);
    NvdgCopyText(info->pszData, NVDG_TEXT_DATA, material.m_strData);
    return result;
}

extern "C" NVDG_API int NVDLGAdjustColor(NVCOLORADJUST* working, NVCOLORADJUST* defaults)
{
    if (!working || !defaults || !CNVDlgApp::Get().InitInstance()) return 0;
    // The dialog copies its values into the working record on OK itself.
    CDlgAdjustColor dlg(working, defaults, CNVDlgApp::ActiveWindow());
    return DialogResult(dlg.DoModal());
}
