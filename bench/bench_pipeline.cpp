// Timed driver for the Final Process stages through files: generates a
// photo-like 8-bit grey BMP (with a noise pattern and a material picture)
// in a temporary folder, then times each stage on the files as the Final
// Process runs it (tone table in place, unsharp mask, error diffusion with
// noise, mix and threshold into a one-bit file, burn simulation into a
// 24-bit file) and the whole chain, with a plain streaming loop over the same
// rows (read a row, write it to another file) as the yardstick, and the
// preview chain in memory at pane size. Prints megapixels per second and the
// peak memory of the process.
//
//   bench_pipeline                        24 and 96 megapixels, each in a fresh process
//   bench_pipeline width height [repeats] one size in this process
//
// Every row loop streams: the process holds a few rows per image, so its
// peak memory does not depend on the image height.
#include "CBmpFileImage.h"
#include "CEngravingPipeline.h"
#include "CFilePipelineImages.h"
#include "CImageProcessor.h"
#include "CLevelTable.h"
#include "CMemoryPipelineImages.h"
#include "CPipelinePictures.h"
#include "CParameterSet.h"
#include "NvRand.h"

#include "BenchSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
namespace fs = std::filesystem;

void Fail(const char* what)
{
    std::fprintf(stderr, "bench_pipeline: %s failed\n", what);
    std::exit(1);
}

// The best of `repeats` runs of work (prepare runs untimed before each).
double BestSeconds(int repeats, const std::function<void()>& prepare, const std::function<bool()>& work,
                   const char* what)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        if (prepare) prepare();
        const auto t0 = Clock::now();
        if (!work()) Fail(what);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

void Report(const char* what, double megapixels, double seconds)
{
    std::printf("%-58s %9.1f ms %8.1f MP/s\n", what, seconds * 1000.0, megapixels / seconds);
}

// An 8-bit BMP of the given picture f(x, y) (stored row y), written row by row.
template <class F>
void WriteGrey(const std::string& path, int w, int h, F f)
{
    CBmpFileImage out(path);
    if (!out.InitHeader(w, h, 8, 300) || !out.Create() || !out.Open()) Fail("creating a BMP");
    std::vector<std::uint8_t> row(static_cast<std::size_t>(out.GetRowStride()), 0);
    for (int y = 0; y < h; ++y) {
        f(y, row.data());
        if (!out.WriteRow(row.data(), y)) Fail("writing a BMP");
    }
    out.Close();
}

// A photo-like grey picture: smooth gradients, soft discs and sensor noise,
// deterministic, generated one row at a time.
void WritePhoto(const std::string& path, int w, int h)
{
    CCrtRand rand(42);
    struct Disc { int x, y, r, level; };
    std::vector<Disc> discs;
    for (int i = 0; i < 12; ++i)
        discs.push_back({rand.Next() % w, rand.Next() % h, h / 20 + rand.Next() % (h / 6), rand.Next() & 255});
    WriteGrey(path, w, h, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < w; ++x) {
            int v = 40 + 150 * x / w + 50 * y / h;
            for (const Disc& d : discs) {
                const long long dx = x - d.x, dy = y - d.y;
                const long long r2 = static_cast<long long>(d.r) * d.r, d2 = dx * dx + dy * dy;
                if (d2 < r2) v = (v + d.level) / 2;
            }
            v += (rand.Next() & 15) - 8;
            row[x] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
        }
    });
}

// A 256 x 256 noise pattern and a 512 x 512 wood-like material picture, in
// the form the pattern and material loaders read (8 bits, data at 1078).
void WritePatternAndMaterial(const std::string& pattern, const std::string& material)
{
    CCrtRand rand(7);
    WriteGrey(pattern, 256, 256, [&](int, std::uint8_t* row) {
        for (int x = 0; x < 256; ++x) row[x] = static_cast<std::uint8_t>(rand.Next() & 255);
    });
    WriteGrey(material, 512, 512, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < 512; ++x)
            row[x] = static_cast<std::uint8_t>(128 + 100 * std::sin((x + 7 * std::sin(y * 0.05)) * 0.09));
    });
    // Wood colours in the palette (bytes blue, green, red).
    std::fstream f(material, std::ios::in | std::ios::out | std::ios::binary);
    for (int i = 0; i < 256; ++i) {
        const unsigned char entry[4] = {static_cast<unsigned char>(40 + i / 6), static_cast<unsigned char>(90 + i / 3),
                                        static_cast<unsigned char>(150 + i / 3), 0};
        f.seekp(54 + 4 * i);
        f.write(reinterpret_cast<const char*>(entry), 4);
    }
}

