// The burn spot model: dot gain, focus, resolution and spot-size
// corrections, the kernel weights, their element order, the 3 x 3 cut and
// the defined kernel of an impossible spot.
#include "CBurnKernel.h"
#include "CImageProcessor.h"
#include "ImageProcessorFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct DotGain {
    float gains[10];
    float breakpoints[10];
    DotGain() { CImageProcessor::BuildDotGainTables(gains, breakpoints); }
};

// The weight of the kernel rule for a spot (a, wx, wy).
int ExpectedWeight(float a, float wx, float wy, int dx, int dy)
{
    const double v = 128.0 * (1.0 - static_cast<double>(a) * std::exp(-dx * dx / (2.0 * wx * wx)) *
                                        std::exp(-dy * dy / (2.0 * wy * wy)));
    return static_cast<int>(std::nearbyint(std::max(0.0, v)));
}

bool AllWeights128(const CBurnKernel& k)
{
    for (int i = 0; i < k.Cols() * k.Rows(); ++i)
        if (k.Data()[i] != 128) return false;
    return true;
}

}  // namespace

TEST(BurnKernel, ResizeAndRelease)
{
    CBurnKernel k;
    EXPECT_TRUE(k.IsEmpty());
    k.Resize(5, 5);
    EXPECT_EQ(k.Cols(), 5);
    EXPECT_EQ(k.Rows(), 5);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(k.Data()[i], 0);
    k.SetWeight(-2, 1, 77);
    EXPECT_EQ(k.Data()[0 * 5 + 3], 77);
    k.Resize(5, 5);   // unchanged dimensions keep the weights
    EXPECT_EQ(k.Weight(-2, 1), 77);
    k.Resize(3, 3);
    EXPECT_EQ(k.Weight(-1, 1), 0);
    const CBurnKernel copy = k;
    EXPECT_EQ(copy, k);
    k.Release();
    EXPECT_EQ(k.Cols(), 0);
    EXPECT_TRUE(k.IsEmpty());
}

TEST(BurnSpot, DotGainInterpolation)
{
    const DotGain t;
    struct Case {
        float wx, wy;
        double gain;
    } cases[] = {
        {0.05f, 0.05f, 1.821},   // below the first breakpoint
        {0.55f, 0.55f, 1.1425},  // halfway between 1.167 and 1.118
        {0.5f, 0.6f, 1.1425},    // the mean width counts
        {0.15f, 0.15f, 1.6955},
        {1.2f, 1.2f, 1.022},     // the last segment goes on
        {1.5f, 1.5f, 1.0},       // ... but never below 1
        {30.0f, 30.0f, 1.0},
    };
    for (const Case& c : cases) {
        float wx = c.wx, wy = c.wy;
        CImageProcessor::ApplyDotGain(t.gains, t.breakpoints, wx, wy);
        EXPECT_NEAR(wx / c.wx, c.gain, 1e-5) << c.wx << ", " << c.wy;
        EXPECT_NEAR(wy / c.wy, c.gain, 1e-5) << c.wx << ", " << c.wy;
    }
}

TEST(BurnSpot, FocusFactorsAndCorrection)
{
    EXPECT_EQ(CImageProcessor::FocusFactor(0), 1.0f);
    EXPECT_EQ(CImageProcessor::FocusFactor(5), 1.2f);
    EXPECT_EQ(CImageProcessor::FocusFactor(-5), 0.96f);
    EXPECT_EQ(CImageProcessor::FocusFactor(-125), 0.0f);

    CImageProcessor proc(1000, nullptr);
    CParameterSet p = SpotSet(2.0f);
    p.m_nFocusY = 5;   // x stays, y widens by 1.2
    float a = 0.8f, wx = 1.1f, wy = 0.9f;
    proc.CorrectFocus(p, a, wx, wy);
    EXPECT_EQ(wx, 1.1f);
    EXPECT_FLOAT_EQ(wy, 0.9f * 1.2f);
    // The amplitude keeps the spot sum: a' S(wx, 1.2 wy) = a S(wx, wy).
    EXPECT_NEAR(a * proc.SpotSum(p, wx, wy), 0.8 * proc.SpotSum(p, 1.1f, 0.9f), 1e-5);
    EXPECT_LT(a, 0.8f);
}

