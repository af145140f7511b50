// The splash screen stays on top of the program's windows while it is up:
// every modal window the program shows meanwhile makes it go first, as a
// progress window does. The program's messages and questions, the dialog
// library's dialogs and the dialogs of the commands a user can give once
// the main window has come up under the splash are each painted with the
// splash gone and the main window up, which owns them.
#include "AppFixture.h"

#include "CAppDialogs.h"
#include "CDlgMessageBoxDontShow.h"
#include "CDlgPrintSetup.h"
#include "NvCommandIds.h"
#include "NvEventWait.h"
#include "NvModalAnswerer.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>

#include <functional>

TEST_F(AppTest, ASplashScreenGivesWayToEveryModalWindow)
{
    const std::string photo = WritePhoto("photo.png");
    // Settings of an earlier run: no first-run question at the starts below.
    ASSERT_TRUE(Start());
    Quit();

    const struct {
        const char* what;
        std::function<bool(QWidget* window)> is;
        std::function<void()> show;
    } cases[] = {
        {"a message box",
         [](QWidget* window) { return qobject_cast<QMessageBox*>(window) != nullptr; },
         [] { NvMessageBox("The photograph cannot be read.", "Norvalith", NvMb::Ok | NvMb::IconWarning); }},
        {"a question with a check box",
         [](QWidget* window) { return qobject_cast<CDlgMessageBoxDontShow*>(window) != nullptr; },
         [this] {
             CSessionDialogsUi::CDontShowBoxRequest request;
             request.strTitle = "Norvalith";
             request.strMessage = "Would you like to select another Machine Type?";
             request.strDontShowText = "Don't show this message again.";
             m_app->Dialogs().ShowDontShowBox(request);
         }},
        {"the dialog library's machine dialog",
         [](QWidget* window) { return window->inherits("CDlgSelectMachine"); },
         [this] { Frame().ExecuteCommand(NvCmd::DefaultSelectMachine); }},
        {"the file dialog of Open Session",
         [](QWidget* window) { return qobject_cast<QFileDialog*>(window) != nullptr; },
         [this] { Frame().ExecuteCommand(NvCmd::FileOpen); }},
        {"Print Setup",
         [](QWidget* window) { return qobject_cast<CDlgPrintSetup*>(window) != nullptr; },
         [this] { Frame().ExecuteCommand(NvCmd::PrintSetup); }},
        {"the print dialog",
         [](QWidget* window) { return qobject_cast<QPrintDialog*>(window) != nullptr; },
         [this] { Frame().ExecuteCommand(NvCmd::FilePrint); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CNVAppOptions options = Options();
        options.bWidgetMessageBox = true;
        options.dialogs.pSelectMachine = CDialogLibrary::Exports().pSelectMachine;
        ASSERT_TRUE(Start({photo}, std::move(options), true));
        ASSERT_TRUE(ShowLastingSplash());

        CFirstPaintWatch watch(c.is);
        int shown = 0;
        QWidget* owner = nullptr;
        // The window, once on the screen, is cancelled.
        nvtest::CModalAnswerer answerer([&](QWidget* window) {
            if (!c.is(window)) return;
            ++shown;
            owner = window->parentWidget();
            QPointer<QWidget> kept(window);
            EXPECT_TRUE(nvtest::WaitForEvent(qApp, QEvent::Paint, [&] { return watch.painted; }));
            if (auto* dialog = qobject_cast<QDialog*>(kept.data())) dialog->reject();
        });
        c.show();
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(watch.painted);
        EXPECT_FALSE(watch.splashAtFirstPaint) << "painted under the splash";
        EXPECT_FALSE(SplashUp());
        EXPECT_TRUE(Frame().isVisible());
        EXPECT_EQ(owner, &Frame());
        Quit();
    }
}
