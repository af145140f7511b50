// The material catalogue and the material data files.
#include "CSessionState.h"
#include "MaterialFiles.h"
#include "NvUnprivileged.h"
#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace nv2;
using namespace nv2test;

namespace {

// The blanks around some names and stems are deliberate. They must be gone after a catalogue has
// been built and parsed, which the first test below checks.
const std::vector<MaterialCategory> kTwoAndOne = {
    {"  Woods", {{"Cherry   ", "cherry"}, {"Walnut", " walnut "}}},
    {"Specialty", {{"Black on White Laminate", "blkwht"}}},
};

}  // namespace

TEST(V2MaterialCatalogue, TwoCategoriesOfTwoAndOneGiveSixTrimmedEntries)
{
    const std::vector<std::uint8_t> bytes = BuildMaterialCatalogue(kTwoAndOne);
    // A 2-byte category count, then 22 bytes for each category (name and material count) and 48
    // for each material: 2 + 44 + 144 = 190.
    EXPECT_EQ(bytes.size(), 2u + 2 * 22 + 3 * 48);
    std::vector<MaterialListEntry> list;
    EXPECT_TRUE(ParseMaterialCatalogue(bytes.data(), bytes.size(), list).Ok());
    // The list is flat. A category gives a line with an empty stem, its materials follow indented
    // by three blanks, and an empty line stands before each category but the first. Two
    // categories, three materials and one such line make six.
    const std::vector<MaterialListEntry> expected = {
        {"Woods", ""},
        {"   Cherry", "cherry"},
        {"   Walnut", "walnut"},
        {"", ""},
        {"Specialty", ""},
        {"   Black on White Laminate", "blkwht"},
    };
    EXPECT_EQ(list, expected);
}

TEST(V2MaterialCatalogue, AnEmptyCategoryKeepsItsLine)
{
    const std::vector<std::uint8_t> bytes = BuildMaterialCatalogue({{"Woods", {}}, {"Metals", {{"Brass", "brass"}}}});
    std::vector<MaterialListEntry> list;
    ParseMaterialCatalogue(bytes.data(), bytes.size(), list);
    // Woods has no materials but still gets its line, and the empty line before Metals still
    // comes. Nothing follows the last material.
    const std::vector<MaterialListEntry> expected = {{"Woods", ""}, {"", ""}, {"Metals", ""}, {"   Brass", "brass"}};
    EXPECT_EQ(list, expected);
}

TEST(V2MaterialCatalogue, MissingEmptyAndDamagedFiles)
{
    CTempDir dir;
    // The list starts with an old entry so that the checks below show that a failed load empties
    // it.
    std::vector<MaterialListEntry> list = {{"stale", "x"}};

    CFileReport r = LoadMaterialCatalogue(dir.File("MATERIAL.LST"), list);
    EXPECT_EQ(r.status, FileStatus::Missing);
    EXPECT_TRUE(list.empty());
    EXPECT_NE(r.text.find(dir.File("MATERIAL.LST")), std::string::npos);

    WriteAll(dir.File("EMPTY.LST"), {});
    // A file of 0 bytes is reported like one that is not there, not as damaged.
    EXPECT_EQ(LoadMaterialCatalogue(dir.File("EMPTY.LST"), list).status, FileStatus::Missing);
    EXPECT_TRUE(list.empty());

    // Cut inside the second category's material: the entries before it stay.
    std::vector<std::uint8_t> bytes = BuildMaterialCatalogue(kTwoAndOne);
    // The last material takes bytes 142 to 189, so a file cut to 180 bytes has only 38 of its 48.
    // The five entries before it are Woods, its two materials, the empty line and Specialty.
    bytes.resize(bytes.size() - 10);
    WriteAll(dir.File("CUT.LST"), bytes);
    r = LoadMaterialCatalogue(dir.File("CUT.LST"), list);
    EXPECT_EQ(r.status, FileStatus::Damaged);
    EXPECT_TRUE(r.HasMessage());
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[4].Text, "Specialty");

    // A count far beyond the bytes present reads only what is there.
    std::vector<std::uint8_t> huge = BuildMaterialCatalogue({{"Woods", {{"Cherry", "cherry"}}}});
    // Counts are stored low byte first, so FF 7F is 32767. The first category starts at byte 2 and
    // its material count is at bytes 22 and 23.
    huge[0] = 0xFF;
    huge[1] = 0x7F;                     // 32767 categories
    huge[22] = 0xFF;
    huge[23] = 0x7F;                    // 32767 materials
    EXPECT_EQ(ParseMaterialCatalogue(huge.data(), huge.size(), list).status, FileStatus::Damaged);
    // Only the 72 bytes present are read, which gives the line for Woods and the one for Cherry.
    EXPECT_EQ(list.size(), 2u);

    // Every cut of a good catalogue is safe.
    const std::vector<std::uint8_t> good = BuildMaterialCatalogue(kTwoAndOne);
    for (std::size_t n = 0; n < good.size(); ++n) {
        ParseMaterialCatalogue(good.data(), n, list);
        // The sixth entry needs the very last byte of the file, so no shorter length can give more
        // than five.
        EXPECT_LE(list.size(), 5u) << n;
    }
}

