// Timed driver for the session's preview: a region of a real photograph
// (BenchPhoto.h; default 1000 x 700, the size of an image pane) through the
// preview with every stage on (tone curve, mirror, unsharp mask, error
// diffusion with noise, mix and threshold, burn simulation on the shipped
// Cherry material), as the interactive panel runs it when a slider is let
// go, beside its yardstick: a plain Floyd-Steinberg loop over the same
// plane (integer errors, threshold 127, no noise, no clamping, no rounding
// of the shares).
//
//   bench_preview [--program <folder>] [width height [rounds [processes]]]
//                 (default: the build's bin folder, 1000 x 700, 31 rounds
//                 in each of 5 processes)
//
// The rows: the preview after a change of a slider that feeds the first
// stage (the tone curve: every stage runs again) and after a change of each
// slider that feeds a late stage (threshold, screen mix, power, speed, the
// simulation switched on: the stages from that one on run again); the same
// first-stage change on one thread (NV_THREADS=1); the pipeline alone at 2,
// 4 and every processor's threads; and the preview's own error diffusion
// alone (CErrorDiffuser, the one serial stage). The preview itself uses
// every processor (CWorkerPool::DefaultThreads; NV_THREADS pins it).
//
// Each round times every row once, in an order turned by one each round and
// reversed every other round, so a row and the yardstick run in either order
// about as often and close together in time; each row's time is divided by
// the yardstick's of the same round. The rounds run in several fresh
// processes (where the system places a process's threads changes its
// figures); the table gives the median time of all rounds and the ratio to
// the yardstick per round: lowest, median, highest.
//
// The outputs are checked: after a slider's preview the engravable and
// simulated images are those a fresh session makes of the same set (byte
// for byte), and the pipeline gives the same bytes at every thread count;
// the driver fails otherwise.
#include "CAppEnvironment.h"
#include "CEngravingPipeline.h"
#include "CErrorDiffuser.h"
#include "CImageProcessor.h"
#include "CLevelTable.h"
#include "CMaterial.h"
#include "CMemoryPipelineImages.h"
#include "CNVDoc.h"
#include "CPatternImage.h"
#include "CPipelinePictures.h"
#include "CWorkerPool.h"

#include "BenchPhoto.h"
#include "BenchSupport.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using bench::Clock;
namespace fs = std::filesystem;

void Fail(const char* what, const char* detail = "")
{
    std::fprintf(stderr, "bench_preview: %s failed%s%s\n", what, *detail ? ": " : "", detail);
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
    Row(std::string what, std::function<void()> run, std::function<void()> before = nullptr, bool one = false,
        std::function<void()> after = nullptr)
        : label(std::move(what)), work(std::move(run)), prepare(std::move(before)), oneThread(one),
          check(std::move(after))
    {
    }
    std::string label;
    std::function<void()> work;
    std::function<void()> prepare;   // untimed, before each run
    bool oneThread;
    std::function<void()> check;     // after the warm-up and after the rounds
    std::vector<double> seconds;
};

// The set of the runs: the shipped Cherry material's, every stage on.
CParameterSet BenchSet(const std::string& program)
{
    CMaterial material(program + "/nv.mtl");
    CParameterSet p;
    if (!material.LoadByName("Cherry", 1) || !p.FromBase64(material.m_strData)) Fail("reading the Cherry material");
    p.m_nBlack = 20;
    p.m_nMid = 120;
    p.m_nWhite = 230;
    p.m_bGrayAdjust = 1;
    p.m_bMirror = 1;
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
    return p;
}

// A session with the photo region as its grey picture, the pane fitted to
// it and the shipped material.
void SetUpSession(CNVDoc& doc, CAppEnvironment& env, const std::string& program, const CDibImage& photo,
                  const CParameterSet& p)
{
    env.m_strMaterialFolder = program + "/Material";
    env.m_strPatternPath = program + "/Material/FR1000.bmp";
    doc.m_material.m_strName = "Cherry";
    doc.m_material.m_strImage = "Cherry.bmp";
    doc.m_params = p;
    doc.m_bShowMirror = 1;
    doc.m_bShowProgress = 0;
    if (!doc.m_images[NV_IMAGE_GRAY].Copy(photo)) Fail("copying the photo");
    doc.m_images[NV_IMAGE_GRAY].m_nGray = 1;
    doc.m_panes.m_rcFit[0] = CNvRect{0, 0, photo.Width(), photo.Height()};
}

bool SameImage(const CDibImage& a, const CDibImage& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() && a.BitsPerPixel() == b.BitsPerPixel() &&
           !a.IsEmpty() && !b.IsEmpty() && std::memcmp(a.m_pBits, b.m_pBits, a.ImageBytes()) == 0;
}

