// A user's whole round on the real main window: open a photo, preview,
// Final Process in its progress dialog, save the images, save the session,
// close it, open the session file again and find the same photo,
// parameters and results.
#include "AppFixture.h"

#include "CDlgWorkerWithProgress.h"
#include "NvCommandIds.h"
#include "NvModalAnswerer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <deque>

namespace {

// Answers the modal file dialogs with the given paths, in order (Cancel
// when none is left), as each opens, and counts the progress dialogs that
// showed. Other modal windows run on their own.
class CModalAnswers {
public:
    explicit CModalAnswers(std::deque<std::string> paths)
        : m_paths(std::move(paths)), m_answerer([this](QWidget* modal) { Answer(modal); })
    {
    }

    int ProgressDialogs() const { return m_answerer.Count<CDlgWorkerWithProgress>(); }
    std::vector<std::string> titles;

private:
    void Answer(QWidget* modal)
    {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return;
        titles.push_back(dialog->windowTitle().toStdString());
        if (m_paths.empty()) {
            dialog->reject();
            return;
        }
        // The whole path in the name box: the dialog takes it as it is,
        // whatever folder it is still reading.
        const QString path = QString::fromStdString(m_paths.front());
        dialog->selectFile(path);
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(path);
        m_paths.pop_front();
        static_cast<QDialog*>(dialog)->accept();   // QFileDialog checks the name first
    }

    std::deque<std::string> m_paths;
    nvtest::CModalAnswerer m_answerer;
};

}  // namespace

TEST_F(AppTest, OpenPreviewFinalProcessSaveAndReopenASession)
{
    const std::string photo = WritePhoto("photo.bmp", 320, 200);
    ASSERT_TRUE(Start());
    CAppEnvironment& env = m_app->Env();
    env.m_bAlertDpiMismatch = 0;
    env.m_bAlertSaveImage = 0;
    env.m_bAlertSelectMachine = 0;
    env.m_bShowProgress = 1;

    // The photo goes into the empty session.
    m_app->OpenDocumentFile(photo);
    Settle();
    ASSERT_EQ(m_app->GetSessions().size(), 1u);
    CNVDoc* doc = m_app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_nWidth, 320);
    // The photo goes into the session file.
    if (!doc->m_bSaveImageWithSession) {
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::SaveImageWithSession));
    }
    ASSERT_EQ(doc->m_bSaveImageWithSession, 1);
    doc->m_params.m_nThreshold = 101;
    doc->m_params.m_bApplyThreshold = 1;

    // Preview, through the session's command.
    doc->SetInteractiveMode(1);
    Settle();
    EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::Preview));
    EXPECT_FALSE(doc->m_images[NV_IMAGE_SIMULATED].IsEmpty());

    // The Final Process runs in its progress dialog on a worker thread.
    {
        CModalAnswers answerer({});
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::FinalProcess));
        EXPECT_EQ(answerer.ProgressDialogs(), 1);
    }
    ASSERT_EQ(doc->m_bFinalDone, 1);
    ASSERT_FALSE(doc->m_images[NV_IMAGE_ENGRAVED].IsEmpty());
    // The burnt image at full size, as the Final Process wrote it.
    const std::vector<std::uint8_t> engravedBefore = ReadAll(doc->GetTempFilePath(TEMP_ENGRAVED));
    ASSERT_FALSE(engravedBefore.empty());
    const CParameterSet paramsBefore = doc->m_params;

    // Save the engraved and the simulated image.
    const std::string engravedFile = m_dir.File("out/engraved.tif");
    const std::string simulatedFile = m_dir.File("out/simulated.png");
    std::filesystem::create_directories(m_dir.File("out"));
    {
        Stubs().exportKinds = {0, 2};
        CModalAnswers answerer({engravedFile, simulatedFile});
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::SaveImages));
        EXPECT_EQ(answerer.titles.size(), 2u);
    }
    EXPECT_GT(std::filesystem::file_size(engravedFile), 0u);
    EXPECT_GT(std::filesystem::file_size(simulatedFile), 0u);

    // Save the session (Save As, with the file dialog).
    const std::string sessionFile = m_dir.File("out/round.nvs");
    {
        CModalAnswers answerer({sessionFile});
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::FileSaveAs));
        EXPECT_EQ(answerer.titles.size(), 1u);
    }
    ASSERT_TRUE(std::filesystem::exists(sessionFile));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(m_app->RecentFiles().GetPath(0), sessionFile);

    // Close it, then open the file again.
    EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::FileClose));
    Settle();
    EXPECT_TRUE(m_app->GetSessions().empty());
    m_app->OpenDocumentFile(sessionFile);
    Settle();
    ASSERT_EQ(m_app->GetSessions().size(), 1u);
    CNVDoc* again = m_app->GetActiveDocument();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetPathName(), sessionFile);
    EXPECT_EQ(again->m_strOriginalName, photo);
    EXPECT_FALSE(again->m_strImagePath.empty());     // the photo as the session file restored it
    EXPECT_EQ(again->m_nWidth, 320);
    EXPECT_EQ(again->m_nHeight, 200);
    EXPECT_TRUE(again->m_params == paramsBefore);
    // The photo came back from the session file byte for byte.
    EXPECT_EQ(ReadAll(again->m_strImagePath), ReadAll(photo));
    EXPECT_FALSE(again->m_images[NV_IMAGE_GRAY].IsEmpty());

    // The same parameters on the same photo burn the same image.
    {
        CModalAnswers answerer({});
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::FinalProcess));
    }
    EXPECT_EQ(again->m_bFinalDone, 1);
    EXPECT_EQ(ReadAll(again->GetTempFilePath(TEMP_ENGRAVED)), engravedBefore);
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}
