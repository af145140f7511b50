/*
 * Saves DATA and BMP into one entry of a material database, then reads the file back to see that
 * this entry changed and the others did not. SaveData picks the entry by type, name and DEFAULT
 * together; the type comes from the record's m_strType, so that must be set before the call. The
 * reading back goes through a second CMaterial, or through TinyXML where the order of the elements
 * matters. The last two tests save nothing and check which entry the lookups find.
 */
#include "CMaterial.h"
#include "NvTestSupport.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Comments stand first under the root and first inside a material; one
// material keeps BMP before DATA with another element between them; the
// same name lives in two types.
const char kSavedDatabase[] = R"(<?xml version="1.0" ?>
<NORVALITH-MATERIALS VERSION=" 3.1 ">
    <!-- comment as the root's first child -->
    <MATERIAL-TYPE NAME="Wood">
        <MATERIAL NAME="Oak" DEFAULT="1" VERSION="1.0" IMAGE="Oak.bmp"><DATA>ZmFjdG9yeQ==</DATA><BMP /></MATERIAL>
        <MATERIAL NAME="Oak" DEFAULT="0" VERSION="1.1" IMAGE="Oak.bmp"><!-- user --><BMP>b</BMP><NOTE>kept</NOTE><DATA>dXNlcg==</DATA></MATERIAL>
        <MATERIAL NAME="FactoryOnly" DEFAULT="1" IMAGE="F.bmp" VERSION="7"><DATA>Zg==</DATA></MATERIAL>
        <MATERIAL NAME="NoData" DEFAULT="0" />
    </MATERIAL-TYPE>
    <MATERIAL-TYPE NAME="Stone">
        <MATERIAL NAME="Oak" DEFAULT="0" VERSION="9" IMAGE="StoneOak.bmp"><DATA>c3RvbmU=</DATA></MATERIAL>
    </MATERIAL-TYPE>
</NORVALITH-MATERIALS>
)";

class MaterialDataSave : public ::testing::Test {
protected:
    // The size less one leaves out the literal's closing zero byte, so the file holds the XML text
    // alone.
    void SetUp() override { WriteAll(m_path, std::vector<std::uint8_t>(kSavedDatabase, kSavedDatabase + sizeof kSavedDatabase - 1)); }
    // Must stay before m_path: members are initialised in order of declaration, and m_path asks
    // m_dir for its name.
    CTempDir m_dir;
    std::string m_path = m_dir.File("nv.mtl");
};

}  // namespace

TEST_F(MaterialDataSave, ReplacesDataAndBmpByTagAndAppendsThemLast)
{
    CMaterial m(m_path);
    m.m_strType = "Wood";
    ASSERT_TRUE(m.SaveData("Oak", "TkVX", "", 0));

    TiXmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(m_path.c_str()));
    const TiXmlElement* wood = doc.RootElement()->FirstChildElement("MATERIAL-TYPE");
    // Wood's first material is the factory Oak, so the user's Oak is the next one; the assert on
    // DEFAULT guards against a changed order in the database.
    const TiXmlElement* user = wood->FirstChildElement("MATERIAL")->NextSiblingElement("MATERIAL");
    ASSERT_STREQ(user->Attribute("DEFAULT"), "0");
    std::vector<std::string> tags;
    // The entry held a comment, BMP, NOTE and DATA. The old BMP and DATA are gone from where they
    // stood and new ones follow NOTE, DATA first. A comment's Value is its text, hence the fixed
    // "#comment".
    for (const TiXmlNode* c = user->FirstChild(); c; c = c->NextSibling())
        tags.push_back(c->Type() == TiXmlNode::TINYXML_COMMENT ? "#comment" : c->Value());
    EXPECT_EQ(tags, (std::vector<std::string>{"#comment", "NOTE", "DATA", "BMP"}));
    EXPECT_STREQ(user->FirstChildElement("DATA")->GetText(), "TkVX");
    EXPECT_EQ(user->FirstChildElement("BMP")->GetText(), nullptr);

    // The factory entry and the other type's material are untouched.
    CMaterial check(m_path);
    ASSERT_TRUE(check.LoadInType("Wood", "Oak", 1));
    EXPECT_EQ(check.m_strData, "ZmFjdG9yeQ==");
    ASSERT_TRUE(check.LoadInType("Stone", "Oak", 0));
    EXPECT_EQ(check.m_strData, "c3RvbmU=");
    ASSERT_TRUE(check.LoadInType("Wood", "Oak", 0));
    EXPECT_EQ(check.m_strData, "TkVX");
    EXPECT_EQ(check.m_strBmp, "");

    // The type of the record picks the entry.
    m.m_strType = "Stone";
    ASSERT_TRUE(m.SaveData("Oak", "U1RPTkU=", "", 0));
    // The same reader loaded this entry before the second save, so a load must see the file as it
    // is now, not a copy kept from then.
    ASSERT_TRUE(check.LoadInType("Stone", "Oak", 0));
    EXPECT_EQ(check.m_strData, "U1RPTkU=");
    ASSERT_TRUE(check.LoadInType("Wood", "Oak", 0));
    EXPECT_EQ(check.m_strData, "TkVX");
}

