// The save table of version 2: each of its savers against a read-only
// folder, a read-only file, a full disk and a kill while it writes
// (tests/support/SaveFaults.h): the old file stays as it was, with its
// permission bits, and no temporary stays beside it (a killed save's goes
// at the next save of that file). Then a new file under umask 077, another
// user's link in a shared folder and another user's file saved by root.
// Every saver goes through CAtomicFile; the messages of a failed save say
// why.
#include "CImageSlotStore.h"
#include "CMsgBoxScript.h"
#include "CProgramFolders.h"
#include "CSessionState.h"
#include "MachineLibrary.h"
#include "Nv2BmpFixtures.h"
#include "NvTestSupport.h"
#include "ParameterSetFiles.h"
#include "PlaqueFinish.h"
#include "ResultImageSave.h"
#include "SaveFaults.h"

#include <gtest/gtest.h>

#include <filesystem>

using nvtest::CSaver;
using nvtest::RunSaveTable;
using namespace plaque;

namespace {

// Builds the common ground for the save tests: a temporary folder, program folders inside it, and
// a slot store holding one engraved and one simulated image. Three of the tests wrap a saver in a
// lambda that takes the target path and returns whether the save succeeded, then pass it to
// RunSaveTable with the scratch folder. The last test runs four savers under a fault and compares
// the text they report. The counter round changes the content between saves, so a new file can be
// told from the one before it.
class V2SaveTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.MakeDataFolders();
        // A 300 x 200 engraved image (0 and 255) and its simulation.
        BmpSpec spec;
        spec.width = 300;
        spec.height = 200;
        // The pattern takes only the values 0 and 255: for r = 0, j = 0 to 2 give 255 and j = 3 to
        // 6 give 0; for r = 1 the run of 255 starts at j = 4, since 3 + 4 = 7 and 7 % 7 = 0.
        WriteAll(dir.File("engraved.bmp"),
                 MakeBmp(spec, [](int r, int j) { return static_cast<std::uint8_t>((r * 3 + j) % 7 < 3 ? 255 : 0); }));
        // The spec is reused, so the simulation keeps the 300 x 200 size and differs in depth and
        // pixels.
        spec.bits = 24;
        WriteAll(dir.File("sim.bmp"),
                 MakeBmp(spec, [](int r, int j) { return static_cast<std::uint8_t>((r * 40 + j) % 256); }));
        std::int16_t status = 0;
        store.OpenImage(engraved, dir.File("engraved.bmp"), nv2::kOpenExisting, status);
        store.OpenImage(sim, dir.File("sim.bmp"), nv2::kOpenExisting, status);
        // OpenImage hands the slot number back through its first argument, and 0 means that no
        // slot was filled. The check is on the slots, not on status. A failed ASSERT in SetUp also
        // keeps the test body from running on an empty slot.
        ASSERT_NE(engraved, 0);
        ASSERT_NE(sim, 0);
    }

    std::string Scratch() const { return dir.File("table"); }

    // The order of these members matters: folders takes its paths from dir and store is built on
    // folders, so they are initialised in this order and destroyed in reverse, dir last.
    CTempDir dir;
    nv2::CProgramFolders folders {dir.File("app/"), dir.File("data/")};
    nv2::CImageSlotStore store {folders};
    std::int16_t engraved = 0, sim = 0;
    // Starts at 0 in each test, because googletest builds a new fixture for each one.
    int round = 0;
};

}  // namespace

TEST_F(V2SaveTable, ResultImages)
{
    struct Kind {
        const char* name;
        ResultImage kind;
    };
    for (const Kind& k : {Kind {"result image: copy of the original", ResultImage::Original},
                          Kind {"result image: engraved", ResultImage::Engraved},
                          Kind {"result image: simulation", ResultImage::Simulation}}) {
        RunSaveTable({k.name, "result.bmp",
                      [&](const std::string& path) {
                          ResultSaveRequest q;
                          q.Kind = k.kind;
                          // Only the simulation reads the 24-bit slot; the original and the
                          // engraved image both come from the engraved slot.
                          q.SourceSlot = k.kind == ResultImage::Simulation ? sim : engraved;
                          q.Path = path;
                          // The increment comes first, so the first save of the test asks for 101
                          // dpi, the next for 102, and so on across the three kinds.
                          q.Dpi = 100 + ++round;
                          std::int64_t size = 0;
                          return WriteResultImage(store, q, size);
                      }},
                     Scratch());
    }
}

