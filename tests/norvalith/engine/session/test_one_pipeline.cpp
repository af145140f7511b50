// The preview and the Final Process are one pipeline: the session's
// Preview command over a photograph at full size and its Final Process
// command over the same photograph's grayscale file, with the same set,
// give the same one-bit and simulated pixels.
#include "SessionFixtures.h"

#include "CMaterial.h"
#include "NvRand.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int kW = 77;   // not a multiple of 8 or 4: row padding and trailing bits show
constexpr int kH = 52;

class OnePipeline : public SessionTest {
protected:
    OnePipeline()
    {
        m_env.m_strMaterialFolder = kProgram + "Material";
        m_env.m_strPatternPath = kProgram + "Material/FR1000.bmp";
        m_doc->m_material = CMaterial(kProgram + "nv.mtl");
        EXPECT_TRUE(m_doc->m_material.LoadByName("Cherry", 1));
        EXPECT_TRUE(m_base.FromBase64(m_doc->m_material.m_strData));
        m_base.m_nBlack = 25;
        m_base.m_nMid = 125;
        m_base.m_nWhite = 230;
        m_base.m_nExtent = 12;
        m_base.m_nStrength = 30;
        m_base.m_nNoiseGain = 8;
        m_base.m_nEdDensity = 20;
        m_base.m_nScreenMix = 40;
        m_base.m_nThreshold = 127;
        m_base.m_bMirror = 0;
        m_base.m_fMachineDpi = 600.0f;      // a multiple of the image's 300: no warning
        m_base.m_fImageDpi = 300.0f;
        m_doc->m_bShowProgress = 0;

        // A colour photograph; the session holds its grey picture at full
        // size (what the preview runs on) and the grayscale file (what the
        // Final Process runs on).
        BmpInfoHeader info;
        info.width = kW;
        info.height = kH;
        info.bitCount = 32;
        info.xPelsPerMeter = info.yPelsPerMeter = 11811;
        EXPECT_TRUE(m_photo.Create(info, nullptr));
        CCrtRand rand(11);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                std::uint8_t* p = m_photo.Row(y) + 4 * x;
                const int base = 20 + 200 * x / kW + 30 * y / kH;
                p[0] = static_cast<std::uint8_t>(std::clamp(base + (rand.Next() & 31) - 16, 0, 255));
                p[1] = static_cast<std::uint8_t>(std::clamp(base + (rand.Next() & 15) - 8, 0, 255));
                p[2] = static_cast<std::uint8_t>(std::clamp(250 - base, 0, 255));
                p[3] = 0;
            }
        CBmpFileImage gray(m_doc->GetTempFilePath(TEMP_GRAY));
        EXPECT_TRUE(gray.InitGray8(kW, kH, 300));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const std::uint8_t* p = m_photo.Row(y) + 4 * x;
                gray.BlockRow(y)[x] = static_cast<std::uint8_t>(DibGrayValue(p[0], p[1], p[2]));
            }
        EXPECT_TRUE(gray.SaveFromMemory());
        m_doc->m_nWidth = kW;
        m_doc->m_nHeight = kH;
        m_doc->m_panes.m_rcFit[0] = CNvRect{0, 0, kW, kH};    // the preview keeps the full size
    }

    CParameterSet m_base;
    CDibImage m_photo;
};

}  // namespace

TEST_F(OnePipeline, PreviewAndFinalProcessMakeTheSamePixels)
{
    const struct {
        const char* what;
        int gray, edges, screen, polarity;
    } cases[] = {
        {"every stage", 1, 1, 1, 0},
        {"every stage, reverse polarity", 1, 1, 1, 1},
        {"screen without the unsharp mask", 1, 0, 1, 0},
        {"threshold alone, no tone curve", 0, 0, 0, 0},
        {"threshold alone, reverse polarity", 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CParameterSet p = m_base;
        p.m_bGrayAdjust = c.gray;
        p.m_bEnhanceEdges = c.edges;
        p.m_bApplyScreen = c.screen;
        p.m_bApplyThreshold = 1;
        p.m_bSimulation = 1;
        p.m_nReversePolarity = c.polarity;

        // The preview.
        m_doc->m_params = p;
        m_doc->m_images[NV_IMAGE_RESAMPLED].Clear();
        ASSERT_TRUE(m_doc->m_images[NV_IMAGE_GRAY].Copy(m_photo));
        ASSERT_TRUE(m_doc->m_images[NV_IMAGE_GRAY].MakeGray());
        m_doc->OnPreview();
        CDibImage engraved, simulated;
        ASSERT_TRUE(engraved.Copy(m_doc->m_images[NV_IMAGE_ENGRAVED]));
        ASSERT_TRUE(simulated.Copy(m_doc->m_images[NV_IMAGE_SIMULATED]));
        ASSERT_EQ(engraved.Width(), kW);
        ASSERT_EQ(simulated.Height(), kH);

        // The Final Process with the same set.
        m_doc->m_params = p;
        m_doc->OnFinalProcess();
        ASSERT_EQ(m_doc->m_bFinalDone, 1);
        CBmpFileImage one(m_doc->GetTempFilePath(TEMP_ENGRAVED));
        CBmpFileImage eight(m_doc->GetTempFilePath(TEMP_ENGRAVED8));
        CBmpFileImage burn(m_doc->GetTempFilePath(TEMP_SIMULATED));
        ASSERT_TRUE(one.LoadToMemory(one.Path(), 0));
        ASSERT_TRUE(eight.LoadToMemory(eight.Path(), 0));
        ASSERT_TRUE(burn.LoadToMemory(burn.Path(), 0));
        ASSERT_EQ(one.BitsPerPixel(), 1);
        ASSERT_EQ(burn.BitsPerPixel(), 24);

        // The one-bit image (the engravable file carries the polarity; its
        // 8-bit copy never does) and the simulated burn, pixel for pixel.
        int oneBit = 0, copy = 0, burnt = 0, white = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int shown = engraved.Row(y)[4 * x];
                white += shown == 255;
                oneBit += FilePixel(one, x, y) != (c.polarity ? 255 - shown : shown);
                copy += FilePixel(eight, x, y) != shown;
                for (int ch = 0; ch < 3; ++ch) burnt += simulated.Row(y)[4 * x + ch] != burn.BlockRow(y)[3 * x + ch];
            }
        EXPECT_EQ(oneBit, 0);
        EXPECT_EQ(copy, 0);
        EXPECT_EQ(burnt, 0);
        // Both tones are there, so the comparison means something.
        EXPECT_GT(white, 0);
        EXPECT_LT(white, kW * kH);
        m_doc->m_bFinalDone = 0;
    }
}

