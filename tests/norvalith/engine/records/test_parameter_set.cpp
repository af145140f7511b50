#include "CParameterSet.h"
#include "ParameterSetFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

TEST(ParameterSet, ByteLayoutFollowsTheRecord)
{
    CParameterSet s;
    s.m_nThreshold = 0x11223344;
    s.m_fMachineDpi = 600.0f;
    s.m_rgbBurnColor[2] = 0xAB;
    s.m_fReserved440 = -1.0f;
    std::uint8_t b[CParameterSet::kSize];
    s.ToBytes(b);
    EXPECT_EQ(b[64], 0x44);
    EXPECT_EQ(b[67], 0x11);
    float f;
    std::memcpy(&f, b + 68, 4);
    EXPECT_EQ(f, 600.0f);
    EXPECT_EQ(b[202], 0xAB);
    std::memcpy(&f, b + 440, 4);
    EXPECT_EQ(f, -1.0f);

    CParameterSet back;
    back.FromBytes(b);
    EXPECT_EQ(back, s);
}

TEST(ParameterSet, EqualityIgnoresOnlyThePadding)
{
    CParameterSet a = FilledSet(1), b = FilledSet(1);
    b.m_byPadding230[0] = 99;
    EXPECT_TRUE(a == b);

    // Changing any single byte other than the padding makes the sets unequal.
    std::uint8_t bytes[CParameterSet::kSize];
    for (std::size_t off = 0; off < CParameterSet::kSize; ++off) {
        if (off == 230 || off == 231) continue;
        a.ToBytes(bytes);
        bytes[off] ^= 0x01;
        CParameterSet c;
        c.FromBytes(bytes);
        EXPECT_TRUE(a != c) << "offset " << off;
    }
}

TEST(ParameterSet, AutoLevels)
{
    std::uint32_t h[256] = {};
    h[40] = 1000;
    CParameterSet s;
    s.SetAutoLevels(0.01f, 0.99f, h, 256);
    EXPECT_EQ(s.m_nBlack, 40);
    EXPECT_EQ(s.m_nWhite, 40);
    EXPECT_EQ(s.m_nMid, 40);

    std::uint32_t zero[256] = {};
    s.SetAutoLevels(0.01f, 0.99f, zero, 256);
    EXPECT_EQ(s.m_nBlack, 0);
    EXPECT_EQ(s.m_nWhite, 255);
    EXPECT_EQ(s.m_nMid, 128);

    // 100 pixels per level: 1 % of 25600 is 256, reached at level 2; the
    // top 1 % (256 pixels) spills into level 253.
    std::uint32_t flat[256];
    for (auto& v : flat) v = 100;
    s.SetAutoLevels(0.01f, 0.99f, flat, 256);
    EXPECT_EQ(s.m_nBlack, 2);
    EXPECT_EQ(s.m_nWhite, 253);
    EXPECT_EQ(s.m_nMid, 128);

    // No bins at all: defined levels, no read before the array.
    s.SetAutoLevels(0.01f, 0.99f, flat, 0);
    EXPECT_EQ(s.m_nBlack, 0);
    EXPECT_EQ(s.m_nWhite, 0);
}

TEST(ParameterSet, GammaAndMidConversions)
{
    CParameterSet s;
    s.m_fGamma = 1.0f;
    s.m_nBlack = 10;
    s.m_nWhite = 200;
    s.SetMidFromGamma();
    EXPECT_EQ(s.m_nMid, 105);
    EXPECT_DOUBLE_EQ(GammaFromMidpoint(10, 105, 200), 1.0);

    // Gamma 2 lifts the mid by (105 - 10) x log10(2) = 28.6 levels.
    EXPECT_EQ(MidpointFromGamma(2.0f, 10, 200), 133);
    EXPECT_EQ(MidpointFromGamma(0.5f, 10, 200), 76);
    // Round trip may move by a level, by design of the two midpoints.
    EXPECT_NEAR(MidpointFromGamma(static_cast<float>(GammaFromMidpoint(0, 100, 255)), 0, 255), 100, 1);

    // Gamma values that have no logarithm give the plain midpoint.
    const float bad[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float g : bad) EXPECT_EQ(MidpointFromGamma(g, 10, 200), 105) << g;
    // Black equal to white: no interval, gamma 1 instead of a division by zero.
    EXPECT_DOUBLE_EQ(GammaFromMidpoint(50, 50, 50), 1.0);
}

