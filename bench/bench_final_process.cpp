// Timed driver for the Final Process: the whole job over temporary BMP files
// on a real photograph (BenchPhoto.h) scaled to 24 and 96 megapixels,
// measured round by round beside its yardstick, the error-diffusion stage
// alone, and (with --imagemagick) beside ImageMagick dithering the same
// photograph to one bit.
//
//   bench_final_process [--program <folder>] [--work <folder>] [--sizes 24,96] [--repeats N]
//                       [--imagemagick]
//
// --program names the folder with Material/ (the material picture and the
// noise pattern) and nv.mtl; by default the program folder of the build
// (../bin beside this driver). --work is where the photograph and the
// temporary files go (default: the system's temporary folder); a tmpfs such
// as /dev/shm takes the disk out of the figures.
//
// The yardstick diffuses exactly what the job's screen diffuses: the job's
// grey stage (tone curve and unsharp mask, made beforehand by the stages'
// own file forms and not timed) into an 8-bit file, one row after another
// on one thread, with the same gains and noise pattern. With the screen mix
// at 100 % and threshold 128 the job's 8-bit result is that diffusion, so
// every run's output is checked against the yardstick's, byte for byte (the
// screen-alone row against the diffusion of the grey photograph itself);
// the driver fails on a difference.
//
// Every measured run is a fresh child process, so its peak memory (the
// child's maximum resident set) and its processor time are its own. Each
// round runs every row once, in an order turned by one each round and
// reversed every other round, after removing the outputs of the round
// before and flushing the disk cache's dirty pages (sync), so no run pays
// for another's writes; each row's time is divided by the yardstick's of
// the same round. The tables give the lowest, median and highest of the
// rounds, and the load before and after each size.
//
// The job's set is the shipped Cherry material's with the screen mix at
// 100 % (the one-bit result is then the error diffusion itself; at Cherry's
// own 0 % it would be a plain threshold of the grey picture), the tone curve
// 12/128/240 and the material's unsharp mask, error-diffusion density and
// noise.
#include "CBmpFileImage.h"
#include "CFinalProcessJob.h"
#include "CImageProcessor.h"
#include "CLevelTable.h"
#include "CMaterial.h"
#include "CParameterSet.h"
#include "CWorkerPool.h"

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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::CpuModel;
namespace fs = std::filesystem;

const char* const kNames[CFinalProcessJob::kFileCount] = {"__G", "__1", "__2", "__3", "__E", "__E8", "__S"};

struct Measured {
    double seconds = 0;       // wall time of the child process
    double inside = 0;        // the work's own time, as the child reports it (0: none)
    double cpuSeconds = 0;    // user + system time of the child
    double peakMiB = 0;
    bool ok = false;
};

// Runs argv as a child process (with extra environment entries); wall time,
// processor time and peak memory, and the first number it prints.
Measured RunChild(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const std::string& outPath)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Measured m;
    std::fflush(stdout);   // the child must not print what the parent has not yet
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        if (!outPath.empty() && !std::freopen(outPath.c_str(), "w", stdout)) _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return m;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return m;
    m.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    m.peakMiB = usage.ru_maxrss / 1024.0;
    m.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                   usage.ru_stime.tv_usec / 1e6;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (m.ok && !outPath.empty()) {
        std::ifstream in(outPath);
        in >> m.inside;
    }
    return m;
}

// The set of the runs: Cherry with the screen mix at 100 %.
bool BenchSet(const std::string& program, CParameterSet& params, std::string& texture)
{
    CMaterial material(program + "/nv.mtl");
    material.m_strName = "Cherry";
    if (!material.Load(1) || !params.FromBase64(material.m_strData)) {
        std::fprintf(stderr, "cannot read the Cherry material from %s/nv.mtl\n", program.c_str());
        return false;
    }
    params.m_nBlack = 12;
    params.m_nMid = 128;
    params.m_nWhite = 240;
    params.m_bGrayAdjust = 1;
    params.m_bEnhanceEdges = 1;
    if (params.m_nExtent <= 0) params.m_nExtent = 3;
    if (params.m_nStrength <= 0) params.m_nStrength = 20;
    params.m_bApplyScreen = 1;
    params.m_nScreenMix = 100;
    params.m_bApplyThreshold = 1;
    params.m_bSimulation = 1;
    texture = material.GetImagePath(program + "/Material");
    return true;
}

