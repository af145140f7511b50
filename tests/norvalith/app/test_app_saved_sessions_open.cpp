// What the program saves, it opens again: a session whose comments were
// pasted in the comments dialog with a vertical tab and a form feed, on a
// machine whose user entry in the machines database holds a spot size
// below zero.
#include "AppFixture.h"

#include "CDlgComments.h"
#include "NvModalAnswerer.h"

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
                              "not below zero.\n\nNorvalith starts with the factory values of that machine instead."});
    CAppEnvironment& env = m_app->Env();
    EXPECT_EQ(env.m_machine.m_strModel, "AW-2440");
    EXPECT_EQ(env.m_machine.m_fSpotSize, 0.005f);
    env.m_bAlertSelectMachine = 0;
    env.m_bAlertDpiMismatch = 0;
    env.m_bAlertSessionWithoutPhoto = 0;

    m_app->OpenDocumentFile(WritePhoto("plaque.png", 40, 30));
    Settle();
    CNVDoc* doc = m_app->GetActiveDocument();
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

    const std::string session = m_dir.File("plaque.nvs");
    doc->m_bSaveImageWithSession = 1;
    ASSERT_TRUE(doc->DoSave(session, true));
    m_app->CloseSession(doc);
    Settle();

    m_messages.clear();
    const std::size_t sessions = m_app->GetSessions().size();
    m_app->OpenDocumentFile(session);
    Settle();
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    ASSERT_EQ(m_app->GetSessions().size(), sessions + 1);
    CNVDoc* again = m_app->GetActiveDocument();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetPathName(), session);
    EXPECT_EQ(again->m_strComments, "Walnut plaque\r\nsecond line\r\npage two");
    EXPECT_EQ(again->m_machine.m_strModel, "AW-2440");
    EXPECT_EQ(again->m_machine.m_fSpotSize, 0.005f);
    EXPECT_EQ(again->m_nWidth, 40);
}
