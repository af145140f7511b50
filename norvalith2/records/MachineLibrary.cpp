/*
 * Turns machine library files into an editable MachineLibrary and back. The file readers fetch the
 * bytes and ParseMachineFile checks them record by record, with UnpackLibraryEntry filling each
 * entry; BuildMachineFile goes the other way through PackLibraryEntry. Machines are numbered from
 * 1 throughout, and record i starts at byte 12 + (i - 1) * 110. A library must be read again after
 * a successful WriteCurrentMachineFile, because that call empties it.
 */
#include "MachineLibrary.h"

#include "FileBytes.h"
#include "NvBytes.h"
#include "NvFile.h"
#include "NvKeptFiles.h"

#include <algorithm>
#include <stdexcept>

namespace nv2 {

namespace {

// The largest file a 16-bit count can describe: 12 + 32767 * 110 = 3604382 bytes.
constexpr std::size_t kMachineFileLimit = kMachineFileHeaderSize + 32767 * MachineRecord::kSize;
const char kMachineTitle[] = "Machine File Damaged";

}  // namespace

MachineLibraryEntry& MachineLibrary::Entry(int i)
{
    // Checked before the cast below, where i = 0 would turn into a huge unsigned index.
    if (i < 1 || i > MachineCount()) throw std::out_of_range("no such machine in the library");
    return Entries[static_cast<std::size_t>(i - 1)];
}

const MachineLibraryEntry& MachineLibrary::Entry(int i) const
{
    if (i < 1 || i > MachineCount()) throw std::out_of_range("no such machine in the library");
    return Entries[static_cast<std::size_t>(i - 1)];
}

MachineRecord PackLibraryEntry(const MachineLibrary& library, int i)
{
    const MachineLibraryEntry& e = library.Entry(i);
    MachineRecord r;
    r.MachineName = e.Name;
    r.MachineIndex = static_cast<std::int16_t>(i);
    r.LaserWatts = e.LaserWatts;
    r.LensCount = e.LensCount;
    r.MaxSpeed = e.MaxSpeed;
    r.TurnTime = e.TurnTime;
    r.DpiCount = e.DpiCount;
    r.AlwaysUseLens = e.AlwaysUseLens;
    r.AlwaysUseDpi = e.AlwaysUseDpi;
    // Only the loop bounds are clamped, which keeps the 1-based subscripts within 1..10; the
    // record carries the entry's own counts.
    const int lenses = std::clamp<int>(e.LensCount, 0, MachineRecord::kMaxLenses);
    const int dpis = std::clamp<int>(e.DpiCount, 0, MachineRecord::kMaxDpis);
    for (int j = 1; j <= lenses; ++j) r.LensSpots(j) = e.LensSpots(j);
    for (int j = 1; j <= dpis; ++j) r.Dpis(j) = e.Dpis(j);
    r.LensIndex = -1;
    r.DpiIndex = -1;
    return r;
}

void UnpackLibraryEntry(const MachineRecord& r, MachineLibrary& library, int i)
{
    MachineLibraryEntry& e = library.Entry(i);
    e.Name = r.MachineName;
    e.LaserWatts = r.LaserWatts;
    // The clamped count is what the entry stores, so the copying loops below can use it directly
    // as their bound.
    e.LensCount = static_cast<std::int16_t>(std::clamp<int>(r.LensCount, 0, MachineRecord::kMaxLenses));
    e.MaxSpeed = r.MaxSpeed;
    e.TurnTime = r.TurnTime;
    e.DpiCount = static_cast<std::int16_t>(std::clamp<int>(r.DpiCount, 0, MachineRecord::kMaxDpis));
    e.AlwaysUseLens = r.AlwaysUseLens;
    e.AlwaysUseDpi = r.AlwaysUseDpi;
    for (int j = 1; j <= e.LensCount; ++j) e.LensSpots(j) = r.LensSpots(j);
    for (int j = 1; j <= e.DpiCount; ++j) e.Dpis(j) = r.Dpis(j);
}

CFileReport ParseMachineFile(const std::uint8_t* data, std::size_t size, const std::string& path,
                             MachineLibrary& library)
{
    if (size < kMachineFileHeaderSize)
        return {FileStatus::Damaged, kMachineTitle,
                "The machine file " + path + " is damaged.  No machine could be read from it."};
    int count = nv::GetI16(data);
    if (count < 0)
        return {FileStatus::Damaged, kMachineTitle,
                "The machine file " + path + " is damaged.  No machine could be read from it."};
    bool damaged = false, clamped = false;
    // Counts complete records only. With a stored count of 5 and 300 bytes, (300 - 12) / 110 gives
    // 2, so two machines are read and the file is reported as damaged. Bytes beyond the stored
    // count are ignored.
    const std::size_t present = (size - kMachineFileHeaderSize) / MachineRecord::kSize;
    if (static_cast<std::size_t>(count) > present) {
        count = static_cast<int>(present);
        damaged = true;
    }
    // Built apart from the caller's library, so a record refused halfway through the loop leaves
    // that library untouched.
    MachineLibrary lib;
    lib.Entries.resize(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        MachineRecord r;
        r.Unpack(data + kMachineFileHeaderSize + static_cast<std::size_t>(i - 1) * MachineRecord::kSize);
        // The counts come first because ClampValues measures the lens and resolution indexes
        // against them. The |= remembers a clamped record while later ones pass unchanged.
        clamped |= r.ClampCounts();
        // A value no machine can have: the file is damaged, none is taken.
        if (!r.SinglesInRange())
            return {FileStatus::Damaged, kMachineTitle,
                    "The machine file " + path + " is damaged.  No machine could be read from it."};
        r.ClampValues();
        UnpackLibraryEntry(r, lib, i);
    }
    library = std::move(lib);
    // Shortness is reported ahead of clamping: a file with both gets only this message, though the
    // library has been replaced in either case.
    if (damaged)
        return {FileStatus::Damaged, kMachineTitle,
                "The machine file " + path + " is shorter than its machine count says.  Only its " +
                    std::to_string(count) + " complete machines were read."};
    if (clamped)
        return {FileStatus::Clamped, kMachineTitle,
                "The machine file " + path + " lists more lenses or resolutions for a machine than it can hold.  "
                "Only the first 10 of each were read."};
    return {};
}

CFileReport ReadMachineFile(MachineLibrary& library, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    const ReadStatus rs = ReadFileBytes(path, kMachineFileLimit, bytes);
    if (rs == ReadStatus::Ok) return ParseMachineFile(bytes.data(), bytes.size(), path, library);
    if (rs == ReadStatus::TooLarge)
        return {FileStatus::Damaged, kMachineTitle, "The machine file " + path + " is too large to be a machine file."};
    // Missing, Unreachable and Error all end here as FileStatus::Missing, the status
    // ReadDefaultMachine tests to stop early.
    return {FileStatus::Missing, "Machine File Not Available", "The machine file " + path + " could not be read."};
}

CFileReport ReadCurrentMachineFile(MachineLibrary& library, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    // Unlike ReadMachineFile, this goes through NvReadKeptFile, which can also answer NotOwn with
    // a reason for the message. The library changes only if the bytes reach ParseMachineFile.
    const NvKeptFileRead read = NvReadKeptFile(path, kMachineFileLimit, bytes);
    switch (read.status) {
    case NvKeptRead::Ok: return ParseMachineFile(bytes.data(), bytes.size(), path, library);
    case NvKeptRead::TooLarge:
        return {FileStatus::Damaged, kMachineTitle, "The machine file " + path + " is too large to be a machine file."};
    case NvKeptRead::NotOwn:
        return {FileStatus::Invalid, "Machine File Not Read",
                "The machine file " + path + " was not read: " + read.why +
                    ".  The machines you confirm next are kept in a machine file of your own in its place."};
    default:
        return {FileStatus::Missing, "Machine File Not Available", "The machine file " + path + " could not be read."};
    }
}

CFileReport ReadDefaultMachine(MachineLibrary& library, int k, const std::string& path)
{
    MachineLibrary file;
    CFileReport r = ReadMachineFile(file, path);
    if (r.status == FileStatus::Missing) return r;
    // A damaged or clamped file still gets this far, and its record k is used if it was read. A
    // refused file left the local library empty, so its count of 0 fails the test and nothing is
    // replaced.
    if (k >= 1 && k <= file.MachineCount() && k <= library.MachineCount()) {
        // Packing and unpacking copies the fields through a record. If the default has 3 lenses
        // and the old entry had 5, the count becomes 3 while spots 4 and 5 keep their old values.
        UnpackLibraryEntry(PackLibraryEntry(file, k), library, k);
    }
    return r;
}

std::vector<std::uint8_t> BuildMachineFile(const MachineLibrary& library, const char* signature, int k, float watts)
{
    // The count is stored in 16 bits, so entries after 32767 are left out of both the count and
    // the buffer.
    const int count = std::min(library.MachineCount(), 32767);
    std::vector<std::uint8_t> out(kMachineFileHeaderSize + static_cast<std::size_t>(count) * MachineRecord::kSize);
    nv::PutI16(out.data(), static_cast<std::int16_t>(count));
    // The signature fills bytes 2 to 11, between the count and the first record.
    CFixedText<10>(signature).Store(out.data() + 2);
    for (int i = 1; i <= count; ++i) {
        MachineRecord r = PackLibraryEntry(library, i);
        // Changes the packed copy only, so the library keeps its own watts. Since i starts at 1,
        // the default k = 0 matches no record.
        if (i == k) r.LaserWatts = watts;
        r.Pack(out.data() + kMachineFileHeaderSize + static_cast<std::size_t>(i - 1) * MachineRecord::kSize);
    }
    return out;
}

CFileReport WriteCurrentMachineFile(MachineLibrary& library, const std::string& path, int k, float watts)
{
    const std::vector<std::uint8_t> bytes = BuildMachineFile(library, kCurrentMachineSignature, k, watts);
    int error = 0;
    if (!NvSaveKeptFile(path, bytes.data(), bytes.size(), error))
        return {FileStatus::WriteFailed, "Machine File Not Saved",
                "The machine file " + path + " could not be written: " + NvWriteFailureText(error) +
                    ".  The machines stored before are kept."};
    // Reached only after a successful save; a failed one returns above with the edits still in
    // memory. Writing again without a fresh read would store a file with a count of 0.
    library.Entries.clear();
    return {};
}

}  // namespace nv2