TEST(BurnSpot, ResolutionCorrectionWidensOnlyForCoarserImages)
{
    CImageProcessor proc(1000, nullptr);
    const CParameterSet p = SpotSet(2.0f);
    struct Case {
        float machine, image;
        bool widens;
    } cases[] = {{300, 300, false}, {300, 600, false}, {600, 300, true}};
    for (const Case& c : cases) {
        float a = 0.8f, wx = 1.0f, wy = 1.0f;
        proc.CorrectResolution(p, a, wx, wy, 2.0f, c.machine, c.image);
        EXPECT_EQ(wx, 1.0f);
        if (!c.widens) {
            EXPECT_EQ(a, 0.8f);
            EXPECT_EQ(wy, 1.0f);
        } else {
            const double d = 0.5 * (1.0 / c.image - 1.0 / c.machine);
            EXPECT_FLOAT_EQ(wy, static_cast<float>(1.0 + d * 249.99998f * 2.0));
            EXPECT_LT(a, 0.8f);
        }
    }
}

TEST(BurnSpot, SpotComputedFromTheParameterSet)
{
    CImageProcessor proc(1000, nullptr);
    const DotGain t;
    const CParameterSet p = SpotSet(2.0f);
    float a = 0, wx = 0, wy = 0;
    proc.ComputeSpot(p, a, wx, wy, t.gains, t.breakpoints);
    // x = 40 x 50 / (100 x 50 x 500) = 0.0008; a = x x 1000.
    EXPECT_FLOAT_EQ(a, 0.8f);
    // Widths 0.00225 and 0.002 inch times 249.99998 x 2, then the dot gain
    // of the extended last segment at their mean 1.0625: 1.03575.
    EXPECT_NEAR(wx, 1.125 * 1.03575, 1e-5);
    EXPECT_NEAR(wy, 1.0 * 1.03575, 1e-5);
}

TEST(BurnSpot, BurnModelTwoWithEqualColourLengthsKeepsTheAmplitude)
{
    CImageProcessor proc(1000, nullptr);
    CParameterSet p = SpotSet(2.0f);
    p.m_nBurnModel = 2;
    proc.SetAverageColor(0, 60, 80);   // length 100
    p.m_rgbBurnColor[0] = 100;         // red 100: length 100
    p.m_rgbBurnColor[1] = 0;
    p.m_rgbBurnColor[2] = 0;
    float a = 0.8f;
    proc.CorrectSpotSize(p, a, 0.004f, 0.006f);
    EXPECT_EQ(a, 0.8f);
    float wx = 1.0f, wy = 1.0f;
    p.m_nFocusX = 10;
    proc.CorrectFocus(p, a, wx, wy);
    EXPECT_EQ(a, 0.8f);
    // Burn model 1 changes it.
    p.m_nBurnModel = 1;
    a = 0.8f;
    proc.CorrectSpotSize(p, a, 0.004f, 0.006f);
    EXPECT_NE(a, 0.8f);
}

TEST(BurnKernelBuild, WeightsInDxMajorOrderOnAnAnisotropicSpot)
{
    CImageProcessor proc(1000, nullptr);
    const DotGain t;
    CParameterSet p = SpotSet(2.0f);
    p.m_nFocusX = 15;   // x widens by 1.6: the spot is wider than tall
    float a = 0, wx = 0, wy = 0;
    proc.ComputeSpot(p, a, wx, wy, t.gains, t.breakpoints);
    ASSERT_GT(wx, wy * 1.4f);
    CBurnKernel k;
    proc.BuildBurnKernel(p, k, t.gains, t.breakpoints);
    ASSERT_EQ(k.Cols(), 5);
    ASSERT_EQ(k.Rows(), 5);
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            EXPECT_EQ(k.Data()[(dx + 2) * 5 + (dy + 2)], ExpectedWeight(a, wx, wy, dx, dy)) << dx << ", " << dy;
    // Element 2 is (dx -2, dy 0), element 10 is (dx 0, dy -2): the wide
    // axis darkens more at the same distance.
    EXPECT_LT(k.Data()[2], k.Data()[10]);
    EXPECT_EQ(k.Data()[2], k.Weight(-2, 0));
    EXPECT_EQ(k.Data()[10], k.Weight(0, -2));
}

