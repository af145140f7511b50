/*
 * Reads a material database through CMaterial: the lists of types and materials, loads by name,
 * the default material, picture paths, and what damaged files do to a record. A load writes into
 * the record's own fields, so a field can carry over from the load before, and the tests use this
 * to show what a load sets and what it leaves. Loads by name take the first match in file order.
 * The fixture writes a fresh database for each of its tests; the last test stands apart and writes
 * one file per case.
 */
#include "CMaterial.h"
#include "NvTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds the awkward cases side by side: comments where the root or a first element would be looked
// for, Oak in two types, Wood twice as a type, and entries without DATA, with it empty or with it
// twice. The expected texts below depend on the order of the entries.
const char kMaterialsDatabase[] = R"(<?xml version="1.0" ?>
<!-- comment before the root -->
<NORVALITH-MATERIALS VERSION="3.1">
    <!-- comment as the first child -->
    <MATERIAL-TYPE NAME="Wood">
        <MATERIAL NAME="Oak" DEFAULT="1" VERSION="1.0" IMAGE="Oak.bmp"><DATA>T2FrMQ==</DATA><BMP>b1</BMP></MATERIAL>
        <MATERIAL NAME="Oak" DEFAULT="0" VERSION="1.1" IMAGE="Oak.bmp"><DATA>T2FrMA==</DATA><BMP /></MATERIAL>
        <MATERIAL NAME="Pine" DEFAULT="1"><DATA>UGluZQ==</DATA></MATERIAL>
        <MATERIAL NAME="Bare" DEFAULT="1" VERSION="2" />
        <MATERIAL NAME="Twice" DEFAULT="1"><DATA>Rmlyc3Q=</DATA><DATA>U2Vjb25k</DATA></MATERIAL>
    </MATERIAL-TYPE>
    <MATERIAL-TYPE NAME="Stone">
        <MATERIAL NAME="Oak" DEFAULT="1"><DATA>U3RvbmVPYWs=</DATA></MATERIAL>
        <MATERIAL NAME="Slate" DEFAULT="1" IMAGE="..\..\Windows\evil.bmp"><DATA>U2xhdGU=</DATA></MATERIAL>
        <MATERIAL NAME="Empty" DEFAULT="1"><DATA /></MATERIAL>
    </MATERIAL-TYPE>
    <MATERIAL-TYPE NAME="Wood"><MATERIAL NAME="Late" DEFAULT="1"><DATA>eA==</DATA></MATERIAL></MATERIAL-TYPE>
</NORVALITH-MATERIALS>
)";

class MaterialDatabase : public ::testing::Test {
protected:
    void SetUp() override { WriteText(m_path, kMaterialsDatabase); }
    CTempDir m_dir;
    std::string m_path = m_dir.File("nv.mtl");
};

}  // namespace

