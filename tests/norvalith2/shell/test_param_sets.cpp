// Parameter sets from a window: the save dialog, the overwrite question, the
// description dialog, the file replaced only when complete, loading with its
// messages, and the recent list in the File menu.
#include "CCommonDialog.h"
#include "CFrmParamDescrip.h"
#include "CMenuArray.h"
#include "CMsgBoxScript.h"
#include "CSSCommand.h"
#include "CSSPanel.h"
#include "CTextBox.h"
#include "GrabWidget.h"
#include "NvLongPaste.h"
#include "NvModalAnswerer.h"
#include "ParamSetCommands.h"
#include "ParameterSetFiles.h"
#include "ShellHostWindow.h"
#include "ShellTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

using namespace shelltest;

namespace {

// Drives saving and loading of parameter sets through a host window, with code in place of the
// user. The file dialog is swapped for a lambda that records the request and returns the answer
// member, where empty means cancelled; DescribeAs handles the description dialog and CMsgBoxScript
// the message boxes. These must be ready before SaveParams or LoadParameterSet is called. The
// tests then compare the file on disk, the program's session, the material panel and the recent
// menu, which should agree.
class ParamSets : public CShellTest {
protected:
    void SetUp() override
    {
        CShellTest::SetUp();
        CProgram& p = Program();
        p.Folders.MakeDataFolders();
        p.Session.LoadSession(p.Folders, false);       // a first run: cherry's records
        std::filesystem::create_directories(data.File("sets"));
        m_previous = CCommonDialog::SetFileBackend([this](const CFileDialogRequest& r, QWidget*) {
            requests.push_back(r);
            return answer.empty() ? std::optional<CFileDialogAnswer>()
                                  : std::optional<CFileDialogAnswer>(CFileDialogAnswer{answer, 1});
        });
        window = new CShellHostWindow;
        window->Load();
    }
    void TearDown() override
    {
        // The installed lambda holds this fixture's address, so the earlier backend must be back
        // before the fixture is destroyed, or a later file dialog would call into a dead object.
        CCommonDialog::SetFileBackend(std::move(m_previous));
        CShellTest::TearDown();
    }

    // Types the description when the dialog shows and presses OK.
    void DescribeAs(const QString& text)
    {
        // The text is captured by value because the handler runs later, when SaveParams shows the
        // dialog and this call has returned.
        WhenShown("frmParamDescrip", [text](CForm* f) {
            f->Ctl<CMultiLineText>("txtDescrip")->setPlainText(text);
            QTest::mouseClick(f->Control("cmdOK"), Qt::LeftButton);
        });
    }

    QString MaterialPanel() const { return window->Ctl<CSSPanel>("pnlStatMat")->Caption(); }

    // Leaves out index 0, which stands for no recent set; item 1 is the one whose text begins with
    // "1. ".
    std::vector<QString> MenuTexts() const
    {
        std::vector<QString> t;
        for (int i : window->ParamMenu().Indexes())
            if (i > 0) t.push_back(window->ParamMenu().Item(i)->text());
        return t;
    }

    QPointer<CShellHostWindow> window;
    std::vector<CFileDialogRequest> requests;
    std::string answer;

private:
    CCommonDialog::FileBackend m_previous;
};

}  // namespace

