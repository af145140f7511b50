// Timed driver for the G-code export (NvWriteGcode): the real photograph
// (BenchPhoto.h) dithered to one bit as an engraved image, 300 mm square at
// 10 lines a millimetre (3000 x 3000 pixels at 254 dpi) by default, its
// G-code written whole (the estimate's pass for the header, the writing
// pass, the replace-on-success save with its sync), beside the floor:
// writing the same bytes to a file in the same folder with one write loop
// (1 MiB a write), without and with a sync at the end.
//
//   bench_gcode [--work <folder>] [--sizes 9,3,25,100] [--repeats N]
//
// --sizes are megapixels of square pictures (9: 3000 x 3000); the first
// size runs --repeats rounds (default 7), the others 3, for their peak
// memory and speed. --work is where the files go (default: the system's
// temporary folder).
//
// Every measured run is a fresh child process, so its peak memory (the
// child's maximum resident set) is its own; each child reports the time of
// its work alone (the export call; the floor's write loop, its bytes read
// into memory beforehand), and the time estimate alone (NvEstimateGcode,
// the export's first pass). Each round runs the rows once, in an order
// turned each round and reversed every other round, after removing the
// outputs of the round before and flushing the disk cache's dirty pages
// (sync). Every export's file is the same (its hash) and has the lines the
// export says; the tables give the lowest, median and highest of the rounds,
// and the ratio to the floor round by round.
#include "CBmpFileImage.h"
#include "CImageProcessor.h"
#include "ImageRowStreams.h"
#include "NvGcodeExport.h"

#include "BenchPhoto.h"
#include "BenchSupport.h"

#include <fcntl.h>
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
namespace fs = std::filesystem;

struct Measured {
    double seconds = 0;      // wall time of the child process
    double inside = 0;       // the work's own time, as the child reports it
    double lines = 0;        // what else it reports (the export: its lines)
    double peakMiB = 0;
    bool ok = false;
};

Measured RunChild(const std::vector<std::string>& args, const std::string& outPath)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Measured m;
    std::fflush(stdout);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!outPath.empty() && !std::freopen(outPath.c_str(), "w", stdout)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return m;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return m;
    m.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    m.peakMiB = usage.ru_maxrss / 1024.0;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (m.ok && !outPath.empty()) {
        std::ifstream in(outPath);
        in >> m.inside >> m.lines;
    }
    return m;
}

// The photograph at size x size in grey (nvbench_photo), error-diffused to
// 0 and 255 (the program's own screen, no noise), packed into the engraved
// one-bit image (palette entry 0 black) as the Final Process leaves it.
int Prepare(const std::string& folder, int size)
{
    const std::string grey = folder + "/grey.bmp", dithered = folder + "/dithered.bmp";
    if (!bench::WriteGreyPhotoFile(size, size, grey)) return 1;
    bool ok = false;
    CBmpFileImage source(grey, ok);
    CBmpFileImage screen(dithered, source, 8, &ok);
    CImageProcessor proc(1000, nullptr);
    if (!ok || !proc.ErrorDiffuseFile(source, screen, 1.0f, 1.0f, 0.0f, std::string())) return 1;
    CBmpFileImage in(dithered, ok);
    CBmpFileImage out(folder + "/engraved.bmp", in, 1, &ok);
    if (!ok || !in.OpenToRead() || !out.Open()) return 1;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(in.GetRowStride()));
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(out.GetRowStride()));
    for (int r = 0; r < size && ok; ++r) {
        ok = in.ReadRow(row.data(), r);
        PackBitsRow(row.data(), size, bits.data(), bits.size());
        ok = ok && out.WriteRow(bits.data(), r);
    }
    in.Close();
    out.Close();
    fs::remove(grey);
    fs::remove(dithered);
    return ok ? 0 : 1;
}

