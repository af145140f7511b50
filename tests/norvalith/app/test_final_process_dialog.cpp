#include "CBmpFileImage.h"
#include "CDlgWorkerWithProgress.h"
#include "CMaterial.h"
#include "NvMessageBox.h"
#include "NvTestSupport.h"

#include <QApplication>
#include <QProgressBar>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kProgram = std::string(NV_TEST_SOURCE_DIR) + "/data/program/";
const char* const kNames[CFinalProcessJob::kFileCount] = {"__G.3.tmp", "__1.3.tmp", "__2.3.tmp", "__3.3.tmp",
                                                           "__E.3.tmp", "__E8.3.tmp", "__S.3.tmp"};

// The job's inputs over a small grey photograph in dir, every stage on.
struct CJobInputs {
    CParameterSet params;

    void Fill(CFinalProcessJob& job, CTempDir& dir)
    {
        CBmpFileImage photo(dir.File(kNames[0]));
        ASSERT_TRUE(photo.InitGray8(96, 64, 300));
        for (int r = 0; r < 64; ++r)
            for (int x = 0; x < 96; ++x) photo.BlockRow(r)[x] = static_cast<std::uint8_t>((x * 5 + r * 3) % 256);
        ASSERT_TRUE(photo.SaveFromMemory());
        CMaterial material(kProgram + "nv.mtl");
        ASSERT_TRUE(material.LoadByName("Cherry", 1));
        ASSERT_TRUE(params.FromBase64(material.m_strData));
        params.m_nBlack = 10;
        params.m_nMid = 128;
        params.m_nWhite = 240;
        params.m_nExtent = 3;
        params.m_nStrength = 20;
        params.m_bGrayAdjust = params.m_bEnhanceEdges = params.m_bApplyScreen = params.m_bApplyThreshold = 1;
        params.m_bSimulation = 1;
        CFinalProcessJob::CInput input;
        input.params = params;
        input.strTexturePath = kProgram + "Material/Cherry.bmp";
        input.strPatternPath = kProgram + "Material/FR1000.bmp";
        for (int i = 0; i < CFinalProcessJob::kFileCount; ++i) input.astrFiles[i] = dir.File(kNames[i]);
        ASSERT_TRUE(job.SetInput(input));
    }
};

// Asks for the cancel from its own first step, so the question always
// meets a running job.
class CCancellingJob : public CFinalProcessJob {
public:
    ~CCancellingJob() override { Wait(); }
    int Run() override
    {
        RequestCancel(1);
        return CFinalProcessJob::Run();
    }
};

}  // namespace

// The dialog runs its own Final Process job on its worker and ends with
// IDOK once every result file is written.
TEST(FinalProcessDialog, RunsTheJobToTheEnd)
{
    CTempDir dir;
    CDlgWorkerWithProgress dlg;
    CJobInputs inputs;
    inputs.Fill(dlg.m_job, dir);
    dlg.m_strCaption = "Processing Image...";
    CScopedMessageBoxHandler noBoxes([](const std::string&, const std::string&, unsigned) {
        ADD_FAILURE() << "no question expected";
        return IDNO;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.m_job.IsRunning());
    for (int i : {CFinalProcessJob::kFileEngraved, CFinalProcessJob::kFileEngraved8, CFinalProcessJob::kFileSimulated}) {
        bool ok = false;
        CBmpFileImage file(dir.File(kNames[i]), ok);
        EXPECT_TRUE(ok) << kNames[i];
    }
    EXPECT_EQ(dlg.m_ctrlProgress->maximum(), 1000);
}

// Yes to the question stops the real job: the dialog ends with IDCANCEL
// under the cancelling caption, and the question came on the GUI thread.
TEST(FinalProcessDialog, EndsWithCancelAfterYes)
{
    CTempDir dir;
    CCancellingJob job;
    CJobInputs inputs;
    inputs.Fill(job, dir);
    job.m_strConfirmCaption = "Aborting Job...";
    job.m_strConfirmText = "Are you sure you would want to ABORT this job?";
    job.m_strCancellingCaption = "Cancelling Job...Please Wait";
    CDlgWorkerWithProgress dlg;
    dlg.SetJob(&job);
    dlg.m_strCaption = "Processing Image...";
    int asked = 0;
    bool onGui = false;
    CScopedMessageBoxHandler handler([&](const std::string& text, const std::string& caption, unsigned) {
        ++asked;
        onGui = QThread::currentThread() == qApp->thread();
        EXPECT_EQ(caption, "Aborting Job...");
        EXPECT_EQ(text, "Are you sure you would want to ABORT this job?");
        return IDYES;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(onGui);
    EXPECT_TRUE(job.IsCancelled());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Cancelling Job...Please Wait"));
    // Confirmed during the tone curve: the run stops before the unsharp
    // mask and writes no result files.
    EXPECT_FALSE(std::filesystem::exists(dir.File(kNames[CFinalProcessJob::kFileEngraved])));
    EXPECT_FALSE(std::filesystem::exists(dir.File(kNames[CFinalProcessJob::kFileSimulated])));
    dlg.SetJob(nullptr);
    EXPECT_EQ(&dlg.GetJob(), &dlg.m_job);
}
