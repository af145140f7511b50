// Opening a session file whose embedded photograph is damaged: the session
// opens with everything else it holds, and the user hears why the
// photograph is missing.
#include "AppFixture.h"

#include "NvBytes.h"

#include <filesystem>

namespace {

// Where the embedded image's data start in a session file of one chunk or
// less: after the chunk size 102400, the chunk count 0 and the remainder,
// which is what is left of the file. npos when the file has no such block.
std::size_t ImageDataStart(const std::vector<std::uint8_t>& file)
{
    for (std::size_t at = file.size() >= 16 ? file.size() - 16 : 0; at > 0; --at) {
        if (nv::GetU32(file.data() + at) != 102400u || nv::GetU32(file.data() + at + 4) != 0u) continue;
        const std::uint64_t remainder = nv::GetU32(file.data() + at + 8) |
                                        static_cast<std::uint64_t>(nv::GetU32(file.data() + at + 12)) << 32;
        if (remainder == file.size() - (at + 16)) return at + 16;
    }
    return std::string::npos;
}

}  // namespace

TEST_F(AppTest, ASessionWhosePhotoIsDamagedOpensWithItsSettingsAndSaysWhy)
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
        doc->m_strComments = "walnut, second pass";
        const std::string machine = doc->m_machine.m_strModel;
        const std::string session = m_dir.File(std::string(name) + ".nvs");
        ASSERT_TRUE(doc->DoSave(session, true));
        const CParameterSet saved = doc->m_params;
        m_app->CloseSession(doc);
        Settle();

        // The photograph's first bytes damaged in the file.
        std::vector<std::uint8_t> file = ReadAll(session);
        const std::size_t data = ImageDataStart(file);
        ASSERT_NE(data, std::string::npos);
        ASSERT_GE(file.size() - data, 16u);
        for (std::size_t k = 0; k < 16; ++k) file[data + k] ^= 0x5A;
        WriteAll(session, file);

        m_messages.clear();
        const std::size_t sessionsBefore = m_app->GetSessions().size();
        m_app->OpenDocumentFile(session);
        Settle();
        ASSERT_EQ(m_app->GetSessions().size(), sessionsBefore + 1);
        CNVDoc* again = m_app->GetActiveDocument();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->GetPathName(), session);
        // The load's own message, once.
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0], again->ImportFailureText());
        EXPECT_EQ(m_messages[0].rfind("ERROR:  Error opening image.", 0), 0u) << m_messages[0];
        // No photograph, and everything else the file holds.
        EXPECT_TRUE(again->m_images[NV_IMAGE_ORIGINAL].IsEmpty());
        // (black, mid and white follow the photograph, which is missing)
        EXPECT_EQ(again->m_params.m_nThreshold, 101);
        EXPECT_EQ(again->m_params.m_nScreenMix, 37);
        EXPECT_EQ(again->m_params.m_nExtent, saved.m_nExtent);
        EXPECT_EQ(again->m_params.m_fGamma, saved.m_fGamma);
        EXPECT_EQ(again->m_strComments, "walnut, second pass");
        EXPECT_EQ(again->m_machine.m_strModel, machine);
        EXPECT_EQ(again->m_bSaveImageWithSession, 1);
        EXPECT_EQ(again->m_strOriginalName, photo);
    }
}
