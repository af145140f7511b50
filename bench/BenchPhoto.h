// The real photograph the benchmarks work on: a photograph shipped by a
// Debian package (mate-backgrounds, GPL-2+; scripts/install-deps.sh --bench
// installs it), never a file of this repository. The drivers make from it,
// through the program nvbench_photo beside them (so they neither load Qt's
// image libraries nor count their memory), what they need: the photograph
// in grey at 24 or 96 megapixels (the largest centred cut of the target's
// shape, scaled with Qt's smooth filter), written as the 8-bit BMP file the
// Final Process starts from, and a region of it at its own resolution
// (default 1000 x 700, the size of an image pane) for the preview and the
// panel.
//
// The grey of a pixel is the program's own rule (DibGrayValue). Another
// photograph can be named in the environment variable NV_BENCH_PHOTO.
#pragma once

#include "CDibImage.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

namespace bench {

// A close-up of a ladybird on a grass stalk among forget-me-nots, 2560 x
// 1600: sharp detail in front of a soft background, as photographs to be
// engraved often are.
inline const char* const kPhotoDefault = "/usr/share/backgrounds/mate/nature/LadyBird.jpg";

inline std::string PhotoPath()
{
    const char* path = std::getenv("NV_BENCH_PHOTO");
    return path && *path ? path : kPhotoDefault;
}

// Runs nvbench_photo (beside the running driver): mode "scale" or
// "region", the size, the 8-bit BMP file to write.
inline bool MakePhotoFile(const char* mode, int width, int height, const std::string& path)
{
    std::error_code ec;
    const std::string tool =
        (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "nvbench_photo").string();
    const std::string w = std::to_string(width), h = std::to_string(height);
    char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(mode), const_cast<char*>(w.c_str()),
                    const_cast<char*>(h.c_str()), const_cast<char*>(path.c_str()), nullptr};
    std::fflush(stdout);
    pid_t pid = 0;
    if (ec || posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", tool.c_str());
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The grey photograph at width x height as an 8-bit BMP file at 300 dpi.
inline bool WriteGreyPhotoFile(int width, int height, const std::string& path)
{
    return MakePhotoFile("scale", width, height, path);
}

// A width x height region of the photograph at its own resolution (around
// its ladybird) as a 32-bit grey image, the session's grey picture; the
// scratch file goes to folder.
inline bool GreyPhotoRegion(int width, int height, const std::string& folder, CDibImage& image)
{
    const std::string path = folder + "/region.bmp";
    const bool ok = MakePhotoFile("region", width, height, path) && image.LoadBmpFile(path, width, height, true);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ok) image.m_nGray = 1;
    return ok;
}

}  // namespace bench
