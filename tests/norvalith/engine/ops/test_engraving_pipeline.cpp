// The pipeline over strips of rows on several threads against the stages run
// one after another over the whole picture (the processor's single-stage
// forms), and against itself at other thread counts and strip heights: the
// same bytes everywhere.
#include "CEngravingPipeline.h"
#include "CLevelTable.h"
#include "CMaterialImage.h"
#include "CMemoryPipelineImages.h"
#include "CPipelinePictures.h"
#include "CWorkerPool.h"
#include "ImageProcessorFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What a run left: the output planes and the simulated pixels.
struct Outputs {
    CEngravingPipeline::Outcome outcome = CEngravingPipeline::kFailed;
    CEngravingPipeline::CMade made;
    std::vector<std::uint8_t> result;      // the result's pixels, or without one the last grey stage's
    std::vector<std::uint8_t> simulated;   // width x height x 4, the fourth bytes as they were
};

class EngravingPipeline : public ::testing::Test {
protected:
    EngravingPipeline()
    {
        m_pattern = WritePatternFile(m_dir, "pattern.bmp", [](int r, int c) { return (r * 53 + c * 29 + r * c) & 255; });
        m_material = WriteMaterialFile(m_dir, "material.bmp", ColourfulPalette(),
                                       [](int r, int c) { return (r * 7 + c * 3 + (r * c) % 13) & 255; });
    }

    // A set with every stage on; the cases switch some off.
    CParameterSet EveryStage() const
    {
        CParameterSet p = SpotSet(2.0f);
        p.m_nBlack = 20;
        p.m_nMid = 120;
        p.m_nWhite = 230;
        p.m_nExtent = 8;
        p.m_nStrength = 30;
        p.m_nNoiseGain = 8;
        p.m_nEdDensity = 20;
        p.m_nScreenMix = 40;
        p.m_nThreshold = 127;
        p.m_bGrayAdjust = p.m_bEnhanceEdges = p.m_bApplyScreen = p.m_bApplyThreshold = p.m_bSimulation = 1;
        return p;
    }

    Outputs Run(const CParameterSet& p, const Plane& photo, bool mirror, int threads, int stripRows)
    {
        CImageProcessor processor(1000, nullptr);
        CMemoryPipelineImages images(photo.w, photo.h);
        images.Plane(CPipelineImages::kWork) = photo.bytes;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(photo.w) * photo.h * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 11);
        images.SetSimulatedPixels(pixels.data());
        CPipelinePictures pictures;
        pictures.Load(p, true, m_material, m_pattern);
        CLevelTable tone;
        tone.Reset();
        CEngravingPipeline pipeline(processor, p, tone, pictures);
        pipeline.SetMirror(mirror);
        pipeline.SetThreads(threads);
        pipeline.SetStripRows(stripRows);
        Outputs out;
        out.outcome = pipeline.Run(images);
        out.made = pipeline.Made();
        const auto slot = static_cast<CPipelineImages::Slot>(out.made.nResult >= 0 ? out.made.nResult
                                                                                    : out.made.LastGrey());
        Plane shown(photo.w, photo.h);
        shown.bytes = images.Plane(slot);
        if (shown.bytes.size() == photo.bytes.size()) out.result = shown.Pixels();
        if (out.made.bSimulated) out.simulated = pixels;
        return out;
    }

    // The stages one after another over the whole plane.
    Outputs OneAfterAnother(const CParameterSet& set, const Plane& photo, bool mirror)
    {
        CParameterSet p = set;
        p.CheckEdgeStep();
        const ImageStageValues v = CImageProcessor::GetStageValues(p);
        const int w = photo.w, h = photo.h;
        CImageProcessor proc(1000, nullptr);
        Plane grey = photo;
        if (p.m_bGrayAdjust) {
            CLevelTable table;
            const std::int32_t levels[3] = {p.m_nBlack, p.m_nMid, p.m_nWhite};
            table.BuildToneCurve(0, 255, levels);
            EXPECT_TRUE(proc.ApplyToneTable(grey.Data(), w, h, table));
        }
        if (mirror && (p.m_bEnhanceEdges || p.m_bApplyScreen || p.m_bApplyThreshold)) {
            EXPECT_TRUE(proc.Mirror(grey.Data(), w, h));
        }
        if (p.m_bEnhanceEdges) {
            Plane sharp(w, h);
            EXPECT_TRUE(proc.UnsharpMask(grey.Data(), sharp.Data(), w, h, v.nKernel, v.fStrength));
            grey = sharp;
        }
        Outputs out;
        out.outcome = CEngravingPipeline::kDone;
        Plane result(w, h);
        bool made = true;
        if (p.m_bApplyScreen) {
            Plane screen(w, h);
            EXPECT_TRUE(proc.ErrorDiffuse(grey.Data(), screen.Data(), w, h, v.fGainPositive, v.fGainNegative,
                                          v.fNoise, m_pattern));
            if (p.m_bApplyThreshold) {
                EXPECT_TRUE(proc.MixThreshold(grey.Data(), screen.Data(), result.Data(), w, h, v.nImageWeight,
                                              v.nScreenWeight, v.nThreshold));
            } else {
                EXPECT_TRUE(proc.Mix(grey.Data(), screen.Data(), w, h, v.nImageWeight, v.nScreenWeight));
                result = screen;
            }
        } else if (p.m_bApplyThreshold) {
            EXPECT_TRUE(proc.Threshold(grey.Data(), result.Data(), w, h, v.nThreshold));
        } else {
            made = false;
            result = grey;
        }
        out.result = result.Pixels();
        if (made && p.m_bSimulation) {
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
            for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 11);
            EXPECT_TRUE(proc.Simulate(p, result.Data(), pixels.data(), w, h, m_material, m_pattern));
            out.simulated = pixels;
        }
        return out;
    }

    CTempDir m_dir;
    std::string m_pattern;
    std::string m_material;
};

}  // namespace