// The child: one Final Process job over the files in folder. variant
// "whole": every stage; "nosim": without the simulation; "screen": the
// error diffusion alone (tone curve, unsharp mask and simulation off).
// Prints the job's own time in seconds.
int RunJob(const std::string& program, const std::string& folder, const std::string& variant)
{
    CParameterSet params;
    std::string texture;
    if (!BenchSet(program, params, texture)) return 1;
    if (variant != "whole") params.m_bSimulation = 0;
    if (variant == "screen") params.m_bGrayAdjust = params.m_bEnhanceEdges = 0;

    CFinalProcessJob::CInput input;
    input.params = params;
    input.strTexturePath = texture;
    input.strPatternPath = program + "/Material/FR1000.bmp";
    for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) input.astrFiles[i] = folder + "/" + kNames[i] + ".1.tmp";
    CFinalProcessJob job(input);
    const auto t0 = Clock::now();
    if (!job.Start(nullptr, 0)) return 1;
    job.Wait();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    bool ok = false;
    CBmpFileImage check(folder + "/__E.1.tmp", ok);
    if (job.Failed() || !ok || check.BitsPerPixel() != 1) {
        std::fprintf(stderr, "the job wrote no one-bit engravable image\n");
        return 1;
    }
    std::printf("%.6f\n", s);
    return 0;
}

// The child: the error-diffusion stage alone: the 8-bit file `from` (in
// folder) error-diffused into the 8-bit file `to`, one row after another,
// with the set's gains and noise. Prints its time in seconds (when print).
int RunDiffusion(const std::string& program, const std::string& folder, const std::string& from,
                 const std::string& to, bool print = true)
{
    CParameterSet params;
    std::string texture;
    if (!BenchSet(program, params, texture)) return 1;
    const ImageStageValues v = CImageProcessor::GetStageValues(params);
    bool ok = false;
    CBmpFileImage grey(folder + "/" + from, ok);
    if (!ok) return 1;
    const auto t0 = Clock::now();
    CBmpFileImage screen(folder + "/" + to, grey, 8, &ok);
    CImageProcessor proc(1000, nullptr);
    ok = ok && proc.ErrorDiffuseFile(grey, screen, v.fGainPositive, v.fGainNegative, v.fNoise,
                                     program + "/Material/FR1000.bmp");
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!ok) return 1;
    if (print) std::printf("%.6f\n", s);
    return 0;
}

// The job's grey stage as its own file, made by the stages' file forms:
// the grey photograph copied, tone-mapped in place, then unsharp-masked.
bool MakeGreyStage(const std::string& program, const std::string& folder, const std::string& to)
{
    CParameterSet params;
    std::string texture;
    if (!BenchSet(program, params, texture)) return false;
    CParameterSet p = params;
    p.CheckEdgeStep();
    const ImageStageValues v = CImageProcessor::GetStageValues(p);
    CLevelTable tone;
    const std::int32_t levels[3] = {p.m_nBlack, p.m_nMid, p.m_nWhite};
    tone.BuildToneCurve(0, 255, levels);
    std::error_code ec;
    fs::copy_file(folder + "/__G.1.tmp", folder + "/toned.bmp", fs::copy_options::overwrite_existing, ec);
    bool ok = !ec;
    CBmpFileImage toned(folder + "/toned.bmp", ok);
    CImageProcessor proc(1000, nullptr);
    ok = ok && proc.ApplyToneTable(toned, tone);
    if (!ok || !p.m_bEnhanceEdges) {
        fs::rename(folder + "/toned.bmp", folder + "/" + to, ec);
        return ok && !ec;
    }
    CBmpFileImage sharp(folder + "/" + to, toned, 8, &ok);
    ok = ok && proc.UnsharpMaskFile(toned, sharp, v.nKernel, v.fStrength);
    fs::remove(folder + "/toned.bmp", ec);
    return ok;
}

