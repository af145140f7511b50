// Timed driver for the Final Process: the whole job (tone curve, unsharp
// mask, error diffusion, mix and threshold, the 8-bit copy, the burn
// simulation) over temporary BMP files, on generated photographs of 24 and
// 96 megapixels, with megapixels per second and the peak memory of the run;
// beside it, in the same run, the same photograph dithered to one bit by
// ImageMagick (convert -dither FloydSteinberg -monochrome) for scale.
// ImageMagick runs under a policy of its own in the work folder that lifts
// Debian's default resource limits (256 MiB of memory, 1 GiB of disk cache),
// under which it cannot dither the 96-megapixel photograph at all.
//
//   bench_final_process [--program <folder>] [--work <folder>] [--sizes 24,96] [--repeats N]
//
// --program names the folder with Material/ (the material picture and the
// noise pattern) and nv.mtl; by default the program folder of the build
// (../bin beside this driver). --work is where the photograph and the
// temporary files go (default: the system's temporary folder); a tmpfs such
// as /dev/shm takes the disk out of the figures. Every measured run is a
// fresh child process, so its peak memory (the child's maximum resident
// set) and its processor time are its own.
#include "CBmpFileImage.h"
#include "CFinalProcessJob.h"
#include "CMaterial.h"
#include "CParameterSet.h"
#include "NvRand.h"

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
using bench::ResidentHighWaterMiB;
namespace fs = std::filesystem;

struct Measured {
    double seconds = 0;
    double cpuSeconds = 0;    // user + system time of the child
    double peakMiB = 0;
    bool ok = false;
};

// Runs argv as a child process; wall time and the child's peak memory.
Measured RunChild(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Measured m;
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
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
    return m;
}

// The child: one Final Process job over the files in folder, the set of the
// default material with every stage on (simulation as asked). Prints the
// job's own time in seconds.
int RunJob(const std::string& program, const std::string& folder, bool simulation)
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
    for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) input.astrFiles[i] = folder + "/" + names[i] + ".1.tmp";
    CFinalProcessJob job(input);
    const auto t0 = Clock::now();
    if (!job.Start(nullptr, 0)) return 1;
    job.Wait();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    bool ok = false;
    CBmpFileImage check(folder + "/__E.1.tmp", ok);
    if (!ok || check.BitsPerPixel() != 1) {
        std::fprintf(stderr, "the job wrote no one-bit engravable image\n");
        return 1;
    }
    std::printf("%.6f\n", s);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (argc == 5 && std::string(argv[1]) == "--job")
        return RunJob(argv[2], argv[3], std::string(argv[4]) == "1");

    std::string program = (fs::path(self).parent_path().parent_path() / "bin").string();
    fs::path workRoot = fs::temp_directory_path();
    std::vector<int> sizes = {24, 96};
    int repeats = 3;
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
        std::ofstream policy(work / "impolicy" / "policy.xml");
        policy << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<policymap>\n"
                  "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                  "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
                  "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                  "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n</policymap>\n";
    }
    const std::string policyPath = "MAGICK_CONFIGURE_PATH=" + (work / "impolicy").string();

    std::printf("Final Process benchmark, %s, %d CPUs, best of %d, files in %s\n", CpuModel().c_str(),
                static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), repeats, workRoot.string().c_str());
    std::printf("%-46s %10s %10s %10s %12s\n", "run", "time", "MP/s", "cpu", "peak memory");
    for (int mp : sizes) {
        const int w = mp == 96 ? 12000 : mp == 24 ? 6000 : static_cast<int>(std::lround(std::sqrt(mp * 1.5e6)));
        const int h = mp == 96 ? 8000 : mp == 24 ? 4000 : static_cast<int>(std::lround(mp * 1e6 / w));
        const double megapixels = w * static_cast<double>(h) / 1e6;
        const std::string gray = (work / "__G.1.tmp").string();
        if (!bench::WriteGreyPhoto(gray, w, h, 12345)) {
            std::fprintf(stderr, "cannot write the %d x %d photograph\n", w, h);
            return 1;
        }
        char label[128];
        for (int simulation : {1, 0}) {
            Measured best;
            best.seconds = 1e30;
            best.cpuSeconds = 1e30;
            double jobSeconds = 1e30;
            for (int i = 0; i < repeats; ++i) {
                const std::string out = (work / "job.txt").string();
                sync();   // earlier runs' writes do not land in this one
                Measured m = RunChild({"/bin/sh", "-c",
                                       "exec \"$0\" --job \"$1\" \"$2\" \"$3\" > \"$4\"", self, program,
                                       work.string(), simulation ? "1" : "0", out});
                if (!m.ok) {
                    std::fprintf(stderr, "the job failed\n");
                    return 1;
                }
                std::ifstream in(out);
                double s = 0;
                in >> s;
                jobSeconds = std::min(jobSeconds, s);
                best.cpuSeconds = std::min(best.cpuSeconds, m.cpuSeconds);
                best.peakMiB = std::max(best.peakMiB, m.peakMiB);
            }
            std::snprintf(label, sizeof label, "%d x %d, Final Process%s", w, h,
                          simulation ? " with simulation" : ", no simulation");
            std::printf("%-46s %8.2f s %10.1f %8.2f s %8.0f MiB\n", label, jobSeconds, megapixels / jobSeconds,
                        best.cpuSeconds, best.peakMiB);
        }
        // ImageMagick on the same photograph.
        Measured im;
        im.seconds = 1e30;
        im.cpuSeconds = 1e30;
        for (int i = 0; i < repeats; ++i) {
            sync();
            Measured m = RunChild({"env", policyPath, "convert", gray, "-dither", "FloydSteinberg", "-monochrome",
                                   (work / "im.bmp").string()});
            if (!m.ok) {
                im.ok = false;
                break;
            }
            im.ok = true;
            im.seconds = std::min(im.seconds, m.seconds);
            im.cpuSeconds = std::min(im.cpuSeconds, m.cpuSeconds);
            im.peakMiB = std::max(im.peakMiB, m.peakMiB);
        }
        std::snprintf(label, sizeof label, "%d x %d, ImageMagick Floyd-Steinberg", w, h);
        if (im.ok)
            std::printf("%-46s %8.2f s %10.1f %8.2f s %8.0f MiB\n", label, im.seconds, megapixels / im.seconds,
                        im.cpuSeconds, im.peakMiB);
        else std::printf("%-46s failed (is ImageMagick installed? scripts/install-deps.sh --tools)\n", label);
        std::fflush(stdout);
    }
    fs::remove_all(work);
    return 0;
}