// Every switch combination that makes something different, on sizes with
// padded rows, narrow and short images and a kernel larger than the strips:
// any number of threads and any strip height give the bytes of the stages
// run one after another.
TEST_F(EngravingPipeline, SameBytesOnAnyThreadsAndStrips)
{
    struct Case {
        const char* what;
        int w, h;
        int tone, edges, screen, threshold, simulation;
        bool mirror = false;
        int extent = 8, polarity = 0, model = 1, screenMix = 40;
    };
    const Case cases[] = {
        {"every stage", 61, 47, 1, 1, 1, 1, 1},
        {"every stage, mirrored, reverse polarity, colour burn", 61, 47, 1, 1, 1, 1, 1, true, 8, 1, 2},
        {"a kernel taller than the strips", 70, 90, 1, 1, 1, 1, 1, false, 60},
        {"screen mix 100 %: the screen alone", 61, 47, 0, 0, 1, 1, 1, false, 8, 0, 1, 100},
        {"screen without threshold: the mix", 61, 47, 1, 1, 1, 0, 1},
        {"screen without the unsharp mask", 33, 29, 1, 0, 1, 1, 1, true},
        {"threshold alone", 33, 29, 0, 0, 0, 1, 1, true, 8, 1},
        {"the unsharp mask alone", 61, 47, 1, 1, 0, 0, 1},
        {"the tone curve alone", 20, 9, 1, 0, 0, 0, 1},
        {"four columns", 4, 40, 1, 1, 1, 1, 1},
        {"five columns", 5, 40, 1, 1, 1, 1, 1},
        {"one row", 50, 1, 1, 1, 1, 1, 1},
        {"three rows, under the burn's five", 50, 3, 1, 1, 1, 1, 1},
        {"one pixel", 1, 1, 1, 1, 1, 1, 1},
    };
    std::uint32_t seed = 77;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CParameterSet p = EveryStage();
        p.m_bGrayAdjust = c.tone;
        p.m_bEnhanceEdges = c.edges;
        p.m_bApplyScreen = c.screen;
        p.m_bApplyThreshold = c.threshold;
        p.m_bSimulation = c.simulation;
        p.m_nExtent = c.extent;
        p.m_nReversePolarity = c.polarity;
        p.m_nBurnModel = c.model;
        p.m_nScreenMix = c.screenMix;
        p.m_rgbBurnColor[0] = 120;
        p.m_rgbBurnColor[1] = 60;
        p.m_rgbBurnColor[2] = 20;
        const Plane photo = RandomPlane(c.w, c.h, ++seed);
        const Outputs expected = OneAfterAnother(p, photo, c.mirror);
        ASSERT_FALSE(expected.result.empty());
        for (int threads : {1, 2, 8})
            for (int strip : {0, 1, 3, 7}) {
                SCOPED_TRACE(::testing::Message() << threads << " threads, strips of " << strip << " rows");
                const Outputs run = Run(p, photo, c.mirror, threads, strip);
                ASSERT_EQ(run.outcome, CEngravingPipeline::kDone);
                EXPECT_EQ(run.result, expected.result);
                EXPECT_EQ(run.simulated, expected.simulated);
                EXPECT_EQ(run.made.bSimulated, !expected.simulated.empty());
            }
    }
}

