// The exit routine: every way a window can be closed ends the program
// through it, in its order, with the session state written and the
// temporary images gone (this run's working folder and the help's working
// copy with them).
#include "CCommonDialog.h"
#include "CFrmDPI.h"
#include "CFrmPreferences.h"
#include "CFrmResources.h"
#include "CFrmSelect.h"
#include "CHelpWindow.h"
#include "CMsgBoxScript.h"
#include "CPictureBox.h"
#include "CSSCommand.h"
#include "ParamSetCommands.h"
#include "ShellTestSupport.h"
#include "StartUp.h"

#include <QTest>

using namespace shelltest;

namespace {

// Runs the program up to a chosen point and checks what is left once it has ended. The usual order
// is Start, ClickSplash where a window behind the splash is needed, MakeTempImages, one way of
// closing, then ExpectEnded.
class Exit : public CShellTest {
protected:
    // The program past its start-up (a machine defined unless firstRun).
    void Start(bool firstRun = false)
    {
        if (!firstRun) SaveStateWithMachine();
        ASSERT_TRUE(StartProgram());
        ASSERT_NE(FindForm("frmSelect"), nullptr);
    }

    // A failed ASSERT in a helper leaves only the helper, not the test, so tests that need the
    // input window look it up again afterwards.
    void ClickSplash()
    {
        auto* splash = qobject_cast<CFrmSelect*>(FindForm("frmSelect"));
        ASSERT_NE(splash, nullptr);
        splash->ClickAnywhere();
    }

    // Two stage images and the temporary material picture, as a pass
    // leaves them.
    void MakeTempImages()
    {
        CProgram& p = Program();
        for (int k : {1, 3}) {
            std::int16_t slot = 0, status = 0;
            const std::string path = p.Slots.TempPath("TMP___0" + std::to_string(k) + ".TMP");
            // OpenImage hands the slot number back through its first argument; 0 means that no
            // slot was given.
            p.Slots.OpenImage(slot, path, nv2::kOpenCreate, status);
            ASSERT_NE(slot, 0);
            ASSERT_TRUE(p.Slots.CopyImageHeader(p.SquiggleSlot, slot));
            // The file stays open and is entered as the stage's slot, so the exit has to close it
            // as well as delete it. For k = 1 the file is TMP___01.TMP, for k = 3 TMP___03.TMP.
            p.StageSlots[static_cast<std::size_t>(k)] = slot;
            tempFiles.push_back(path);
        }
        const std::string material = p.Slots.TempPath("TMPMAT__.TMP");
        // A plain file that no slot holds, so its removal cannot come from closing the slots.
        WriteAll(material, std::vector<std::uint8_t>(100, 7));
        tempFiles.push_back(material);
        for (const std::string& f : tempFiles) ASSERT_TRUE(std::filesystem::exists(f));
    }

    // Checks the files listed in tempFiles, so it proves nothing about them unless MakeTempImages
    // ran before. The count of 1 also rules out a second end.
    void ExpectEnded()
    {
        EXPECT_EQ(ends, 1);
        EXPECT_TRUE(ProgramEnding());
        EXPECT_TRUE(CForm::Forms().empty());
        EXPECT_TRUE(std::filesystem::exists(DataFile("NORVALTH.INI")));
        for (const std::string& f : tempFiles) EXPECT_FALSE(std::filesystem::exists(f)) << f;
        // Slots are numbered from 1 to the count inclusive, and a file number of 0 means nothing
        // is open there.
        for (std::int16_t i = 1; i <= nv2::kImageSlotCount; ++i) EXPECT_EQ(Program().Slots.Slot(i).FileNumber, 0);
    }

    static void CloseByUser(const char* name)
    {
        CForm* f = FindForm(name);
        ASSERT_NE(f, nullptr) << name;
        f->close();
    }

    std::vector<std::string> tempFiles;
};

}  // namespace

