// Timed driver for the session's preview: a generated photo at pane size
// (default 1000 x 700) goes through the preview with every stage on (tone
// curve, mirror, unsharp mask, error diffusion with noise, mix and
// threshold, burn simulation on the material picture), as a slider drag in
// the interactive panel runs it after every change, beside its yardstick: a
// plain Floyd-Steinberg loop over the same plane (integer errors, threshold
// 127, no noise, no clamping, no rounding of the shares).
//
//   bench_preview [width height [rounds [processes]]]
//                 (default 1000 x 700, 41 rounds in each of 5 processes)
//
// Each process times every row once a round, in an order that turns by one
// each round. Where the system puts a process's threads differs from one
// process to the next (on a virtual machine, which processors share a
// core), and the figures with them, so the driver runs the rounds in
// several fresh processes of its own and gives the median of all their
// rounds, the spread of the middle 80 % (10th to 90th percentile) and the
// lowest and highest median of a single process. The preview runs on at
// most four threads (the session's own choice); the rows with a thread count
// run the pipeline itself at that count, and the rows marked "1 thread" run
// with NV_THREADS=1.
//
// The pattern and the material picture are generated into a scratch folder,
// so the driver needs no installed data.
#include "CAppEnvironment.h"
#include "CBmpFileImage.h"
#include "CEngravingPipeline.h"
#include "CErrorDiffuser.h"
#include "CImageProcessor.h"
#include "CLevelTable.h"
#include "CMemoryPipelineImages.h"
#include "CNVDoc.h"
#include "CPatternImage.h"
#include "CPipelinePictures.h"
#include "CWorkerPool.h"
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
#include <map>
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

// The yardstick: the textbook Floyd-Steinberg loop over an 8-bit plane.
void PlainFloydSteinberg(const std::uint8_t* source, std::uint8_t* dest, int w, int h, std::size_t stride,
                         std::vector<int>& errors)
{
    std::fill(errors.begin(), errors.end(), 0);
    int* below = errors.data() + 1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* in = source + static_cast<std::size_t>(y) * stride;
        std::uint8_t* out = dest + static_cast<std::size_t>(y) * stride;
        int right = 0, pending = 0, pendingRight = 0;
        for (int x = 0; x < w; ++x) {
            const int v = in[x] + right + below[x];
            const int o = v > 127 ? 255 : 0;
            out[x] = static_cast<std::uint8_t>(o);
            const int e = v - o;
            right = (e * 7) >> 4;
            below[x - 1] = pending + ((e * 3) >> 4);
            pending = pendingRight + ((e * 5) >> 4);
            pendingRight = e >> 4;
        }
        below[w - 1] = pending;
    }
}

struct Row {
    Row(const char* what, std::function<void()> run, bool one = false, std::function<void()> before = nullptr)
        : label(what), work(std::move(run)), prepare(std::move(before)), oneThread(one)
    {
    }
    const char* label;
    std::function<void()> work;
    std::function<void()> prepare;   // untimed, before each run
    bool oneThread;
    std::vector<double> seconds;
};

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const double at = p * static_cast<double>(v.size() - 1);
    const std::size_t i = static_cast<std::size_t>(at);
    return i + 1 < v.size() ? v[i] + (at - static_cast<double>(i)) * (v[i + 1] - v[i]) : v[i];
}

