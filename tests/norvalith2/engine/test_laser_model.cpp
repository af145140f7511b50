/*
 * Pins the numbers of the laser burn model with GoogleTest, from calibration to kernel and on to
 * refitting a job for another machine. A calibration table and the power and speed settings give
 * an energy, a width and from them an amplitude; corrections for lens, resolution and focus then
 * reshape the spot, which is sampled into a 5 x 5 kernel of weights where 128 leaves the material
 * unchanged and 0 burns fully. The refit tests change machine data and check that the stored
 * percentages still give the same burn, or stay as they were when no refit is possible. The
 * fixture's records are shared by its helpers, and amplitudes are computed from model.Engraver, so
 * settings stored in params must be copied there with SetEngraver before Amplitude() can measure
 * them.
 */
#include "CLaserModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace nv2;

namespace {

// Holds one set of records in which job, calibration and machine agree: 40 W, maximum speed 40,
// 300 dpi and a 0.005 lens. With every ratio equal to 1, a test that changes one value sees the
// effect of that value alone.
struct LaserFixture : ::testing::Test {
    MaterialRecord material;
    ParameterRecord params;
    MachineRecord machine;
    CLaserModel model;
    std::vector<std::string> titles;
    // Keeps only the title of each message, so a test can count the warnings and tell them apart.
    // The lambda captures this, which ties the sink to the life of the fixture.
    MessageSink sink = [this](const std::string&, const std::string& title) { titles.push_back(title); };

    // GoogleTest runs this before each test, and some tests call it again inside their loops to
    // undo a refit. It restores only the fields it assigns: titles, the Always Use values and
    // table entries past the first keep what an earlier step left there.
    void SetUp() override
    {
        material.CalibCount = 1;
        material.CalibTable(1) = 2.0f;
        material.SigmaTable(1) = 1.0f;
        material.CalibLens = 0.005f;
        material.CalibWatts = 40.0f;
        material.CalibMaxSpeed = 40.0f;
        material.CalibSpeedPercent = 50.0f;
        material.ColorMode = 1;
        params.LaserWatts = 40.0f;
        params.MaxSpeed = 40.0f;
        params.ImageDpi = 300;
        params.EngraveDpi = 300;
        params.LensSpot = 0.005f;
        params.PowerPercent = 60.0f;
        params.SpeedPercent = 50.0f;
        machine.LaserWatts = 40.0f;
        machine.MaxSpeed = 40.0f;
        machine.DpiCount = 2;
        // The machine's tables count from 1, and the record's 300 dpi and 0.005 lens both sit in
        // second place. A match must therefore report index 2, which a default or a first-entry
        // pick would not give.
        machine.Dpis(1) = 600;
        machine.Dpis(2) = 300;
        machine.LensCount = 2;
        machine.LensSpots(1) = 0.003f;
        machine.LensSpots(2) = 0.005f;
        SetEngraver(60, 50, 300, 0.005f);
    }

    void SetEngraver(float power, float speed, float dpi, float lens)
    {
        // Replaces the whole settings object with zeros in the last two places, so a focus set
        // directly on model.Engraver does not survive this call.
        model.Engraver = EngraverSettings {power, speed, dpi, lens, 0, 0};
    }

    // Built anew for each call, so a test may change params or material between two calls and the
    // next one works with the new values.
    CLaserModel::Records In() const { return CLaserModel::Records {params, material, {90, 120, 180}}; }

    float Amplitude() const
    {
        float a = 0, e = 0, w = 0;
        model.PowerFromCalibration(In(), a, e, w);
        return a;
    }

    // Three pairs: X = p / 25000 (0.0008, 0.0016, 0.0032), Y = v / p x 2 (3, 2, 1.5).
    void ThreePairs()
    {
        // Seven values are one base energy followed by three pairs (p, v). The 25000 in X is 500 x
        // the calibration speed of 50 %, and the base energy 2 scales Y: the pair 20, 30 gives X =
        // 0.0008 and Y = 30 / 20 x 2 = 3.
        material.CalibCount = 7;
        const float table[] = {2, 20, 30, 40, 40, 80, 60};
        for (int i = 1; i <= 7; ++i) material.CalibTable(i) = table[i - 1];
    }
};

}  // namespace