// Follows a save through both dialogs to the file, then to the session, panel and menu.
// ThreshLevel is set to 111 to show that the current parameters were the ones written.
TEST_F(ParamSets, SavingAskTheNameAndDescriptionAndWritesTheSet)
{
    answer = data.File("sets/MyWood.Prm");
    Program().Session.CurrentParams.ThreshLevel = 111;
    DescribeAs(QStringLiteral("Cherry, deep burn"));
    CMsgBoxScript boxes;
    window->SaveParams();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].title, "Specify Name of Parameter Set to be Saved");
    EXPECT_EQ(requests[0].defaultExt, "prm");
    EXPECT_EQ(requests[0].filterIndex, 1);
    EXPECT_EQ(requests[0].filters.size(), 2u);
    EXPECT_EQ(boxes.Calls().size(), 0u);

    const std::vector<std::uint8_t> file = ReadAll(answer);
    // The 227 bytes are 9 of opening text, 100 of description and 118 of parameters. The 17
    // characters typed are padded with 83 spaces.
    ASSERT_EQ(file.size(), 227u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 9), "NORVALITH");
    EXPECT_EQ(std::string(file.begin() + 9, file.begin() + 109), "Cherry, deep burn" + std::string(83, ' '));
    nv2::CFixedText<100> description;
    nv2::ParameterRecord params;
    ASSERT_TRUE(nv2::ParseParameterSetFile(file.data(), file.size(), description, params));
    EXPECT_EQ(params.ThreshLevel, 111);
    const nv2::CSessionState& s = Program().Session;
    // The name loses its folder and extension and becomes lower case, MyWood.Prm giving mywood,
    // while the path keeps its spelling.
    EXPECT_EQ(s.ParamSetName, "mywood");
    EXPECT_EQ(s.ParamSetPath, answer);
    EXPECT_EQ(s.ParamFolder, data.File("sets/"));
    EXPECT_EQ(MaterialPanel(), QStringLiteral(" Material:  Cherry  --  mywood"));
    EXPECT_EQ(MenuTexts(), (std::vector<QString>{QStringLiteral("1. ") + QString::fromStdString(answer)}));

    // The next save dialog opens in the set's folder.
    answer.clear();
    // The empty answer cancels this dialog, but the request is recorded first, and the check needs
    // just that.
    window->SaveParams();
    EXPECT_EQ(requests.back().initDir, data.File("sets/"));
}

// The overwrite question comes before the description dialog, so No ends the save there, with the
// old bytes and the set name unchanged. Yes goes on to the description and a full 227-byte file.
TEST_F(ParamSets, AnExistingSetIsReplacedOnlyAfterYesAndOnlyWhenComplete)
{
    answer = data.File("sets/old.prm");
    const std::vector<std::uint8_t> old(227, 'x');
    WriteAll(answer, old);
    {
        CMsgBoxScript boxes{IDNO};
        window->SaveParams();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].caption, "File Already Exists");
        EXPECT_EQ(boxes.Calls()[0].text,
                  "The File " + answer + " already exists.  Do you want to overwrite this existing file?");
        EXPECT_EQ(boxes.Calls()[0].type, NvMb::YesNo | NvMb::IconError | NvMb::DefButton2);
        EXPECT_EQ(ReadAll(answer), old);
        EXPECT_EQ(FindForm("frmParamDescrip"), nullptr);
        EXPECT_EQ(Program().Session.ParamSetName, "");
    }
    {
        CMsgBoxScript boxes{IDYES};
        DescribeAs(QStringLiteral("new"));
        window->SaveParams();
        EXPECT_EQ(ReadAll(answer).size(), 227u);
        EXPECT_EQ(Program().Session.ParamSetName, "old");
    }
    // An empty file of that name is replaced without a question.
    answer = data.File("sets/empty.prm");
    WriteAll(answer, {});
    CMsgBoxScript boxes;
    DescribeAs(QStringLiteral("e"));
    window->SaveParams();
    EXPECT_EQ(boxes.Calls().size(), 0u);
    EXPECT_EQ(ReadAll(answer).size(), 227u);
}

// The target folder is missing, so the write fails after the user has chosen a name. The set name,
// recent list and panel may change only after a successful write, so they keep their old values.
TEST_F(ParamSets, AFailedWriteIsToldAndChangesNothing)
{
    answer = data.File("no-such-folder/set.prm");
    CMsgBoxScript boxes;
    DescribeAs(QStringLiteral("lost"));
    window->SaveParams();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, "Parameter Set Not Saved");
    EXPECT_EQ(Program().Session.ParamSetName, "");
    EXPECT_TRUE(Program().Session.RecentParams.empty());
    EXPECT_EQ(MaterialPanel(), QStringLiteral(" Material:  Cherry"));
    EXPECT_FALSE(std::filesystem::exists(answer));
    for (const auto& e : std::filesystem::recursive_directory_iterator(data.File("sets")))
        ADD_FAILURE() << "left behind: " << e.path();
}

