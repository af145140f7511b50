// Files whose Single values no window can show: a parameter set (.prm), a
// material data file (.DAT) and a machine library with a NaN, an infinity, a
// negative or a huge value in one of their Singles are refused with the
// file's own message, and nothing of the state changes; the session file
// refuses only the record that holds such a value. Values at the edges of
// the ranges still load.
#include "CSessionState.h"
#include "MachineLibrary.h"
#include "NvBytes.h"
#include "ParameterSetFiles.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace nv2;
using namespace nv2test;

namespace {

// A NaN compares false with everything, so a range test written as "below the minimum or above the
// maximum" lets it through. An infinity does fail such a test, which is why the two are tried
// apart.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One bad value, with the name that the failure traces print for it.
struct Hostile {
    const char* name;
    float value;
};
// Each row must lie outside the range of each field in the tables below, because the tests pair
// them all. The last one is finite, just under the largest Single (about 3.4028e38), so a check
// for NaN and infinity alone does not stop it; only an upper limit does.
const Hostile kHostile[] = {{"NaN", kNaN}, {"+inf", kInf}, {"-inf", -kInf}, {"negative", -1.0f}, {"huge", 3.4e38f}};

// Names a Single inside a record and gives write access to it, so one loop can damage any field of
// a sound record.
template <class Record>
struct Field {
    const char* name;
    // Returns a reference, and the test assigns through it. The lambdas in the tables spell out
    // "-> float&" because a lambda without it deduces plain float and would hand back a copy.
    std::function<float&(Record&)> at;
};

// Used for three carriers of the same record: the parameter set, the defaults behind a material,
// and the session file. Six fields by five values make 30 rounds in each. A field belongs here
// only if its range refuses all of kHostile, -1 included.
const Field<ParameterRecord> kParamFields[] = {
    {"Gamma", [](ParameterRecord& r) -> float& { return r.Gamma; }},
    {"PowerPercent", [](ParameterRecord& r) -> float& { return r.PowerPercent; }},
    {"SpeedPercent", [](ParameterRecord& r) -> float& { return r.SpeedPercent; }},
    {"LensSpot", [](ParameterRecord& r) -> float& { return r.LensSpot; }},
    {"LaserWatts", [](ParameterRecord& r) -> float& { return r.LaserWatts; }},
    {"MaxSpeed", [](ParameterRecord& r) -> float& { return r.MaxSpeed; }},
};

// The indexes in parentheses count from 1. A Single that only has to be a number cannot be listed
// here, as the negative and huge rows would then load; ColorModel(20) is tried on its own for that
// reason.
const Field<MaterialRecord> kMaterialFields[] = {
    {"ColorModel(1) blue base", [](MaterialRecord& r) -> float& { return r.ColorModel(1); }},
    {"ColorModel(6) red spread", [](MaterialRecord& r) -> float& { return r.ColorModel(6); }},
    {"CalibTable(1) base energy", [](MaterialRecord& r) -> float& { return r.CalibTable(1); }},
    {"CalibTable(2) pair power", [](MaterialRecord& r) -> float& { return r.CalibTable(2); }},
    {"CalibTable(3) pair value", [](MaterialRecord& r) -> float& { return r.CalibTable(3); }},
    {"SigmaTable(1) base width", [](MaterialRecord& r) -> float& { return r.SigmaTable(1); }},
    {"CalibLens", [](MaterialRecord& r) -> float& { return r.CalibLens; }},
    {"CalibWatts", [](MaterialRecord& r) -> float& { return r.CalibWatts; }},
    {"CalibMaxSpeed", [](MaterialRecord& r) -> float& { return r.CalibMaxSpeed; }},
    {"CalibSpeedPercent", [](MaterialRecord& r) -> float& { return r.CalibSpeedPercent; }},
};

// These address a library entry, not the machine record of the session, so the session test has to
// pack the entry before it can save it.
const Field<MachineLibraryEntry> kMachineFields[] = {
    {"LaserWatts", [](MachineLibraryEntry& e) -> float& { return e.LaserWatts; }},
    {"MaxSpeed", [](MachineLibraryEntry& e) -> float& { return e.MaxSpeed; }},
    {"TurnTime", [](MachineLibraryEntry& e) -> float& { return e.TurnTime; }},
    {"LensSpots(1)", [](MachineLibraryEntry& e) -> float& { return e.LensSpots(1); }},
    {"AlwaysUseLens", [](MachineLibraryEntry& e) -> float& { return e.AlwaysUseLens; }},
};

// Turns the sample machine record into a library entry. The list is given its one slot before the
// unpacking, whose 1 means Entries[0]. The entry is returned by value, so callers can damage
// theirs freely.
MachineLibraryEntry SampleEntry()
{
    const MachineRecord r = SampleMachine();
    MachineLibrary lib;
    lib.Entries.resize(1);
    UnpackLibraryEntry(r, lib, 1);
    return lib.Entries[0];
}

// The state a loaded session leaves, to compare before and after.
struct Seen {
    ParameterRecord params;
    MaterialRecord material;
    MachineRecord machine;
    std::string setName;
    std::vector<std::string> recent;
    std::int16_t defined;

