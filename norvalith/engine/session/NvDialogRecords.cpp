/*
 * Moves machine and material data between the program's objects and the records the dialogs work
 * on. A record's constructor copies the texts into its own arrays and points info at them; after
 * the dialog the same arrays are read back through NvRecordText. NvCopyToRecord cuts a long text
 * without telling anyone, so NvRecordPathsFit has to pass before paths go into a record.
 */
#include "NvDialogRecords.h"

#include "CDocumentUi.h"
#include "NvFormat.h"
#include "NvMessageBox.h"
#include "NvdgGrblRecord.h"

#include <cstring>

namespace {
const char kPathTooLong[] = "The path of the %s is too long for the dialog (%zu bytes; at most %d):\n\n%s";
}

void NvCopyToRecord(char* buffer, std::size_t size, const std::string& text)
{
    if (!buffer || size == 0) return;
    // Counts to the first NUL, not to size(). With size 4, "abcdef" gives n = 6, cut to 3, and the
    // terminator lands in buffer[3].
    std::size_t n = std::strlen(text.c_str());
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string NvRecordText(const char* buffer, std::size_t size)
{
    if (!buffer) return std::string();
    std::size_t n = 0;
    while (n < size && buffer[n] != '\0') ++n;
    return std::string(buffer, n);
}

bool NvRecordPathsFit(CDocumentUi& ui, std::initializer_list<std::pair<const char*, const std::string*>> paths)
{
    for (const auto& [what, path] : paths) {
        // The strict comparison leaves a byte for the terminator; a path with a NUL inside is
        // refused too, since the copy would stop there.
        if (path->size() < NVDG_TEXT_PATH && path->find('\0') == std::string::npos) continue;
        ui.MessageBox(NvFormat(kPathTooLong, what, path->size(), NVDG_TEXT_PATH - 1, path->c_str()),
                      NvMb::Ok | NvMb::IconWarning);
        return false;
    }
    return true;
}

bool NvLoadChosenMaterial(const std::string& database, const std::string& type, const std::string& name,
                          CMaterial& material)
{
    CMaterial chosen(database);
    auto load = [&](const auto& how) {
        chosen = CMaterial(database);
        return how(chosen);
    };
    // The || chain stops at the first success, so an entry in the listed type wins over one of the
    // same name in another type.
    const bool found = load([&](CMaterial& m) { return m.LoadInType(type, name, 0); }) ||
                       load([&](CMaterial& m) { return m.LoadInType(type, name, 1); }) ||
                       load([&](CMaterial& m) { return m.LoadByName(name, 0); }) ||
                       load([&](CMaterial& m) { return m.LoadByName(name, 1); });
    // Written only on success: a failed search leaves the caller's material as it was.
    if (found) material = chosen;
    return found;
}

NvMachineRecord::NvMachineRecord(const CMachine& machine, bool readOnly)
{
    NvCopyToRecord(m_path, sizeof m_path, machine.m_strPath);
    NvCopyToRecord(m_make, sizeof m_make, machine.m_strMake);
    NvCopyToRecord(m_model, sizeof m_model, machine.m_strModel);
    NvCopyToRecord(m_version, sizeof m_version, machine.m_strVersion);
    info.pszXmlPath = m_path;
    info.pszMake = m_make;
    info.pszModel = m_model;
    info.pszVersion = m_version;
    info.fPower = machine.m_fPower;
    info.fMaxSpeed = machine.m_fMaxSpeed;
    info.fTurnTime = machine.m_fTurnTime;
    info.fSpotSize = machine.m_fSpotSize;
    info.nDpi = machine.m_nDpi;
    info.bAlwaysUseDpi = 0;
    info.bReadOnly = readOnly ? 1 : 0;
    NvCopyToRecord(m_port, sizeof m_port, machine.m_grbl.m_strPort);
    info.pszGrblPort = m_port;
    NvdgGrblToRecord(machine.m_grbl, info);
}

// Leaves the machine's path, make, model and version alone; chosen names come from ChosenMake and
// ChosenModel.
void NvMachineRecord::ApplyEditedValues(CMachine& machine) const
{
    machine.m_fPower = info.fPower;
    machine.m_fMaxSpeed = info.fMaxSpeed;
    machine.m_fTurnTime = info.fTurnTime;
    machine.m_fSpotSize = info.fSpotSize;
    machine.m_nDpi = info.nDpi;
    NvdgGrblFromRecord(info, machine.m_grbl);
    // Set after NvdgGrblFromRecord, so the text in m_port is what the machine ends up with.
    machine.m_grbl.m_strPort = NvRecordText(m_port, sizeof m_port);
}

NvMaterialRecord::NvMaterialRecord(const CMaterial& material, const std::string& imageFolder,
                                   const std::string& patternPath)
{
    NvCopyToRecord(m_path, sizeof m_path, material.m_strPath);
    NvCopyToRecord(m_folder, sizeof m_folder, imageFolder);
    NvCopyToRecord(m_pattern, sizeof m_pattern, patternPath);
    NvCopyToRecord(m_name, sizeof m_name, material.m_strName);
    NvCopyToRecord(m_type, sizeof m_type, material.m_strType);
    NvCopyToRecord(m_version, sizeof m_version, material.m_strVersion);
    NvCopyToRecord(m_data, sizeof m_data, material.m_strData);
    info.pszXmlPath = m_path;
    info.pszImageFolder = m_folder;
    info.pszPatternPath = m_pattern;
    info.pszName = m_name;
    info.pszType = m_type;
    info.pszVersion = m_version;
    info.pszData = m_data;
}
