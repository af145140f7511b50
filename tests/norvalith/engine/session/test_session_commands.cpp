// The session's command table: enable and check states of every command in
// typical session states, the toolbar checks of the pane commands, and the
// handlers that belong to the table (pane images and cycles, split window,
// interactive mode, lower panel, options, comments, printing, mail,
// parameter import); the resolution warning of the Final Process.
#include "SessionFixtures.h"

#include "CCommandRouter.h"
#include "CNVDocCommands.h"
#include "CStringTable.h"
#include "CView.h"
#include "NvFormat.h"
#include "NvPathHelpers.h"

#include <functional>
#include <limits>

namespace {

class Commands : public SessionTest {
protected:
    Commands()
    {
        m_doc->AddImagePane(&m_first);
        m_doc->AddImagePane(&m_second);
        m_router.SetRoute(CCommandRoute{&m_first, m_doc.get(), nullptr, nullptr});
    }

    // The session with an opened image: original and grayscale with pixels,
    // the first pane on the original.
    void OpenImage()
    {
        m_doc->m_nWidth = 300;
        m_doc->m_nHeight = 200;
        m_doc->m_panes.m_rcPane[0] = CNvRect{0, 0, 60, 40};
        m_doc->m_panes.m_rcPane[1] = CNvRect{0, 0, 30, 40};
        MakeSessionImage(m_doc->m_images[NV_IMAGE_ORIGINAL], 60, 40);
        MakeSessionImage(m_doc->m_images[NV_IMAGE_GRAY], 60, 40);
        m_doc->m_panes.m_nPaneKind[0] = NV_IMAGE_ORIGINAL;
        m_doc->SetPaneImageToKind(0);
    }
    void FinalDone()
    {
        MakeSessionImage(m_doc->m_images[NV_IMAGE_ENGRAVED], 60, 40);
        MakeSessionImage(m_doc->m_images[NV_IMAGE_SIMULATED], 60, 40);
    }

    // "E" enabled, "-" disabled, "C" enabled and checked, "c" enabled and
    // unchecked.
    std::string State(int id)
    {
        CCmdUI ui(id);
        EXPECT_TRUE(m_router.Update(ui)) << "no update for " << id;
        if (ui.CheckChanged()) return ui.GetCheck() ? "C" : "c";
        return ui.IsEnabled() ? "E" : "-";
    }

    CView m_first, m_second;
    CCommandRouter m_router;
};

const int kIds[] = {
    NvCmd::FilePrint, NvCmd::FilePrintDirect, NvCmd::FilePrintPreview, NvCmd::DisplayInfo,
    NvCmd::EngraversComments, NvCmd::OpenLargeImage, NvCmd::ProcessLargeImage, NvCmd::SelectMachine,
    NvCmd::SelectMaterial, NvCmd::FileSendMail, NvCmd::ResizeImage, NvCmd::SaveImages,
    NvCmd::FinalProcess, NvCmd::ProcessImage, NvCmd::SplitWindow, NvCmd::InteractiveMode,
    NvCmd::InteractiveModeMenu, NvCmd::ZoomToFit, NvCmd::PreviewButton, NvCmd::Preview,
    NvCmd::ImportParameters, NvCmd::ExportParameters, NvCmd::HideLowerPanel, NvCmd::HideLowerPanelButton,
    NvCmd::ImageInfo, NvCmd::ParameterInfo, NvCmd::AutoPreview, NvCmd::ShowProgressBar,
    NvCmd::MaximizePower, NvCmd::MaximizeSpeed, NvCmd::SaveImageWithSession,
    NvCmd::Pane1Original, NvCmd::Pane1Gray, NvCmd::Pane1Engraved, NvCmd::Pane1Simulated, NvCmd::Pane1Cycle,
    NvCmd::Pane2Original, NvCmd::Pane2Gray, NvCmd::Pane2Engraved, NvCmd::Pane2Simulated, NvCmd::Pane2Cycle,
};

}  // namespace

