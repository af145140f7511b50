// Timed driver for the Final Process: the whole job over temporary BMP files
// on generated photographs of 24 and 96 megapixels, measured in one run
// beside its yardstick, the error-diffusion stage alone, and beside
// ImageMagick dithering the same photograph to one bit.
//
//   bench_final_process [--program <folder>] [--work <folder>] [--sizes 24,96] [--repeats N]
//
// --program names the folder with Material/ (the material picture and the
// noise pattern) and nv.mtl; by default the program folder of the build
// (../bin beside this driver). --work is where the photograph and the
// temporary files go (default: the system's temporary folder); a tmpfs such
// as /dev/shm takes the disk out of the figures.
//
// Every measured run is a fresh child process, so its peak memory (the
// child's maximum resident set) and its processor time are its own. The
// runs of a size alternate: each round runs every row once, in an order
// that turns by one each round, after removing the outputs of the round
// before and flushing the disk cache's dirty pages (sync), so no run pays
// for another's writes. The table gives the median of the rounds and their
// spread (lowest to highest).
//
// The job's set is the shipped Cherry material's with the screen mix at
// 100 % (the one-bit result is then the error diffusion itself; at Cherry's
// own 0 % it would be a plain threshold of the grey picture), the tone curve
// 12/128/240 and the material's unsharp mask, error-diffusion density and
// noise.
#include "CBmpFileImage.h"
#include "CFinalProcessJob.h"
#include "CImageProcessor.h"
#include "CMaterial.h"
#include "CParameterSet.h"
#include "CWorkerPool.h"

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

// The child: the error-diffusion stage alone, as the Final Process ran it
// before it became one pipeline: the grey file error-diffused into an 8-bit
// file, one row after another, with the set's gains and noise. Prints its
// time in seconds.
int RunDiffusion(const std::string& program, const std::string& folder)
{
    CParameterSet params;
    std::string texture;
    if (!BenchSet(program, params, texture)) return 1;
    const ImageStageValues v = CImageProcessor::GetStageValues(params);
    bool ok = false;
    CBmpFileImage grey(folder + "/__G.1.tmp", ok);
    if (!ok) return 1;
    const auto t0 = Clock::now();
    CBmpFileImage screen(folder + "/ed.bmp", grey, 8, &ok);
    CImageProcessor proc(1000, nullptr);
    ok = ok && proc.ErrorDiffuseFile(grey, screen, v.fGainPositive, v.fGainNegative, v.fNoise,
                                     program + "/Material/FR1000.bmp");
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!ok) return 1;
    std::printf("%.6f\n", s);
    return 0;
}

struct Row {
    const char* label;
    std::vector<std::string> args;   // the child's command line
    std::vector<std::string> env;
    bool inside;                     // the child prints its own time
    std::vector<Measured> runs;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Figure(const std::vector<double>& v, const char* unit)
{
    char text[96];
    const double lo = *std::min_element(v.begin(), v.end()), hi = *std::max_element(v.begin(), v.end());
    std::snprintf(text, sizeof text, "%.3f %s (%.3f-%.3f)", Median(v), unit, lo, hi);
    return text;
}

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
    if (argc == 4 && std::string(argv[1]) == "--ed") return RunDiffusion(argv[2], argv[3]);

    std::string program = (fs::path(self).parent_path().parent_path() / "bin").string();
    fs::path workRoot = fs::temp_directory_path();
    std::vector<int> sizes = {24, 96};
    int repeats = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--program") program = argv[i + 1];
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

    std::printf("Final Process benchmark: %s, %d CPUs, load %s, job threads %s, %d rounds, files in %s, %s\n",
                CpuModel().c_str(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)),
                [] {
                    std::ifstream in("/proc/loadavg");
                    std::string l;
                    in >> l;
                    return l;
                }()
                    .c_str(),
                threads.c_str(), repeats, workRoot.string().c_str(), ImageMagick().c_str());
    for (int mp : sizes) {
        const int w = mp == 96 ? 12000 : mp == 24 ? 6000 : static_cast<int>(std::lround(std::sqrt(mp * 1.5e6)));
        const int h = mp == 96 ? 8000 : mp == 24 ? 4000 : static_cast<int>(std::lround(mp * 1e6 / w));
        const double megapixels = w * static_cast<double>(h) / 1e6;
        if (!bench::WriteGreyPhoto(gray, w, h, 12345)) {
            std::fprintf(stderr, "cannot write the %d x %d photograph\n", w, h);
            return 1;
        }
        const std::string imOut = (work / "im.bmp").string();
        std::vector<Row> rows = {
            {"error diffusion stage alone (yardstick)", {self, "--ed", program, folder}, {}, true, {}},
            {"Final Process with simulation", {self, "--job", program, folder, "whole"}, {}, true, {}},
            {"Final Process with simulation, 1 thread", {self, "--job", program, folder, "whole"},
             {"NV_THREADS=1"}, true, {}},
            {"Final Process without simulation", {self, "--job", program, folder, "nosim"}, {}, true, {}},
            {"Final Process, screen alone (like ImageMagick)", {self, "--job", program, folder, "screen"}, {},
             true, {}},
            {"ImageMagick Floyd-Steinberg to one bit",
             {ImageMagick(), gray, "-dither", "FloydSteinberg", "-monochrome", imOut}, {policyEnv}, false, {}},
        };
        const std::string out = (work / "child.txt").string();
        for (int round = 0; round < repeats; ++round)
            for (std::size_t k = 0; k < rows.size(); ++k) {
                Row& row = rows[(k + static_cast<std::size_t>(round)) % rows.size()];
                for (const char* name : {"__E", "__E8", "__S"}) fs::remove(work / (std::string(name) + ".1.tmp"));
                fs::remove(work / "ed.bmp");
                fs::remove(imOut);
                sync();
                Measured m = RunChild(row.args, row.env, row.inside ? out : "");
                if (!m.ok) {
                    std::fprintf(stderr, "%s failed%s\n", row.label,
                                 row.inside ? "" : " (is ImageMagick installed? scripts/install-deps.sh --tools)");
                    return 1;
                }
                row.runs.push_back(m);
            }

        std::printf("\n%d x %d (%.0f MP): median (lowest-highest) of %d rounds\n", w, h, megapixels, repeats);
        std::printf("%-48s %-26s %-26s %-26s %9s\n", "run", "own time", "process wall time", "cpu", "peak");
        std::vector<double> yardstick, whole;
        for (const Row& row : rows) {
            std::vector<double> inside, wall, cpu;
            double peak = 0;
            for (const Measured& m : row.runs) {
                inside.push_back(m.inside);
                wall.push_back(m.seconds);
                cpu.push_back(m.cpuSeconds);
                peak = std::max(peak, m.peakMiB);
            }
            if (row.args[1] == "--ed") yardstick = inside;
            if (row.env.empty() && row.args.size() == 5 && row.args[4] == "whole") whole = inside;
            std::printf("%-48s %-26s %-26s %-26s %5.1f MiB\n", row.label,
                        row.inside ? Figure(inside, "s").c_str() : "-", Figure(wall, "s").c_str(),
                        Figure(cpu, "s").c_str(), peak);
        }
        std::printf("Final Process with simulation / error diffusion alone: %.2f (median of each)\n",
                    Median(whole) / Median(yardstick));
        std::fflush(stdout);
    }
    fs::remove_all(work);
    return 0;
}
