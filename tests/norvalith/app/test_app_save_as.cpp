// File › Save Session As in the program itself, with its own file dialog
// and message boxes on the screen: the dialog asks before it replaces a
// file, and a name that is the session's photograph is refused with the
// photograph left as it was. Export Parameters asks about the file it
// writes, also when the extension is added to the name typed. Also
// pictures of the refusal for a person to look at (SaveAsShots,
// scripts/shots.sh).
#include "AppFixture.h"

#include "GrabScreen.h"
#include "NvCommandIds.h"
#include "NvModalAnswerer.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>

#include <deque>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// What the user does in each modal window, in order. A file dialog gets the
// next name typed and Save pressed (an empty name: Cancel); a message box
// gets the next button pressed, and keeps its text. A No to the file
// dialog's own question leaves the dialog open, and the next name is typed
// into it.
class CUserScript {
public:
    CUserScript(std::deque<std::string> names, std::deque<QMessageBox::StandardButton> buttons,
                std::function<void(QWidget*)> seen = {})
        : m_names(std::move(names)),
          m_buttons(std::move(buttons)),
          m_seen(std::move(seen)),
          m_answerer([this](QWidget* modal) { Act(modal); })
    {
    }

    std::vector<std::string> boxes;      // the texts of the message boxes, in order
    int fileDialogs = 0;

private:
    void Act(QWidget* modal)
    {
        if (m_seen) m_seen(modal);
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            ++fileDialogs;
            Type(dialog);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            boxes.push_back(box->text().toStdString());
            QMessageBox::StandardButton answer = QMessageBox::NoButton;
            if (!m_buttons.empty()) {
                answer = m_buttons.front();
                m_buttons.pop_front();
            }
            QAbstractButton* button = answer != QMessageBox::NoButton ? box->button(answer) : nullptr;
            if (answer != QMessageBox::NoButton && !button)
                ADD_FAILURE() << "a box without the button the user would press: " << box->text().toStdString();
            // Any other box is answered as its default answers it, so that
            // nothing waits for ever.
            if (!button) button = box->defaultButton();
            if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
            if (!button) return;
            QPointer<QFileDialog> owner = qobject_cast<QFileDialog*>(box->parentWidget());
            button->click();
            // The file dialog stays open after No to its question.
            if (owner && answer == QMessageBox::No)
                QMetaObject::invokeMethod(
                    owner, [this, owner] { if (owner && owner->isVisible()) Type(owner); }, Qt::QueuedConnection);
        }
    }

    void Type(QFileDialog* dialog)
    {
        const std::string name = m_names.empty() ? std::string() : m_names.front();
        if (!m_names.empty()) m_names.pop_front();
        if (name.empty()) {
            dialog->reject();
            return;
        }
        // The whole path in the name box: the dialog takes it as it is,
        // whatever folder it is still reading.
        const QString path = QString::fromStdString(name);
        dialog->selectFile(path);
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(path);
        static_cast<QDialog*>(dialog)->accept();     // QFileDialog's own accept asks before replacing
    }

    std::deque<std::string> m_names;
    std::deque<QMessageBox::StandardButton> m_buttons;
    std::function<void(QWidget*)> m_seen;
    nvtest::CModalAnswerer m_answerer;
};

// The program with its message boxes on the screen, and a photograph
// opened in a new session that keeps it in the session file.
class SaveAs : public AppTest {
protected:
    CNVDoc* StartWithPhotograph()
    {
        CNVAppOptions o = Options();
        o.bWidgetMessageBox = true;
        if (!Start({}, std::move(o), true)) return nullptr;
        CAppEnvironment& env = m_app->Env();
        env.m_bAlertSelectMachine = 0;
        env.m_bAlertDpiMismatch = 0;
        env.m_bAlertSessionWithoutPhoto = 0;
        m_app->OpenDocumentFile(m_photo);
        Settle();
        CNVDoc* doc = m_app->GetActiveDocument();
        if (!doc || doc->GetUserImagePath() != m_photo) return nullptr;
        doc->m_bSaveImageWithSession = 1;
        m_photoBytes = ReadAll(m_photo);
        return doc;
    }

    const std::string m_photo = WritePhoto("photo.bmp", 120, 80);
    std::vector<std::uint8_t> m_photoBytes;
};

}  // namespace