TEST_F(MaterialDataSave, MissingEntryOrFileWritesNothing)
{
    const std::string before = ReadText(m_path);
    struct Case {
        const char* type;
        const char* name;
        int nDefault;
    } cases[] = {
        {"Wood", "FactoryOnly", 0},   // only a factory entry
        {"Stone", "FactoryOnly", 1},  // another type
        {"Metal", "Oak", 0},
        {"Wood", "oak", 0},           // names compare exactly
    };
    for (const Case& c : cases) {
        CMaterial m(m_path);
        m.m_strType = c.type;
        EXPECT_FALSE(m.SaveData(c.name, "eA==", "", c.nDefault)) << c.type << "/" << c.name;
        EXPECT_EQ(ReadText(m_path), before);
    }
    CMaterial missing(m_dir.File("none.mtl"));
    missing.m_strType = "Wood";
    EXPECT_FALSE(missing.SaveData("Oak", "eA==", "", 0));
    // A save that fails must not leave a new file behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("none.mtl")));

    // An entry without DATA and BMP gets both.
    CMaterial m(m_path);
    m.m_strType = "Wood";
    ASSERT_TRUE(m.SaveData("NoData", "eA==", "", 0));
    CMaterial check(m_path);
    ASSERT_TRUE(check.LoadInType("Wood", "NoData", 0));
    EXPECT_EQ(check.m_strData, "eA==");
}

TEST_F(MaterialDataSave, InformationOfOneEntry)
{
    CMaterial m(m_path);
    std::string name, type, image, version;
    // Whatever its DEFAULT value: the first material of that name.
    EXPECT_TRUE(m.GetMaterialInfo("Oak", name, type, image, version));
    EXPECT_EQ(name, "Oak");
    EXPECT_EQ(type, "Wood");
    EXPECT_EQ(image, "Oak.bmp");
    EXPECT_EQ(version, "1.0");
    EXPECT_TRUE(m.GetMaterialInfo("Oak", name, type, image, version, "Stone"));
    EXPECT_EQ(type, "Stone");
    EXPECT_EQ(image, "StoneOak.bmp");
    EXPECT_EQ(version, "9");
    EXPECT_TRUE(m.GetMaterialInfo("FactoryOnly", name, type, image, version));
    EXPECT_EQ(image, "F.bmp");
    // The lookup before this one filled the four texts from FactoryOnly, so a failed one must
    // clear them.
    EXPECT_FALSE(m.GetMaterialInfo("Pine", name, type, image, version));
    EXPECT_EQ(name + type + image + version, "");
    EXPECT_FALSE(m.GetMaterialInfo("Oak", name, type, image, version, "Metal"));
    EXPECT_FALSE(CMaterial(m_dir.File("none.mtl")).GetMaterialInfo("Oak", name, type, image, version));
    EXPECT_EQ(m.GetFileVersion(), "3.1");
    EXPECT_EQ(CMaterial(m_dir.File("none.mtl")).GetFileVersion(), "");
}

TEST_F(MaterialDataSave, LoadInTypeLooksOnlyThere)
{
    CMaterial m(m_path);
    m.m_strName = "before";
    m.m_strData = "old";
    // LoadByName differs here: it stores the name it was asked for even when it finds nothing.
    EXPECT_FALSE(m.LoadInType("Stone", "FactoryOnly", 1));
    EXPECT_EQ(m.m_strName, "before");   // nothing changed, not even the name
    EXPECT_EQ(m.m_strData, "old");
    ASSERT_TRUE(m.LoadInType("Stone", "Oak", 0));
    EXPECT_EQ(m.m_strName, "Oak");
    EXPECT_EQ(m.m_strType, "Stone");
    EXPECT_EQ(m.m_strVersion, "9");
    EXPECT_EQ(m.m_strData, "c3RvbmU=");
    // The whole-file search finds the first type's entry.
    ASSERT_TRUE(m.LoadByName("Oak", 0));
    EXPECT_EQ(m.m_strType, "Wood");
}
