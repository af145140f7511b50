// The program-wide records and the session state version 2 keeps from one
// run to the next in NORVALTH.INI (a binary file despite its name):
//
//   0    118  CurrentParams (packed ParameterRecord)
//   118  2    n, the length of ParamSetName
//   120  n    ParamSetName, and 100 bytes of ParamSetDescription, only when n > 0
//   then      RecentParamCount and that many text fields (Integer length + bytes)
//   then      RecentImageCount and that many text fields
//   then      ImageFolder, ParamFolder as text fields
//   then 110  CurrentMachine (packed MachineRecord)
//   then 8    SimulationOption, TimeEstimateOption, MaximizePower, MinimizeMessages
//
// With no parameter set and empty lists and folders the file is 246 bytes.
//
// Texts: the records' fixed texts and the description are code page 1252
// bytes; the paths (recent files, folders, ParamSetName taken from a file
// name) are the file system's own bytes, kept as they are so every path
// still opens.
#pragma once

#include "CFileReport.h"
#include "CFixedText.h"
#include "CProgramFolders.h"
#include "MachineRecord.h"
#include "MaterialRecord.h"
#include "ParameterRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nv2 {

class CSessionState {
public:
    static constexpr std::size_t kEmptyFileSize = 246;

    ParameterRecord CurrentParams;
    MaterialRecord CurrentMaterial;             // not stored: reread from MaterialCode's data file
    MachineRecord CurrentMachine;
    std::string ParamSetName;                   // lower-case file name without extension; "" = none
    std::string ParamSetPath;                   // not stored
    CFixedText<100> ParamSetDescription;
    std::vector<std::string> RecentParams;      // newest first, at most 6
    std::vector<std::string> RecentImages;      // newest first, at most 6
    std::string ImageFolder;                    // with a trailing '/'
    std::string ParamFolder;                    // with a trailing '/'
    std::int16_t SimulationOption = 0;
    std::int16_t TimeEstimateOption = 0;
    std::int16_t MaximizePower = 0;
    std::int16_t MinimizeMessages = 0;
    std::int16_t MachineDefined = 0;            // -1 once a machine is known; not stored

    // Reads the state file. parametersOnly (the "Last Session" commands)
    // reads only the parameter record, the set name and the description and
    // leaves lists, folders, machine and options alone. A missing or empty
    // file is a first run: the records of MATERIAL/cherry.dat, and unless
    // parametersOnly the SAMPLES and PARAMS folders with no machine defined.
    // Then the material record named by MaterialCode is reread and the grey
    // levels are reset to -1. A damaged file is read up to the damage;
    // lists above six entries keep their first six. A damaged parameter
    // record alone gives the first run's parameters and material, and
    // everything else is read from the file. Every problem comes back as a
    // report with a message. Only the user's own file is read, reached
    // through no link of another user's (NvReadKeptFile): another user's
    // file or link at its name is a first run, and said.
    std::vector<CFileReport> LoadSession(const CProgramFolders& folders, bool parametersOnly);
    // Writes the whole state, replacing the old file only when complete,
    // as a file of the user's alone (NvSaveKeptFile: behind the user's own
    // link where one leads to their file, else in place of whatever lies at
    // its name). The start has judged the data folder
    // (CProgramFolders::PrepareDataFolders) and runs only where it will do.
    CFileReport SaveSession(const CProgramFolders& folders) const;

    // The file's bytes for this state.
    std::vector<std::uint8_t> Pack() const;
    // What became of the parameter record at the head of a state file.
    enum class ParamsRecord {
        Missing,   // the file is too short to hold it
        Taken,     // read into CurrentParams
        Refused,   // there, but a Single in it is outside its range: not taken
    };

    // Reads a state file's bytes into this state, field by field up to any
    // damage (a file cut short, or a machine record with a Single outside
    // its range, which is not taken); what was read before the damage stays.
    // A parameter record with such a Single is passed over alone: it is not
    // taken, nor the set name stored with it (ParamSetName is cleared), and
    // the rest of the file is read as usual. MachineDefined becomes -1 only
    // when the machine record was read. Returns Ok, Clamped or Damaged (with
    // the message for path); params tells what became of the parameter
    // record.
    CFileReport Unpack(const std::uint8_t* data, std::size_t size, bool parametersOnly, const std::string& path,
                       ParamsRecord* params = nullptr);

    // A material chosen from the catalogue: both records from its data file,
    // MaterialCode = stem, no parameter set. Nothing changes when the file
    // cannot be used.
    CFileReport SelectMaterial(const CProgramFolders& folders, const std::string& stem);
    // Rereads CurrentMaterial from the data file named by MaterialCode (after
    // trimming the code, stored back padded). Kept when the file cannot be used.
    CFileReport ReloadMaterial(const CProgramFolders& folders);
};

}  // namespace nv2
