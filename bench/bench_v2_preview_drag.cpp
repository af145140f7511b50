// Timed driver: what one step of a slider drag costs in version 2's
// interactive process window. Every step of a drag changes the bar's value,
// and the bar's handler reruns the preview from the stage its value feeds
// to the end, views included. Every stage is on (gray levels, edge
// enhancement, screen, threshold, simulation); the region fills the
// 225 x 225 working buffers. Two view sizes: the plain views (scale 1,
// nearest-neighbour drawing) and the big views (scale 1.5, smooth drawing).
// For each slider family the driver moves the bar through a sweep of values
// and reports the mean and worst time of one rerun and the reruns a second.
//
//   bench_v2_preview_drag [steps]
#include "CEngineState.h"
#include "CPreviewPipeline.h"
#include "Nv2Screens.h"

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using bench::Clock;
using namespace nv2;

struct Rig {
    std::filesystem::path dir;
    CSessionState session;
    std::unique_ptr<CEngineState> engine;
    std::unique_ptr<CPreviewPipeline> preview;
    PreviewSettings settings;

    Rig()
    {
        dir = std::filesystem::temp_directory_path() / "nvbench_v2_preview_drag";
        std::filesystem::create_directories(dir);
        const std::string folder = dir.string() + "/";
        engine = std::make_unique<CEngineState>(CProgramFolders(folder, folder), session);
        preview = std::make_unique<CPreviewPipeline>(*engine);
        const int w = preview->Buffers.GrayIn.Width(), h = preview->Buffers.GrayIn.Height();
        preview->View.Zoom.RegionWidth = w;
        preview->View.Zoom.RegionHeight = h;
        preview->View.RightViewRect = ViewRect {1, 1, w, h, 1.0f};
        preview->View.LeftViewRect = ViewRect {1, 1, w, h, 1.0f};
        for (int r = 1; r <= h; ++r)
            for (int x = 1; x <= w; ++x) {
                const double dx = x - w * 0.6, dy = r - h * 0.4;
                double v = 30.0 + 180.0 * x / w + 25.0 * ((r * 7 + x * 13) % 11) / 10.0;
                if (dx * dx + dy * dy < 0.08 * w * h) v -= 60.0;
                preview->Buffers.GrayIn.At(x, r) = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        preview->Buffers.UnprocessedCopy = preview->Buffers.GrayIn;
        preview->FillPreviewHistogram();
        engine->Screens.NoisePattern = ByteImage(256, 256);
        for (int r = 1; r <= 256; ++r)
            for (int x = 1; x <= 256; ++x)
                engine->Screens.NoisePattern.At(x, r) = static_cast<std::uint8_t>((x * 37 + r * 91) % 256);
        std::int16_t pattern[6] = {1, 3, 8, 30, 0, 0};
        std::copy(pattern, pattern + 6, engine->Work.PatternParams);
        BuildScreenCell(engine->Work.PatternParams, engine->Screens.Cell, engine->Screens.PatternAngle);
        session.CurrentMaterial.ColorMode = 1;
        session.CurrentMaterial.CalibCount = 1;
        session.CurrentMaterial.CalibTable(1) = 400;
        session.CurrentMaterial.SigmaTable(1) = 1.0f;
        session.CurrentMaterial.CalibLens = 0.005f;
        session.CurrentParams.LaserWatts = 40;
        session.CurrentParams.MaxSpeed = 40;
        session.CurrentParams.ImageDpi = 300;
        engine->Laser.Engraver = EngraverSettings {60, 50, 300, 0.005f, 0, 0};
        for (int y = 1; y <= h; ++y)
            for (int x = 1; x <= w; ++x)
                for (int c = 1; c <= 3; ++c)
                    engine->Material.MaterialPixels.At(x, y, c) = static_cast<std::uint8_t>(150 + c * 20 + (x + y) % 9);
        engine->Tone.Levels[0] = 20;
        engine->Tone.Levels[1] = 120;
        engine->Tone.Levels[2] = 235;
        settings.Gray = settings.Sharp = settings.Screen = settings.Thresh = settings.Engrave = true;
        settings.Dither = true;
        settings.Smooth = 10;
        settings.Strength = 40;
        settings.Noise = 10;
        settings.EDdensity = 20;
        settings.ScreenPercent = 30;
        settings.Threshold = 127;
    }
    ~Rig()
    {
        preview.reset();
        engine.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void Views(bool big)
    {
        ZoomSettings& z = preview->View.Zoom;
        z.ZoomScale = big ? 1.5f : 1.0f;
        z.BigPics = big ? -1 : 0;
        z.BigQuality = big ? -1 : 0;
    }
};

struct Slider {
    const char* what;
    int stage;
    std::function<void(Rig&, int)> set;   // the bar at step i of the sweep
};

void Drag(Rig& rig, const Slider& s, int steps)
{
    rig.preview->Process(1, rig.settings);   // a settled preview before the drag
    double total = 0, worst = 0;
    for (int i = 0; i < steps; ++i) {
        const auto t0 = Clock::now();
        s.set(rig, i);   // the bar's own work (the pattern bars rebuild the screen cell)
        rig.preview->Process(s.stage, rig.settings);
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        total += t;
        worst = std::max(worst, t);
    }
    const double mean = total / steps;
    std::printf("%-46s from %d  %8.2f ms %8.2f ms %9.0f /s\n", s.what, s.stage, mean * 1000.0, worst * 1000.0,
                1.0 / mean);
}

}  // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const Slider sliders[] = {
        {"gray level marker (mid)", 1, [](Rig& r, int i) { r.engine->Tone.Levels[1] = static_cast<std::int16_t>(60 + i % 120); }},
        {"enhance: Extent (hsbSmooth)", 2, [](Rig& r, int i) { r.settings.Smooth = static_cast<std::int16_t>(i % 101); }},
        {"enhance: Strength (hsbStrength)", 2,
         [](Rig& r, int i) { r.settings.Strength = static_cast<std::int16_t>(i % 201 - 100); }},
        {"screen, diffusion: Noise Gain (hsbNoise)", 3,
         [](Rig& r, int i) { r.settings.Noise = static_cast<std::int16_t>(i % 101); }},
        {"screen, pattern: Angle (hsbTheta)", 3,
         [](Rig& r, int i) {
             r.settings.Dither = false;
             r.settings.Pattern = true;
             r.engine->Work.PatternParams[3] = static_cast<std::int16_t>(i % 181 - 90);
             BuildScreenCell(r.engine->Work.PatternParams, r.engine->Screens.Cell, r.engine->Screens.PatternAngle);
         }},
        {"threshold: Output Threshold Level (hsbThresh)", 4,
         [](Rig& r, int i) { r.settings.Threshold = static_cast<std::int16_t>(i % 256); }},
        {"simulation: Power (vsbPower)", 5,
         [](Rig& r, int i) { r.engine->Laser.Engraver.EngraverPower = static_cast<float>(20 + i % 80); }},
    };
    std::printf("version 2 preview rerun per slider step, %d steps, one thread; CPU %s\n", steps,
                bench::CpuModel().c_str());
    for (bool big : {false, true}) {
        std::printf("\n%s\n%-46s stage %11s %11s %10s\n",
                    big ? "big views (x 1.5, smooth)" : "views 225 x 225 (x 1, nearest)", "slider", "mean", "worst",
                    "reruns");
        Rig rig;
        rig.Views(big);
        for (const Slider& s : sliders) Drag(rig, s, steps);
    }
    return 0;
}
