// What the program saves, it opens again: a session whose comments were
// pasted in the comments dialog with a vertical tab and a form feed, on a
// machine whose user entry in the machines database holds a spot size
// below zero; a session on a machine and a material whose names in
// hand-edited databases hold control characters.
#include "AppFixture.h"

#include "CDlgComments.h"
#include "NvModalAnswerer.h"
#include "NvXml.h"

#include <QPlainTextEdit>
#include <QPushButton>

TEST_F(AppTest, PastedCommentsAndASpotSizeFromTheDatabaseAreSavedAndOpenedAgain)
{
    // A hand-edited database: the spot size of the user entry of the
    // machine the settings name is below zero.
    const std::string mch = m_dir.File("program/nv.mch");
    std::string database = ReadText(mch);
    const std::string sound = "<SPOTSIZE VALUE=\"0.005000\" />";
    const std::size_t at = database.find(sound);
    ASSERT_NE(at, std::string::npos);
    database.replace(at, sound.size(), "<SPOTSIZE VALUE=\"-0.005\" />");
    WriteText(mch, database);
    ASSERT_TRUE(CProfile::WriteString("Settings", "Machine", "Arcwright"));
    ASSERT_TRUE(CProfile::WriteString("Settings", "MachineModel", "AW-2440"));

    // The start says so once, with the entry and the value, and runs on the
    // factory entry of that machine.
    m_messages.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_messages, std::vector<std::string>{
                              "The machine Arcwright: AW-2440 in the machines database " + mch +
                              " cannot be used.\n\nIts spot size is -0.005 inches: the spot size must be a number "
                              "not below zero.\n\nNorvalith starts with the factory values of that machine instead.\n\n"
                              "To mend the entry, choose File › System Defaults › Select Machine..., select Arcwright: "
                              "AW-2440 and save usable values; or edit " + mch + "."});
    CAppEnvironment& env = m_app->Env();
    EXPECT_EQ(env.m_machine.m_strModel, "AW-2440");
    EXPECT_EQ(env.m_machine.m_fSpotSize, 0.005f);

    CNVDoc* doc = OpenPlaqueQuietly();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_machine.m_fSpotSize, 0.005f);

    // Comments pasted from a word processor: a line break as a vertical tab,
    // a page break as a form feed.
    {
        nvtest::CModalAnswerer answer([](QWidget* dialog) {
            auto* comments = qobject_cast<CDlgComments*>(dialog);
            ASSERT_NE(comments, nullptr);
            auto* edit = comments->GetDlgItemAs<QPlainTextEdit>(CDlgComments::kEditId);
            edit->selectAll();
            edit->insertPlainText(QStringLiteral("Walnut plaque\vsecond line\fpage two"));
            comments->GetDlgItemAs<QPushButton>(IDOK)->click();
        });
        doc->OnEngraversComments();
        EXPECT_EQ(answer.Count<CDlgComments>(), 1);
    }
    EXPECT_EQ(doc->m_strComments, "Walnut plaque\r\nsecond line\r\npage two");

    CNVDoc* again = SavedAndOpenedAgain(doc, "plaque.nvs");
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_strComments, "Walnut plaque\r\nsecond line\r\npage two");
    EXPECT_EQ(again->m_machine.m_strModel, "AW-2440");
    EXPECT_EQ(again->m_machine.m_fSpotSize, 0.005f);
    EXPECT_EQ(again->m_nWidth, 40);
}

// Hand-edited databases whose names hold control characters (character
// references for a tab and for ESC, a line break in a material's coded
// data): the first start asks for the machine, the dialog gives back the
// names as the file holds them, and the database keeps them so when the
// machine is saved; the program runs on the names as a name keeps them (a
// tab as a space, ESC left out), a session on them is saved and opens again
// with the same names, also after a material was chosen by the names as the
// file holds them.
TEST_F(AppTest, NamesWithControlCharactersFromTheDatabasesAreSavedAndOpenedAgain)
{
    const auto replaceAll = [](std::string text, const std::string& what, const std::string& with) {
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
            text.replace(at, what.size(), with);
        return text;
    };
    const std::string mch = m_dir.File("program/nv.mch");
    std::string machines = ReadText(mch);
    machines = replaceAll(machines, "NAME=\"Arcwright\"", "NAME=\"Arc&#9;wright\"");
    machines = replaceAll(machines, "NAME=\"AW-2440\"", "NAME=\"AW&#27;-2440\"");
    WriteText(mch, machines);
    const std::string mtl = m_dir.File("program/nv.mtl");
    std::string materials = ReadText(mtl);
    materials = replaceAll(materials, "MATERIAL-TYPE NAME=\"Wood\"", "MATERIAL-TYPE NAME=\"Fine&#27;Wood\"");
    materials = replaceAll(materials, "NAME=\"Cherry\"", "NAME=\"Cher&#9;ry\"");
    materials = replaceAll(materials, "<DATA>AACAP", "<DATA>AACA&#13;&#10;P");
    WriteText(mtl, materials);

    // The first start: the dialog library gives back the names as the
    // file holds them.
    Stubs().machineMake = "Arc\twright";
    Stubs().machineModel = "AW\x1b-2440";
    m_messages.clear();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    EXPECT_EQ(Stubs().machineCalls, 1);
    EXPECT_EQ(Stubs().machineGivenMake, "Arc wright");
    EXPECT_EQ(Stubs().machineGivenModel, "AW-2440");
    CAppEnvironment& env = m_app->Env();
    EXPECT_EQ(env.m_machine.m_strMake, "Arc wright");
    EXPECT_EQ(env.m_machine.m_strModel, "AW-2440");
    EXPECT_EQ(env.m_material.m_strName, "Cher ry");
    EXPECT_EQ(env.m_material.m_strType, "FineWood");
    EXPECT_EQ(env.m_material.m_strData.find_first_of("\r\n"), std::string::npos);
    // The machine's save kept the names in the file as they were.
    TiXmlDocument saved;
    ASSERT_TRUE(NvXmlLoad(saved, mch));
    const TiXmlElement* make = NvXmlRoot(saved, "NORVALITH-MACHINES")->FirstChildElement("MACHINE");
    EXPECT_EQ(NvXmlAttrText(make, "NAME"), "Arc\twright");
    EXPECT_EQ(NvXmlAttrText(make->FirstChildElement("MODEL"), "NAME"), "AW\x1b-2440");

    CNVDoc* doc = OpenPlaqueQuietly();
    ASSERT_NE(doc, nullptr);
    // The material dialog gives back the names as the file holds them.
    Stubs().materialName = "Cher\try";
    Stubs().materialType = "Fine\x1bWood";
    doc->OnSelectMaterial();
    EXPECT_EQ(doc->m_machine.m_strMake, "Arc wright");
    EXPECT_EQ(doc->m_material.m_strName, "Cher ry");
    EXPECT_EQ(doc->m_material.m_strType, "FineWood");
    const CMaterial material = doc->m_material;

    CNVDoc* again = SavedAndOpenedAgain(doc, "plaque.nvs");
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_machine.m_strMake, "Arc wright");
    EXPECT_EQ(again->m_machine.m_strModel, "AW-2440");
    EXPECT_EQ(again->m_material.m_strName, "Cher ry");
    EXPECT_EQ(again->m_material.m_strType, "FineWood");
    EXPECT_EQ(again->m_material.m_strData, material.m_strData);
    EXPECT_EQ(again->m_nWidth, 40);
}
