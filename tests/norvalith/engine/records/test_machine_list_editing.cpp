/*
 * Edits a machine's lists of watts, spot sizes and resolutions in memory, turns texts into values,
 * and reads a database's version. The list cases begin with a machine filled by the Set calls, or
 * an empty one, change a list by number or by text and compare it whole, so order counts as well
 * as content. No list case touches a file; only the version case writes one, in a temporary
 * folder.
 */
#include "CMachine.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// The vectors end with this call while the tests go on reading the lists, so the machine it
// returns must hold its own copies.
CMachine WithLists(std::vector<float> watts, std::vector<float> spots, std::vector<int> dpis)
{
    CMachine m;
    m.SetWatts(watts.data(), static_cast<int>(watts.size()));
    m.SetSpotSizes(spots.data(), static_cast<int>(spots.size()));
    m.SetResolutions(dpis.data(), static_cast<int>(dpis.size()));
    return m;
}

}  // namespace

TEST(MachineListEditing, AddsUnlessTheListHoldsTheValue)
{
    CMachine m = WithLists({40.0f, 50.0f}, {0.0030001f}, {100, 1000});
    m.AddSpotSize(0.003f);              // same "%2.6f" text as 0.0030001
    EXPECT_EQ(m.GetSpotSizes(), (std::vector<float>{0.0030001f}));
    m.AddSpotSize(0.0031f);
    EXPECT_EQ(m.GetSpotSizes(), (std::vector<float>{0.0030001f, 0.0031f}));
    m.AddWatt(40.0f);                   // exactly equal
    m.AddWatt(45.0f);                   // appended at the end until sorted
    EXPECT_EQ(m.GetWatts(), (std::vector<float>{40.0f, 50.0f, 45.0f}));
    m.SortWatts();
    EXPECT_EQ(m.GetWatts(), (std::vector<float>{40.0f, 45.0f, 50.0f}));
    m.AddResolution(1000);
    m.AddResolution(300);
    EXPECT_EQ(m.GetResolutions(), (std::vector<int>{100, 1000, 300}));
    // Resolutions sort as numbers: as texts, "1000" would stand before "300".
    m.SortResolutions();
    EXPECT_EQ(m.GetResolutions(), (std::vector<int>{100, 300, 1000}));
    EXPECT_EQ(m.m_nResolutionCount, 3);

    CMachine empty;
    empty.AddWatt(25.0f);
    EXPECT_EQ(empty.m_nWattCount, 1);
    ASSERT_TRUE(empty.m_pWatts);
    EXPECT_EQ(empty.m_pWatts[0], 25.0f);
}

TEST(MachineListEditing, TextsThatAreNoPositiveNumberAddNothing)
{
    // Zero or negative values would reach the burn model and the time
    // estimate as divisors; texts that are no number used to add 0.
    const char* refused[] = {"", "   ", "abc", "0", "-5", "12abc", "nan", "inf", "-inf", "1e-60", "1e99"};
    // Adding needs the whole text to be a number, so "12abc" fails. "1e-60" and "1e99" are
    // well-formed, but as floats they become 0 and infinity, which the rule refuses too.
    for (const char* text : refused) {
        CMachine m = WithLists({40.0f}, {0.005f}, {500});
        EXPECT_FALSE(m.AddWatt(text)) << text;
        EXPECT_FALSE(m.AddSpotSize(text)) << text;
        EXPECT_FALSE(m.AddResolution(text)) << text;
        EXPECT_EQ(m.GetWatts(), (std::vector<float>{40.0f})) << text;
        EXPECT_EQ(m.GetSpotSizes(), (std::vector<float>{0.005f})) << text;
        EXPECT_EQ(m.GetResolutions(), (std::vector<int>{500})) << text;
    }
    CMachine m;
    EXPECT_FALSE(m.AddResolution("300.5"));   // a resolution is a whole number
    EXPECT_TRUE(m.AddResolution(" 600 "));
    EXPECT_TRUE(m.AddResolution("600"));      // usable, already held
    EXPECT_TRUE(m.AddWatt(" 45.5 "));
    EXPECT_TRUE(m.AddSpotSize("0.008"));
    // The overloads that take numbers keep the same rule. NaN equals nothing, itself included, so
    // a check for an equal entry alone would let it in.
    m.AddResolution(-300);
    m.AddWatt(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m.GetResolutions(), (std::vector<int>{600}));
    EXPECT_EQ(m.GetWatts(), (std::vector<float>{45.5f}));
    EXPECT_EQ(m.GetSpotSizes(), (std::vector<float>{0.008f}));
}

