// File > Export > G-code and the engraving time of a GRBL laser: the
// session's engraved image, machine, parameter set and names reach the
// G-code writer and its time model; the command waits for a Final Process;
// a failure or a cancel leaves no file and says why. (The G-code itself is
// judged in tests/norvalith/engine/gcode.)
#include "SessionFixtures.h"

#include "CCommandRouter.h"
#include "CMaterial.h"
#include "CView.h"
#include "NvGcodeExport.h"
#include "NvdgGrblRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace {

// A 90 x 60 photograph's grayscale file, not symmetric, at 300 dpi; the
// Cherry material's set with the screen and the threshold; a machine that
// is not driven over GRBL.
class GcodeSession : public SessionTest {
protected:
    GcodeSession()
    {
        m_env.m_strMaterialFolder = kProgram + "Material";
        m_env.m_strPatternPath = kProgram + "Material/FR1000.bmp";
        m_env.m_bAlertDpiMismatch = 0;
        m_doc->m_material = CMaterial(kProgram + "nv.mtl");
        EXPECT_TRUE(m_doc->m_material.LoadByName("Cherry", 1));
        EXPECT_TRUE(m_doc->m_params.FromBase64(m_doc->m_material.m_strData));
        CParameterSet& p = m_doc->m_params;
        p.m_nBlack = 10;
        p.m_nMid = 128;
        p.m_nWhite = 240;
        p.m_bApplyScreen = 1;
        p.m_bApplyThreshold = 1;
        p.m_fMachineDpi = 300.0f;
        p.m_fImageDpi = 300.0f;
        p.m_fPowerPercent = 60.0f;
        p.m_fSpeedPercent = 50.0f;
        p.m_bMirror = 0;
        CMachine& m = m_doc->m_machine;
        m.m_strMake = "Arcwright";
        m.m_strModel = "Bench";
        m.m_fMaxSpeed = 20.0f;
        m.m_fTurnTime = 0.1f;
        m.m_nDpi = 300;
        m_doc->m_strImagePath = m_dir.File("dog.png");

        CBmpFileImage gray(m_doc->GetTempFilePath(TEMP_GRAY));
        EXPECT_TRUE(gray.InitGray8(90, 60, 300));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 90; ++x) gray.BlockRow(y)[x] = static_cast<std::uint8_t>((x * 5 + y * y) % 256);
        EXPECT_TRUE(gray.SaveFromMemory());
        m_doc->m_nWidth = 90;
        m_doc->m_nHeight = 60;
        m_doc->m_nDpiX = m_doc->m_nDpiY = 300;
        m_doc->m_panes.m_rcPane[0] = CNvRect{0, 0, 60, 40};
        MakeSessionImage(m_doc->m_images[NV_IMAGE_ORIGINAL], 60, 40);
        MakeSessionImage(m_doc->m_images[NV_IMAGE_GRAY], 60, 40);
        m_doc->m_panes.m_nPaneKind[0] = NV_IMAGE_GRAY;
        m_doc->SetPaneImageToKind(0);
        m_doc->AddImagePane(&m_pane);
        m_router.SetRoute(CCommandRoute{&m_pane, m_doc.get(), nullptr, nullptr});
    }

    void RunFinalProcess()
    {
        m_doc->OnFinalProcess();
        ASSERT_EQ(m_doc->m_bFinalDone, 1);
    }

    // What the G-code writer makes of the session as the test knows it.
    std::vector<std::uint8_t> ExpectedGcode(bool mirrored)
    {
        CGcodeJob job(m_doc->GetTempFilePath(TEMP_ENGRAVED), m_doc->m_machine, m_doc->m_params);
        job.strSession = "dog.png";
        job.strMaterial = "Cherry";
        job.bMirrorHorizontal = mirrored;
        CNoGcodeProgress quiet;
        CGcodeResult result;
        const std::string path = m_dir.File("expected.gcode");
        EXPECT_TRUE(NvWriteGcode(job, path, quiet, result)) << result.strWhy;
        std::vector<std::uint8_t> bytes = ReadAll(path);
        std::filesystem::remove(path);
        return bytes;
    }

    double EstimatedSeconds() const
    {
        return m_doc->m_nHorzMinutes * 60.0 + m_doc->m_dHorzSeconds;
    }

    CView m_pane;
    CCommandRouter m_router;
};

