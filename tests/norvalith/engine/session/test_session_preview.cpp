// The preview: a small photograph through RunPreview gives the same
// engravable and simulated images as the Final Process job over the same
// picture in files, and leaves the parameter set as it found it;
// OnPreview's pane switching.
#include "SessionFixtures.h"

#include "CFinalProcessJob.h"
#include "NvRand.h"
#include "ParameterSetFixtures.h"

#include <cstring>
#include <filesystem>

namespace {

const std::string kMaterialFolder = std::string(NV_TEST_SOURCE_DIR) + "/data/program/Material";

// A colour photograph-like picture, 32 bits per pixel, bottom-up rows.
void MakePhoto(CDibImage& image, int width, int height)
{
    BmpInfoHeader info;
    info.width = width;
    info.height = height;
    info.bitCount = 32;
    info.xPelsPerMeter = info.yPelsPerMeter = 11811;      // 300 dpi
    ASSERT_TRUE(image.Create(info, nullptr));
    CCrtRand rand(7);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image.Row(y);
        for (int x = 0; x < width; ++x) {
            const int base = 30 + 180 * x / width + 40 * y / height;
            const int disc = ((x - 40) * (x - 40) + (y - 25) * (y - 25) < 300) ? 60 : 0;
            row[4 * x + 0] = static_cast<std::uint8_t>(std::clamp(base - disc + (rand.Next() & 31) - 16, 0, 255));
            row[4 * x + 1] = static_cast<std::uint8_t>(std::clamp(base + (rand.Next() & 15) - 8, 0, 255));
            row[4 * x + 2] = static_cast<std::uint8_t>(std::clamp(255 - base + disc, 0, 255));
            row[4 * x + 3] = 0;
        }
    }
}

// The photograph's grey picture as the 8-bit file the Final Process starts from.
void WriteGrayFile(const CDibImage& photo, const std::string& path)
{
    CBmpFileImage file(path);
    ASSERT_TRUE(file.InitHeaderWithBlock(photo.Width(), photo.Height(), 8, 300));
    for (int y = 0; y < photo.Height(); ++y)
        for (int x = 0; x < photo.Width(); ++x) {
            const std::uint8_t* p = photo.Row(y) + 4 * x;
            file.BlockRow(y)[x] = static_cast<std::uint8_t>(DibGrayValue(p[0], p[1], p[2]));
        }
    ASSERT_TRUE(file.SaveFromMemory(path, 0));
}

// What the Final Process makes of the grey file with the set: the job run
// on its own over files in the folder. The result (8-bit or one-bit, as its
// 8-bit copy, never inverted), or the last grey stage when there is none,
// and the simulated burn when the set asks for it.
struct FileResults {
    std::string engraved;     // empty: no screen and no threshold
    std::string grey;         // without a result: the last grey stage
    std::string simulated;    // empty: no simulation
};

FileResults RunFinalProcess(const std::string& folder, const std::string& grayPath, const CParameterSet& p,
                            const std::string& materialPath, const std::string& patternPath)
{
    CFinalProcessJob::CInput input;
    input.params = p;
    input.strTexturePath = materialPath;
    input.strPatternPath = patternPath;
    const char* const names[CFinalProcessJob::kFileCount] = {"g.bmp", "w1.bmp", "w2.bmp", "w3.bmp",
                                                              "e.bmp", "e8.bmp", "s.bmp"};
    for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) input.astrFiles[i] = folder + "/" + names[i];
    input.astrFiles[CFinalProcessJob::kFileGray] = grayPath;
    CFinalProcessJob job(input);
    EXPECT_TRUE(job.Start(nullptr, 0));
    job.Wait();
    EXPECT_FALSE(job.Failed());

    FileResults out;
    CParameterSet q = p;
    q.CheckEdgeStep();
    // Without a result the engravable file is the last grey stage.
    out.grey = input.astrFiles[CFinalProcessJob::kFileEngraved];
    if (q.m_bApplyScreen || q.m_bApplyThreshold) out.engraved = input.astrFiles[CFinalProcessJob::kFileEngraved8];
    if (q.m_bSimulation && !out.engraved.empty()) out.simulated = input.astrFiles[CFinalProcessJob::kFileSimulated];
    return out;
}