// The job of every run: a GRBL machine at $110 = 6000 mm/min and $120 =
// 1000 mm/sec^2, 80 % power at full speed, 254 dpi (10 lines a mm).
CGcodeJob BenchJob(const std::string& folder)
{
    CMachine machine;
    machine.m_strMake = "Bench";
    machine.m_strModel = "GRBL";
    machine.m_fPower = 10.0f;
    machine.m_fMaxSpeed = 4.0f;
    machine.m_nDpi = 254;
    machine.m_grbl.m_bDriven = true;
    machine.m_grbl.m_fMaxRate = 6000.0f;
    machine.m_grbl.m_fAcceleration = 1000.0f;
    CParameterSet params;
    params.m_fPowerPercent = 80.0f;
    params.m_fSpeedPercent = 100.0f;
    params.m_fImageDpi = 254.0f;
    params.m_bMirror = 0;
    CGcodeJob job(folder + "/engraved.bmp", machine, params);
    job.strSession = "LadyBird";
    job.strMaterial = "Cherry";
    return job;
}

// The child: the export of folder/engraved.bmp to folder/job.gcode. Prints
// its time and the G-code's lines.
int RunExport(const std::string& folder)
{
    const CGcodeJob job = BenchJob(folder);
    CNoGcodeProgress progress;
    CGcodeResult result;
    const auto t0 = Clock::now();
    const bool ok = NvWriteGcode(job, folder + "/job.gcode", progress, result);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!ok) {
        std::fprintf(stderr, "the export failed: %s\n", result.strWhy.c_str());
        return 1;
    }
    std::printf("%.6f %lld\n", s, static_cast<long long>(result.nLines));
    return 0;
}

// The child: the time estimate alone (the first pass of the export, what
// the report and the status line take). Prints its time and the lines.
int RunEstimate(const std::string& folder)
{
    const CGcodeJob job = BenchJob(folder);
    CNoGcodeProgress progress;
    CGcodeResult result;
    const auto t0 = Clock::now();
    const bool ok = NvEstimateGcode(job, progress, result);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!ok) return 1;
    std::printf("%.6f %lld\n", s, static_cast<long long>(result.nLines));
    return 0;
}

// The child: folder/job.gcode read into memory, then written to
// folder/floor.gcode by one write loop (and synced when asked). Prints the
// loop's time.
int RunFloor(const std::string& folder, bool syncAtEnd)
{
    const std::string source = folder + "/job.gcode";
    std::vector<char> bytes(static_cast<std::size_t>(fs::file_size(source)));
    std::ifstream in(source, std::ios::binary);
    if (bytes.empty() || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return 1;
    const auto t0 = Clock::now();
    const int fd = open((folder + "/floor.gcode").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 1;
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, std::min<std::size_t>(bytes.size() - at, 1u << 20));
        if (n <= 0) return 1;
        at += static_cast<std::size_t>(n);
    }
    if (syncAtEnd && fsync(fd) != 0) return 1;
    if (close(fd) != 0) return 1;
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("%.6f 0\n", s);
    return 0;
}

