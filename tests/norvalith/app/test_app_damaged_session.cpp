// Opening a session file whose embedded photograph is damaged: the session
// opens with everything else it holds, as stored, the user hears which
// session file's photograph is missing, and nothing asks to be saved; a
// save writes the stored values back unchanged.
#include "AppFixture.h"

#include <filesystem>

TEST_F(AppTest, ASessionWhosePhotoIsDamagedOpensWithItsStoredValuesAndNamesTheSessionFile)
{
    ASSERT_TRUE(Start());
    CAppEnvironment& env = m_app->Env();
    env.m_bAlertSelectMachine = 0;
    env.m_bAlertDpiMismatch = 0;
    // A PNG goes into the file LZW-coded, a JPEG as it is: damaged, the one
    // does not expand, the other does not decode.
    for (const char* name : {"small.png", "small.jpg"}) {
        SCOPED_TRACE(name);
        const std::string photo = WritePhoto(name, 40, 30);
        m_app->OpenDocumentFile(photo);
        Settle();
        CNVDoc* doc = m_app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->m_nWidth, 40);
        ASSERT_FALSE(doc->m_images[NV_IMAGE_ORIGINAL].IsEmpty());
        doc->m_bSaveImageWithSession = 1;
        doc->m_params.m_nThreshold = 101;
        doc->m_params.m_nScreenMix = 37;
        // Levels of the user's own, far from what an empty histogram gives.
        doc->m_params.m_nBlack = 23;
        doc->m_params.m_nMid = 111;
        doc->m_params.m_nWhite = 201;
        doc->m_strComments = "walnut, second pass";
        const std::string machine = doc->m_machine.m_strModel;
        const std::string session = m_dir.File(std::string(name) + ".nvs");
        ASSERT_TRUE(doc->DoSave(session, true));
        m_app->CloseSession(doc);
        Settle();

        // The photograph's first bytes damaged in the file.
        std::vector<std::uint8_t> file = ReadAll(session);
        const std::size_t data = SessionImageDataStart(file);
        ASSERT_NE(data, std::string::npos);
        ASSERT_GE(file.size() - data, 16u);
        for (std::size_t k = 0; k < 16; ++k) file[data + k] ^= 0x5A;
        WriteAll(session, file);
        const std::vector<std::uint8_t> stored = SessionParameterBytes(file);
        ASSERT_EQ(stored.size(), 444u);

        m_messages.clear();
        const std::size_t sessionsBefore = m_app->GetSessions().size();
        m_app->OpenDocumentFile(session);
        Settle();
        ASSERT_EQ(m_app->GetSessions().size(), sessionsBefore + 1);
        CNVDoc* again = m_app->GetActiveDocument();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetPathName(), session);
        // One message, naming the session file the user opened.
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], "The photograph stored in the session file \"" + session +
                                     "\" cannot be read. The session opens without it, with its settings and "
                                     "parameters as they were saved.");
        // No photograph, and everything else the file holds, levels too.
        EXPECT_TRUE(again->m_images[NV_IMAGE_ORIGINAL].IsEmpty());
        EXPECT_EQ(again->m_params.m_nThreshold, 101);
        EXPECT_EQ(again->m_params.m_nScreenMix, 37);
        EXPECT_EQ(again->m_params.m_nBlack, 23);
        EXPECT_EQ(again->m_params.m_nMid, 111);
        EXPECT_EQ(again->m_params.m_nWhite, 201);
        EXPECT_EQ(again->m_strComments, "walnut, second pass");
        EXPECT_EQ(again->m_machine.m_strModel, machine);
        EXPECT_EQ(again->m_bSaveImageWithSession, 1);
        EXPECT_EQ(again->m_strOriginalName, photo);
        // Nothing changed: not modified, and closing would not ask.
        EXPECT_FALSE(again->IsModified());
        EXPECT_FALSE(again->HasUnsavedWork());

        // A save writes the stored parameter set back byte for byte; the
        // photograph the save leaves out is named as the user knows it.
        m_messages.clear();
        ASSERT_TRUE(again->DoSave(session, true));
        EXPECT_EQ(SessionParameterBytes(ReadAll(session)), stored);
        for (const std::string& m : m_messages)
            EXPECT_EQ(m.find(env.m_strTempFolder), std::string::npos) << m;

        // Closing asks nothing.
        m_messages.clear();
        EXPECT_TRUE(m_app->CloseSession(again));
        EXPECT_TRUE(m_messages.empty());
        Settle();
    }
}
