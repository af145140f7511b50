// Timed driver for version 2's full-resolution pass beside the main
// program's Final Process on the same real photograph (BenchPhoto.h) scaled
// to 24 and 96 megapixels: each program's whole chain over temporary BMP
// files (tone curve 12/128/240, unsharp mask of kernel 15 at strength 1.0,
// error diffusion at density 0 with 20 % noise from the same FR1000 pattern,
// screen mix 100 %, threshold 127, and in the first rows of each size the
// burn simulation on each program's own Cherry material), with megapixels
// per second and the peak memory of the run.
//
//   bench_v2_pass [--program <folder>] [--program2 <folder>] [--work <folder>]
//                 [--sizes 24,96] [--repeats N]
//
// --program is the main program's folder (Material/, nv.mtl), --program2
// version 2's (MATERIAL/, SCREENS/); by default the build's bin and bin2
// beside this driver. Every run is a fresh child process, so its peak memory
// (the child's maximum resident set) is its own. Both sides time the same
// work: from reading their pictures (screen patterns, material picture or
// texture) and opening the photograph to their files written, with no
// output of an earlier run left (each child removes those before its timer,
// and neither side deletes files inside it). Each round runs every row
// once, in an order turned by one each round and reversed every other round;
// each row's time is divided by the Final Process's of the same round. The
// tables give the lowest, median and highest of the rounds and the load.
//
// The outputs are checked: every run of a program writes the same
// engravable and simulated files, byte for byte, whatever its thread count
// (the driver fails otherwise). A child run with NV_BENCH_KEEP naming a
// folder copies its result files there. The two programs' results are alike but
// not the same: their noise thresholds round differently, and each burns on
// its own material, so the rows compare the programs' designs.
#include "CBmpFileImage.h"
#include "CEngineState.h"
#include "CFinalProcessJob.h"
#include "CFullResolutionPass.h"
#include "CMaterial.h"
#include "CParameterSet.h"
#include "CWorkerPool.h"
#include "MaterialFiles.h"

#include "BenchPhoto.h"
#include "BenchSupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::Clock;
namespace fs = std::filesystem;

struct Measured {
    double seconds = 0;      // the chain's own time, as the child reports it
    double peakMiB = 0;
    std::uint64_t hash = 0;  // of its engravable and simulated files
    bool ok = false;
};

// Runs the child (this driver with the arguments, with extra environment
// entries) and reads the time and the files' hash it prints.
Measured RunChild(const std::string& self, const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const std::string& out)
{
    std::vector<std::string> all = {self};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Measured m;
    std::fflush(stdout);   // the child must not write out this process's buffer again
    sync();                // earlier runs' writes do not land in this one
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        if (!std::freopen(out.c_str(), "w", stdout)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return m;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return m;
    m.peakMiB = usage.ru_maxrss / 1024.0;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream in(out);
    in >> m.seconds >> std::hex >> m.hash >> std::dec;
    return m;
}

// The hash of a run's result files.
std::uint64_t ResultHash(const std::string& engraved, const std::string& simulated)
{
    return bench::FileHash(engraved) * 31 + bench::FileHash(simulated);
}

// With NV_BENCH_KEEP naming a folder, a run's result files are copied there
// (to compare the files of runs at different thread counts).
void KeepFiles(const std::vector<std::string>& files)
{
    const char* folder = std::getenv("NV_BENCH_KEEP");
    if (!folder || !*folder) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const std::string& file : files)
        if (!file.empty()) fs::copy_file(file, fs::path(folder) / fs::path(file).filename(),
                                         fs::copy_options::overwrite_existing, ec);
}

// An 8-bit pattern picture read into an array (row 1 the bottom row).
bool ReadPattern(nv2::CImageSlotStore& store, const std::string& path, nv2::ByteImage& out)
{
    std::int16_t slot = 0, status = 0;
    store.OpenImage(slot, path, nv2::kOpenExisting, status);
    if (status != nv2::kImageDone) return false;
    const nv2::ImageSlot& s = store.Slot(slot);
    out.Resize(s.Width, s.Height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(s.RowStride));
    for (int r = 1; r <= s.Height && status == nv2::kImageDone; ++r) {
        store.GetImageRow(s.FileNumber, r, row, status);
        std::copy_n(row.begin(), s.Width, out.Row(r));
    }
    store.CloseImage(slot);
    return status == nv2::kImageDone;
}

