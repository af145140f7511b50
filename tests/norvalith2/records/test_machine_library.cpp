// Machine library files: layout, reading, writing and hostile files.
#include "MachineLibrary.h"
#include "NvBytes.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

using namespace nv2;
using namespace nv2test;

namespace {

// Builds a library in which the three machines differ in every value the tests look at. Machine i
// gets i lenses and i + 1 resolutions, so machine 1 has 1 and 2, and machine 3 has 3 and 4. A
// reader that mixed up records or the two counts would show at once.
MachineLibrary ThreeMachines()
{
    MachineLibrary lib;
    const char* names[] = {"Small 25", "Middle 40", "Big 100"};
    const float watts[] = {25.0f, 40.0f, 100.0f};
    // The entries must exist before Entry(i) is used below, because Entry throws std::out_of_range
    // for a number the list does not hold.
    lib.Entries.resize(3);
    for (int i = 1; i <= 3; ++i) {
        MachineRecord r = SampleMachine(names[i - 1]);
        r.LaserWatts = watts[i - 1];
        r.LensCount = static_cast<std::int16_t>(i);
        r.DpiCount = static_cast<std::int16_t>(i + 1);
        UnpackLibraryEntry(r, lib, i);
        // Set after the unpacking, so that the record's own value cannot replace it. No machine
        // here has more than 3 lenses, so slot 10 is past every count.
        lib.Entry(i).LensSpots(10) = 9.9f;          // beyond the count: never written
    }
    return lib;
}

}  // namespace

TEST(V2MachineLibrary, TheCurrentFileHoldsNRecordsAfterItsHeader)
{
    CTempDir dir;
    MachineLibrary lib = ThreeMachines();
    // Taken before the write, since a successful write empties lib and nothing would be left to
    // compare the file with.
    const MachineLibrary copy = lib;
    ASSERT_TRUE(WriteCurrentMachineFile(lib, dir.File("NVcurrnt.mch")).Ok());
    EXPECT_TRUE(lib.Entries.empty()) << "the writer discards the library";

    const std::vector<std::uint8_t> b = ReadAll(dir.File("NVcurrnt.mch"));
    // A 2-byte count and a 10-byte signature make the 12-byte header, and each record takes 110
    // bytes, which gives 342 bytes for three machines.
    ASSERT_EQ(b.size(), 12u + 110u * 3);
    EXPECT_EQ(nv::GetI16(b.data()), 3);
    EXPECT_EQ(std::string(b.begin() + 2, b.begin() + 12), "NV Current");
    for (int i = 1; i <= 3; ++i) {
        // Machines count from 1 but records from 0, so machine 2 starts at 12 + 110 * 1 = 122.
        const std::uint8_t* rec = b.data() + 12 + 110 * (i - 1);
        EXPECT_EQ(nv::GetI16(rec + 22), i) << "MachineIndex";
        EXPECT_EQ(nv::GetI16(rec + 100), -1) << "LensIndex";
        EXPECT_EQ(nv::GetI16(rec + 102), -1) << "DpiIndex";
        // The file side is always 20 characters long, so this holds only if Text() gives the name
        // with its padding.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec), 20), copy.Entry(i).Name.Text());
    }
    // Lenses and resolutions beyond the counts are not carried.
    EXPECT_EQ(nv::GetF32(b.data() + 12 + 30 + 36), 0.0f);

    // Reading it back gives every field the library keeps.
    MachineLibrary back;
    EXPECT_TRUE(ReadMachineFile(back, dir.File("NVcurrnt.mch")).Ok());
    ASSERT_EQ(back.MachineCount(), 3);
    for (int i = 1; i <= 3; ++i) {
        const MachineLibraryEntry& a = copy.Entry(i);
        const MachineLibraryEntry& e = back.Entry(i);
        EXPECT_EQ(e.Name, a.Name);
        EXPECT_EQ(e.LaserWatts, a.LaserWatts);
        EXPECT_EQ(e.LensCount, a.LensCount);
        EXPECT_EQ(e.DpiCount, a.DpiCount);
        // The loops stop at the counts because slot 10 of the copy holds the 9.9 that was never
        // written to the file.
        for (int j = 1; j <= a.LensCount; ++j) EXPECT_EQ(e.LensSpots(j), a.LensSpots(j));
        for (int j = 1; j <= a.DpiCount; ++j) EXPECT_EQ(e.Dpis(j), a.Dpis(j));
        EXPECT_EQ(e.MaxSpeed, a.MaxSpeed);
        EXPECT_EQ(e.TurnTime, a.TurnTime);
        EXPECT_EQ(e.AlwaysUseLens, a.AlwaysUseLens);
        EXPECT_EQ(e.AlwaysUseDpi, a.AlwaysUseDpi);
    }
}

