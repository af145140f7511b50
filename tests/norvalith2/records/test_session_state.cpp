// The session-state file NORVALTH.INI: layout, round trips, the first run,
// the parameters-only read, safe rewriting and damaged files.
#include "CSessionState.h"
#include "MachineLibrary.h"
#include "NvBytes.h"
#include "NvUnprivileged.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace nv2;
using namespace nv2test;

namespace {

CSessionState FullState()
{
    CSessionState s;
    s.CurrentParams = SampleParams();
    // The code must name a material the fixture has a data file for, since loading looks the
    // material record up by it.
    s.CurrentParams.MaterialCode = "walnut";
    s.CurrentMachine = SampleMachine();
    s.ParamSetName = "mywood";
    s.ParamSetDescription = "Walnut plaques, fine detail";
    // Six is the most a recent list keeps after a read, so the round trip covers a full list. The
    // numbered names make a wrong order visible.
    for (int i = 1; i <= 6; ++i) s.RecentParams.push_back("/home/u/params/set" + std::to_string(i) + ".prm");
    for (int i = 1; i <= 3; ++i) s.RecentImages.push_back("/home/u/photos/p" + std::to_string(i) + ".bmp");
    s.ImageFolder = "/home/u/photos/";
    s.ParamFolder = "/home/u/params/";
    // Flags are -1 for on and 0 for off. One of the four is off, so a reader that simply set them
    // all would be caught.
    s.SimulationOption = -1;
    s.TimeEstimateOption = 0;
    s.MaximizePower = -1;
    s.MinimizeMessages = -1;
    return s;
}

}  // namespace

TEST(V2SessionState, TheEmptyStateIs246Bytes)
{
    CSessionState s;
    const std::vector<std::uint8_t> bytes = s.Pack();
    ASSERT_EQ(bytes.size(), CSessionState::kEmptyFileSize);
    // 246 is 118 for the parameters, 2 for the name length, 2 + 2 for the list counts, 2 + 2 for
    // the folder lengths, 110 for the machine and 8 for the four options.
    EXPECT_EQ(bytes.size(), 246u);
    // Without a set name the description is not written: the recent count
    // follows the zero name length.
    s.ParamSetDescription = "not stored without a name";
    EXPECT_EQ(s.Pack(), bytes);
    EXPECT_EQ(nv::GetI16(bytes.data() + 118), 0);
    // With a name length of zero at 118 there is neither name nor description, so the
    // recent-parameter count comes straight after it at 120.
    EXPECT_EQ(nv::GetI16(bytes.data() + 120), 0);
}

TEST(V2SessionState, TheLayoutPutsEachPartInItsPlace)
{
    CSessionState s;
    s.ParamSetName = "ab";
    s.ParamSetDescription = "desc";
    s.RecentParams = {"/p/x.prm"};
    s.ImageFolder = "/img/";
    s.CurrentMachine = SampleMachine();
    s.MinimizeMessages = -1;
    const std::vector<std::uint8_t> b = s.Pack();
    // The name length follows the 118 bytes of the parameter record. From here on, at is moved by
    // hand past each part, so a change in the layout must be followed in each step below.
    std::size_t at = 118;
    EXPECT_EQ(nv::GetI16(b.data() + at), 2);
    EXPECT_EQ(std::string(b.begin() + 120, b.begin() + 122), "ab");
    EXPECT_EQ(std::string(b.begin() + 122, b.begin() + 126), "desc");
    // The description takes a fixed 100 bytes however short its text is, so the first list count
    // is at 222 and not at 126.
    at = 122 + 100;
    EXPECT_EQ(nv::GetI16(b.data() + at), 1);                       // one recent parameter set
    EXPECT_EQ(nv::GetI16(b.data() + at + 2), 8);
    // Past the count, the entry's length and its 8 characters: 222 + 12 = 234, where the image
    // count lies.
    at += 2 + 2 + 8;
    EXPECT_EQ(nv::GetI16(b.data() + at), 0);                       // no recent images
    EXPECT_EQ(nv::GetI16(b.data() + at + 2), 5);                   // ImageFolder
    at += 2 + 2 + 5;
    EXPECT_EQ(nv::GetI16(b.data() + at), 0);                       // ParamFolder
    at += 2;
    // The machine record starts at 245, and MachineIndex is 22 bytes into it, as in the record's
    // own layout.
    EXPECT_EQ(nv::GetI16(b.data() + at + 22), 2);                  // the machine's MachineIndex
    at += 110;
    EXPECT_EQ(nv::GetI16(b.data() + at + 6), -1);                  // MinimizeMessages last
    // The four options take two bytes each, so the file ends at 355 + 8 = 363.
    EXPECT_EQ(b.size(), at + 8);
}