TEST_F(Commands, EnableAndCheckStates)
{
    // Columns, in the order of kIds:
    //   print 57607 57608 57609 1077 | comments 58119 | large 32886 32885 |
    //   machine 32774, material 1003 | mail 57612 | resize 1084, save 1073 |
    //   final 1072, process 115 | split 1078, interactive 1074 / 32883 |
    //   fit 1076 | preview 1002 32829 | import 1000, export 1001 |
    //   hide 32798 32830 | info 32800, parameters 32814 | auto preview 32835,
    //   progress 32836, power 32842, speed 32843, save image 32856 |
    //   pane 1: 32780..32783, cycle 32789 | pane 2: 32785..32788, cycle 32790
    const struct {
        const char* what;
        std::function<void()> setUp;
        const char* states;
    } cases[] = {
        {"empty session", [] {},
         "EEEE" "E" "E-" "EE" "-" "--" "--" "EEc" "-" "--" "EE" "cc" "Cc" "cCCcc" "-----" "-----"},
        {"an image in the first pane; mail client; summary panel hidden",
         [this] {
             OpenImage();
             m_ui.hasMail = true;
             m_doc->m_nLowerPanel = NV_PANEL_SUMMARY;
             m_doc->m_bHideLowerPanel = 1;
         },
         "EEEE" "E" "E-" "EE" "E" "EE" "EE" "EEc" "E" "--" "EE" "CC" "cC" "cCCcc" "EE--E" "-----"},
        {"the same in print preview",
         [this] {
             OpenImage();
             m_ui.inPreview = true;
         },
         "----" "E" "E-" "EE" "-" "EE" "-E" "--c" "-" "--" "EE" "cc" "Cc" "cCCcc" "EE--E" "-----"},
        {"after a Final Process, split, interactive, options turned round",
         [this] {
             OpenImage();
             FinalDone();
             m_doc->m_bSplitWindow = 1;
             m_doc->m_panes.m_nPaneKind[1] = NV_IMAGE_SIMULATED;
             m_doc->SetPaneImageToKind(1);
             m_doc->m_bInteractive = 1;
             m_doc->m_nLowerPanel = NV_PANEL_INTERACTIVE;
             m_doc->m_bAutoPreview = 1;
             m_doc->m_bShowProgress = 0;
             m_doc->m_bMaximizePower = 0;
             m_doc->m_bSaveImageWithSession = 1;
         },
         "EEEE" "E" "E-" "EE" "-" "EE" "EE" "EEC" "E" "EE" "EE" "cc" "cC" "CccCC" "EEEEE" "EEEEE"},
        {"split, but results only in memory for the first pane",
         [this] {
             OpenImage();
             FinalDone();
             m_doc->m_bSplitWindow = 1;
         },
         "EEEE" "E" "E-" "EE" "-" "EE" "EE" "EEc" "E" "--" "EE" "cc" "Cc" "cCCcc" "EEEEE" "EE--E"},
        {"an image in the second pane only",
         [this] {
             OpenImage();
             m_doc->m_panes.m_pPaneImage[0] = nullptr;
             m_doc->m_bSplitWindow = 1;
             m_doc->SetPaneImageToKind(1);
         },
         "EEEE" "E" "E-" "EE" "-" "EE" "EE" "EEc" "-" "--" "EE" "cc" "Cc" "cCCcc" "-----" "-----"},
        {"a large image is open", [this] { m_doc->m_bLargeImage = 1; },
         "EEEE" "E" "EE" "EE" "-" "--" "--" "EEc" "-" "--" "EE" "cc" "Cc" "cCCcc" "-----" "-----"},
    };
    constexpr std::size_t kCount = sizeof kIds / sizeof kIds[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc = std::make_unique<CNVDoc>(m_env, m_ui.Windows());
        m_ui.doc = m_doc.get();
        m_ui.inPreview = false;
        m_ui.hasMail = false;
        m_doc->AddImagePane(&m_first);
        m_doc->AddImagePane(&m_second);
        m_router.SetRoute(CCommandRoute{&m_first, m_doc.get(), nullptr, nullptr});
        c.setUp();
        const std::string expected = c.states;
        ASSERT_EQ(expected.size(), kCount);
        std::string got;
        for (int id : kIds) got += State(id);
        for (std::size_t i = 0; i < kCount; ++i)
            EXPECT_EQ(got[i], expected[i]) << "command " << kIds[i];
    }
}