TEST(V2MachineLibrary, RewritingWithFewerMachinesLeavesExactlyTheNewOnes)
{
    CTempDir dir;
    MachineLibrary lib = ThreeMachines();
    WriteCurrentMachineFile(lib, dir.File("NVcurrnt.mch"));
    MachineLibrary one = ThreeMachines();
    one.Entries.resize(1);
    ASSERT_TRUE(WriteCurrentMachineFile(one, dir.File("NVcurrnt.mch")).Ok());
    // One header and one record, 12 + 110. The first write left 342 bytes, so a writer that did
    // not shorten the file would fail here.
    EXPECT_EQ(ReadAll(dir.File("NVcurrnt.mch")).size(), 122u);
}

TEST(V2MachineLibrary, AnySignatureReadsTheSame)
{
    const MachineLibrary lib = ThreeMachines();
    std::vector<std::uint8_t> def = BuildMachineFile(lib, kDefaultMachineSignature);
    std::vector<std::uint8_t> other = def;
    // Bytes 2 to 11 are the signature. The count in bytes 0 and 1 stays as it was, so the two
    // buffers differ in nothing else.
    std::memcpy(other.data() + 2, "XXXXXXXXXX", 10);
    MachineLibrary a, b;
    EXPECT_TRUE(ParseMachineFile(def.data(), def.size(), "a", a).Ok());
    EXPECT_TRUE(ParseMachineFile(other.data(), other.size(), "b", b).Ok());
    EXPECT_EQ(a.Entries, b.Entries);
    EXPECT_EQ(std::string(def.begin() + 2, def.begin() + 12), "NV Default");
}

TEST(V2MachineLibrary, TheFirstRunWindowWritesTheTypedWattsForItsMachineOnly)
{
    CTempDir dir;
    MachineLibrary lib = ThreeMachines();
    // The last two arguments name a machine, counted from 1, and the watts to store for it in
    // place of the library's value.
    ASSERT_TRUE(WriteCurrentMachineFile(lib, dir.File("NVcurrnt.mch"), 2, 35.5f).Ok());
    const std::vector<std::uint8_t> b = ReadAll(dir.File("NVcurrnt.mch"));
    // The watts are a float at byte 24 of a record, so the three are read at bytes 36, 146 and
    // 256. Only the middle one changes, from 40 to 35.5.
    EXPECT_EQ(nv::GetF32(b.data() + 12 + 24), 25.0f);
    EXPECT_EQ(nv::GetF32(b.data() + 12 + 110 + 24), 35.5f);
    EXPECT_EQ(nv::GetF32(b.data() + 12 + 220 + 24), 100.0f);
}

TEST(V2MachineLibrary, RestoringOneDefaultMachineChangesOnlyThatEntry)
{
    CTempDir dir;
    const MachineLibrary defaults = ThreeMachines();
    WriteAll(dir.File("NVdefult.mch"), BuildMachineFile(defaults, kDefaultMachineSignature));

    MachineLibrary edited = ThreeMachines();
    // Every entry gets a name and watts that no default has, so an entry restored by mistake can
    // be told from one left alone.
    for (MachineLibraryEntry& e : edited.Entries) {
        e.Name = "Edited";
        e.LaserWatts = 7.0f;
    }
    const MachineLibrary before = edited;
    EXPECT_TRUE(ReadDefaultMachine(edited, 2, dir.File("NVdefult.mch")).Ok());
    EXPECT_EQ(edited.Entry(1), before.Entry(1));
    // Both sides hold 9.9 in lens slot 10 while the file holds 0 there, so this passes only if
    // reading leaves slots past the count alone or the comparison skips them.
    EXPECT_EQ(edited.Entry(2), defaults.Entry(2));
    EXPECT_EQ(edited.Entry(3), before.Entry(3));

    // A default file with fewer than k machines changes nothing.
    MachineLibrary twoDefaults = ThreeMachines();
    twoDefaults.Entries.resize(2);
    WriteAll(dir.File("short.mch"), BuildMachineFile(twoDefaults, kDefaultMachineSignature));
    const MachineLibrary again = edited;
    // Machine 3 is asked of a file that holds two. Only the unchanged library is checked, not the
    // reported status.
    ReadDefaultMachine(edited, 3, dir.File("short.mch"));
    EXPECT_EQ(edited.Entries, again.Entries);
}

