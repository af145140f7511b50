// Names with control characters in a hand-edited machines or materials
// database (a character reference such as "&#9;" or "&#27;", or a tab or a
// line break typed into an attribute): the make, model and version of a
// machine, the type, name, version and picture name of a material come in
// as a name keeps them, wherever they are read (the lists, a load by name,
// a material's facts), and a load finds the entry by that name or by the
// name as the file holds it. The program's own saves of the databases find
// the entry the same way and leave its names in the file as they were. A
// material's coded data keeps the bytes it decodes to.
#include "CBase64Coder.h"
#include "CMachine.h"
#include "CMaterial.h"
#include "CParameterSet.h"
#include "NvTestSupport.h"
#include "NvXml.h"
#include "ParameterSetFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a name holds in the file (as XML text), what the parser gives for it
// and what a name keeps of it: a tab, a line break, a vertical tab, a form
// feed and a carriage return become a space, any other control character
// is left out.
struct NameRow {
    std::string what;
    std::string inFile;
    std::string read;
    std::string kept;
};

std::vector<NameRow> NameRows()
{
    std::string everyInFile, everyRead;
    for (int c = 1; c < 0x20; ++c) {
        everyInFile += "&#" + std::to_string(c) + ";";
        everyRead += static_cast<char>(c);
    }
    everyInFile += "&#127;";
    everyRead += '\x7f';
    return {
        {"a tab as a character reference", "Arc&#9;wright", "Arc\twright", "Arc wright"},
        {"a tab and a line break typed into the attribute", "Arc\twright\r\nNo 2", "Arc\twright\r\nNo 2",
         "Arc wright  No 2"},
        {"a vertical tab and a form feed", "Arc&#11;wright&#12;", "Arc\vwright\f", "Arc wright "},
        {"ESC, BEL and DEL", "&#27;[1mArc&#7;wright&#127;", "\x1b[1mArc\awright\x7f", "[1mArcwright"},
        {"letters of Windows-1252 around a tab", "Fr\xe4s&#9;werk \x80", "Fr\xe4s\twerk \x80", "Fr\xe4s werk \x80"},
        {"every control character", "<" + everyInFile + ">", "<" + everyRead + ">", "<     >"},
    };
}

std::string MachinesWith(const std::string& name)
{
    return R"(<?xml version="1.0" ?>
<NORVALITH-MACHINES VERSION="1">
    <MACHINE NAME="Make )" + name + R"(" DEFAULT="0" VERSION="Version )" + name + R"(">
        <MODEL NAME="Model )" + name + R"(">
            <POWER VALUE="40" /><MAXSPEED VALUE="80" /><SPOTSIZE VALUE="0.005" /><DPI VALUE="500" />
        </MODEL>
    </MACHINE>
    <MACHINE NAME="Make )" + name + R"(" DEFAULT="1" VERSION="Factory )" + name + R"(">
        <MODEL NAME="Model )" + name + R"(">
            <POWER VALUE="45" /><MAXSPEED VALUE="90" /><DPI VALUE="1000" />
        </MODEL>
    </MACHINE>
</NORVALITH-MACHINES>
)";
}

std::string MaterialsWith(const std::string& name, const std::string& data)
{
    return R"(<?xml version="1.0" ?>
<NORVALITH-MATERIALS VERSION="1">
    <MATERIAL-TYPE NAME="Type )" + name + R"(">
        <MATERIAL NAME="Name )" + name + R"(" DEFAULT="0" VERSION="Version )" + name + R"(" IMAGE="Image )" + name +
           R"(.bmp"><DATA>)" + data + R"(</DATA><BMP /></MATERIAL>
        <MATERIAL NAME="Name )" + name + R"(" DEFAULT="1" VERSION="Factory )" + name + R"("><DATA>)" + data +
           R"(</DATA></MATERIAL>
    </MATERIAL-TYPE>
</NORVALITH-MATERIALS>
)";
}

// The first element of that tag under the root, as the file holds it.
std::string AttributeInFile(const std::string& path, const char* tag, const char* attribute)
{
    TiXmlDocument doc;
    if (!NvXmlLoad(doc, path)) return "(unreadable)";
    const TiXmlElement* e = doc.RootElement();
    while (e && !NvXmlIs(e, tag)) e = e->FirstChildElement();
    return NvXmlAttrText(e, attribute);
}