TEST_F(Commands, ZoomToFitTellsTheMainWindowAboutThePreview)
{
    OpenImage();
    State(NvCmd::ZoomToFit);
    m_ui.inPreview = true;
    State(NvCmd::ZoomToFit);
    EXPECT_EQ(m_ui.mainWindowPreview, (std::vector<bool>{false, true}));
}

TEST_F(Commands, ToolbarChecksOfThePaneCommands)
{
    OpenImage();
    FinalDone();
    m_doc->m_panes.m_nPaneKind[0] = NV_IMAGE_ENGRAVED;
    m_doc->SetPaneImageToKind(0);
    m_doc->m_panes.m_nPaneKind[1] = NV_IMAGE_GRAY;

    // The updates of the engravable and simulated choices check nothing.
    State(NvCmd::Pane1Engraved);
    State(NvCmd::Pane2Simulated);
    EXPECT_TRUE(m_ui.sessionChecks.empty());

    // The first pane's source choices and cycle check its kind.
    for (int id : {NvCmd::Pane1Original, NvCmd::Pane1Gray, NvCmd::Pane1Cycle}) {
        m_ui.sessionChecks.clear();
        State(id);
        EXPECT_EQ(m_ui.sessionChecks, (std::map<int, int>{{32780, 0}, {32781, 0}, {32782, 1}, {32783, 0}})) << id;
    }
    // Not split: the second pane's buttons are all unchecked, though its
    // commands are disabled; split: its kind is checked.
    for (int split : {0, 1}) {
        m_doc->m_bSplitWindow = split;
        for (int id : {NvCmd::Pane2Original, NvCmd::Pane2Gray, NvCmd::Pane2Cycle}) {
            m_ui.sessionChecks.clear();
            EXPECT_EQ(State(id), split ? "E" : "-");
            EXPECT_EQ(m_ui.sessionChecks, (std::map<int, int>{{32785, 0}, {32786, split}, {32787, 0}, {32788, 0}}))
                << id;
        }
    }
    // Without an original image nothing is checked.
    m_doc->m_images[NV_IMAGE_ORIGINAL].Clear();
    m_ui.sessionChecks.clear();
    State(NvCmd::Pane1Original);
    State(NvCmd::Pane2Cycle);
    EXPECT_TRUE(m_ui.sessionChecks.empty());
}

TEST_F(Commands, PaneCycles)
{
    OpenImage();
    const struct {
        const char* what;
        bool gray, engraved, simulated;
        int from, to;
    } cases[] = {
        {"grayscale, no results: skips 2 and 3", true, false, false, NV_IMAGE_GRAY, NV_IMAGE_ORIGINAL},
        {"only the original: two skips at most", false, false, false, NV_IMAGE_ORIGINAL, NV_IMAGE_SIMULATED},
        {"every image: the next one", true, true, true, NV_IMAGE_ORIGINAL, NV_IMAGE_GRAY},
        {"simulated wraps to the original", true, true, true, NV_IMAGE_SIMULATED, NV_IMAGE_ORIGINAL},
        {"engraved only skips the simulated", true, true, false, NV_IMAGE_ENGRAVED, NV_IMAGE_ORIGINAL},
        {"a damaged kind starts again at the original", true, false, false, 7, NV_IMAGE_ORIGINAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k : {NV_IMAGE_GRAY, NV_IMAGE_ENGRAVED, NV_IMAGE_SIMULATED}) m_doc->m_images[k].Clear();
        if (c.gray) MakeSessionImage(m_doc->m_images[NV_IMAGE_GRAY], 60, 40);
        if (c.engraved) MakeSessionImage(m_doc->m_images[NV_IMAGE_ENGRAVED], 60, 40);
        if (c.simulated) MakeSessionImage(m_doc->m_images[NV_IMAGE_SIMULATED], 60, 40);
        for (int pane = 0; pane < 2; ++pane) {
            m_doc->m_bSplitWindow = 1;
            m_doc->m_panes.m_nPaneKind[pane] = c.from;
            m_ui.invalidated.clear();
            ASSERT_TRUE(m_router.Execute(pane == 0 ? NvCmd::Pane1Cycle : NvCmd::Pane2Cycle));
            EXPECT_EQ(m_doc->m_panes.m_nPaneKind[pane], c.to);
            EXPECT_EQ(m_doc->m_panes.m_pPaneImage[pane], &m_doc->m_images[c.to]);
            EXPECT_EQ(m_ui.invalidated, std::vector<int>{pane});
        }
    }
}