// When every worker of the shared pool is busy with other work, a run on
// several threads does not wait for helpers that cannot come: the calling
// thread does every stage itself, with the same bytes.
TEST_F(EngravingPipeline, FinishesAloneWhenThePoolIsBusy)
{
    const Plane photo = RandomPlane(61, 80, 21);
    const CParameterSet p = EveryStage();
    const Outputs expected = OneAfterAnother(p, photo, false);
    CWorkerPool& pool = CWorkerPool::Shared();
    const int workers = pool.Reserve(4);
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> blocked{0};
    for (int i = 0; i < workers; ++i)
        pool.Post([&] {
            ++blocked;
            {
                std::unique_lock<std::mutex> lock(mutex);
                released.wait(lock, [&] { return release; });
            }
            --blocked;   // the last this task touches of the test's frame
        });
    while (blocked.load() < workers) std::this_thread::yield();
    const Outputs run = Run(p, photo, false, 4, 3);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    while (blocked.load() > 0) std::this_thread::yield();
    ASSERT_EQ(run.outcome, CEngravingPipeline::kDone);
    EXPECT_EQ(run.result, expected.result);
    EXPECT_EQ(run.simulated, expected.simulated);
}

// A strip of the unsharp mask builds its own window from the rows it is
// given: any cut of the image into strips gives the whole image's rows.
TEST_F(EngravingPipeline, UnsharpStripsMatchTheSlidingWindow)
{
    CImageProcessor proc(1000, nullptr);
    for (auto [w, h, k] : {std::tuple{40, 30, 13}, std::tuple{9, 9, 9}, std::tuple{17, 60, 127}, std::tuple{5, 3, 3}}) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h << ", kernel " << k);
        const Plane src = RandomPlane(w, h, static_cast<std::uint32_t>(w * h + k));
        Plane whole(w, h);
        ASSERT_TRUE(proc.UnsharpMask(src.Data(), whole.Data(), w, h, k, 1.7f));
        const int fitted = CImageProcessor::FitKernelSize(k, w, h);
        std::vector<std::int32_t> scratch(3 * static_cast<std::size_t>(w));
        for (int rows : {1, 2, 5, h}) {
            Plane strips(w, h);
            for (int y0 = 0; y0 < h; y0 += rows) {
                const int y1 = std::min(h, y0 + rows);
                int lo, hi, unused;
                CImageProcessor::UnsharpWindow(y0, fitted, h, lo, unused);
                CImageProcessor::UnsharpWindow(y1 - 1, fitted, h, unused, hi);
                ASSERT_GE(lo, 0);
                ASSERT_LT(hi, h);
                std::vector<const std::uint8_t*> rowsOf;
                for (int r = lo; r <= hi; ++r) rowsOf.push_back(src.Data() + r * src.Stride());
                CImageProcessor::UnsharpStrip(rowsOf.data(), lo, w, h, fitted, 1.7f, y0, y1,
                                              strips.Data() + y0 * strips.Stride(), strips.Stride(), scratch.data());
            }
            EXPECT_EQ(strips.Pixels(), whole.Pixels()) << rows << " rows a strip";
        }
    }
}