namespace {

// The unsharp mask, error diffusion (no noise) and mix and threshold written
// from their rules in plain arithmetic, over stored rows, with the gains
// and the amount as the rule makes them from the density and the strength:
// density x 0.01f and strength x 0.05f in double precision, each result
// rounded to single precision once.
std::vector<std::uint8_t> PlainReference(const std::vector<std::uint8_t>& grey, int W, int H, int extent,
                                         int strength, int density, int mix, int threshold, bool singleD)
{
    const int n = static_cast<int>(extent * static_cast<double>(0.01f) * 126 + 1.0);
    const int k = 2 * (n / 2) + 1, h = k / 2;
    const float amount = static_cast<float>(strength * static_cast<double>(0.05f));
    double d = density * static_cast<double>(0.01f);
    if (singleD) d = static_cast<float>(d);          // the rule it replaces, for contrast
    const double o = std::fabs(d);
    const float strong = static_cast<float>(1.0 + 5.0 * o), weak = static_cast<float>(1.0 - 0.2 * o);
    const float gp = d < 0 ? weak : strong, gn = d < 0 ? strong : weak;
    auto at = [&](const std::vector<std::uint8_t>& p, int x, int y) { return p[static_cast<std::size_t>(y) * W + x]; };

    std::vector<std::uint8_t> sharp(grey.size());
    for (int y = 0; y < H; ++y) {
        const int r0 = y < h ? 0 : (y >= H - h ? 2 * y - H + 1 : y - h);
        const int r1 = y < h ? 2 * y : (y >= H - h ? H - 1 : y + h);
        for (int x = 0; x < W; ++x) {
            const int cx = std::clamp(x, h, W - h - 1);
            long sum = 0;
            for (int r = r0; r <= r1; ++r)
                for (int c = cx - h; c <= cx + h; ++c) sum += at(grey, c, r);
            const double mean = static_cast<double>(sum) / (k * (r1 - r0 + 1));
            const double v = at(grey, x, y);
            sharp[static_cast<std::size_t>(y) * W + x] = static_cast<std::uint8_t>(
                std::nearbyint(std::clamp(v + static_cast<double>(amount) * (v - mean), 0.0, 255.0)));
        }
    }

    std::vector<std::vector<double>> rows(H, std::vector<double>(W));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) rows[y][x] = at(sharp, x, y);
    auto spread = [](double& t, double e, int sixteenths) {
        t = std::clamp(std::nearbyint(sixteenths * e / 16.0 + t), 0.0, 255.0);
    };
    std::vector<std::uint8_t> screen(grey.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double out = rows[y][x] > 127 ? 255.0 : 0.0;
            screen[static_cast<std::size_t>(y) * W + x] = static_cast<std::uint8_t>(out);
            if (y == H - 1 || x == 0 || x == W - 1) continue;
            const double err = rows[y][x] - out;
            const double e = std::nearbyint(err * static_cast<double>(err >= 0 ? gp : gn));
            spread(rows[y][x + 1], e, 7);
            spread(rows[y + 1][x - 1], e, 3);
            spread(rows[y + 1][x], e, 5);
            spread(rows[y + 1][x + 1], e, 1);
        }