// A new user's GRBL laser with the shipped databases: the machines
// database's default machine (a copy, as the user's own), the materials
// database as shipped. The machine is made a GRBL laser as the machine
// dialog gives it back (its maximum speed is its $110) and chosen for the
// session (Image › Select Machine...); each material is chosen for the
// session and the Final Process run with the photograph's levels.
class GrblNewcomer : public GcodeSession {
protected:
    GrblNewcomer()
    {
        std::filesystem::copy_file(kProgram + "nv.mch", m_dir.File("nv.mch"));
        CMachine machine(m_dir.File("nv.mch"));
        EXPECT_TRUE(machine.LoadDefaultMachine(1));
        m_doc->m_machine = machine;
        m_doc->m_material = CMaterial(kProgram + "nv.mtl");
        m_materials.clear();
        std::vector<std::string> types, names;
        m_doc->m_material.GetTypeList(types);
        for (const std::string& type : types) {
            m_doc->m_material.GetMaterialList(names, type, 1);
            m_materials.insert(m_materials.end(), names.begin(), names.end());
        }
    }

    // The machine dialog's answer: the laser's wattage, $110 (and the
    // maximum speed with it) and $120, the rest as the machine has them.
    void ChooseGrblLaser(float watts, float maxRate, float acceleration)
    {
        const CMachine& m = m_doc->m_machine;
        m_ui.machineAnswer = NVDG_RESULT_OK;
        m_ui.machineChoice = {"", m.m_strMake, m.m_strModel, m.m_strVersion, watts,
                              static_cast<float>(maxRate / CMachine::kMmPerMinPerInchPerSec), m.m_fTurnTime,
                              m.m_fSpotSize, m.m_nDpi};
        m_ui.machineEdit = [maxRate, acceleration](NVMACHINEINFO& info) {
            CGrblSettings grbl;
            grbl.m_bDriven = true;
            grbl.m_fMaxRate = maxRate;
            grbl.m_fAcceleration = acceleration;
            NvdgGrblToRecord(grbl, info);
        };
        m_doc->OnSelectMachine();
        ASSERT_TRUE(m_doc->m_machine.m_grbl.m_bDriven);
        ASSERT_EQ(m_doc->m_machine.m_fPower, watts);
    }

    // The material chosen again keeps the engraved image, whose dots its
    // power does not change: the Final Process runs once for each.
    void EngraveWith(const std::string& material)
    {
        ASSERT_TRUE(m_doc->m_material.LoadByName(material, 1)) << material;
        ASSERT_TRUE(m_doc->ApplyMaterial(true));
        CParameterSet& p = m_doc->m_params;
        p.m_nBlack = 10;
        p.m_nMid = 128;
        p.m_nWhite = 240;
        if (material != m_strEngraved) RunFinalProcess();
        m_strEngraved = material;
    }

    // The G-code of the session, written; false with the refusal.
    bool Export(CGcodeResult& result)
    {
        return m_doc->ExportGcode(m_dir.File("out.gcode"), result);
    }

    std::vector<std::string> m_materials;
    std::string m_strEngraved;
};

// A number the refusal gives after the words before it; 0 without them.
double NumberAfter(const std::string& text, const std::string& before)
{
    const std::size_t at = text.find(before);
    return at == std::string::npos ? 0.0 : std::strtod(text.c_str() + at + before.size(), nullptr);
}

}  // namespace