TEST(V2MachineLibrary, HostileFilesAreClampedWithAMessage)
{
    const std::vector<std::uint8_t> good = BuildMachineFile(ThreeMachines(), kDefaultMachineSignature);

    // A lens count of 12 and a dpi count of 300 in record 2.
    std::vector<std::uint8_t> counts = good;
    // Record 2 starts at byte 122, which puts its lens count at byte 150 and its resolution count
    // at byte 200. Both are cut to 10, the number of slots an entry has.
    nv::PutI16(counts.data() + 12 + 110 + 28, 12);
    nv::PutI16(counts.data() + 12 + 110 + 78, 300);
    MachineLibrary lib;
    CFileReport r = ParseMachineFile(counts.data(), counts.size(), "/x/NVdefult.mch", lib);
    EXPECT_EQ(r.status, FileStatus::Clamped);
    EXPECT_NE(r.text.find("/x/NVdefult.mch"), std::string::npos);
    EXPECT_EQ(lib.Entry(2).LensCount, 10);
    EXPECT_EQ(lib.Entry(2).DpiCount, 10);

    // A count above the records present keeps the complete records.
    std::vector<std::uint8_t> cut = good;
    // The header still says 3, but the 282 bytes hold two whole records and 50 bytes of the third,
    // which is dropped.
    cut.resize(12 + 110 * 2 + 50);
    r = ParseMachineFile(cut.data(), cut.size(), "x", lib);
    EXPECT_EQ(r.status, FileStatus::Damaged);
    EXPECT_EQ(lib.MachineCount(), 2);
    // The largest count an int16 can hold would need over 3.6 million bytes. The number of
    // machines must follow from the bytes present, so it stays 2.
    nv::PutI16(cut.data(), 32767);
    ParseMachineFile(cut.data(), cut.size(), "x", lib);
    EXPECT_EQ(lib.MachineCount(), 2);

    // A negative count or a header cut short reads nothing; the library stays.
    MachineLibrary kept = ThreeMachines();
    std::vector<std::uint8_t> negative = good;
    nv::PutI16(negative.data(), -1);
    EXPECT_EQ(ParseMachineFile(negative.data(), negative.size(), "x", kept).status, FileStatus::Damaged);
    EXPECT_EQ(kept.MachineCount(), 3);
    // Tries every length from 0 to 341, which covers cuts inside the header, between records and
    // inside each record.
    for (std::size_t n = 0; n < good.size(); ++n) {
        MachineLibrary t;
        ParseMachineFile(good.data(), n, "x", t);
        EXPECT_LE(t.MachineCount(), 3) << n;
    }

    // A missing file leaves the library as it was.
    CTempDir dir;
    EXPECT_EQ(ReadMachineFile(kept, dir.File("none.mch")).status, FileStatus::Missing);
    EXPECT_EQ(kept.MachineCount(), 3);
}

TEST(V2MachineLibrary, AFailedWriteKeepsTheOldFileAndTheLibrary)
{
    CTempDir dir;
    MachineLibrary lib = ThreeMachines();
    WriteCurrentMachineFile(lib, dir.File("NVcurrnt.mch"));
    const std::vector<std::uint8_t> old = ReadAll(dir.File("NVcurrnt.mch"));
    MachineLibrary next = ThreeMachines();
    // Makes the new file differ from the old one, which has 25 watts here, so that a file replaced
    // in spite of the failure would be noticed.
    next.Entry(1).LaserWatts = 12.0f;
    CFileReport r;
    {
        // The library needs 342 bytes, so a limit of 100 makes the write fail part way. The block
        // ends the limit before the file is read back.
        CFileSizeLimit limit(100);
        r = WriteCurrentMachineFile(next, dir.File("NVcurrnt.mch"));
    }
    EXPECT_EQ(r.status, FileStatus::WriteFailed);
    EXPECT_EQ(ReadAll(dir.File("NVcurrnt.mch")), old);
    // A successful write empties the library. A failed one must not, or the caller would have
    // nothing left to save again.
    EXPECT_EQ(next.MachineCount(), 3);
}

TEST(V2MachineLibrary, EntriesAreNumberedFromOne)
{
    MachineLibrary lib = ThreeMachines();
    EXPECT_THROW(lib.Entry(0), std::out_of_range);
    EXPECT_THROW(lib.Entry(4), std::out_of_range);
    EXPECT_THROW(PackLibraryEntry(lib, 4), std::out_of_range);
    const MachineRecord r = PackLibraryEntry(lib, 3);
    // The index in the packed record is the entry's place in the library, counted from 1.
    EXPECT_EQ(r.MachineIndex, 3);
    EXPECT_EQ(r.MachineName.Trimmed(), "Big 100");
}