TEST(V2SessionState, SixRecentFilesAndThreeImagesRoundTripInOrder)
{
    CProgramFixture fx;
    const CSessionState saved = FullState();
    ASSERT_TRUE(saved.SaveSession(fx.Folders).Ok());

    CSessionState loaded;
    // An empty list of reports means the load had nothing to tell the user.
    EXPECT_TRUE(loaded.LoadSession(fx.Folders, false).empty());
    EXPECT_EQ(loaded.RecentParams, saved.RecentParams);
    EXPECT_EQ(loaded.RecentImages, saved.RecentImages);
    EXPECT_EQ(loaded.ParamSetName, "mywood");
    EXPECT_EQ(loaded.ParamSetDescription, saved.ParamSetDescription);
    EXPECT_EQ(loaded.ImageFolder, saved.ImageFolder);
    EXPECT_EQ(loaded.ParamFolder, saved.ParamFolder);
    EXPECT_EQ(loaded.CurrentMachine, saved.CurrentMachine);
    EXPECT_EQ(loaded.SimulationOption, -1);
    EXPECT_EQ(loaded.TimeEstimateOption, 0);
    EXPECT_EQ(loaded.MaximizePower, -1);
    EXPECT_EQ(loaded.MinimizeMessages, -1);
    // FullState leaves this field alone. Loading sets it once a whole machine record has been
    // read.
    EXPECT_EQ(loaded.MachineDefined, -1);
    // The material record is reread from the code's data file, and the
    // levels come from the next image.
    EXPECT_EQ(loaded.CurrentMaterial, fx.Walnut);
    // The saved levels are real values, so the expected record needs the same reset before the two
    // can be equal.
    ParameterRecord expected = saved.CurrentParams;
    expected.ResetLevels();
    EXPECT_EQ(loaded.CurrentParams, expected);
}

TEST(V2SessionState, AFirstRunStartsFromCherryWithNoMachine)
{
    CProgramFixture fx;
    CSessionState s;
    // A missing state file is the normal first start and gives no report, unlike a damaged one.
    EXPECT_TRUE(s.LoadSession(fx.Folders, false).empty());
    EXPECT_EQ(s.CurrentMaterial, fx.Cherry);
    ParameterRecord expected = fx.CherryParams;
    expected.ResetLevels();
    EXPECT_EQ(s.CurrentParams, expected);
    EXPECT_EQ(s.ImageFolder, fx.Folders.AppFolder() + "SAMPLES/");
    EXPECT_EQ(s.ParamFolder, fx.Folders.DataFolder() + "PARAMS/");
    EXPECT_EQ(s.MachineDefined, 0);
    EXPECT_TRUE(s.ParamSetName.empty());

    // An empty state file is a first run too, and is removed.
    WriteAll(fx.Folders.StateFile(), {});
    CSessionState again;
    again.LoadSession(fx.Folders, false);
    EXPECT_EQ(again.CurrentMaterial, fx.Cherry);
    // Asked before the save below, which creates the file again.
    EXPECT_FALSE(std::filesystem::exists(fx.Folders.StateFile()));

    // After the exit a file of the layout exists and reads back.
    ASSERT_TRUE(s.SaveSession(fx.Folders).Ok());
    // Both lists and the name are empty, so only the characters of the two folders come on top of
    // the 246 bytes, which already hold their length fields.
    EXPECT_EQ(std::filesystem::file_size(fx.Folders.StateFile()),
              246u + fx.Folders.SamplesFolder().size() + fx.Folders.DefaultParamFolder().size());
}