TEST(ParameterSet, CalibrationInterpolation)
{
    CParameterSet s;
    s.m_fCalibBase = 2.0f;
    s.m_fCalibScale = 500.0f;
    s.m_fCalibDivisorA = 1.0f;
    s.m_fCalibDivisorB = 1.0f;
    float f = 0;
    for (int count : {0, 1, 2}) {
        s.m_nCalibCount = count;
        s.InterpolateCalibration(0.5f, f);
        EXPECT_EQ(f, 2.0f) << count;
    }
    // Pairs (a, b): X = a, Y = b / a x base.
    s.m_nCalibCount = 5;
    s.m_fCalibPairs[0] = 1.0f; s.m_fCalibPairs[1] = 1.0f;   // X 1, Y 2
    s.m_fCalibPairs[2] = 3.0f; s.m_fCalibPairs[3] = 6.0f;   // X 3, Y 4
    struct Case { float x, f; };
    const Case cases[] = {{0.5f, 2.0f}, {1.0f, 2.0f}, {2.0f, 3.0f}, {2.5f, 3.5f}, {3.0f, 4.0f}, {9.0f, 4.0f}};
    for (const Case& c : cases) {
        s.InterpolateCalibration(c.x, f);
        EXPECT_FLOAT_EQ(f, c.f) << c.x;
    }
    // Counts beyond the table are limited to its five pairs.
    s.m_nCalibCount = 1000;
    for (int i = 2; i < 5; ++i) {
        s.m_fCalibPairs[2 * i] = 3.0f + i;
        s.m_fCalibPairs[2 * i + 1] = 2.0f * (3.0f + i);
    }
    s.InterpolateCalibration(100.0f, f);
    EXPECT_FLOAT_EQ(f, 4.0f);

    // An intensity that is not a number (no power at no speed) takes the
    // first pair's factor, with one pair or several; nothing past the pairs
    // is read.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int count : {3, 4, 5, 1000}) {
        s.m_nCalibCount = count;
        f = -1.0f;
        s.InterpolateCalibration(nan, f);
        EXPECT_FLOAT_EQ(f, 2.0f) << count;
    }
    // One pair: its factor on either side of it.
    s.m_nCalibCount = 3;
    for (float x : {0.5f, 1.0f, 7.0f}) {
        s.InterpolateCalibration(x, f);
        EXPECT_FLOAT_EQ(f, 2.0f) << x;
    }
}

TEST(ParameterSet, BurnIntensity)
{
    CParameterSet s;
    s.m_fLaserPower = 50.0f;
    s.m_fPowerPercent = 50.0f;
    s.m_fMaxSpeed = 10.0f;
    s.m_fSpeedPercent = 25.0f;
    s.m_fMachineDpi = 600.0f;
    s.m_fImageDpi = 300.0f;
    s.m_nCalibCount = 1;
    s.m_fCalibBase = 1.5f;
    // x = 2500 / (250 x 500) = 0.02; result = 2 x 0.02 x 1.5
    EXPECT_NEAR(s.GetBurnIntensity(), 0.06, 1e-8);
}

