/*
 * These tests pin down how numbers become text and text becomes numbers. Values run through
 * FormatNumber with digit patterns, through FormatGeneral, Str and PrintNumberText without one,
 * and back through Val; CInt and CLng are checked for rounding to whole numbers. FormatNumber
 * rounds halves away from zero, while CInt and CLng round them to the even neighbour.
 */
#include "FormsNumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FormsNumberText, DigitPatterns)
{
    struct Case { const char* pattern; double value; const char* text; };
    // A # place shows a digit only when there is one, a 0 place always does: 0 under ## gives an
    // empty text, 5 under 00 gives 05. Sections after a semicolon serve negatives and then zero,
    // so -5 under 0;(0) loses its sign to the brackets.
    const Case cases[] = {
        {"##0", 7.6, "8"},
        {"##0", 2.5, "3"},             // halves away from zero
        {"##0", 0.4, "0"},
        {"##0", -0.4, "0"},            // no sign on a value that rounds to zero
        {"##0", 12345, "12345"},       // more digits than places
        {".000", 0.005, ".005"},
        {".000", 1.2345, "1.235"},     // 1.2345 reads as 1.2345, so the half rounds up
        {"##", 0, ""},
        {"##", 0.6, "1"},
        {"0.0###", 0.0625, "0.0625"},
        {"0.0###", 0.1, "0.1"},
        {"0.0###", 3, "3.0"},
        {"###0", 300, "300"},
        {"####0", 7, "7"},
        {"#0.0#", 12.345, "12.35"},
        {"#0.0#", 1, "1.0"},
        {"#0.0#", 0.5, "0.5"},
        {"#0.00", 1.005, "1.01"},      // decimal digits, not the binary value, are rounded
        {"##0.00", -3.14159, "-3.14"},
        {"#.00", 0.5, ".50"},
        {"#.000#", 0.25, ".250"},
        {"###0.0", 1234.56, "1234.6"},
        {"#####0.0", 123456789.05, "123456789.1"},
        {"00", 5, "05"},
        {"#,##0", 1234567, "1,234,567"},
        {"##0%", 0.256, "26%"},
        {"0;(0)", -5, "(5)"},
        {"0;(0);\"zero\"", 0, "zero"},
        {"\"$\"0.00", 2.5, "$2.50"},
        {"0.00", 1e20, "100000000000000000000.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " of " + std::to_string(c.value));
        EXPECT_EQ(FormatNumber(c.value, c.pattern), c.text);
    }
}

TEST(FormsNumberText, SinglesAreRoundedAsTheirText)
{
    // 0.0025f is 0.0024999999... in binary but reads 0.0025 in 7 digits.
    EXPECT_EQ(FormatNumber(0.0025f, ".000"), ".003");
    EXPECT_EQ(FormatNumber(0.0025, ".000"), ".003");
    // 2.675f is stored slightly below 2.675, so rounding the binary value would give 2.67.
    EXPECT_EQ(FormatNumber(2.675f, "0.00"), "2.68");
    EXPECT_EQ(FormatNumber(40.0f, "##0"), "40");
    EXPECT_EQ(FormatNumber(500, "###0"), "500");
}

TEST(FormsNumberText, GeneralNumbersStrAndBareNumbers)
{
    EXPECT_EQ(FormatGeneral(0.005f), "0.005");
    EXPECT_EQ(FormatGeneral(0.1f), "0.1");
    EXPECT_EQ(FormatGeneral(40.0f), "40");
    // Fifteen significant digits are the limit for a double.
    EXPECT_EQ(FormatGeneral(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(FormatGeneral(1e16), "1E+16");
    EXPECT_EQ(FormatGeneral(0.0), "0");
    // Str keeps the sign's place as a blank for values that are not negative; PrintNumberText adds
    // one more blank behind.
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(0), " 0");
    EXPECT_EQ(Str(-1.5), "-1.5");
    EXPECT_EQ(Str(2.5f), " 2.5");
    EXPECT_EQ(PrintNumberText(1024), " 1024 ");
    EXPECT_EQ(PrintNumberText(-2), "-2 ");
    EXPECT_EQ(PrintNumberText(0.5f), " 0.5 ");
}

TEST(FormsNumberText, ValReadsTheLeadingNumber)
{
    struct Case { const char* text; double value; };
    // Blanks, tabs and line ends are skipped, even between digits. Hex of up to four digits is a
    // signed 16-bit value, so &hFFFF is -1 while &H10000 is 65536. An exponent without digits is
    // dropped, and an overflowing number gives 0.
    const Case cases[] = {
        {"abc", 0}, {"", 0}, {"12abc", 12}, {" 1 2", 12}, {"\t7\n", 7}, {"-3.5e2x", -350},
        {"1e", 1}, {"2E+3", 2000}, {"1.5D1", 15}, {".5", 0.5}, {"+7", 7}, {"1.2.3", 1.2},
        {"&HFF", 255}, {"&hFFFF", -1}, {"&H10000", 65536}, {"&O17", 15}, {"-", 0}, {"1e400", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(Val(c.text), c.value);
    }
}

TEST(FormsNumberText, CIntRoundsHalvesToEvenAndSaturates)
{
    struct Case { double v; int i; };
    // 32767.5 would round to the even 32768, which is past the 16-bit range, so it stops at 32767.
    const Case cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {1.4999, 1}, {0.5, 0}, {-1.5, -2},
                          {40000, 32767}, {-40000, -32768}, {32767.5, 32767}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(CInt(c.v), c.i);
    }
    EXPECT_EQ(CInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(CLng(2.5), 2);
    EXPECT_EQ(CLng(100000.5), 100000);
}