// Each weight is 128 x (1 - amplitude x Gaussian), rounded to the nearest integer, with the two
// widths as standard deviations in cells along x and y.
TEST(LaserKernel, PinnedKernels)
{
    BurnKernelArray k;
    CLaserModel::FillBurnKernel(1.0f, 0.5f, 0.5f, k);
    EXPECT_EQ(k(3, 3), 0);
    // One cell from the middle the Gaussian is exp(-1 / (2 x 0.25)) = 0.135, so the weight is 128
    // x 0.865 = 110.7, rounded to 111. On the diagonal it is exp(-4) = 0.018, which gives 126.
    for (auto [x, y] : {std::pair {2, 3}, {4, 3}, {3, 2}, {3, 4}}) EXPECT_EQ(k(x, y), 111);
    for (auto [x, y] : {std::pair {2, 2}, {4, 2}, {2, 4}, {4, 4}}) EXPECT_EQ(k(x, y), 126);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(k(i, 1), 128);
        EXPECT_EQ(k(i, 5), 128);
        EXPECT_EQ(k(1, i), 128);
        EXPECT_EQ(k(5, i), 128);
    }
    // The outer ring is all 128 and would change nothing, so the 3 x 3 middle is enough. The wider
    // spot below reaches the ring and needs all 5.
    EXPECT_EQ(CLaserModel::ChooseKernelSize(k), 3);

    CLaserModel::FillBurnKernel(0.8f, 1.0f, 0.7f, k);
    // Unequal widths show which axis is which: beside the middle 128 x (1 - 0.8 x exp(-0.5)) = 66
    // along x with width 1.0, but 91 along y with width 0.7.
    const int rows[5][5] = {{128, 127, 126, 127, 128},
                            {123, 106, 91, 106, 123},
                            {114, 66, 26, 66, 114},
                            {123, 106, 91, 106, 123},
                            {128, 127, 126, 127, 128}};
    for (int y = 1; y <= 5; ++y)
        for (int x = 1; x <= 5; ++x) EXPECT_EQ(k(x, y), rows[y - 1][x - 1]) << x << "," << y;
    EXPECT_EQ(CLaserModel::ChooseKernelSize(k), 5);

    // Weights stay within 0..128 whatever the amplitude; a spot that is not
    // a number darkens nothing.
    CLaserModel::FillBurnKernel(10.0f, 1.0f, 1.0f, k);
    EXPECT_EQ(k(3, 3), 0);
    CLaserModel::FillBurnKernel(-1.0f, 1.0f, 1.0f, k);
    EXPECT_EQ(k(3, 3), 128);
    CLaserModel::FillBurnKernel(NAN, 1.0f, 1.0f, k);
    EXPECT_EQ(k(3, 3), 128);
    // A spot of width 0 is a point.
    CLaserModel::FillBurnKernel(0.5f, 0.0f, 0.0f, k);
    EXPECT_EQ(k(3, 3), 64);
    EXPECT_EQ(k(2, 3), 128);
}

// The kernel the burn loops take: the middle size x size of the 5 x 5
// kernel, and for a two-colour material each weight's colour terms.
TEST(LaserKernel, KernelRowsCutTheMiddleAndCarryTheColourTerms)
{
    CLaserModel laser;
    CLaserModel::FillBurnKernel(0.8f, 1.0f, 0.7f, laser.BurnKernel);
    MaterialRecord material;
    material.BurnColors(1, 1) = 2;
    material.BurnColors(2, 1) = 3;
    material.BurnColors(3, 1) = 5;
    struct Case {
        std::int32_t size;
        std::int16_t mode;
    };
    for (const Case c : {Case {1, 1}, Case {3, 1}, Case {5, 1}, Case {1, 2}, Case {3, 2}, Case {5, 2}}) {
        SCOPED_TRACE(std::to_string(c.size) + " mode " + std::to_string(c.mode));
        material.ColorMode = c.mode;
        const CKernelRows rows(laser, material, c.size);
        EXPECT_EQ(rows.Size(), c.size);
        // Number of outer cells dropped on each side: 2 for size 1, 1 for size 3, 0 for size 5.
        // The kernel counts from 1, hence the extra 1 in the lookup below, while the rows count
        // from 0.
        const int offset = (5 - c.size) / 2;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                const std::int16_t weight = laser.BurnKernel(x + 1 + offset, y + 1 + offset);
                EXPECT_EQ(rows.Rows()[y][x], weight) << x << "," << y;
                for (int ch = 0; ch < 3; ++ch) {
                    // The darkening 128 - weight is multiplied by the burn colour of the channel,
                    // and the three channels of a cell lie side by side. A material that is not
                    // two-colour must give 0, not leftover values.
                    const int term = c.mode == 2 ? (128 - weight) * material.BurnColors(ch + 1, 1) : 0;
                    EXPECT_EQ(rows.ColourTerms()[y][3 * x + ch], term) << x << "," << y << " channel " << ch;
                }
            }
    }
    // The middle weight of the pinned kernel, whatever the size.
    material.ColorMode = 2;
    EXPECT_EQ(CKernelRows(laser, material, 1).Rows()[0][0], 26);
    EXPECT_EQ(CKernelRows(laser, material, 3).Rows()[1][1], 26);
    EXPECT_EQ(CKernelRows(laser, material, 1).ColourTerms()[0][2], (128 - 26) * 5);
}