class Preview : public SessionTest {
protected:
    Preview()
    {
        m_env.m_strMaterialFolder = kMaterialFolder;
        m_env.m_strPatternPath = kMaterialFolder + "/FR1000.bmp";
        m_doc->m_material.m_strName = "Cherry";
        m_doc->m_material.m_strImage = "Cherry.bmp";
        CMaterial shipped(std::string(NV_TEST_SOURCE_DIR) + "/data/program/nv.mtl");
        EXPECT_TRUE(shipped.LoadByName("Cherry", 1));
        EXPECT_TRUE(m_base.FromBase64(shipped.m_strData));
        m_base.m_nBlack = 30;
        m_base.m_nMid = 120;
        m_base.m_nWhite = 225;
        m_base.m_nExtent = 10;
        m_base.m_nStrength = 30;
        m_base.m_nNoiseGain = 6;
        m_base.m_nEdDensity = 20;
        m_base.m_nScreenMix = 40;
        m_base.m_nThreshold = 127;
        m_base.m_nBurnModel = 1;
        m_base.m_nTextureMode = 0;
        m_base.m_bColorAdjusted = 0;
        m_base.m_bMirror = 0;
        m_doc->m_bShowProgress = 0;
    }
    CParameterSet m_base;
};

}  // namespace

TEST_F(Preview, MatchesTheFinalProcessOverFiles)
{
    const int width = 90, height = 60;
    CDibImage photo;
    MakePhoto(photo, width, height);
    const std::string grayPath = m_dir.File("gray.bmp");
    WriteGrayFile(photo, grayPath);
    const std::string materialPath = kMaterialFolder + "/Cherry.bmp";

    const struct {
        const char* what;
        int gray, edges, screen, threshold, simulation, polarity;
        int extent = 10;
    } cases[] = {
        {"every stage", 1, 1, 1, 1, 1, 0},
        {"every stage, reverse polarity", 1, 1, 1, 1, 1, 1},
        {"every stage, large kernel", 1, 1, 1, 1, 1, 0, 60},
        {"screen without threshold", 1, 1, 1, 0, 1, 0},
        {"threshold alone", 1, 0, 0, 1, 1, 0},
        {"screen and threshold without edges or tone curve", 0, 0, 1, 1, 1, 0},
        {"no simulation", 1, 1, 1, 1, 0, 0},
        {"edges alone", 1, 1, 0, 0, 1, 0},
        {"edges with extent 0 are off for the run", 1, 1, 0, 1, 1, 0, 0},
        {"nothing", 0, 0, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CParameterSet p = m_base;
        p.m_bGrayAdjust = c.gray;
        p.m_bEnhanceEdges = c.edges;
        p.m_bApplyScreen = c.screen;
        p.m_bApplyThreshold = c.threshold;
        p.m_bSimulation = c.simulation;
        p.m_nReversePolarity = c.polarity;
        p.m_nExtent = c.extent;
        m_doc->m_params = p;

        CDibImage& engraved = m_doc->m_images[NV_IMAGE_ENGRAVED];
        CDibImage work;
        ASSERT_TRUE(work.Copy(photo));
        ASSERT_TRUE(engraved.Copy(photo));
        engraved.MakeGray();
        m_doc->RunPreview(work);
        EXPECT_EQ(Bytes(m_doc->m_params), Bytes(p));

        const FileResults files = RunFinalProcess(m_dir.Path().string(), grayPath, p, materialPath,
                                                  m_env.m_strPatternPath);
        // The engravable image: the result plane, else the grey copy.
        CBmpFileImage greyStage(files.grey);
        ASSERT_TRUE(greyStage.LoadToMemory(files.grey, 0));
        int mismatches = 0;
        if (!files.engraved.empty()) {
            CBmpFileImage result(files.engraved);
            ASSERT_TRUE(result.LoadToMemory(files.engraved, 0));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    mismatches += engraved.Row(y)[4 * x] != FilePixel(result, x, y);
        } else {
            // No result: the engravable image keeps the grey copy, the
            // simulated pane gets the last grey stage.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* p0 = photo.Row(y) + 4 * x;
                    mismatches += engraved.Row(y)[4 * x] != DibGrayValue(p0[0], p0[1], p0[2]);
                    mismatches += work.Row(y)[4 * x] != FilePixel(greyStage, x, y);
                }
        }
        EXPECT_EQ(mismatches, 0);

        // The simulated image: the burn, or the result when there is none.
        mismatches = 0;
        if (!files.simulated.empty()) {
            CBmpFileImage sim(files.simulated);
            ASSERT_TRUE(sim.LoadToMemory(files.simulated, 0));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int ch = 0; ch < 3; ++ch) mismatches += work.Row(y)[4 * x + ch] != sim.BlockRow(y)[3 * x + ch];
        } else if (!files.engraved.empty()) {
            CBmpFileImage result(files.engraved);
            ASSERT_TRUE(result.LoadToMemory(files.engraved, 0));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int ch = 0; ch < 3; ++ch) mismatches += work.Row(y)[4 * x + ch] != FilePixel(result, x, y);
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(Preview, MirrorsOnlyWithShowMirror)
{
    const int width = 37, height = 9;
    CDibImage photo;
    MakePhoto(photo, width, height);
    CParameterSet p = m_base;
    p.m_bGrayAdjust = 0;
    p.m_bEnhanceEdges = 0;
    p.m_bApplyScreen = 0;
    p.m_bApplyThreshold = 1;
    p.m_bSimulation = 0;
    p.m_bMirror = 1;
    m_doc->m_params = p;
    auto run = [&](int showMirror) {
        m_doc->m_bShowMirror = showMirror;
        CDibImage work;
        EXPECT_TRUE(work.Copy(photo));
        EXPECT_TRUE(m_doc->m_images[NV_IMAGE_ENGRAVED].Copy(photo));
        m_doc->RunPreview(work);
        std::vector<int> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(m_doc->m_images[NV_IMAGE_ENGRAVED].Row(y)[4 * x]);
        return out;
    };
    const std::vector<int> plain = run(0), mirrored = run(1);
    int differences = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(mirrored[y * width + x], plain[y * width + (width - 1 - x)]);
            differences += plain[y * width + x] != plain[y * width + (width - 1 - x)];
        }
    EXPECT_GT(differences, 0);
}

