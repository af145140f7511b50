// Timed driver: error diffusion of the version-2 engine beside the main
// program's, on the same generated photo-like 8-bit grey picture (24
// megapixels unless told otherwise) with the same gains (density 20: 2.0
// and 0.96) and, where the noise is on, 10 % noise from the same generated
// 256 x 256 pattern.
//
//   bench_v2_diffusion [width height [repeats]]
//
// In memory: each program's row kernel driven over a whole plane (version 2
// through its two-row error ring with the pattern row tiled per row, as its
// preview drives it, and with noise also two rows at a time through a
// three-row ring, as its full pass drives it). Through files: version 2 reads and writes
// rows through its image slot store, the main program through its file
// twin. Without noise, and with 100 % noise above the last row, both
// programs must give the same pixels (the driver fails otherwise); at 10 %
// their noise thresholds differ by one at the pattern values where
// noise x 13 / 128 is a tie (64, 192), and each such decision moves the
// error on, so the driver counts the pixels that end up different.
#include "CBmpFileImage.h"
#include "CImageProcessor.h"
#include "CImageSlotStore.h"
#include "Nv2RowOps.h"
#include "Nv2Screens.h"
#include "NvRand.h"

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::Clock;
namespace fs = std::filesystem;

void Fail(const char* what)
{
    std::fprintf(stderr, "bench_v2_diffusion: %s failed\n", what);
    std::exit(1);
}

double BestSeconds(int repeats, const std::function<bool()>& work, const char* what)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = Clock::now();
        if (!work()) Fail(what);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

void Report(const char* what, double megapixels, double seconds)
{
    std::printf("%-62s %9.1f ms %8.1f MP/s\n", what, seconds * 1000.0, megapixels / seconds);
}

// Version 2's diffusion of a plane (rows of `stride` bytes, row 0 = image
// row 1), one row at a time, as its preview drives the row kernel.
void DiffuseV2(const std::uint8_t* source, std::uint8_t* dest, std::size_t stride, int width, int height, float gp,
               float gn, const nv2::ByteImage* pattern, std::int16_t wn, std::int16_t wb)
{
    nv2::ShortImage ring(width, 2);
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(width));
    int cur = 1, next = 2;
    nv2::CopyRowInto2D(ring, cur, source, 1, width);
    for (int i = 2; i <= height; ++i) {
        nv2::CopyRowInto2D(ring, next, source + (i - 1) * stride, 1, width);
        std::uint8_t* out = dest + (i - 2) * stride;
        if (pattern) {
            std::int16_t status = 0;
            nv2::TilePatternRow(i - 1, *pattern, noise.data(), width, status);
            nv2::DiffuseScreenRow(out, width, ring, cur, next, noise.data(), wn, wb, gp, gn);
        } else {
            nv2::DiffuseErrorRow(out, width, 127, ring, cur, next, gp, gn);
        }
        std::swap(cur, next);
    }
    // The last row: the fixed threshold, no diffusion.
    const std::int16_t* last = ring.Row(cur);
    std::uint8_t* out = dest + (height - 1) * stride;
    for (int x = 0; x < width; ++x) out[x] = last[x] > 127 ? 255 : 0;
}

// The same two rows at a time through a three-row ring, as the
// full-resolution pass drives the row kernel (the second row two pixels
// behind the first); the last row of an odd count goes alone.
void DiffuseV2Pairs(const std::uint8_t* source, std::uint8_t* dest, std::size_t stride, int width, int height,
                    float gp, float gn, const nv2::ByteImage* pattern, std::int16_t wn, std::int16_t wb)
{
    nv2::CDiffusionRows diffusion(width, pattern, wn, wb, gp, gn);
    diffusion.First(source);
    for (int i = 2; i <= height;) {
        const bool pair = i + 1 <= height;
        std::uint8_t* out = dest + (i - 2) * stride;
        diffusion.Rows(i, source + (i - 1) * stride, pair ? source + i * stride : nullptr, out,
                       pair ? out + stride : nullptr);
        i += pair ? 2 : 1;
    }
    diffusion.Last(dest + (height - 1) * stride);
}