TEST_F(Commands, PaneImageChoices)
{
    OpenImage();
    FinalDone();
    m_doc->m_bSplitWindow = 1;
    m_doc->SetPaneImageToKind(1);

    // A choice of another kind switches and erases the pane; the same kind
    // only refreshes.
    EXPECT_TRUE(m_router.Execute(NvCmd::Pane1Engraved));
    EXPECT_EQ(m_doc->m_panes.m_nPaneKind[0], NV_IMAGE_ENGRAVED);
    EXPECT_EQ(m_doc->m_panes.m_pPaneImage[0], &m_doc->m_images[NV_IMAGE_ENGRAVED]);
    EXPECT_EQ(m_ui.invalidated, std::vector<int>{0});
    m_ui.invalidated.clear();
    EXPECT_TRUE(m_router.Execute(NvCmd::Pane1Engraved));
    EXPECT_TRUE(m_ui.invalidated.empty());
    EXPECT_TRUE(m_router.Execute(NvCmd::Pane2Simulated));
    EXPECT_EQ(m_doc->m_panes.m_pPaneImage[1], &m_doc->m_images[NV_IMAGE_SIMULATED]);
    EXPECT_EQ(m_ui.invalidated, std::vector<int>{1});

    // F8 without an engravable image is disabled and does nothing.
    m_doc->m_images[NV_IMAGE_ENGRAVED].Clear();
    m_doc->m_panes.m_nPaneKind[0] = NV_IMAGE_ORIGINAL;
    m_doc->SetPaneImageToKind(0);
    EXPECT_FALSE(m_router.Execute(NvCmd::Pane1Engraved));
    EXPECT_EQ(m_doc->m_panes.m_nPaneKind[0], NV_IMAGE_ORIGINAL);
}