TEST_F(SaveAs, TheDialogAsksBeforeReplacingAFileAndThePhotographIsRefused)
{
    CNVDoc* doc = StartWithPhotograph();
    ASSERT_NE(doc, nullptr);
    const std::string other = m_dir.File("other.nvs");
    const std::vector<std::uint8_t> otherBytes{'O', 'L', 'D'};
    WriteAll(other, otherBytes);

    // An existing file: No to the dialog's question, then Cancel; the file
    // and the session are as they were.
    {
        CUserScript user({other, ""}, {QMessageBox::No});
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::FileSaveAs));
        EXPECT_EQ(user.fileDialogs, 1);
        ASSERT_EQ(user.boxes.size(), 1u);
        EXPECT_NE(user.boxes[0].find("already exists"), std::string::npos) << user.boxes[0];
    }
    EXPECT_EQ(ReadAll(other), otherBytes);
    EXPECT_EQ(doc->GetPathName(), "");

    // The photograph, by its name and through a link to it: Yes to the
    // dialog's question, and the program refuses in its own words.
    fs::create_symlink("photo.bmp", m_dir.File("alias.bmp"));
    for (const std::string& name : {m_photo, m_dir.File("alias.bmp")}) {
        SCOPED_TRACE(name);
        CUserScript user({name}, {QMessageBox::Yes, QMessageBox::Ok});
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::FileSaveAs));
        ASSERT_EQ(user.boxes.size(), 2u);
        EXPECT_NE(user.boxes[0].find("already exists"), std::string::npos) << user.boxes[0];
        EXPECT_EQ(user.boxes[1].rfind("The save would write over " + m_photo + ", the photograph of this session", 0),
                  0u)
            << user.boxes[1];
        EXPECT_EQ(ReadAll(m_photo), m_photoBytes);
        EXPECT_EQ(doc->GetPathName(), "");
    }
    EXPECT_TRUE(fs::is_symlink(m_dir.File("alias.bmp")));

    // Yes to replacing another file: the session is saved there.
    {
        CUserScript user({other}, {QMessageBox::Yes});
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::FileSaveAs));
        EXPECT_EQ(user.boxes.size(), 1u);
    }
    EXPECT_EQ(doc->GetPathName(), other);
    EXPECT_NE(ReadAll(other), otherBytes);
    EXPECT_EQ(ReadAll(m_photo), m_photoBytes);

    doc->SetModifiedFlag(false);
    doc->m_bPhotoUnsaved = 0;
    Quit();
}

// Export Parameters adds .nvp to a name typed without an extension: the
// dialog asks about that file, the one written, before it is replaced.
TEST_F(SaveAs, ExportParametersAsksBeforeReplacingTheFileItWrites)
{
    ASSERT_NE(StartWithPhotograph(), nullptr);
    const std::string set = m_dir.File("set.nvp");
    const std::vector<std::uint8_t> setBytes{'S', 'E', 'T'};
    WriteAll(set, setBytes);
    {
        CUserScript user({m_dir.File("set"), ""}, {QMessageBox::No});
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::ExportParameters));
        EXPECT_EQ(user.fileDialogs, 1);
        ASSERT_EQ(user.boxes.size(), 1u);
        EXPECT_NE(user.boxes[0].find("set.nvp already exists"), std::string::npos) << user.boxes[0];
    }
    EXPECT_EQ(ReadAll(set), setBytes);
    {
        CUserScript user({m_dir.File("set")}, {QMessageBox::Yes, QMessageBox::Ok});
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::ExportParameters));
        ASSERT_EQ(user.boxes.size(), 2u);
        EXPECT_EQ(user.boxes[1], "Parameters Exported Successfully!");
    }
    EXPECT_NE(ReadAll(set), setBytes);
    Quit();
}

// --- pictures for a person to look at (scripts/shots.sh; under Xvfb with
// a window manager to show the windows' frames) -----------------------------

namespace {

class SaveAsShots : public SaveAs {
protected:
    // The whole screen, once every window shown has been drawn.
    static void Shoot(const char* what) { GrabScreen(QString::fromUtf8(what)); }
};

}  // namespace

// Save Session As onto the session's photograph, by its name and through
// a link to it: the dialog's question and the program's refusal.
TEST_F(SaveAsShots, SaveAsOntoThePhotograph)
{
    CNVDoc* doc = StartWithPhotograph();
    ASSERT_NE(doc, nullptr);
    Frame().resize(900, 640);
    fs::create_symlink("photo.bmp", m_dir.File("alias.bmp"));
    for (const char* name : {"photo.bmp", "alias.bmp"}) {
        int boxes = 0;
        CUserScript user({m_dir.File(name)}, {QMessageBox::Yes, QMessageBox::Ok}, [&](QWidget* modal) {
            if (!qobject_cast<QMessageBox*>(modal)) return;
            const std::string shot = std::string(++boxes == 1 ? "saveas_replace_question_" : "saveas_refused_") + name;
            Shoot(shot.substr(0, shot.size() - 4).c_str());
        });
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::FileSaveAs));
        EXPECT_EQ(boxes, 2);
        EXPECT_EQ(ReadAll(m_photo), m_photoBytes);
    }
    doc->SetModifiedFlag(false);
    doc->m_bPhotoUnsaved = 0;
    Quit();
}
