// The session's machine and material selection through the dialog library's
// machine and material dialogs, and the export of the current parameter set
// to a parameter file.
#include "CNVDoc.h"

#include "NvMessageBox.h"

#include <cstring>

namespace {

const char kExportTitle[] = "Export Parameter Set to File";
const char kExportFilter[] = "Norvalith 3.xx (*.nvp)|*.nvp|All Files (*.*)|*.*||";
const char kExportSucceeded[] = "Parameters Exported Successfully!";
const char kExportFailed[] = "ERROR: Error Exporting Parameter Set.";

// A text into one of the record's buffers of size bytes (terminator
// included): a longer text is cut to size - 1 bytes. Texts are
// Windows-1252, one byte a character.
void CopyIn(char* buffer, std::size_t size, const std::string& text)
{
    std::size_t n = std::strlen(text.c_str());
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// A path must fit whole: a cut path would name another file.
bool FitsPath(const std::string& path) { return path.size() < NVDG_TEXT_PATH && path.find('\0') == std::string::npos; }

// A text the dialog wrote back, read up to its terminator but never past
// the buffer.
std::string ReadOut(const char* buffer, std::size_t size)
{
    std::size_t n = 0;
    while (n < size && buffer[n] != '\0') ++n;
    return std::string(buffer, n);
}

}  // namespace

void CNVDoc::OnSelectMachine()
{
    const std::string& database = m_machine.m_strPath;
    if (!FitsPath(database)) return;
    char path[NVDG_TEXT_PATH];
    char make[NVDG_TEXT_SHORT];
    char model[NVDG_TEXT_SHORT];
    char version[NVDG_TEXT_SHORT];
    CopyIn(path, sizeof path, database);
    CopyIn(make, sizeof make, m_machine.m_strMake);
    CopyIn(model, sizeof model, m_machine.m_strModel);
    CopyIn(version, sizeof version, m_machine.m_strVersion);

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
    m_machine.LoadByName(ReadOut(make, sizeof make), ReadOut(model, sizeof model), 0);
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
    if (!FitsPath(m_material.m_strPath) || !FitsPath(m_env.m_strMaterialFolder) || !FitsPath(m_env.m_strPatternPath))
        return;
    char path[NVDG_TEXT_PATH];
    char folder[NVDG_TEXT_PATH];
    char pattern[NVDG_TEXT_PATH];
    char name[NVDG_TEXT_SHORT];
    char type[NVDG_TEXT_SHORT];
    char version[NVDG_TEXT_SHORT];
    char data[NVDG_TEXT_DATA];
    CopyIn(path, sizeof path, m_material.m_strPath);
    CopyIn(folder, sizeof folder, m_env.m_strMaterialFolder);
    CopyIn(pattern, sizeof pattern, m_env.m_strPatternPath);
    CopyIn(name, sizeof name, m_material.m_strName);
    CopyIn(type, sizeof type, m_material.m_strType);
    CopyIn(version, sizeof version, m_material.m_strVersion);
    CopyIn(data, sizeof data, m_material.m_strData);

    NVMATERIALINFO info{};
    info.pszXmlPath = path;
    info.pszImageFolder = folder;
    info.pszPatternPath = pattern;
    info.pszName = name;
    info.pszType = type;
    info.pszVersion = version;
    info.pszData = data;
    if (Dialogs().SelectMaterial(&info) != NVDG_RESULT_OK) return;

    // The material is found by name in any type; the other returned texts
    // are not used.
    m_material.LoadByName(ReadOut(name, sizeof name), 0);
    m_bImported = 0;

    const CParameterSet kept = m_savedParams;
    ApplyMaterial(true);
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