TEST(V2SessionState, ParametersOnlyLeavesListsFoldersAndMachineAlone)
{
    CProgramFixture fx;
    ASSERT_TRUE(FullState().SaveSession(fx.Folders).Ok());

    CSessionState s;
    // Each value set here differs from what FullState stored, so a field wrongly taken from the
    // file shows up against the copy in before.
    s.RecentParams = {"/mine.prm"};
    s.RecentImages = {"/mine.bmp"};
    s.ImageFolder = "/images/";
    s.ParamFolder = "/params/";
    s.CurrentMachine = SampleMachine("Defined This Run");
    s.MachineDefined = -1;
    s.MaximizePower = 0;
    const CSessionState before = s;
    EXPECT_TRUE(s.LoadSession(fx.Folders, true).empty());
    EXPECT_EQ(s.RecentParams, before.RecentParams);
    EXPECT_EQ(s.RecentImages, before.RecentImages);
    EXPECT_EQ(s.ImageFolder, before.ImageFolder);
    EXPECT_EQ(s.ParamFolder, before.ParamFolder);
    EXPECT_EQ(s.CurrentMachine, before.CurrentMachine);
    EXPECT_EQ(s.MachineDefined, -1);
    EXPECT_EQ(s.MaximizePower, 0);
    // ... but takes the stored parameters, name and description, rereads
    // the material and resets the levels.
    EXPECT_EQ(s.ParamSetName, "mywood");
    EXPECT_EQ(s.CurrentMaterial, fx.Walnut);
    EXPECT_EQ(s.CurrentParams.Levels(1), -1);
    // The stored pattern resolution arrives, which shows that only the levels are reset and not
    // the whole parameter record.
    EXPECT_EQ(s.CurrentParams.PatternDpi, FullState().CurrentParams.PatternDpi);
}

TEST(V2SessionState, LastSessionBeforeTheFirstExitKeepsTheMachineJustDefined)
{
    CProgramFixture fx;          // no state file yet
    CSessionState s;
    s.LoadSession(fx.Folders, false);
    ASSERT_EQ(s.MachineDefined, 0);
    // The user defines a machine and changes folders, then asks for the
    // last session's parameters.
    s.CurrentMachine = SampleMachine("Just Defined");
    s.MachineDefined = -1;
    s.ImageFolder = "/photos/";
    // Walnut and a set name are put in first, so that the return to cherry and the cleared name
    // are real changes and not leftovers of the first load.
    s.CurrentParams = fx.WalnutParams;
    s.CurrentMaterial = fx.Walnut;
    s.ParamSetName = "other";

    // With no file to read, the parameters-only load falls back to the first-run material and
    // parameters but still leaves the machine and folders alone. A full first-run reset here would
    // discard the machine just defined.
    EXPECT_TRUE(s.LoadSession(fx.Folders, true).empty());
    EXPECT_EQ(s.MachineDefined, -1);
    EXPECT_EQ(s.CurrentMachine, SampleMachine("Just Defined"));
    EXPECT_EQ(s.ImageFolder, "/photos/");
    EXPECT_EQ(s.CurrentMaterial, fx.Cherry);
    EXPECT_EQ(s.CurrentParams.MaterialCode.Trimmed(), "cherry");
    EXPECT_TRUE(s.ParamSetName.empty());
}

TEST(V2SessionState, AShorterStateLeavesNoTailOfTheLongerOne)
{
    CProgramFixture fx;
    ASSERT_TRUE(FullState().SaveSession(fx.Folders).Ok());
    const auto longSize = std::filesystem::file_size(fx.Folders.StateFile());
    CSessionState small;
    ASSERT_TRUE(small.SaveSession(fx.Folders).Ok());
    // Guards the test itself: the second state is 246 bytes, so unless the first file was longer
    // there would be no tail to leave behind.
    EXPECT_LT(246u, longSize);
    EXPECT_EQ(ReadAll(fx.Folders.StateFile()), small.Pack());
}

TEST(V2SessionState, AFailedWriteKeepsTheOldFile)
{
    CProgramFixture fx;
    ASSERT_TRUE(FullState().SaveSession(fx.Folders).Ok());
    const std::vector<std::uint8_t> old = ReadAll(fx.Folders.StateFile());
    CSessionState other = FullState();
    // The new state has to differ from the old one, or an overwritten file would look the same as
    // a kept one.
    other.ParamSetName = "changed";
    CFileReport r;
    {
        // 100 bytes is below even the 246 of an empty state, so the save cannot complete. The
        // braces end the limit's life right after the save, before the checks run.
        CFileSizeLimit limit(100);
        r = other.SaveSession(fx.Folders);
    }
    EXPECT_EQ(r.status, FileStatus::WriteFailed);
    EXPECT_NE(r.text.find(fx.Folders.StateFile()), std::string::npos);
    EXPECT_EQ(ReadAll(fx.Folders.StateFile()), old);
    std::size_t files = 0;
    // Adds 1 for a regular file and 0 for a folder, so only the state file may be counted.
    for (const auto& e : std::filesystem::directory_iterator(fx.Data(""))) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left beside the state";
}

