// Timed driver for the large-image commands of a session: a generated
// photo-like 8-bit grey BMP of about 25 and 100 megapixels is opened with
// Open Large Image (header and histogram, counted from the file) and
// processed with Process Large Image (the Final Process job straight from
// the file: tone curve, unsharp mask, error diffusion, mix and threshold,
// the 8-bit copy; no simulation) into "<title> (ENGR).bmp" beside it. Each
// size runs in a fresh child process, so the peak memory printed (the
// child's maximum resident set) is that of the two commands alone, beside
// the child's resident set before the first command; the scan is written by
// the parent beforehand, row by row.
//
//   bench_large_image [--program <folder>] [--work <folder>] [--sizes 25,100]
//
// --program names the folder with nv.mtl and Material/ (the Cherry
// material and the noise pattern); by default the program folder of the
// build (../bin beside this driver). --work is where the scan, its output
// and the session's Temp folder go (default: the system's temporary folder).
#include "CAppEnvironment.h"
#include "CBmpFileImage.h"
#include "CMaterial.h"
#include "CNVDoc.h"
#include "NvMessageBox.h"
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
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::CpuModel;
using bench::ResidentHighWaterMiB;
namespace fs = std::filesystem;

// The dialogs of a session without windows: the scan is picked in the open
// dialog and every question is answered OK.
class CBenchUi : public CSessionDialogsUi {
public:
    explicit CBenchUi(std::string path) : m_strPath(std::move(path)) {}
    bool PromptFileName(CFileDialogRequest& request) override
    {
        request.strFileName = m_strPath;
        return true;
    }
    int MessageBox(const std::string& text, unsigned type, const std::string&) override
    {
        m_messages.push_back(text);
        return (type & NvMb::ButtonsMask) == NvMb::YesNo ? IDYES : IDOK;
    }
    std::vector<std::string> m_messages;

private:
    std::string m_strPath;
};