    // A member added to the struct must be filled here too. A string left out would be empty in
    // both snapshots and always compare equal.
    explicit Seen(const CSessionState& s)
        : params(s.CurrentParams), material(s.CurrentMaterial), machine(s.CurrentMachine), setName(s.ParamSetName),
          recent(s.RecentParams), defined(s.MachineDefined)
    {
    }
    bool operator==(const Seen&) const = default;
};

// GoogleTest builds a new fixture for each test, but within one test all the rounds share this
// state, so each round takes its own snapshot.
class HostileValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.LoadSession(fx.Folders, false);
        // Marks that differ from an empty name and an empty list, so a refused load that clears or
        // replaces them shows up in the comparison.
        state.ParamSetName = "before";
        state.RecentParams = {fx.Scratch("old.prm")};
    }

    CProgramFixture fx;
    CSessionState state;
};

}  // namespace

TEST_F(HostileValues, AParameterSetIsRefusedAsInvalid)
{
    const std::string path = fx.Scratch("damaged.prm");
    for (const auto& field : kParamFields)
        for (const Hostile& h : kHostile) {
            SCOPED_TRACE(std::string(field.name) + " " + h.name);
            ParameterRecord r = SampleParams();
            field.at(r) = h.value;
            // The builder writes the bad value as it stands, so the refusal has to come from the
            // load.
            WriteAll(path, BuildParameterSetFile(CFixedText<100>("a set"), r));
            // Must come before the load. A change that leaks in one round is then caught in that
            // round, under its own trace.
            const Seen before(state);
            const CParamSetLoad load = LoadParameterSet(state, fx.Folders, path);
            // -1 is the refused load; a set that is taken gives 0, as in the edge test at the end.
            EXPECT_EQ(load.result, -1);
            EXPECT_EQ(load.report.title, "Invalid Parameter File");
            EXPECT_EQ(load.report.text, "The File " + path + " is not a valid NORVALITH parameter file.");
            EXPECT_TRUE(Seen(state) == before);
        }
    // A set with its signature whole and bytes 150 to 199 overwritten with
    // 0x7F: the gamma reads 3.4e38.
    std::vector<std::uint8_t> bytes = BuildParameterSetFile(CFixedText<100>("a set"), SampleParams());
    // The end is exclusive, so bytes 150 to 199 change. Four bytes of 0x7F make a finite Single,
    // so this damage passes a test for NaN and infinity and is caught by range.
    std::fill(bytes.begin() + 150, bytes.begin() + 200, std::uint8_t {0x7F});
    WriteAll(path, bytes);
    const Seen before(state);
    const CParamSetLoad load = LoadParameterSet(state, fx.Folders, path);
    EXPECT_EQ(load.result, -1);
    EXPECT_EQ(load.report.title, "Invalid Parameter File");
    EXPECT_TRUE(Seen(state) == before);
}

