/*
 * Checks how CParameterSet reads and writes parameter files: the .nvp form that ExportFile writes,
 * a 9-byte signature followed by the 444-byte record, and the version-2 .prm form, which is
 * converted field by field. The files are made in a CTempDir, apart from one kept in the fuzz
 * corpus, and are imported over a set that already holds other values. Comparing the result with
 * that earlier set shows which fields an import takes, which it fixes and which it leaves alone.
 * The later tests store values beyond the panel's ranges and check the clamped results and the
 * list of changes handed back.
 */
#include "CParameterSet.h"
#include "NvBytes.h"
#include "NvTestSupport.h"
#include "ParameterSetFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace {

// A version-2 parameter file with distinct values in every field the import reads.
std::vector<std::uint8_t> MakePrm()
{
    // The zero fill leaves the gaps between the offsets below, such as 145 to 150, at 0.
    std::vector<std::uint8_t> f(kPrmFileSize, 0);
    std::memcpy(f.data(), "NORVALITH", 9);
    std::memcpy(f.data() + 9, "A test description", 18);
    // Fields are placed by byte offset because the record is packed: the 4-byte float at 159
    // starts on an odd offset and ends right where the next field begins, at 163.
    auto i16 = [&f](int off, int v) { nv::PutI16(f.data() + off, static_cast<std::int16_t>(v)); };
    auto f32 = [&f](int off, float v) { nv::PutF32(f.data() + off, v); };
    i16(109, 77);                     // material code, not read
    i16(117, -1);                     // colour adjusted
    i16(119, -12); i16(121, 110); i16(123, 95); i16(125, 101); i16(127, 99);
    // True is stored as -1 in this format. The 1 at offset 137 is there to show that a nonzero
    // value other than -1 comes out as false.
    i16(129, -1); i16(131, -1); i16(133, 0); i16(135, -1); i16(137, 1);
    i16(139, -1); i16(141, 0); i16(143, -1); i16(151, -1);
    i16(153, 12); i16(155, 120); i16(157, 240);   // levels: never used
    f32(159, 1.25f);
    i16(163, -1);
    i16(165, 30); i16(167, -40); i16(169, 15); i16(171, -20); i16(173, 85);
    // Six 16-bit values, 3 to 8, at offsets 175 to 185; the last one ends where the screen percent
    // begins, at 187.
    for (int k = 0; k < 6; ++k) i16(175 + 2 * k, 3 + k);
    i16(187, 60); i16(189, 127);
    f32(191, 75.5f); f32(195, 33.25f);
    // Both resolutions are 16-bit integers here but floats in the set, so the import has to
    // convert them: 600 becomes 600.0f.
    i16(199, 600); i16(201, 300);
    f32(205, 0.005f);
    i16(209, -3); i16(211, 4);
    f32(213, 45.0f); f32(217, 80.0f);
    i16(221, -1); i16(223, 1);
    return f;
}

}  // namespace