// At GRBL's defaults ($110=500, $120=10) with the model's 40 W, no
// material's set burns: each refusal names the wattage and $110 at which the
// set fits, and the panel's way; each of them, followed, is one change
// that reaches G-code. The laser's own values (a 5 W diode at
// $110=6000), entered as the refusal says, reach it in two at most.
TEST_F(GrblNewcomer, AtGrblsDefaultsFollowingTheRefusalReachesGcode)
{
    ASSERT_EQ(m_materials.size(), 14u);
    for (const std::string& material : m_materials) {
        SCOPED_TRACE(material);
        const auto refused = [&] {
            ChooseGrblLaser(40.0f, 500.0f, 10.0f);
            EngraveWith(material);
            CGcodeResult result;
            EXPECT_FALSE(Export(result));
            return m_doc->m_strExportError;
        };
        const std::string why = refused();
        ASSERT_EQ(why.rfind("This parameter set does not suit the machine: with the laser's 40 W and its maximum rate "
                            "($110) of 500 mm/min, the set's power of ",
                            0),
                  0u)
            << why;
        const double watts = NumberAfter(why, "The set fits a laser of at most ");
        const double rate = NumberAfter(why, "or one whose maximum rate ($110) is at least ");
        ASSERT_GT(watts, 0.0) << why;
        ASSERT_GT(rate, 500.0) << why;
        std::printf("%-26s S%-8s fits at most %5.2f W, or $110 at least %5.0f mm/min\n", material.c_str(),
                    why.substr(why.find("gives S") + 7, why.find(", below") - why.find("gives S") - 7).c_str(), watts,
                    rate);
        CGcodeResult result;

        // The wattage it names.
        ChooseGrblLaser(static_cast<float>(watts), 500.0f, 10.0f);
        EXPECT_TRUE(Export(result)) << "at " << watts << " W: " << m_doc->m_strExportError;

        // The maximum rate it names.
        refused();
        ChooseGrblLaser(40.0f, static_cast<float>(rate), 10.0f);
        EXPECT_TRUE(Export(result)) << "at $110=" << rate << ": " << m_doc->m_strExportError;

        // The panel's Power (no Speed of the panel helps: nothing is capped).
        refused();
        ASSERT_NE(why.find("Or raise Power in the Interactive Parameters Panel to 1 % or more: the engraving then "
                           "burns darker"),
                  std::string::npos)
            << why;
        m_doc->m_params.m_fPowerPercent = 1.0f;
        EXPECT_TRUE(Export(result)) << m_doc->m_strExportError;

        // The laser's own values, one by one.
        refused();
        int changes = 0;
        bool exported = false;
        for (const auto& [own, ownRate] : {std::pair{5.0f, 500.0f}, {5.0f, 6000.0f}}) {
            ChooseGrblLaser(own, ownRate, 10.0f);
            ++changes;
            if ((exported = Export(result))) break;
        }
        EXPECT_TRUE(exported) << m_doc->m_strExportError;
        EXPECT_LE(changes, 2);
    }
}

TEST_F(GcodeSession, TheCommandWaitsForTheEngravedImageAndWritesItsGcode)
{
    const std::string out = m_dir.File("out.gcode");
    m_ui.promptPath = out;
    // No engraved image yet: nothing to export.
    EXPECT_FALSE(m_router.IsEnabled(NvCmd::ExportGcode));
    m_doc->OnExportGcode();
    EXPECT_TRUE(m_ui.prompts.empty());

    RunFinalProcess();
    ASSERT_TRUE(m_router.IsEnabled(NvCmd::ExportGcode));
    // Mirrored as the set says, as the export dialog of the images starts.
    m_doc->m_params.m_bMirror = 1;
    m_ui.jobCalls.clear();
    ASSERT_TRUE(m_router.Execute(NvCmd::ExportGcode));

    ASSERT_EQ(m_ui.prompts.size(), 1u);
    EXPECT_FALSE(m_ui.prompts[0].bOpen);
    EXPECT_EQ(m_ui.prompts[0].strFileName, "dog (ENG).gcode");
    EXPECT_EQ(m_ui.prompts[0].strDefaultExt, "gcode");
    // On a worker in the progress dialog, with the cancel question of the
    // other long jobs.
    ASSERT_EQ(m_ui.jobCalls.size(), 1u);
    EXPECT_EQ(m_ui.jobCalls[0].caption, "Writing G-code...");
    EXPECT_EQ(m_ui.jobCalls[0].confirmText, "Are you sure you would want to ABORT this job?");
    // Written, and said: the machine (not driven over GRBL: GRBL's $110 of
    // 500 mm/min) caps the set's 50 % of 20 in/s, and the power goes down
    // with it.
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text,
              "The parameter set's speed of 15240 mm/min was capped at the machine's maximum rate ($110) of 500 "
              "mm/min; the power was lowered in the same proportion, from S600 to S19.685, so each millimetre gets "
              "the energy the preview shows.");
    EXPECT_EQ(m_ui.messages[0].type, NvMb::Ok | NvMb::IconInformation);

    const std::vector<std::uint8_t> written = ReadAll(out);
    EXPECT_EQ(written, ExpectedGcode(true));
    EXPECT_NE(written, ExpectedGcode(false));

    // Within the machine's rate, with an overscan shorter than the job,
    // nothing is said.
    m_doc->m_machine.m_grbl.m_bDriven = true;
    m_doc->m_machine.m_grbl.m_fMaxRate = 20000.0f;
    m_doc->m_machine.m_grbl.m_fOverscan = 2.0f;
    m_ui.messages.clear();
    m_doc->OnExportGcode();
    EXPECT_TRUE(m_ui.messages.empty()) << m_ui.messages[0].text;
    EXPECT_TRUE(m_doc->m_strGcodeNote.empty());
}