TEST(V2MaterialFile, AWhole418ByteFileGivesBothRecords)
{
    CTempDir dir;
    const MaterialRecord m = SampleMaterial();
    const ParameterRecord p = SampleParams();
    const std::vector<std::uint8_t> bytes = BuildMaterialFile(m, p);
    ASSERT_EQ(bytes.size(), 418u);
    // The material record fills the first 300 bytes and the packed parameter record the remaining
    // 118.
    EXPECT_EQ(std::memcmp(bytes.data() + 300, Packed(p).data(), 118), 0);
    WriteAll(dir.File("WALNUT.DAT"), bytes);

    MaterialRecord m2;
    ParameterRecord p2;
    EXPECT_TRUE(ReadMaterialFile(dir.File("WALNUT.DAT"), &m2, &p2).Ok());
    EXPECT_EQ(m2, m);
    EXPECT_EQ(p2, p);
}

TEST(V2MaterialFile, AMissingShortOrLongFileIsRefusedAndTheRecordsStay)
{
    CTempDir dir;
    const std::vector<std::uint8_t> good = BuildMaterialFile(SampleMaterial(), SampleParams());
    struct Case {
        const char* name;
        std::size_t size;   // 0 = no file at all
        FileStatus status;
    };
    // The 300-byte case holds a whole material record and no parameters. It is refused as well, so
    // a material is never taken without its parameters.
    const Case cases[] = {
        {"missing", 0, FileStatus::Missing},
        {"empty", 1, FileStatus::Damaged},
        {"short", 300, FileStatus::Damaged},
        {"one short", 417, FileStatus::Damaged},
        {"one long", 419, FileStatus::Damaged},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(std::string(c.name) + ".DAT");
        if (c.size > 0) {
            std::vector<std::uint8_t> bytes = good;
            // Size 1 stands for an empty file, since 0 already means that none is written. The
            // fill byte is used only by the 419-byte case, the one that grows.
            bytes.resize(c.size == 1 ? 0 : c.size, 0x55);
            WriteAll(path, bytes);
        }
        // Both records are made afresh for each case with other arguments than those used for the
        // file, so a partial read would change them.
        MaterialRecord m = SampleMaterial("Before");
        ParameterRecord p = SampleParams(5);
        const CFileReport r = ReadMaterialFile(path, &m, &p);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_NE(r.text.find(path), std::string::npos) << c.name;
        EXPECT_EQ(m, SampleMaterial("Before")) << c.name;
        EXPECT_EQ(p, SampleParams(5)) << c.name;
    }
}