// The progress is one sweep ending at the range; a confirmed cancel stops
// the run with nothing more reported than the strips it finished.
TEST_F(EngravingPipeline, OneSweepOfProgressAndACancelThatStops)
{
    const Plane photo = RandomPlane(40, 64, 5);
    const CParameterSet p = EveryStage();
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        CRecordingSink sink;
        CImageProcessor processor(1000, &sink);
        CMemoryPipelineImages images(photo.w, photo.h);
        images.Plane(CPipelineImages::kWork) = photo.bytes;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(photo.w) * photo.h * 4);
        images.SetSimulatedPixels(pixels.data());
        CPipelinePictures pictures;
        pictures.Load(p, true, m_material, m_pattern);
        CLevelTable tone;
        CEngravingPipeline pipeline(processor, p, tone, pictures);
        pipeline.SetThreads(threads);
        pipeline.SetStripRows(4);
        ASSERT_EQ(pipeline.Run(images), CEngravingPipeline::kDone);
        ASSERT_EQ(sink.m_reports.size(), 16u);   // a report per strip
        EXPECT_TRUE(std::is_sorted(sink.m_reports.begin(), sink.m_reports.end()));
        EXPECT_GE(sink.m_reports.front(), 1);
        EXPECT_EQ(sink.m_reports.back(), 1000);

        CEngravingPipeline cancelled(processor, p, tone, pictures);
        cancelled.SetThreads(threads);
        cancelled.SetStripRows(4);
        cancelled.SetCancelTest([&] { return sink.m_reports.size() >= 3; });
        images.Reset(photo.w, photo.h);
        images.Plane(CPipelineImages::kWork) = photo.bytes;
        images.SetSimulatedPixels(pixels.data());
        sink.m_reports.clear();
        EXPECT_EQ(cancelled.Run(images), CEngravingPipeline::kCancelled);
        EXPECT_EQ(sink.m_reports.size(), 3u);
        EXPECT_EQ(cancelled.Made().nResult, -1);
    }
}

// A run without the simulated pixels it needs, or of an empty image, fails
// and makes nothing.
TEST_F(EngravingPipeline, ARunThatCannotBeginFails)
{
    const CParameterSet p = EveryStage();
    CImageProcessor processor(1000, nullptr);
    CPipelinePictures pictures;
    pictures.Load(p, true, m_material, m_pattern);
    CLevelTable tone;
    CEngravingPipeline pipeline(processor, p, tone, pictures);
    CMemoryPipelineImages noPixels(10, 10);
    EXPECT_EQ(pipeline.Run(noPixels), CEngravingPipeline::kFailed);
    CMemoryPipelineImages empty(0, 0);
    EXPECT_EQ(pipeline.Run(empty), CEngravingPipeline::kFailed);
    EXPECT_EQ(pipeline.Made().nResult, -1);
}

// The preview's way: the input read from the first byte of 32-bit pixels,
// the burn written over those same pixels and the result into another
// image's pixels. A strip is burnt only after every strip that reads its
// rows has read them, so a wide unsharp window over thin strips still sees
// the picture as it was.
TEST_F(EngravingPipeline, BurnsOverThePixelsItReads)
{
    const int w = 45, h = 70;
    const Plane photo = RandomPlane(w, h, 99);
    CParameterSet p = EveryStage();
    p.m_nExtent = 40;   // a kernel of 51 rows over strips of 2
    const Outputs expected = OneAfterAnother(p, photo, false);
    for (int threads : {1, 2, 8}) {
        SCOPED_TRACE(threads);
        // Grey 32-bit pixels of the photo, the fourth byte marked.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* q = pixels.data() + (static_cast<std::size_t>(y) * w + x) * 4;
                q[0] = q[1] = q[2] = photo.At(x, y);
                q[3] = static_cast<std::uint8_t>(x + y);
            }
        std::vector<std::uint8_t> engraved(static_cast<std::size_t>(w) * h * 4, 7);
        CImageProcessor processor(1000, nullptr);
        CMemoryPipelineImages images(w, h);
        images.SetInputPixels(pixels.data(), 4, static_cast<std::size_t>(w) * 4);
        images.SetSimulatedPixels(pixels.data());
        images.SetResultPixels(engraved.data(), 4, static_cast<std::size_t>(w) * 4);
        CPipelinePictures pictures;
        pictures.Load(p, true, m_material, m_pattern);
        CLevelTable tone;
        CEngravingPipeline pipeline(processor, p, tone, pictures);
        pipeline.SetThreads(threads);
        pipeline.SetStripRows(2);
        ASSERT_EQ(pipeline.Run(images), CEngravingPipeline::kDone);
        int burnt = 0, shown = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 4;
                for (int ch = 0; ch < 3; ++ch) {
                    burnt += pixels[at + ch] != expected.simulated[at + ch];
                    shown += engraved[at + ch] != expected.result[static_cast<std::size_t>(y) * w + x];
                }
                burnt += pixels[at + 3] != static_cast<std::uint8_t>(x + y);
                shown += engraved[at + 3] != 7;
            }
        EXPECT_EQ(burnt, 0);
        EXPECT_EQ(shown, 0);
    }
}