TEST_F(Commands, SplitWindowAndInteractiveMode)
{
    OpenImage();
    m_ui.hasSessionWindow = true;
    m_ui.hasMainWindow = true;
    m_ui.clientWidth = 600;
    m_ui.clientHeight = 700;
    m_doc->m_panes.m_nPaneKind[1] = NV_IMAGE_GRAY;

    // Split on: the default of the next session too; the second pane shows
    // its kind; the window is laid out and the first pane fitted.
    EXPECT_TRUE(m_router.Execute(NvCmd::SplitWindow));
    EXPECT_EQ(m_doc->m_bSplitWindow, 1);
    EXPECT_EQ(m_env.m_bSplitWindow, 1);
    EXPECT_EQ(m_ui.primaryChecks[NvCmd::SplitWindow], 1);
    EXPECT_EQ(m_doc->m_panes.m_pPaneImage[1], &m_doc->m_images[NV_IMAGE_GRAY]);
    EXPECT_EQ(m_ui.switchedPanels.size(), 1u);
    EXPECT_TRUE(m_ui.toolbarShown.at(NvCmd::Pane2Cycle));
    EXPECT_EQ(m_doc->m_panes.m_rcPane[0].right, 295);
    EXPECT_EQ(m_doc->m_panes.m_rcFit[0].right - m_doc->m_panes.m_rcFit[0].left, 295);
    CNVDoc next(m_env);
    next.OnNewDocument();
    EXPECT_EQ(next.m_bSplitWindow, 1);
    // Off again: the second pane shows nothing.
    EXPECT_TRUE(m_router.Execute(NvCmd::SplitWindow));
    EXPECT_EQ(m_env.m_bSplitWindow, 0);
    EXPECT_EQ(m_doc->m_panes.m_pPaneImage[1], nullptr);

    // Interactive Mode on: lower panel shown with the interactive panel.
    m_doc->m_bHideLowerPanel = 1;
    m_doc->m_nLowerPanel = NV_PANEL_INFO;
    EXPECT_TRUE(m_router.Execute(NvCmd::InteractiveMode));
    EXPECT_EQ(m_doc->m_bInteractive, 1);
    EXPECT_EQ(m_ui.primaryChecks[NvCmd::InteractiveMode], 1);
    EXPECT_EQ(m_doc->m_bHideLowerPanel, 0);
    EXPECT_EQ(m_doc->m_nLowerPanel, NV_PANEL_INTERACTIVE);
    EXPECT_TRUE(m_ui.toolbarShown.at(NvCmd::Preview));
    // Off: the parameter summary (the information panel was not shown).
    EXPECT_TRUE(m_router.Execute(NvCmd::InteractiveModeMenu));
    EXPECT_EQ(m_doc->m_bInteractive, 0);
    EXPECT_EQ(m_doc->m_nLowerPanel, NV_PANEL_SUMMARY);
    // From the information panel, off keeps the information panel.
    m_router.Execute(NvCmd::InteractiveMode);
    m_doc->m_nLowerPanel = NV_PANEL_INFO;
    m_router.Execute(NvCmd::InteractiveMode);
    EXPECT_EQ(m_doc->m_nLowerPanel, NV_PANEL_INFO);

    // In print preview neither runs.
    m_ui.inPreview = true;
    EXPECT_FALSE(m_router.Execute(NvCmd::SplitWindow));
    EXPECT_FALSE(m_router.Execute(NvCmd::InteractiveMode));
    EXPECT_EQ(m_doc->m_bSplitWindow, 0);
    EXPECT_EQ(m_doc->m_bInteractive, 0);
}

TEST_F(Commands, LowerPanelAndZoomToFit)
{
    OpenImage();
    m_ui.hasSessionWindow = true;
    m_ui.clientWidth = 600;
    m_ui.clientHeight = 700;
    m_doc->m_nLowerPanel = NV_PANEL_SUMMARY;
    m_doc->m_bHideLowerPanel = 0;
    EXPECT_TRUE(m_router.Execute(NvCmd::HideLowerPanelButton));
    EXPECT_EQ(m_doc->m_bHideLowerPanel, 1);
    EXPECT_EQ(m_ui.row, 695);
    EXPECT_EQ(m_doc->m_panes.m_rcFit[0].bottom - m_doc->m_panes.m_rcFit[0].top, 400);    // 600 x 695 pane: fitted 600 x 400
    EXPECT_EQ(State(NvCmd::HideLowerPanel), "C");
    EXPECT_TRUE(m_router.Execute(NvCmd::HideLowerPanel));
    EXPECT_EQ(m_doc->m_bHideLowerPanel, 0);
    EXPECT_EQ(m_ui.row, 700 - 209);

    EXPECT_TRUE(m_router.Execute(NvCmd::ImageInfo));
    EXPECT_EQ(m_doc->m_nLowerPanel, NV_PANEL_INFO);
    EXPECT_TRUE(m_router.Execute(NvCmd::ParameterInfo));
    EXPECT_EQ(m_doc->m_nLowerPanel, NV_PANEL_SUMMARY);

    m_doc->m_panes.m_rcZoom[0] = CNvRect{-50, -50, 900, 900};
    EXPECT_TRUE(m_router.Execute(NvCmd::ZoomToFit));
    EXPECT_EQ(m_doc->m_panes.m_rcZoom[0], m_doc->m_panes.m_rcFit[0]);
}