// One process's rounds: prints "L index label" for every row, then
// "S index seconds" for every timed run, in round order.
int RunRounds(const std::string& program, int width, int height, int rounds)
{
    const fs::path folder = fs::temp_directory_path() / ("nvbench-preview-" + std::to_string(::getpid()));
    fs::create_directories(folder / "program");
    CAppEnvironment env;
    env.Init((folder / "program").string() + "/", CScreenInfo(), (folder / "user").string());

    CDibImage photo;
    if (!bench::GreyPhotoRegion(width, height, folder.string(), photo)) Fail("cutting the photo region");
    const CParameterSet set = BenchSet(program);
    CNVDoc doc(env);
    SetUpSession(doc, env, program, photo, set);
    CParameterSet& p = doc.m_params;

    // The yardstick's plane: the photo's grey plane.
    const std::size_t stride = static_cast<std::size_t>(RowStride(width, 8));
    std::vector<std::uint8_t> plane(stride * static_cast<std::size_t>(height)), dithered(plane.size());
    photo.GetPlane(plane.data(), plane.size());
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

    // What a fresh session makes of the set the bench's session holds now.
    auto checkFresh = [&](const char* what) {
        CNVDoc fresh(env);
        SetUpSession(fresh, env, program, photo, p);
        fresh.OnPreview();
        if (!SameImage(fresh.m_images[NV_IMAGE_ENGRAVED], doc.m_images[NV_IMAGE_ENGRAVED]) ||
            !SameImage(fresh.m_images[NV_IMAGE_SIMULATED], doc.m_images[NV_IMAGE_SIMULATED]))
            Fail("the check against a fresh session", what);
    };

    // A slider step: the value moves between two settings, so every run
    // changes it.
    auto toggle = [](auto& value, auto a, auto b) { value = value == a ? b : a; };
    // The pipeline alone at a thread count, every stage, over a copy of the
    // photo (made untimed).
    CDibImage work;
    auto copy = [&] {
        work.Copy(photo);
        work.m_nGray = 1;
    };
    CMemoryPipelineImages images(0, 0);
    CPipelinePictures pictures;
    CLevelTable toneTable;
    std::vector<std::uint8_t> firstBurn;
    auto pipelineAt = [&](int threads) {
        return [&, threads] {
            CImageProcessor processor(1000, nullptr);
            images.Reset(width, height);
            images.SetInputPixels(work.m_pBits, 4, static_cast<std::size_t>(work.Stride()));
            images.SetSimulatedPixels(work.m_pBits);
            pictures.Load(set, true, env.m_strMaterialFolder + "/Cherry.bmp", env.m_strPatternPath);
            CEngravingPipeline pipeline(processor, set, toneTable, pictures);
            pipeline.SetMirror(true);
            pipeline.SetThreads(threads);
            pipeline.SetStripRows(CNVDoc::kPreviewStripRows);
            if (pipeline.Run(images) != CEngravingPipeline::kDone) Fail("the pipeline");
        };
    };
    auto checkPipeline = [&] {
        // Every thread count burns the same bytes as the first one run.
        std::vector<std::uint8_t> burn(work.m_pBits, work.m_pBits + work.ImageBytes());
        if (firstBurn.empty()) firstBurn = burn;
        if (burn != firstBurn) Fail("the check of the pipeline's thread counts");
    };
    const int machine = CWorkerPool::DefaultThreads();
    std::vector<Row> rows;
    rows.emplace_back("plain Floyd-Steinberg loop over the plane (yardstick)",
                    [&] { PlainFloydSteinberg(plane.data(), dithered.data(), width, height, stride, errors); });
    rows.emplace_back("the preview's error diffusion alone (CErrorDiffuser)", diffuseAlone);
    rows.emplace_back("preview after a tone curve step: every stage", [&] {
                        toggle(p.m_nBlack, 20, 22);
                        doc.OnPreview();
                    }, nullptr, false, [&] { checkFresh("tone curve"); });
    rows.emplace_back("preview after a threshold step", [&] {
                        toggle(p.m_nThreshold, 127, 131);
                        doc.OnPreview();
                    }, nullptr, false, [&] { checkFresh("threshold"); });
    rows.emplace_back("preview after a screen mix step", [&] {
                        toggle(p.m_nScreenMix, 40, 44);
                        doc.OnPreview();
                    }, nullptr, false, [&] { checkFresh("screen mix"); });
    rows.emplace_back("preview after a power step", [&] {
                        toggle(p.m_fPowerPercent, set.m_fPowerPercent, set.m_fPowerPercent + 5.0f);
                        doc.OnPreview();
                    }, nullptr, false, [&] { checkFresh("power"); });
    rows.emplace_back("preview after a speed step", [&] {
                        toggle(p.m_fSpeedPercent, set.m_fSpeedPercent, set.m_fSpeedPercent + 5.0f);
                        doc.OnPreview();
                    }, nullptr, false, [&] { checkFresh("speed"); });
    rows.emplace_back("preview with the simulation switched on", [&] {
                        p.m_bSimulation = 1;
                        doc.OnPreview();
                    }, [&] {
                        p.m_bSimulation = 0;
                        doc.OnPreview();
                    }, false, [&] { checkFresh("simulation"); });
    rows.emplace_back("preview after a tone curve step, 1 thread", [&] {
                        toggle(p.m_nBlack, 20, 22);
                        doc.OnPreview();
                    }, nullptr, true, [&] { checkFresh("tone curve, 1 thread"); });
    for (int threads : {2, 4, machine})
        rows.emplace_back("pipeline alone at " + std::to_string(threads) + " threads" +
                            (threads == machine ? " (every processor)" : ""),
                        pipelineAt(threads), copy, false, checkPipeline);

    auto runRow = [](Row& row, bool timed) {
        if (row.prepare) row.prepare();
        if (row.oneThread) setenv("NV_THREADS", "1", 1);
        const auto t0 = Clock::now();
        row.work();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (row.oneThread) unsetenv("NV_THREADS");
        if (timed) row.seconds.push_back(s);
    };
    for (Row& row : rows) {   // warm the caches, the pool and the planes; check
        runRow(row, false);
        if (row.check) row.check();
    }
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k : bench::RoundOrder(rows.size(), round)) runRow(rows[k], true);
    for (Row& row : rows) {   // the state the rounds left, checked again
        runRow(row, false);
        if (row.check) row.check();
    }

    for (std::size_t k = 0; k < rows.size(); ++k) std::printf("L %zu %s\n", k, rows[k].label.c_str());
    for (std::size_t k = 0; k < rows.size(); ++k)
        for (double t : rows[k].seconds) std::printf("S %zu %.9f\n", k, t);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::error_code ec;
    const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    if (ec || self.find_first_of("'\\") != std::string::npos) Fail("finding this program");
    std::string program = (fs::path(self).parent_path().parent_path() / "bin").string();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--program") {
        program = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    int width = 1000, height = 700, rounds = 31, processes = 5;
    if (args.size() >= 2) {
        width = std::atoi(args[0].c_str());
        height = std::atoi(args[1].c_str());
    }
    if (args.size() >= 3) rounds = std::max(1, std::atoi(args[2].c_str()));
    if (args.size() >= 4 && args[3] == "--rounds-only") return RunRounds(program, width, height, rounds);
    if (args.size() >= 4) processes = std::max(1, std::atoi(args[3].c_str()));
    if (width < 8 || height < 8) Fail("the size");
    if (!fs::exists(program + "/Material/Cherry.bmp") || program.find_first_of("'\\") != std::string::npos)
        Fail("finding the program folder with Material/Cherry.bmp (use --program)");

    // The rounds, each process's in a fresh process of this program.
    const std::string loadBefore = bench::LoadAverage();
    std::vector<std::string> labels;
    std::map<std::size_t, std::vector<double>> samples;
    for (int n = 0; n < processes; ++n) {
        const std::string command = "'" + self + "' --program '" + program + "' " + std::to_string(width) + " " +
                                    std::to_string(height) + " " + std::to_string(rounds) + " --rounds-only";
        FILE* child = ::popen(command.c_str(), "r");
        if (!child) Fail("starting a process");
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
                samples[k].push_back(t);
            }
        }
        if (::pclose(child) != 0) Fail("a process of rounds");
    }
    if (labels.empty() || samples[0].empty()) Fail("the rounds");

    std::printf("Preview of a %d x %d region of %s, %d rounds in each of %d processes, %d threads; "
                "load %s before, %s after; %s\n",
                width, height, bench::PhotoPath().c_str(), rounds, processes, CWorkerPool::DefaultThreads(),
                loadBefore.c_str(), bench::LoadAverage().c_str(), bench::CpuModel().c_str());
    std::printf("%-58s %9s   %s\n", "run", "median", "x yardstick per round: median (lowest-highest)");
    for (std::size_t k = 0; k < labels.size(); ++k) {
        const std::vector<double>& v = samples[k];
        const bench::Spread ratio = bench::SpreadOf(bench::RatiosByRound(v, samples[0]));
        std::printf("%-58s %6.2f ms   %s\n", labels[k].c_str(), bench::Percentile(v, 0.5) * 1e3,
                    bench::SpreadText(ratio).c_str());
    }
    return 0;
}