// One process's rounds: prints "L index label" for every row, then
// "S index seconds" for every timed run.
int RunRounds(int width, int height, int rounds)
{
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

    // The yardstick's plane: the photo's grey plane.
    const std::size_t stride = static_cast<std::size_t>(RowStride(width, 8));
    std::vector<std::uint8_t> plane(stride * static_cast<std::size_t>(height)), dithered(plane.size());
    doc.m_images[NV_IMAGE_GRAY].GetPlane(plane.data(), plane.size());
    std::vector<int> errors(static_cast<std::size_t>(width) + 2);

    // The preview's own screen alone over the same plane: the one serial
    // stage, which the others run beside.
    CPatternImage pattern;
    if (!pattern.Load(env.m_strPatternPath)) Fail("loading the pattern");
    const ImageStageValues values = CImageProcessor::GetStageValues(p);
    CErrorDiffuser diffuser;
    auto diffuseAlone = [&] {
        diffuser.Start(width, height, values.fGainPositive, values.fGainNegative, values.fNoise, &pattern,
                       [&](int y) { return dithered.data() + static_cast<std::size_t>(y) * stride; });
        for (int y = 0; y < height; ++y) diffuser.Feed(plane.data() + static_cast<std::size_t>(y) * stride);
    };

    // RunPreview works on a copy of the grey picture (made untimed, as
    // OnPreview makes it) and writes the result into the engravable image.
    CDibImage work;
    auto copies = [&] {
        work.Copy(doc.m_images[NV_IMAGE_GRAY]);
        work.m_nGray = 1;
        doc.m_images[NV_IMAGE_ENGRAVED].Copy(work);
    };
    auto runPreview = [&] { doc.RunPreview(work); };
    // The pipeline as RunPreview runs it, at a given thread count.
    CMemoryPipelineImages images(0, 0);
    CPipelinePictures pictures;
    CLevelTable toneTable;
    CImageProcessor processor(1000, nullptr);
    auto pipelineAt = [&](int threads) {
        return [&, threads] {
            images.Reset(width, height);
            images.SetInputPixels(work.m_pBits, 4, static_cast<std::size_t>(work.Stride()));
            images.SetSimulatedPixels(work.m_pBits);
            pictures.Load(p, true, doc.m_material.GetImagePath(env.m_strMaterialFolder), env.m_strPatternPath);
            CEngravingPipeline pipeline(processor, p, toneTable, pictures);
            pipeline.SetMirror(true);
            pipeline.SetThreads(threads);
            pipeline.SetStripRows(CNVDoc::kPreviewStripRows);
            if (pipeline.Run(images) != CEngravingPipeline::kDone) Fail("the pipeline");
        };
    };
    const int machine = CWorkerPool::DefaultThreads();
    const std::string atTwo = "pipeline at 2 threads";
    const std::string atFour = "pipeline at 4 threads";
    const std::string atMachine = "pipeline at " + std::to_string(machine) + " threads (every processor)";
    std::vector<Row> rows = {
        {"plain Floyd-Steinberg loop over the plane (yardstick)",
         [&] { PlainFloydSteinberg(plane.data(), dithered.data(), width, height, stride, errors); }},
        {"the preview's error diffusion alone (CErrorDiffuser)", diffuseAlone},
        {"preview, every stage on (OnPreview: copies, pipeline, fit)", [&] { doc.OnPreview(); }},
        {"pipeline alone (RunPreview)", runPreview, false, copies},
        {"pipeline without the burn simulation", [&] {
             p.m_bSimulation = 0;
             runPreview();
             p.m_bSimulation = 1;
         }, false, copies},
        {"pipeline with a 63-pixel unsharp kernel (extent 50)", [&] {
             p.m_nExtent = 50;
             runPreview();
             p.m_nExtent = 10;
         }, false, copies},
        {"pipeline with a 127-pixel unsharp kernel (extent 100)", [&] {
             p.m_nExtent = 100;
             runPreview();
             p.m_nExtent = 10;
         }, false, copies},
        {atTwo.c_str(), pipelineAt(2), false, copies},
        {atFour.c_str(), pipelineAt(4), false, copies},
        {atMachine.c_str(), pipelineAt(machine), false, copies},
        {"preview, every stage on, 1 thread (OnPreview)", [&] { doc.OnPreview(); }, true},
        {"pipeline alone, 1 thread (RunPreview)", runPreview, true, copies},
    };

    for (Row& row : rows) {   // warm the caches, the pool and the planes
        if (row.prepare) row.prepare();
        row.work();
    }
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < rows.size(); ++k) {
            Row& row = rows[(k + static_cast<std::size_t>(round)) % rows.size()];
            if (row.prepare) row.prepare();
            if (row.oneThread) setenv("NV_THREADS", "1", 1);
            const auto t0 = Clock::now();
            row.work();
            row.seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            if (row.oneThread) unsetenv("NV_THREADS");
        }

    for (std::size_t k = 0; k < rows.size(); ++k) std::printf("L %zu %s\n", k, rows[k].label);
    for (std::size_t k = 0; k < rows.size(); ++k)
        for (double t : rows[k].seconds) std::printf("S %zu %.9f\n", k, t);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 1000, height = 700, rounds = 41, processes = 5;
    if (argc >= 3) {
        width = std::atoi(argv[1]);
        height = std::atoi(argv[2]);
    }
    if (argc >= 4) rounds = std::max(1, std::atoi(argv[3]));
    if (argc >= 5 && std::string(argv[4]) == "--rounds-only") return RunRounds(width, height, rounds);
    if (argc >= 5) processes = std::max(1, std::atoi(argv[4]));
    if (width < 8 || height < 8) Fail("the size");

    // The rounds, each process's in a fresh process of this program.
    std::vector<std::string> labels;
    std::map<std::size_t, std::vector<double>> samples, processMedians;
    std::error_code ec;
    const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec || self.find_first_of("'\\") != std::string::npos) Fail("finding this program");
    for (int n = 0; n < processes; ++n) {
        const std::string command = "'" + self + "' " + std::to_string(width) + " " + std::to_string(height) + " " +
                                    std::to_string(rounds) + " --rounds-only";
        FILE* child = ::popen(command.c_str(), "r");
        if (!child) Fail("starting a process");
        std::map<std::size_t, std::vector<double>> own;
        char line[512];
        while (std::fgets(line, sizeof line, child)) {
            std::size_t k = 0;
            int used = 0;
            if (line[0] == 'L' && std::sscanf(line, "L %zu %n", &k, &used) >= 1) {
                std::string label(line + used);
                while (!label.empty() && (label.back() == '\n' || label.back() == '\r')) label.pop_back();
                if (labels.size() <= k) labels.resize(k + 1);
                labels[k] = label;
            } else if (double t = 0; line[0] == 'S' && std::sscanf(line, "S %zu %lf", &k, &t) == 2) {
                own[k].push_back(t);
                samples[k].push_back(t);
            }
        }
        if (::pclose(child) != 0) Fail("a process of rounds");
        for (const auto& [k, v] : own) processMedians[k].push_back(Percentile(v, 0.5));
    }
    if (labels.empty() || samples[0].empty()) Fail("the rounds");

    std::ifstream loadavg("/proc/loadavg");
    std::string load;
    loadavg >> load;
    std::printf("Preview of a %d x %d photo (%.2f MP), %d rounds in each of %d processes, %d threads, load %s; %s\n",
                width, height, width * static_cast<double>(height) / 1e6, rounds, processes,
                CWorkerPool::DefaultThreads(), load.c_str(), CpuModel().c_str());
    std::printf("%-62s %9s %17s %17s %8s %8s\n", "run", "median", "10-90 %", "process medians", "per s",
                "x yard");
    const double yard = Percentile(samples[0], 0.5);
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const std::vector<double>& v = samples[k];
        const std::vector<double>& m = processMedians[k];
        const double median = Percentile(v, 0.5);
        std::printf("%-62s %6.2f ms %6.2f-%6.2f ms %6.2f-%6.2f ms %8.1f %8.2f\n", labels[k].c_str(), median * 1e3,
                    Percentile(v, 0.1) * 1e3, Percentile(v, 0.9) * 1e3, *std::min_element(m.begin(), m.end()) * 1e3,
                    *std::max_element(m.begin(), m.end()) * 1e3, 1.0 / median, median / yard);
    }
    return 0;
}