TEST(LaserKernel, DotGainAndFocus)
{
    struct Case {
        float width;
        float factor;
    };
    // The widths are scaled in place, so the factor is recovered by dividing by the old width. The
    // widths 0.05 and 0.1 share one factor, and at 1.5 there is no gain left.
    for (const Case c : {Case {0.05f, 1.821f}, Case {0.55f, 1.1425f}, Case {1.5f, 1.0f}, Case {0.1f, 1.821f}}) {
        float wx = c.width, wy = c.width;
        CLaserModel::DotGainFactor(wx, wy);
        EXPECT_NEAR(wx / c.width, c.factor, 1e-5) << c.width;
        EXPECT_EQ(wx, wy);
    }
    EXPECT_FLOAT_EQ(CLaserModel::FocusFactor(-100), 0.2f);
    EXPECT_FLOAT_EQ(CLaserModel::FocusFactor(100), 5.0f);
    EXPECT_EQ(CLaserModel::FocusFactor(0), 1.0f);
}

// Energy is linear between neighbouring pairs and held at the end values outside them. Halfway
// between 0.0008 and 0.0016 it is (3 + 2) / 2 = 2.5, and halfway between 0.0016 and 0.0032 it is
// 1.75.
TEST_F(LaserFixture, CalibrationInterpolation)
{
    ThreePairs();
    struct Case {
        float x;
        float energy;
    };
    for (const Case c : {Case {0.0001f, 3.0f}, Case {0.0008f, 3.0f}, Case {0.0012f, 2.5f}, Case {0.0016f, 2.0f},
                         Case {0.0024f, 1.75f}, Case {0.0032f, 1.5f}, Case {1.0f, 1.5f}}) {
        float e = 0, w = 0;
        CLaserModel::InterpolateCalibration(material, c.x, e, w);
        EXPECT_NEAR(e, c.energy, 1e-5) << c.x;
        EXPECT_EQ(w, 1.0f);
    }
    // One entry: the base energy for every ratio. Two entries (a value
    // without its partner): still the base. Four: one pair only, never the
    // fifth element beyond the count.
    float e = 0, w = 0;
    for (std::int16_t n : {std::int16_t(1), std::int16_t(2), std::int16_t(0)}) {
        material.CalibCount = n;
        CLaserModel::InterpolateCalibration(material, 0.003f, e, w);
        EXPECT_EQ(e, 2.0f) << n;
    }
    material.CalibCount = 4;
    CLaserModel::InterpolateCalibration(material, 0.003f, e, w);
    EXPECT_FLOAT_EQ(e, 3.0f);

    // Calibration mode replaces energy and width.
    model.CalibrationMode = -1;
    model.Kenergy = 500;
    model.Ksigma = 0.25f;
    float a = 0;
    model.PowerFromCalibration(In(), a, e, w);
    EXPECT_EQ(e, 500.0f);
    EXPECT_EQ(w, 0.25f);
    // x = 60 x 40 / (40 x 500 x 50) = 0.0024; dpi ratio 1.
    EXPECT_FLOAT_EQ(a, 0.0024f * 500);
}