std::size_t CountLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    std::size_t lines = 0;
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
        lines += static_cast<std::size_t>(std::count(buffer.begin(), buffer.begin() + in.gcount(), '\n'));
    return lines;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (argc == 4 && std::string(argv[1]) == "--prepare") return Prepare(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::string(argv[1]) == "--export") return RunExport(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--estimate") return RunEstimate(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--floor") return RunFloor(argv[2], false);
    if (argc == 3 && std::string(argv[1]) == "--floor-sync") return RunFloor(argv[2], true);

    fs::path workRoot = fs::temp_directory_path();
    std::vector<int> sizes = {9, 3, 25, 100};
    int repeats = 7;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--work") workRoot = argv[++i];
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
    const fs::path work = workRoot / ("nvbench-gcode-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string folder = work.string();
    std::printf("G-code export benchmark: %s, %d CPUs, files in %s, photograph %s\n", bench::CpuModel().c_str(),
                static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)), workRoot.string().c_str(),
                bench::PhotoPath().c_str());
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        const int size = static_cast<int>(std::lround(std::sqrt(sizes[s] * 1e6)));
        if (!RunChild({self, "--prepare", folder, std::to_string(size)}, "").ok) {
            std::fprintf(stderr, "cannot make the %d x %d engraved image\n", size, size);
            return 1;
        }
        // One export first: the file the floor writes again, and the hash
        // every export must give.
        const std::string out = folder + "/child.txt", gcode = folder + "/job.gcode";
        const Measured first = RunChild({self, "--export", folder}, out);
        if (!first.ok || CountLines(gcode) != static_cast<std::size_t>(first.lines)) {
            std::fprintf(stderr, "the first export failed or its lines are not what it says\n");
            return 1;
        }
        const std::uint64_t hash = bench::FileHash(gcode);
        const double bytes = static_cast<double>(fs::file_size(gcode));
        struct Row {
            const char* label;
            const char* mode;
            std::vector<Measured> runs;
        };
        std::vector<Row> rows = {{"G-code export, whole", "--export", {}},
                                 {"floor: one write loop", "--floor", {}},
                                 {"floor: one write loop and a sync", "--floor-sync", {}},
                                 {"time estimate alone", "--estimate", {}}};
        const int rounds = s == 0 ? repeats : 3;
        const std::string loadBefore = bench::LoadAverage();
        for (int round = 0; round < rounds; ++round)
            for (std::size_t k : bench::RoundOrder(rows.size(), round)) {
                Row& row = rows[k];
                fs::remove(folder + "/floor.gcode");
                if (k == 0) fs::remove(gcode);
                sync();
                const Measured m = RunChild({self, row.mode, folder}, out);
                if (!m.ok) {
                    std::fprintf(stderr, "%s failed\n", row.label);
                    return 1;
                }
                if (k == 3 ? m.lines != first.lines : bench::FileHash(k == 0 ? gcode : folder + "/floor.gcode") != hash) {
                    std::fprintf(stderr, "%s: its file differs from the first export's\n", row.label);
                    return 1;
                }
                row.runs.push_back(m);
            }
        std::printf("\n%d x %d (%.0f MP) at 254 dpi: %.0f lines, %.1f MB; %d rounds, load %s before, %s after; "
                    "every file checked\n",
                    size, size, size * static_cast<double>(size) / 1e6, first.lines, bytes / 1e6, rounds,
                    loadBefore.c_str(), bench::LoadAverage().c_str());
        std::printf("%-36s %-24s %-22s %-22s %-22s %9s\n", "run: median (lowest-highest)", "own time, s",
                    "x write loop", "x write loop + sync", "M lines/s", "peak");
        std::vector<double> floorLoop, floorSync;
        for (const Measured& m : rows[1].runs) floorLoop.push_back(m.inside);
        for (const Measured& m : rows[2].runs) floorSync.push_back(m.inside);
        for (const Row& row : rows) {
            std::vector<double> inside, rate;
            double peak = 0;
            for (const Measured& m : row.runs) {
                inside.push_back(m.inside);
                rate.push_back(first.lines / m.inside / 1e6);
                peak = std::max(peak, m.peakMiB);
            }
            std::printf("%-36s %-24s %-22s %-22s %-22s %5.1f MiB\n", row.label,
                        bench::SpreadText(bench::SpreadOf(inside), "%.3f").c_str(),
                        bench::SpreadText(bench::SpreadOf(bench::RatiosByRound(inside, floorLoop))).c_str(),
                        bench::SpreadText(bench::SpreadOf(bench::RatiosByRound(inside, floorSync))).c_str(),
                        bench::SpreadText(bench::SpreadOf(rate), "%.1f").c_str(), peak);
        }
        std::fflush(stdout);
        for (const char* name : {"engraved.bmp", "job.gcode", "floor.gcode", "child.txt"}) fs::remove(folder + "/" + name);
    }
    fs::remove_all(work);
    return 0;
}
