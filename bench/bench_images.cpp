// Timed driver for the image layer: generates a 24-megapixel colour photo in
// memory and reports megapixels per second for the grey conversion with its
// histogram, for the resampler, and for the file paths built on them (loading
// a large BMP fitted to a pane, counting levels row by row from a file), with
// the peak memory of the process.
//
//   bench_images [width height [repeats]]     (default 6000 x 4000, 5 repeats)
//
// The peak memory of loading the large file fitted to a pane is measured in
// a fresh process (the driver runs itself with --load), so it shows what
// that path needs on its own: the filter window and the result, not the
// image.
#include "CBmpFileImage.h"
#include "CDibImage.h"
#include "NvRand.h"

#include "BenchSupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::CpuModel;
using bench::ResidentHighWaterMiB;

double PeakMemoryMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;   // ru_maxrss is in KiB on Linux
}

// The best of `repeats` runs of work (prepare runs untimed before each).
double BestSeconds(int repeats, const std::function<void()>& prepare, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        if (prepare) prepare();
        const auto t0 = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

void Report(const char* what, double megapixels, double seconds)
{
    std::printf("%-52s %8.1f ms %9.1f MP/s\n", what, seconds * 1000.0, megapixels / seconds);
}

// A photo-like 32-bit picture: smooth colour gradients, a few soft-edged
// discs and sensor-like noise, deterministic.
void MakePhoto(CDibImage& img, int w, int h)
{
    DibHeaderBlock header;
    header.info.width = w;
    header.info.height = h;
    header.info.bitCount = 32;
    header.info.xPelsPerMeter = header.info.yPelsPerMeter = 11811;
    if (!img.Create(header)) {
        std::fprintf(stderr, "cannot hold a %d x %d image\n", w, h);
        std::exit(1);
    }
    CCrtRand rand(42);
    struct Disc { int x, y, r, b, g, red; };
    std::vector<Disc> discs;
    for (int i = 0; i < 12; ++i)
        discs.push_back({rand.Next() % w, rand.Next() % h, h / 20 + rand.Next() % (h / 6), rand.Next() & 255,
                         rand.Next() & 255, rand.Next() & 255});
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = img.Row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            int b = 40 + 150 * x / w, g = 60 + 120 * y / h, r = 200 - 140 * (x + y) / (w + h);
            for (const Disc& d : discs) {
                const long long dx = x - d.x, dy = y - d.y;
                if (dx * dx + dy * dy < static_cast<long long>(d.r) * d.r) {
                    b = (b + d.b) / 2;
                    g = (g + d.g) / 2;
                    r = (r + d.red) / 2;
                }
            }
            const int n = (rand.Next() & 15) - 8;
            p[0] = static_cast<std::uint8_t>(std::clamp(b + n, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(g + n, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(r + n, 0, 255));
            p[3] = 255;
        }
    }
}

// Runs this program again with --load, which loads the file and reports its
// own peak memory.
void ReportFreshLoad(const std::string& path, int w, int h)
{
    const std::string ws = std::to_string(w), hs = std::to_string(h);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/proc/self/exe", "bench_images", "--load", path.c_str(), ws.c_str(), hs.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("(the load in a fresh process failed)\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--load") {
        CDibImage img;
        if (!img.LoadBmpFile(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), false)) return 1;
        std::printf("%-52s %8.0f MiB\n", "peak memory of a process loading it fitted to a pane",
                    ResidentHighWaterMiB());
        return 0;
    }
    const int w = argc > 2 ? std::atoi(argv[1]) : 6000;
    const int h = argc > 2 ? std::atoi(argv[2]) : 4000;
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const double mp = static_cast<double>(w) * h / 1e6;

    std::printf("machine: %s, %ld logical CPUs\n", CpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("image: %d x %d (%.1f megapixels), 32 bits per pixel; best of %d runs\n\n", w, h, mp, repeats);

    CDibImage photo;
    MakePhoto(photo, w, h);
    std::printf("%-52s %8.0f MiB\n", "peak memory after generating the photo", PeakMemoryMiB());

    CDibImage work;
    std::int32_t bins[256];
    auto fresh = [&] {
        work.Copy(photo);
        work.m_nGray = 0;
    };
    Report("grey conversion (MakeGray)", mp, BestSeconds(repeats, fresh, [&] { work.MakeGray(); }));
    Report("histogram of grey values of the colour photo", mp,
           BestSeconds(repeats, fresh, [&] { work.GetHistogram(bins, 256); }));
    Report("grey conversion + histogram (MakeGray, GetHistogram)", mp, BestSeconds(repeats, fresh, [&] {
               work.MakeGray();
               work.m_nGray = 1;
               work.GetHistogram(bins, 256);
           }));

    CDibImage small;
    Report("resample to 1200 x 800 (fit to a pane)", mp,
           BestSeconds(repeats, nullptr, [&] { photo.CopyTo(small, 1200, 800, false); }));
    Report("resample to half size (3000 x 2000 for 6000 x 4000)", mp,
           BestSeconds(repeats, nullptr, [&] { photo.CopyTo(small, w / 2, h / 2, false); }));
    Report("resample to 1.25 x (enlarge)", mp,
           BestSeconds(std::min(repeats, 2), nullptr, [&] { photo.CopyTo(small, w * 5 / 4, h * 5 / 4, false); }));
    small.Clear();

    // The file paths: the photo as a 32-bit BMP (the session's original) and
    // its grey plane as an 8-bit BMP (the grayscale work file).
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("nvbench-images-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string original = (dir / "original.bmp").string();
    const std::string grey = (dir / "grey.bmp").string();
    {
        CBmpFileImage out(original);
        out.InitHeader(w, h, 32, 300);
        out.Create();
        out.Open();
        for (int y = 0; y < h; ++y) out.WriteRow(photo.Row(y), y);
        out.Close();
        work.Copy(photo);
        work.MakeGray();
        std::vector<std::uint8_t> plane(work.PlaneSize());
        work.GetPlane(plane.data(), plane.size());
        work.Clear();
        CBmpFileImage g(grey);
        g.InitHeader(w, h, 8, 300);
        g.Create();
        g.Open();
        const std::size_t stride = static_cast<std::size_t>(g.GetRowStride());
        for (int y = 0; y < h; ++y) g.WriteRow(plane.data() + y * stride, y);
        g.Close();
    }
    photo.Clear();
    CDibImage loaded;
    Report("load 32-bit BMP file fitted to 1200 x 800", mp,
           BestSeconds(repeats, nullptr, [&] { loaded.LoadBmpFile(original, 1200, 800, false); }));
    Report("load region 1000 x 1000 at full size", 1.0,
           BestSeconds(repeats, [&] { loaded.OpenBmpFile(original); },
                       [&] { loaded.LoadRegion(2000, 1000, 3000, 2000, 1000, 1000, true); }));
    ReportFreshLoad(original, 1200, 800);
    bool ok = false;
    CBmpFileImage levels(grey, ok);
    Report("count levels of the 8-bit file row by row", mp,
           BestSeconds(repeats, nullptr, [&] { levels.CountLevels(bins, sizeof bins, true); }));
    loaded.CloseBmpFile();
    std::filesystem::remove_all(dir);

    std::printf("\n%-52s %8.0f MiB\n", "peak memory of the whole run", PeakMemoryMiB());
    return 0;
}