TEST_F(LaserFixture, CorrectionsKeepTheDarkeningAndApplyOnlyWhenNeeded)
{
    float a = 0, wx = 0, wy = 0;
    // Lens as calibrated, resolutions equal, no focus: the plain amplitude
    // and the widths from the lens, then the dot gain.
    model.ComputeLaserModel(In(), a, wx, wy);
    EXPECT_FLOAT_EQ(a, 0.0024f * 2.0f);
    const float plainY = wy;
    EXPECT_GT(wx, wy);   // power widens along the row only

    // A coarser engraver changes nothing; a finer one widens across rows.
    SetEngraver(60, 50, 200, 0.005f);
    model.ComputeLaserModel(In(), a, wx, wy);
    EXPECT_EQ(wy, plainY);
    SetEngraver(60, 50, 600, 0.005f);
    model.ComputeLaserModel(In(), a, wx, wy);
    EXPECT_GT(wy, plainY);

    // Each correction rescales the amplitude so that amplitude x spot sum
    // stays the same, in both sum forms.
    for (std::int16_t mode : {std::int16_t(1), std::int16_t(2)}) {
        material.ColorMode = mode;
        material.BurnColors(1, 1) = 60;
        material.BurnColors(2, 1) = 30;
        material.BurnColors(3, 1) = 20;
        // Compares the total burn before and after a correction, so a spot that grows must come
        // back with a lower amplitude. SpotSum gets fresh records each time and so follows the
        // colour mode of the current pass.
        const auto conserved = [&](float a0, float x0, float y0, float a1, float x1, float y1) {
            const double before = static_cast<double>(a0) * CLaserModel::SpotSum(In(), x0, y0);
            const double after = static_cast<double>(a1) * CLaserModel::SpotSum(In(), x1, y1);
            EXPECT_NEAR(after / before, 1.0, 1e-5) << mode;
        };
        float amp = 0.5f, x = 0.8f, y = 0.6f;
        model.DpiCorrection(In(), amp, x, y, 600, 1.0f);
        conserved(0.5f, 0.8f, 0.6f, amp, x, y);
        EXPECT_GT(y, 0.6f);

        model.Engraver.EngraverFocusX = -100;
        model.Engraver.EngraverFocusY = 50;
        amp = 0.5f, x = 0.8f, y = 0.6f;
        model.FocusCorrection(In(), amp, x, y);
        conserved(0.5f, 0.8f, 0.6f, amp, x, y);
        // Focus -100 has the factor 0.2, so 0.8 becomes 0.16. Focus 50 lies midway between the
        // factors 1 and 5, which gives 3 for the other axis.
        EXPECT_FLOAT_EQ(x, 0.16f);
        EXPECT_FLOAT_EQ(y, 0.6f * 3.0f);

        // LensCorrection is handed only the new lens, so the old one must be set here first. The
        // widths in the check follow the lenses: 2.0 / 1.25 = 0.008 / 0.005 = 1.6.
        model.CalibLensInUse = 0.005f;
        amp = 0.5f;
        model.LensCorrection(In(), amp, 0.008f);
        conserved(0.5f, 1.25f, 1.25f, amp, 2.0f, 2.0f);
    }
}

TEST_F(LaserFixture, ZeroDivisorsGiveNoBurnInsteadOfNaN)
{
    // Starts at 1 so that the first 0 must have been written by the call.
    float a = 1, e = 0, w = 0;
    bool degenerate = false;
    SetEngraver(60, 0, 300, 0.005f);   // speed 0
    model.PowerFromCalibration(In(), a, e, w, &degenerate);
    EXPECT_EQ(a, 0.0f);
    EXPECT_TRUE(degenerate);
    SetEngraver(60, 50, 300, 0.005f);
    params.ImageDpi = 0;
    model.PowerFromCalibration(In(), a, e, w, &degenerate);
    EXPECT_EQ(a, 0.0f);
    EXPECT_TRUE(degenerate);
    params.ImageDpi = 300;
    ThreePairs();
    material.CalibSpeedPercent = 0;   // the calibration's divisor
    model.PowerFromCalibration(In(), a, e, w, &degenerate);
    EXPECT_EQ(a, 0.0f);
    EXPECT_TRUE(degenerate);
    // The kernel of such a spot leaves the material unchanged.
    model.BuildBurnKernel(In());
    EXPECT_EQ(model.BurnKernel(3, 3), 128);
    // Even a kernel that changes nothing gets size 3, so the burn loops have a valid size to work
    // with.
    EXPECT_EQ(model.KernelSize, 3);
}

