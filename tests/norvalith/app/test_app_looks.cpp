// What a user sees of the main window beyond its commands: the status
// panes while a menu or a modal dialog waits and after the last session
// closed, the lock keys' panes, the loading window and a damaged file's
// warning, the file dialogs' filters, the about box, and the information
// panel in a narrow session window.
#include "AppFixture.h"

#include "CAppDialogs.h"
#include "CLockKeys.h"
#include "CNVViewDlgInfo.h"
#include "NvColors.h"
#include "NvCp1252.h"
#include "NvCommandIds.h"
#include "ShellTestSupport.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <fstream>

namespace {

// Lock keys whose state the test sets.
class CFakeLockKeys : public CLockKeys {
public:
    explicit CFakeLockKeys(CLockKeyState& state) : m_state(state) {}
    CLockKeyState Read() override { return m_state; }

private:
    CLockKeyState& m_state;
};

// What the about box was given.
struct CAboutSeen {
    int calls = 0;
    std::string caption, top;
};
CAboutSeen& AboutSeen()
{
    static CAboutSeen seen;
    return seen;
}

}  // namespace

// A menu opening, and also a modal dialog waiting for input, bring the
// status panes up to date with the active session.
TEST_F(AppTest, StatusPanesFollowTheSessionWhileAModalDialogWaits)
{
    ASSERT_TRUE(Start());
    CNVDoc* doc = Active()->GetDocument();
    CColorStatusBar& bar = Frame().m_wndStatusBar;
    // The session's cursor moves without the panes being told.
    doc->m_panes.m_ptCursor = CNvPoint{7, 9};
    ASSERT_EQ(bar.GetPaneText(4).rfind("(7, 9)", 0), std::string::npos);

    QDialog dialog(&Frame());
    dialog.setModal(true);
    std::string whileWaiting;
    // Runs after the main window's own handling of the same moment.
    const QMetaObject::Connection idle =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &dialog, [&] {
            if (QApplication::activeModalWidget() != &dialog || !whileWaiting.empty()) return;
            whileWaiting = bar.GetPaneText(4);
            dialog.done(QDialog::Rejected);
        });
    dialog.exec();
    QObject::disconnect(idle);
    EXPECT_EQ(whileWaiting.rfind("(7, 9) - Scale: ", 0), 0u) << whileWaiting;
}

// CAP, NUM and SCRL follow the lock keys: black while a key is on, dimmed
// while it is off, blank while the desktop does not say; panes 6 and 7 keep
// the bar's own colours.
TEST_F(AppTest, LockKeyPanesFollowTheKeys)
{
    ASSERT_TRUE(Start());
    CColorStatusBar& bar = Frame().m_wndStatusBar;
    CLockKeyState state;
    Frame().SetLockKeys(std::make_unique<CFakeLockKeys>(state));
    for (int pane = 5; pane <= 7; ++pane) {
        EXPECT_EQ(bar.GetPaneText(pane), "") << pane;
        EXPECT_FALSE(bar.GetPaneStyle(pane) & NvSbps::Disabled) << pane;
    }
    EXPECT_EQ(bar.GetPane(6).clrBack, NvSysColor::Menu());
    EXPECT_EQ(bar.GetPane(7).clrBackDisabled, NvSysColor::Menu());

    // Caps Lock pressed: the pane follows once the key has gone through.
    state.known = true;
    state.on[CLockKeyState::Num] = true;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier);
    QApplication::sendEvent(&Frame(), &press);
    Settle();
    const char* const names[] = {"CAP", "NUM", "SCRL"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(bar.GetPaneText(5 + k), names[k]);
        EXPECT_EQ((bar.GetPaneStyle(5 + k) & NvSbps::Disabled) != 0, !state.on[k]) << names[k];
    }
    state.on[CLockKeyState::Caps] = true;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_CapsLock, Qt::NoModifier);
    QApplication::sendEvent(&Frame(), &release);
    Settle();
    EXPECT_FALSE(bar.GetPaneStyle(5) & NvSbps::Disabled);
    // Changed while the program was in the background.
    state.on[CLockKeyState::Num] = false;
    QEvent activate(QEvent::ApplicationActivate);
    QApplication::sendEvent(qApp, &activate);
    EXPECT_TRUE(bar.GetPaneStyle(6) & NvSbps::Disabled);
}