// Saves killed midway in an earlier run leave "<file>.~XXXXXX" beside their
// files; the start-up read of the state removes them from the folders the
// program writes, and nothing else.
TEST(V2SessionState, StartUpRemovesTemporariesLeftByKilledSaves)
{
    CProgramFixture fx;
    ASSERT_TRUE(FullState().SaveSession(fx.Folders).Ok());
    // The parameter and temporary folders must exist before files are planted in them below.
    ASSERT_TRUE(fx.Folders.MakeDataFolders());
    // One leftover for the state, the machine file, a parameter set and a temporary file, each
    // with ".~" and six letters or digits at its end.
    const std::vector<std::string> leftovers = {fx.Folders.StateFile() + ".~a1B2c3",
                                                fx.Folders.CurrentMachineFile() + ".~zzzzzz",
                                                fx.Folders.DefaultParamFolder() + "walnut.prm.~Q9w8e7",
                                                fx.Folders.TempFolder() + "TMP___01.TMP.~000000"};
    // The near misses: the finished file next to its own leftover, a name with ".~" but only three
    // characters after it, and a temporary file without the suffix. A looser match would delete
    // the user's files.
    const std::vector<std::string> kept = {fx.Folders.DefaultParamFolder() + "walnut.prm",
                                           fx.Folders.DefaultParamFolder() + "notes.~txt",
                                           fx.Folders.TempFolder() + "TMP___02.TMP"};
    for (const std::string& f : leftovers) WriteAll(f, {1, 2, 3});
    for (const std::string& f : kept) WriteAll(f, {4});

    CSessionState s;
    EXPECT_TRUE(s.LoadSession(fx.Folders, false).empty());
    for (const std::string& f : leftovers) EXPECT_FALSE(std::filesystem::exists(f)) << f;
    for (const std::string& f : kept) EXPECT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_TRUE(std::filesystem::exists(fx.Folders.StateFile()));
}

TEST(V2SessionState, ListCountsAboveSixKeepTheFirstSixWithAMessage)
{
    CProgramFixture fx;
    CSessionState s = FullState();
    std::vector<std::uint8_t> bytes = s.Pack();
    // Rewrite the recent-parameter list as seven entries.
    const std::size_t listAt = 118 + 2 + 6 + 100;
    ASSERT_EQ(nv::GetI16(bytes.data() + listAt), 6);
    nv::PutI16(bytes.data() + listAt, 7);
    const std::string extra = "/seventh.prm";
    // An entry is a two-byte length and then its characters, so this one takes 2 + 12 = 14 bytes.
    std::vector<std::uint8_t> field(2);
    nv::PutI16(field.data(), static_cast<std::int16_t>(extra.size()));
    field.insert(field.end(), extra.begin(), extra.end());
    std::size_t afterList = listAt + 2;
    // Walks the six entries by their own lengths to find the end of the list. Each is 2 + 23
    // bytes, so it goes from 228 to 378.
    for (int i = 0; i < 6; ++i) afterList += 2 + static_cast<std::size_t>(nv::GetI16(bytes.data() + afterList));
    // Inserted and not written over, so the image list and everything after it move up by 14 bytes
    // undamaged. The reader must step over the seventh entry as well as drop it, or it would take
    // that entry's bytes for the image count.
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(afterList), field.begin(), field.end());
    WriteAll(fx.Folders.StateFile(), bytes);

    CSessionState loaded;
    const std::vector<CFileReport> reports = loaded.LoadSession(fx.Folders, false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, FileStatus::Clamped);
    EXPECT_TRUE(reports[0].HasMessage());
    EXPECT_EQ(loaded.RecentParams, s.RecentParams);        // the first six, in order
    EXPECT_EQ(loaded.RecentImages, s.RecentImages);        // and everything after still in step
    EXPECT_EQ(loaded.CurrentMachine, s.CurrentMachine);
    EXPECT_EQ(loaded.MinimizeMessages, -1);
}

TEST(V2SessionState, ALensCountOf12InTheMachineIsClamped)
{
    CProgramFixture fx;
    CSessionState s = FullState();
    s.CurrentMachine.LensCount = 12;
    // Packs straight to the file without going through SaveSession, so the count of 12 is on disk
    // for the load to find.
    WriteAll(fx.Folders.StateFile(), s.Pack());
    CSessionState loaded;
    const std::vector<CFileReport> reports = loaded.LoadSession(fx.Folders, false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, FileStatus::Clamped);
    EXPECT_EQ(loaded.CurrentMachine.LensCount, 10);
    // The count is used as an index the way a caller would: 10 is the last valid lens, while 12
    // would throw.
    EXPECT_NO_THROW(loaded.CurrentMachine.LensSpots(loaded.CurrentMachine.LensCount));
}