// The same through version 2's slot store: rows read into the ring with
// GetImageRow2D and written with PutImageRow.
bool DiffuseV2File(nv2::CImageSlotStore& store, const std::string& in, const std::string& out, float gp, float gn,
                   const nv2::ByteImage* pattern, std::int16_t wn, std::int16_t wb)
{
    std::int16_t source = 0, target = 0, status = 0;
    store.OpenImage(source, in, nv2::kOpenExisting, status);
    if (status != nv2::kImageDone) return false;
    store.OpenImage(target, out, nv2::kOpenCreate, status);
    if (status != nv2::kImageDone || !store.CopyImageHeader(source, target)) return false;
    const nv2::ImageSlot& s = store.Slot(source);
    const int width = s.Width, height = s.Height;
    const std::int16_t inNumber = s.FileNumber, outNumber = store.Slot(target).FileNumber;
    nv2::ShortImage ring(width, 2);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(s.RowStride)), noise(static_cast<std::size_t>(width));
    int cur = 1, next = 2;
    store.GetImageRow2D(inNumber, 1, ring, cur, width, status);
    bool ok = status == nv2::kImageDone;
    for (int i = 2; ok && i <= height; ++i) {
        store.GetImageRow2D(inNumber, i, ring, next, width, status);
        if (pattern) {
            nv2::TilePatternRow(i - 1, *pattern, noise.data(), width, status);
            nv2::DiffuseScreenRow(row.data(), width, ring, cur, next, noise.data(), wn, wb, gp, gn);
        } else {
            nv2::DiffuseErrorRow(row.data(), width, 127, ring, cur, next, gp, gn);
        }
        store.PutImageRow(outNumber, i - 1, row);
        ok = store.ImageStatus == nv2::kImageDone;
        std::swap(cur, next);
    }
    for (int x = 0; ok && x < width; ++x) row[x] = ring.At(x + 1, cur) > 127 ? 255 : 0;
    if (ok) {
        store.PutImageRow(outNumber, height, row);
        ok = store.ImageStatus == nv2::kImageDone;
    }
    store.CloseImage(source);
    store.CloseImage(target);
    return ok;
}