// The kernel's keyboard lights, where the desktop has no indicators.
TEST(LockKeys, ReadFromTheKeyboardLights)
{
    CTempDir dir;
    namespace fs = std::filesystem;
    EXPECT_FALSE(CLockKeys::FromLedFolder(dir.File("none"))->Read().known);
    EXPECT_FALSE(CLockKeys::FromLedFolder(dir.Path().string())->Read().known);
    const auto light = [&](const std::string& name, const char* value) {
        fs::create_directories(dir.Path() / name);
        std::ofstream(dir.Path() / name / "brightness") << value;
    };
    light("input3::capslock", "0\n");
    light("input3::numlock", "1\n");
    light("input7::capslock", "1\n");       // a second keyboard with Caps Lock on
    light("phy0-led", "1\n");
    const CLockKeyState state = CLockKeys::FromLedFolder(dir.Path().string())->Read();
    EXPECT_TRUE(state.known);
    EXPECT_TRUE(state.on[CLockKeyState::Caps]);
    EXPECT_TRUE(state.on[CLockKeyState::Num]);
    EXPECT_FALSE(state.on[CLockKeyState::Scroll]);
}

// With every session closed the cursor pane no longer shows the last
// session's position and scale.
TEST_F(AppTest, TheCursorPaneIsClearedWhenEverySessionIsClosed)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(m_app->OpenDocumentFile(WritePhoto("photo.png")), nullptr);
    Settle();
    CColorStatusBar& bar = Frame().m_wndStatusBar;
    ASSERT_NE(bar.GetPaneText(4), "");
    // Nothing to ask about on closing (the photo counts as unsaved work).
    for (CNVDoc* doc : m_app->GetSessions()) {
        doc->SetModifiedFlag(false);
        doc->m_bPhotoUnsaved = 0;
    }
    ASSERT_TRUE(m_app->CloseAllSessions());
    Settle();
    ASSERT_EQ(Active(), nullptr);
    EXPECT_EQ(bar.GetPaneText(4), "");
}

// The material pane after an import: with every session closed it no
// longer shows the closed session's material and parameter file but the
// material new sessions start with; a session reopened from its file,
// which keeps that its set was imported but not the file's name, names no
// file.
TEST_F(AppTest, TheMaterialPaneForgetsAClosedSessionsImport)
{
    ASSERT_TRUE(Start());
    m_app->Env().m_bAlertSelectMachine = 0;
    CNVDoc* doc = m_app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    const std::string material = Cp1252ToUtf8(doc->m_material.m_strName);
    ASSERT_FALSE(material.empty());
    const std::string nvp = m_dir.File("D6.nvp");
    ASSERT_TRUE(doc->m_params.ExportFile(nvp));
    m_app->OpenDocumentFile(nvp);
    Settle();
    ASSERT_EQ(doc->m_bImported, 1);
    CColorStatusBar& bar = Frame().m_wndStatusBar;
    EXPECT_EQ(bar.GetPaneText(3), material + " ==> IMPORTED (d6.nvp)");
    const std::string session = m_dir.File("d6.nvs");
    ASSERT_TRUE(doc->OnSaveDocument(session));

    doc->SetModifiedFlag(false);
    ASSERT_TRUE(m_app->CloseAllSessions());
    Settle();
    ASSERT_EQ(Active(), nullptr);
    EXPECT_EQ(bar.GetPaneText(3), Cp1252ToUtf8(m_app->Env().m_material.m_strName));

    m_app->OpenDocumentFile(session);
    Settle();
    CNVDoc* reopened = m_app->GetActiveDocument();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->m_bImported, 1);
    EXPECT_EQ(bar.GetPaneText(3), Cp1252ToUtf8(reopened->m_material.m_strName) + " ==> IMPORTED");
}

// A damaged photo's warning is not shown behind, or over, a loading window
// that is still up.
TEST_F(AppTest, TheLoadingWindowIsGoneBeforeADamagedFilesWarning)
{
    ASSERT_TRUE(Start());
    // A JPEG file cut short: it is read, with a word that it may be
    // incomplete.
    const std::string path = WritePhoto("damaged.jpg", 1600, 1200);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) * 7 / 10);
    std::vector<std::string> texts;
    std::vector<std::string> windowsUp;
    CScopedMessageBoxHandler handler([&](const std::string& text, const std::string&, unsigned type) {
        texts.push_back(text);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Loading Image")))
                windowsUp.push_back(w->windowTitle().toStdString());
        return NvMessageBoxDefaultAnswer(type);
    });
    m_app->OpenDocumentFile(path);
    Settle();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.front().find("may be incomplete"), std::string::npos) << texts.front();
    EXPECT_TRUE(windowsUp.empty()) << windowsUp.front();
}

