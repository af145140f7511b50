// Parameter-set files (.prm, 227 bytes): the signature "NORVALITH", a
// 100-character description and one packed ParameterRecord at offset 109;
// and what loading and saving a set does to the session's records and its
// recent list. The dialogs, message boxes and menus are the windows' part:
// they show the reports and rebuild their menus from RecentParams.
#pragma once

#include "CFileReport.h"
#include "CFixedText.h"
#include "CProgramFolders.h"
#include "CSessionState.h"
#include "ParameterRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nv2 {

// A .prm file's bytes: at least 227 (more are ignored), the signature
// compared without regard to case, every Single of the record within its
// range (ParameterRecord::SinglesInRange). False, outputs unchanged,
// otherwise. Whole numbers outside their ranges are brought into them;
// given a list, the values changed are added to it.
bool ParseParameterSetFile(const std::uint8_t* data, std::size_t size, CFixedText<100>& description,
                           ParameterRecord& params, ClampedValues* clamped = nullptr);
std::vector<std::uint8_t> BuildParameterSetFile(const CFixedText<100>& description, const ParameterRecord& params);

// The set's name: the lower-case file name, cut before its first "."
// (MyWood.Prm gives "mywood", a.b.prm gives "a").
std::string ParamSetNameOf(const std::string& path);

struct CParamSetLoad {
    int result = 0;               // 0 loaded, -1 not loaded
    bool rebuildMenu = false;     // the recent list changed or lost an entry: rebuild the menu
    // The message for a set that was not loaded, or for a loaded set whose
    // values had to be brought into their ranges (status Clamped, listing them).
    CFileReport report;
    CFileReport materialReport;   // the message when the set's material could not be read
};

// Loads a set: name, path, folder and description of the set, its record
// into CurrentParams with the grey levels reset to -1, the path into the
// recent list (an entry already listed is not moved), then the material
// record named by its MaterialCode. A missing or empty file, a folder, a
// file that is not a parameter set (wrong signature, fewer than 227 bytes,
// a damaged value in its record) and an unreachable disk each leave the
// state as it was and come back as a report with the system's message; the
// first also asks for a rebuilt menu. A set with whole numbers outside
// their ranges loads with them brought in, and its report lists them.
// The caller then closes the material picture, fits the set to the machine
// and shows the material status.
CParamSetLoad LoadParameterSet(CSessionState& state, const CProgramFolders& folders, const std::string& path);

// Saves CurrentParams and ParamSetDescription as the set at path, replacing
// an existing file only when the new one is complete. On success the set's
// name, path and folder become the session's and the path joins the recent
// list; on failure nothing changes and the report says so.
CFileReport WriteParameterSet(CSessionState& state, const std::string& path);

}  // namespace nv2
