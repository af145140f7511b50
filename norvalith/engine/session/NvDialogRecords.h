// Filling the dialog library's records and reading them back: the texts go
// into caller-owned buffers of fixed size (NVDG_TEXT_*), paths must fit
// whole, and a text the library wrote back is read up to its terminator but
// never past its buffer. Used wherever the program calls the machine and
// material dialogs (a session's own selection and the main window's default
// machine and material).
#pragma once

#include "CMachine.h"
#include "CMaterial.h"
#include "NvdgExports.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

class CDocumentUi;

// A text into a buffer of size bytes (terminator included); a longer text
// is cut to size - 1 bytes (Windows-1252, one byte a character).
void NvCopyToRecord(char* buffer, std::size_t size, const std::string& text);

// The text in the buffer up to its terminator, at most size bytes.
std::string NvRecordText(const char* buffer, std::size_t size);

// Whether every path fits a NVDG_TEXT_PATH buffer whole ({what, path}
// pairs); the first that does not is named to the user, since a cut path
// would name another file.
bool NvRecordPathsFit(CDocumentUi& ui, std::initializer_list<std::pair<const char*, const std::string*>> paths);

// The material a material dialog chose, loaded whole from the database:
// its user entry, else its factory entry, in the type it was listed
// under, else by name in any type. Each try starts from an empty record,
// so nothing of another material stays behind. False when none is found.
bool NvLoadChosenMaterial(const std::string& database, const std::string& type, const std::string& name,
                          CMaterial& material);

// The machine dialog's record over buffers of its own, filled from a
// machine (its database path, names and values, the GRBL values too). After the dialog,
// ChosenMake/ChosenModel read back what was chosen and ApplyEditedValues
// puts the values edited in the dialog into a machine. Not copyable: the
// record points into the object.
class NvMachineRecord {
public:
    NvMachineRecord(const CMachine& machine, bool readOnly);
    NvMachineRecord(const NvMachineRecord&) = delete;
    NvMachineRecord& operator=(const NvMachineRecord&) = delete;
    std::string ChosenMake() const { return NvRecordText(m_make, sizeof m_make); }
    std::string ChosenModel() const { return NvRecordText(m_model, sizeof m_model); }
    void ApplyEditedValues(CMachine& machine) const;
    NVMACHINEINFO info{};

private:
    char m_path[NVDG_TEXT_PATH];
    char m_make[NVDG_TEXT_SHORT];
    char m_model[NVDG_TEXT_SHORT];
    char m_version[NVDG_TEXT_SHORT];
    char m_port[NVDG_TEXT_PATH];
};

// The material dialog's record over buffers of its own, filled from a
// material and the folders the dialog shows its pictures from. Not
// copyable: the record points into the object.
class NvMaterialRecord {
public:
    NvMaterialRecord(const CMaterial& material, const std::string& imageFolder, const std::string& patternPath);
    NvMaterialRecord(const NvMaterialRecord&) = delete;
    NvMaterialRecord& operator=(const NvMaterialRecord&) = delete;
    std::string ChosenName() const { return NvRecordText(m_name, sizeof m_name); }
    std::string ChosenType() const { return NvRecordText(m_type, sizeof m_type); }
    NVMATERIALINFO info{};

private:
    char m_path[NVDG_TEXT_PATH];
    char m_folder[NVDG_TEXT_PATH];
    char m_pattern[NVDG_TEXT_PATH];
    char m_name[NVDG_TEXT_SHORT];
    char m_type[NVDG_TEXT_SHORT];
    char m_version[NVDG_TEXT_SHORT];
    char m_data[NVDG_TEXT_DATA];
};