TEST_F(Commands, OptionsGoThroughTheInteractivePanelWhenItIsOpen)
{
    const struct {
        int id;
        int CNVDoc::*option;
        int panelCommand;
    } toggles[] = {
        {NvCmd::AutoPreview, &CNVDoc::m_bAutoPreview, NvCmd::PanelAutoPreview},
        {NvCmd::ShowProgressBar, &CNVDoc::m_bShowProgress, NvCmd::PanelShowProgress},
    };
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.id);
        for (bool panel : {false, true}) {
            m_ui.hasPanel = panel;
            m_ui.panelCommands.clear();
            const int before = (*m_doc).*t.option;
            ASSERT_TRUE(m_router.Execute(t.id));
            EXPECT_EQ((*m_doc).*t.option, !before);
            EXPECT_EQ(State(t.id), before ? "c" : "C");
            EXPECT_EQ(m_ui.panelCommands, panel ? std::vector<int>{t.panelCommand} : std::vector<int>{});
        }
    }

    m_ui.hasPanel = false;
    m_router.Execute(NvCmd::MaximizeSpeed);
    EXPECT_EQ(m_doc->m_bMaximizePower, 0);
    EXPECT_TRUE(m_ui.panelChecks.empty());
    m_ui.hasPanel = true;
    m_router.Execute(NvCmd::MaximizePower);
    EXPECT_EQ(m_doc->m_bMaximizePower, 1);
    EXPECT_EQ(m_ui.panelChecks, (std::map<int, int>{{1023, 1}, {1024, 0}}));
    m_router.Execute(NvCmd::MaximizeSpeed);
    EXPECT_EQ(m_ui.panelChecks, (std::map<int, int>{{1023, 0}, {1024, 1}}));
    EXPECT_EQ(State(NvCmd::MaximizePower), "c");
    EXPECT_EQ(State(NvCmd::MaximizeSpeed), "C");

    m_router.Execute(NvCmd::SaveImageWithSession);
    EXPECT_EQ(m_doc->m_bSaveImageWithSession, 1);
}

TEST_F(Commands, CommentsPrintingAndImport)
{
    // Comments: Cancel keeps the text, OK takes the edit.
    m_doc->m_strComments = "first\r\nline";
    m_router.Execute(NvCmd::EngraversComments);
    EXPECT_EQ(m_ui.commentsShown, std::vector<std::string>{"first\r\nline"});
    EXPECT_EQ(m_doc->m_strComments, "first\r\nline");
    m_ui.commentsAnswer = std::make_unique<std::string>("edited \xE9");
    m_router.Execute(NvCmd::EngraversComments);
    EXPECT_EQ(m_doc->m_strComments, "edited \xE9");

    // Printing goes to the first pane's view; the direct command without
    // the print dialog.
    m_router.Execute(NvCmd::FilePrint);
    m_router.Execute(NvCmd::FilePrintDirect);
    m_router.Execute(NvCmd::FilePrintPreview);
    m_router.Execute(NvCmd::DisplayInfo);
    EXPECT_EQ(m_ui.prints, (std::vector<bool>{false, true}));
    EXPECT_EQ(m_ui.printPreviews, 2);

    // Import: the dialog's texts; Cancel imports nothing.
    m_doc->m_strParamPath = "earlier.nvp";
    m_router.Execute(NvCmd::ImportParameters);
    ASSERT_EQ(m_ui.prompts.size(), 1u);
    EXPECT_TRUE(m_ui.prompts[0].bOpen);
    EXPECT_EQ(m_ui.prompts[0].strTitle, "Import Parameter Set from File");
    EXPECT_EQ(m_ui.prompts[0].strFilter,
              "Norvalith Supported Files|*.prm;*.nvp|Norvalith 2.xx (*.prm)|*.prm|Norvalith 3.xx (*.nvp)|*.nvp|"
              "All Files (*.*)|*.*||");
    EXPECT_EQ(m_ui.prompts[0].flags, NvOfn::FileMustExist | NvOfn::HideReadOnly);
    EXPECT_EQ(m_doc->m_strParamPath, "earlier.nvp");
    EXPECT_TRUE(m_ui.messages.empty());
    // A chosen file that is no parameter file: its path is kept, the import
    // fails with its message.
    m_ui.promptPath = m_dir.File("nothing.nvp");
    WriteAll(m_ui.promptPath, {1, 2, 3});
    m_router.Execute(NvCmd::ImportParameters);
    EXPECT_EQ(m_doc->m_strParamPath, m_ui.promptPath);
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text, "ERROR: Importing Parameter Set Failed.");
}