TEST(ParameterFiles, ExportWritesSignatureAndRecord)
{
    CTempDir dir;
    CParameterSet s = FilledSet(4);
    std::string path = dir.File("params.nvp");
    ASSERT_TRUE(s.ExportFile(path));
    auto file = ReadAll(path);
    // 9 signature bytes and the 444 bytes of CParameterSet::kSize make 453.
    ASSERT_EQ(file.size(), 453u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 9), "NVS3.01XX");
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 9, file.end()), Bytes(s));

    // Replacing an existing file leaves exactly the new one, no leftovers.
    ASSERT_TRUE(FilledSet(5).ExportFile(path));
    EXPECT_EQ(ReadAll(path).size(), 453u);
    // The empty braces give the end iterator, so this counts the folder's entries. A temporary
    // file left behind by the replacement would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(ParameterFiles, ExportFailureIsReported)
{
    CTempDir dir;
    CParameterSet s = FilledSet(4);
    // Export has to report the missing folder; creating it and succeeding would fail this test.
    EXPECT_FALSE(s.ExportFile(dir.File("no-such-folder/params.nvp")));
    // A folder in place of the file cannot be replaced, and is left as it was.
    std::filesystem::create_directory(dir.File("taken.nvp"));
    EXPECT_FALSE(s.ExportFile(dir.File("taken.nvp")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.nvp")));
}

// The expected set starts as a copy of the target and receives the imported fields one by one, so
// a field the import misses and a field it takes beyond this list both show up as a byte
// difference. That works only where FilledSet(1) and FilledSet(2) differ. A field added to the
// import must be added here too.
TEST(ParameterFiles, NvpImportTakesOverExactlyItsFieldList)
{
    CTempDir dir;
    const CParameterSet exported = FilledSet(1);
    ASSERT_TRUE(exported.ExportFile(dir.File("a.nvp")));

    const CParameterSet before = FilledSet(2);
    CParameterSet s = before;
    ASSERT_TRUE(s.ImportFile(dir.File("a.nvp")));

    CParameterSet expected = before;
    // These copies match only while FilledSet(1) stays inside the panel's ranges; a value beyond
    // them would be clamped by the import.
    expected.m_fGamma = exported.m_fGamma;
    expected.m_nReversePolarity = exported.m_nReversePolarity;
    expected.m_nFocusX = exported.m_nFocusX;
    expected.m_nFocusY = exported.m_nFocusY;
    expected.m_nExtent = exported.m_nExtent;
    expected.m_nStrength = exported.m_nStrength;
    expected.m_nNoiseGain = exported.m_nNoiseGain;
    expected.m_nEdDensity = exported.m_nEdDensity;
    expected.m_nPatternDpi = exported.m_nPatternDpi;
    std::memcpy(expected.m_nPatternParams, exported.m_nPatternParams, sizeof expected.m_nPatternParams);
    expected.m_nScreenMix = exported.m_nScreenMix;
    expected.m_nThreshold = exported.m_nThreshold;
    expected.m_fImageDpi = exported.m_fImageDpi;
    expected.m_fMachineDpi = exported.m_fMachineDpi;
    expected.m_fSpotSize = exported.m_fSpotSize;
    expected.m_fMaxSpeed = exported.m_fMaxSpeed;
    expected.m_fLaserPower = exported.m_fLaserPower;
    expected.m_fPowerPercent = exported.m_fPowerPercent;
    expected.m_fSpeedPercent = exported.m_fSpeedPercent;
    // From here on nothing is copied from the file: the import itself sets this float to 0 and the
    // three levels to -1, whatever the exported set held.
    expected.m_fReserved140 = 0.0f;
    expected.m_nBlack = expected.m_nMid = expected.m_nWhite = -1;
    // The byte comparison also covers the padding at 230 and 231, which operator== passes over.
    EXPECT_EQ(Bytes(s), Bytes(expected));
}

// The signature alone is enough for an .nvp file to be accepted. Fields the file does not reach
// keep the target's values, so an import works on top of an existing set and does not start from
// defaults.
TEST(ParameterFiles, ShortNvpKeepsTheMissingBytes)
{
    CTempDir dir;
    WriteAll(dir.File("sig.nvp"), {'N', 'V', 'S', '3', '.', '0', '1', 'X', 'X'});
    const CParameterSet before = FilledSet(2);
    CParameterSet s = before;
    ASSERT_TRUE(s.ImportFile(dir.File("sig.nvp")));
    CParameterSet expected = before;
    // The fixed values are set even though this file holds no byte of the record.
    expected.m_nBlack = expected.m_nMid = expected.m_nWhite = -1;
    expected.m_fReserved140 = 0.0f;
    EXPECT_EQ(Bytes(s), Bytes(expected));

    // Cut after gamma (4 bytes of record): gamma comes from the file only.
    auto full = ReadAll((FilledSet(1).ExportFile(dir.File("full.nvp")), dir.File("full.nvp")));
    // 9 signature bytes plus the 4 of gamma give 13. The threshold, checked below, lies at record
    // offset 64 and so is beyond the cut.
    WriteAll(dir.File("cut.nvp"), std::vector<std::uint8_t>(full.begin(), full.begin() + 13));
    s = before;
    ASSERT_TRUE(s.ImportFile(dir.File("cut.nvp")));
    EXPECT_EQ(s.m_fGamma, FilledSet(1).m_fGamma);
    EXPECT_EQ(s.m_nThreshold, before.m_nThreshold);
}

TEST(ParameterFiles, PrmImportConvertsFieldByField)
{
    CTempDir dir;
    WriteAll(dir.File("v2.prm"), MakePrm());
    const CParameterSet before = FilledSet(6);
    CParameterSet s = before;
    ASSERT_TRUE(s.ImportFile(dir.File("v2.prm")));

    // This value keeps the stored -1, unlike the flags further down, which are turned into 0 or 1.
    EXPECT_EQ(s.m_bColorAdjusted, -1);
    EXPECT_EQ(s.m_nBrightness, -12);
    EXPECT_EQ(s.m_nContrast, 110);
    EXPECT_EQ(s.m_nRedTint, 95);
    EXPECT_EQ(s.m_nGreenTint, 101);
    EXPECT_EQ(s.m_nBlueTint, 99);
    EXPECT_EQ(s.m_fGamma, 1.25f);
    EXPECT_EQ(s.m_nExtent, 30);
    EXPECT_EQ(s.m_nStrength, -40);
    EXPECT_EQ(s.m_nNoiseGain, 15);
    EXPECT_EQ(s.m_nEdDensity, -20);
    EXPECT_EQ(s.m_nPatternDpi, 85);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(s.m_nPatternParams[k], 3 + k);
    EXPECT_EQ(s.m_nScreenMix, 60);
    EXPECT_EQ(s.m_nThreshold, 127);
    EXPECT_EQ(s.m_fPowerPercent, 75.5f);
    EXPECT_EQ(s.m_fSpeedPercent, 33.25f);
    EXPECT_EQ(s.m_fMachineDpi, 600.0f);
    EXPECT_EQ(s.m_fImageDpi, 300.0f);
    // An exact comparison holds although 0.005 has no exact binary form, because both sides start
    // from the same float constant and the file carries its bits.
    EXPECT_EQ(s.m_fSpotSize, 0.005f);
    EXPECT_EQ(s.m_nFocusX, -3);
    EXPECT_EQ(s.m_nFocusY, 4);
    EXPECT_EQ(s.m_fLaserPower, 45.0f);
    EXPECT_EQ(s.m_fMaxSpeed, 80.0f);
    // Taken over as a number: under the flag rule below, a stored 1 would have become 0.
    EXPECT_EQ(s.m_nReversePolarity, 1);
    // Flags: -1 is true; anything else, 1 included, is false.
    EXPECT_EQ(s.m_bGrayAdjust, 1);
    EXPECT_EQ(s.m_bEnhanceEdges, 1);
    EXPECT_EQ(s.m_bImageScreenMix, 0);
    EXPECT_EQ(s.m_bApplyScreen, 1);
    EXPECT_EQ(s.m_bPatternScreen, 0);
    EXPECT_EQ(s.m_bApplyThreshold, 1);
    EXPECT_EQ(s.m_bEngraveStage, 0);
    EXPECT_EQ(s.m_bSynchronizeViews, 1);
    EXPECT_EQ(s.m_bShowSpot, 1);
    EXPECT_EQ(s.m_bHistogramEqualize, 1);
    EXPECT_EQ(s.m_bMirror, 1);
    // Fixed by the import whatever the file says.
    EXPECT_EQ(s.m_nBlack, -1);
    EXPECT_EQ(s.m_nMid, -1);
    EXPECT_EQ(s.m_nWhite, -1);
    EXPECT_EQ(s.m_fReserved140, 0.0f);
    EXPECT_EQ(s.m_bSimulation, 1);
    // Not in the version-2 record: kept.
    EXPECT_EQ(s.m_nBurnModel, before.m_nBurnModel);
    EXPECT_EQ(0, std::memcmp(s.m_rgbBurnColor, before.m_rgbBurnColor, 3));
    EXPECT_EQ(s.m_nCalibCount, before.m_nCalibCount);
    EXPECT_EQ(s.m_nTextureMode, before.m_nTextureMode);
    EXPECT_EQ(s.m_fReserved76, before.m_fReserved76);
    EXPECT_EQ(0, std::memcmp(s.m_fTextureColor, before.m_fTextureColor, sizeof s.m_fTextureColor));

    // A longer file is accepted; only its first 227 bytes count.
    auto longer = MakePrm();
    // The filler is 0xEE and not 0, so that bytes taken from beyond the record would stand out in
    // the comparison.
    longer.resize(300, 0xEE);
    WriteAll(dir.File("long.prm"), longer);
    CParameterSet t = before;
    ASSERT_TRUE(t.ImportFile(dir.File("long.prm")));
    EXPECT_EQ(Bytes(t), Bytes(s));
}

TEST(ParameterFiles, RefusedFilesLeaveTheSetUnchanged)
{
    CTempDir dir;
    auto prm = MakePrm();
    auto shortPrm = prm;
    shortPrm.resize(226);
    auto badSig = prm;
    badSig[0] = 'X';
    struct Case { const char* name; std::vector<std::uint8_t> bytes; };
    // The cases are refused for different reasons: a .prm one byte short, a .prm with a wrong
    // signature, .nvp files too short to hold the 9 signature bytes, and one with the full length
    // of 453 but the wrong signature.
    const Case cases[] = {
        {"short.prm", shortPrm},
        {"badsig.prm", badSig},
        {"empty.nvp", {}},
        {"tiny.nvp", {'N', 'V', 'S'}},
        {"other.nvp", std::vector<std::uint8_t>(453, 'Z')},
    };
    const CParameterSet before = FilledSet(3);
    for (const Case& c : cases) {
        WriteAll(dir.File(c.name), c.bytes);
        CParameterSet s = before;
        EXPECT_FALSE(s.ImportFile(dir.File(c.name))) << c.name;
        EXPECT_EQ(Bytes(s), Bytes(before)) << c.name;
    }
    CParameterSet s = before;
    EXPECT_FALSE(s.ImportFile(dir.File("missing.nvp")));
    // A path that exists but is no file must also end in a plain false; an exception would fail
    // the test.
    EXPECT_FALSE(s.ImportFile(dir.Path().string()));   // a folder
    EXPECT_EQ(Bytes(s), Bytes(before));

    std::uint8_t buffer[kPrmFileSize];
    EXPECT_FALSE(ReadVersion2ParameterFile(buffer, dir.File("short.prm")));
    WriteAll(dir.File("good.prm"), prm);
    ASSERT_TRUE(ReadVersion2ParameterFile(buffer, dir.File("good.prm")));
    // MakePrm puts 12, 120 and 240 at these offsets. The reader itself overwrites them with -1 in
    // the buffer, so its callers do not see the file's levels.
    EXPECT_EQ(nv::GetI16(buffer + 153), -1);
    EXPECT_EQ(nv::GetI16(buffer + 155), -1);
    EXPECT_EQ(nv::GetI16(buffer + 157), -1);
}

TEST(ParameterFiles, ValuesOutsideThePanelRangesAreClampedWhereTheyAreRead)
{
    // Each reader of a set from outside brings the values the panel edits
    // into its ranges; the values it does not edit stay as stored.
    struct Case {
        const char* what;
        // Plain function pointers are enough as long as the lambdas in the table capture nothing;
        // one with a capture would not convert.
        void (*store)(CParameterSet&);
        void (*check)(const CParameterSet&);
    };
    const Case cases[] = {
        {"screen mix near INT_MIN",
         [](CParameterSet& s) { s.m_nScreenMix = INT32_MIN + 5; },
         [](const CParameterSet& s) { EXPECT_EQ(s.m_nScreenMix, 0); }},
        {"screen mix 1000",
         [](CParameterSet& s) { s.m_nScreenMix = 1000; },
         [](const CParameterSet& s) { EXPECT_EQ(s.m_nScreenMix, 100); }},
        {"extent, strength, noise, density beyond",
         [](CParameterSet& s) {
             s.m_nExtent = INT32_MAX;
             // One step past the limit, like the 256 for the threshold below, so that a bound off
             // by one is noticed.
             s.m_nStrength = -101;
             s.m_nNoiseGain = -1;
             s.m_nEdDensity = 500;
         },
         [](const CParameterSet& s) {
             EXPECT_EQ(s.m_nExtent, 100);
             EXPECT_EQ(s.m_nStrength, -100);
             EXPECT_EQ(s.m_nNoiseGain, 0);
             EXPECT_EQ(s.m_nEdDensity, 100);
         }},
        {"threshold",
         [](CParameterSet& s) { s.m_nThreshold = 256; },
         [](const CParameterSet& s) { EXPECT_EQ(s.m_nThreshold, 255); }},
        {"power and speed",
         [](CParameterSet& s) {
             s.m_fPowerPercent = 1e30f;
             // NaN compares false with both bounds, so range comparisons alone can let it through.
             // A percentage falls back to 0, while gamma falls back to 1 further down.
             s.m_fSpeedPercent = std::nanf("");
         },
         [](const CParameterSet& s) {
             EXPECT_EQ(s.m_fPowerPercent, 100.0f);
             EXPECT_EQ(s.m_fSpeedPercent, 0.0f);
         }},
        {"gamma not a number",
         [](CParameterSet& s) { s.m_fGamma = std::nanf(""); },
         [](const CParameterSet& s) { EXPECT_EQ(s.m_fGamma, 1.0f); }},
        {"gamma huge",
         [](CParameterSet& s) { s.m_fGamma = 1e20f; },
         [](const CParameterSet& s) { EXPECT_EQ(s.m_fGamma, 10.0f); }},
        {"values the panel does not edit",
         [](CParameterSet& s) {
             // These pass through both readers untouched, so code that uses them cannot rely on a
             // sensible range after an import.
             s.m_nFocusX = INT32_MIN;
             s.m_nPatternParams[2] = INT32_MAX;
             s.m_fMachineDpi = -5.0f;
         },
         [](const CParameterSet& s) {
             EXPECT_EQ(s.m_nFocusX, INT32_MIN);
             EXPECT_EQ(s.m_nPatternParams[2], INT32_MAX);
             EXPECT_EQ(s.m_fMachineDpi, -5.0f);
         }},
    };
    CTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh set for each case keeps one case's extreme value out of the next case's check.
        CParameterSet stored = FilledSet(1);
        c.store(stored);
        // A parameter file.
        ASSERT_TRUE(stored.ExportFile(dir.File("set.nvp")));
        CParameterSet imported = FilledSet(2);
        ASSERT_TRUE(imported.ImportFile(dir.File("set.nvp")));
        c.check(imported);
        // The DATA text of a material.
        CParameterSet decoded;
        // A default set will do as the target here, since FromBase64 accepts nothing less than a
        // whole record and no earlier value can show through.
        ASSERT_TRUE(decoded.FromBase64(stored.ToBase64()));
        c.check(decoded);
    }

    // Version 2's 16-bit fields beyond the panel's ranges.
    std::vector<std::uint8_t> prm = MakePrm();
    // The lowest value a 16-bit field can hold; it is raised to 0, as is the extent of -7, while
    // the threshold of 999 comes down to 255.
    nv::PutI16(prm.data() + 187, -32768);        // screen percent
    nv::PutI16(prm.data() + 189, 999);           // threshold
    nv::PutI16(prm.data() + 165, -7);            // extent
    nv::PutF32(prm.data() + 191, -3.0f);         // power percent
    WriteAll(dir.File("v2.prm"), prm);
    CParameterSet s = FilledSet(2);
    ASSERT_TRUE(s.ImportFile(dir.File("v2.prm")));
    EXPECT_EQ(s.m_nScreenMix, 0);
    EXPECT_EQ(s.m_nThreshold, 255);
    EXPECT_EQ(s.m_nExtent, 0);
    EXPECT_EQ(s.m_fPowerPercent, 0.0f);
    // Still negative: the focus is not edited on the panel, so it has no range to be brought into.
    EXPECT_EQ(s.m_nFocusX, -3);
}

TEST(ParameterFiles, TheFuzzersScreenMixFileImportsWithinRange)
{
    // The fuzzers' finding: an .nvp file whose screen mix is INT_MIN made
    // the stage values compute 128 - mix. It imports with the mix at 0, and
    // says so.
    const std::string path =
        std::string(NV_TEST_SOURCE_DIR) + "/tests/fuzz/corpus/parameter_files/repro-screen-mix-int-min.nvp";
    CParameterSet s = FilledSet(2);
    CRangeChanges changes;
    ASSERT_TRUE(s.ImportFile(path, &changes));
    // The clamp must come before any arithmetic on the mix: 128 - (-2147483648) is 2147483776,
    // more than a 32-bit int can hold.
    EXPECT_EQ(s.m_nScreenMix, 0);
    // An entry holds the panel name, the stored value and the value taken, as text. The exact
    // match also requires that nothing else in the file is out of range.
    EXPECT_EQ(changes, (CRangeChanges {{"Screen", "-2147483648", "0"}}));
}

TEST(ParameterFiles, AnImportListsTheValuesItBroughtIntoRange)
{
    // Each value the panel edits that the file holds out of range is listed
    // by its name on the panel, in the panel's order, with the value as
    // stored and as taken; a file within the ranges lists nothing, and
    // neither do the levels, which come from the image anyway.
    CTempDir dir;
    CParameterSet stored = FilledSet(1);
    ASSERT_TRUE(stored.ExportFile(dir.File("fine.nvp")));
    CParameterSet s = FilledSet(2);
    // The dummy entry shows that an import empties the list it is given and does not append to it.
    CRangeChanges changes {{"x", "y", "z"}};
    ASSERT_TRUE(s.ImportFile(dir.File("fine.nvp"), &changes));
    EXPECT_TRUE(changes.empty());

    // Out of range too, but it must not appear in the list below, because the import sets the
    // levels to -1 in any case.
    stored.m_nBlack = 900;
    stored.m_fGamma = std::nanf("");
    stored.m_nThreshold = 300;
    stored.m_nStrength = -101;
    stored.m_fPowerPercent = 250.5f;
    ASSERT_TRUE(stored.ExportFile(dir.File("wide.nvp")));
    ASSERT_TRUE(s.ImportFile(dir.File("wide.nvp"), &changes));
    // The strength comes before the threshold although it was set after it above: the order is the
    // panel's, not that of the changes. NaN is spelled out in words, and numbers carry no trailing
    // zeros.
    EXPECT_EQ(changes, (CRangeChanges {{"Gamma", "not a number", "1"},
                                       {"Strength", "-101", "-100"},
                                       {"Threshold Level", "300", "255"},
                                       {"Power", "250.5", "100"}}));

    // Version 2's file.
    std::vector<std::uint8_t> prm = MakePrm();
    nv::PutI16(prm.data() + 187, -32768);        // screen percent
    WriteAll(dir.File("v2.prm"), prm);
    // The list still holds the four entries of the .nvp import, and they have to be gone
    // afterwards.
    ASSERT_TRUE(s.ImportFile(dir.File("v2.prm"), &changes));
    EXPECT_EQ(changes, (CRangeChanges {{"Screen", "-32768", "0"}}));
}