TEST(ParameterSet, ScalePowerSpeed)
{
    struct Case { float power, speed, factor; bool preferPower; float newPower, newSpeed; };
    const Case cases[] = {
        {50, 80, 1.0f, false, 50, 80},     {100, 80, 1.0f, false, 100, 80},
        {100, 80, 0.5f, false, 62.5f, 100}, {50, 80, 1.0f, true, 62.5f, 100},
        {100, 80, 1.0f, true, 100, 80},    {40, 50, 2.0f, false, 80, 50},
        {40, 50, 4.0f, false, 100, 31.25f},
    };
    for (const Case& c : cases) {
        CParameterSet s;
        s.m_fPowerPercent = c.power;
        s.m_fSpeedPercent = c.speed;
        s.ScalePowerSpeed(c.factor, c.preferPower);
        EXPECT_FLOAT_EQ(s.m_fPowerPercent, c.newPower) << c.power << "/" << c.speed << " x" << c.factor;
        EXPECT_FLOAT_EQ(s.m_fSpeedPercent, c.newSpeed) << c.power << "/" << c.speed << " x" << c.factor;
    }
}

TEST(ParameterSet, EdgeStepCheck)
{
    struct Case { int extent, strength, on, expected; };
    const Case cases[] = {{0, 50, 1, 0}, {50, 0, 1, 0}, {1, 50, 1, 1}, {100, -100, 1, 1},
                          {0, 0, 1, 0},  {50, 50, 0, 0}};
    for (const Case& c : cases) {
        CParameterSet s;
        s.m_nExtent = c.extent;
        s.m_nStrength = c.strength;
        s.m_bEnhanceEdges = c.on;
        s.CheckEdgeStep();
        EXPECT_EQ(s.m_bEnhanceEdges, c.expected) << c.extent << "," << c.strength;
    }
}

TEST(ParameterSet, Base64RoundTrip)
{
    CParameterSet s = FilledSet(3);
    std::string text = s.ToBase64();
    EXPECT_EQ(text.size(), 592u);

    CParameterSet back = FilledSet(7);
    ASSERT_TRUE(back.FromBase64(text));
    std::uint8_t a[CParameterSet::kSize], b[CParameterSet::kSize];
    s.m_nBlack = s.m_nMid = s.m_nWhite = -1;
    s.ToBytes(a);
    back.ToBytes(b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);

    // With line breaks inserted, as a hand-edited database might hold it.
    std::string wrapped = text.substr(0, 100) + "\r\n  " + text.substr(100);
    CParameterSet again;
    ASSERT_TRUE(again.FromBase64(wrapped));
    EXPECT_EQ(again, back);

    // Wrapped at 76 with CR LF and a stray character at the end, as a
    // database edited by hand or by another tool may hold it: the leniently
    // decoded text still gives the record byte for byte.
    std::string lines;
    for (std::size_t at = 0; at < text.size(); at += 76) lines += text.substr(at, 76) + "\r\n";
    CParameterSet fromLines;
    ASSERT_TRUE(fromLines.FromBase64(lines + "*"));
    EXPECT_EQ(fromLines, back);
    // A stray character inside the text is decoded, not refused: the
    // groups before it are unchanged.
    CParameterSet stray;
    ASSERT_TRUE(stray.FromBase64(text.substr(0, 100) + "*" + text.substr(100)));
    EXPECT_EQ(stray.m_fGamma, back.m_fGamma);
    EXPECT_EQ(stray.m_nExtent, back.m_nExtent);
}

TEST(ParameterSet, Base64ThatCannotGiveAWholeRecordIsRefusedAndChangesNothing)
{
    const CParameterSet original = FilledSet(5);
    const std::string good = original.ToBase64();
    // 588 characters give 441 bytes; white space does not count; a short
    // well-formed text gives fewer than 444 bytes as well.
    const std::string bad[] = {"", "   ", "\r\n", good.substr(0, 588), good.substr(0, 580) + std::string(20, ' '),
                               "AACAPw==", "===="};
    for (const std::string& text : bad) {
        CParameterSet s = original;
        EXPECT_FALSE(s.FromBase64(text)) << text.size();
        std::uint8_t a[CParameterSet::kSize], b[CParameterSet::kSize];
        s.ToBytes(a);
        original.ToBytes(b);
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    }
    // 589 characters already make a last group: 444 bytes, taken.
    CParameterSet s = FilledSet(2);
    EXPECT_TRUE(s.FromBase64(good.substr(0, 589)));
}