// A photograph that leaves no black pixel is written as a job that burns
// nothing, and said.
TEST_F(GcodeSession, AnEngravingThatBurnsNothingIsSaid)
{
    CBmpFileImage gray(m_doc->GetTempFilePath(TEMP_GRAY));
    ASSERT_TRUE(gray.InitGray8(90, 60, 300));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x) gray.BlockRow(y)[x] = 255;
    ASSERT_TRUE(gray.SaveFromMemory());
    m_doc->m_machine.m_grbl.m_bDriven = true;
    m_doc->m_machine.m_grbl.m_fMaxRate = 20000.0f;
    RunFinalProcess();
    const std::string out = m_dir.File("white.gcode");
    m_ui.promptPath = out;
    m_doc->OnExportGcode();
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_NE(m_ui.messages[0].text.find("the engraving burns nothing"), std::string::npos) << m_ui.messages[0].text;
    EXPECT_EQ(m_ui.messages[0].type, NvMb::Ok | NvMb::IconInformation);
    const std::vector<std::uint8_t> written = ReadAll(out);
    const std::string text(written.begin(), written.end());
    const std::string moves = ")\nG21G90\nM4S0\nM5\nG0X0Y0\n";
    ASSERT_GT(text.size(), moves.size());
    EXPECT_EQ(text.substr(text.size() - moves.size()), moves);
}