TEST(MachineListEditing, RemovesEveryEqualEntry)
{
    CMachine m = WithLists({40.0f, 40.4f, 40.0f}, {0.003f, 0.0030001f, 0.005f}, {100, 300, 100});
    m.RemoveWatt("40");                 // a "%1.0f" item of 40.4 would not match it
    EXPECT_EQ(m.GetWatts(), (std::vector<float>{40.4f}));
    m.RemoveWatt(40.0f);
    EXPECT_EQ(m.GetWatts(), (std::vector<float>{40.4f}));
    m.RemoveSpotSize("0.0030");         // both entries print as 0.003000
    EXPECT_EQ(m.GetSpotSizes(), (std::vector<float>{0.005f}));
    m.RemoveResolution("100");
    EXPECT_EQ(m.GetResolutions(), (std::vector<int>{300}));
    // Removing the last entry leaves a count of 0 and a null array, a state the next removal must
    // accept.
    m.RemoveResolution(300);
    EXPECT_EQ(m.m_nResolutionCount, 0);
    EXPECT_FALSE(m.m_pResolutions);
    m.RemoveResolution(300);            // on an empty list
    EXPECT_EQ(m.m_nResolutionCount, 0);
}

TEST(MachineListEditing, ValuesFromTexts)
{
    CMachine m;
    // Unlike the Add calls, this takes the number a text begins with and drops the rest, so
    // "500dpi" gives 500 and "abc" gives 0.
    m.SetValuesFromText("25", " 80.5 mph", "abc", "0.005", "500dpi");
    EXPECT_EQ(m.m_fPower, 25.0f);
    EXPECT_EQ(m.m_fMaxSpeed, 80.5f);
    EXPECT_EQ(m.m_fTurnTime, 0.0f);
    EXPECT_EQ(m.m_fSpotSize, 0.005f);
    EXPECT_EQ(m.m_nDpi, 500);
    // Nothing is refused here: "1e300" becomes infinity as a float, -2 stays negative, and the
    // resolution stops at the largest int, 2147483647.
    m.SetValuesFromText("1e300", "-2", "0.05", "", "99999999999");
    EXPECT_TRUE(std::isinf(m.m_fPower));
    EXPECT_EQ(m.m_fMaxSpeed, -2.0f);
    EXPECT_EQ(m.m_fSpotSize, 0.0f);
    EXPECT_EQ(m.m_nDpi, 2147483647);
}

TEST(MachineListEditing, FileVersion)
{
    CTempDir dir;
    const std::string path = dir.File("nv.mch");
    // Only VERSION on the NORVALITH-MACHINES element counts, with the white space round it cut
    // off; an element of another name before it is passed over.
    struct Case {
        const char* text;
        const char* version;
    } cases[] = {
        {"<!-- c --><NORVALITH-MACHINES VERSION=\"  3.1 \t\"><MACHINE /></NORVALITH-MACHINES>", "3.1"},
        {"<OTHER VERSION=\"1\" /><NORVALITH-MACHINES VERSION=\"2\" />", "2"},
        {"<NORVALITH-MACHINES />", ""},
        {"<NORVALITH-MATERIALS VERSION=\"4\" />", ""},
        {"<NORVALITH-MACHINES VERSION=\"5\">", ""},     // does not parse
    };
    for (const Case& c : cases) {
        WriteText(path, c.text);
        EXPECT_EQ(CMachine(path).GetFileVersion(), c.version) << c.text;
    }
    EXPECT_EQ(CMachine(dir.File("missing.mch")).GetFileVersion(), "");
    EXPECT_EQ(CMachine().GetFileVersion(), "");
}
