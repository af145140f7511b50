// Fitted load of a very large BMP file: CDibImage::LoadBmpFile of an 8-bit
// grey file of width x height (default 60000 x 60000, 3.6 GB) fitted to a
// small size (default 64 x 48), as a session loads a picture for a pane.
// The file is written row by row (a gradient), then loaded in a fresh
// process, so the peak memory reported is the load's own; the file is
// removed afterwards.
//
//   bench_fit_load [width height [fit-width fit-height]] [--work DIR]
#include "BenchSupport.h"
#include "CDibImage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool WriteGradient(const std::string& path, int w, int h)
{
    CBmpFileImage img(path);
    if (!img.InitHeader(w, h, 8, 300) || !img.Create() || !img.Open()) return false;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(img.GetRowStride()), 0);
    for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x)
            row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>((x / 97 + r / 89) * 13 + (x ^ r) % 7);
        if (!img.WriteRow(row.data(), r)) return false;
    }
    img.Close();
    return true;
}

int Load(const std::string& path, int fw, int fh)
{
    const double before = bench::ResidentHighWaterMiB();
    const auto start = bench::Clock::now();
    CDibImage image;
    const bool ok = image.LoadBmpFile(path, fw, fh, true);
    const double seconds = std::chrono::duration<double>(bench::Clock::now() - start).count();
    std::printf("load fitted to %d x %d: %s in %.2f s, peak memory %.1f MiB (%.1f MiB before the load)\n", fw, fh,
                ok ? "done" : "FAILED", seconds, bench::ResidentHighWaterMiB(), before);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--load") == 0) return Load(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    std::string work = "/tmp";
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--work") == 0 && i + 1 < argc) work = argv[++i];
        else sizes.push_back(std::atoi(argv[i]));
    }
    const int w = sizes.size() >= 2 ? sizes[0] : 60000;
    const int h = sizes.size() >= 2 ? sizes[1] : 60000;
    const int fw = sizes.size() >= 4 ? sizes[2] : 64;
    const int fh = sizes.size() >= 4 ? sizes[3] : 48;
    std::printf("%s, %ld processors\n", bench::CpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    const std::string path = work + "/bench_fit_load_" + std::to_string(getpid()) + ".bmp";
    const auto start = bench::Clock::now();
    if (!WriteGradient(path, w, h)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::remove(path.c_str());
        return 1;
    }
    std::printf("%d x %d 8-bit file written in %.1f s\n", w, h,
                std::chrono::duration<double>(bench::Clock::now() - start).count());
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const std::string fws = std::to_string(fw), fhs = std::to_string(fh);
        execl("/proc/self/exe", argv[0], "--load", path.c_str(), fws.c_str(), fhs.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::remove(path.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