// Version 2: SetEngraveParams, the average material colour and the pass, as
// the results window runs them, on the Cherry material's parameters.
int RunVersion2(const std::string& program2, const std::string& work, const std::string& photo, bool simulation)
{
    nv2::CSessionState session;
    const nv2::CProgramFolders folders(program2 + "/", work + "/");
    if (!nv2::ReadMaterialFile(folders.MaterialDataFile("cherry"), &session.CurrentMaterial, &session.CurrentParams)
             .Ok()) {
        std::fprintf(stderr, "cannot read the Cherry material from %s\n", program2.c_str());
        return 1;
    }
    nv2::ParameterRecord& p = session.CurrentParams;
    p.Levels(1) = 12;
    p.Levels(2) = 128;
    p.Levels(3) = 240;
    // The screen settings both programs run with.
    p.SmoothExtent = 10;    // kernel 15
    p.SharpStrength = 20;   // strength 1.0
    p.NoiseGain = 20;
    p.EDdensity = 0;
    p.ScreenPercent = 100;
    p.ThreshLevel = 127;
    p.GrayOn = p.SharpOn = p.ScreenOn = p.DitherOn = p.ThreshOn = -1;
    p.PatternOn = 0;
    p.EngraveOn = simulation ? -1 : 0;
    session.SimulationOption = -1;
    session.TimeEstimateOption = 0;
    nv2::CEngineState engine(folders, session);
    // No output of an earlier run is left for this one to replace.
    for (const char* name : {"TMP___01.TMP", "TMP___02.TMP", "TMP___03.TMP", "TMP___04.TMP"})
        std::remove(engine.Store.TempPath(name).c_str());
    // Timed as the Final Process job is: from its pictures (the screen
    // patterns, the material picture) and the photograph opened, to its
    // files written.
    const auto t0 = Clock::now();
    if (!ReadPattern(engine.Store, folders.AppPath("SCREENS/FR1000.BMP"), engine.Screens.NoisePattern) ||
        !ReadPattern(engine.Store, folders.AppPath("SCREENS/SQUIGGL2.BMP"), engine.Screens.SquigglePattern)) {
        std::fprintf(stderr, "cannot read the screen patterns from %s\n", program2.c_str());
        return 1;
    }
    std::int16_t slot = 0, status = 0;
    engine.Store.OpenImage(slot, photo, nv2::kOpenExisting, status);
    if (status != nv2::kImageDone || !engine.SetInputImage(slot)) return 1;
    engine.Material.LoadMaterialPicture(session.CurrentMaterial, p, engine.Screens.NoisePattern,
                                        engine.Screens.SquigglePattern, nullptr);
    nv2::CFullResolutionPass pass(engine);
    if (!pass.Run()) return 1;
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::uint64_t hash =
        ResultHash(engine.Store.Slot(engine.StageSlots[nv2::kStageEngraved]).FilePath,
                   simulation ? engine.Store.Slot(engine.StageSlots[nv2::kStageSimulation]).FilePath : "");
    KeepFiles({engine.Store.Slot(engine.StageSlots[nv2::kStageGrayEdge]).FilePath,
               engine.Store.Slot(engine.StageSlots[nv2::kStageScreen]).FilePath,
               engine.Store.Slot(engine.StageSlots[nv2::kStageEngraved]).FilePath,
               simulation ? engine.Store.Slot(engine.StageSlots[nv2::kStageSimulation]).FilePath : ""});
    engine.Store.DeleteTempImages(engine.StageSlots, slot);
    std::printf("%.6f %llx\n", s, static_cast<unsigned long long>(hash));
    return 0;
}