// The child: both commands on the scan; prints the two times, the peak
// memory of this process and the output's size.
int RunCommands(const std::string& program, const std::string& work, const std::string& scan)
{
    CAppEnvironment env;
    env.Init(work + "/program/", CScreenInfo(), work + "/user");
    env.m_strMaterialFolder = program + "/Material";
    env.m_strPatternPath = program + "/Material/FR1000.bmp";
    CBenchUi ui(scan);
    CNVDocWindows windows;
    windows.pDialogs = &ui;
    CNVDoc doc(env, windows);
    doc.m_material = CMaterial(program + "/nv.mtl");
    if (!doc.m_material.LoadByName("Cherry", 1)) {
        std::fprintf(stderr, "cannot read the Cherry material from %s/nv.mtl\n", program.c_str());
        return 1;
    }
    doc.m_machine.m_nDpi = 300;
    const double before = ResidentHighWaterMiB();

    auto t0 = Clock::now();
    doc.OnOpenLargeImage();
    const double openSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!doc.m_bLargeImage) {
        std::fprintf(stderr, "Open Large Image failed\n");
        return 1;
    }
    // Every stage the command runs: tone curve, unsharp mask, screen, mix
    // and threshold (the command itself turns the simulation off).
    CParameterSet& p = doc.m_params;
    p.m_nBlack = 12;
    p.m_nMid = 120;
    p.m_nWhite = 240;
    p.m_nExtent = 10;
    p.m_nStrength = 100;
    p.m_bGrayAdjust = p.m_bEnhanceEdges = p.m_bApplyScreen = p.m_bApplyThreshold = 1;
    p.m_bSimulation = 1;
    const double afterOpen = ResidentHighWaterMiB();

    t0 = Clock::now();
    doc.OnProcessLargeImage();
    const double processSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::string output = CNVDoc::GetLargeImageOutputPath(scan);
    bool ok = false;
    CBmpFileImage check(output, ok);
    if (!ok || check.BitsPerPixel() != 1 || ui.m_messages.empty() ||
        ui.m_messages.back().rfind("Image has been Processed Successfully", 0) != 0) {
        std::fprintf(stderr, "Process Large Image wrote no one-bit result\n");
        return 1;
    }
    std::printf("%.6f %.6f %.3f %.3f %.3f %lld\n", openSeconds, processSeconds, before, afterOpen,
                ResidentHighWaterMiB(), static_cast<long long>(fs::file_size(output)));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (argc == 5 && std::string(argv[1]) == "--child") return RunCommands(argv[2], argv[3], argv[4]);
    NvSetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return IDOK; });

    std::string program = (fs::path(self).parent_path().parent_path() / "bin").string();
    fs::path workRoot = fs::temp_directory_path();
    std::vector<int> sizes = {25, 100};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--program") {
            program = argv[i + 1];
        } else if (a == "--work") {
            workRoot = argv[i + 1];
        } else if (a == "--sizes") {
            sizes.clear();
            for (const char* s = argv[i + 1]; *s;) {
                sizes.push_back(std::atoi(s));
                while (*s && *s != ',') ++s;
                if (*s == ',') ++s;
            }
        }
    }
    if (!fs::exists(program + "/Material/FR1000.bmp") || !fs::exists(program + "/nv.mtl")) {
        std::fprintf(stderr, "no program folder with nv.mtl and Material/FR1000.bmp at %s (use --program)\n",
                     program.c_str());
        return 1;
    }
    const fs::path work = workRoot / ("nvbench-large-" + std::to_string(getpid()));
    fs::create_directories(work / "program");
    fs::create_directories(work / "scans");

    std::printf("Large images, %s, %d CPUs, files in %s\n", CpuModel().c_str(),
                static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), workRoot.string().c_str());
    std::printf("%-22s %10s %12s %10s %12s %12s %12s %12s\n", "scan", "open", "process", "MP/s", "at start",
                "peak (open)", "peak (all)", "output");
    bool allOk = true;
    for (int mp : sizes) {
        const int w = mp == 100 ? 12000 : mp == 25 ? 6000 : static_cast<int>(std::lround(std::sqrt(mp * 1.5e6)));
        const int h = mp == 100 ? 8400 : mp == 25 ? 4200 : static_cast<int>(std::lround(mp * 1e6 / w));
        const std::string scan = (work / "scans" / "scan.bmp").string();
        if (!bench::WriteGreyPhoto(scan, w, h, 4711)) {
            std::fprintf(stderr, "cannot write the %d x %d scan\n", w, h);
            return 1;
        }
        const std::string out = (work / "child.txt").string();
        std::fflush(stdout);
        sync();
        const pid_t pid = fork();
        if (pid == 0) {
            if (!std::freopen(out.c_str(), "w", stdout)) _exit(126);
            execl(self.c_str(), self.c_str(), "--child", program.c_str(), work.string().c_str(), scan.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        const bool ok = pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
                        WEXITSTATUS(status) == 0;
        double openS = 0, processS = 0, before = 0, afterOpen = 0, peak = 0;
        long long outBytes = 0;
        std::ifstream in(out);
        if (!ok || !(in >> openS >> processS >> before >> afterOpen >> peak >> outBytes)) {
            std::fprintf(stderr, "the %d x %d run failed\n", w, h);
            allOk = false;
            continue;
        }
        const double megapixels = w * static_cast<double>(h) / 1e6;
        char label[64];
        std::snprintf(label, sizeof label, "%d x %d (%.1f MP)", w, h, megapixels);
        std::printf("%-22s %8.2f s %10.2f s %10.1f %8.1f MiB %8.1f MiB %8.1f MiB %8.1f MiB\n", label, openS,
                    processS, megapixels / processS, before, afterOpen, usage.ru_maxrss / 1024.0,
                    outBytes / 1048576.0);
        fs::remove(CNVDoc::GetLargeImageOutputPath(scan));
    }
    fs::remove_all(work);
    return allOk ? 0 : 1;
}