// The file dialogs' filters: a description that ends in its own patterns
// names them once.
TEST(AppDialogs, NameFiltersNameTheirPatternsOnce)
{
    struct Case {
        const char* filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"Norvalith 3.0 Files (*.nvs)|*.nvs|", {QStringLiteral("Norvalith 3.0 Files (*.nvs)")}},
        {"TIFF (*.tif)|*.tif|All Files (*.*)|*.*||", {QStringLiteral("TIFF (*.tif)"), QStringLiteral("All Files (*)")}},
        {"Norvalith 3.0 Session (.nvs)|*.nvs|", {QStringLiteral("Norvalith 3.0 Session (.nvs) (*.nvs)")}},
        {"Norvalith Supported Images|*.jpg;*.tif;*.bmp;*.png;|",
         {QStringLiteral("Norvalith Supported Images (*.jpg *.tif *.bmp *.png)")}},
        {"JPEG (*.jpg)|*.jpg;*.jpeg|", {QStringLiteral("JPEG (*.jpg) (*.jpg *.jpeg)")}},
        {"Both (*.a;*.b)|*.a;*.b|", {QStringLiteral("Both (*.a *.b)")}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(CAppDialogs::NameFilters(c.filter), c.expected) << c.filter;
}

// Save Session As shows the session filter with its pattern once.
TEST_F(AppTest, TheSessionSaveDialogNamesItsPatternOnce)
{
    ASSERT_TRUE(Start());
    QStringList filters;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->reject();
    });
    Frame().ExecuteCommand(NvCmd::FileSaveAs);
    EXPECT_EQ(filters, QStringList{QStringLiteral("Norvalith 3.0 Files (*.nvs)")});
}

// The about box: "About Norvalith" and the program's description, and the
// same version as the main window's title.
TEST_F(AppTest, TheAboutBoxNamesTheProgramOnceWithTheTitlesVersion)
{
    AboutSeen() = CAboutSeen();
    CNVAppOptions options = Options();
    options.dialogs.pAbout = [](NVABOUTINFO* info) {
        ++AboutSeen().calls;
        AboutSeen().caption = info->pszCaption;
        AboutSeen().top = info->pszTopText;
        return NVDG_RESULT_OK;
    };
    ASSERT_TRUE(Start({}, std::move(options), true));
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::AppAbout));
    ASSERT_EQ(AboutSeen().calls, 1);
    const std::string& caption = AboutSeen().caption;
    EXPECT_EQ(caption.rfind("About Norvalith ", 0), 0u) << caption;
    EXPECT_EQ(caption.find("Norvalith", 10), std::string::npos) << caption;
    // " Norvalith 3.0 - Norvalith3-1": the product and version before the
    // session's name.
    const std::string title = Frame().windowTitle().toStdString();
    const std::string product = title.substr(1, title.find(" - ") - 1);
    EXPECT_EQ(AboutSeen().top.rfind(product + " ", 0), 0u) << AboutSeen().top << " / " << title;
    const std::string version = product.substr(product.rfind(' ') + 1);
    EXPECT_EQ(AboutSeen().top.substr(product.size() + 1).rfind(version + ".", 0), 0u) << AboutSeen().top;
}

// Side by side (Compare - Vert) the information panel is narrower than its
// form: it scrolls, and every box can be brought into view.
TEST_F(AppTest, TheInformationPanelScrollsInANarrowSessionWindow)
{
    ASSERT_TRUE(Start());
    m_app->OnFileNew();
    Settle();
    m_app->CompareSessions(2);
    Settle();
    C3WaySplitterFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    auto* info = qobject_cast<CNVViewDlgInfo*>(frame->GetView(C3WaySplitterFrame::kLowerPanel));
    ASSERT_NE(info, nullptr);
    QWidget* dpi = info->GetDlgItem(1033);    // the rightmost box
    ASSERT_NE(dpi, nullptr);
    ASSERT_LT(info->width(), dpi->geometry().right());
    auto* scroller = info->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    QScrollBar* across = scroller->horizontalScrollBar();
    EXPECT_TRUE(across->isVisible());
    // Both windows and the scroll bar lie within the session area, not
    // below its edge.
    QWidget* sessionArea = Frame().GetMDIClient()->viewport();
    for (C3WaySplitterFrame* f : Frame().GetSessionWindows())
        EXPECT_TRUE(sessionArea->rect().contains(f->geometry()));
    const QRect bar(across->mapTo(sessionArea, QPoint(0, 0)), across->size());
    EXPECT_TRUE(sessionArea->rect().contains(bar))
        << bar.x() << "," << bar.y() << " " << bar.width() << "x" << bar.height() << " in " << sessionArea->width()
        << "x" << sessionArea->height();
    across->setValue(across->maximum());
    const QRect shown(dpi->mapTo(scroller->viewport(), QPoint(0, 0)), dpi->size());
    EXPECT_TRUE(shown.left() >= 0 && shown.right() < scroller->viewport()->width())
        << shown.x() << "," << shown.y() << " in " << scroller->viewport()->width() << "x"
        << scroller->viewport()->height();
    GrabAndSave(&Frame(), "app_compare_vert_info");
}