TEST_F(V2SaveTable, PlaqueImages)
{
    RunSaveTable({"plaque: engraved", "plaque.bmp",
                  [&](const std::string& path) {
                      EngravedPlaqueRequest q;
                      q.SourceSlot = engraved;
                      // The layout must match the size of the image made in SetUp; change both
                      // together.
                      q.Layout = PlaqueLayout::WholeImage(300, 200);
                      q.Dpi = 100 + ++round;
                      q.Path = path;
                      std::int64_t size = 0;
                      return WriteEngravedPlaque(store, q, size);
                  }},
                 Scratch());
    RunSaveTable({"plaque: simulation", "plaque.bmp",
                  [&](const std::string& path) {
                      SimulationPlaqueRequest q;
                      q.SourceSlot = sim;
                      q.Dpi = 100 + ++round;
                      q.Path = path;
                      std::int64_t size = 0;
                      return WriteSimulationPlaque(store, q, size);
                  }},
                 Scratch());
}

TEST_F(V2SaveTable, SessionStateParameterSetsAndMachines)
{
    RunSaveTable({"session state (NORVALTH.INI)", "NORVALTH.INI",
                  [&](const std::string& path) {
                      // SaveSession takes program folders, not a file path, so the data folder is
                      // cut out of the path with its final slash: "a/b/NORVALTH.INI" gives "a/b/".
                      const std::string folder = path.substr(0, path.find_last_of('/') + 1);
                      const nv2::CProgramFolders here(dir.File("app/"), folder);
                      // The save goes to the file that the folders name. If that is not the path
                      // under test, the saver reports failure instead of writing somewhere the
                      // table does not look.
                      if (here.StateFile() != path) return false;
                      nv2::CSessionState state;
                      state.ImageFolder = "/photos/" + std::to_string(++round) + "/";
                      return state.SaveSession(here).Ok();
                  },
                  {'o', 'l', 'd'},
                  // The data folders the state's save makes beside it.
                  [&](const std::string& folder) { nv2::CProgramFolders(dir.File("app/"), folder + "/").MakeDataFolders(); },
                  {}, false, true, true},
                 Scratch());
    RunSaveTable({"parameter set (.prm)", "walnut.prm",
                  [&](const std::string& path) {
                      nv2::CSessionState state;
                      state.ParamSetDescription = "round " + std::to_string(++round);
                      return nv2::WriteParameterSet(state, path).Ok();
                  }},
                 Scratch());
    RunSaveTable({"current machines (NVcurrnt.mch)", "NVcurrnt.mch",
                  [&](const std::string& path) {
                      nv2::MachineLibrary library;
                      library.Entries.resize(3);
                      for (int i = 1; i <= 3; ++i) {
                          library.Entry(i).Name = "Engraver " + std::to_string(i);
                          // round goes up once per machine, thus by three per save. From round = 0
                          // the watts would be 11, 22 and 33, and in the next save 14, 25 and 36,
                          // so all three entries change.
                          library.Entry(i).LaserWatts = static_cast<float>(10 * i + ++round);
                      }
                      return nv2::WriteCurrentMachineFile(library, path).Ok();
                  },
                  {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', '\n'}, {}, {}, false, true, true},
                 Scratch());
}

TEST_F(V2SaveTable, AFailedSaveSaysWhy)
{
    using nvtest::SaveFault;
    struct Row {
        SaveFault fault;
        std::string cause;
    };
    // A read-only folder is a read-only disk for root, whom the folder's
    // permission bits do not bind.
    const Row rows[] = {
        {SaveFault::FullDisk, "the disk is full"},
        {SaveFault::ReadOnlyFolder, RunningAsRoot() ? "the disk is read-only" : "the folder may not be written"},
        {SaveFault::ReadOnlyFile, "the file is read-only"},
        {SaveFault::ForeignLink, "the name leads through a link that belongs to another user"},
    };
    for (const Row& row : rows) {
        // Names the fault in the output of any check that fails in this pass of the loop.
        SCOPED_TRACE(nvtest::SaveFaultName(row.fault));
        const nvtest::CFaultMessage prm =
            nvtest::MessageUnderFault(row.fault, Scratch(), "walnut.prm", [&](const std::string& path) {
                nv2::CSessionState state;
                const nv2::CFileReport r = nv2::WriteParameterSet(state, path);
                EXPECT_EQ(r.title, "Parameter Set Not Saved");
                return r.text;
            });
        // The parameter set also serves as the probe for the row: where the fault cannot be made
        // on this machine, the other three savers are skipped too, and the printed line is the
        // only sign of it.
        if (!prm.made) {
            std::printf("[save messages] %-19s not made here\n", nvtest::SaveFaultName(row.fault));
            continue;
        }
        // For the full disk this reads "The File <path> could not be written: the disk is full.
        // Any earlier file of that name is kept.", with two spaces between the sentences.
        EXPECT_EQ(prm.message,
                  "The File " + prm.path + " could not be written: " + row.cause + ".  Any earlier file of that name is kept.");

        const nvtest::CFaultMessage session = nvtest::MessageUnderFault(
            row.fault, Scratch(), "NORVALTH.INI",
            [&](const std::string& path) {
                const nv2::CProgramFolders here(dir.File("app/"), path.substr(0, path.find_last_of('/') + 1));
                return nv2::CSessionState().SaveSession(here).text;
            },
            [&](const std::string& folder) { nv2::CProgramFolders(dir.File("app/"), folder + "/").MakeDataFolders(); });
        // The session and the machines are the user's own files: another
        // user's link at their names gives way to a file of the user's.
        const bool replaced = row.fault == SaveFault::ForeignLink;
        // An empty text is the sign of a save that went through. It is expected for the foreign
        // link only, while the parameter set above and the image below must refuse that same link
        // and name it as the cause.
        EXPECT_EQ(session.message, replaced ? "" : "The session file " + session.path + " could not be written: " +
                                                       row.cause + ".  The file of the previous session is kept.");

        const nvtest::CFaultMessage machines =
            nvtest::MessageUnderFault(row.fault, Scratch(), "NVcurrnt.mch", [&](const std::string& path) {
                nv2::MachineLibrary library;
                // One machine with default values is enough here, as only the report is looked at.
                library.Entries.resize(1);
                return nv2::WriteCurrentMachineFile(library, path).text;
            });
        EXPECT_EQ(machines.message, replaced ? "" : "The machine file " + machines.path + " could not be written: " +
                                                        row.cause + ".  The machines stored before are kept.");

        const nvtest::CFaultMessage image =
            nvtest::MessageUnderFault(row.fault, Scratch(), "result.bmp", [&](const std::string& path) {
                ResultSaveRequest q;
                q.Kind = ResultImage::Engraved;
                q.SourceSlot = engraved;
                q.Path = path;
                q.Dpi = 100;
                std::int64_t size = 0;
                int error = 0;
                // The image writer returns no text, only false and an error number; that number
                // carries the cause into ReportImageNotSaved.
                EXPECT_FALSE(WriteResultImage(store, q, size, &error));
                // The script must stand before the report is made, so that it answers the message
                // box with OK and records its text.
                CMsgBoxScript boxes {IDOK};
                ReportImageNotSaved(path, error);
                // Exactly one box is expected. With none or several, the fixed text makes the
                // comparison below fail readably, and Calls()[0] is never read from an empty list.
                return boxes.Calls().size() == 1 ? boxes.Calls()[0].text : std::string("no message");
            });
        EXPECT_EQ(image.message, "The File " + image.path + " could not be written: " + row.cause +
                                     ".  The image has not been saved.");
        // Prints the four messages for reading by eye; for the foreign link the session and
        // machine lines end after the fault's name.
        for (const nvtest::CFaultMessage* m : {&prm, &session, &machines, &image})
            std::printf("[save messages] %-19s %s\n", nvtest::SaveFaultName(row.fault), m->message.c_str());
    }
}