// Runs share the pictures they load, until a picture's file changes.
TEST_F(EngravingPipeline, PicturesAreSharedUntilTheirFileChanges)
{
    CParameterSet p = EveryStage();
    p.m_nTextureMode = 0;
    CPipelinePictures first, second;
    first.Load(p, true, m_material, m_pattern);
    second.Load(p, true, m_material, m_pattern);
    ASSERT_NE(first.Material(), nullptr);
    ASSERT_NE(first.Pattern(), nullptr);
    EXPECT_EQ(first.Material(), second.Material());
    EXPECT_EQ(first.Pattern(), second.Pattern());

    // A new picture under the same name is read again.
    const std::string material = WriteMaterialFile(m_dir, "material.bmp", ColourfulPalette(), [](int r, int c) {
        return (r + c) & 255;
    });
    ::utimensat(AT_FDCWD, material.c_str(), nullptr, 0);
    struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, material.c_str(), later, 0), 0);
    CPipelinePictures third;
    third.Load(p, true, material, m_pattern);
    ASSERT_NE(third.Material(), nullptr);
    EXPECT_NE(third.Material(), first.Material());
    EXPECT_EQ(third.Material()->Pixel(3, 4), (3 + 4) & 255);
    EXPECT_EQ(first.Material()->Pixel(3, 4), (3 * 7 + 4 * 3 + (3 * 4) % 13) & 255);

    // A picture that cannot be read leaves the neutral one (white).
    CPipelinePictures missing;
    missing.Load(p, true, m_dir.File("missing.bmp"), m_pattern);
    ASSERT_NE(missing.Material(), nullptr);
    EXPECT_EQ(missing.Material()->Pixel(0, 0), 255);
}