TEST(LaserRefit, SetPowerSpeedPercent)
{
    struct Case {
        float power, speed, factor;
        std::int16_t maximize;
        float newPower, newSpeed;
    };
    // The factor applies to power / speed. For 50/40 x 1.25 the new ratio is 1.5625: maximizing
    // puts power at 100 and speed at 100 / 1.5625 = 64. With factor 0.5 the ratio is 0.625 and
    // power 100 would need speed 160, so speed stops at 100 and power becomes 62.5. Without
    // maximizing, speed is held and power moves, unless power is already 100; then speed takes the
    // change, 40 / 0.5 = 80.
    const Case cases[] = {
        {50, 40, 1.25f, -1, 100, 64},
        {50, 40, 0.5f, -1, 62.5f, 100},
        {50, 40, 1.25f, 0, 62.5f, 40},
        {100, 40, 1.25f, 0, 100, 32},
        {100, 40, 0.5f, 0, 100, 80},
    };
    for (const Case& c : cases) {
        ParameterRecord p;
        p.PowerPercent = c.power;
        p.SpeedPercent = c.speed;
        CLaserModel::SetPowerSpeedPercent(p, c.factor, c.maximize);
        EXPECT_FLOAT_EQ(p.PowerPercent, c.newPower) << c.power << "/" << c.speed << " x" << c.factor;
        EXPECT_FLOAT_EQ(p.SpeedPercent, c.newSpeed) << c.power << "/" << c.speed << " x" << c.factor;
    }
    // Nothing that is not a number is ever stored: speed 0 % makes the
    // ratio 0 / 0, and the percentages stay; power 0 % stays 0.
    ParameterRecord p;
    p.PowerPercent = 50;
    p.SpeedPercent = 0;
    CLaserModel::SetPowerSpeedPercent(p, 1.25f, 0);
    EXPECT_EQ(p.PowerPercent, 50.0f);
    EXPECT_EQ(p.SpeedPercent, 0.0f);
    p.PowerPercent = 0;
    p.SpeedPercent = 40;
    for (std::int16_t maximize : {std::int16_t(-1), std::int16_t(0)}) {
        CLaserModel::SetPowerSpeedPercent(p, 1.25f, maximize);
        EXPECT_EQ(p.PowerPercent, 0.0f);
        EXPECT_TRUE(std::isfinite(p.SpeedPercent));
    }
}

TEST_F(LaserFixture, MatchingMachineKeepsThePercentages)
{
    model.MatchMachineSettings(params, machine, material, 300, true, -1, sink);
    EXPECT_TRUE(titles.empty());
    EXPECT_EQ(machine.DpiIndex, 2);
    EXPECT_EQ(machine.LensIndex, 2);
    EXPECT_EQ(params.PowerPercent, 60.0f);
    EXPECT_EQ(params.SpeedPercent, 50.0f);
}

TEST_F(LaserFixture, AlwaysUseValuesWarnOnceAndPickTheFirstNearest)
{
    machine.Dpis(1) = 600;
    machine.Dpis(2) = 400;
    // Exactly halfway between 600 and 400, so the tie shows that the earlier entry wins.
    machine.AlwaysUseDpi = 500;
    model.MatchMachineSettings(params, machine, material, 300, true, -1, sink);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], "'Always Use'  dpi NOT Consistent with Machine dpi's");
    EXPECT_EQ(machine.DpiIndex, 1);
    EXPECT_EQ(params.EngraveDpi, 600);

    titles.clear();
    // Zero means no preferred resolution. The job now carries the 600 dpi chosen above, which the
    // machine lists, so the lens is the only thing left to warn about.
    machine.AlwaysUseDpi = 0;
    machine.AlwaysUseLens = 0.05f;   // far from 0.003 and 0.005
    model.MatchMachineSettings(params, machine, material, 300, true, -1, sink);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], "Default Lens Spot Size NOT Consistent with Machine Spot Sizes");
    EXPECT_EQ(machine.LensIndex, 2);
    EXPECT_EQ(params.LensSpot, 0.005f);

    // An 'Always Use' value the machine lists is taken without a warning.
    titles.clear();
    machine.AlwaysUseLens = 0.003f;
    machine.AlwaysUseDpi = 400;
    model.MatchMachineSettings(params, machine, material, 300, true, -1, sink);
    EXPECT_TRUE(titles.empty());
    EXPECT_EQ(machine.DpiIndex, 2);
    EXPECT_EQ(machine.LensIndex, 1);
    EXPECT_EQ(params.EngraveDpi, 400);
    EXPECT_EQ(params.LensSpot, 0.003f);
}

