/*
 * Reads and writes parameter-set files and carries the result into the session. Loading probes the
 * path, reads the bytes and parses them into local variables; the session is touched only after
 * all of that has succeeded, and the material is reloaded last. Saving builds the bytes from the
 * session, writes them, and only then takes over the new name and path. Failures come back as
 * reports with a status, a title and a text, and nothing is displayed here.
 */
#include "ParameterSetFiles.h"

#include "FileBytes.h"
#include "NvFile.h"
#include "NvPrmLayout.h"
#include "RecentList.h"

#include <cstring>

namespace nv2 {

namespace L = nv::prm;

namespace {

// Changes only A to Z and does not depend on the locale, so other bytes, such as those of accented
// letters, stay as they are.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

CFileReport NoLongerExists(const std::string& path)
{
    return {FileStatus::Missing, "Selected Parameter Set File No Longer Exists",
            "The File " + path + " does not exist.  Select a different Parameter Set."};
}

CFileReport InvalidFile(const std::string& path)
{
    return {FileStatus::Invalid, "Invalid Parameter File",
            "The File " + path + " is not a valid NORVALITH parameter file."};
}

CFileReport FolderNotSet(const std::string& path)
{
    return {FileStatus::Invalid, "Not a Parameter Set File",
            "The name " + path + " is that of a folder, not of a parameter set file.  Select a different Parameter Set."};
}

// Adds one line for each changed value, for example "Brightness:  140  ->  100", in the order the
// clamping listed them.
CFileReport ValuesBroughtIn(const std::string& path, const ClampedValues& values)
{
    std::string text = "The File " + path +
                       " holds values outside the ranges Norvalith allows.  They have been brought into those "
                       "ranges:\r\n";
    for (const ClampedValue& v : values) text += "\r\n     " + v.name + ":  " + v.stored + "  ->  " + v.taken;
    return {FileStatus::Clamped, "Parameter Values Out of Range", std::move(text)};
}

CFileReport DiskNotAvailable(const std::string& path)
{
    return {FileStatus::Unreachable, "Disk Not Available",
            "The Disk for the file " + path +
                " is unavailable at this time. It is possibly a networked or removable disk).  Select a different "
                "Parameter Set."};
}

}  // namespace

bool ParseParameterSetFile(const std::uint8_t* data, std::size_t size, CFixedText<100>& description,
                           ParameterRecord& params, ClampedValues* clamped)
{
    // Must come first: the signature, description and record are all read at fixed offsets without
    // further length checks.
    if (size < L::kFileSize) return false;
    for (std::size_t i = 0; i < L::kSignatureSize; ++i)
        if (LowerAscii(static_cast<char>(data[i])) != LowerAscii(L::kSignature[i])) return false;
    // A record with a Single no window can show (a NaN, an infinity, a
    // negative or huge value) is damaged: the file is refused.
    ParameterRecord read;
    // The record is read into a local copy, so the caller's params keep their values if the next
    // check fails.
    read.Unpack(data + L::kRecordOffset);
    if (!read.SinglesInRange()) return false;
    // Runs after the last check that can refuse the file, so the caller's list gets no entries
    // from a refused one.
    read.ClampToRanges(clamped);
    description.Load(data + L::kDescriptionOffset);
    params = read;
    return true;
}

std::vector<std::uint8_t> BuildParameterSetFile(const CFixedText<100>& description, const ParameterRecord& params)
{
    // The three parts fill the file exactly: 9 bytes of signature, 100 of description and 118 of
    // record make 227.
    std::vector<std::uint8_t> out(L::kFileSize);
    std::memcpy(out.data(), L::kSignature, L::kSignatureSize);
    description.Store(out.data() + L::kDescriptionOffset);
    params.Pack(out.data() + L::kRecordOffset);
    return out;
}

std::string ParamSetNameOf(const std::string& path)
{
    std::string name = FileOfPath(path);
    // Without a "." find returns npos and the whole name is kept; a name that begins with "."
    // gives an empty one.
    name = name.substr(0, name.find('.'));
    for (char& c : name) c = LowerAscii(c);
    return name;
}

CParamSetLoad LoadParameterSet(CSessionState& state, const CProgramFolders& folders, const std::string& path)
{
    CParamSetLoad out;
    const FileProbe probe = ProbeFile(path);
    if (probe == FileProbe::Missing || probe == FileProbe::Empty) {
        out.result = -1;
        // The list itself is not changed here; the flag asks the caller to rebuild the menu, since
        // the path may be one of its entries.
        out.rebuildMenu = true;
        out.report = NoLongerExists(path);
        return out;
    }
    if (IsFolder(path)) {
        out.result = -1;
        out.report = FolderNotSet(path);
        return out;
    }
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    // Reads no more than the 227 bytes that count, however long the file is. A shorter file is
    // turned down by the size check in the parser and reported as invalid, not as an unavailable
    // disk.
    if (probe == FileProbe::Unreachable || ReadFilePrefix(path, L::kFileSize, bytes, size) != ReadStatus::Ok) {
        out.result = -1;
        out.report = DiskNotAvailable(path);
        return out;
    }
    CFixedText<100> description;
    ParameterRecord params;
    ClampedValues clamped;
    if (!ParseParameterSetFile(bytes.data(), bytes.size(), description, params, &clamped)) {
        out.result = -1;
        out.report = InvalidFile(path);
        return out;
    }

    // Nothing from here on makes the load fail, so the session's fields change together.
    state.ParamSetName = ParamSetNameOf(path);
    state.ParamSetPath = path;
    state.ParamFolder = FolderOfPath(path);
    state.ParamSetDescription = description;
    state.CurrentParams = params;
    state.CurrentParams.ResetLevels();
    // Grey levels are never listed, so a set in which only they were out of range loads without a
    // report; they have just been reset anyway.
    if (!clamped.empty()) out.report = ValuesBroughtIn(path, clamped);
    out.rebuildMenu = AddRecentPath(state.RecentParams, path);
    // Has to follow the assignment of CurrentParams, whose MaterialCode names the material to
    // read. If that fails the set stays loaded and result stays 0, with the message in
    // materialReport.
    CFileReport material = state.ReloadMaterial(folders);
    if (!material.Ok()) out.materialReport = std::move(material);
    return out;
}

CFileReport WriteParameterSet(CSessionState& state, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = BuildParameterSetFile(state.ParamSetDescription, state.CurrentParams);
    int error = 0;
    // The session is updated only below this return, so a failed write leaves its name, path and
    // recent list alone.
    if (!NvWriteFileAtomic(path, bytes.data(), bytes.size(), error))
        return {FileStatus::WriteFailed, "Parameter Set Not Saved",
                "The File " + path + " could not be written: " + NvWriteFailureText(error) +
                    ".  Any earlier file of that name is kept."};
    state.ParamSetName = ParamSetNameOf(path);
    state.ParamSetPath = path;
    state.ParamFolder = FolderOfPath(path);
    AddRecentPath(state.RecentParams, path);
    return {};
}

}  // namespace nv2
