// The machine library files: the shipped default library NVdefult.mch
// (only read) and the user's current library NVcurrnt.mch (rewritten when a
// machine window is confirmed). Both hold an Integer count N, a 10-character
// signature ("NV Default" / "NV Current", never compared) and N packed
// MachineRecords: 12 + 110 N bytes.
//
// A MachineLibrary is the in-memory copy a machine window edits; each window
// owns its own.
#pragma once

#include "CFileReport.h"
#include "CFixedText.h"
#include "CRangeArray.h"
#include "MachineRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nv2 {

struct MachineLibraryEntry {
    CFixedText<20> Name;                        // as stored, padding included
    float LaserWatts = 0.0f;
    std::int16_t LensCount = 0;
    CRangeArray<float, 1, 10> LensSpots;
    float MaxSpeed = 0.0f;
    float TurnTime = 0.0f;
    std::int16_t DpiCount = 0;
    CRangeArray<std::int16_t, 1, 10> Dpis;
    float AlwaysUseLens = 0.0f;
    std::int16_t AlwaysUseDpi = 0;

    bool operator==(const MachineLibraryEntry&) const = default;
};

struct MachineLibrary {
    std::vector<MachineLibraryEntry> Entries;

    int MachineCount() const { return static_cast<int>(Entries.size()); }
    // Entry i, 1-based; std::out_of_range outside 1..MachineCount().
    MachineLibraryEntry& Entry(int i);
    const MachineLibraryEntry& Entry(int i) const;
};

constexpr std::size_t kMachineFileHeaderSize = 12;
constexpr char kCurrentMachineSignature[] = "NV Current";
constexpr char kDefaultMachineSignature[] = "NV Default";

// Entry i as a record: MachineIndex = i, LensIndex = DpiIndex = -1, the
// lenses and resolutions up to their counts (the elements beyond are 0).
MachineRecord PackLibraryEntry(const MachineLibrary& library, int i);
// The record's fields into entry i; the entry's lenses and resolutions
// beyond the record's counts stay as they were.
void UnpackLibraryEntry(const MachineRecord& record, MachineLibrary& library, int i);

// The whole file into the library. A missing file leaves the library as it
// was, and so does a file with a machine whose Singles are not within their
// ranges (MachineRecord::SinglesInRange); a file shorter than its count
// promises gives the complete records; a record with more lenses or
// resolutions than its arrays hold is clamped. Each of these comes with a
// message.
CFileReport ReadMachineFile(MachineLibrary& library, const std::string& path);
// ReadMachineFile for the user's current library, a file the program keeps:
// only the user's own file, reached through no link of another user's
// (NvReadKeptFile); another user's file or link at its name is not read,
// and said.
CFileReport ReadCurrentMachineFile(MachineLibrary& library, const std::string& path);
CFileReport ParseMachineFile(const std::uint8_t* data, std::size_t size, const std::string& path,
                             MachineLibrary& library);

// Replaces entry k (1-based) by record k of the default library file; a
// file with fewer than k records, or a library with fewer than k entries,
// changes nothing.
CFileReport ReadDefaultMachine(MachineLibrary& library, int k, const std::string& path);

// Writes the library as the current machine file (signature "NV Current"),
// replacing the old file only when the new one is complete, as a file of
// the user's alone (NvSaveKeptFile: another user's file or link at its
// name is replaced, never followed), then empties the library. With k > 0 (the first-run window) record k is written with
// the given watts while the entry keeps its own. On failure the library and
// the old file stay and the report says so.
CFileReport WriteCurrentMachineFile(MachineLibrary& library, const std::string& path, int k = 0, float watts = 0.0f);
std::vector<std::uint8_t> BuildMachineFile(const MachineLibrary& library, const char* signature, int k = 0,
                                           float watts = 0.0f);

}  // namespace nv2
