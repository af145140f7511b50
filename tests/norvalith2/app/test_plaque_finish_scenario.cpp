// One whole run of norvalith2, offscreen: the program starts, the splash
// leads to the input window, a sample photograph is opened on cherry, the
// interactive process window previews it and proceeds, the results window
// processes it and opens the plaque window, a caption goes on
// the plaque, the engraved plaque is saved, and the program exits. A second
// start finds the state the first one left.
#include "CCommonDialog.h"
#include "CFrmEngrave.h"
#include "CFrmImage.h"
#include "CFrmPlaque.h"
#include "CFrmProcess.h"
#include "CFrmSelect.h"
#include "CMsgBoxScript.h"
#include "CPictureBox.h"
#include "CSSCommand.h"
#include "FormsTextRules.h"
#include "NvBytes.h"
#include "PlaqueCaptions.h"
#include "PlaqueComposeParts.h"
#include "PlaqueFonts.h"
#include "ShellTestSupport.h"
#include "StartUp.h"

#include <QListWidget>
#include <QTest>

#include <deque>
#include <filesystem>

namespace fs = std::filesystem;
using namespace shelltest;

namespace {

class PlaqueScenario : public CShellTest {
public:
    void SetUp() override
    {
        CShellTest::SetUp();
        m_previousBackend = CCommonDialog::SetFileBackend([this](const CFileDialogRequest& r, QWidget*) {
            requests.push_back(r);
            if (answers.empty()) return std::optional<CFileDialogAnswer>();
            CFileDialogAnswer a {answers.front(), r.filterIndex};
            answers.pop_front();
            return std::optional<CFileDialogAnswer>(a);
        });
        m_previousFonts = plaque::SetFontSource([] { return std::vector<std::string> {"Sans Serif", "Serif"}; });
        m_previousBeep = SetBeepHook([] {});
    }

    void TearDown() override
    {
        SetBeepHook(std::move(m_previousBeep));
        plaque::SetFontSource(std::move(m_previousFonts));
        CCommonDialog::SetFileBackend(std::move(m_previousBackend));
        CShellTest::TearDown();
    }

    // The start-up and a click on the splash: the input window.
    CFrmImage* Start()
    {
        if (!StartProgram()) return nullptr;
        auto* splash = qobject_cast<CFrmSelect*>(FindForm("frmSelect"));
        if (!splash) return nullptr;
        QTest::mouseClick(&splash->Surface(), Qt::LeftButton, {}, QPoint(400, 300));
        RunDeferredDeletes();
        return qobject_cast<CFrmImage*>(FindForm("frmImage"));
    }

    static int ListRowOf(const char* text)
    {
        const auto& list = Program().MaterialList;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (TrimBlanks(list[i].Text) == text) return static_cast<int>(i);
        return -1;
    }

    std::deque<std::string> answers;
    std::vector<CFileDialogRequest> requests;

private:
    CCommonDialog::FileBackend m_previousBackend;
    plaque::FontSource m_previousFonts;
    BeepHook m_previousBeep;
};

}  // namespace

