// The session's machine and material selection through the dialog library's
// machine and material dialogs, and the export of the current parameter set
// to a parameter file.
#include "CNVDoc.h"

#include "NvCp1252.h"
#include "NvDialogRecords.h"
#include "NvFormat.h"
#include "NvMessageBox.h"

namespace {

const char kExportTitle[] = "Export Parameter Set to File";
const char kExportFilter[] = "Norvalith 3.xx (*.nvp)|*.nvp|All Files (*.*)|*.*||";
const char kExportSucceeded[] = "Parameters Exported Successfully!";
const char kExportFailed[] = "ERROR: Error Exporting Parameter Set.";
const char kMaterialNotFound[] = "The material \"%s\" is not in the materials database %s. The session keeps its material.";

}  // namespace

void CNVDoc::OnSelectMachine()
{
    const std::string& database = m_machine.m_strPath;
    if (!NvRecordPathsFit(Dialogs(), {{"machines database", &database}})) return;
    char path[NVDG_TEXT_PATH];
    char make[NVDG_TEXT_SHORT];
    char model[NVDG_TEXT_SHORT];
    char version[NVDG_TEXT_SHORT];
    NvCopyToRecord(path, sizeof path, database);
    NvCopyToRecord(make, sizeof make, m_machine.m_strMake);
    NvCopyToRecord(model, sizeof model, m_machine.m_strModel);
    NvCopyToRecord(version, sizeof version, m_machine.m_strVersion);

    NVMACHINEINFO info{};
    info.pszXmlPath = path;
    info.pszMake = make;
    info.pszModel = model;
    info.pszVersion = version;
    info.fPower = m_machine.m_fPower;
    info.fMaxSpeed = m_machine.m_fMaxSpeed;
    info.fTurnTime = m_machine.m_fTurnTime;
    info.fSpotSize = m_machine.m_fSpotSize;
    info.nDpi = m_machine.m_nDpi;
    info.bAlwaysUseDpi = 0;
    info.bReadOnly = 1;          // the session never changes the machines database
    if (Dialogs().SelectMachine(&info) != NVDG_RESULT_OK) return;

    // The database entry of the chosen make and model (its version and
    // lists), with the values edited in the dialog over it. The version
    // text the dialog returns is not used.
    m_machine.LoadByName(NvRecordText(make, sizeof make), NvRecordText(model, sizeof model), 0);
    m_machine.m_fPower = info.fPower;
    m_machine.m_fMaxSpeed = info.fMaxSpeed;
    m_machine.m_fTurnTime = info.fTurnTime;
    m_machine.m_fSpotSize = info.fSpotSize;
    m_machine.m_nDpi = info.nDpi;

    SyncMachineToParameters();
    ApplyAutoLevels(false);

    // The views refresh with the new set as the saved one, so they show no
    // difference; afterwards the session compares with the earlier saved
    // set again and counts the change.
    const CParameterSet kept = m_savedParams;
    m_savedParams = m_params;
    RefreshViews();
    UpdateStatusPanes();
    m_savedParams = kept;
}

void CNVDoc::OnSelectMaterial()
{
    if (!NvRecordPathsFit(Dialogs(), {{"materials database", &m_material.m_strPath},
                              {"Material folder", &m_env.m_strMaterialFolder},
                              {"noise pattern file", &m_env.m_strPatternPath}}))
        return;
    char path[NVDG_TEXT_PATH];
    char folder[NVDG_TEXT_PATH];
    char pattern[NVDG_TEXT_PATH];
    char name[NVDG_TEXT_SHORT];
    char type[NVDG_TEXT_SHORT];
    char version[NVDG_TEXT_SHORT];
    char data[NVDG_TEXT_DATA];
    NvCopyToRecord(path, sizeof path, m_material.m_strPath);
    NvCopyToRecord(folder, sizeof folder, m_env.m_strMaterialFolder);
    NvCopyToRecord(pattern, sizeof pattern, m_env.m_strPatternPath);
    NvCopyToRecord(name, sizeof name, m_material.m_strName);
    NvCopyToRecord(type, sizeof type, m_material.m_strType);
    NvCopyToRecord(version, sizeof version, m_material.m_strVersion);
    NvCopyToRecord(data, sizeof data, m_material.m_strData);

    NVMATERIALINFO info{};
    info.pszXmlPath = path;
    info.pszImageFolder = folder;
    info.pszPatternPath = pattern;
    info.pszName = name;
    info.pszType = type;
    info.pszVersion = version;
    info.pszData = data;
    if (Dialogs().SelectMaterial(&info) != NVDG_RESULT_OK) return;

    // The entry the dialog chose comes in whole: its user entry, else its
    // factory entry, in the type it was listed under, else by name in any
    // type. Each try starts from an empty record, so nothing of the earlier
    // material (its type, DATA or picture) stays behind under the new name.
    const std::string chosenName = NvRecordText(name, sizeof name);
    const std::string chosenType = NvRecordText(type, sizeof type);
    const std::string& database = m_material.m_strPath;
    CMaterial chosen(database);
    const bool found = NvLoadChosenMaterial(database, chosenType, chosenName, chosen);
    if (!found) {
        Dialogs().MessageBox(NvFormat(kMaterialNotFound, Cp1252ToUtf8(chosenName).c_str(), database.c_str()),
                             NvMb::Ok | NvMb::IconWarning);
        return;
    }

    // A material whose DATA gives no parameter set leaves the session's
    // whole earlier material and its parameters (ApplyMaterial tells the
    // user).
    const CMaterial earlier = m_material;
    const CParameterSet kept = m_savedParams;
    const int imported = m_bImported;
    m_material = chosen;
    m_bImported = 0;
    if (!ApplyMaterial(true)) {
        m_material = earlier;
        m_bImported = imported;
        return;
    }
    m_savedParams = kept;
}

void CNVDoc::OnExportParameters()
{
    CFileDialogRequest request;
    request.bOpen = false;
    request.strTitle = kExportTitle;
    request.strFilter = kExportFilter;
    request.flags = NvOfn::OverwritePrompt | NvOfn::HideReadOnly;
    if (!Dialogs().PromptFileName(request)) return;

    std::string target = request.strFileName;
    const std::size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.find('.') == std::string::npos) target += ".nvp";

    const bool ok = m_params.ExportFile(target);
    Dialogs().MessageBox(ok ? kExportSucceeded : kExportFailed, NvMb::Ok);
}