// LoadParameterSet updates count and sets result to 0 for a set it loads or -1 for an invalid
// file. A newly loaded set goes to the top of the list, while one already listed keeps its place.
TEST_F(ParamSets, LoadingASetFromTheWindowAndTheRecentList)
{
    CProgram& p = Program();
    nv2::CSessionState other = p.Session;
    other.CurrentParams.MaterialCode = "walnut";
    // This 20 reads as -1 once the set has been loaded, unlike ThreshLevel, whose 77 survives the
    // trip through the file.
    other.CurrentParams.Levels(1) = 20;
    other.CurrentParams.ThreshLevel = 77;
    other.ParamSetDescription = "walnut set";
    const std::string a = data.File("sets/A.prm"), b = data.File("sets/b.set.prm");
    for (const std::string& path : {a, b}) {
        const auto bytes = nv2::BuildParameterSetFile(other.ParamSetDescription, other.CurrentParams);
        WriteAll(path, bytes);
    }
    // 5 is neither outcome, so the 0 expected below must come from the call.
    int result = 5;
    int count = window->ParamMenuCount();
    CMsgBoxScript boxes;
    LoadParameterSet(*window, &window->ParamMenu(), a, count, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(p.Session.ParamSetName, "a");
    EXPECT_EQ(p.Session.CurrentParams.ThreshLevel, 77);
    EXPECT_EQ(p.Session.CurrentParams.Levels(1), -1);
    EXPECT_EQ(p.Session.CurrentMaterial.MaterialName.Trimmed(), "Walnut");
    EXPECT_EQ(MaterialPanel(), QStringLiteral(" Material:  Walnut  --  a"));
    LoadParameterSet(*window, &window->ParamMenu(), b, count, result);
    // The name ends at the first dot: b.set.prm gives b, not b.set.
    EXPECT_EQ(p.Session.ParamSetName, "b");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(MenuTexts(), (std::vector<QString>{QStringLiteral("1. ") + QString::fromStdString(b),
                                                 QStringLiteral("2. ") + QString::fromStdString(a)}));
    // Loading a listed set again does not reorder the list.
    LoadParameterSet(*window, &window->ParamMenu(), a, count, result);
    EXPECT_EQ(p.Session.RecentParams, (std::vector<std::string>{b, a}));
    EXPECT_EQ(boxes.Calls().size(), 0u);

    // An item of the menu loads its set; a set whose file has gone is told
    // and leaves the list.
    std::filesystem::remove(b);
    // Item 1 is b, whose file was just deleted. Dropping it renumbers a from 2 to 1, and a remains
    // the current set.
    window->ParamMenu().Item(1)->trigger();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, "Selected Parameter Set File No Longer Exists");
    EXPECT_EQ(MenuTexts(), (std::vector<QString>{QStringLiteral("1. ") + QString::fromStdString(a)}));
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_EQ(p.Session.ParamSetName, "a");

    // Not a parameter set: told, nothing changes.
    const std::string bad = data.File("sets/bad.prm");
    WriteAll(bad, std::vector<std::uint8_t>(300, 'z'));
    LoadParameterSet(*window, &window->ParamMenu(), bad, count, result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(boxes.Calls().back().caption, "Invalid Parameter File");
    EXPECT_EQ(p.Session.ParamSetName, "a");
}

// In the real file dialog the user names a folder that looks like a set
// (x.prm): the dialog goes into it and the name field is empty again, so
// Open or Save pressed once more names nothing, and a path pasted next is
// taken as it is. Only the set loaded, or saved, enters the recent list.
TEST_F(ParamSets, AFolderNamedLikeASetIsEnteredAndNeverListed)
{
    CCommonDialog::SetFileBackend({});   // Qt's own dialog; the fixture puts its script back
    CProgram& p = Program();
    std::filesystem::create_directories(data.File("sets/x.prm"));
    const std::string loaded = data.File("sets/loaded.prm"), saved = data.File("sets/saved.prm");
    WriteAll(loaded, nv2::BuildParameterSetFile(p.Session.ParamSetDescription, p.Session.CurrentParams));
    p.Session.ParamFolder = data.File("sets/");
    // The folder's name typed and Enter twice, then a path pasted and Enter.
    std::string path;
    int dialogs = 0;
    // One handler serves both the load and the save dialog, reading path by reference, so path is
    // set before each. It ignores the description dialog, which DescribeAs answers.
    nvtest::CModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) return;
        ++dialogs;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        QApplication::setActiveWindow(dialog);
        name->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(name, QStringLiteral("x.prm"));
        QTest::keyClick(name, Qt::Key_Return);
        // The first Enter went into the folder and this one must name nothing. If it closes the
        // dialog, the path is not pasted and later checks fail.
        QTest::keyClick(name, Qt::Key_Return);
        if (!dialog->isVisible()) return;
        // Moves to the end without selecting, so a name left in the field would stay in front of
        // the pasted path and spoil it. This is how an emptied field is proved.
        name->end(false);
        name->insert(QString::fromStdString(path));
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog->isVisible()) dialog->reject();   // not taken: the test still ends
    });
    CMsgBoxScript boxes;

    path = loaded;
    const std::string chosen = AskParameterSetToLoad(*window);
    EXPECT_EQ(chosen, loaded);
    int count = window->ParamMenuCount(), result = 5;
    LoadParameterSet(*window, &window->ParamMenu(), chosen, count, result);
    EXPECT_EQ(result, 0);

    path = saved;
    DescribeAs(QStringLiteral("saved"));
    window->SaveParams();
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(std::filesystem::exists(saved));
    // A second Enter that took x.prm as a file name inside the folder would have saved the set
    // here.
    EXPECT_FALSE(std::filesystem::exists(data.File("sets/x.prm/x.prm")));
    EXPECT_EQ(boxes.Calls().size(), 0u);
    EXPECT_EQ(p.Session.RecentParams, (std::vector<std::string> {saved, loaded}));
    std::vector<std::string> menu;
    for (const QString& text : MenuTexts()) menu.push_back(text.toStdString());
    EXPECT_EQ(menu, (std::vector<std::string> {"1. " + saved, "2. " + loaded}));
}