TEST_F(Preview, OnPreviewFitsTheResultsAndSwitchesThePanes)
{
    CDibImage photo;
    MakePhoto(photo, 80, 40);
    m_doc->m_images[NV_IMAGE_GRAY].Copy(photo);
    m_doc->m_images[NV_IMAGE_GRAY].MakeGray();
    m_doc->m_images[NV_IMAGE_ORIGINAL].Copy(photo);
    m_doc->m_panes.m_rcFit[0] = CNvRect{10, 5, 50, 25};         // 40 x 20
    m_doc->m_params = m_base;
    m_doc->m_params.m_bApplyScreen = 1;
    m_doc->m_params.m_bApplyThreshold = 1;
    m_doc->m_params.m_bSimulation = 1;

    const struct {
        const char* what;
        int split;
        int kinds[2];
        int after[2];
    } cases[] = {
        {"single pane on the original moves to the simulated image", 0, {0, 0}, {3, 0}},
        {"single pane on the grayscale image", 0, {1, 2}, {3, 2}},
        {"single pane on the engravable image keeps it", 0, {2, 0}, {2, 0}},
        {"split: the second pane moves, the first stays on the original", 1, {0, 1}, {0, 3}},
        {"split: the second pane on the simulated image keeps it", 1, {1, 3}, {1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.invalidated.clear();
        m_doc->m_bSplitWindow = c.split;
        m_doc->m_panes.m_nPaneKind[0] = c.kinds[0];
        m_doc->m_panes.m_nPaneKind[1] = c.kinds[1];
        m_doc->m_panes.m_pPaneImage[1] = nullptr;
        m_doc->OnPreview();
        EXPECT_EQ(m_doc->m_panes.m_nPaneKind[0], c.after[0]);
        EXPECT_EQ(m_doc->m_panes.m_nPaneKind[1], c.after[1]);
        EXPECT_EQ(m_doc->m_panes.m_pPaneImage[0], &m_doc->m_images[c.after[0]]);
        if (c.split) {
            EXPECT_EQ(m_doc->m_panes.m_pPaneImage[1], &m_doc->m_images[c.after[1]]);
        }
        EXPECT_EQ(m_ui.invalidated.front(), 0);
        EXPECT_EQ(m_ui.invalidated.back(), c.split ? 1 : 0);
        for (int k : {NV_IMAGE_ENGRAVED, NV_IMAGE_SIMULATED}) {
            EXPECT_EQ(m_doc->m_images[k].Width(), 40);
            EXPECT_EQ(m_doc->m_images[k].Height(), 20);
        }
    }
    // The grayscale and original images are left as they were.
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_GRAY].Width(), 80);
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_ORIGINAL].Width(), 80);
}