std::vector<std::uint8_t> Decoded(const std::string& text)
{
    CBase64Coder coder;
    coder.Decode(text.data(), static_cast<std::uint32_t>(text.size()));
    const std::uint8_t* bytes = coder.GetDecoded();
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + coder.GetDecodedLength()) : std::vector<std::uint8_t>();
}

bool HoldsAControlCharacter(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') return true;
    return false;
}

}  // namespace

TEST(DatabaseNames, AMachineNameWithControlCharactersLoadsAsANameKeepsIt)
{
    for (const NameRow& row : NameRows()) {
        SCOPED_TRACE(row.what);
        CTempDir dir;
        const std::string path = dir.File("nv.mch");
        WriteText(path, MachinesWith(row.inFile));
        const std::string make = "Make " + row.kept, model = "Model " + row.kept;

        CMachine m(path);
        std::vector<std::string> list;
        m.GetMakeList(list);
        EXPECT_EQ(list, std::vector<std::string>{make});
        m.GetModelList(list, make, 0);
        EXPECT_EQ(list, std::vector<std::string>{model});
        ASSERT_TRUE(m.LoadDefaultMachine(0));
        EXPECT_EQ(m.m_strMake, make);
        EXPECT_EQ(m.m_strModel, model);
        EXPECT_EQ(m.m_strVersion, "Version " + row.kept);

        // By the name as the file holds it (a caller that kept it), and the
        // factory entry: the names as a name keeps them.
        ASSERT_TRUE(m.LoadByName("Make " + row.read, "Model " + row.read, 1));
        EXPECT_EQ(m.m_strMake, make);
        EXPECT_EQ(m.m_strModel, model);
        EXPECT_EQ(m.m_strVersion, "Factory " + row.kept);
        EXPECT_EQ(m.m_fPower, 45.0f);
        EXPECT_FALSE(m.LoadByName("Make " + row.read, "Model", 0));
        EXPECT_EQ(m.m_strMake, make);                 // a failed load too
        EXPECT_EQ(m.m_strModel, "Model");

        // The machine dialog's save finds the entry by its name and leaves
        // the names in the file as they were.
        ASSERT_TRUE(m.LoadByName(make, model, 0));
        EXPECT_EQ(m.m_fPower, 40.0f);
        m.m_fPower = 33.0f;
        ASSERT_TRUE(m.Save(0));
        EXPECT_EQ(AttributeInFile(path, "MACHINE", "NAME"), "Make " + row.read);
        EXPECT_EQ(AttributeInFile(path, "MACHINE", "VERSION"), "Version " + row.read);
        EXPECT_EQ(AttributeInFile(path, "MODEL", "NAME"), "Model " + row.read);
        CMachine saved(path);
        ASSERT_TRUE(saved.LoadByName(make, model, 0));
        EXPECT_EQ(saved.m_fPower, 33.0f);
    }
}