// Images that keep the stages' planes between runs (the preview's): after a
// change of any stage's values, or of the input, a run gives the bytes of
// the stages run one after another from scratch; and a run whose earlier
// stages would make what they made takes their planes as they are (shown by
// planes spoilt on purpose: a threshold step keeps the spoilt screen, a
// step of the tone curve or a new input makes every plane again).
TEST_F(EngravingPipeline, KeptStagesGiveTheBytesOfAFreshRun)
{
    Plane photo = RandomPlane(83, 61, 7);   // padded rows, several strips
    CMemoryPipelineImages images(0, 0);
    images.KeepStages(true);
    std::vector<std::uint8_t> pixels;
    auto run = [&](const CParameterSet& p, bool mirror) {
        CImageProcessor processor(1000, nullptr);
        images.Reset(photo.w, photo.h);
        images.Plane(CPipelineImages::kWork) = photo.bytes;
        pixels.assign(static_cast<std::size_t>(photo.w) * photo.h * 4, 0);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 11);
        images.SetSimulatedPixels(pixels.data());
        CPipelinePictures pictures;
        pictures.Load(p, true, m_material, m_pattern);
        CLevelTable tone;
        tone.Reset();
        CEngravingPipeline pipeline(processor, p, tone, pictures);
        pipeline.SetMirror(mirror);
        pipeline.SetThreads(3);
        pipeline.SetStripRows(8);
        EXPECT_EQ(pipeline.Run(images), CEngravingPipeline::kDone);
        Outputs out;
        const auto& made = pipeline.Made();
        Plane shown(photo.w, photo.h);
        shown.bytes = images.Plane(static_cast<CPipelineImages::Slot>(made.nResult >= 0 ? made.nResult : made.LastGrey()));
        out.result = shown.Pixels();
        if (made.bSimulated) out.simulated = pixels;
        return out;
    };
    auto expectFresh = [&](const CParameterSet& p, bool mirror, const char* what) {
        const Outputs kept = run(p, mirror), fresh = OneAfterAnother(p, photo, mirror);
        EXPECT_EQ(kept.result, fresh.result) << what;
        EXPECT_EQ(kept.simulated, fresh.simulated) << what;
    };

    CParameterSet p = EveryStage();
    expectFresh(p, false, "first run");
    const struct {
        const char* what;
        void (*step)(CParameterSet&);
    } steps[] = {
        {"threshold", [](CParameterSet& q) { q.m_nThreshold = 140; }},
        {"screen mix", [](CParameterSet& q) { q.m_nScreenMix = 70; }},
        {"laser power", [](CParameterSet& q) { q.m_fPowerPercent *= 0.5f; }},
        {"speed", [](CParameterSet& q) { q.m_fSpeedPercent *= 1.5f; }},
        {"colour adjustment", [](CParameterSet& q) {
             q.m_bColorAdjusted = 1;
             q.m_nRedTint = 130;
         }},
        {"burn model", [](CParameterSet& q) { q.m_nBurnModel = 1; }},
        {"simulation off", [](CParameterSet& q) { q.m_bSimulation = 0; }},
        {"simulation on", [](CParameterSet& q) { q.m_bSimulation = 1; }},
        {"noise", [](CParameterSet& q) { q.m_nNoiseGain = 20; }},
        {"density", [](CParameterSet& q) { q.m_nEdDensity = 50; }},
        {"strength", [](CParameterSet& q) { q.m_nStrength = 60; }},
        {"extent", [](CParameterSet& q) { q.m_nExtent = 20; }},
        {"black level", [](CParameterSet& q) { q.m_nBlack = 40; }},
        {"threshold without the screen", [](CParameterSet& q) { q.m_bApplyScreen = 0; }},
        {"threshold step without the screen", [](CParameterSet& q) { q.m_nThreshold = 100; }},
        {"screen again", [](CParameterSet& q) { q.m_bApplyScreen = 1; }},
        {"nothing changed", [](CParameterSet&) {}},
    };
    for (const auto& s : steps) {
        s.step(p);
        expectFresh(p, false, s.what);
    }
    expectFresh(p, true, "mirror");
    photo = RandomPlane(83, 61, 8);
    expectFresh(p, true, "a new input");

    // The kept planes are taken as they are: spoilt, a threshold step shows
    // them; a tone curve step makes them again.
    CStagePlanes& stages = *images.StagePlanes();
    auto spoil = [&] {
        for (auto stage : {CStagePlanes::kGrey, CStagePlanes::kScreen})
            std::fill(stages.Plane(stage), stages.Plane(stage) + photo.bytes.size(), std::uint8_t(200));
    };
    spoil();
    p.m_nThreshold = 130;
    const Outputs spoilt = run(p, true);
    EXPECT_NE(spoilt.result, OneAfterAnother(p, photo, true).result);
    p.m_nBlack = 30;
    expectFresh(p, true, "tone curve after the spoilt planes");
    spoil();
    photo = RandomPlane(83, 61, 9);
    expectFresh(p, true, "new input after the spoilt planes");
}