// The main program: one Final Process job on the default material's set.
int RunVersion3(const std::string& program, const std::string& work, const std::string& photo, bool simulation)
{
    CMaterial material(program + "/nv.mtl");
    material.m_strName = "Cherry";
    CParameterSet params;
    if (!material.Load(1) || !params.FromBase64(material.m_strData)) {
        std::fprintf(stderr, "cannot read the Cherry material from %s/nv.mtl\n", program.c_str());
        return 1;
    }
    params.m_nBlack = 12;
    params.m_nMid = 128;
    params.m_nWhite = 240;
    params.m_bGrayAdjust = 1;
    params.m_bEnhanceEdges = 1;
    // The screen settings both programs run with.
    params.m_nExtent = 11;     // kernel 15
    params.m_nStrength = 20;   // strength 1.0
    params.m_nNoiseGain = 20;
    params.m_nEdDensity = 0;
    params.m_nScreenMix = 100;
    params.m_nThreshold = 127;
    params.m_bApplyScreen = 1;
    params.m_bApplyThreshold = 1;
    params.m_bSimulation = simulation ? 1 : 0;
    CFinalProcessJob::CInput input;
    input.params = params;
    input.strTexturePath = material.GetImagePath(program + "/Material");
    input.strPatternPath = program + "/Material/FR1000.bmp";
    const char* names[CFinalProcessJob::kFileCount] = {"__G", "__1", "__2", "__3", "__E", "__E8", "__S"};
    for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) input.astrFiles[i] = work + "/" + names[i] + ".1.tmp";
    fs::copy_file(photo, input.astrFiles[0], fs::copy_options::overwrite_existing);
    // The earlier run's outputs go before the timer: the job would delete
    // them inside it (and overwrite its work files), which version 2's
    // pass, whose files go after its run, never does.
    for (int i = 1; i < CFinalProcessJob::kFileCount; ++i) std::remove(input.astrFiles[i].c_str());
    CFinalProcessJob job(input);
    // From the job's start (it loads the texture and the pattern, opens the
    // photograph) to its files written.
    const auto t0 = Clock::now();
    if (!job.Start(nullptr, 0)) return 1;
    job.Wait();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::uint64_t hash = ResultHash(input.astrFiles[CFinalProcessJob::kFileEngraved8],
                                          simulation ? input.astrFiles[CFinalProcessJob::kFileSimulated] : "");
    KeepFiles({input.astrFiles[CFinalProcessJob::kFileEngraved], input.astrFiles[CFinalProcessJob::kFileEngraved8],
               simulation ? input.astrFiles[CFinalProcessJob::kFileSimulated] : ""});
    std::printf("%.6f %llx\n", s, static_cast<unsigned long long>(hash));
    return 0;
}

struct Row {
    std::string label;
    std::vector<std::string> args;
    std::vector<std::string> env;
    bool v2;
    std::vector<Measured> runs;
};

}  // namespace