TEST_F(MaterialDatabase, ListsTypesAndMaterials)
{
    CMaterial m(m_path);
    std::vector<std::string> list;
    m.GetTypeList(list);
    EXPECT_EQ(list, (std::vector<std::string>{"Wood", "Stone", "Wood"}));
    m.GetMaterialList(list, "Wood", 1);          // the first type of that name only
    EXPECT_EQ(list, (std::vector<std::string>{"Oak", "Pine", "Bare", "Twice"}));
    // This call replaces the four names above, so the caller need not clear the vector.
    m.GetMaterialList(list, "Wood", 0);
    EXPECT_EQ(list, (std::vector<std::string>{"Oak"}));
    m.GetMaterialList(list, "Metal", 1);
    EXPECT_TRUE(list.empty());
    CMaterial missing(m_dir.File("none.mtl"));
    missing.GetTypeList(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(MaterialDatabase, LoadsByNameAndDefault)
{
    // One record goes through all these loads, and several checks read what an earlier one left,
    // so moving a load changes the values expected after it.
    CMaterial m(m_path);
    ASSERT_TRUE(m.LoadByName("Oak", 0));
    EXPECT_EQ(m.m_strType, "Wood");
    EXPECT_EQ(m.m_strVersion, "1.1");
    EXPECT_EQ(m.m_strImage, "Oak.bmp");
    EXPECT_EQ(m.m_strData, "T2FrMA==");
    EXPECT_EQ(m.m_strBmp, "");                   // an empty element is an empty text

    ASSERT_TRUE(m.LoadByName("Oak", 1));
    EXPECT_EQ(m.m_strData, "T2FrMQ==");          // the first type holding it wins
    EXPECT_EQ(m.m_strBmp, "b1");

    // Only a factory entry.
    EXPECT_FALSE(m.LoadByName("Pine", 0));
    EXPECT_EQ(m.m_strName, "Pine");
    EXPECT_EQ(m.m_strData, "T2FrMQ==");          // nothing else changed
    EXPECT_EQ(m.m_strVersion, "1.0");
    // A missing attribute empties its field but a missing element leaves it: Pine has no VERSION
    // and no IMAGE, which clears Oak's "1.0" and "Oak.bmp", while Oak's "b1" stays in m_strBmp.
    ASSERT_TRUE(m.LoadByName("Pine", 1));
    EXPECT_EQ(m.m_strVersion, "");               // missing: empty, no "N/A"
    EXPECT_EQ(m.m_strImage, "");
    EXPECT_EQ(m.m_strBmp, "b1");                 // no BMP element: kept

    // An entry without DATA keeps the DATA of the material loaded before.
    ASSERT_TRUE(m.LoadByName("Bare", 1));
    EXPECT_EQ(m.m_strData, "UGluZQ==");
    EXPECT_EQ(m.m_strVersion, "2");
    // A later element of the same tag wins.
    ASSERT_TRUE(m.LoadByName("Twice", 1));
    EXPECT_EQ(m.m_strData, "U2Vjb25k");
    // An empty DATA element still counts as present, so it clears the text that a missing one
    // would have kept.
    ASSERT_TRUE(m.LoadByName("Empty", 1));
    EXPECT_EQ(m.m_strData, "");
    EXPECT_EQ(m.m_strType, "Stone");
    // Materials of a later type of the same name are found too.
    ASSERT_TRUE(m.LoadByName("Late", 1));
    EXPECT_EQ(m.m_strType, "Wood");
}

TEST_F(MaterialDatabase, DefaultMaterialIsTheFirstFactoryMaterialOfTheFirstType)
{
    CMaterial m(m_path);
    ASSERT_TRUE(m.LoadDefaultMaterial(1));
    EXPECT_EQ(m.m_strName, "Oak");
    EXPECT_EQ(m.m_strData, "T2FrMQ==");
    // The first factory entry gives the name, and the argument then picks the entry of that name
    // to load; 0 gives the user's Oak.
    ASSERT_TRUE(m.LoadDefaultMaterial(0));
    EXPECT_EQ(m.m_strData, "T2FrMA==");

    // The first type holds only user entries: no default, whatever follows.
    WriteText(m_path, R"(<NORVALITH-MATERIALS>
        <MATERIAL-TYPE NAME="Mine"><MATERIAL NAME="A" DEFAULT="0"><DATA>QQ==</DATA></MATERIAL></MATERIAL-TYPE>
        <MATERIAL-TYPE NAME="Wood"><MATERIAL NAME="B" DEFAULT="1"><DATA>Qg==</DATA></MATERIAL></MATERIAL-TYPE>
    </NORVALITH-MATERIALS>)");
    EXPECT_FALSE(m.LoadDefaultMaterial(1));
    // A factory material without a user entry: its factory entry loads.
    WriteText(m_path, R"(<NORVALITH-MATERIALS>
        <MATERIAL-TYPE NAME="Wood"><MATERIAL NAME="B" DEFAULT="1"><DATA>Qg==</DATA></MATERIAL></MATERIAL-TYPE>
    </NORVALITH-MATERIALS>)");
    // LoadByName with 0 would fail here, as it does for Pine; the default falls back to the
    // factory entry instead.
    ASSERT_TRUE(m.LoadDefaultMaterial(0));
    EXPECT_EQ(m.m_strName, "B");
}

TEST_F(MaterialDatabase, PictureNamesStayInsideTheMaterialFolder)
{
    CMaterial m(m_path);
    ASSERT_TRUE(m.LoadByName("Slate", 1));
    EXPECT_EQ(m.m_strImage, "..\\..\\Windows\\evil.bmp");      // shown as the file has it
    EXPECT_EQ(m.GetImageFileName(), "evil.bmp");
    EXPECT_EQ(m.GetImagePath("/opt/nv/Material"), "/opt/nv/Material/evil.bmp");
    EXPECT_EQ(m.GetImagePath("/opt/nv/Material/"), "/opt/nv/Material/evil.bmp");

    struct Case { const char* image; const char* plain; };
    // The name is what follows the last slash, backslash or colon. "." and ".." are folders and a
    // text ending in a slash has nothing after it, so these give no name.
    const Case cases[] = {
        {"Cherry.bmp", "Cherry.bmp"}, {"../../etc/passwd", "passwd"}, {"/etc/shadow", "shadow"},
        {"C:Oak.bmp", "Oak.bmp"},     {"..", ""},                     {".", ""},
        {"Material/", ""},            {"", ""},                       {"a b.bmp", "a b.bmp"},
    };
    for (const Case& c : cases) {
        m.m_strImage = c.image;
        EXPECT_EQ(m.GetImageFileName(), c.plain) << c.image;
        // Without a name the path is empty too, not the folder's own path, which a caller could
        // take for a picture.
        EXPECT_EQ(m.GetImagePath("/m"), *c.plain ? std::string("/m/") + c.plain : std::string()) << c.image;
    }
}

TEST(MaterialDatabaseDamage, DamagedFilesGiveFailureNotACrash)
{
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    const std::string oak = R"(<MATERIAL NAME="Oak" DEFAULT="1"><DATA>QQ==</DATA></MATERIAL>)";
    // The truncated text still holds the whole factory Oak, yet nothing loads, since a file that
    // does not parse gives no entries at all. A type needs no NAME for a load to find its
    // materials.
    const Case cases[] = {
        {"empty file", "", false},
        {"other root", "<MATERIALS><MATERIAL-TYPE NAME=\"W\">" + oak + "</MATERIAL-TYPE></MATERIALS>", false},
        {"root without children", "<NORVALITH-MATERIALS></NORVALITH-MATERIALS>", false},
        {"truncated", std::string(kMaterialsDatabase).substr(0, 400), false},
        {"material outside a type", "<NORVALITH-MATERIALS>" + oak + "</NORVALITH-MATERIALS>", false},
        {"type without NAME", "<NORVALITH-MATERIALS><MATERIAL-TYPE>" + oak + "</MATERIAL-TYPE></NORVALITH-MATERIALS>",
         true},
        {"material without DEFAULT (reads as 0)",
         R"(<NORVALITH-MATERIALS><MATERIAL-TYPE NAME="W"><MATERIAL NAME="Oak" /></MATERIAL-TYPE></NORVALITH-MATERIALS>)",
         false},
        {"non-number DEFAULT",
         R"(<NORVALITH-MATERIALS><MATERIAL-TYPE NAME="W"><MATERIAL NAME="Oak" DEFAULT="yes" /></MATERIAL-TYPE></NORVALITH-MATERIALS>)",
         false},
        {"DATA holding a comment",
         R"(<NORVALITH-MATERIALS><MATERIAL-TYPE NAME="W"><MATERIAL NAME="Oak" DEFAULT="1"><DATA><!-- x --></DATA></MATERIAL></MATERIAL-TYPE></NORVALITH-MATERIALS>)",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string path = dir.File("nv.mtl");
        WriteAll(path, std::vector<std::uint8_t>(c.text.begin(), c.text.end()));
        CMaterial m(path);
        m.m_strData = "kept";
        m.m_strType = "kept";
        // The two list calls have no expected result; they need only return on damaged input.
        std::vector<std::string> list;
        m.GetTypeList(list);
        m.GetMaterialList(list, "W", 1);
        EXPECT_EQ(m.LoadByName("Oak", 1), c.loads);
        // m_strName is left out, as a failed LoadByName stores the name asked for.
        if (!c.loads) {
            EXPECT_EQ(m.m_strData, "kept");
            EXPECT_EQ(m.m_strType, "kept");
        }
    }
}