TEST_F(LaserFixture, NewMachineRefitsToTheSameAmplitude)
{
    ThreePairs();
    for (std::int16_t maximize : {std::int16_t(-1), std::int16_t(0)}) {
        SetUp();
        // Needed again because SetUp has just put the calibration count back to 1, which would
        // make the energy constant and the refit a plain ratio.
        ThreePairs();
        SetEngraver(params.PowerPercent, params.SpeedPercent, params.EngraveDpi, params.LensSpot);
        // The burn to preserve is 0.0024 x 1.75 = 0.0042. The ratio 0.0024 lies between two pairs,
        // so the energy varies with the settings.
        const float before = Amplitude();
        machine.LaserWatts = 25.0f;
        machine.MaxSpeed = 30.0f;
        model.MatchMachineSettings(params, machine, material, 250, true, maximize, sink);
        EXPECT_TRUE(titles.empty());
        EXPECT_EQ(params.LaserWatts, 25.0f);
        EXPECT_EQ(params.MaxSpeed, 30.0f);
        EXPECT_EQ(params.ImageDpi, 250);
        SetEngraver(params.PowerPercent, params.SpeedPercent, params.EngraveDpi, params.LensSpot);
        EXPECT_NEAR(Amplitude() / before, 1.0, 1e-3) << maximize;
        // Maximizing must end with at least one of the two percentages at its limit of 100.
        EXPECT_TRUE(maximize == 0 || params.PowerPercent == 100.0f || params.SpeedPercent == 100.0f);
    }
    // Without an open image the record's image resolution stays.
    SetUp();
    machine.LaserWatts = 25.0f;
    model.MatchMachineSettings(params, machine, material, 250, false, -1, sink);
    EXPECT_EQ(params.ImageDpi, 300);
}

TEST_F(LaserFixture, RefitThatCannotBeMadeKeepsFinitePercentages)
{
    struct Case {
        float power, speed, recordMaxSpeed;
        std::int16_t calibCount;
    };
    const Case cases[] = {
        {0, 50, 40, 1},     // power 0 %: no amplitude to keep
        {60, 0, 40, 1},     // speed 0 %
        {60, 50, 0, 1},     // a record without a maximum speed
        {60, 50, 40, 4},    // an even calibration count is read as one pair
    };
    for (const Case& c : cases) {
        SetUp();
        // SetUp does not empty the list, and a title from the previous case would spoil the count.
        titles.clear();
        ThreePairs();
        material.CalibCount = c.calibCount;
        params.PowerPercent = c.power;
        params.SpeedPercent = c.speed;
        params.MaxSpeed = c.recordMaxSpeed;
        machine.LaserWatts = 80.0f;
        model.MatchMachineSettings(params, machine, material, 300, true, -1, sink);
        EXPECT_TRUE(std::isfinite(params.PowerPercent)) << c.power << " " << c.speed;
        EXPECT_TRUE(std::isfinite(params.SpeedPercent)) << c.power << " " << c.speed;
        // The machine's watts are stored even when the percentages could not be refitted.
        EXPECT_EQ(params.LaserWatts, 80.0f);
        if (c.calibCount == 4) {
            // Twice the watts at the same power: the speed doubles.
            EXPECT_TRUE(titles.empty());
            // With a single pair the energy is constant, so doubling the watts halves the needed
            // power / speed ratio from 1.2 to 0.6. Power 100 would need a speed of 167, so the
            // speed goes to 100 and the power is 60.
            EXPECT_FLOAT_EQ(params.PowerPercent, 60.0f);
            EXPECT_FLOAT_EQ(params.SpeedPercent, 100.0f);
        } else {
            ASSERT_EQ(titles.size(), 1u) << c.power << " " << c.speed;
            EXPECT_EQ(titles[0], "Power and Speed Not Refitted");
            EXPECT_EQ(params.PowerPercent, c.power);
            EXPECT_EQ(params.SpeedPercent, c.speed);
        }
    }
    // A machine without resolutions or lenses keeps the record's.
    SetUp();
    machine.DpiCount = 0;
    machine.LensCount = 0;
    model.MatchMachineSettings(params, machine, material, 300, true, -1, sink);
    // The index -1 stands for no entry chosen, as valid indices start at 1, so it must be checked
    // before it is used to look into Dpis or LensSpots.
    EXPECT_EQ(machine.DpiIndex, -1);
    EXPECT_EQ(machine.LensIndex, -1);
    EXPECT_EQ(params.EngraveDpi, 300);
    EXPECT_EQ(params.LensSpot, 0.005f);
}