// OnPreview reads a grey source as it is and copies it into the simulated
// and engravable images strip by strip as the run reads it: both images end
// byte for byte as they do when they are copied whole first and the run
// works on the copy, whatever they held before (the fourth byte of every
// pixel included), with every stage, with some, and with none.
TEST_F(Preview, OnPreviewCopiesTheSourceAsTheRunReadsIt)
{
    const int w = 61, h = 37;   // not a multiple of the strip height
    CDibImage photo;
    MakePhoto(photo, w, h);
    CDibImage& gray = m_doc->m_images[NV_IMAGE_GRAY];
    ASSERT_TRUE(gray.Copy(photo));
    ASSERT_TRUE(gray.MakeGray());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) gray.Row(y)[4 * x + 3] = static_cast<std::uint8_t>(7 * x + y);
    gray.m_nGray = 1;
    m_doc->m_panes.m_rcFit[0] = CNvRect{0, 0, w, h};
    CDibImage& simulated = m_doc->m_images[NV_IMAGE_SIMULATED];
    CDibImage& engraved = m_doc->m_images[NV_IMAGE_ENGRAVED];

    const struct {
        const char* what;
        int tone, edges, screen, threshold, simulate;
    } cases[] = {
        {"every stage", 1, 1, 1, 1, 1},
        {"every stage but the burn", 1, 1, 1, 1, 0},
        {"screen mixed into an 8-bit result", 0, 1, 1, 0, 1},
        {"threshold alone", 0, 0, 0, 1, 1},
        {"the tone curve alone", 1, 0, 0, 0, 0},
        {"no stage: plain copies", 0, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc->m_params = m_base;
        m_doc->m_params.m_bGrayAdjust = c.tone;
        m_doc->m_params.m_bEnhanceEdges = c.edges;
        m_doc->m_params.m_bApplyScreen = c.screen;
        m_doc->m_params.m_bApplyThreshold = c.threshold;
        m_doc->m_params.m_bSimulation = c.simulate;

        // Whole copies first, the run on the copy.
        ASSERT_TRUE(simulated.Copy(gray));
        ASSERT_TRUE(engraved.Copy(gray));
        simulated.m_nGray = engraved.m_nGray = 1;
        m_doc->RunPreview(simulated);
        CDibImage expectSimulated, expectEngraved;
        ASSERT_TRUE(expectSimulated.Copy(simulated));
        ASSERT_TRUE(expectEngraved.Copy(engraved));

        // OnPreview over images holding something else: of another size
        // (fresh pixels), then of the same size (kept pixels).
        for (bool sameSize : {false, true}) {
            SCOPED_TRACE(sameSize ? "kept pixels" : "fresh pixels");
            if (sameSize) {
                ASSERT_TRUE(simulated.Copy(photo));
                ASSERT_TRUE(engraved.Copy(photo));
            } else {
                MakePhoto(simulated, w + 3, h);
                MakePhoto(engraved, w, h + 5);
            }
            m_doc->OnPreview();
            for (const auto& [made, expect] : {std::pair<CDibImage*, CDibImage*>{&simulated, &expectSimulated},
                                               {&engraved, &expectEngraved}}) {
                ASSERT_EQ(made->Width(), w);
                ASSERT_EQ(made->Height(), h);
                ASSERT_EQ(made->BitsPerPixel(), 32);
                EXPECT_EQ(std::memcmp(made->m_pBits, expect->m_pBits, static_cast<std::size_t>(4 * w * h)), 0);
            }
        }
    }
}

TEST_F(Preview, ProgressWindowOnlyWithShowProgress)
{
    CDibImage photo;
    MakePhoto(photo, 30, 20);
    m_doc->m_params = m_base;
    m_doc->m_params.m_bApplyThreshold = 1;
    m_doc->m_bShowProgress = 0;
    CDibImage work;
    work.Copy(photo);
    m_doc->RunPreview(work);
    EXPECT_TRUE(m_ui.progressWindows.empty());

    m_doc->m_bShowProgress = 1;
    work.Copy(photo);
    m_doc->RunPreview(work);
    ASSERT_EQ(m_ui.progressWindows.size(), 1u);
    EXPECT_EQ(m_ui.progressWindows[0].first, "Processing Image...");
    EXPECT_EQ(m_ui.progressWindows[0].second, "Processing....Please Wait");
    ASSERT_FALSE(m_ui.progressPositions.empty());
    EXPECT_LE(m_ui.progressPositions.back(), 1000);

    // An empty working image: nothing to do, nothing changes.
    CDibImage empty;
    const CParameterSet before = m_doc->m_params;
    m_doc->RunPreview(empty);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(before == m_doc->m_params);
}