TEST(V2SessionState, ATruncatedStateKeepsWhatCameBeforeTheCut)
{
    CProgramFixture fx;
    const CSessionState full = FullState();
    const std::vector<std::uint8_t> bytes = full.Pack();

    // Every cut, under the sanitizers: never a read past the end.
    for (std::size_t n = 1; n < bytes.size(); ++n) {
        CSessionState s;
        s.Unpack(bytes.data(), n, false, "x");
        EXPECT_LE(s.RecentParams.size(), 6u);
        // The machine counts as defined exactly when its whole record is there. Only the 8 option
        // bytes come after it, so of the 601 bytes the change comes at n = 593.
        EXPECT_EQ(s.MachineDefined == -1, n >= bytes.size() - 8) << n;
    }

    // Cut inside the image folder: parameters, name and both lists stay, the
    // machine is not defined, so the first-run machine window will ask.
    const std::size_t cut = bytes.size() - 8 - 110 - (2 + full.ParamFolder.size()) - 3;
    WriteAll(fx.Folders.StateFile(), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut));
    CSessionState s;
    const std::vector<CFileReport> reports = s.LoadSession(fx.Folders, false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, FileStatus::Damaged);
    EXPECT_NE(reports[0].text.find("NORVALTH.INI"), std::string::npos);
    EXPECT_EQ(s.ParamSetName, "mywood");
    EXPECT_EQ(s.RecentParams, full.RecentParams);
    EXPECT_EQ(s.RecentImages, full.RecentImages);
    // A text that is cut short is dropped whole; a partial path could name some other folder.
    EXPECT_TRUE(s.ImageFolder.empty());
    EXPECT_EQ(s.MachineDefined, 0);
    // The material code lies in the first 118 bytes, so the material is still looked up although
    // the rest of the file is damaged.
    EXPECT_EQ(s.CurrentMaterial, fx.Walnut);

    // Too short for even the parameters: a first run, with the message.
    WriteAll(fx.Folders.StateFile(), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 50));
    CSessionState first;
    const std::vector<CFileReport> firstReports = first.LoadSession(fx.Folders, false);
    ASSERT_EQ(firstReports.size(), 1u);
    EXPECT_EQ(firstReports[0].status, FileStatus::Damaged);
    // 50 bytes cannot hold the 118-byte parameter record, so nothing is taken from the file and
    // the state starts as on a first run.
    EXPECT_EQ(first.CurrentMaterial, fx.Cherry);
    EXPECT_EQ(first.MachineDefined, 0);
}

TEST(V2SessionState, HostileLengthsAndCountsAreSafe)
{
    CSessionState s = FullState();
    std::vector<std::uint8_t> bytes = s.Pack();
    struct Case {
        const char* what;
        std::size_t offset;
        std::int16_t value;
    };
    const std::size_t listAt = 118 + 2 + 6 + 100;
    // Each case changes one length or count and leaves the other bytes valid. listAt holds the
    // count of recent parameter sets and listAt + 2 the length of the first entry.
    const Case cases[] = {
        {"name length beyond the file", 118, 32767},
        {"negative name length", 118, -5},
        {"negative list count", listAt, -3},
        {"list count 32767", listAt, 32767},
        {"entry length beyond the file", listAt + 2, 30000},
        {"negative entry length", listAt + 2, -1},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so that one bad value does not carry over into the next.
        std::vector<std::uint8_t> b = bytes;
        nv::PutI16(b.data() + c.offset, c.value);
        CSessionState t;
        const CFileReport r = t.Unpack(b.data(), b.size(), false, "x");
        EXPECT_FALSE(r.Ok()) << c.what;
        EXPECT_TRUE(r.HasMessage()) << c.what;
        EXPECT_LE(t.RecentParams.size(), 6u) << c.what;
    }
}

TEST(V2SessionState, AMissingMaterialFileIsReportedAndTheOldRecordStays)
{
    CProgramFixture fx;
    CSessionState s = FullState();
    s.CurrentParams.MaterialCode = "gone";
    ASSERT_TRUE(s.SaveSession(fx.Folders).Ok());
    CSessionState loaded;
    // Set before the load so that keeping the old record can be told apart from an empty one.
    loaded.CurrentMaterial = fx.Cherry;
    const std::vector<CFileReport> reports = loaded.LoadSession(fx.Folders, false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, FileStatus::Missing);
    EXPECT_EQ(loaded.CurrentMaterial, fx.Cherry);
    // The code from the file is kept although its record was not found. After this report the code
    // and the material record name different materials, so callers cannot take them as a pair.
    EXPECT_EQ(loaded.CurrentParams.MaterialCode.Trimmed(), "gone");
}