TEST_F(Exit, ClosingTheSplashEndsTheProgramThroughTheExitRoutine)
{
    Start();
    MakeTempImages();
    CMsgBoxScript boxes;
    QPointer<CForm> splash = FindForm("frmSelect");
    splash->close();
    EXPECT_TRUE(splash->isVisible());          // refused: the routine runs next
    // The refused close only leaves the exit waiting in the event queue; it runs here.
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Calls().size(), 0u);       // the splash window asks nothing
    ExpectEnded();
}

TEST_F(Exit, ClosingAMainWindowAsksFirstAndNoKeepsTheProgram)
{
    Start();
    ClickSplash();
    ASSERT_NE(FindForm("frmImage"), nullptr);
    MakeTempImages();
    {
        // The script lives in its own block so that the second close starts with a fresh answer
        // and a fresh call count.
        CMsgBoxScript boxes{IDNO};
        CloseByUser("frmImage");
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, "Do you really want to EXIT the Norvalith Program?");
        EXPECT_EQ(boxes.Calls()[0].caption, "Are You Sure You Want to EXIT?");
        EXPECT_EQ(ends, 0);
        EXPECT_NE(FindForm("frmImage"), nullptr);
    }
    CMsgBoxScript boxes{IDYES};
    CloseByUser("frmImage");
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Calls().size(), 1u);
    ExpectEnded();
}

TEST_F(Exit, TheExitCommandAsksNothingWhenMessagesAreMinimised)
{
    Start();
    Program().Session.MinimizeMessages = -1;
    ClickSplash();
    MakeTempImages();
    CMsgBoxScript boxes;
    // No events are processed afterwards: unlike closing a window, the command has ended the
    // program by the time the click returns.
    QTest::mouseClick(FindForm("frmImage")->Control("cmdExit"), Qt::LeftButton);
    EXPECT_EQ(boxes.Calls().size(), 0u);
    ExpectEnded();
    // A second exit does nothing.
    ExitApplication();
    EXPECT_EQ(ends, 1);
}