// Only a file that is not there is said not to exist; one that is there
// and cannot be read (no read permission, a folder in its place, a folder
// that may not be searched) is said to be unreadable.
TEST(V2MaterialFile, AnUnreadableFileIsNotReportedAsMissing)
{
    NV_RUN_UNPRIVILEGED();   // root reads a file of mode 000
    CTempDir dir;
    const std::vector<std::uint8_t> good = BuildMaterialFile(SampleMaterial(), SampleParams());
    WriteAll(dir.File("BLKWHT.DAT"), good);
    std::filesystem::permissions(dir.File("BLKWHT.DAT"), std::filesystem::perms::none);
    // A folder with the name of a data file can be found but not read as one.
    std::filesystem::create_directory(dir.File("FOLDER.DAT"));
    std::filesystem::create_directory(dir.File("shut"));
    WriteAll(dir.File("shut/WALNUT.DAT"), good);
    // The folder is closed only after the file has been put inside it. In the other order that
    // file could not be created.
    std::filesystem::permissions(dir.File("shut"), std::filesystem::perms::none);
    struct Case {
        std::string path;
        FileStatus status;
        const char* says;
    };
    const Case cases[] = {
        {dir.File("BLKWHT.DAT"), FileStatus::Unreachable, " could not be read."},
        {dir.File("FOLDER.DAT"), FileStatus::Unreachable, " could not be read."},
        {dir.File("shut/WALNUT.DAT"), FileStatus::Unreachable, " could not be read."},
        {dir.File("OAK.DAT"), FileStatus::Missing, " does not exist."},
    };
    for (const Case& c : cases) {
        MaterialRecord m = SampleMaterial("Before");
        ParameterRecord p = SampleParams(5);
        const CFileReport r = ReadMaterialFile(c.path, &m, &p);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.title, "Material File Not Usable") << c.path;
        // The whole message is compared, so the path, the reason and the closing sentence must
        // match to the blank.
        EXPECT_EQ(r.text, "The material file " + c.path + c.says + "  The previous material settings are kept.")
            << c.path;
        EXPECT_EQ(m, SampleMaterial("Before")) << c.path;
        EXPECT_EQ(p, SampleParams(5)) << c.path;
    }
    // Gives the folder its rights back, without which the file inside could not be reached or
    // deleted when the test's folder is cleared away.
    std::filesystem::permissions(dir.File("shut"), std::filesystem::perms::owner_all);
}

TEST(V2MaterialFile, HostileCountsAndValuesAreBroughtInRange)
{
    MaterialRecord m = SampleMaterial();
    m.CalibCount = 32767;
    ParameterRecord p = SampleParams();
    p.PatternDpi = 0;
    std::vector<std::uint8_t> bytes = BuildMaterialFile(m, p);
    MaterialRecord m2;
    ParameterRecord p2;
    // Values brought into range here still give Ok, unlike the machine file, which reports
    // Clamped. The count falls from 32767 to 11 and the resolution rises from 0 to 1.
    EXPECT_TRUE(ParseMaterialFile(bytes.data(), bytes.size(), "x", &m2, &p2).Ok());
    EXPECT_EQ(m2.CalibCount, 11);
    EXPECT_EQ(p2.PatternDpi, 1);
}

TEST(V2MaterialFile, ChoosingAMaterialTakesBothRecordsAndItsStem)
{
    CProgramFixture fx;
    CSessionState s;
    // A set name is put in place first, to show that choosing a material clears it.
    s.ParamSetName = "mywood";
    EXPECT_TRUE(s.SelectMaterial(fx.Folders, "walnut").Ok());
    EXPECT_EQ(s.CurrentMaterial, fx.Walnut);
    ParameterRecord expected = fx.WalnutParams;
    // The code in the session is the stem that was asked for, whatever the record in the data file
    // says.
    expected.MaterialCode = "walnut";
    EXPECT_EQ(s.CurrentParams, expected);
    EXPECT_TRUE(s.ParamSetName.empty());

    // A stem without a data file (or one that names a path) changes nothing.
    const CSessionState before = s;
    EXPECT_EQ(s.SelectMaterial(fx.Folders, "oak").status, FileStatus::Missing);
    EXPECT_EQ(s.SelectMaterial(fx.Folders, "../../data").status, FileStatus::Missing);
    EXPECT_EQ(s.CurrentParams, before.CurrentParams);
    EXPECT_EQ(s.CurrentMaterial, before.CurrentMaterial);
}
