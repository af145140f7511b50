// Parameter-set files: the 227-byte layout, loading and saving with the
// recent list, the refusals with their messages, and the main program's
// import of what version 2 writes.
#include "NvBytes.h"
#include "NvPrmLayout.h"
#include "ParameterSetFiles.h"
#include "RecentList.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#ifdef NV_WITH_VERSION3_IMPORT
#include "CParameterSet.h"
#endif

using namespace nv2;
using namespace nv2test;

namespace {

// Builds a set file in memory. The description goes through a fixed text of 100 characters, so a
// short one is padded and the record after it always starts at the same byte.
std::vector<std::uint8_t> PrmBytes(const ParameterRecord& p, const char* description = "A set")
{
    return BuildParameterSetFile(CFixedText<100>(description), p);
}

}  // namespace

TEST(V2ParameterSetFile, LayoutSignatureDescriptionAndRecordAt109)
{
    const ParameterRecord p = SampleParams();
    const std::vector<std::uint8_t> b = PrmBytes(p, "Fine walnut");
    // 9 bytes of signature, 100 of description and 118 of parameter record make 227. The
    // description therefore covers bytes 9 to 108.
    ASSERT_EQ(b.size(), 227u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 9), "NORVALITH");
    EXPECT_EQ(std::string(b.begin() + 9, b.begin() + 20), "Fine walnut");
    EXPECT_EQ(b[108], ' ');                                             // padded to 100
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 109, b.end()), Packed(p));
    EXPECT_EQ(std::string(b.begin() + 109, b.begin() + 115), "walnut");  // MaterialCode at byte 109
    // The layout constants count from the start of the record, so 109 has to be added to reach a
    // field in the file.
    EXPECT_EQ(nv::GetF32(b.data() + 109 + nv::prm::kLensSpot), 0.008f);
}

TEST(V2ParameterSetFile, SignatureIgnoresCaseAndTheLengthMustReach227)
{
    CFixedText<100> d;
    ParameterRecord p;
    std::vector<std::uint8_t> b = PrmBytes(SampleParams());
    // Only the case of the letters changes, and the file must still be accepted with the same
    // record.
    std::memcpy(b.data(), "norVAlith", 9);
    EXPECT_TRUE(ParseParameterSetFile(b.data(), b.size(), d, p));
    EXPECT_EQ(p, SampleParams());

    std::vector<std::uint8_t> longer = b;
    // Bytes after the first 227 are ignored, so a file that has grown at its end still loads.
    // Material data files differ here, as one byte too many is refused there.
    longer.resize(300, 0xAA);
    EXPECT_TRUE(ParseParameterSetFile(longer.data(), longer.size(), d, p));

    b[0] = 'X';
    EXPECT_FALSE(ParseParameterSetFile(b.data(), b.size(), d, p));
    const std::vector<std::uint8_t> good = PrmBytes(SampleParams());
    // Every length from 0 to 226 is refused, and the record passed in must keep its starting
    // values. A caller can therefore parse into a record without clearing it after a refusal.
    for (std::size_t n = 0; n < 227; ++n) {
        ParameterRecord untouched;
        EXPECT_FALSE(ParseParameterSetFile(good.data(), n, d, untouched)) << n;
        EXPECT_EQ(untouched, ParameterRecord());
    }
}

