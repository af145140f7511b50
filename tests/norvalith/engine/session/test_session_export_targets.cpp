// The session's exports (File > Export > G-code, Save Images, Export
// Parameters) never write over the session's own photograph or its session
// file: a name that leads to either, by itself, through the user's link or
// through a linked folder, is refused after the save dialog with a message
// that names the file, and nothing is written; any other name is written.
// A save of the session (Save As, Save a Copy As) asks before it replaces a
// file and refuses the photograph by the same rule.
#include "SessionFixtures.h"

#include "CMaterial.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A session of a photograph that lies in the scratch folder (its bytes are
// the test's own, so that a write over it shows), saved as a session file
// beside it, with a Final Process done (the engraved image is there to
// export).
class ExportTargets : public SessionTest {
protected:
    ExportTargets()
    {
        m_env.m_strMaterialFolder = kProgram + "Material";
        m_env.m_strPatternPath = kProgram + "Material/FR1000.bmp";
        m_env.m_bAlertDpiMismatch = 0;
        m_env.m_bAlertSaveImage = 0;
        m_doc->m_material = CMaterial(kProgram + "nv.mtl");
        EXPECT_TRUE(m_doc->m_material.LoadByName("Cherry", 1));
        EXPECT_TRUE(m_doc->m_params.FromBase64(m_doc->m_material.m_strData));
        m_doc->m_params.m_fMachineDpi = 300.0f;
        m_doc->m_params.m_fImageDpi = 300.0f;
        m_doc->m_machine.m_strMake = "Arcwright";
        m_doc->m_machine.m_strModel = "Bench";
        m_doc->m_machine.m_fMaxSpeed = 20.0f;
        m_doc->m_machine.m_nDpi = 300;

        WriteAll(m_photo, m_photoBytes);
        WriteAll(m_session, m_sessionBytes);
        m_doc->m_strImagePath = m_photo;
        m_doc->m_strOriginalName = m_photo;
        m_doc->SetPathName(m_session, false);
        fs::create_symlink("dog.png", m_dir.File("alias.png"));
        fs::create_symlink(".", m_dir.File("here"));

        CBmpFileImage gray(m_doc->GetTempFilePath(TEMP_GRAY));
        EXPECT_TRUE(gray.InitGray8(40, 30, 300));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) gray.BlockRow(y)[x] = static_cast<std::uint8_t>((x * 7 + y * y) % 256);
        EXPECT_TRUE(gray.SaveFromMemory());
        m_doc->m_nWidth = 40;
        m_doc->m_nHeight = 30;
        m_doc->m_nDpiX = m_doc->m_nDpiY = 300;
        m_doc->OnFinalProcess();
        EXPECT_EQ(m_doc->m_bFinalDone, 1);
    }

    // Runs the export of the command to the name the save dialog gives.
    void Export(int command, const std::string& name)
    {
        m_ui.messages.clear();
        m_ui.promptPath = name;
        switch (command) {
        case kGcode:
            m_doc->OnExportGcode();
            break;
        case kEngraved:
            m_ui.exportAsked.clear();
            m_ui.exportAnswers = {NVDG_RESULT_OK, NVDG_RESULT_CANCEL};
            m_ui.exportEdit = [](NVEXPORTIMAGEINFO& info, std::size_t round) {
                if (round == 1) info.nImageKind = 0;
            };
            m_doc->OnSaveImages();
            break;
        default:
            m_doc->OnExportParameters();
            break;
        }
    }

    enum { kGcode, kEngraved, kParameters };
    const std::string m_photo = m_dir.File("dog.png");
    const std::string m_session = m_dir.File("dog.nvs");
    const std::vector<std::uint8_t> m_photoBytes{'P', 'H', 'O', 'T', 'O'};
    const std::vector<std::uint8_t> m_sessionBytes{'S', 'E', 'S', 'S', 'I', 'O', 'N'};
};

}  // namespace