TEST_F(HostileValues, AMaterialFileIsRefusedAndThePreviousMaterialKept)
{
    const std::string path = fx.App("MATERIAL/WALNUT.DAT");
    // Expects the damaged file to be on disk already: each caller writes it to path first. The
    // material is asked for by name, and the path in the message shows that WALNUT.DAT was the
    // file read.
    const auto refused = [&](const std::string& what) {
        SCOPED_TRACE(what);
        const Seen before(state);
        const CFileReport r = state.SelectMaterial(fx.Folders, "walnut");
        EXPECT_EQ(r.status, FileStatus::Damaged);
        EXPECT_EQ(r.title, "Material File Not Usable");
        EXPECT_EQ(r.text, "The material file " + path +
                              " is damaged (it holds values no material can have).  The previous material settings "
                              "are kept.");
        EXPECT_TRUE(Seen(state) == before);
    };
    for (const auto& field : kMaterialFields)
        for (const Hostile& h : kHostile) {
            // A new copy of the sound material each round, so exactly one Single is bad at a time.
            MaterialRecord m = fx.Walnut;
            field.at(m) = h.value;
            WriteAll(path, BuildMaterialFile(m, fx.WalnutParams));
            refused(std::string(field.name) + " " + h.name);
        }
    // The default parameters behind the material are checked alike.
    for (const auto& field : kParamFields)
        for (const Hostile& h : kHostile) {
            // Here the material itself is sound. The unchanged snapshot shows that it is not taken
            // ahead of its bad parameters.
            ParameterRecord p = fx.WalnutParams;
            field.at(p) = h.value;
            WriteAll(path, BuildMaterialFile(fx.Walnut, p));
            refused(std::string("parameters ") + field.name + " " + h.name);
        }
    // Singles no window shows need only be numbers.
    for (const float v : {kNaN, kInf}) {
        MaterialRecord m = fx.Walnut;
        m.ColorModel(20) = v;
        WriteAll(path, BuildMaterialFile(m, fx.WalnutParams));
        refused("ColorModel(20)");
    }
}