TEST(V2ParameterSetFile, SetNamesAreLowerCaseCutAtTheFirstDot)
{
    // The folder goes first and the name is then cut at its first dot, so "/x/a.b.prm" gives "a".
    // The dot in the folder of "/x.d/Set.prm" does no harm for that reason.
    const std::pair<const char*, const char*> cases[] = {
        {"/x/MyWood.Prm", "mywood"}, {"/x/a.b.prm", "a"}, {"plain", "plain"}, {"/x.d/Set.prm", "set"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(ParamSetNameOf(path), name) << path;
}

TEST(V2ParameterSets, LoadingTakesTheRecordResetsLevelsAndReadsTheMaterial)
{
    CProgramFixture fx;
    ParameterRecord p = SampleParams();
    // The material code leads the load to the data file of that stem, which is how the material
    // checked at the end gets into the session.
    p.MaterialCode = "walnut";
    WriteAll(fx.Scratch("MyWood.Prm"), PrmBytes(p, "Walnut signs"));

    CSessionState s;
    const CParamSetLoad r = LoadParameterSet(s, fx.Folders, fx.Scratch("MyWood.Prm"));
    EXPECT_EQ(r.result, 0);
    EXPECT_FALSE(r.report.HasMessage());
    EXPECT_FALSE(r.materialReport.HasMessage());
    // The path is new to the recent list, so the menu that shows the list has to be built again.
    EXPECT_TRUE(r.rebuildMenu);
    EXPECT_EQ(s.ParamSetName, "mywood");
    // The path keeps its capitals although the set name is lower case. It is needed to find the
    // file again on a system where case matters.
    EXPECT_EQ(s.ParamSetPath, fx.Scratch("MyWood.Prm"));
    EXPECT_EQ(s.ParamFolder, FolderOfPath(fx.Scratch("MyWood.Prm")));
    EXPECT_EQ(s.ParamSetDescription.Trimmed(), "Walnut signs");
    // The parameters come from the set and not from the material's data file, apart from the
    // levels, which are reset on each load.
    ParameterRecord expected = p;
    expected.ResetLevels();
    EXPECT_EQ(s.CurrentParams, expected);
    EXPECT_EQ(s.CurrentMaterial, fx.Walnut);
    EXPECT_EQ(s.RecentParams, std::vector<std::string>{fx.Scratch("MyWood.Prm")});
}

TEST(V2ParameterSets, TheRecentListNeverReordersAndDropsTheOldest)
{
    CProgramFixture fx;
    CSessionState s;
    std::vector<std::string> paths;
    for (int i = 1; i <= 7; ++i) {
        paths.push_back(fx.Scratch("set" + std::to_string(i) + ".prm"));
        WriteAll(paths.back(), PrmBytes(fx.CherryParams));
    }
    for (int i = 0; i < 6; ++i) LoadParameterSet(s, fx.Folders, paths[static_cast<std::size_t>(i)]);
    // Reads the paths backwards from set6 to set1, leaving out set7, because the newest entry
    // stands first in the list.
    const std::vector<std::string> six(paths.rbegin() + 1, paths.rend());
    EXPECT_EQ(s.RecentParams, six);

    // Loading a listed set again moves nothing.
    const CParamSetLoad again = LoadParameterSet(s, fx.Folders, paths[2]);
    EXPECT_EQ(again.result, 0);
    EXPECT_FALSE(again.rebuildMenu);
    EXPECT_EQ(s.RecentParams, six);

    // The same file by another spelling is the same entry ...
    LoadParameterSet(s, fx.Folders, fx.Scratch("./set3.prm"));
    EXPECT_EQ(s.RecentParams, six);
    // ... but a name differing only in case is another file on this system.
    WriteAll(fx.Scratch("SET3.prm"), PrmBytes(fx.CherryParams));
    LoadParameterSet(s, fx.Folders, fx.Scratch("SET3.prm"));
    // This is the seventh different file, so set1 has already dropped off the end and the list
    // runs SET3, set6, set5, set4, set3, set2.
    EXPECT_EQ(s.RecentParams.front(), fx.Scratch("SET3.prm"));

    // A seventh drops the oldest.
    LoadParameterSet(s, fx.Folders, paths[6]);
    ASSERT_EQ(s.RecentParams.size(), 6u);
    EXPECT_EQ(s.RecentParams.front(), paths[6]);
    // Loading set7 pushes out set2, which leaves set3 last. It was loaded again since, but that
    // did not make it any newer.
    EXPECT_EQ(s.RecentParams.back(), paths[2]);
}

TEST(V2ParameterSets, RefusedFilesChangeNothingAndSayWhy)
{
    CProgramFixture fx;
    WriteAll(fx.Scratch("empty.prm"), {});
    // The signature is intact in these 100 bytes, so the refusal comes from the length alone. The
    // next file has the full length and one wrong letter.
    std::vector<std::uint8_t> hundred = PrmBytes(SampleParams());
    hundred.resize(100);
    WriteAll(fx.Scratch("hundred.prm"), hundred);
    std::vector<std::uint8_t> wrong = PrmBytes(SampleParams());
    std::memcpy(wrong.data(), "NORVALIT_", 9);
    WriteAll(fx.Scratch("wrong.prm"), wrong);

    // An empty text means that the message is not compared for that case. The status, the title
    // and the rebuild flag are checked every time.
    struct Case {
        std::string path;
        FileStatus status;
        const char* title;
        std::string text;
        bool rebuild;
    };
    const std::string missing = fx.Scratch("missing.prm");
    // The folder of this file does not exist, which is reported as a disk that is not available.
    // In the case before it only the file itself is absent.
    const std::string unreachable = fx.Scratch("no-such-folder/set.prm");
    const std::string folder = fx.Scratch("sets.prm");
    // A folder can carry the name of a set file, so the ending does not tell the two apart.
    std::filesystem::create_directories(folder);
    const Case cases[] = {
        {folder, FileStatus::Invalid, "Not a Parameter Set File",
         "The name " + folder + " is that of a folder, not of a parameter set file.  Select a different Parameter Set.",
         false},
        {missing, FileStatus::Missing, "Selected Parameter Set File No Longer Exists",
         "The File " + missing + " does not exist.  Select a different Parameter Set.", true},
        {fx.Scratch("empty.prm"), FileStatus::Missing, "Selected Parameter Set File No Longer Exists", "", true},
        {fx.Scratch("hundred.prm"), FileStatus::Invalid, "Invalid Parameter File",
         "The File " + fx.Scratch("hundred.prm") + " is not a valid NORVALITH parameter file.", false},
        {fx.Scratch("wrong.prm"), FileStatus::Invalid, "Invalid Parameter File", "", false},
        {unreachable, FileStatus::Unreachable, "Disk Not Available",
         "The Disk for the file " + unreachable +
             " is unavailable at this time. It is possibly a networked or removable disk).  Select a different "
             "Parameter Set.",
         false},
    };
    for (const Case& c : cases) {
        // A new session for each case, filled with values a refused load must not touch.
        CSessionState s;
        s.CurrentParams = fx.CherryParams;
        s.ParamSetName = "before";
        s.RecentParams = {"/kept.prm"};
        const CParamSetLoad r = LoadParameterSet(s, fx.Folders, c.path);
        EXPECT_EQ(r.result, -1) << c.path;
        EXPECT_EQ(r.report.status, c.status) << c.path;
        EXPECT_EQ(r.report.title, c.title) << c.path;
        if (!c.text.empty()) {
            EXPECT_EQ(r.report.text, c.text);
        }
        // A rebuild is asked for only when the file is gone or empty. A set on a disk that is not
        // available may come back, so its case leaves the menu alone.
        EXPECT_EQ(r.rebuildMenu, c.rebuild) << c.path;
        EXPECT_EQ(s.CurrentParams, fx.CherryParams) << c.path;
        EXPECT_EQ(s.ParamSetName, "before") << c.path;
        // The load leaves the list itself alone even when it asks for a rebuild. Dropping entries
        // is the work of DropVanishedPaths.
        EXPECT_EQ(s.RecentParams, std::vector<std::string>{"/kept.prm"}) << c.path;
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "no file is created";
    EXPECT_TRUE(std::filesystem::exists(fx.Scratch("empty.prm"))) << "no file is deleted";
}

TEST(V2ParameterSets, WholeNumbersOutOfRangeAreBroughtInAndListed)
{
    CProgramFixture fx;
    using Set = void (*)(ParameterRecord&, std::int16_t);
    // Pairs the name used in the message with a setter. The setters are lambdas without captures,
    // so they convert to plain function pointers and one table can cover both simple fields and
    // elements such as ColorAdjust(1).
    struct Field {
        const char* name;
        Set set;
    };
    const Field brightness {"Brightness", [](ParameterRecord& r, std::int16_t v) { r.ColorAdjust(1) = v; }};
    const Field extent {"Extent", [](ParameterRecord& r, std::int16_t v) { r.SmoothExtent = v; }};
    const Field patternDpi {"Pattern dpi", [](ParameterRecord& r, std::int16_t v) { r.PatternDpi = v; }};
    const Field pattern {"Pattern", [](ParameterRecord& r, std::int16_t v) { r.PatternParams(1) = v; }};
    const Field angle {"Angle", [](ParameterRecord& r, std::int16_t v) { r.PatternParams(4) = v; }};
    const Field screen {"Screen %", [](ParameterRecord& r, std::int16_t v) { r.ScreenPercent = v; }};
    const Field threshold {"Output Threshold Level", [](ParameterRecord& r, std::int16_t v) { r.ThreshLevel = v; }};
    const Field engraveDpi {"Engraver dpi", [](ParameterRecord& r, std::int16_t v) { r.EngraveDpi = v; }};
    const Field imageDpi {"Image dpi", [](ParameterRecord& r, std::int16_t v) { r.ImageDpi = v; }};
    const Field focusY {"Focus Y", [](ParameterRecord& r, std::int16_t v) { r.FocusY = v; }};
    const Field polarity {"Polarity", [](ParameterRecord& r, std::int16_t v) { r.Polarity = v; }};
    // Holds a reference to one of the fields above, which therefore have to outlive the cases.
    struct Value {
        const Field& field;
        std::int16_t stored, taken;
    };
    struct Case {
        std::vector<Value> values;
        const char* list;   // the lines the message ends with
    };
    // Each case gives the value in the file and the value the session must end up with. The values
    // lie on both sides of the ranges: 9999 comes down to 255, -300 comes up to -100.
    const Case cases[] = {
        {{{threshold, 9999, 255}}, "\r\n     Output Threshold Level:  9999  ->  255"},
        {{{patternDpi, -5, 1}}, "\r\n     Pattern dpi:  -5  ->  1"},
        {{{screen, 30000, 100}}, "\r\n     Screen %:  30000  ->  100"},
        {{{engraveDpi, 0, 1}}, "\r\n     Engraver dpi:  0  ->  1"},
        {{{imageDpi, 0, 1}}, "\r\n     Image dpi:  0  ->  1"},
        {{{brightness, -300, -100}}, "\r\n     Brightness:  -300  ->  -100"},
        {{{angle, 180, 90}}, "\r\n     Angle:  180  ->  90"},
        {{{polarity, 255, 1}}, "\r\n     Polarity:  255  ->  1"},
        // Several at once are listed in the order of the record, whatever
        // order they were set in.
        {{{focusY, -32768, -100}, {threshold, 9999, 255}, {extent, 30000, 100}, {pattern, 0, 1}},
         "\r\n     Extent:  30000  ->  100"
         "\r\n     Pattern:  0  ->  1"
         "\r\n     Output Threshold Level:  9999  ->  255"
         "\r\n     Focus Y:  -32768  ->  -100"},
    };
    const std::string path = fx.Scratch("wide.prm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Two copies of the same record. One gets the values out of range and goes into the file,
        // the other gets the corrected values and is what the load must give.
        ParameterRecord stored = SampleParams();
        ParameterRecord taken = SampleParams();
        for (const Value& v : c.values) {
            v.field.set(stored, v.stored);
            v.field.set(taken, v.taken);
        }
        WriteAll(path, PrmBytes(stored));
        CSessionState s;
        // Values out of range do not refuse the set. The result is 0 as for a clean load, and only
        // the report shows that something was changed.
        const CParamSetLoad load = LoadParameterSet(s, fx.Folders, path);
        // The set is loaded, with the values brought into range ...
        EXPECT_EQ(load.result, 0);
        // The load resets the levels as well, so the expected record needs the same step before
        // the two are compared.
        taken.ResetLevels();
        EXPECT_EQ(s.CurrentParams, taken);
        EXPECT_EQ(s.ParamSetName, "wide");
        EXPECT_EQ(s.RecentParams, std::vector<std::string>{path});
        // ... and the message lists what was changed.
        EXPECT_EQ(load.report.status, FileStatus::Clamped);
        EXPECT_EQ(load.report.title, "Parameter Values Out of Range");
        // The heading ends with a line break and each list entry starts with one, so an empty line
        // separates them.
        EXPECT_EQ(load.report.text, "The File " + path +
                                        " holds values outside the ranges Norvalith allows.  They have been brought "
                                        "into those ranges:\r\n" +
                                        c.list);
    }

    // Grey levels out of range say nothing: every load takes them from the
    // next image.
    ParameterRecord levels = SampleParams();
    // Levels are the exception to the listing above. They are reset on each load, so a warning
    // about the stored ones would concern values that are not used.
    levels.Levels(1) = 9999;
    levels.Levels(3) = -5;
    WriteAll(path, PrmBytes(levels));
    CSessionState s;
    const CParamSetLoad load = LoadParameterSet(s, fx.Folders, path);
    EXPECT_EQ(load.result, 0);
    EXPECT_TRUE(load.report.Ok());
    EXPECT_FALSE(load.report.HasMessage());
}

TEST(V2ParameterSets, SavingWritesTheSetAndListsIt)
{
    CProgramFixture fx;
    CSessionState s;
    s.CurrentParams = SampleParams();
    s.ParamSetDescription = "For slate";
    const std::string path = fx.Scratch("Slate.PRM");
    ASSERT_TRUE(WriteParameterSet(s, path).Ok());
    // The bytes are the same as those built in memory, so saving neither changes a value nor adds
    // anything to the layout.
    EXPECT_EQ(ReadAll(path), PrmBytes(SampleParams(), "For slate"));
    EXPECT_EQ(s.ParamSetName, "slate");
    EXPECT_EQ(s.ParamSetPath, path);
    EXPECT_EQ(s.ParamFolder, FolderOfPath(path));
    EXPECT_EQ(s.RecentParams, std::vector<std::string>{path});

    // Overwriting an existing set replaces it whole.
    WriteAll(path, std::vector<std::uint8_t>(500, 0x11));
    ASSERT_TRUE(WriteParameterSet(s, path).Ok());
    EXPECT_EQ(ReadAll(path).size(), 227u);
    // The path was listed by the first save, and saving it again adds no second entry.
    EXPECT_EQ(s.RecentParams.size(), 1u);
}

TEST(V2ParameterSets, AFailedSaveKeepsTheOldFileAndTheState)
{
    CProgramFixture fx;
    const std::string path = fx.Scratch("keep.prm");
    const std::vector<std::uint8_t> old = PrmBytes(fx.CherryParams, "old");
    WriteAll(path, old);
    CSessionState s;
    s.CurrentParams = SampleParams();
    s.ParamSetName = "before";
    CFileReport r;
    {
        // A set needs 227 bytes, so the limit of 64 makes the write fail after it has begun. The
        // block keeps the limit away from the checks that follow.
        CFileSizeLimit limit(64);
        r = WriteParameterSet(s, path);
    }
    EXPECT_EQ(r.status, FileStatus::WriteFailed);
    EXPECT_EQ(ReadAll(path), old);
    // The name, like the recent list, changes only once the file has been written. Otherwise the
    // session would name a set that was never saved.
    EXPECT_EQ(s.ParamSetName, "before");
    EXPECT_TRUE(s.RecentParams.empty());
}

TEST(V2RecentList, RebuildingDropsVanishedFilesAndKeepsUnreachableOnes)
{
    CTempDir dir;
    WriteAll(dir.File("here.prm"), {1});
    WriteAll(dir.File("empty.prm"), {});
    // The five paths cover each outcome: a file with content, one that is absent, one that is
    // empty, one whose folder is missing, and a second absent one at the end of the list.
    std::vector<std::string> list = {dir.File("here.prm"), dir.File("gone.prm"), dir.File("empty.prm"),
                                     dir.File("unplugged/set.prm"), dir.File("here2.prm")};
    // The result is true when at least one entry was dropped. The entries that stay keep their
    // order.
    EXPECT_TRUE(DropVanishedPaths(list));
    EXPECT_EQ(list, (std::vector<std::string>{dir.File("here.prm"), dir.File("unplugged/set.prm")}));
    EXPECT_TRUE(std::filesystem::exists(dir.File("empty.prm")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("gone.prm")));

    // The disk test is a probe the windows' tests can script.
    std::vector<std::string> scripted = {"/a", "/b", "/c"};
    // The optional second argument replaces the look at the disk. Only Present and Unreachable
    // keep an entry, so /b goes because it is reported as empty.
    EXPECT_TRUE(DropVanishedPaths(scripted, [](const std::string& p) {
        return p == "/b" ? FileProbe::Empty : (p == "/c" ? FileProbe::Unreachable : FileProbe::Present);
    }));
    EXPECT_EQ(scripted, (std::vector<std::string>{"/a", "/c"}));
}

#ifdef NV_WITH_VERSION3_IMPORT
// The main program imports a set written here with its own reader.
TEST(V2ParameterSets, TheMainProgramImportsWhatVersion2Writes)
{
    CTempDir dir;
    CSessionState s;
    s.CurrentParams = SampleParams();
    s.ParamSetDescription = "shared";
    ASSERT_TRUE(WriteParameterSet(s, dir.File("shared.prm")).Ok());

    CParameterSet v3;
    ASSERT_TRUE(v3.ImportFile(dir.File("shared.prm")));
    const ParameterRecord& p = s.CurrentParams;
    EXPECT_EQ(v3.m_bColorAdjusted, -1);
    EXPECT_EQ(v3.m_nBrightness, p.ColorAdjust(1));
    EXPECT_EQ(v3.m_nBlueTint, p.ColorAdjust(5));
    EXPECT_EQ(v3.m_bGrayAdjust, 1);
    EXPECT_EQ(v3.m_bEnhanceEdges, 0);
    EXPECT_EQ(v3.m_bPatternScreen, 1);
    EXPECT_EQ(v3.m_bHistogramEqualize, 1);
    EXPECT_EQ(v3.m_fGamma, p.Gamma);
    EXPECT_EQ(v3.m_nStrength, p.SharpStrength);
    // The importer counts the pattern parameters from 0 and the record from 1, so index 3 there is
    // number 4 here.
    EXPECT_EQ(v3.m_nPatternParams[3], p.PatternParams(4));
    EXPECT_EQ(v3.m_nScreenMix, p.ScreenPercent);
    EXPECT_EQ(v3.m_nThreshold, p.ThreshLevel);
    EXPECT_EQ(v3.m_fPowerPercent, p.PowerPercent);
    EXPECT_EQ(v3.m_fSpeedPercent, p.SpeedPercent);
    // The resolutions are whole numbers in the record and floats in the importer, so they are
    // converted before they are compared.
    EXPECT_EQ(v3.m_fMachineDpi, static_cast<float>(p.EngraveDpi));
    EXPECT_EQ(v3.m_fImageDpi, static_cast<float>(p.ImageDpi));
    EXPECT_EQ(v3.m_fSpotSize, p.LensSpot);
    EXPECT_EQ(v3.m_nFocusY, p.FocusY);
    EXPECT_EQ(v3.m_fLaserPower, p.LaserWatts);
    EXPECT_EQ(v3.m_fMaxSpeed, p.MaxSpeed);
    EXPECT_EQ(v3.m_bMirror, 1);
    EXPECT_EQ(v3.m_nReversePolarity, p.Polarity);
    EXPECT_EQ(v3.m_nBlack, -1);
}
#endif
