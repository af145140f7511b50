// Timed driver for version 2's full-resolution pass beside the main
// program's Final Process on the same generated photograph of 24 and 96
// megapixels: each program's whole chain over temporary BMP files (tone
// curve 12/128/240, unsharp mask, error diffusion with noise, mix and
// threshold, and in the first rows of each size the burn simulation), with
// megapixels per second and the peak memory of the run.
//
//   bench_v2_pass [--program <folder>] [--program2 <folder>] [--work <folder>]
//                 [--sizes 24,96] [--repeats N]
//
// --program is the main program's folder (Material/, nv.mtl), --program2
// version 2's (MATERIAL/, SCREENS/); by default the build's bin and bin2
// beside this driver. Both use their shipped Cherry material. Every run is
// a fresh child process, so its peak memory (the child's maximum resident
// set) is its own; the figures are the median of the runs.
#include "CBmpFileImage.h"
#include "CEngineState.h"
#include "CFinalProcessJob.h"
#include "CFullResolutionPass.h"
#include "CMaterial.h"
#include "CParameterSet.h"
#include "MaterialFiles.h"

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
    bool ok = false;
    std::vector<std::pair<std::string, double>> stages;   // version 2's stages
};

// Runs the child (this driver with the arguments) and reads the time it prints.
Measured RunChild(const std::string& self, const std::vector<std::string>& args, const std::string& out)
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
    in >> m.seconds;
    double t = 0;
    std::string caption;
    while (in >> t && std::getline(in, caption)) m.stages.emplace_back(caption.substr(1), t);
    return m;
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

// The time of each stage of the pass, from the captions it announces.
struct CStageClock : nv2::IPassObserver {
    std::vector<std::pair<std::string, double>> stages;
    Clock::time_point started;
    void SetCaption(const std::string& caption) override
    {
        const auto now = Clock::now();
        if (caption.empty() && !stages.empty())
            stages.back().second = std::chrono::duration<double>(now - started).count();
        else if (!caption.empty())
            stages.emplace_back(caption, 0.0);
        started = now;
    }
};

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
    p.GrayOn = p.SharpOn = p.ScreenOn = p.DitherOn = p.ThreshOn = -1;
    p.PatternOn = 0;
    p.EngraveOn = simulation ? -1 : 0;
    session.SimulationOption = -1;
    session.TimeEstimateOption = 0;
    nv2::CEngineState engine(folders, session);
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
    CStageClock clock;
    nv2::CFullResolutionPass pass(engine, &clock);
    const auto t0 = Clock::now();
    if (!pass.Run()) return 1;
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    engine.Store.DeleteTempImages(engine.StageSlots, slot);
    std::printf("%.6f\n", s);
    for (const auto& [caption, seconds] : clock.stages) std::printf("%.6f %s\n", seconds, caption.c_str());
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
    if (params.m_nExtent <= 0) params.m_nExtent = 3;
    if (params.m_nStrength <= 0) params.m_nStrength = 20;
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
    CFinalProcessJob job(input);
    const auto t0 = Clock::now();
    if (!job.Start(nullptr, 0)) return 1;
    job.Wait();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%.6f\n", s);
    return 0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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
    std::printf("Version 2 pass beside the Final Process, %s, %d CPUs, median of %d, files in %s\n",
                bench::CpuModel().c_str(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), repeats,
                workRoot.string().c_str());
    std::printf("%-52s %10s %10s %12s\n", "run", "time", "MP/s", "peak memory");
    for (int mp : sizes) {
        const int w = mp == 96 ? 12000 : mp == 24 ? 6000 : static_cast<int>(std::lround(std::sqrt(mp * 1.5e6)));
        const int h = mp == 96 ? 8000 : mp == 24 ? 4000 : static_cast<int>(std::lround(mp * 1e6 / w));
        const double megapixels = w * static_cast<double>(h) / 1e6;
        const std::string photo = (work / "photo.bmp").string();
        if (!bench::WriteGreyPhoto(photo, w, h, 12345)) {
            std::fprintf(stderr, "cannot write the %d x %d photograph\n", w, h);
            return 1;
        }
        for (int simulation : {1, 0}) {
            for (const char* version : {"--v2", "--v3"}) {
                const bool v2 = version[3] == '2';
                std::vector<double> times, peaks;
                std::vector<std::vector<double>> stageTimes;
                std::vector<std::string> stageNames;
                for (int i = 0; i < repeats; ++i) {
                    const Measured m = RunChild(self,
                                                {version, v2 ? program2 : program, (work / (v2 ? "v2" : "v3")).string(),
                                                 photo, simulation ? "1" : "0"},
                                                (work / "time.txt").string());
                    if (!m.ok) {
                        std::fprintf(stderr, "the %s run failed\n", v2 ? "version 2" : "Final Process");
                        return 1;
                    }
                    times.push_back(m.seconds);
                    peaks.push_back(m.peakMiB);
                    stageTimes.resize(m.stages.size());
                    stageNames.resize(m.stages.size());
                    for (std::size_t k = 0; k < m.stages.size(); ++k) {
                        stageNames[k] = m.stages[k].first;
                        stageTimes[k].push_back(m.stages[k].second);
                    }
                }
                char label[128];
                std::snprintf(label, sizeof label, "%d x %d, %s%s", w, h, v2 ? "version 2 pass" : "Final Process",
                              simulation ? " with simulation" : ", no simulation");
                const double t = Median(times);
                std::printf("%-52s %8.2f s %10.1f %8.1f MiB\n", label, t, megapixels / t, Median(peaks));
                for (std::size_t k = 0; k < stageNames.size(); ++k) {
                    const double st = Median(stageTimes[k]);
                    std::printf("    %-48s %8.3f s %10.1f\n", stageNames[k].c_str(), st, megapixels / st);
                }
                std::fflush(stdout);
            }
        }
    }
    fs::remove_all(work);
    return 0;
}
