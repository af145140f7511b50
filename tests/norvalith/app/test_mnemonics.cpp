// No two mnemonics of a window share a letter (NvMnemonics.h), over every
// window and dialog of the program as it shows them: the main window with
// and without a session (each menu bar, every menu), with each lower panel
// (the levels control among the interactive panel's controls), the print
// preview, the help window, and each dialog as its command opens it (those
// of the dialog library from the library itself), the box with a "don't
// show again" choice, the progress window, a message box of three buttons
// and the levels control's property pages in the frame its host shows. The menu
// items that lead to the default machine and to G-code, and the machine
// dialog's fields and buttons, have letters of their own.
#include "AppFixture.h"
#include "CAppDialogs.h"
#include "CDlgSelectMachine.h"
#include "CDlgSelectMaterial.h"
#include "CDlgWorkerWithProgress.h"
#include "CFormBuilder.h"
#include "CHelpWindow.h"
#include "CMyPreviewView.h"
#include "CNVViewBitmap.h"
#include "CNVHelp.h"
#include "CNVViewDlg.h"
#include "CNvControlSite.h"
#include "CProgressWnd.h"
#include "CSessionView.h"
#include "NvComTypes.h"
#include "NvMnemonics.h"
#include "NvModalAnswerer.h"
#include "NvWidgetMessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

class Mnemonics : public AppTest {
protected:
    Mnemonics()
    {
        namespace fs = std::filesystem;
        const fs::path shipped = QCoreApplication::applicationDirPath().toStdString();
        fs::copy(shipped / "help", m_dir.Path() / "program" / "help", fs::copy_options::recursive);
    }

    // The windows on the screen now, each checked once per state.
    void CheckShown(const std::string& state)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) Check(w, state);
    }

    void Check(const QWidget* window, const std::string& state, std::string kind = std::string())
    {
        if (kind.empty()) kind = window->metaObject()->className();
        const std::string name = state + ", " + kind + " \"" + window->windowTitle().toStdString() + "\"";
        m_windows.insert(kind);
        for (const std::string& clash : nvtest::MnemonicClashes(window, name)) m_clashes.insert(clash);
    }

    std::set<std::string> m_windows;    // the kinds of window checked
    std::set<std::string> m_clashes;
};

// The menu item at the path of texts (shown without their '&'), searched
// through the main window's menus; null when there is none.
QAction* MenuItem(const QWidget& frame, const std::vector<QString>& path)
{
    const auto plain = [](QString text) { return text.remove(u'&'); };
    for (QMenu* top : frame.findChildren<QMenu*>()) {
        if (plain(top->title()) != path.front()) continue;
        QMenu* menu = top;
        QAction* found = nullptr;
        for (std::size_t i = 1; i < path.size() && menu; ++i) {
            found = nullptr;
            for (QAction* a : menu->actions())
                if (plain(a->text()).section(u'\t', 0, 0) == path[i]) found = a;
            menu = found ? found->menu() : nullptr;
        }
        if (found) return found;
    }
    return nullptr;
}

}  // namespace