TEST_F(Commands, EmailSendsTheSessionFileOrACopyOfTheSession)
{
    // No mail client: disabled, nothing sent.
    EXPECT_FALSE(m_router.Execute(NvCmd::FileSendMail));
    m_doc->OnFileSendMail();
    EXPECT_TRUE(m_ui.mailed.empty());

    // A saved, unmodified session: its own file.
    m_ui.hasMail = true;
    const std::string saved = m_dir.File("plaque.nvs");
    WriteAll(saved, {'N', 'V'});
    m_doc->SetPathName(saved, false);
    m_doc->SetModifiedFlag(false);
    EXPECT_TRUE(m_router.Execute(NvCmd::FileSendMail));
    EXPECT_EQ(m_ui.mailed, std::vector<std::string>{saved});

    GiveRunnableValues(m_doc->m_machine);

    // Modified, or never saved: a copy in this program copy's own temporary
    // folder named after the title without any folder part; the session stays as modified as it
    // was and the sets the close prompt compares with do not move.
    const struct {
        const char* title;
        const char* path;
        const char* name;
    } cases[] = {
        {"Walnut plaque", "", "Walnut plaque.nvs"},
        {"../../escape.nvs", "", "escape.nvs"},
        {"C:\\photos\\dog.jpg", "", "dog.jpg.nvs"},
        {"", "", "Session.nvs"},
        {"plaque.nvs", "plaque.nvs", "plaque.nvs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        m_ui.mailed.clear();
        m_doc->SetPathName(c.path[0] ? saved : std::string(), false);
        m_doc->SetTitle(c.title);
        m_doc->SetModifiedFlag(true);
        m_doc->m_params.m_fLaserPower = 12.0f;
        m_doc->m_strComments = c.title;
        const CParameterSet savedSet = m_doc->m_savedParams;
        ASSERT_TRUE(m_router.Execute(NvCmd::FileSendMail));
        ASSERT_EQ(m_ui.mailed.size(), 1u);
        // In the copy's own folder, which goes when the copy ends.
        EXPECT_NE(m_env.m_strTempFolder, m_env.m_strSharedTempFolder);
        EXPECT_EQ(m_ui.mailed[0], m_env.m_strTempFolder + "/" + c.name);
        ASSERT_TRUE(FileExists(m_ui.mailed[0]));
        // A whole session file of the session as it is now.
        CNVDoc copy(m_env);
        ASSERT_TRUE(copy.OnOpenDocument(m_ui.mailed[0]));
        EXPECT_EQ(copy.m_strComments, c.title);
        EXPECT_TRUE(m_doc->IsModified());
        EXPECT_TRUE(m_doc->m_savedParams == savedSet);
        EXPECT_EQ(m_doc->m_pFinalParams, nullptr);
        EXPECT_EQ(m_doc->GetPathName(), c.path[0] ? saved : std::string());
    }
}

TEST(FinalProcessRule, ResolutionWarningTable)
{
    const struct {
        float machine, image;
        bool warn;
    } cases[] = {
        {600.0f, 300.0f, false},      // a multiple
        {600.0f, 250.0f, true},
        {300.0f, 299.9f, true},       // compared as 300 and 299
        {300.0f, 300.0f, false},
        {300.0f, 600.0f, false},      // the image a multiple of the machine
        {250.0f, 600.0f, true},
        {300.9f, 300.2f, false},      // both 300
        {600.0f, 0.5f, false},        // truncates to 0: nothing to compare
        {0.0f, 300.0f, false},
        {-600.0f, 250.0f, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CNVDoc::ResolutionMismatch(c.machine, c.image), c.warn) << c.machine << " / " << c.image;
    }
    // Values beyond the integer range saturate instead of overflowing.
    EXPECT_TRUE(CNVDoc::ResolutionMismatch(1e30f, 7.0f));       // 2147483647 % 7 = 1
    EXPECT_FALSE(CNVDoc::ResolutionMismatch(std::numeric_limits<float>::quiet_NaN(), 300.0f));
}

TEST_F(Commands, ResolutionWarningQuestionAndItsCheckBox)
{
    m_doc->m_params.m_fMachineDpi = 600.0f;
    m_doc->m_params.m_fImageDpi = 250.0f;
    m_env.m_bAlertDpiMismatch = 1;

    // NO with the box ticked: the command ends, the warning stays on.
    m_ui.dontShowAnswers = {2};
    m_ui.dontShowTicked = 1;
    EXPECT_FALSE(m_doc->ConfirmResolution());
    ASSERT_EQ(m_ui.dontShowBoxes.size(), 1u);
    const CSessionDialogsUi::CDontShowBoxRequest& q = m_ui.dontShowBoxes[0];
    EXPECT_EQ(q.strTitle, "Norvalith");
    EXPECT_EQ(q.strMessage,
              "Norvalith has detected that the resolution of the Image (250 dpi) is not consistent\r\n"
              "with the resolution setting of the Engraver (600 dpi).\r\n\r\n"
              "For best results the resoution (dpi) of the Image should be either the same as the\r\n"
              "resolution (dpi) setting of the Engraver or an integer multiple of itself.  For example\r\n"
              "if you normally engrave at 250 dpi then you should set the Image resolution (dpi)\r\n"
              "to either 125, 250, 500, etc.\r\n\r\n"
              "Would you like to CONTINUE processing the image?");
    EXPECT_EQ(q.strDontShowText, "Don't show this message again.");
    EXPECT_EQ(q.strOkText, "YES");
    EXPECT_EQ(q.strCancelText, "NO");
    EXPECT_EQ(q.bShowDontShow, 1);
    EXPECT_EQ(q.bShowAlways, 0);
    EXPECT_EQ(q.bShowCancel, 1);
    EXPECT_EQ(q.bDontShow, 0);
    EXPECT_EQ(q.nWidth, 425);
    EXPECT_EQ(q.nHeight, 250);
    EXPECT_EQ(m_env.m_bAlertDpiMismatch, 1);

    // YES unticked: goes on, warning on; YES ticked: goes on, warning off,
    // and no more questions.
    m_ui.dontShowAnswers = {1};
    m_ui.dontShowTicked = 0;
    EXPECT_TRUE(m_doc->ConfirmResolution());
    EXPECT_EQ(m_env.m_bAlertDpiMismatch, 1);
    m_ui.dontShowAnswers = {1};
    m_ui.dontShowTicked = 1;
    EXPECT_TRUE(m_doc->ConfirmResolution());
    EXPECT_EQ(m_env.m_bAlertDpiMismatch, 0);
    EXPECT_TRUE(m_doc->ConfirmResolution());
    EXPECT_EQ(m_ui.dontShowBoxes.size(), 3u);

    // Matching resolutions ask nothing.
    m_env.m_bAlertDpiMismatch = 1;
    m_doc->m_params.m_fImageDpi = 300.0f;
    EXPECT_TRUE(m_doc->ConfirmResolution());
    EXPECT_EQ(m_ui.dontShowBoxes.size(), 3u);
}

TEST_F(Commands, MachineMaterialAndExportCommandsReachTheirDialogs)
{
    EXPECT_TRUE(m_router.Execute(NvCmd::SelectMachine));
    EXPECT_EQ(m_ui.machineCalls.size(), 1u);
    EXPECT_TRUE(m_router.Execute(NvCmd::SelectMaterial));
    EXPECT_EQ(m_ui.materialCalls.size(), 1u);
    EXPECT_TRUE(m_router.Execute(NvCmd::ExportParameters));
    ASSERT_EQ(m_ui.prompts.size(), 1u);
    EXPECT_FALSE(m_ui.prompts[0].bOpen);
}