// Kept stages over input pixels of 1, 3 and 4 bytes (the preview reads the
// first byte of a 32-bit picture's pixels): the planes are taken again only
// while what the run reads of the input is unchanged. A change of one
// pixel's first byte anywhere (the first, the middle of a row, the last of
// the last row) makes every stage again; a change of the other bytes does
// not count; a cancelled run leaves nothing to be taken.
TEST_F(EngravingPipeline, KeptStagesFollowTheInputPixels)
{
    const int w = 83, h = 61;
    for (int bytes : {1, 3, 4}) {
        SCOPED_TRACE(bytes);
        Plane photo = RandomPlane(w, h, 11);
        const std::size_t stride = static_cast<std::size_t>(w * bytes + 5);   // padded rows
        std::vector<std::uint8_t> input(stride * h);
        for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(i * 7 + 3);
        auto setGrey = [&](int x, int y, std::uint8_t v) {
            photo.At(x, y) = v;
            input[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x * bytes)] = v;
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) setGrey(x, y, photo.At(x, y));

        CMemoryPipelineImages images(0, 0);
        images.KeepStages(true);
        std::vector<std::uint8_t> pixels;
        auto run = [&](const CParameterSet& p, bool cancel = false) {
            CImageProcessor processor(1000, nullptr);
            images.Reset(w, h);
            images.SetInputPixels(input.data(), bytes, stride);
            pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
            for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 11);
            images.SetSimulatedPixels(pixels.data());
            CPipelinePictures pictures;
            pictures.Load(p, true, m_material, m_pattern);
            CLevelTable tone;
            CEngravingPipeline pipeline(processor, p, tone, pictures);
            pipeline.SetThreads(3);
            pipeline.SetStripRows(8);
            int asked = 0;
            if (cancel) pipeline.SetCancelTest([&] { return ++asked > 2; });
            const CEngravingPipeline::Outcome outcome = pipeline.Run(images);
            EXPECT_EQ(outcome, cancel ? CEngravingPipeline::kCancelled : CEngravingPipeline::kDone);
            Outputs out;
            if (outcome != CEngravingPipeline::kDone) return out;
            Plane shown(w, h);
            shown.bytes = images.Plane(static_cast<CPipelineImages::Slot>(pipeline.Made().nResult));
            out.result = shown.Pixels();
            out.simulated = pixels;
            return out;
        };
        auto expectFresh = [&](const CParameterSet& p, const char* what) {
            const Outputs kept = run(p), fresh = OneAfterAnother(p, photo, false);
            EXPECT_EQ(kept.result, fresh.result) << what;
            EXPECT_EQ(kept.simulated, fresh.simulated) << what;
        };
        CStagePlanes& stages = *images.StagePlanes();
        auto spoil = [&] {
            for (auto stage : {CStagePlanes::kGrey, CStagePlanes::kScreen})
                std::fill(stages.Plane(stage), stages.Plane(stage) + photo.bytes.size(), std::uint8_t(200));
        };

        CParameterSet p = EveryStage();
        expectFresh(p, "first run");
        // Only the bytes after the first of each pixel change: the spoilt
        // planes are taken.
        if (bytes > 1) {
            for (std::size_t i = 0; i < input.size(); ++i)
                if (i % stride < static_cast<std::size_t>(w * bytes) && (i % stride) % bytes != 0) input[i] ^= 0x5A;
            spoil();
            p.m_nThreshold = 140;
            EXPECT_NE(run(p).result, OneAfterAnother(p, photo, false).result);
            p.m_nBlack = 22;
            expectFresh(p, "tone curve after the spoilt planes");
        }
        const struct {
            const char* what;
            int x, y;
        } changes[] = {{"first pixel", 0, 0}, {"middle of a row", 37, 30}, {"last pixel", w - 1, h - 1}};
        for (const auto& c : changes) {
            spoil();
            setGrey(c.x, c.y, static_cast<std::uint8_t>(photo.At(c.x, c.y) ^ 0x80));
            p.m_nThreshold = p.m_nThreshold == 140 ? 120 : 140;
            expectFresh(p, c.what);
        }
        // A run cancelled part way through a new input, then the same set
        // over that input again.
        setGrey(5, 50, static_cast<std::uint8_t>(photo.At(5, 50) ^ 0x40));
        run(p, true);
        spoil();
        expectFresh(p, "after a cancelled run");
    }
}
