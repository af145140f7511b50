// The machine fit of the parameter set and the engraving-time estimate from
// the session's 8-bit engravable image file.
#include "SessionFixtures.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Rows = std::vector<std::vector<std::uint8_t>>;

// Rows (top first) of the given width, all background, with [from, to]
// of the given row set to the value.
Rows Image(int width, int height, std::uint8_t background)
{
    return Rows(static_cast<std::size_t>(height), std::vector<std::uint8_t>(static_cast<std::size_t>(width), background));
}

void Fill(Rows& rows, int row, int from, int to, std::uint8_t value)
{
    for (int x = from; x <= to; ++x) rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)] = value;
}

class Estimate : public SessionTest {
protected:
    Estimate()
    {
        // 100 dpi image on a 100 dpi machine, 10 in/s, 0.5 s per turn.
        m_doc->m_params.m_fImageDpi = 100.0f;
        m_doc->m_params.m_fMachineDpi = 100.0f;
        m_doc->m_params.m_fSpeedPercent = 100.0f;
        m_doc->m_params.m_nReversePolarity = 0;
        m_doc->m_machine.m_fMaxSpeed = 10.0f;
        m_doc->m_machine.m_fTurnTime = 0.5f;
    }
    void WriteEngraved(const Rows& rows) { WriteGray8(m_doc->GetTempFilePath(TEMP_ENGRAVED8), rows); }
    double Horizontal() const { return m_doc->m_nHorzMinutes * 60.0 + m_doc->m_dHorzSeconds; }
    double Vertical() const { return m_doc->m_nVertMinutes * 60.0 + m_doc->m_dVertSeconds; }

    // The three-row image: the middle row white from x = 100 to 399.
    static Rows MiddleRow(std::uint8_t background, std::uint8_t ink)
    {
        Rows rows = Image(500, 3, background);
        Fill(rows, 1, 100, 399, ink);
        return rows;
    }
};

}  // namespace

TEST_F(Estimate, MiddleRowTakesOnePointSevenNineNineSeconds)
{
    WriteEngraved(MiddleRow(0, 255));
    m_doc->EstimateEngravingTime();
    // Rows: a leading blank run (start 1, no lines), one group of span 299,
    // a trailing blank run: 0.299 + 0.5 + 1.0.
    EXPECT_EQ(m_doc->m_nHorzMinutes, 0);
    EXPECT_NEAR(m_doc->m_dHorzSeconds, 1.799, 1e-12);
    // Columns: 99 leading blank lines (counted from 1), 300 one-pixel
    // columns in groups of 16, 99 trailing blank lines after the first:
    // 300 x 0.5 + 198 / 1000 + 2 x 0.5 = 151.198 s.
    EXPECT_EQ(m_doc->m_nVertMinutes, 2);
    EXPECT_NEAR(m_doc->m_dVertSeconds, 31.198, 1e-9);
}