TEST_F(ExportTargets, ANameThatLeadsToThePhotographOrTheSessionFileIsRefused)
{
    const struct {
        const char* what;
        std::string name;
        std::string own;      // the file the message names
    } names[] = {
        {"the photograph by its name", m_photo, m_photo},
        {"the user's link to the photograph", m_dir.File("alias.png"), m_photo},
        {"the photograph through a linked folder", m_dir.File("here/dog.png"), m_photo},
        {"the session file", m_session, m_session},
        {"the session file through a linked folder", m_dir.File("here/dog.nvs"), m_session},
    };
    const struct {
        const char* what;
        int command;
    } commands[] = {{"G-code", kGcode}, {"engraved image", kEngraved}, {"parameters", kParameters}};
    for (const auto& c : commands) {
        for (const auto& n : names) {
            SCOPED_TRACE(std::string(c.what) + " onto " + n.what);
            WriteAll(m_photo, m_photoBytes);
            WriteAll(m_session, m_sessionBytes);
            Export(c.command, n.name);
            EXPECT_EQ(m_ui.messages.size(), 1u);
            const std::string text = m_ui.messages.empty() ? std::string() : m_ui.messages[0].text;
            EXPECT_EQ(text.rfind("The export would write over " + n.own + ", ", 0), 0u) << text;
            if (n.name != n.own) {
                EXPECT_NE(text.find(n.name + " is the same file"), std::string::npos) << text;
            }
            if (!m_ui.messages.empty()) {
                EXPECT_EQ(m_ui.messages[0].type & NvMb::IconMask, NvMb::IconWarning);
            }
            EXPECT_EQ(ReadAll(m_photo), m_photoBytes);
            EXPECT_EQ(ReadAll(m_session), m_sessionBytes);
            EXPECT_TRUE(fs::is_symlink(m_dir.File("alias.png")));
        }
        // Any other name is written, beside them and through the same
        // linked folder.
        SCOPED_TRACE(std::string(c.what) + " onto another name");
        const std::string other = m_dir.File(std::string("here/other-") + c.what + ".bmp");
        Export(c.command, other);
        for (const auto& message : m_ui.messages)
            EXPECT_EQ(message.text.find("would write over"), std::string::npos) << message.text;
        EXPECT_TRUE(fs::is_regular_file(other));
    }
    // Nothing of a refused save was left beside the files either.
    for (const auto& entry : fs::directory_iterator(m_dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
}

// Save As and Save a Copy As: the dialog asks before it replaces a file,
// and a name that leads to the photograph (by itself, through the user's
// link, a linked folder or a hard link) is refused in the exports' words,
// whether the photograph goes into the session file or not: the
// photograph stays as it was and the session keeps its own file. Any
// other name is saved, and Save writes the session's own file.
TEST_F(ExportTargets, ASaveAsOntoThePhotographIsRefusedAndTheDialogAsksBeforeReplacing)
{
    m_env.m_bAlertSessionWithoutPhoto = 0;
    fs::create_hard_link(m_photo, m_dir.File("hard.png"));
    const struct {
        const char* what;
        std::string name;
    } names[] = {
        {"the photograph by its name", m_photo},
        {"the user's link to the photograph", m_dir.File("alias.png")},
        {"the photograph through a linked folder", m_dir.File("here/dog.png")},
        {"a hard link of the photograph", m_dir.File("hard.png")},
    };
    for (const bool replace : {true, false}) {
        for (const int keepPhoto : {1, 0}) {
            for (const auto& n : names) {
                SCOPED_TRACE(std::string(replace ? "Save As" : "Save a Copy As") +
                             (keepPhoto ? ", the photograph kept, onto " : ", the photograph left out, onto ") +
                             n.what);
                m_doc->m_bSaveImageWithSession = keepPhoto;
                m_ui.messages.clear();
                m_ui.prompts.clear();
                m_ui.promptPath = n.name;
                EXPECT_FALSE(m_doc->DoSave(std::string(), replace));
                ASSERT_EQ(m_ui.prompts.size(), 1u);
                EXPECT_TRUE(m_ui.prompts[0].flags & NvOfn::OverwritePrompt);
                EXPECT_FALSE(m_ui.prompts[0].bOpen);
                EXPECT_EQ(ReadAll(m_photo), m_photoBytes);
                EXPECT_EQ(ReadAll(m_session), m_sessionBytes);
                EXPECT_TRUE(fs::is_symlink(m_dir.File("alias.png")));
                EXPECT_EQ(m_doc->GetPathName(), m_session);
                ASSERT_EQ(m_ui.messages.size(), 1u);
                const std::string& text = m_ui.messages[0].text;
                EXPECT_EQ(text.rfind("The save would write over " + m_photo + ", the photograph of this session", 0),
                          0u)
                    << text;
                EXPECT_EQ(text.find(n.name + " is the same file") != std::string::npos, n.name != m_photo) << text;
                EXPECT_NE(text.find("Choose another name."), std::string::npos) << text;
                EXPECT_EQ(m_ui.messages[0].type & NvMb::IconMask, NvMb::IconWarning);
            }
        }
    }

    // Another name is saved, through the same linked folder too; a copy
    // leaves the session with its file, Save As gives it the new one.
    m_ui.messages.clear();
    m_ui.promptPath = m_dir.File("here/copy.nvs");
    EXPECT_TRUE(m_doc->DoSave(std::string(), false));
    EXPECT_TRUE(fs::is_regular_file(m_dir.File("copy.nvs")));
    EXPECT_EQ(m_doc->GetPathName(), m_session);
    m_ui.promptPath = m_dir.File("other.nvs");
    EXPECT_TRUE(m_doc->DoSave(std::string(), true));
    EXPECT_EQ(m_doc->GetPathName(), m_dir.File("other.nvs"));
    for (const auto& message : m_ui.messages)
        EXPECT_EQ(message.text.find("would write over"), std::string::npos) << message.text;
    EXPECT_EQ(ReadAll(m_photo), m_photoBytes);

    // A photograph restored from a session file that stored no name of its
    // own is known by the session file's name: Save writes that file.
    m_doc->m_strImagePath = m_doc->GetTempFilePath(TEMP_ORIGINAL);
    m_doc->m_strOriginalName.clear();
    m_doc->m_bSaveImageWithSession = 0;
    ASSERT_EQ(m_doc->GetUserImagePath(), m_doc->GetPathName());
    m_ui.messages.clear();
    EXPECT_TRUE(m_doc->DoFileSave());
    for (const auto& message : m_ui.messages)
        EXPECT_EQ(message.text.find("would write over"), std::string::npos) << message.text;
}