// The child that prepares a size: the grey photograph (__G.1.tmp), the
// job's grey stage (stage.bmp), its diffusion (expected.bmp, what the job's
// 8-bit result must be) and the diffusion of the grey photograph itself
// (expected-screen.bmp, the screen-alone row's).
int Prepare(const std::string& program, const std::string& folder, int w, int h)
{
    if (!bench::WriteGreyPhotoFile(w, h, folder + "/__G.1.tmp")) return 1;
    if (!MakeGreyStage(program, folder, "stage.bmp")) return 1;
    const bool ok = RunDiffusion(program, folder, "stage.bmp", "expected.bmp", false) == 0 &&
                    RunDiffusion(program, folder, "__G.1.tmp", "expected-screen.bmp", false) == 0;
    return ok ? 0 : 1;
}

struct Row {
    const char* label;
    std::vector<std::string> args;   // the child's command line
    std::vector<std::string> env;
    bool inside;                     // the child prints its own time
    std::string output;              // the file checked after each run ("": none)
    std::string expected;            // what it must hold
    std::vector<Measured> runs;
};

// The real ImageMagick 6 program, not a wrapper of the same name in front
// of it on the search path.
std::string ImageMagick()
{
    for (const char* path : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
        if (access(path, X_OK) == 0) return path;
    return "convert";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (argc == 5 && std::string(argv[1]) == "--job") return RunJob(argv[2], argv[3], argv[4]);
    if (argc == 6 && std::string(argv[1]) == "--ed") return RunDiffusion(argv[2], argv[3], argv[4], argv[5]);
    if (argc == 6 && std::string(argv[1]) == "--prepare")
        return Prepare(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));

    std::string program = (fs::path(self).parent_path().parent_path() / "bin").string();
    fs::path workRoot = fs::temp_directory_path();
    std::vector<int> sizes = {24, 96};
    int repeats = 7;
    bool imageMagick = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--imagemagick") {
            imageMagick = true;
            continue;
        }
        if (i + 1 >= argc) break;
        if (a == "--program") program = argv[++i];
        else if (a == "--work") workRoot = argv[++i];
        else if (a == "--repeats") repeats = std::max(1, std::atoi(argv[++i]));
        else if (a == "--sizes") {
            sizes.clear();
            for (const char* p = argv[++i]; *p;) {
                sizes.push_back(std::atoi(p));
                while (*p && *p != ',') ++p;
                if (*p == ',') ++p;
            }
        }
    }
    if (!fs::exists(program + "/Material/FR1000.bmp")) {
        std::fprintf(stderr, "no program folder with Material/FR1000.bmp at %s (use --program)\n", program.c_str());
        return 1;
    }
    const fs::path work = workRoot / ("nvbench-final-" + std::to_string(getpid()));
    fs::create_directories(work / "impolicy");
    {
        // ImageMagick under a policy of our own that lifts Debian's default
        // resource limits (256 MiB of memory, 1 GiB of disk cache), under
        // which it cannot dither the 96-megapixel photograph at all.
        std::ofstream policy(work / "impolicy" / "policy.xml");
        policy << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<policymap>\n"
                  "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                  "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
                  "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                  "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n</policymap>\n";
    }
    const std::string policyEnv = "MAGICK_CONFIGURE_PATH=" + (work / "impolicy").string();
    const std::string folder = work.string(), gray = (work / "__G.1.tmp").string();
    const std::string threads = std::to_string(CWorkerPool::DefaultThreads());

    std::printf("Final Process benchmark: %s, %d CPUs, job threads %s, %d rounds, files in %s, photograph %s\n",
                bench::CpuModel().c_str(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), threads.c_str(),
                repeats, workRoot.string().c_str(), bench::PhotoPath().c_str());
    for (int mp : sizes) {
        const int w = mp == 96 ? 12000 : mp == 24 ? 6000 : static_cast<int>(std::lround(std::sqrt(mp * 1.5e6)));
        const int h = mp == 96 ? 8000 : mp == 24 ? 4000 : static_cast<int>(std::lround(mp * 1e6 / w));
        const double megapixels = w * static_cast<double>(h) / 1e6;
        // The photograph and the reference files, made by a child of their
        // own: a child's peak memory counts the memory of the process it was
        // forked from, so this one stays small.
        if (!RunChild({self, "--prepare", program, folder, std::to_string(w), std::to_string(h)}, {}, "").ok) {
            std::fprintf(stderr, "cannot make the %d x %d photograph and the reference files\n", w, h);
            return 1;
        }
        const std::string expected = (work / "expected.bmp").string();
        const std::string expectedScreen = (work / "expected-screen.bmp").string();
        const std::string e8 = (work / "__E8.1.tmp").string(), ed = (work / "ed.bmp").string();
        const std::string imOut = (work / "im.bmp").string();
        std::vector<Row> rows = {
            {"error diffusion stage alone (yardstick)", {self, "--ed", program, folder, "stage.bmp", "ed.bmp"}, {},
             true, ed, expected, {}},
            {"Final Process with simulation", {self, "--job", program, folder, "whole"}, {}, true, e8, expected, {}},
            {"Final Process with simulation, 1 thread", {self, "--job", program, folder, "whole"}, {"NV_THREADS=1"},
             true, e8, expected, {}},
            {"Final Process with simulation, 2 threads", {self, "--job", program, folder, "whole"},
             {"NV_THREADS=2"}, true, e8, expected, {}},
            {"Final Process without simulation", {self, "--job", program, folder, "nosim"}, {}, true, e8, expected,
             {}},
            {"Final Process, screen alone (like ImageMagick)", {self, "--job", program, folder, "screen"}, {}, true,
             e8, expectedScreen, {}},
        };
        if (imageMagick)
            rows.push_back({"ImageMagick Floyd-Steinberg to one bit",
                            {ImageMagick(), gray, "-dither", "FloydSteinberg", "-monochrome", imOut},
                            {policyEnv},
                            false,
                            "",
                            "",
                            {}});
        const std::string out = (work / "child.txt").string();
        const std::string loadBefore = bench::LoadAverage();
        for (int round = 0; round < repeats; ++round)
            for (std::size_t k : bench::RoundOrder(rows.size(), round)) {
                Row& row = rows[k];
                for (const char* name : {"__E", "__E8", "__S"}) fs::remove(work / (std::string(name) + ".1.tmp"));
                fs::remove(ed);
                fs::remove(imOut);
                sync();
                Measured m = RunChild(row.args, row.env, row.inside ? out : "");
                if (!m.ok) {
                    std::fprintf(stderr, "%s failed%s\n", row.label,
                                 row.inside ? "" : " (is ImageMagick installed? scripts/install-deps.sh --tools)");
                    return 1;
                }
                if (!row.output.empty() && !bench::SamePixels(row.output, row.expected)) {
                    std::fprintf(stderr, "%s: its result differs from the error diffusion's\n", row.label);
                    return 1;
                }
                row.runs.push_back(m);
            }

        std::printf("\n%d x %d (%.0f MP), %d rounds, load %s before, %s after; every result checked\n", w, h,
                    megapixels, repeats, loadBefore.c_str(), bench::LoadAverage().c_str());
        std::printf("%-44s %-24s %-24s %-24s %-22s %9s\n", "run: median (lowest-highest)", "own time, s",
                    "x yardstick per round", "process wall time, s", "cpu, s", "peak");
        std::vector<double> yardstick;
        for (const Row& row : rows) {
            std::vector<double> inside, wall, cpu;
            double peak = 0;
            for (const Measured& m : row.runs) {
                inside.push_back(m.inside);
                wall.push_back(m.seconds);
                cpu.push_back(m.cpuSeconds);
                peak = std::max(peak, m.peakMiB);
            }
            if (&row == &rows[0]) yardstick = row.inside ? inside : wall;
            const std::vector<double> ratio = bench::RatiosByRound(row.inside ? inside : wall, yardstick);
            std::printf("%-44s %-24s %-24s %-24s %-22s %5.1f MiB\n", row.label,
                        row.inside ? bench::SpreadText(bench::SpreadOf(inside), "%.3f").c_str() : "-",
                        bench::SpreadText(bench::SpreadOf(ratio)).c_str(),
                        bench::SpreadText(bench::SpreadOf(wall), "%.3f").c_str(),
                        bench::SpreadText(bench::SpreadOf(cpu)).c_str(), peak);
        }
        std::fflush(stdout);
    }
    fs::remove_all(work);
    return 0;
}