TEST_F(Estimate, TableAroundTheExample)
{
    struct Case {
        const char* what;
        Rows rows;
        float machineDpi;
        int polarity;
        double horizontal;
    };
    // Seventeen non-blank rows: the top (last stored) row is wide. As
    // groups of 16 and 1 the spans are 10 x 16 + 19 x 1; one group of 17
    // would count 19 x 17.
    Rows seventeen = Image(20, 17, 0);
    for (int y = 0; y < 17; ++y) Fill(seventeen, y, 2, 12, 255);
    Fill(seventeen, 0, 0, 19, 255);
    Rows inverted = MiddleRow(255, 0);
    const Case cases[] = {
        {"example", MiddleRow(0, 255), 100.0f, 0, 1.799},
        {"groups of 16 and 1", seventeen, 100.0f, 0, (160.0 + 19.0) / 1000.0 + 17 * 0.5},
        {"machine dpi doubled counts the line terms twice", MiddleRow(0, 255), 200.0f, 0,
         2.0 * (0.299 + 0.5) + 1.0},
        {"reverse polarity counts the black pixels", inverted, 100.0f, 1, 1.799},
        {"reverse polarity on white ink: every row has black", MiddleRow(0, 255), 100.0f, 1,
         499.0 * 3 / 1000.0 + 3 * 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteEngraved(c.rows);
        m_doc->m_params.m_fMachineDpi = c.machineDpi;
        m_doc->m_params.m_nReversePolarity = c.polarity;
        m_doc->EstimateEngravingTime();
        EXPECT_NEAR(Horizontal(), c.horizontal, 1e-9);
        EXPECT_GE(m_doc->m_dHorzSeconds, 0.0);
        EXPECT_LT(m_doc->m_dHorzSeconds, 60.0);
    }
}

TEST_F(Estimate, MinutesRollOverAtSixtySeconds)
{
    // A blank 2 x 2 image: one blank run in each direction, no lines, so
    // the time is one turn.
    WriteEngraved(Image(2, 2, 0));
    const struct {
        float turn;
        int minutes;
        double seconds;
    } cases[] = {{59.75f, 0, 59.75}, {60.0f, 1, 0.0}, {120.0f, 2, 0.0}, {125.5f, 2, 5.5}, {3600.0f, 60, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turn);
        m_doc->m_machine.m_fTurnTime = c.turn;
        m_doc->EstimateEngravingTime();
        EXPECT_EQ(m_doc->m_nHorzMinutes, c.minutes);
        EXPECT_EQ(m_doc->m_dHorzSeconds, c.seconds);
        EXPECT_EQ(m_doc->m_nVertMinutes, c.minutes);
        EXPECT_EQ(m_doc->m_dVertSeconds, c.seconds);
    }
}

TEST_F(Estimate, OneBlankLineCountsNoNegativeLines)
{
    // A single blank row: its run starts at line 1 and ends at line 0.
    WriteEngraved(Image(3, 1, 0));
    m_doc->EstimateEngravingTime();
    EXPECT_EQ(m_doc->m_nHorzMinutes, 0);
    EXPECT_DOUBLE_EQ(m_doc->m_dHorzSeconds, 0.5);
}

TEST_F(Estimate, WithoutFileSpeedOrResolutionTheEstimateStays)
{
    m_doc->m_nHorzMinutes = 7;
    m_doc->m_dHorzSeconds = 12.5;
    m_doc->m_nVertMinutes = 8;
    m_doc->m_dVertSeconds = 1.25;
    auto unchanged = [this] {
        EXPECT_EQ(m_doc->m_nHorzMinutes, 7);
        EXPECT_EQ(m_doc->m_dHorzSeconds, 12.5);
        EXPECT_EQ(m_doc->m_nVertMinutes, 8);
        EXPECT_EQ(m_doc->m_dVertSeconds, 1.25);
    };
    {
        SCOPED_TRACE("no file");
        m_doc->EstimateEngravingTime();
        unchanged();
    }
    {
        SCOPED_TRACE("not an image");
        WriteAll(m_doc->GetTempFilePath(TEMP_ENGRAVED8), {'B', 'M', 1, 2, 3});
        m_doc->EstimateEngravingTime();
        unchanged();
    }
    WriteEngraved(MiddleRow(0, 255));
    const struct {
        const char* what;
        float speedPercent, maxSpeed, imageDpi, machineDpi;
    } cases[] = {
        {"zero speed percent", 0.0f, 10.0f, 100.0f, 100.0f},
        {"zero machine speed", 100.0f, 0.0f, 100.0f, 100.0f},
        {"zero image dpi", 100.0f, 10.0f, 0.0f, 100.0f},
        {"zero machine dpi", 100.0f, 10.0f, 100.0f, 0.0f},
        {"speed not a number", std::numeric_limits<float>::quiet_NaN(), 10.0f, 100.0f, 100.0f},
        {"infinite dpi", 100.0f, 10.0f, std::numeric_limits<float>::infinity(), 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc->m_params.m_fSpeedPercent = c.speedPercent;
        m_doc->m_machine.m_fMaxSpeed = c.maxSpeed;
        m_doc->m_params.m_fImageDpi = c.imageDpi;
        m_doc->m_params.m_fMachineDpi = c.machineDpi;
        m_doc->EstimateEngravingTime();
        unchanged();
    }
}

// --- machine fit ------------------------------------------------------------

namespace {

// A set whose burn intensity is power x power% / (speed x speed% x 500) at
// equal resolutions (calibration factor 1).
CParameterSet LinearSet()
{
    CParameterSet s;
    s.m_nCalibCount = 0;
    s.m_fCalibBase = 1.0f;
    s.m_fLaserPower = 30.0f;
    s.m_fPowerPercent = 40.0f;
    s.m_fMaxSpeed = 20.0f;
    s.m_fSpeedPercent = 50.0f;
    s.m_fImageDpi = 300.0f;
    s.m_fMachineDpi = 300.0f;
    return s;
}

CMachine Machine(float power, float maxSpeed, int dpi)
{
    CMachine m;
    m.m_fPower = power;
    m.m_fMaxSpeed = maxSpeed;
    m.m_fSpotSize = 0.004f;
    m.m_nDpi = dpi;
    return m;
}

}  // namespace

TEST_F(Estimate, MachineFitKeepsTheBurnIntensity)
{
    const struct {
        const char* what;
        float power, maxSpeed;
        int machineDpi, imageDpi, maximizePower;
        float imageDpiExpected;
    } cases[] = {
        {"stronger laser, maximise power", 60.0f, 20.0f, 300, 0, 1, 300.0f},
        {"stronger laser, maximise speed", 60.0f, 20.0f, 300, 0, 0, 300.0f},
        {"weaker laser", 10.0f, 40.0f, 300, 0, 1, 300.0f},
        {"image resolution of the session", 45.0f, 20.0f, 600, 300, 1, 300.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc->m_params = LinearSet();
        const double before = m_doc->m_params.GetBurnIntensity();
        m_doc->m_machine = Machine(c.power, c.maxSpeed, c.machineDpi);
        m_doc->m_nDpiX = c.imageDpi;
        m_doc->m_bMaximizePower = c.maximizePower;
        m_doc->SyncMachineToParameters();
        const CParameterSet& p = m_doc->m_params;
        EXPECT_EQ(p.m_fLaserPower, c.power);
        EXPECT_EQ(p.m_fMaxSpeed, c.maxSpeed);
        EXPECT_EQ(p.m_fSpotSize, 0.004f);
        EXPECT_EQ(p.m_fMachineDpi, static_cast<float>(c.machineDpi));
        EXPECT_EQ(p.m_fImageDpi, c.imageDpiExpected);
        EXPECT_NEAR(p.GetBurnIntensity() / before, 1.0, 1e-4);
        EXPECT_LE(p.m_fPowerPercent, 100.0f);
        EXPECT_LE(p.m_fSpeedPercent, 100.0f);
    }
}

TEST_F(Estimate, ZeroIntensitySkipsTheRefit)
{
    const struct {
        const char* what;
        float setPower;       // laser power in the set before the fit
        float machinePower;
        float machineSpeed;
    } cases[] = {
        {"set without power", 0.0f, 40.0f, 20.0f},
        {"machine without power", 30.0f, 0.0f, 20.0f},
        {"machine without speed", 30.0f, 40.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CParameterSet s = LinearSet();
        s.m_fLaserPower = c.setPower;
        m_doc->m_params = s;
        m_doc->m_machine = Machine(c.machinePower, c.machineSpeed, 300);
        m_doc->m_nDpiX = 0;
        m_doc->SyncMachineToParameters();
        // The machine values arrive; the percentages stay as they were.
        EXPECT_EQ(m_doc->m_params.m_fLaserPower, c.machinePower);
        EXPECT_EQ(m_doc->m_params.m_fMaxSpeed, c.machineSpeed);
        EXPECT_EQ(m_doc->m_params.m_fPowerPercent, 40.0f);
        EXPECT_EQ(m_doc->m_params.m_fSpeedPercent, 50.0f);
    }
}

// The estimate belongs to the image it was computed for: a new image (or
// the photo at a new size) clears it to "not computed" until a Final
// Process computes it again; an image that fails to open leaves it.
TEST_F(Estimate, ANewImageClearsTheEstimateUntilItIsComputedForIt)
{
    m_doc->m_machine.m_nDpi = 100;          // the fit to a new image keeps 100 dpi
    EXPECT_FALSE(m_doc->m_bTimeEstimated);
    WriteEngraved(MiddleRow(0, 255));
    m_doc->EstimateEngravingTime();
    ASSERT_TRUE(m_doc->m_bTimeEstimated);
    ASSERT_EQ(m_doc->m_nVertMinutes, 2);

    // A photo that cannot be read: the session and its estimate stay.
    WriteAll(m_dir.File("broken.bmp"), {'B', 'M', 0, 0});
    EXPECT_FALSE(m_doc->OpenImage(m_dir.File("broken.bmp")));
    EXPECT_TRUE(m_doc->m_bTimeEstimated);
    EXPECT_EQ(m_doc->m_nVertMinutes, 2);

    // A new photo.
    WriteGray8(m_dir.File("next.bmp"), Image(64, 32, 128), 100);
    ASSERT_TRUE(m_doc->OpenImage(m_dir.File("next.bmp")));
    EXPECT_FALSE(m_doc->m_bTimeEstimated);
    EXPECT_EQ(m_doc->m_nHorzMinutes, 0);
    EXPECT_EQ(m_doc->m_dHorzSeconds, 0.0);
    EXPECT_EQ(m_doc->m_nVertMinutes, 0);
    EXPECT_EQ(m_doc->m_dVertSeconds, 0.0);

    // Computed for it (a Final Process writes the engravable file anew),
    // then the photo at another size.
    WriteEngraved(MiddleRow(0, 255));
    m_doc->EstimateEngravingTime();
    ASSERT_TRUE(m_doc->m_bTimeEstimated);
    m_doc->m_strImagePath = m_dir.File("next.bmp");
    ASSERT_TRUE(m_doc->ResizeImage(32, 16, 50));
    EXPECT_FALSE(m_doc->m_bTimeEstimated);
    EXPECT_EQ(m_doc->m_nVertMinutes, 0);

    // A clone takes the estimate with its state.
    WriteEngraved(MiddleRow(0, 255));
    m_doc->EstimateEngravingTime();
    CNVDoc clone(m_env);
    clone.CopySessionFrom(*m_doc);
    EXPECT_TRUE(clone.m_bTimeEstimated);
    m_doc->Reset();
    EXPECT_FALSE(m_doc->m_bTimeEstimated);
}