TEST_F(HostileValues, TheSessionFileRefusesOnlyItsDamagedRecord)
{
    const std::string stateFile = fx.Folders.StateFile();
    for (const auto& field : kParamFields)
        for (const Hostile& h : kHostile) {
            SCOPED_TRACE(std::string(field.name) + " " + h.name);
            // A copy, so the bad value never enters the fixture's state and the next round starts
            // sound.
            CSessionState saved = state;
            field.at(saved.CurrentParams) = h.value;
            // The name matters to the layout as well: with a name set, the file carries the name
            // and a 100-byte description after the record, which the offsets below count on.
            saved.ParamSetName = "mywood";
            saved.ParamSetDescription = "Walnut plaques";
            saved.RecentParams = {fx.Scratch("a.prm"), fx.Scratch("b.prm")};
            // Three images against two parameter sets: a reader that lost its place after the
            // refused record would hardly get both lists right.
            saved.RecentImages = {fx.Scratch("dog.bmp"), fx.Scratch("cat.bmp"), fx.Scratch("owl.bmp")};
            saved.ImageFolder = fx.Scratch("photos/");
            saved.ParamFolder = fx.Scratch("sets/");
            saved.CurrentMachine = SampleMachine();
            // These flags are stored as -1. A flag that is not read stays 0, as MaximizePower does
            // in the machine loop below, so finding -1 shows that the reading went on to the end.
            saved.SimulationOption = -1;
            saved.TimeEstimateOption = -1;
            saved.MaximizePower = -1;
            saved.MinimizeMessages = -1;
            ASSERT_TRUE(saved.SaveSession(fx.Folders).Ok());
            // Kept now because the later saves overwrite this same file.
            const std::vector<std::uint8_t> before = ReadAll(stateFile);

            // Only the parameter record is refused: the parameters are those
            // of the first run, the damaged value never reaching the record,
            // and everything stored after them is read.
            CSessionState loaded;
            const std::vector<CFileReport> reports = loaded.LoadSession(fx.Folders, false);
            // Asserted, not expected, because reports[0] is used next. A failure here ends the
            // whole test, not just this round.
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].status, FileStatus::Damaged);
            EXPECT_EQ(reports[0].title, "Session File Damaged");
            EXPECT_EQ(reports[0].text, "The session file " + stateFile +
                                           " holds damaged processing parameters.  The first-run parameters are "
                                           "used instead; the other settings were read.");
            ParameterRecord firstRun = fx.CherryParams;
            // Loading resets the levels of the record it installs, so the expected record goes
            // through the same reset before it is compared.
            firstRun.ResetLevels();
            EXPECT_EQ(loaded.CurrentParams, firstRun);
            EXPECT_EQ(loaded.CurrentMaterial, fx.Cherry);
            EXPECT_TRUE(loaded.ParamSetName.empty()) << "the set's name went with its parameters";
            EXPECT_EQ(loaded.RecentParams, saved.RecentParams);
            EXPECT_EQ(loaded.RecentImages, saved.RecentImages);
            EXPECT_EQ(loaded.ImageFolder, saved.ImageFolder);
            EXPECT_EQ(loaded.ParamFolder, saved.ParamFolder);
            EXPECT_EQ(loaded.CurrentMachine, saved.CurrentMachine);
            EXPECT_EQ(loaded.MachineDefined, -1);
            EXPECT_EQ(loaded.SimulationOption, -1);
            EXPECT_EQ(loaded.TimeEstimateOption, -1);
            EXPECT_EQ(loaded.MaximizePower, -1);
            EXPECT_EQ(loaded.MinimizeMessages, -1);

            // The exit writes back what was read: after the new parameter
            // record (no set name), the file is the old one byte for byte.
            ASSERT_TRUE(loaded.SaveSession(fx.Folders).Ok());
            const std::vector<std::uint8_t> after = ReadAll(stateFile);
            // Record, 2-byte name length, name, description: for "mywood" 118 + 2 + 6 + 100 = 226.
            // With an empty name there is no description, so the new file's rest begins at 118 + 2
            // = 120.
            const std::size_t oldRest = 118 + 2 + saved.ParamSetName.size() + 100;
            const std::size_t newRest = 118 + 2;
            // Guards the iterator arithmetic below, which would run past the end of a shorter
            // file.
            ASSERT_GE(after.size(), newRest);
            EXPECT_EQ(std::vector<std::uint8_t>(after.begin() + newRest, after.end()),
                      std::vector<std::uint8_t>(before.begin() + oldRest, before.end()));
            EXPECT_EQ(std::vector<std::uint8_t>(after.begin(), after.begin() + 118), Packed(firstRun));

            // "Last Session" with such a file takes the first-run parameters
            // and leaves the rest of the running state alone.
            CSessionState running = loaded;
            // Set to something else so that the empty name expected below can only come from this
            // load.
            running.ParamSetName = "current";
            // The save from loaded replaced the damaged file with a sound one, so the damaged one
            // is written again first.
            ASSERT_TRUE(saved.SaveSession(fx.Folders).Ok());
            const std::vector<CFileReport> last = running.LoadSession(fx.Folders, true);
            ASSERT_EQ(last.size(), 1u);
            EXPECT_EQ(last[0].text, reports[0].text);
            EXPECT_EQ(running.CurrentParams, firstRun);
            EXPECT_TRUE(running.ParamSetName.empty());
            EXPECT_EQ(running.RecentParams, saved.RecentParams);
            EXPECT_EQ(running.MachineDefined, -1);
        }
    for (const auto& field : kMachineFields)
        for (const Hostile& h : kHostile) {
            SCOPED_TRACE(std::string("machine ") + field.name + " " + h.name);
            MachineLibraryEntry e = SampleEntry();
            field.at(e) = h.value;
            MachineLibrary lib;
            lib.Entries = {e};
            CSessionState saved = state;
            // The 1 picks Entries[0], turning the damaged entry into the record form that the
            // session stores.
            saved.CurrentMachine = PackLibraryEntry(lib, 1);
            saved.MaximizePower = -1;
            ASSERT_TRUE(saved.SaveSession(fx.Folders).Ok());
            // What lies before the machine is read; the machine is not
            // taken, so the program asks for one as on a first run.
            CSessionState loaded;
            const std::vector<CFileReport> reports = loaded.LoadSession(fx.Folders, false);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].status, FileStatus::Damaged);
            EXPECT_EQ(reports[0].title, "Session File Damaged");
            EXPECT_EQ(loaded.RecentParams, saved.RecentParams);
            EXPECT_EQ(loaded.CurrentMachine, MachineRecord());
            EXPECT_EQ(loaded.MachineDefined, 0);
            // Saved as -1 but found 0: reading stops at a refused machine, so what is stored after
            // it keeps its starting value. A refused parameter record, by contrast, is passed over
            // and the reading goes on.
            EXPECT_EQ(loaded.MaximizePower, 0);
        }
}