    const int b = static_cast<int>(mix * 1.28), a = 128 - b;
    std::vector<std::uint8_t> result(grey.size());
    for (std::size_t i = 0; i < grey.size(); ++i) result[i] = threshold < ((b * screen[i] + a * sharp[i]) >> 7) ? 255 : 0;
    return result;
}

}  // namespace

// Density 9 and strength 13 are values whose gain and amount a
// single-precision density or a double-precision 0.05 would move by one
// unit in the last place: the preview and the Final Process both agree with
// the rule pixel for pixel.
TEST_F(OnePipeline, DensityNineAndStrengthThirteenFollowTheRuleInBothPipelines)
{
    CParameterSet p = m_base;
    p.m_bGrayAdjust = 0;
    p.m_bEnhanceEdges = 1;
    p.m_bApplyScreen = 1;
    p.m_bApplyThreshold = 1;
    p.m_bSimulation = 0;
    p.m_nReversePolarity = 0;
    p.m_nExtent = 4;
    p.m_nStrength = 13;
    p.m_nEdDensity = 9;
    p.m_nNoiseGain = 0;
    p.m_nScreenMix = 60;
    p.m_nThreshold = 127;

    std::vector<std::uint8_t> grey(static_cast<std::size_t>(kW) * kH);
    CBmpFileImage grayFile(m_doc->GetTempFilePath(TEMP_GRAY));
    ASSERT_TRUE(grayFile.LoadToMemory(grayFile.Path(), 0));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) grey[static_cast<std::size_t>(y) * kW + x] = grayFile.BlockRow(y)[x];
    const std::vector<std::uint8_t> reference = PlainReference(grey, kW, kH, 4, 13, 9, 60, 127, false);
    // The comparison can tell the rules apart: the single-precision density
    // gives other pixels on this picture.
    EXPECT_NE(PlainReference(grey, kW, kH, 4, 13, 9, 60, 127, true), reference);

    m_doc->m_params = p;
    m_doc->m_images[NV_IMAGE_RESAMPLED].Clear();
    ASSERT_TRUE(m_doc->m_images[NV_IMAGE_GRAY].Copy(m_photo));
    ASSERT_TRUE(m_doc->m_images[NV_IMAGE_GRAY].MakeGray());
    m_doc->OnPreview();
    const CDibImage& engraved = m_doc->m_images[NV_IMAGE_ENGRAVED];
    ASSERT_EQ(engraved.Width(), kW);
    ASSERT_EQ(engraved.Height(), kH);

    m_doc->m_params = p;
    m_doc->OnFinalProcess();
    ASSERT_EQ(m_doc->m_bFinalDone, 1);
    CBmpFileImage one(m_doc->GetTempFilePath(TEMP_ENGRAVED));
    ASSERT_TRUE(one.LoadToMemory(one.Path(), 0));
    ASSERT_EQ(one.BitsPerPixel(), 1);

    int previewDiff = 0, finalDiff = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int want = reference[static_cast<std::size_t>(y) * kW + x];
            previewDiff += engraved.Row(y)[4 * x] != want;
            finalDiff += FilePixel(one, x, y) != want;
        }
    EXPECT_EQ(previewDiff, 0);
    EXPECT_EQ(finalDiff, 0);
}

// A noise pattern that cannot be read is told once, whether the preview or
// the Final Process met it first, and again only after a run read it.
TEST_F(OnePipeline, AnUnreadableNoisePatternIsToldOnce)
{
    CParameterSet p = m_base;
    p.m_bApplyScreen = 1;
    p.m_bApplyThreshold = 1;
    p.m_nNoiseGain = 8;
    const std::string pattern = m_env.m_strPatternPath;
    m_env.m_strPatternPath = m_dir.File("missing/FR1000.bmp");
    auto preview = [&] {
        m_doc->m_params = p;
        ASSERT_TRUE(m_doc->m_images[NV_IMAGE_GRAY].Copy(m_photo));
        ASSERT_TRUE(m_doc->m_images[NV_IMAGE_GRAY].MakeGray());
        m_doc->OnPreview();
    };
    auto finalProcess = [&] {
        m_doc->m_params = p;
        m_doc->OnFinalProcess();
    };
    const std::string told = "The noise pattern could not be read, so the images are made without it (the screen "
                             "uses the plain threshold 127):\n\n" + m_dir.File("missing/FR1000.bmp");
    struct Step {
        const char* what;
        std::function<void()> run;
        bool readable;
        std::size_t messages;
    } steps[] = {
        {"first preview", preview, false, 1},
        {"second preview", preview, false, 0},
        {"Final Process after the preview told it", finalProcess, false, 0},
        {"a preview that reads it", preview, true, 0},
        {"Final Process that meets it gone again", finalProcess, false, 1},
        {"and the preview after it", preview, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        m_env.m_strPatternPath = s.readable ? pattern : m_dir.File("missing/FR1000.bmp");
        m_ui.messages.clear();
        s.run();
        ASSERT_EQ(m_ui.messages.size(), s.messages);
        if (s.messages) {
            EXPECT_EQ(m_ui.messages[0].text, told);
        }
    }
}
