// The preview and the Final Process are one pipeline: the session's
// Preview command over a photograph at full size and its Final Process
// command over the same photograph's grayscale file, with the same set,
// give the same one-bit and simulated pixels.
#include "SessionFixtures.h"

#include "CMaterial.h"
#include "NvRand.h"

#include <algorithm>

namespace {

const std::string kProgram = std::string(NV_TEST_SOURCE_DIR) + "/data/program/";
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

// Pixel x of stored row y of a one-bit or 8-bit file in memory, as 0..255.
int FilePixel(CBmpFileImage& file, int x, int y)
{
    const std::uint8_t* row = file.BlockRow(y);
    if (file.BitsPerPixel() == 1) return (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
    return row[x];
}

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