// Another user's link at the state's names in a data folder of the user's
// (left from a time the folder was open to them): the start reads nothing
// through it and says so, and the exit's save puts a file of the user's
// alone in its place; the file it led to (the user's thesis) is never read
// nor written. So for the user's machine file. The user's own link into a
// folder of dotfiles is read and saved through, and stays a link.
TEST(V2SessionState, AnotherUsersLinkAtTheStatesNamesIsNeverReadNorSavedThrough)
{
    if (!nvtest::CanRunAsAnotherUser()) GTEST_SKIP() << "another user's link takes root to make";
    CProgramFixture fx;
    const std::string thesis = fx.Scratch("thesis.txt");
    WriteText(thesis, "my thesis, chapter 1");
    for (const std::string& name : {fx.Folders.StateFile(), fx.Folders.CurrentMachineFile()}) {
        std::filesystem::create_symlink(thesis, name);
        // lchown changes the owner of the link itself. chown would follow it and give the thesis
        // away instead.
        ASSERT_EQ(::lchown(name.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
    }

    CSessionState s;
    const std::vector<CFileReport> reports = s.LoadSession(fx.Folders, false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].title, "Session File Not Read");
    // The whole text is compared, so a change of wording in the program has to be made here too.
    EXPECT_EQ(reports[0].text, "The session file " + fx.Folders.StateFile() +
                                   " was not read: it is another user's link.  The program starts as on its first "
                                   "run, and its exit puts a session file of your own in its place.");
    EXPECT_EQ(s.MachineDefined, 0);
    MachineLibrary library;
    const CFileReport machines = ReadCurrentMachineFile(library, fx.Folders.CurrentMachineFile());
    EXPECT_EQ(machines.title, "Machine File Not Read");
    EXPECT_EQ(machines.text, "The machine file " + fx.Folders.CurrentMachineFile() +
                                 " was not read: it is another user's link.  The machines you confirm next are kept "
                                 "in a machine file of your own in its place.");
    // Nothing of the thesis was taken for machine data: the library stays empty.
    EXPECT_EQ(library.MachineCount(), 0);

    ASSERT_TRUE(FullState().SaveSession(fx.Folders).Ok());
    library.Entries.resize(2);
    ASSERT_TRUE(WriteCurrentMachineFile(library, fx.Folders.CurrentMachineFile()).Ok());
    EXPECT_EQ(ReadText(thesis), "my thesis, chapter 1");
    for (const std::string& name : {fx.Folders.StateFile(), fx.Folders.CurrentMachineFile()}) {
        struct stat st {};
        // lstat looks at the name itself. stat would follow a surviving link to the thesis, also a
        // regular file, and the next check would pass wrongly.
        ASSERT_EQ(::lstat(name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(st.st_uid, ::geteuid()) << name;
        // The mask drops the file type and keeps the permission bits along with set-user-ID,
        // set-group-ID and sticky.
        EXPECT_EQ(st.st_mode & 07777, nvtest::NewFileMode()) << name;
    }
    EXPECT_EQ(ReadAll(fx.Folders.StateFile()), FullState().Pack());

    // The user's own link to their file elsewhere is theirs to keep.
    const std::string dotfiles = fx.Scratch("dotfiles");
    std::filesystem::create_directories(dotfiles);
    // Moves the state just saved, so the link made next leads to a valid file and belongs to the
    // user running the test.
    std::filesystem::rename(fx.Folders.StateFile(), dotfiles + "/NORVALTH.INI");
    std::filesystem::create_symlink(dotfiles + "/NORVALTH.INI", fx.Folders.StateFile());
    CSessionState linked;
    EXPECT_TRUE(linked.LoadSession(fx.Folders, false).empty());
    EXPECT_EQ(linked.ParamSetName, "mywood");
    linked.ParamSetName = "oak";
    ASSERT_TRUE(linked.SaveSession(fx.Folders).Ok());
    // The save must write to the link's target. Renaming a new file over the link's own name would
    // turn it into a regular file and leave the dotfiles copy out of date.
    EXPECT_TRUE(std::filesystem::is_symlink(fx.Folders.StateFile()));
    EXPECT_EQ(ReadAll(dotfiles + "/NORVALTH.INI"), linked.Pack());
}