std::size_t CountDifferences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                             std::size_t stride, int width, int height)
{
    std::size_t n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) n += a[y * stride + x] != b[y * stride + x];
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    const int width = argc > 2 ? std::atoi(argv[1]) : 6000;
    const int height = argc > 2 ? std::atoi(argv[2]) : 4000;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
    if (width < 3 || height < 2 || repeats < 1) Fail("reading the arguments");
    const double mp = static_cast<double>(width) * height / 1e6;

    const fs::path folder = fs::temp_directory_path() / ("nv2diffusion-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    auto file = [&](const char* name) { return (folder / name).string(); };
    const std::string grey = file("grey.bmp"), patternPath = file("FR1000.bmp");
    if (!bench::WriteGreyPhoto(grey, width, height, 11)) Fail("writing the photo");
    {
        CBmpFileImage pattern(patternPath);
        if (!pattern.InitHeader(256, 256, 8, 300) || !pattern.Create() || !pattern.Open()) Fail("the pattern");
        CCrtRand rand(7);
        std::vector<std::uint8_t> row(256);
        for (int y = 0; y < 256; ++y) {
            for (auto& v : row) v = static_cast<std::uint8_t>(rand.Next() & 255);
            if (!pattern.WriteRow(row.data(), y)) Fail("the pattern");
        }
    }

    std::printf("Error diffusion, version 2 beside the main program: %d x %d (%.1f MP), best of %d, one thread\n",
                width, height, mp, repeats);
    std::printf("CPU: %s\n\n", bench::CpuModel().c_str());

    // The picture and the noise pattern in memory.
    const std::size_t stride = CImageProcessor::PlaneStride(width);
    std::vector<std::uint8_t> plane(stride * height);
    {
        bool ok = false;
        CBmpFileImage image(grey, ok);
        if (!ok || !image.Open()) Fail("reading the photo");
        for (int y = 0; y < height; ++y)
            if (!image.ReadRow(plane.data() + y * stride, y)) Fail("reading the photo");
    }
    nv2::CImageSlotStore store(nv2::CProgramFolders(folder.string(), folder.string()));
    nv2::ByteImage noisePattern(256, 256);
    {
        std::int16_t slot = 0, status = 0;
        store.OpenImage(slot, patternPath, nv2::kOpenExisting, status);
        if (status != nv2::kImageDone) Fail("opening the pattern");
        for (int r = 1; r <= 256; ++r) {
            store.GetImageRow(store.Slot(slot).FileNumber, r, {noisePattern.Row(r), 256}, status);
            if (status != nv2::kImageDone) Fail("reading the pattern");
        }
        store.CloseImage(slot);
    }

    float gp = 0, gn = 0;
    nv2::DiffusionGains(20, gp, gn);
    const float noise = nv2::NoiseGainFactorOf(10);
    std::int16_t wn = 0, wb = 0;
    nv2::NoiseWeights(noise, wn, wb);

    CImageProcessor proc(1000, nullptr);
    std::vector<std::uint8_t> v2(plane.size()), v3(plane.size());

    Report("version 2 in memory, no noise (DiffuseErrorRow)", mp, BestSeconds(repeats, [&] {
               DiffuseV2(plane.data(), v2.data(), stride, width, height, gp, gn, nullptr, 0, 0);
               return true;
           }, "v2"));
    Report("main program in memory, no noise (ErrorDiffuse)", mp, BestSeconds(repeats, [&] {
               return proc.ErrorDiffuse(plane.data(), v3.data(), width, height, gp, gn, 0.0f, patternPath);
           }, "v3"));
    const std::size_t plainDiff = CountDifferences(v2, v3, stride, width, height);
    Report("version 2 in memory, 10 % noise (DiffuseScreenRow)", mp, BestSeconds(repeats, [&] {
               DiffuseV2(plane.data(), v2.data(), stride, width, height, gp, gn, &noisePattern, wn, wb);
               return true;
           }, "v2 noise"));
    Report("main program in memory, 10 % noise (ErrorDiffuse)", mp, BestSeconds(repeats, [&] {
               return proc.ErrorDiffuse(plane.data(), v3.data(), width, height, gp, gn, noise, patternPath);
           }, "v3 noise"));
    // Two rows at a time, as the full-resolution pass drives it: the same
    // pixels as one row at a time.
    std::vector<std::uint8_t> pairs(plane.size());
    Report("version 2 in memory, 10 % noise, two rows at a time", mp, BestSeconds(repeats, [&] {
               DiffuseV2Pairs(plane.data(), pairs.data(), stride, width, height, gp, gn, &noisePattern, wn, wb);
               return true;
           }, "v2 pairs"));
    if (CountDifferences(v2, pairs, stride, width, height) != 0) Fail("two rows at a time differ from one at a time");
    const std::size_t noiseDiff = CountDifferences(v2, v3, stride, width, height);
    auto whiteShare = [&](const std::vector<std::uint8_t>& plane2) {
        std::size_t n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += plane2[y * stride + x] != 0;
        return 100.0 * static_cast<double>(n) / (mp * 1e6);
    };
    const double whiteV2 = whiteShare(v2), whiteV3 = whiteShare(v3);

    // At 100 % noise the two threshold rules agree (no ties), so only the
    // last row may differ.
    std::int16_t fullWn = 0, fullWb = 0;
    nv2::NoiseWeights(1.0f, fullWn, fullWb);
    DiffuseV2(plane.data(), v2.data(), stride, width, height, gp, gn, &noisePattern, fullWn, fullWb);
    if (!proc.ErrorDiffuse(plane.data(), v3.data(), width, height, gp, gn, 1.0f, patternPath)) Fail("v3 full noise");
    const std::size_t fullDiff = CountDifferences(v2, v3, stride, width, height - 1);

    const std::string v2Out = file("v2.bmp"), v3Out = file("v3.bmp");
    Report("version 2 through its slot store, 10 % noise", mp, BestSeconds(repeats, [&] {
               return DiffuseV2File(store, grey, v2Out, gp, gn, &noisePattern, wn, wb);
           }, "v2 file"));
    bool ok = false;
    CBmpFileImage greyImage(grey, ok);
    if (!ok) Fail("reading the photo");
    Report("main program through its file twin, 10 % noise (ErrorDiffuseFile)", mp, BestSeconds(repeats, [&] {
               bool created = false;
               CBmpFileImage out(v3Out, greyImage, 8, &created);
               return created && proc.ErrorDiffuseFile(greyImage, out, gp, gn, noise, patternPath);
           }, "v3 file"));

    std::printf("\npixels that differ, no noise: %zu; 100 %% noise, all rows but the last: %zu; "
                "10 %% noise: %zu of %.0f (%.1f %%)\n",
                plainDiff, fullDiff, noiseDiff, mp * 1e6, 100.0 * static_cast<double>(noiseDiff) / (mp * 1e6));
    std::printf("white pixels at 10 %% noise: version 2 %.3f %%, main program %.3f %%\n", whiteV2, whiteV3);
    std::printf("peak memory: %.1f MiB\n", bench::ResidentHighWaterMiB());
    std::error_code ec;
    fs::remove_all(folder, ec);
    return plainDiff == 0 && fullDiff == 0 ? 0 : 2;
}