TEST_F(HostileValues, AMachineFileIsRefusedAndTheLibraryKept)
{
    const std::string path = fx.Scratch("machines.mch");
    MachineLibrary kept;
    kept.Entries = {SampleEntry()};
    for (const auto& field : kMachineFields)
        for (const Hostile& h : kHostile) {
            SCOPED_TRACE(std::string(field.name) + " " + h.name);
            MachineLibrary file;
            file.Entries = {SampleEntry(), SampleEntry()};
            // The damage sits in the second entry, so the first reads sound and the file must
            // still be refused as a whole.
            field.at(file.Entries[1]) = h.value;
            WriteAll(path, BuildMachineFile(file, kCurrentMachineSignature));
            // A new copy each round, so a library altered in one round cannot affect the next.
            MachineLibrary lib = kept;
            const CFileReport r = ReadMachineFile(lib, path);
            EXPECT_EQ(r.status, FileStatus::Damaged);
            EXPECT_EQ(r.title, "Machine File Damaged");
            EXPECT_EQ(r.text, "The machine file " + path + " is damaged.  No machine could be read from it.");
            EXPECT_EQ(lib.Entries, kept.Entries);
        }
    // A lens past the machine's count is not used, but must be a number.
    MachineLibrary file;
    file.Entries = {SampleEntry()};
    WriteAll(path, BuildMachineFile(file, kCurrentMachineSignature));
    std::vector<std::uint8_t> bytes = ReadAll(path);
    // The lens list starts 30 bytes into an entry and each Single takes 4, so the tenth lens is at
    // 30 + 4 * 9 = 66 bytes past the file header.
    nv::PutF32(bytes.data() + kMachineFileHeaderSize + 30 + 4 * 9, kNaN);   // LensSpots(10)
    WriteAll(path, bytes);
    MachineLibrary lib = kept;
    EXPECT_EQ(ReadMachineFile(lib, path).status, FileStatus::Damaged);
}

TEST_F(HostileValues, ValuesAtTheEdgesOfTheRangesLoad)
{
    // Each case changes one or two fields of the sample set and leaves the others at their sound
    // values.
    struct Case {
        const char* what;
        std::function<void(ParameterRecord&)> set;
    };
    // Where two fields are set, two files cover four edges: power 0 with speed 100, then the
    // reverse.
    const Case cases[] = {
        {"gamma 0.1", [](ParameterRecord& r) { r.Gamma = 0.1f; }},
        {"gamma 10", [](ParameterRecord& r) { r.Gamma = 10.0f; }},
        {"power 0, speed 100", [](ParameterRecord& r) { r.PowerPercent = 0; r.SpeedPercent = 100; }},
        {"power 100, speed 0", [](ParameterRecord& r) { r.PowerPercent = 100; r.SpeedPercent = 0; }},
        {"lens .001", [](ParameterRecord& r) { r.LensSpot = 0.001f; }},
        {"lens .02", [](ParameterRecord& r) { r.LensSpot = 0.02f; }},
        {"1 watt at 10 inches/second", [](ParameterRecord& r) { r.LaserWatts = 1; r.MaxSpeed = 10; }},
        {"300 watts at 50 inches/second", [](ParameterRecord& r) { r.LaserWatts = 300; r.MaxSpeed = 50; }},
    };
    const std::string path = fx.Scratch("edge.prm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParameterRecord r = SampleParams();
        c.set(r);
        WriteAll(path, BuildParameterSetFile(CFixedText<100>("edge"), r));
        const CParamSetLoad load = LoadParameterSet(state, fx.Folders, path);
        EXPECT_EQ(load.result, 0);
        // Done after the file is written: the file holds the record with its levels, while the
        // load resets them in the state.
        r.ResetLevels();
        EXPECT_EQ(state.CurrentParams, r);
    }
    // A machine record that names no machine (watts and speed 0, no 'Always
    // Use' lens) and one at the machine window's limits.
    MachineLibrary file;
    // Left at its defaults. Its zeros must load although -1 in the same fields is refused, so a
    // plain lower limit on watts or speed would wrongly reject this entry.
    MachineLibraryEntry none;
    MachineLibraryEntry edge = SampleEntry();
    edge.LaserWatts = 300;
    edge.MaxSpeed = 10;
    edge.TurnTime = 1;
    edge.LensSpots(1) = 0.001f;
    edge.LensSpots(3) = 0.02f;
    edge.AlwaysUseLens = 0.02f;
    file.Entries = {none, edge};
    const std::string machines = fx.Scratch("edge.mch");
    // A different signature from the one in the refusal test; the reader has to take files that
    // carry this one too.
    WriteAll(machines, BuildMachineFile(file, kDefaultMachineSignature));
    // Starts empty, so the entries compared below come from the file alone, in the file's order.
    MachineLibrary lib;
    EXPECT_TRUE(ReadMachineFile(lib, machines).Ok());
    EXPECT_EQ(lib.Entries, file.Entries);
}