int main(int argc, char** argv)
{
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (argc == 6 && std::string(argv[1]) == "--v2") return RunVersion2(argv[2], argv[3], argv[4], argv[5][0] == '1');
    if (argc == 6 && std::string(argv[1]) == "--v3") return RunVersion3(argv[2], argv[3], argv[4], argv[5][0] == '1');

    const fs::path bin = fs::path(self).parent_path().parent_path();
    std::string program = (bin / "bin").string(), program2 = (bin / "bin2").string();
    fs::path workRoot = fs::temp_directory_path();
    std::vector<int> sizes = {24, 96};
    int repeats = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--program") program = argv[i + 1];
        else if (a == "--program2") program2 = argv[i + 1];
        else if (a == "--work") workRoot = argv[i + 1];
        else if (a == "--repeats") repeats = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--sizes") {
            sizes.clear();
            for (const char* p = argv[i + 1]; *p;) {
                sizes.push_back(std::atoi(p));
                while (*p && *p != ',') ++p;
                if (*p == ',') ++p;
            }
        }
    }
    const fs::path work = workRoot / ("nvbench-v2pass-" + std::to_string(getpid()));
    fs::create_directories(work / "v2");
    fs::create_directories(work / "v3");
    std::printf("Version 2 pass beside the Final Process, %s, %d CPUs, %d threads, %d rounds, files in %s, "
                "photograph %s\n",
                bench::CpuModel().c_str(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)),
                CWorkerPool::DefaultThreads(), repeats, workRoot.string().c_str(), bench::PhotoPath().c_str());
    for (int mp : sizes) {
        const int w = mp == 96 ? 12000 : mp == 24 ? 6000 : static_cast<int>(std::lround(std::sqrt(mp * 1.5e6)));
        const int h = mp == 96 ? 8000 : mp == 24 ? 4000 : static_cast<int>(std::lround(mp * 1e6 / w));
        const double megapixels = w * static_cast<double>(h) / 1e6;
        const std::string photo = (work / "photo.bmp").string();
        if (!bench::WriteGreyPhotoFile(w, h, photo)) {
            std::fprintf(stderr, "cannot write the %d x %d photograph\n", w, h);
            return 1;
        }
        for (int simulation : {1, 0}) {
            const std::string sim = simulation ? "1" : "0";
            const std::string v2Folder = (work / "v2").string(), v3Folder = (work / "v3").string();
            const char* with = simulation ? "with simulation" : "no simulation";
            std::vector<Row> rows = {
                {std::string("Final Process, ") + with, {"--v3", program, v3Folder, photo, sim}, {}, false, {}},
                {std::string("version 2 pass, ") + with, {"--v2", program2, v2Folder, photo, sim}, {}, true, {}},
                {std::string("version 2 pass, ") + with + ", 1 thread", {"--v2", program2, v2Folder, photo, sim},
                 {"NV_THREADS=1"}, true, {}},
                {std::string("Final Process, ") + with + ", 1 thread", {"--v3", program, v3Folder, photo, sim},
                 {"NV_THREADS=1"}, false, {}},
            };
            const std::string loadBefore = bench::LoadAverage();
            for (int round = 0; round < repeats; ++round)
                for (std::size_t k : bench::RoundOrder(rows.size(), round)) {
                    Row& row = rows[k];
                    const Measured m = RunChild(self, row.args, row.env, (work / "time.txt").string());
                    if (!m.ok || m.hash == 0) {
                        std::fprintf(stderr, "%s failed\n", row.label.c_str());
                        return 1;
                    }
                    for (const Row& other : rows)
                        if (other.v2 == row.v2 && !other.runs.empty() && other.runs[0].hash != m.hash) {
                            std::fprintf(stderr, "%s: its files differ from those of %s\n", row.label.c_str(),
                                         other.label.c_str());
                            return 1;
                        }
                    row.runs.push_back(m);
                }
            std::printf("\n%d x %d (%.0f MP), %s, %d rounds, load %s before, %s after; every program's files the "
                        "same in every run\n",
                        w, h, megapixels, with, repeats, loadBefore.c_str(), bench::LoadAverage().c_str());
            std::printf("%-48s %-24s %-24s %8s %12s\n", "run: median (lowest-highest)", "time, s",
                        "x Final Process per round", "MP/s", "peak memory");
            std::vector<double> yardstick;
            for (const Row& row : rows) {
                std::vector<double> times, peaks;
                for (const Measured& m : row.runs) {
                    times.push_back(m.seconds);
                    peaks.push_back(m.peakMiB);
                }
                if (&row == &rows[0]) yardstick = times;
                const double t = bench::Percentile(times, 0.5);
                std::printf("%-48s %-24s %-24s %8.1f %8.1f MiB\n", row.label.c_str(),
                            bench::SpreadText(bench::SpreadOf(times), "%.3f").c_str(),
                            bench::SpreadText(bench::SpreadOf(bench::RatiosByRound(times, yardstick))).c_str(),
                            megapixels / t, *std::max_element(peaks.begin(), peaks.end()));
                std::fflush(stdout);
            }
        }
    }
    fs::remove_all(work);
    return 0;
}