// The session keeps the preview's stages from one preview to the next, so a
// slider reruns only the stages from the one it feeds on: after each step of
// every slider (and a new grey picture), the engravable and simulated images
// are byte for byte those a fresh session makes of the same set and
// picture, the fourth byte of every pixel included.
TEST_F(Preview, EverySliderStepGivesTheImagesOfAFreshSession)
{
    const int w = 83, h = 45;
    CDibImage photo;
    MakePhoto(photo, w, h);
    auto setGray = [&](CNVDoc& doc, int seed) {
        CDibImage& gray = doc.m_images[NV_IMAGE_GRAY];
        ASSERT_TRUE(gray.Copy(photo));
        ASSERT_TRUE(gray.MakeGray());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                gray.Row(y)[4 * x + 3] = static_cast<std::uint8_t>(7 * x + y + seed);
                if (seed) gray.Row(y)[4 * x] = gray.Row(y)[4 * x + 1] = gray.Row(y)[4 * x + 2] =
                    static_cast<std::uint8_t>(gray.Row(y)[4 * x] ^ (seed * (x + y)));
            }
        gray.m_nGray = 1;
        doc.m_panes.m_rcFit[0] = CNvRect{0, 0, w, h};
    };
    m_doc->m_params = m_base;
    CParameterSet& p = m_doc->m_params;
    p.m_bGrayAdjust = p.m_bEnhanceEdges = p.m_bApplyScreen = p.m_bApplyThreshold = p.m_bSimulation = 1;
    p.m_bMirror = 1;
    int seed = 0;
    setGray(*m_doc, seed);

    const struct {
        const char* what;
        void (*step)(CNVDoc&);
    } steps[] = {
        {"first preview", [](CNVDoc&) {}},
        {"threshold", [](CNVDoc& d) { d.m_params.m_nThreshold = 140; }},
        {"screen mix", [](CNVDoc& d) { d.m_params.m_nScreenMix = 75; }},
        {"power", [](CNVDoc& d) { d.m_params.m_fPowerPercent *= 0.6f; }},
        {"speed", [](CNVDoc& d) { d.m_params.m_fSpeedPercent *= 1.4f; }},
        {"simulation off", [](CNVDoc& d) { d.m_params.m_bSimulation = 0; }},
        {"threshold without the simulation", [](CNVDoc& d) { d.m_params.m_nThreshold = 120; }},
        {"simulation on", [](CNVDoc& d) { d.m_params.m_bSimulation = 1; }},
        {"noise", [](CNVDoc& d) { d.m_params.m_nNoiseGain = 15; }},
        {"strength", [](CNVDoc& d) { d.m_params.m_nStrength = 50; }},
        {"black level", [](CNVDoc& d) { d.m_params.m_nBlack = 45; }},
        {"mirror shown", [](CNVDoc& d) { d.m_bShowMirror = 1; }},
        {"screen without threshold", [](CNVDoc& d) { d.m_params.m_bApplyThreshold = 0; }},
        {"threshold again", [](CNVDoc& d) { d.m_params.m_bApplyThreshold = 1; }},
        {"the tone curve alone", [](CNVDoc& d) {
             d.m_params.m_bEnhanceEdges = d.m_params.m_bApplyScreen = d.m_params.m_bApplyThreshold = 0;
         }},
        {"every stage again", [](CNVDoc& d) {
             d.m_params.m_bEnhanceEdges = d.m_params.m_bApplyScreen = d.m_params.m_bApplyThreshold = 1;
         }},
        {"a new grey picture", nullptr},
        {"nothing changed", [](CNVDoc&) {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.step)
            s.step(*m_doc);
        else
            setGray(*m_doc, ++seed);
        m_doc->OnPreview();

        CNVDoc fresh(m_env);
        fresh.m_material = m_doc->m_material;
        fresh.m_params = m_doc->m_params;
        fresh.m_bShowMirror = m_doc->m_bShowMirror;
        fresh.m_bShowProgress = 0;
        setGray(fresh, seed);
        fresh.OnPreview();
        for (int kind : {NV_IMAGE_ENGRAVED, NV_IMAGE_SIMULATED}) {
            const CDibImage& made = m_doc->m_images[kind];
            const CDibImage& expect = fresh.m_images[kind];
            ASSERT_EQ(made.Width(), w);
            ASSERT_EQ(made.Height(), h);
            ASSERT_EQ(expect.ImageBytes(), made.ImageBytes());
            EXPECT_EQ(std::memcmp(made.m_pBits, expect.m_pBits, made.ImageBytes()), 0) << kind;
        }
    }
}