TEST_F(Mnemonics, NoTwoControlsOrMenuItemsOfAWindowShareALetter)
{
    // The program with its own dialog library, each dialog checked as it
    // comes up and then cancelled (the progress dialogs end by themselves).
    CNVAppOptions options = Options();
    options.dialogs = CDialogLibrary::Exports();
    options.dialogs.pSplashScreen = nullptr;
    std::string state = "the start";
    int machineKeys = 0;    // the machine dialog's controls that have a letter
    nvtest::CModalAnswerer answerer([&](QWidget* modal) {
        // The frame of a control's property pages is a plain dialog.
        Check(modal, state,
              modal->objectName() == QStringLiteral("NvPropertyFrame") ? "CNvPropertyFrame" : std::string());
        if (modal->inherits("CDlgSelectMachine")) {
            machineKeys = 0;
            for (const QAbstractButton* b : modal->findChildren<QAbstractButton*>())
                if (b->isVisibleTo(modal) && !nvtest::MnemonicLetter(b->text()).isNull()) ++machineKeys;
            for (const QLabel* l : modal->findChildren<QLabel*>())
                if (l->buddy() && !nvtest::MnemonicLetter(l->text()).isNull()) ++machineKeys;
            // Ticking Driven over GRBL asks for the laser's own values (in
            // a dialog of its own, checked and cancelled here too).
            if (auto* grbl = qobject_cast<QCheckBox*>(CFormBuilder::FindItem(modal, CDlgSelectMachine::kGrbl)))
                if (!grbl->isChecked()) grbl->click();
        }
        if (qobject_cast<CDlgWorkerWithProgress*>(modal)) return;
        // The material dialog's colour adjustment opens from its Modificar.
        if (modal->inherits("CDlgSelectMaterial"))
            if (auto* modify =
                    qobject_cast<QPushButton*>(CFormBuilder::FindItem(modal, CDlgSelectMaterial::kModify)))
                modify->click();
        static_cast<QDialog*>(modal)->reject();
    });
    ASSERT_TRUE(Start({}, options, true));
    state = "no session";
    CheckShown(state);
    // The items that lead to the default machine and to G-code have a
    // letter of their own.
    const std::vector<std::vector<QString>> keyed = {
        {"File", "System Defaults"}, {"File", "System Defaults", "Select Machine..."},
        {"File", "Export"}, {"File", "Export", "G-code..."}};
    for (const std::vector<QString>& path : keyed) {
        QAction* item = MenuItem(Frame(), path);
        ASSERT_NE(item, nullptr) << path.back().toStdString();
        EXPECT_FALSE(nvtest::MnemonicLetter(item->text()).isNull()) << path.back().toStdString();
    }
    for (int id : {NvCmd::PrintSetup, NvCmd::AppAbout, NvCmd::SplashConfig, NvCmd::DefaultSelectMachine,
                   NvCmd::DefaultSelectMaterial, NvCmd::FileOpen}) {
        state = "no session, command " + std::to_string(id);
        EXPECT_TRUE(Frame().ExecuteCommand(id)) << id;
        Settle();
    }

    // A session of a GRBL laser, after its Final Process.
    state = "a session";
    CNVDoc* doc = OpenPlaqueQuietly();
    ASSERT_NE(doc, nullptr);
    doc->m_machine.m_grbl.m_bDriven = true;
    // A speed GRBL's default maximum rate takes with power still to burn
    // with (the default set's full speed is refused).
    doc->m_params.m_fSpeedPercent = 2.0f;
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FinalProcess));
    ASSERT_EQ(doc->m_bFinalDone, 1);
    for (int view : {NvViewId::Interactive, NvViewId::Info, NvViewId::Params}) {
        Active()->SwitchView(view, C3WaySplitterFrame::kLowerPanel);
        Settle();
        CheckShown("a session, lower panel " + std::to_string(view));
    }
    Active()->SwitchView(NvViewId::Interactive, C3WaySplitterFrame::kLowerPanel);
    Settle();
    // The levels control's property pages, in the frame its host shows them in.
    state = "the levels control's properties";
    auto* panel = qobject_cast<CNVViewDlg*>(Active()->GetView(C3WaySplitterFrame::kLowerPanel));
    ASSERT_NE(panel, nullptr);
    CNvControlSite levels(panel->GetDlgItem(2000));
    ASSERT_TRUE(levels.IsAlive());
    EXPECT_EQ(levels.DoVerb(NV_OLEIVERB_PROPERTIES, &Frame()), NV_S_OK);
    for (int id : {NvCmd::SelectMachine, NvCmd::SelectMaterial, NvCmd::ResizeImage, NvCmd::SaveImages,
                   NvCmd::ExportGcode, NvCmd::ExportParameters, NvCmd::SendToLaser}) {
        state = "a session, command " + std::to_string(id);
        EXPECT_TRUE(Frame().ExecuteCommand(id)) << id;
        Settle();
    }

    // The print preview, with its comments box.
    state = "the print preview";
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrintPreview));
    Settle();
    QWidget* preview = Frame().GetPreviewPage();
    ASSERT_NE(preview, nullptr);
    CheckShown(state);
    Check(preview->window(), state, "CMyPreviewView");
    auto* comments = qobject_cast<QPushButton*>(
        static_cast<CMyPreviewView*>(preview)->GetControl(CMyPreviewView::IdComments));
    ASSERT_NE(comments, nullptr);
    comments->click();
    preview->close();
    Settle();

    // The help window.
    state = "help";
    m_app->Help().ShowTopics();
    ASSERT_NE(m_app->Help().Window(), nullptr);
    Check(m_app->Help().Window(), state);
    m_app->Help().Window()->close();

    // The box with a "don't show again" choice, the progress window, a
    // message box of three buttons and the levels control's properties.
    state = "boxes";
    CSessionDialogsUi::CDontShowBoxRequest box;
    box.strTitle = "Norvalith";
    box.strMessage = "Would you like to save the ORIGINAL image with this Session?";
    box.strDontShowText = "Don't show this message again.";
    box.bShowDontShow = true;
    box.bShowAlways = true;
    box.bShowOk = true;
    box.bShowCancel = true;
    m_app->Dialogs().ShowDontShowBox(box);
    {
        CProgressWnd progress;
        ASSERT_TRUE(progress.Create(&Frame(), "Processing"));
        progress.SetText("Processing....Please Wait");
        ASSERT_NE(progress.GetWindow(), nullptr);
        Check(progress.GetWindow(), state, "CProgressWnd");
    }
    NvShowMessageBox(&Frame(), "Save changes?", "Norvalith", NvMb::YesNoCancel | NvMb::IconQuestion);

    for (const char* kind : {"CMainFrame", "CDlgSelectMachine", "CDlgGrblLaser", "CDlgSelectMaterial",
                             "CDlgAdjustColor", "CDlgResample", "CDlgExportImage", "CDlgAboutNorvalith",
                             "CDlgPrintSetup", "CDlgConfig", "CDlgSendToLaser", "CDlgWorkerWithProgress", "CDlgComments",
                             "CDlgMessageBoxDontShow", "CHelpWindow", "CProgressWnd", "QMessageBox",
                             "QFileDialog", "CNvPropertyFrame", "CMyPreviewView"})
        EXPECT_TRUE(m_windows.count(kind)) << kind << " was not checked";
    // Its buttons, the labels of its fields and lists, and its GRBL group.
    EXPECT_EQ(machineKeys, 17);
    for (const std::string& clash : m_clashes) ADD_FAILURE() << clash;
}
