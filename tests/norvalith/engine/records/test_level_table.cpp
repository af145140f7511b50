#include "CLevelTable.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

CLevelTable Curve(int black, int mid, int white)
{
    CLevelTable t;
    t.Reset();
    const std::int32_t levels[3] = {black, mid, white};
    t.BuildToneCurve(0, 255, levels);
    return t;
}

}  // namespace

TEST(ToneCurve, WorkedValues)
{
    struct Case { int black, mid, white; std::vector<std::pair<int, int>> entries; };
    const Case cases[] = {
        {0, 128, 255, {{0, 0}, {10, 10}, {64, 64}, {127, 127}, {128, 128}, {200, 200}, {255, 255}}},
        {10, 100, 240, {{0, 0}, {10, 0}, {20, 6}, {64, 40}, {100, 73}, {127, 102}, {128, 103},
                        {200, 195}, {230, 239}, {239, 253}, {240, 255}, {255, 255}}},
        {0, 64, 255, {{20, 2}, {64, 16}, {100, 39}, {127, 64}, {128, 65}, {200, 157}, {240, 226}}},
        {20, 200, 230, {{64, 114}, {100, 183}, {127, 221}, {128, 222}}},
    };
    for (const Case& c : cases) {
        CLevelTable t = Curve(c.black, c.mid, c.white);
        for (auto [x, y] : c.entries)
            EXPECT_EQ(t.m_anEntry[x], y) << c.black << "/" << c.mid << "/" << c.white << " at " << x;
    }
    // Clamped at the top: every entry from 200 up is 255 for 20/200/230.
    CLevelTable t = Curve(20, 200, 230);
    for (int x = 200; x < 256; ++x) EXPECT_EQ(t.m_anEntry[x], 255) << x;
}

TEST(ToneCurve, StraightLineAndBounds)
{
    // Mid exactly halfway: the straight line, halves rounded up. A slope of
    // 2.5 is exact in single precision, so every odd x lands on a half.
    CLevelTable t = Curve(0, 51, 102);
    for (int x = 0; x < 102; ++x) EXPECT_EQ(t.m_anEntry[x], (5 * x + 1) / 2) << x;
    for (int x = 102; x < 256; ++x) EXPECT_EQ(t.m_anEntry[x], 255);

    CLevelTable low = Curve(30, 100, 170);
    for (int x = 0; x < 30; ++x) EXPECT_EQ(low.m_anEntry[x], 0);
    for (int x = 170; x < 256; ++x) EXPECT_EQ(low.m_anEntry[x], 255);
    for (int x = 31; x < 256; ++x) EXPECT_GE(low.m_anEntry[x], low.m_anEntry[x - 1]);
}

TEST(ToneCurve, DegenerateLevelsStayInsideTheTable)
{
    // Black above white: below black gives 0, from white up 255, written last.
    CLevelTable t = Curve(150, 120, 100);
    for (int x = 0; x < 100; ++x) EXPECT_EQ(t.m_anEntry[x], 0);
    for (int x = 100; x < 256; ++x) EXPECT_EQ(t.m_anEntry[x], 255);

    // Black equal to white: a hard step, no division by zero.
    CLevelTable step = Curve(128, 128, 128);
    EXPECT_EQ(step.m_anEntry[127], 0);
    EXPECT_EQ(step.m_anEntry[128], 255);

    // Levels that are not computed yet (-1) or out of range are clamped.
    CLevelTable unset = Curve(-1, -1, -1);
    for (int x = 0; x < 256; ++x) EXPECT_EQ(unset.m_anEntry[x], 255);
    CLevelTable wide = Curve(-50, 128, 400);
    EXPECT_EQ(wide.m_anEntry[0], 0);
    EXPECT_EQ(wide.m_anEntry[128], 128);
    EXPECT_EQ(wide.m_anEntry[255], 255);

    // A sub-range leaves the rest of the table as it was.
    CLevelTable part;
    part.Reset();
    const std::int32_t levels[3] = {0, 64, 127};
    part.BuildToneCurve(0, 127, levels);
    EXPECT_EQ(part.m_anEntry[128], 0);
    EXPECT_EQ(part.m_anEntry[127], 127);
    const std::int32_t l2[3] = {0, 64, 127};
    part.BuildToneCurve(10, 999, l2);    // high bound clamped to the table
    EXPECT_EQ(part.m_anEntry[128], 255);
    EXPECT_EQ(part.m_anEntry[255], 255);
}

TEST(LevelTable, ResetAndCopy)
{
    CLevelTable t = Curve(10, 100, 240);
    CLevelTable copy(t);
    EXPECT_TRUE(copy == t);
    copy.Reset();
    for (int x = 0; x < 256; ++x) EXPECT_EQ(copy.m_anEntry[x], 0);
    EXPECT_FALSE(copy == t);
}
