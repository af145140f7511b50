// The Final Process command: the resolution warning in front of it, the
// job with the session's files and texts, the session after success (saved
// set, estimate, panes on the results) and after a cancel (no result left
// on disk or in memory), and Process Image.
#include "SessionFixtures.h"

#include "CCommandRouter.h"
#include "CMaterial.h"
#include "CNVDocCommands.h"
#include "CView.h"
#include "NvPathHelpers.h"

#include <cstring>

namespace {

// A 90 x 60 photograph in the session's original (32-bit) and grayscale
// (8-bit) files, fitted into a 60 x 40 first pane that shows the original;
// the Cherry material's set with the screen, the threshold and the burn
// simulation on.
class FinalProcess : public SessionTest {
protected:
    FinalProcess()
    {
        m_env.m_strMaterialFolder = kProgram + "Material";
        m_env.m_strPatternPath = kProgram + "Material/FR1000.bmp";
        m_doc->m_material = CMaterial(kProgram + "nv.mtl");
        EXPECT_TRUE(m_doc->m_material.LoadByName("Cherry", 1));
        EXPECT_TRUE(m_doc->m_params.FromBase64(m_doc->m_material.m_strData));
        CParameterSet& p = m_doc->m_params;
        p.m_nBlack = 10;
        p.m_nMid = 128;
        p.m_nWhite = 240;
        p.m_bGrayAdjust = 1;
        p.m_bEnhanceEdges = 0;
        p.m_bApplyScreen = 1;
        p.m_bApplyThreshold = 1;
        p.m_bSimulation = 1;
        p.m_fMachineDpi = 600.0f;
        p.m_fImageDpi = 300.0f;
        m_doc->m_machine.m_fMaxSpeed = 20.0f;
        m_doc->m_machine.m_fTurnTime = 0.1f;

        CBmpFileImage original(m_doc->GetTempFilePath(TEMP_ORIGINAL));
        CBmpFileImage gray(m_doc->GetTempFilePath(TEMP_GRAY));
        EXPECT_TRUE(original.InitHeaderWithBlock(90, 60, 32, 300));
        EXPECT_TRUE(gray.InitGray8(90, 60, 300));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 90; ++x) {
                const auto v = static_cast<std::uint8_t>((x * 3 + y * 2) % 256);
                gray.BlockRow(y)[x] = v;
                for (int b = 0; b < 4; ++b) original.BlockRow(y)[x * 4 + b] = v;
            }
        EXPECT_TRUE(original.SaveFromMemory());
        EXPECT_TRUE(gray.SaveFromMemory());
        m_doc->m_nWidth = 90;
        m_doc->m_nHeight = 60;
        m_doc->m_panes.m_rcPane[0] = CNvRect{0, 0, 60, 40};
        m_doc->m_panes.m_rcPane[1] = CNvRect{0, 0, 60, 40};
        MakeSessionImage(m_doc->m_images[NV_IMAGE_ORIGINAL], 60, 40);
        MakeSessionImage(m_doc->m_images[NV_IMAGE_GRAY], 60, 40);
        m_doc->m_panes.m_nPaneKind[0] = NV_IMAGE_GRAY;
        m_doc->SetPaneImageToKind(0);
        m_doc->AddImagePane(&m_first);
        m_doc->AddImagePane(&m_second);
        m_doc->FitImageToPane(0, false);
        m_router.SetRoute(CCommandRoute{&m_first, m_doc.get(), nullptr, nullptr});
    }

    bool Exists(int kind) const { return FileExists(m_doc->GetTempFilePath(kind)); }

    CView m_first, m_second;
    CCommandRouter m_router;
};

}  // namespace

TEST_F(FinalProcess, SuccessLeavesTheResultsTheSavedSetAndTheEstimate)
{
    // A stale work file of an earlier run goes before the job starts.
    WriteAll(m_doc->GetTempFilePath(TEMP_WORK3), {1, 2, 3});
    m_doc->m_savedParams.m_nThreshold = m_doc->m_params.m_nThreshold + 1;
    m_doc->m_dHorzSeconds = -1.0;
    m_env.m_bAlertDpiMismatch = 1;

    ASSERT_TRUE(m_router.Execute(NvCmd::FinalProcess));
    EXPECT_TRUE(m_ui.dontShowBoxes.empty());          // 600 is a multiple of 300
    ASSERT_EQ(m_ui.jobCalls.size(), 1u);
    EXPECT_EQ(m_ui.jobCalls[0].caption, "Processing Image...");
    EXPECT_EQ(m_ui.jobCalls[0].message, "Processing....Please Wait");
    EXPECT_EQ(m_ui.jobCalls[0].confirmCaption, "Aborting Job...");
    EXPECT_EQ(m_ui.jobCalls[0].confirmText, "Are you sure you would want to ABORT this job?");
    EXPECT_EQ(m_ui.jobCalls[0].cancellingCaption, "Cancelling Job...Please Wait");

    for (int kind : {TEMP_GRAY, TEMP_ORIGINAL, TEMP_ENGRAVED, TEMP_ENGRAVED8, TEMP_SIMULATED})
        EXPECT_TRUE(Exists(kind)) << kind;
    EXPECT_FALSE(Exists(TEMP_WORK3));
    bool ok = false;
    CBmpFileImage engraved(m_doc->GetTempFilePath(TEMP_ENGRAVED), ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(engraved.BitsPerPixel(), 1);
    EXPECT_EQ(engraved.Width(), 90);

    EXPECT_TRUE(m_doc->m_savedParams == m_doc->m_params);
    EXPECT_EQ(m_doc->m_bFinalDone, 1);
    EXPECT_GE(m_doc->m_dHorzSeconds, 0.0);            // the estimate ran on the 8-bit result
    // The first pane (not split) moved from the grayscale to the simulated
    // image, loaded from its file at the fitted size.
    EXPECT_EQ(m_doc->m_panes.m_nPaneKind[0], NV_IMAGE_SIMULATED);
    EXPECT_EQ(m_doc->m_panes.m_pPaneImage[0], &m_doc->m_images[NV_IMAGE_SIMULATED]);
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_SIMULATED].Width(), 60);
    EXPECT_EQ(m_doc->m_images[NV_IMAGE_ENGRAVED].Height(), 40);
    EXPECT_EQ(m_ui.invalidated.back(), 0);
}