// The parameter set of the runs: a typical photo engraving on wood.
CParameterSet BenchSet()
{
    CParameterSet p;
    p.m_nBlack = 12;
    p.m_nMid = 120;
    p.m_nWhite = 240;
    p.m_nExtent = 10;          // kernel 13
    p.m_nStrength = 20;        // strength 1.0
    p.m_nNoiseGain = 10;       // noise 0.1
    p.m_nEdDensity = 20;       // gains 2.0 and 0.96
    p.m_nScreenMix = 75;       // screen 96, image 32
    p.m_nThreshold = 127;
    p.m_fLaserPower = 40.0f;
    p.m_fPowerPercent = 50.0f;
    p.m_fMaxSpeed = 100.0f;
    p.m_fSpeedPercent = 50.0f;
    p.m_fMachineDpi = 300.0f;
    p.m_fImageDpi = 300.0f;
    p.m_fSpotSize = 0.004f;
    p.m_fCalibSpotSize = 0.004f;
    p.m_fCalibBase = 1000.0f;
    p.m_fCalib2[0] = 2.0f;     // a 5 x 5 kernel
    p.m_nBurnModel = 1;
    p.m_nTextureMode = 0;
    return p;
}

int RunSize(int w, int h, int repeats)
{
    const double mp = static_cast<double>(w) * h / 1e6;
    const fs::path dir = fs::temp_directory_path() / ("nvbench-pipeline-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto file = [&](const char* name) { return (dir / name).string(); };
    const std::string grey = file("grey.bmp"), pattern = file("FR1000.bmp"), material = file("wood.bmp");
    WritePhoto(grey, w, h);
    WritePatternAndMaterial(pattern, material);
    std::printf("image: %d x %d (%.1f megapixels), 8-bit grey BMP of %.0f MB; best of %d runs\n", w, h, mp,
                static_cast<double>(fs::file_size(grey)) / 1e6, repeats);

    const CParameterSet params = BenchSet();
    const ImageStageValues v = CImageProcessor::GetStageValues(params);
    CLevelTable tone;
    tone.Reset();
    const std::int32_t levels[3] = {params.m_nBlack, params.m_nMid, params.m_nWhite};
    tone.BuildToneCurve(0, 255, levels);
    CImageProcessor proc(1000, nullptr);

    bool ok = false;
    CBmpFileImage greyImage(grey, ok);
    if (!ok) Fail("reading the photo's header");

    // The yardstick: every row read from one file and written to another.
    {
        CBmpFileImage copy(file("copy.bmp"), greyImage, 8, &ok);
        Report("plain streaming loop (read row, write row)", mp, BestSeconds(repeats, nullptr, [&] {
                   if (!greyImage.Open() || !copy.Open()) return false;
                   std::vector<std::uint8_t> row(static_cast<std::size_t>(greyImage.GetRowStride()));
                   for (int y = 0; y < h; ++y)
                       if (!greyImage.ReadRow(row.data(), y) || !copy.WriteRow(row.data(), y)) return false;
                   greyImage.Close();
                   copy.Close();
                   return true;
               }, "the copy loop"));
    }

    // Each stage on its own, on the files the previous stage leaves.
    const std::string work = file("work.bmp"), usm = file("usm.bmp"), screen = file("screen.bmp"),
                      engraved = file("engraved.bmp"), simulated = file("simulated.bmp");
    auto copyGrey = [&] { fs::copy_file(grey, work, fs::copy_options::overwrite_existing); };
    Report("tone table in place (ApplyToneTable)", mp, BestSeconds(repeats, copyGrey, [&] {
               CBmpFileImage a(work, ok);
               return ok && proc.ApplyToneTable(a, tone);
           }, "the tone table"));
    CBmpFileImage workImage(work, ok);
    Report(("unsharp mask, kernel " + std::to_string(v.nKernel) + " (UnsharpMaskFile)").c_str(), mp,
           BestSeconds(repeats, nullptr, [&] {
               CBmpFileImage b(usm, workImage, 8, &ok);
               return ok && proc.UnsharpMaskFile(workImage, b, v.nKernel, v.fStrength);
           }, "the unsharp mask"));
    CBmpFileImage usmImage(usm, ok);
    Report("error diffusion with 10 % noise (ErrorDiffuseFile)", mp, BestSeconds(repeats, nullptr, [&] {
               CBmpFileImage s(screen, usmImage, 8, &ok);
               return ok && proc.ErrorDiffuseFile(usmImage, s, v.fGainPositive, v.fGainNegative, v.fNoise, pattern);
           }, "the error diffusion"));
    CBmpFileImage screenImage(screen, ok);
    Report("mix and threshold to one bit (MixThresholdFile)", mp, BestSeconds(repeats, nullptr, [&] {
               CBmpFileImage e(engraved, usmImage, 1, &ok);
               return ok && proc.MixThresholdFile(usmImage, screenImage, e, v.nImageWeight, v.nScreenWeight,
                                                  v.nThreshold);
           }, "the mix and threshold"));
    CBmpFileImage engravedImage(engraved, ok);
    Report("burn simulation, 5 x 5 kernel, to 24 bits (SimulateFile)", mp, BestSeconds(repeats, nullptr, [&] {
               CBmpFileImage out(simulated);
               if (!out.CreateFileLike(&engravedImage, 24)) return false;
               return proc.SimulateFile(params, engravedImage, out, material, pattern);
           }, "the simulation"));

    // The whole chain as the Final Process runs it (the one pipeline on
    // files): copy, tone table, unsharp mask, screen, mix and threshold,
    // simulation.
    // Every stage switched on (the single-stage forms above ignore the switches).
    CParameterSet chainSet = params;
    chainSet.m_bGrayAdjust = chainSet.m_bEnhanceEdges = chainSet.m_bApplyScreen = chainSet.m_bApplyThreshold = 1;
    chainSet.m_bSimulation = 1;
    Report("whole chain through files (tone .. simulation)", mp, BestSeconds(repeats, nullptr, [&] {
               CFilePipelineImages images(grey, engraved, file("engraved8.bmp"), simulated, false);
               if (!images.Ready()) return false;
               CPipelinePictures pictures;
               pictures.Load(chainSet, true, material, pattern);
               CLevelTable table;
               table.Reset();
               CEngravingPipeline pipeline(proc, chainSet, table, pictures);
               return pipeline.Run(images) == CEngravingPipeline::kDone && pipeline.Made().bSimulated;
           }, "the chain"));

    // The preview chain in memory at pane size (1200 x 800), the same
    // pipeline on planes: unsharp mask, screen, mix and threshold,
    // simulation into 32-bit pixels.
    {
        const int pw = 1200, ph = 800;
        const std::size_t stride = CImageProcessor::PlaneStride(pw);
        std::vector<std::uint8_t> plane(stride * ph);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pw) * ph * 4);
        CCrtRand rand(3);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                plane[y * stride + x] =
                    static_cast<std::uint8_t>(std::clamp(60 + 150 * x / pw + (rand.Next() & 15), 0, 255));
        CParameterSet previewSet = chainSet;
        previewSet.m_bGrayAdjust = 0;
        CMemoryPipelineImages images(pw, ph);
        images.SetSimulatedPixels(pixels.data());
        const std::function<void()> fill = [&] { images.Plane(CPipelineImages::kWork) = plane; };
        Report("preview chain in memory at 1200 x 800 (0.96 MP)", pw * ph / 1e6, BestSeconds(repeats, fill, [&] {
                   CPipelinePictures pictures;
                   pictures.Load(previewSet, true, material, pattern);
                   CLevelTable table;
                   CEngravingPipeline pipeline(proc, previewSet, table, pictures);
                   return pipeline.Run(images) == CEngravingPipeline::kDone && pipeline.Made().bSimulated;
               }, "the preview chain"));
    }

    std::printf("%-58s %9.1f MiB\n", "peak memory of this process", ResidentHighWaterMiB());
    fs::remove_all(dir);
    return 0;
}

// Runs this program again for one size, so its peak memory is its own.
bool RunFresh(int w, int h, int repeats)
{
    const std::string ws = std::to_string(w), hs = std::to_string(h), rs = std::to_string(repeats);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/proc/self/exe", "bench_pipeline", ws.c_str(), hs.c_str(), rs.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3) {
        const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
        const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
        if (w < 16 || h < 16) {
            std::fprintf(stderr, "usage: bench_pipeline [width height [repeats]]\n");
            return 2;
        }
        return RunSize(w, h, repeats);
    }
    std::printf("machine: %s, %ld logical CPUs\n\n", CpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
    bool ok = RunFresh(6000, 4000, 3);
    std::printf("\n");
    ok = RunFresh(12000, 8000, 2) && ok;
    return ok ? 0 : 1;
}