TEST(BurnKernelBuild, AmplitudeAndTheThreeByThreeCut)
{
    CImageProcessor proc(1000, nullptr);
    const DotGain t;
    {
        // Zero power: 128 everywhere, cut to 3 x 3.
        CParameterSet p = SpotSet(2.0f);
        p.m_fLaserPower = 0.0f;
        CBurnKernel k;
        proc.BuildBurnKernel(p, k, t.gains, t.breakpoints);
        EXPECT_EQ(k.Cols(), 3);
        EXPECT_EQ(k.Rows(), 3);
        EXPECT_TRUE(AllWeights128(k));
    }
    {
        // A narrow spot leaves the outer ring at 128: the inner 3 x 3 weights remain.
        CParameterSet p = SpotSet(0.5f);
        float a = 0, wx = 0, wy = 0;
        proc.ComputeSpot(p, a, wx, wy, t.gains, t.breakpoints);
        CBurnKernel k;
        proc.BuildBurnKernel(p, k, t.gains, t.breakpoints);
        ASSERT_EQ(k.Cols(), 3);
        EXPECT_LT(k.Weight(0, 0), 128);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                EXPECT_EQ(k.Weight(dx, dy), ExpectedWeight(a, wx, wy, dx, dy));
                EXPECT_EQ(k.Data()[(dx + 1) * 3 + (dy + 1)], k.Weight(dx, dy));
            }
        CBurnKernel five;
        five.Resize(5, 5);
        for (int i = 0; i < 25; ++i) five.Data()[i] = 128;
        EXPECT_EQ(CImageProcessor::ChooseKernelSize(five), 3);
        five.SetWeight(1, -2, 127);   // one of the six outer cells of the top and bottom rows
        EXPECT_EQ(CImageProcessor::ChooseKernelSize(five), 5);
        five.SetWeight(1, -2, 128);
        five.SetWeight(2, 2, 0);      // a corner
        EXPECT_EQ(CImageProcessor::ChooseKernelSize(five), 5);
    }
    {
        // Amplitude 1 or more: the centre goes to 0; amplitude 2 clamps
        // every weight whose product exceeds 1.
        CParameterSet p = SpotSet(2.0f, 2500.0f);   // a = 2
        float a = 0, wx = 0, wy = 0;
        proc.ComputeSpot(p, a, wx, wy, t.gains, t.breakpoints);
        ASSERT_FLOAT_EQ(a, 2.0f);
        CBurnKernel k;
        proc.BuildBurnKernel(p, k, t.gains, t.breakpoints);
        ASSERT_EQ(k.Cols(), 5);
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                const double product =
                    a * std::exp(-dx * dx / (2.0 * wx * wx)) * std::exp(-dy * dy / (2.0 * wy * wy));
                if (product >= 1.0) {
                    EXPECT_EQ(k.Weight(dx, dy), 0) << dx << ", " << dy;
                } else if (128.0 * (1.0 - product) > 0.5) {
                    EXPECT_GT(k.Weight(dx, dy), 0) << dx << ", " << dy;
                }
            }
    }
}

TEST(BurnKernelBuild, ImpossibleSpotsGiveTheNeutralKernel)
{
    CImageProcessor proc(1000, nullptr);
    const DotGain t;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        void (*change)(CParameterSet&, float, float);
    } cases[] = {
        {"speed 0", [](CParameterSet& p, float, float) { p.m_fMaxSpeed = 0.0f; }},
        {"speed percent 0", [](CParameterSet& p, float, float) { p.m_fSpeedPercent = 0.0f; }},
        {"machine dpi 0", [](CParameterSet& p, float, float) { p.m_fMachineDpi = 0.0f; }},
        {"image dpi 0", [](CParameterSet& p, float, float) { p.m_fImageDpi = 0.0f; }},
        {"both dpi 0", [](CParameterSet& p, float, float) { p.m_fImageDpi = p.m_fMachineDpi = 0.0f; }},
        {"sigma 0", [](CParameterSet& p, float, float) { p.m_fCalib2[0] = 0.0f; }},
        {"spot size 0", [](CParameterSet& p, float, float) { p.m_fSpotSize = p.m_fCalibSpotSize = 0.0f; }},
        {"focus -125", [](CParameterSet& p, float, float) { p.m_nFocusX = -125; }},
        {"focus -300", [](CParameterSet& p, float, float) { p.m_nFocusY = -300; }},
        {"power NaN", [](CParameterSet& p, float n, float) { p.m_fLaserPower = n; }},
        {"spot infinite", [](CParameterSet& p, float, float i) { p.m_fSpotSize = i; }},
        {"colour model, black on black", [](CParameterSet& p, float, float) {
             p.m_nBurnModel = 2;
             p.m_fSpotSize = 0.006f;   // the spot-size correction divides by a zero sum
         }},
    };
    for (const Case& c : cases) {
        CParameterSet p = SpotSet(2.0f);
        c.change(p, nan, inf);
        CBurnKernel k;
        proc.BuildBurnKernel(p, k, t.gains, t.breakpoints);
        EXPECT_EQ(k.Cols(), 3) << c.what;
        EXPECT_TRUE(AllWeights128(k)) << c.what;
    }
}
