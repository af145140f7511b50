// Timed driver for the session's preview: a generated photo at pane size
// (default 1000 x 700) goes through the preview with every stage on (tone
// curve, mirror, unsharp mask, error diffusion with noise, mix and
// threshold, burn simulation on the material picture), as a slider drag in
// the interactive panel runs it after every change. Reports milliseconds per
// preview and previews per second, best of the repeats, one thread.
//
//   bench_preview [width height [repeats]]     (default 1000 x 700, 15 repeats)
//
// The pattern and the material picture are generated into a scratch folder,
// so the driver needs no installed data.
#include "CAppEnvironment.h"
#include "CBmpFileImage.h"
#include "CNVDoc.h"
#include "NvRand.h"

#include "BenchSupport.h"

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
namespace fs = std::filesystem;

void Fail(const char* what)
{
    std::fprintf(stderr, "bench_preview: %s failed\n", what);
    std::exit(1);
}

double BestSeconds(int repeats, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

void Report(const char* what, double seconds)
{
    std::printf("%-62s %8.1f ms %7.1f per second\n", what, seconds * 1000.0, 1.0 / seconds);
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 1000, height = 700, repeats = 15;
    if (argc >= 3) {
        width = std::atoi(argv[1]);
        height = std::atoi(argv[2]);
    }
    if (argc >= 4) repeats = std::max(1, std::atoi(argv[3]));
    if (width < 8 || height < 8) Fail("the size");

    const fs::path folder = fs::temp_directory_path() / ("nvbench-preview-" + std::to_string(::getpid()));
    fs::create_directories(folder / "program" / "Material");
    CAppEnvironment env;
    env.Init((folder / "program").string() + "/", CScreenInfo(), (folder / "user").string());
    if (!bench::WriteMaterialFiles(env.m_strPatternPath, env.m_strMaterialFolder + "/Bench.bmp"))
        Fail("writing the pattern and the material");

    CNVDoc doc(env);
    doc.m_material.m_strImage = "Bench.bmp";
    CParameterSet& p = doc.m_params;
    p.m_nBlack = 20;
    p.m_nMid = 120;
    p.m_nWhite = 230;
    p.m_bGrayAdjust = 1;
    p.m_bMirror = 1;
    doc.m_bShowMirror = 1;
    p.m_bEnhanceEdges = 1;
    p.m_nExtent = 10;
    p.m_nStrength = 40;
    p.m_bApplyScreen = 1;
    p.m_nNoiseGain = 8;
    p.m_nEdDensity = 20;
    p.m_nScreenMix = 40;
    p.m_bApplyThreshold = 1;
    p.m_nThreshold = 127;
    p.m_bSimulation = 1;
    p.m_nTextureMode = 0;
    p.m_nBurnModel = 1;
    p.m_fLaserPower = 40.0f;
    p.m_fPowerPercent = 60.0f;
    p.m_fMaxSpeed = 40.0f;
    p.m_fSpeedPercent = 50.0f;
    p.m_fImageDpi = p.m_fMachineDpi = 300.0f;
    p.m_fSpotSize = p.m_fCalibSpotSize = 0.008f;     // a 5 x 5 burn kernel
    p.m_nCalibCount = 0;
    p.m_fCalibBase = 300.0f;                          // amplitude 0.72
    p.m_fCalib2[0] = 1.0f;
    doc.m_bShowProgress = 0;

    if (!bench::MakePhoto(doc.m_images[NV_IMAGE_GRAY], width, height)) Fail("creating the photo");
    doc.m_panes.m_rcFit[0] = CNvRect{0, 0, width, height};
    const double mp = static_cast<double>(width) * height / 1e6;

    std::printf("Preview of a %d x %d photo (%.2f MP), best of %d, one thread; %s\n", width, height, mp, repeats,
                CpuModel().c_str());
    CDibImage work;
    auto runOnce = [&] {
        work.Copy(doc.m_images[NV_IMAGE_GRAY]);
        doc.m_images[NV_IMAGE_ENGRAVED].Copy(work);
        doc.RunPreview(work);
    };
    runOnce();     // warm the caches and the material picture
    Report("preview, every stage on (OnPreview: copies, pipeline, fit)", BestSeconds(repeats, [&] { doc.OnPreview(); }));
    Report("pipeline alone (RunPreview)", BestSeconds(repeats, runOnce));
    p.m_bSimulation = 0;
    Report("pipeline without the burn simulation", BestSeconds(repeats, runOnce));
    p.m_bSimulation = 1;
    p.m_nExtent = 50;
    Report("pipeline with a 63-pixel unsharp kernel (extent 50)", BestSeconds(repeats, runOnce));
    p.m_nExtent = 100;
    Report("pipeline with a 127-pixel unsharp kernel (extent 100)", BestSeconds(repeats, runOnce));

    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