TEST_F(GcodeSession, AFailureOrACancelLeavesNoFileAndSaysWhy)
{
    RunFinalProcess();
    const struct {
        const char* what;
        std::string path;
        bool existing;      // a file of the user's is at the path already
        CFakeJobProgress::JobMode mode;
        const char* why;
    } cases[] = {
        {"a folder that is not there", m_dir.File("gone/out.gcode"), false, CFakeJobProgress::JobRuns,
         "The folder does not exist."},
        {"cancelled midway", m_dir.File("cancelled.gcode"), false, CFakeJobProgress::JobCancelledAtFirstReport,
         "cancelled"},
        {"cancelled over an older file", m_dir.File("older.gcode"), true,
         CFakeJobProgress::JobCancelledAtFirstReport, "cancelled"},
        {"a worker that never started", m_dir.File("unstarted.gcode"), false, CFakeJobProgress::JobNotRun, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.existing) WriteAll(c.path, {'o', 'l', 'd'});
        m_ui.messages.clear();
        m_ui.promptPath = c.path;
        m_ui.jobMode = c.mode;
        m_doc->OnExportGcode();
        ASSERT_EQ(m_ui.messages.size(), 1u);
        const std::string& text = m_ui.messages[0].text;
        EXPECT_EQ(text.rfind("ERROR:  The G-code has not been written.", 0), 0u) << text;
        EXPECT_NE(text.find(c.why), std::string::npos) << text;
        if (c.existing) EXPECT_EQ(ReadAll(c.path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        else EXPECT_FALSE(std::filesystem::exists(c.path));
        // Nothing of the save is left beside it either.
        const std::filesystem::path folder = std::filesystem::path(c.path).parent_path();
        if (std::filesystem::exists(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                EXPECT_EQ(entry.path().string().find(".gcode."), std::string::npos) << entry.path();
        }
    }
    // The save dialog cancelled: nothing is said.
    m_ui.messages.clear();
    m_ui.promptPath.clear();
    m_doc->OnExportGcode();
    EXPECT_TRUE(m_ui.messages.empty());
}

// The export gives back what the writer made (Send to Laser, which writes
// through the same job, needs it): the lines and bytes of the file, the
// outlines, the estimate, the feed and power; and on failure why.
TEST_F(GcodeSession, TheExportGivesWhatTheWriterMade)
{
    RunFinalProcess();
    CNoGcodeProgress quiet;
    CGcodeResult estimate;
    ASSERT_TRUE(NvEstimateGcode(m_doc->GcodeJob(), quiet, estimate)) << estimate.strWhy;

    const std::string out = m_dir.File("out.gcode");
    CGcodeResult result;
    ASSERT_TRUE(m_doc->ExportGcode(out, result)) << m_doc->m_strExportError;
    const std::vector<std::uint8_t> written = ReadAll(out);
    EXPECT_EQ(result.nBytes, static_cast<std::int64_t>(written.size()));
    EXPECT_EQ(result.nLines, std::count(written.begin(), written.end(), '\n'));
    EXPECT_EQ(result.nLines, estimate.nLines);
    EXPECT_EQ(result.dSeconds, estimate.dSeconds);
    EXPECT_EQ(result.dFeed, estimate.dFeed);
    EXPECT_EQ(result.dPowerS, estimate.dPowerS);
    EXPECT_FALSE(result.burned.bEmpty);
    for (const auto& [made, expected] : {std::pair{result.burned, estimate.burned}, {result.travel, estimate.travel}}) {
        EXPECT_EQ(made.nMinX, expected.nMinX);
        EXPECT_EQ(made.nMinY, expected.nMinY);
        EXPECT_EQ(made.nMaxX, expected.nMaxX);
        EXPECT_EQ(made.nMaxY, expected.nMaxY);
    }

    CGcodeResult failed;
    EXPECT_FALSE(m_doc->ExportGcode(m_dir.File("gone/out.gcode"), failed));
    EXPECT_EQ(failed.strWhy, m_doc->m_strExportError);
    EXPECT_NE(failed.strWhy.find("The folder does not exist."), std::string::npos) << failed.strWhy;
}

// A GRBL laser's estimate is the time of the G-code's moves on it; the same
// session on any other machine keeps the estimate by rows and columns.
TEST_F(GcodeSession, AGrblLaserTakesTheTimeOfItsGcode)
{
    RunFinalProcess();
    ASSERT_TRUE(m_doc->m_bTimeEstimated);
    EXPECT_FALSE(m_doc->m_bGrblTimeEstimate);
    const int horzMinutes = m_doc->m_nHorzMinutes, vertMinutes = m_doc->m_nVertMinutes;
    const double horzSeconds = m_doc->m_dHorzSeconds, vertSeconds = m_doc->m_dVertSeconds;

    CGrblSettings grbl;
    grbl.m_bDriven = true;
    grbl.m_fAcceleration = 500.0f;
    grbl.m_fMaxRate = 3000.0f;
    m_doc->m_machine.m_grbl = grbl;
    RunFinalProcess();
    CNoGcodeProgress quiet;
    CGcodeResult gcode;
    ASSERT_TRUE(NvEstimateGcode(m_doc->GcodeJob(), quiet, gcode)) << gcode.strWhy;
    ASSERT_GT(gcode.dSeconds, 0.0);
    EXPECT_TRUE(m_doc->m_bTimeEstimated);
    EXPECT_TRUE(m_doc->m_bGrblTimeEstimate);
    EXPECT_NEAR(EstimatedSeconds(), gcode.dSeconds, 1e-9);
    EXPECT_GE(m_doc->m_dHorzSeconds, 0.0);
    EXPECT_LT(m_doc->m_dHorzSeconds, 60.0);
    EXPECT_NE(EstimatedSeconds(), horzMinutes * 60.0 + horzSeconds);
    EXPECT_EQ(m_doc->m_nVertMinutes, 0);
    EXPECT_EQ(m_doc->m_dVertSeconds, 0.0);
    // The machine's own values count: a slower maximum rate takes longer.
    m_doc->m_machine.m_grbl.m_fMaxRate = 600.0f;
    const double faster = EstimatedSeconds();
    m_doc->EstimateEngravingTime();
    EXPECT_GT(EstimatedSeconds(), faster);

    // Back on a machine not driven over GRBL: the earlier estimate, exactly.
    m_doc->m_machine.m_grbl.m_bDriven = false;
    RunFinalProcess();
    EXPECT_FALSE(m_doc->m_bGrblTimeEstimate);
    EXPECT_EQ(m_doc->m_nHorzMinutes, horzMinutes);
    EXPECT_EQ(m_doc->m_dHorzSeconds, horzSeconds);
    EXPECT_EQ(m_doc->m_nVertMinutes, vertMinutes);
    EXPECT_EQ(m_doc->m_dVertSeconds, vertSeconds);
}