TEST(DatabaseNames, AMaterialNameWithControlCharactersLoadsAsANameKeepsIt)
{
    const std::string data = FilledSet(4).ToBase64();
    for (const NameRow& row : NameRows()) {
        SCOPED_TRACE(row.what);
        CTempDir dir;
        const std::string path = dir.File("nv.mtl");
        WriteText(path, MaterialsWith(row.inFile, data));
        const std::string type = "Type " + row.kept, name = "Name " + row.kept;

        CMaterial m(path);
        std::vector<std::string> list;
        m.GetTypeList(list);
        EXPECT_EQ(list, std::vector<std::string>{type});
        m.GetMaterialList(list, type, 1);
        EXPECT_EQ(list, std::vector<std::string>{name});
        ASSERT_TRUE(m.LoadDefaultMaterial(0));
        EXPECT_EQ(m.m_strName, name);
        EXPECT_EQ(m.m_strType, type);
        EXPECT_EQ(m.m_strVersion, "Version " + row.kept);
        EXPECT_EQ(m.m_strImage, "Image " + row.kept + ".bmp");
        EXPECT_EQ(m.m_strData, data);

        std::string outName, outType, outImage, outVersion;
        ASSERT_TRUE(m.GetMaterialInfo(name, outName, outType, outImage, outVersion, type));
        EXPECT_EQ(outName, name);
        EXPECT_EQ(outType, type);
        EXPECT_EQ(outImage, "Image " + row.kept + ".bmp");
        EXPECT_EQ(outVersion, "Version " + row.kept);

        // By the names as the file holds them, in a type and in any.
        CMaterial byType(path);
        ASSERT_TRUE(byType.LoadInType("Type " + row.read, "Name " + row.read, 1));
        EXPECT_EQ(byType.m_strName, name);
        EXPECT_EQ(byType.m_strType, type);
        EXPECT_EQ(byType.m_strVersion, "Factory " + row.kept);
        CMaterial byName(path);
        ASSERT_TRUE(byName.LoadByName("Name " + row.read, 0));
        EXPECT_EQ(byName.m_strName, name);

        // "Modificar"'s save of the material's data finds the entry by its
        // names and leaves them in the file as they were.
        const std::string adjusted = FilledSet(6).ToBase64();
        ASSERT_TRUE(byName.SaveData(name, adjusted, "", 0));
        EXPECT_EQ(AttributeInFile(path, "MATERIAL-TYPE", "NAME"), "Type " + row.read);
        EXPECT_EQ(AttributeInFile(path, "MATERIAL", "NAME"), "Name " + row.read);
        EXPECT_EQ(AttributeInFile(path, "MATERIAL", "IMAGE"), "Image " + row.read + ".bmp");
        CMaterial saved(path);
        ASSERT_TRUE(saved.LoadInType(type, name, 0));
        EXPECT_EQ(saved.m_strData, adjusted);
    }
}

// A material's coded data (Base64 text) with control characters: line
// breaks as character references, as a file wrapped by another program may
// hold them, and characters the decoder takes for a character outside the
// alphabet. What a material keeps of it holds no control character and
// decodes to the same bytes as the file's text.
TEST(DatabaseNames, AMaterialsCodedDataWithControlCharactersKeepsItsBytes)
{
    const std::string set = FilledSet(4).ToBase64();
    std::string wrapped;
    for (std::size_t at = 0; at < set.size(); at += 76) wrapped += set.substr(at, 76) + "&#13;&#10;";
    std::string wrappedRead;
    for (std::size_t at = 0; at < set.size(); at += 76) wrappedRead += set.substr(at, 76) + "\r\n";
    struct Row {
        const char* what;
        std::string inFile;
        std::string read;
    };
    const Row rows[] = {
        {"wrapped in lines of 76", wrapped, wrappedRead},
        {"a tab and a vertical tab", "T2Fr&#9;MQ&#11;==", "T2Fr\tMQ\v=="},
        {"ESC and DEL, outside the alphabet", "T2&#27;FrM&#127;Q==", "T2\x1b" "FrM\x7fQ=="},
        {"a control character alone", "&#1;", "\x01"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CTempDir dir;
        const std::string path = dir.File("nv.mtl");
        WriteText(path, MaterialsWith("Oak", row.inFile));
        CMaterial m(path);
        ASSERT_TRUE(m.LoadByName("Name Oak", 0));
        EXPECT_FALSE(HoldsAControlCharacter(m.m_strData)) << m.m_strData;
        EXPECT_EQ(Decoded(m.m_strData), Decoded(row.read));
    }
    // A whole parameter set wrapped in lines is its plain Base64 text again.
    CTempDir dir;
    WriteText(dir.File("nv.mtl"), MaterialsWith("Oak", wrapped));
    CMaterial m(dir.File("nv.mtl"));
    ASSERT_TRUE(m.LoadByName("Name Oak", 1));
    EXPECT_EQ(m.m_strData, set);
    CParameterSet fromFile, fromSet;
    ASSERT_TRUE(fromFile.FromBase64(m.m_strData));
    ASSERT_TRUE(fromSet.FromBase64(set));
    EXPECT_EQ(Bytes(fromFile), Bytes(fromSet));
}
