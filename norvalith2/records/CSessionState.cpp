#include "CSessionState.h"

#include "FileBytes.h"
#include "MaterialFiles.h"
#include "NvBytes.h"
#include "NvFile.h"
#include "NvKeptFiles.h"
#include "RecentList.h"

#include <algorithm>
#include <unistd.h>

namespace nv2 {

namespace {

constexpr std::size_t kStateLimit = 1u << 20;
constexpr std::size_t kMaxTextField = 32767;
const char kStateTitle[] = "Session File Damaged";
const char kStateNotReadTitle[] = "Session File Not Read";

void PutTextField(nv::CByteWriter& out, const std::string& text)
{
    const std::size_t n = std::min(text.size(), kMaxTextField);
    out.I16(static_cast<std::int16_t>(n));
    out.Bytes(text.data(), n);
}

bool GetTextField(nv::CByteReader& in, std::string& text)
{
    std::int16_t n = 0;
    if (!in.I16(n)) return false;
    if (n <= 0) {
        text.clear();
        return true;
    }
    const std::uint8_t* p = in.View(static_cast<std::size_t>(n));
    if (!p) return false;
    text.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    return true;
}

// A list: its count, then that many text fields. Entries beyond six are
// read past and dropped (clamped). False at the end of the bytes; the
// complete entries read so far are in list.
bool GetList(nv::CByteReader& in, std::vector<std::string>& list, bool& clamped)
{
    list.clear();
    std::int16_t count = 0;
    if (!in.I16(count)) return false;
    if (count < 0) {
        clamped = true;
        count = 0;
    }
    for (int i = 0; i < count; ++i) {
        std::string text;
        if (!GetTextField(in, text)) return false;
        if (list.size() < kMaxRecentFiles) list.push_back(std::move(text));
        else clamped = true;
    }
    return true;
}

void PutList(nv::CByteWriter& out, const std::vector<std::string>& list)
{
    std::vector<const std::string*> kept;
    for (const std::string& s : list)
        if (kept.size() < kMaxRecentFiles && s.size() <= kMaxTextField) kept.push_back(&s);
    out.I16(static_cast<std::int16_t>(kept.size()));
    for (const std::string* s : kept) PutTextField(out, *s);
}

}  // namespace

std::vector<std::uint8_t> CSessionState::Pack() const
{
    nv::CByteWriter out;
    CurrentParams.Pack(out);
    const std::size_t n = std::min(ParamSetName.size(), kMaxTextField);
    out.I16(static_cast<std::int16_t>(n));
    if (n > 0) {
        out.Bytes(ParamSetName.data(), n);
        out.Text(ParamSetDescription.Text());
    }
    PutList(out, RecentParams);
    PutList(out, RecentImages);
    PutTextField(out, ImageFolder);
    PutTextField(out, ParamFolder);
    std::uint8_t machine[MachineRecord::kSize];
    CurrentMachine.Pack(machine);
    out.Bytes(machine, sizeof machine);
    out.I16(SimulationOption);
    out.I16(TimeEstimateOption);
    out.I16(MaximizePower);
    out.I16(MinimizeMessages);
    return std::move(out.Buffer());
}

CFileReport CSessionState::Unpack(const std::uint8_t* data, std::size_t size, bool parametersOnly,
                                  const std::string& path, ParamsRecord* paramsRecord)
{
    nv::CByteReader in(data, size);
    bool clamped = false;
    bool complete = false;
    ParamsRecord dummy;
    ParamsRecord& taken = paramsRecord ? *paramsRecord : dummy;
    taken = ParamsRecord::Missing;

    // Each step commits what it read in full before the next one starts.
    do {
        ParameterRecord params;
        if (!params.Unpack(in)) break;
        // A value no window can show: the record is not taken. It has a
        // fixed size, so what follows it is still where it belongs.
        if (params.SinglesInRange()) {
            params.ClampToRanges();
            CurrentParams = params;
            taken = ParamsRecord::Taken;
        } else {
            taken = ParamsRecord::Refused;
        }

        std::int16_t n = 0;
        if (!in.I16(n)) break;
        if (n <= 0) {
            ParamSetName.clear();
        } else {
            const std::uint8_t* name = in.View(static_cast<std::size_t>(n));
            const std::uint8_t* description = in.View(ParamSetDescription.kSize);
            if (!name || !description) break;
            // The set's name and description belong to the record: taken
            // with it, or passed over with it.
            if (taken == ParamsRecord::Taken) {
                ParamSetName.assign(reinterpret_cast<const char*>(name), static_cast<std::size_t>(n));
                ParamSetDescription.Load(description);
            }
        }
        if (taken == ParamsRecord::Refused) ParamSetName.clear();
        if (parametersOnly) {
            complete = true;
            break;
        }

        std::vector<std::string> list;
        const bool paramsComplete = GetList(in, list, clamped);
        RecentParams = list;
        if (!paramsComplete) break;
        const bool imagesComplete = GetList(in, list, clamped);
        RecentImages = list;
        if (!imagesComplete) break;

        std::string folder;
        if (!GetTextField(in, folder)) break;
        ImageFolder = folder;
        if (!GetTextField(in, folder)) break;
        ParamFolder = folder;

        const std::uint8_t* machine = in.View(MachineRecord::kSize);
        if (!machine) break;
        MachineRecord m;
        m.Unpack(machine);
        const bool countsClamped = m.ClampCounts();
        if (!m.SinglesInRange()) break;
        clamped |= countsClamped;
        m.ClampValues();
        CurrentMachine = m;
        MachineDefined = -1;

        std::int16_t option = 0;
        if (!in.I16(option)) break;
        SimulationOption = option;
        if (!in.I16(option)) break;
        TimeEstimateOption = option;
        if (!in.I16(option)) break;
        MaximizePower = option;
        if (!in.I16(option)) break;
        MinimizeMessages = option;
        complete = true;
    } while (false);

    if (!complete)
        return {FileStatus::Damaged, kStateTitle,
                "The session file " + path + " is damaged.  Only the settings stored before the damage were read."};
    if (clamped)
        return {FileStatus::Clamped, kStateTitle,
                "The session file " + path + " holds more entries than a list or the machine can take.  "
                "The entries beyond the limits were left out."};
    return {};
}

std::vector<CFileReport> CSessionState::LoadSession(const CProgramFolders& folders, bool parametersOnly)
{
    // What saves killed midway in an earlier run left beside their files.
    folders.RemoveStaleTemporaries();
    std::vector<CFileReport> reports;
    const std::string path = folders.StateFile();
    std::vector<std::uint8_t> bytes;
    // Only the user's own file, reached through no link of another user's:
    // one of theirs at this name may lead to any file of the user's.
    const NvKeptFileRead read = NvReadKeptFile(path, kStateLimit, bytes);

    bool firstRun = false;
    bool firstRunParams = false;   // only the parameters (and their material) are the first run's
    if (read.status == NvKeptRead::Missing || read.status == NvKeptRead::Unreachable) {
        firstRun = true;
    } else if (read.status == NvKeptRead::Ok && bytes.empty()) {
        ::unlink(path.c_str());
        firstRun = true;
    } else if (read.status == NvKeptRead::NotOwn) {
        reports.push_back({FileStatus::Invalid, kStateNotReadTitle,
                           "The session file " + path + " was not read: " + read.why +
                               ".  The program starts as on its first run, and its exit puts a session file of "
                               "your own in its place."});
        firstRun = true;
    } else if (read.status != NvKeptRead::Ok) {
        reports.push_back({FileStatus::Damaged, kStateTitle,
                           "The session file " + path + " could not be read.  The program starts as on its first run."});
        firstRun = true;
    } else {
        ParamsRecord params = ParamsRecord::Missing;
        CFileReport r = Unpack(bytes.data(), bytes.size(), parametersOnly, path, &params);
        if (params == ParamsRecord::Missing) {
            r.text = "The session file " + path + " is damaged.  The program starts as on its first run.";
            firstRun = true;
        } else if (params == ParamsRecord::Refused) {
            reports.push_back({FileStatus::Damaged, kStateTitle,
                               "The session file " + path +
                                   " holds damaged processing parameters.  The first-run parameters are used "
                                   "instead; the other settings were read."});
            firstRunParams = true;
        }
        if (r.HasMessage()) reports.push_back(std::move(r));
    }

    if (firstRun || firstRunParams) {
        MaterialRecord material;
        ParameterRecord params;
        CFileReport r = ReadMaterialFile(folders.DefaultMaterialFile(), &material, &params);
        if (r.Ok()) {
            CurrentMaterial = material;
            CurrentParams = params;
        } else {
            reports.push_back(std::move(r));
        }
        ParamSetName.clear();
        // "Last Session" before the first exit takes only the default
        // material's records: the folders and a machine defined in this run
        // stay. So does what was read after a refused parameter record.
        if (firstRun && !parametersOnly) {
            ImageFolder = folders.SamplesFolder();
            ParamFolder = folders.DefaultParamFolder();
            MachineDefined = 0;
            folders.MakeDataFolders();   // so the first save of a set opens in PARAMS
        }
    } else {
        CFileReport r = ReloadMaterial(folders);
        if (!r.Ok()) reports.push_back(std::move(r));
    }
    CurrentParams.ResetLevels();
    return reports;
}

CFileReport CSessionState::SaveSession(const CProgramFolders& folders) const
{
    const std::string path = folders.StateFile();
    // The folders made where the walk allows them; the start has judged the
    // data folder (and runs only when it will do).
    folders.PrepareDataFolders();
    const std::vector<std::uint8_t> bytes = Pack();
    int error = 0;
    if (NvSaveKeptFile(path, bytes.data(), bytes.size(), error)) return {};
    return {FileStatus::WriteFailed, "Session Not Saved",
            "The session file " + path + " could not be written: " + NvWriteFailureText(error) +
                ".  The file of the previous session is kept."};
}

CFileReport CSessionState::SelectMaterial(const CProgramFolders& folders, const std::string& stem)
{
    MaterialRecord material;
    ParameterRecord params;
    CFileReport r = ReadMaterialFile(folders.MaterialDataFile(stem), &material, &params);
    if (!r.Ok()) return r;
    CurrentMaterial = material;
    CurrentParams = params;
    CurrentParams.MaterialCode = stem;
    ParamSetName.clear();
    return r;
}

CFileReport CSessionState::ReloadMaterial(const CProgramFolders& folders)
{
    CurrentParams.MaterialCode = CurrentParams.MaterialCode.Trimmed();
    return ReadMaterialFile(folders.MaterialDataFile(CurrentParams.MaterialCode.Trimmed()), &CurrentMaterial,
                            nullptr);
}

}  // namespace nv2
