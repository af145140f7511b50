/*
 * Pins down the numeric helpers by tables of cases: conversion to int, storage in single
 * precision, clamping to a byte and wrapping into 1..n.
 */
#include "Nv2Numbers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace nv2;

TEST(Numbers, RoundFixIntAndSinglePrecision)
{
    struct Case { double v; int round, fix, floor; };
    // Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. Negative values tell Fix from
    // Int: -1.7 is cut to -1 but floored to -2.
    const Case cases[] = {
        {2.5, 2, 2, 2},     {3.5, 4, 3, 3},     {-2.5, -2, -2, -3}, {-0.5, 0, 0, -1},
        {12.5, 12, 12, 12}, {13.5, 14, 13, 13}, {0.49, 0, 0, 0},    {-1.7, -2, -1, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Round(c.v), c.round) << c.v;
        EXPECT_EQ(Fix(c.v), c.fix) << c.v;
        EXPECT_EQ(Int(c.v), c.floor) << c.v;
    }
    // Saturation instead of an undefined conversion.
    EXPECT_EQ(Round(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(Int(1e300), std::numeric_limits<int>::max());
    // Single precision when a value is stored: 0.01 is a little below 0.01.
    EXPECT_LT(static_cast<double>(F32(0.01)), 0.01);
    EXPECT_EQ(F32(0.01), 0.01f);
    // Bytes: clamp, then halves to even; NaN gives 0.
    EXPECT_EQ(ClampRoundByte(254.5), 254);
    // Rounding first would give 256, which no byte holds.
    EXPECT_EQ(ClampRoundByte(255.5), 255);
    EXPECT_EQ(ClampRoundByte(-3.0), 0);
    EXPECT_EQ(ClampRoundByte(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Numbers, OneBasedWrap)
{
    struct Case { long long r; int n, expected; };
    // 600 less two turns of 256 is 88. Zero maps to n: a bare (r - 1) % n + 1 would give 0 there,
    // as C++ remainders keep the sign.
    const Case cases[] = {{1, 256, 1}, {256, 256, 256}, {257, 256, 1}, {600, 256, 88}, {0, 5, 5}, {-4, 5, 1}};
    for (const Case& c : cases) EXPECT_EQ(Wrap1(c.r, c.n), c.expected) << c.r;
}