TEST_F(Exit, ClosingAModalWindowEndsTheProgramToo)
{
    struct Case {
        const char* window;
        std::function<void(CForm* input)> open;
    };
    const Case cases[] = {
        {"frmPreferences", [](CForm* input) { CFrmPreferences::ShowFor(input); }},
        {"frmDPI",
         [](CForm*) {
             // ShowFor takes no arguments here, so the image size and the mode are put into the
             // program's state first.
             Program().ImageWidth = 2000;
             Program().ImageHeight = 1500;
             Program().DpiDialogMode = 1;
             CFrmDPI::ShowFor();
         }},
        {"frmParamDescrip",
         [this](CForm* input) {
             // Answers the file dialog with a name at once, so that saving goes on to the
             // description window. The former backend is put back after the call.
             auto previous = CCommonDialog::SetFileBackend([this](const CFileDialogRequest&, QWidget*) {
                 return std::optional<CFileDialogAnswer>(CFileDialogAnswer{data.File("mywood.prm"), 1});
             });
             SaveParameterSet(*input);
             CCommonDialog::SetFileBackend(std::move(previous));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // Each round needs a program that has not ended yet. The old windows are destroyed before
        // their data folder is removed, and the count and the file list start empty so that
        // ExpectEnded judges this round alone.
        CForm::UnloadAllForms();
        RunDeferredDeletes();
        std::filesystem::remove_all(data.File("data"));
        std::filesystem::remove(data.File("mywood.prm"));
        UseProgramFolder(kProgramDir);
        ends = 0;
        tempFiles.clear();
        Start();
        ClickSplash();
        CForm* input = FindForm("frmImage");
        ASSERT_NE(input, nullptr);
        MakeTempImages();
        CMsgBoxScript boxes;
        // Arranged before the window opens, because a modal window holds up the call that opens it
        // until it is closed.
        WhenShown(c.window, [](CForm* f) { f->close(); });
        c.open(input);
        EXPECT_EQ(boxes.Calls().size(), 0u);
        ExpectEnded();
        // Matters for the description window: the file name had been chosen, yet ending the
        // program there must not write the set.
        EXPECT_FALSE(std::filesystem::exists(data.File("mywood.prm")));
    }
}

TEST_F(Exit, ClosingTheFirstRunWindowEndsTheProgram)
{
    Start(/*firstRun=*/true);
    MakeTempImages();
    CMsgBoxScript boxes;
    // Must come before the click, which does not return while the first-run window is open.
    WhenShown("frmWelcome", [](CForm* f) { f->close(); });
    ClickSplash();            // the input window opens the first-run window
    EXPECT_EQ(boxes.Calls().size(), 0u);
    ExpectEnded();
    // Nothing of the first run was kept: no machine file.
    EXPECT_FALSE(std::filesystem::exists(DataFile("NVcurrnt.mch")));
}

TEST_F(Exit, TheRoutineClosesHelpAndTheTimerFirstAndSavesTheStateLast)
{
    // Switched on before Start; the timer has to be seen running first, or finding it stopped
    // later would prove nothing.
    FreeSpaceMonitor = -1;
    Start();
    ClickSplash();
    ASSERT_NE(CFrmResources::Instance(), nullptr);
    EXPECT_TRUE(CFrmResources::Instance()->Timer1().IsRunning());
    bool helpClosedFirst = false, timerStoppedFirst = false;
    QPointer<CFrmResources> resources = CFrmResources::Instance();
    // The order can only be seen from inside the exit, so the flags are taken as the input window
    // unloads. By then the help's Quit must be recorded and the timer stopped, with the resources
    // window still there to ask.
    QObject::connect(FindForm("frmImage"), &CForm::Unloading, [&] {
        for (const CHelpCall& call : help.calls) helpClosedFirst |= call.request == HelpRequest::Quit;
        timerStoppedFirst = resources && !resources->Timer1().IsRunning();
        // What a window leaves in the session as it goes is saved.
        Program().Session.RecentImages.insert(Program().Session.RecentImages.begin(), "/photos/last.bmp");
    });
    ExitApplication();
    EXPECT_TRUE(helpClosedFirst);
    EXPECT_TRUE(timerStoppedFirst);
    EXPECT_EQ(Program().SquigglePattern.Width(), 0);
    nv2::CSessionState saved;
    // Read back from disk into a fresh object. The path added during unloading is found only if
    // the state was saved after that window went.
    saved.LoadSession(Program().Folders, false);
    ASSERT_FALSE(saved.RecentImages.empty());
    EXPECT_EQ(saved.RecentImages.front(), "/photos/last.bmp");
    EXPECT_EQ(saved.MachineDefined, -1);
}

TEST_F(Exit, TheHelpWindowAndItsWorkingCopyGoWithTheProgram)
{
    Start();
    ClickSplash();
    CForm* input = FindForm("frmImage");
    ASSERT_NE(input, nullptr);
    // The help window itself, rather than the recorder.
    CHelpService::Display recorded = CHelpService::Instance().SetDisplay({});
    CHelpService::Instance().Topic(input, 1);
    QPointer<CHelpWindow> window = CHelpService::Instance().TopicWindow();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    // Its working copy lies in this run's own folder in TEMP.
    const std::string temp = Program().Folders.TempFolder();
    // Taken now, as the window that knows the folder is gone after the exit.
    const std::string workCopy = window->WorkCopyFolder().toStdString();
    EXPECT_EQ(workCopy.rfind(temp, 0), 0u) << workCopy;
    EXPECT_TRUE(std::filesystem::exists(workCopy + "/NVHLP2.qhc"));

    ExitApplication();
    CHelpService::Instance().SetDisplay(std::move(recorded));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(std::filesystem::exists(workCopy));
    EXPECT_FALSE(std::filesystem::exists(temp));
    // The parent TEMP folder stays and only this run's own folder inside it goes. A result of 0
    // from rfind would mean an entry whose name starts with "copy-".
    for (const auto& e : std::filesystem::directory_iterator(DataFile("TEMP")))
        EXPECT_NE(e.path().filename().string().rfind("copy-", 0), 0u) << e.path();
}
