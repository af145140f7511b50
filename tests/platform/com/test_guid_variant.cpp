// Class ids in text, and the coercion of late-bound arguments.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "CNvGuid.h"
#include "CNvVariant.h"

TEST(Guid, ParsesAndFormatsBracedIds)
{
    CNvGuid g;
    // Hex digits are accepted in lower case, while ToString writes them in upper case.
    ASSERT_TRUE(CNvGuid::Parse("{27d593d5-1811-4fdc-aa27-14667dab8820}", g));
    EXPECT_EQ(g.data1, 0x27D593D5u);
    EXPECT_EQ(g.data2, 0x1811u);
    EXPECT_EQ(g.data3, 0x4FDCu);
    // The last eight bytes keep the order of the text across the final dash: AA27 and then
    // 14667DAB8820, so the first byte is AA and the eighth is 20.
    EXPECT_EQ(g.data4[0], 0xAA);
    EXPECT_EQ(g.data4[7], 0x20);
    EXPECT_EQ(g.ToString(), "{27D593D5-1811-4FDC-AA27-14667DAB8820}");
    EXPECT_EQ(CNvGuid::FromString("{27D593D5-1811-4FDC-AA27-14667DAB8820}"), g);
    EXPECT_TRUE(CNvGuid().IsNull());
}

TEST(Guid, RejectsMalformedText)
{
    const char* bad[] = {
        "",
        "27D593D5-1811-4FDC-AA27-14667DAB8820",     // bare, not allowed here
        "{27D593D5-1811-4FDC-AA27-14667DAB882}",    // short
        "{27D593D5-1811-4FDC-AA27-14667DAB88200}",  // long
        "{27D593D5x1811-4FDC-AA27-14667DAB8820}",   // separator
        "{27D593D5-1811-4FDC-AA27-14667DAB882G}",   // digit
        "(27D593D5-1811-4FDC-AA27-14667DAB8820)",   // brackets
        "BUTTON",
    };
    for (const char* text : bad) {
        // Starts from a known id, so that a parser which stored some fields before it met the
        // error would be caught by the comparison below.
        CNvGuid g = CNvGuid::FromString("{11111111-2222-3333-4444-555555555555}");
        const CNvGuid before = g;
        EXPECT_FALSE(CNvGuid::Parse(text, g)) << text;
        EXPECT_EQ(g, before) << text;
    }
    CNvGuid g;
    // The third argument lets the braces be left out. The same bare text is refused above, where
    // that argument is not given.
    EXPECT_TRUE(CNvGuid::Parse("27D593D5-1811-4FDC-AA27-14667DAB8820", g, true));
}

// Runs a table of conversions that covers rounding, range and type. Reals going to an integer type
// round half to even, so 2.5 gives 2 and 3.5 gives 4. The range is checked against the target:
// 2147483648 is one more than an I4 can hold. Infinity has a float form and passes to R4, but
// 1e300 is finite and too large for one. An empty value or a scalar asked to become an array is a
// type mismatch, not an overflow.
TEST(Variant, CoercesScalarsLikeADispatchCall)
{
    struct Case {
        CNvVariant from;
        NvVarType to;
        NVHRESULT hr;
        double value;   // expected value when hr is NV_S_OK
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {CNvVariant(std::int32_t(7)), NvVarType::R8, NV_S_OK, 7},
        {CNvVariant(std::uint16_t(65535)), NvVarType::I4, NV_S_OK, 65535},
        {CNvVariant(2.5), NvVarType::I4, NV_S_OK, 2},        // half to even
        {CNvVariant(3.5), NvVarType::I4, NV_S_OK, 4},
        {CNvVariant(-2.5), NvVarType::I4, NV_S_OK, -2},
        {CNvVariant(127.5f), NvVarType::R8, NV_S_OK, 127.5},
        {CNvVariant(1e300), NvVarType::R4, NV_DISP_E_OVERFLOW, 0},
        {CNvVariant(inf), NvVarType::R4, NV_S_OK, inf},
        {CNvVariant(2147483648.0), NvVarType::I4, NV_DISP_E_OVERFLOW, 0},
        {CNvVariant(std::nan("")), NvVarType::I4, NV_DISP_E_OVERFLOW, 0},
        {CNvVariant(inf), NvVarType::UI2, NV_DISP_E_OVERFLOW, 0},
        {CNvVariant(std::int32_t(-1)), NvVarType::UI2, NV_DISP_E_OVERFLOW, 0},
        {CNvVariant(std::int32_t(-1)), NvVarType::UI4, NV_DISP_E_OVERFLOW, 0},
        {CNvVariant(std::uint32_t(4000000000u)), NvVarType::I4, NV_DISP_E_OVERFLOW, 0},
        {CNvVariant(std::int32_t(40000)), NvVarType::I2, NV_DISP_E_OVERFLOW, 0},
        {CNvVariant(), NvVarType::I4, NV_DISP_E_TYPEMISMATCH, 0},
        {CNvVariant(std::int32_t(1)), NvVarType::ArrayUI4, NV_DISP_E_TYPEMISMATCH, 0},
    };
    for (const Case& c : cases) {
        CNvVariant out;
        EXPECT_EQ(c.from.ChangeType(c.to, out), c.hr) << NvVarTypeName(c.from.Type()) << " -> "
                                                      << NvVarTypeName(c.to);
        // After a failure only the code is checked; the content of out is not part of this test.
        if (c.hr != NV_S_OK) continue;
        EXPECT_EQ(out.Type(), c.to);
        // RealValue serves the two floating types and IntValue the integer ones. A double holds
        // each 32-bit integer exactly, so the comparison needs no tolerance.
        const double got = (c.to == NvVarType::R4 || c.to == NvVarType::R8)
                               ? out.RealValue()
                               : static_cast<double>(out.IntValue());
        EXPECT_EQ(got, c.value);
    }
}

TEST(Variant, ArraysKeepTheirElementTypeAndCount)
{
    const unsigned int counts[3] = {1, 2, 3};
    const CNvVariant a = CNvVariant::Array(counts, 3);
    EXPECT_EQ(a.Type(), NvVarType::ArrayUI4);
    // Compares addresses, not elements: the variant points at the caller's buffer, which must
    // therefore outlive it.
    EXPECT_EQ(a.ArrayAs<unsigned int>(), counts);
    EXPECT_EQ(a.ArrayCount(), 3u);

    CNvVariant out;
    EXPECT_EQ(a.ChangeType(NvVarType::ArrayUI4, out), NV_S_OK);
    EXPECT_EQ(out, a);
    // An unsigned array is not a signed one, nor a number.
    EXPECT_EQ(a.ChangeType(NvVarType::ArrayI4, out), NV_DISP_E_TYPEMISMATCH);
    EXPECT_EQ(a.ChangeType(NvVarType::R8, out), NV_DISP_E_TYPEMISMATCH);

    // A typed null array has no elements.
    const CNvVariant n = CNvVariant::Array(static_cast<const double*>(nullptr), 256);
    // The element type is kept although the pointer is null, but the count of 256 given with it is
    // dropped to 0, so a loop over ArrayCount never reads through the null pointer.
    EXPECT_EQ(n.Type(), NvVarType::ArrayR8);
    EXPECT_EQ(n.ArrayData(), nullptr);
    EXPECT_EQ(n.ArrayCount(), 0u);
}