TEST_F(PlaqueScenario, StartProcessPlaqueSaveExitAndStartAgain)
{
    SaveStateWithMachine();
    CProgram* p = &Program();
    p->Session.MinimizeMessages = 0;
    CMsgBoxScript boxes;

    // Start, open a sample photograph, cherry, process.
    QPointer<CFrmImage> input = Start();
    ASSERT_TRUE(input);
    p->Session.SimulationOption = -1;
    const std::string photo = kProgramDir + "SAMPLES/STILLIFE.BMP";
    answers.push_back(photo);
    input->OpenImageCommand();
    ASSERT_NE(p->InputSlot, 0);
    input->SelectMaterialCommand();
    input->Ctl<QListWidget>("lstMaterial")->setCurrentRow(ListRowOf("Cherry"));
    input->MaterialOk();
    input->InteractiveProcessCommand();
    RunDeferredDeletes();
    // The interactive process window previews the photograph; Proceed
    // hands its parameters to the results window's full run.
    auto* process = qobject_cast<CFrmProcess*>(FindForm("frmProcess"));
    ASSERT_TRUE(process);
    ASSERT_FALSE(process->StartingUp());
    process->Proceed();
    RunDeferredDeletes();
    EXPECT_EQ(FindForm("frmProcess"), nullptr);

    // The results, then the plaque window with a caption.
    auto* results = qobject_cast<CFrmEngrave*>(FindForm("frmEngrave"));
    ASSERT_TRUE(results);
    ASSERT_TRUE(p->Engine && p->Engine->Results.Completed);
    results->PlaqueCommand();
    RunDeferredDeletes();
    QPointer<CFrmPlaque> plaqueWindow = qobject_cast<CFrmPlaque*>(FindForm("frmPlaque"));
    ASSERT_TRUE(plaqueWindow);
    CPlaqueCaptions* captions = PlaqueCaptionsOf(*plaqueWindow);
    ASSERT_TRUE(captions);
    PlaqueCaption caption;
    caption.Text = QStringLiteral("STILL LIFE");
    caption.FontName = QStringLiteral("Sans Serif");
    caption.Bold = true;
    caption.FontSize = 18;
    caption.ColourChoice = 1;
    caption.Left = 60;
    caption.Top = 330;
    captions->Insert(caption);

    // Finished, then Save Engraved.
    plaqueWindow->Ctl<CSSCommand>("cmdFinished")->SetValue(true);
    fs::create_directories(data.File("plaques"));
    const std::string saved = data.File("plaques/still life.bmp");
    answers.push_back(saved);
    plaqueWindow->Ctl<CSSCommand>("cmdSaveBin")->SetValue(true);
    const std::vector<std::uint8_t> b = ReadAll(saved);
    ASSERT_EQ(b.size(), 62u + 60 * 360);          // 480 pixels: 60 bytes a row
    EXPECT_EQ(nv::GetU16(b.data() + 28), 1u);
    EXPECT_EQ(nv::GetI32(b.data() + 18), 480);
    EXPECT_EQ(p->Engine->Results.EngravedState, 2);
    EXPECT_EQ(p->Engine->Results.EngravedName, saved);
    EXPECT_EQ(p->Session.ImageFolder, data.File("plaques/"));
    const nv2::ParameterRecord params = p->Session.CurrentParams;
    const std::string material = p->Session.CurrentMaterial.MaterialName.Trimmed();

    // Exit: an unsaved simulation is asked about (No), the saved engraved
    // plaque is not; then the program ends.
    ASSERT_EQ(p->Engine->Results.SimState, 1);
    boxes.Answer(IDNO);
    const std::size_t asked = boxes.Calls().size();
    plaqueWindow->ExitCommand();
    RunDeferredDeletes();
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(boxes.Calls().size(), asked + 1);
    EXPECT_EQ(boxes.Calls().back().caption, "Simulation Image NOT saved");
    for (const auto& e : fs::directory_iterator(p->Folders.TempFolder())) {
        const std::string name = e.path().filename().string();      // no stage or work file is left
        EXPECT_NE(name.rfind("TMP___", 0), 0u) << name;
        EXPECT_NE(name.rfind("CTMP", 0), 0u) << name;
    }
    EXPECT_TRUE(CForm::Forms().empty());
    EXPECT_TRUE(fs::exists(DataFile("NORVALTH.INI")));

    // A second start reads the state the first left.
    p = &UseProgramFolder(kProgramDir);
    input = Start();
    ASSERT_TRUE(input);
    EXPECT_EQ(p->Session.ImageFolder, data.File("plaques/"));
    EXPECT_EQ(p->Session.CurrentMaterial.MaterialName.Trimmed(), material);
    nv2::ParameterRecord expected = params;
    expected.Levels = p->Session.CurrentParams.Levels;
    EXPECT_TRUE(p->Session.CurrentParams == expected);
    // The image dialog opens in the plaque's folder.
    input->OpenImageCommand();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests.back().initDir, data.File("plaques/"));
}
