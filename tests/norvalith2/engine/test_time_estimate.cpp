#include "CImageSlotStore.h"
#include "MachineRecord.h"
#include "Nv2BmpFixtures.h"
#include "Nv2TimeEstimate.h"

#include <gtest/gtest.h>

#include <functional>

using namespace nv2;

namespace {

// An engraved image opened from bytes: pixel (x, r) burns where burn(x, r)
// (byte 0, positive polarity), else 255.
struct Engraved {
    CImageSlotStore store {CProgramFolders("/nonexistent/", "/nonexistent/")};
    std::int16_t slot = 0, file = 0;
    int width, height;

    Engraved(int w, int h, const std::function<bool(int, int)>& burn) : width(w), height(h)
    {
        BmpSpec spec;
        spec.width = w;
        spec.height = h;
        std::int16_t status = 0;
        store.OpenImageBytes(slot, MakeBmp(spec, [&](int r, int j) { return j <= w && burn(j, r) ? 0 : 255; }), status);
        EXPECT_EQ(status, kImageDone);
        file = store.Slot(slot).FileNumber;
    }

    EstimateTimes Estimate(int imageDpi, float engraverDpi, float speedPercent, float maxSpeed, float turn)
    {
        MachineRecord machine;
        machine.MaxSpeed = maxSpeed;
        machine.TurnTime = turn;
        EstimateTimes t;
        EstimateEngravingTime(store, file, width, height, 0, imageDpi, engraverDpi, speedPercent, machine, t);
        return t;
    }
};

float Seconds(std::int32_t minutes, float seconds) { return minutes * 60.0f + seconds; }

}  // namespace

TEST(TimeEstimate, NoBurnAndAllBurnFormulas)
{
    // turn 0.5 s, 2 dpi, speed 50 % of 8 in/s = 4 in/s.
    Engraved blank(7, 5, [](int, int) { return false; });
    EstimateTimes t = blank.Estimate(2, 4, 50, 8, 0.5f);
    ASSERT_TRUE(t.Valid);
    // One blank run each: turn + (lines - 1) / dpi / speed.
    EXPECT_FLOAT_EQ(Seconds(t.HorzMinutes, t.HorzSeconds), 0.5f + 4.0f / 2 / 4);
    EXPECT_FLOAT_EQ(Seconds(t.VertMinutes, t.VertSeconds), 0.5f + 6.0f / 2 / 4);

    // Everything burns: (E / I)(turn x lines + (length - 1) x lines / dpi / speed).
    Engraved full(7, 5, [](int, int) { return true; });
    t = full.Estimate(2, 4, 50, 8, 0.5f);
    EXPECT_FLOAT_EQ(Seconds(t.HorzMinutes, t.HorzSeconds), 2.0f * (0.5f * 5 + 6.0f * 5 / 2 / 4));
    EXPECT_FLOAT_EQ(Seconds(t.VertMinutes, t.VertSeconds), 2.0f * (0.5f * 7 + 4.0f * 7 / 2 / 4));
}

TEST(TimeEstimate, GroupsBlankRunsAndSpans)
{
    // 1 dpi, 1 in/s, no turn time: the time is the travel in pixels.
    // 17 burned rows: 16 spanning columns 1..10, then one at column 5 alone:
    // a group of 16 and a group of 1, 16 x 9 + 0 (one group would be 17 x 9).
    Engraved groups(10, 17, [](int x, int r) { return r <= 16 || x == 5; });
    EstimateTimes t = groups.Estimate(1, 1, 100, 1, 0);
    EXPECT_EQ(t.HorzMinutes, 2);
    EXPECT_FLOAT_EQ(t.HorzSeconds, 24.0f);

    // One pixel per row in the same column: no travel; blank rows between
    // two burned blocks: one run, their count in blank lines.
    Engraved column(6, 9, [](int x, int r) { return x == 4 && (r <= 3 || r >= 7); });
    t = column.Estimate(1, 1, 100, 1, 2.0f);
    // Burned 6 lines (2 s each), travel 0; one run of 3 blank lines (7 - 4) plus its turn.
    EXPECT_FLOAT_EQ(Seconds(t.HorzMinutes, t.HorzSeconds), 6 * 2.0f + 3 + 2.0f);

    // Lines wider than 20000 pixels span right.
    Engraved wide(20005, 1, [](int x, int) { return x >= 20001 && x <= 20003; });
    t = wide.Estimate(1, 1, 100, 1, 0);
    EXPECT_FLOAT_EQ(Seconds(t.HorzMinutes, t.HorzSeconds), 2.0f);
}

TEST(TimeEstimate, MinutesAndSeconds)
{
    std::int32_t m = 0;
    float s = 0;
    SplitMinutes(119.99f, m, s);
    EXPECT_EQ(m, 1);
    EXPECT_NEAR(s, 59.99f, 1e-4);
    SplitMinutes(120.0f, m, s);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 0.0f);
    SplitMinutes(0.5f, m, s);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0.5f);
}

TEST(TimeEstimate, NoSpeedOrResolutionIsNotAvailable)
{
    Engraved image(4, 4, [](int x, int) { return x == 2; });
    EXPECT_FALSE(image.Estimate(0, 300, 50, 40, 0.1f).Valid);     // no image resolution
    EXPECT_FALSE(image.Estimate(300, 300, 0, 40, 0.1f).Valid);    // speed 0 %
    EXPECT_FALSE(image.Estimate(300, 300, 50, 0, 0.1f).Valid);    // no maximum speed
    EXPECT_TRUE(image.Estimate(300, 300, 50, 40, 0.1f).Valid);
    EXPECT_STREQ(kEstimateNotAvailable, "n/a");
}