TEST_F(FinalProcess, TheMainPaneIsTheSecondWhenSplit)
{
    const struct {
        const char* what;
        int simulation;
        int firstKind, secondKind;
        int firstAfter, secondAfter;
    } cases[] = {
        {"split, grayscale in the second pane", 1, NV_IMAGE_ORIGINAL, NV_IMAGE_GRAY, NV_IMAGE_ORIGINAL,
         NV_IMAGE_SIMULATED},
        {"without simulation the engravable image", 0, NV_IMAGE_ORIGINAL, NV_IMAGE_ORIGINAL, NV_IMAGE_ORIGINAL,
         NV_IMAGE_ENGRAVED},
        {"a pane on a result keeps it", 1, NV_IMAGE_GRAY, NV_IMAGE_ENGRAVED, NV_IMAGE_GRAY, NV_IMAGE_ENGRAVED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc->m_images[NV_IMAGE_SIMULATED].Clear();
        m_doc->m_images[NV_IMAGE_ENGRAVED].Clear();
        m_doc->m_params.m_bSimulation = c.simulation;
        m_doc->m_bSplitWindow = 1;
        m_doc->m_panes.m_nPaneKind[0] = c.firstKind;
        m_doc->m_panes.m_nPaneKind[1] = c.secondKind;
        m_doc->SetPaneImageToKind(0);
        m_doc->SetPaneImageToKind(1);
        m_doc->OnFinalProcess();
        EXPECT_EQ(m_doc->m_panes.m_nPaneKind[0], c.firstAfter);
        EXPECT_EQ(m_doc->m_panes.m_nPaneKind[1], c.secondAfter);
        EXPECT_EQ(m_doc->m_panes.m_pPaneImage[1], &m_doc->m_images[c.secondAfter]);
    }
}

TEST_F(FinalProcess, CancelLeavesNoResultOnDiskOrInMemory)
{
    for (auto mode : {CFakeSessionUi::JobCancelledAtEnd, CFakeSessionUi::JobNotRun}) {
        SCOPED_TRACE(mode);
        // An earlier result shown in the first pane.
        MakeSessionImage(m_doc->m_images[NV_IMAGE_SIMULATED], 60, 40);
        MakeSessionImage(m_doc->m_images[NV_IMAGE_ENGRAVED], 60, 40);
        WriteAll(m_doc->GetTempFilePath(TEMP_SIMULATED), {1});
        m_doc->m_panes.m_nPaneKind[0] = NV_IMAGE_SIMULATED;
        m_doc->SetPaneImageToKind(0);
        m_doc->m_bFinalDone = 0;
        const CParameterSet saved = m_doc->m_savedParams;
        m_doc->m_params.m_nThreshold = 77;
        m_ui.jobMode = mode;

        m_doc->OnFinalProcess();
        for (int kind : {TEMP_ENGRAVED, TEMP_ENGRAVED8, TEMP_SIMULATED, TEMP_WORK1, TEMP_WORK2, TEMP_WORK3})
            EXPECT_FALSE(Exists(kind)) << kind;
        EXPECT_TRUE(Exists(TEMP_GRAY));
        EXPECT_TRUE(Exists(TEMP_ORIGINAL));
        EXPECT_EQ(m_doc->m_panes.m_nPaneKind[0], NV_IMAGE_GRAY);
        EXPECT_EQ(m_doc->m_panes.m_pPaneImage[0], &m_doc->m_images[NV_IMAGE_GRAY]);
        EXPECT_TRUE(m_doc->m_images[NV_IMAGE_SIMULATED].IsEmpty());
        EXPECT_TRUE(m_doc->m_images[NV_IMAGE_ENGRAVED].IsEmpty());
        EXPECT_EQ(m_doc->m_bFinalDone, 0);
        EXPECT_TRUE(m_doc->m_savedParams == saved);
    }
}

TEST_F(FinalProcess, AnsweringNoToTheResolutionWarningChangesNothing)
{
    m_doc->m_params.m_fImageDpi = 250.0f;
    m_env.m_bAlertDpiMismatch = 1;
    WriteAll(m_doc->GetTempFilePath(TEMP_WORK3), {1, 2, 3});
    m_ui.dontShowAnswers = {2};
    m_ui.dontShowTicked = 1;
    m_doc->OnFinalProcess();
    ASSERT_EQ(m_ui.dontShowBoxes.size(), 1u);
    EXPECT_NE(m_ui.dontShowBoxes[0].strMessage.find("(250 dpi)"), std::string::npos);
    EXPECT_TRUE(m_ui.jobCalls.empty());
    EXPECT_TRUE(Exists(TEMP_WORK3));
    EXPECT_EQ(m_env.m_bAlertDpiMismatch, 1);

    // YES goes on.
    m_ui.dontShowAnswers = {1};
    m_ui.dontShowTicked = 0;
    m_doc->OnFinalProcess();
    EXPECT_EQ(m_ui.jobCalls.size(), 1u);
    EXPECT_EQ(m_doc->m_bFinalDone, 1);
}

TEST_F(FinalProcess, ProcessImageReturnsToAutoProcessMode)
{
    m_ui.hasMainWindow = true;
    m_ui.hasSessionWindow = true;
    m_ui.clientWidth = 60;
    m_ui.clientHeight = 340;
    m_doc->m_bInteractive = 1;
    m_ui.primaryChecks[NvCmd::InteractiveMode] = 1;
    m_doc->m_nLowerPanel = NV_PANEL_INTERACTIVE;
    m_doc->m_params.m_bSimulation = 0;

    ASSERT_TRUE(m_router.Execute(NvCmd::ProcessImage));
    EXPECT_EQ(m_ui.jobCalls.size(), 1u);
    EXPECT_EQ(m_doc->m_bInteractive, 0);
    EXPECT_EQ(m_ui.primaryChecks[NvCmd::InteractiveMode], 0);
    EXPECT_EQ(m_doc->m_nLowerPanel, NV_PANEL_SUMMARY);

    // From the information panel it stays there.
    m_doc->m_bInteractive = 1;
    m_ui.primaryChecks[NvCmd::InteractiveMode] = 1;
    m_doc->m_nLowerPanel = NV_PANEL_INFO;
    m_ui.switchedPanels.clear();
    m_doc->OnProcessImage();
    EXPECT_EQ(m_doc->m_nLowerPanel, NV_PANEL_INFO);
    EXPECT_TRUE(m_ui.switchedPanels.empty());
}

TEST_F(FinalProcess, AFailedRunIsReportedAndLeavesNoResult)
{
    // The grayscale temporary file the job starts from is gone.
    std::filesystem::remove(m_doc->GetTempFilePath(TEMP_GRAY));
    m_ui.messages.clear();
    m_doc->OnFinalProcess();
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_NE(m_ui.messages[0].text.find("Final Process failed"), std::string::npos);
    EXPECT_EQ(m_doc->m_bFinalDone, 0);
    for (int kind : {TEMP_ENGRAVED, TEMP_ENGRAVED8, TEMP_SIMULATED}) EXPECT_FALSE(Exists(kind)) << kind;
}

// In Interactive Mode the panes show what the Final Process wrote, read
// from its files fitted to the pane, as without Interactive Mode: no
// preview of the region is run over them (here a preview would be
// mirrored, the files never are).
TEST_F(FinalProcess, InInteractiveModeThePanesShowTheWrittenResults)
{
    m_doc->m_bInteractive = 1;
    m_doc->m_bShowMirror = 1;
    m_doc->m_params.m_bMirror = 1;
    m_doc->FitImageToPane(0, false);
    ASSERT_FALSE(m_doc->m_images[NV_IMAGE_RESAMPLED].IsEmpty());
    m_env.m_bAlertDpiMismatch = 0;
    ASSERT_TRUE(m_router.Execute(NvCmd::FinalProcess));
    ASSERT_EQ(m_doc->m_bFinalDone, 1);
    for (const auto& [kind, file] : {std::pair{NV_IMAGE_SIMULATED, TEMP_SIMULATED}, std::pair{NV_IMAGE_ENGRAVED, TEMP_ENGRAVED8}}) {
        SCOPED_TRACE(kind);
        CDibImage written;
        ASSERT_TRUE(written.OpenBmpFile(m_doc->GetTempFilePath(file)));
        ASSERT_TRUE(written.LoadRegion(0, 0, 90, 60, 60, 40, false));
        const CDibImage& shown = m_doc->m_images[kind];
        ASSERT_EQ(shown.Width(), 60);
        ASSERT_EQ(shown.ImageBytes(), written.ImageBytes());
        EXPECT_EQ(0, std::memcmp(shown.m_pBits, written.m_pBits, shown.ImageBytes()));
    }
    // The working region stays for the next preview.
    EXPECT_FALSE(m_doc->m_images[NV_IMAGE_RESAMPLED].IsEmpty());
    EXPECT_EQ(m_doc->m_panes.m_nPaneKind[0], NV_IMAGE_SIMULATED);
}