// The number and trailing space are cut and a doubled ampersand becomes one. Qt takes a single &
// in an action's text as a shortcut mark, so the menu needs && for a path that holds one.
TEST_F(ParamSets, RecentItemsGiveTheirPathBack)
{
    EXPECT_EQ(RecentItemPath(QStringLiteral("3. /photos/a b.prm")), "/photos/a b.prm");
    EXPECT_EQ(RecentItemPath(QStringLiteral("1. /sets/salt && pepper.prm ")), "/sets/salt & pepper.prm");
    Program().Session.RecentParams = {data.File("sets/salt & pepper.prm")};
    // These bytes lack the NORVALITH opening, so the rebuild lists a file without its being a
    // readable set.
    WriteAll(Program().Session.RecentParams[0], std::vector<std::uint8_t>(227, 1));
    int count = 0;
    RebuildParamMenu(window->ParamMenu(), count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(RecentItemPath(window->ParamMenu().Item(1)->text()), Program().Session.RecentParams[0]);
}

// The limit counts characters as they are stored, with a line break as CR and LF. The box opens
// with the session's description and OK writes it back.
TEST_F(ParamSets, TheDescriptionHoldsAtMostAHundredCharacters)
{
    Program().Session.ParamSetDescription = "kept from the last set";
    QPointer<CFrmParamDescrip> form = new CFrmParamDescrip;
    form->Load();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    auto* box = form->Ctl<CMultiLineText>("txtDescrip");
    EXPECT_EQ(box->toPlainText(), QStringLiteral("kept from the last set"));
    EXPECT_TRUE(GrabWidget(form, "v2_param_description"));
    box->setPlainText(QString(120, u'w'));
    EXPECT_EQ(box->toPlainText().size(), 100);
    {
        // A drop of 40 short lines, 80 characters and 120 as the file
        // keeps them: the box takes 33 lines and an "x" (100), and says
        // once that the rest was left out.
        CMsgBoxScript boxes;
        QString lines;
        for (int i = 0; i < 40; ++i) lines += QStringLiteral("x\n");
        // Emptied first, because the 100 characters already there would leave the drop no room.
        box->setPlainText(QString());
        nvtest::DropText(box, lines);
        // In the box a break is one character, so 33 lines make 66 and the last x makes 67.
        EXPECT_EQ(box->toPlainText(), lines.left(67));
        ASSERT_TRUE(nvtest::TheProgramAnswers());
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text,
                  "This box holds at most 100 characters.  The rest of what was pasted or dropped was left out.");
    }
    // Counted as stored, 60 + 2 + 38 = 100, so the last 22 of the b's are cut. The box itself
    // reports 99.
    box->setPlainText(QString(60, u'a') + u'\n' + QString(60, u'b'));
    EXPECT_EQ(box->toPlainText().size(), 99);            // the line break counts two
    QTest::mouseClick(form->Control("cmdOK"), Qt::LeftButton);
    const std::string stored = Program().Session.ParamSetDescription.Text();
    EXPECT_EQ(stored, std::string(60, 'a') + "\r\n" + std::string(38, 'b'));
}
