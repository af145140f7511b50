// The GRBL values of File > System Defaults > Select Machine... reach the
// default machine and its database entry. Machine > Send to Laser...:
// enabled for a session of a GRBL machine after its Final Process; it writes the session's G-code into this copy's
// working folder and opens the Send to Laser window with that job and the
// machine's port, and the file goes when the window closes. A write that
// fails says why and opens no window.
#include "AppFixture.h"
#include "CCommandBinder.h"
#include "CDlgSendToLaser.h"
#include "CDlgWorkerWithProgress.h"
#include "GrabWidget.h"
#include "NvGcodeExport.h"
#include "NvCp1252.h"
#include "NvGcodeText.h"
#include "NvGrblSim.h"
#include "NvModalAnswerer.h"
#include "NvReport.h"
#include "NvSendToLaser.h"
#include "NvdgGrblRecord.h"

#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

namespace {

// Whether the main window's menus show the command enabled (updated as a
// menu that opens updates it).
bool MenuEnabled(CMainFrame& frame, int id)
{
    bool found = false, enabled = false;
    frame.GetBinder().UpdateCommand(id);
    for (QAction* action : frame.findChildren<QAction*>()) {
        if (frame.GetBinder().GetCommandId(action) != id) continue;
        found = true;
        enabled = enabled || action->isEnabled();
    }
    EXPECT_TRUE(found) << "no menu item " << id;
    return enabled;
}

std::int64_t LinesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::int64_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

class SendToLaserCommand : public AppTest {
protected:
    // Starts the program with the default machine a GRBL laser (as the
    // machine dialog makes it), or not, and opens a photo as a session.
    CNVDoc* Session(bool grbl, bool finalProcess)
    {
        if (!m_app) {
            EXPECT_TRUE(Start());
        }
        // A photo opened over an active session goes into it: each case
        // has a session of its own.
        if (CNVDoc* active = m_app->GetActiveDocument()) {
            // Closed unsaved: "No" to the save question.
            const CScopedMessageBoxHandler no([](const std::string&, const std::string&, unsigned type) {
                return (type & NvMb::ButtonsMask) == NvMb::YesNoCancel ? IDNO : NvMessageBoxDefaultAnswer(type);
            });
            EXPECT_TRUE(m_app->CloseSession(active));
        }
        Settle();
        CAppEnvironment& env = m_app->Env();
        env.m_machine.m_grbl = CGrblSettings();
        env.m_machine.m_grbl.m_bDriven = grbl;
        env.m_machine.m_grbl.m_strPort = "/dev/ttyUSB7";
        env.m_machine.m_grbl.m_nBaud = 57600;
        env.m_bAlertDpiMismatch = 0;
        env.m_bAlertSelectMachine = 0;
        m_app->OpenDocumentFile(WritePhoto("photo" + std::to_string(++m_photos) + ".png", 120, 80));
        Settle();
        CNVDoc* doc = m_app->GetActiveDocument();
        EXPECT_NE(doc, nullptr);
        // A speed whose feed GRBL's maximum rate of 500 mm/min caps, and
        // whose power, lowered with it, a laser still burns with (the
        // default set's full speed would leave too little: the export
        // refuses it).
        if (doc) doc->m_params.m_fSpeedPercent = 2.0f;
        if (doc && finalProcess) {
            EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::FinalProcess));
            EXPECT_EQ(doc->m_bFinalDone, 1);
        }
        return doc;
    }

    int m_photos = 0;
};

}  // namespace

// Enabled only for a session whose machine is driven over GRBL and that
// holds an engraved image; without a session, disabled.
TEST_F(SendToLaserCommand, TheMenuItemIsEnabledForAGrblSessionWithAnEngravedImage)
{
    ASSERT_TRUE(Start());
    EXPECT_FALSE(MenuEnabled(Frame(), NvCmd::SendToLaser));
    struct Case {
        bool grbl, finalProcess, enabled;
    };
    for (const Case c : {Case{false, false, false}, Case{false, true, false}, Case{true, false, false},
                         Case{true, true, true}}) {
        SCOPED_TRACE(::testing::Message() << "GRBL " << c.grbl << ", Final Process " << c.finalProcess);
        CNVDoc* doc = Session(c.grbl, c.finalProcess);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(MenuEnabled(Frame(), NvCmd::SendToLaser), c.enabled);
    }
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// The item's tip while it is grey: why, and what enables it. A session
// keeps the machine it was made with: one whose machine became a GRBL
// laser in the defaults afterwards is told to choose it again with Image ›
// Select Machine, and once it has, the item is enabled and says nothing
// more.
TEST_F(SendToLaserCommand, AGreyMenuItemSaysWhyAndHowToEnableIt)
{
    CNVAppOptions options = Options();
    // The user checks Driven over GRBL in the session's machine dialog.
    options.dialogs.pSelectMachine = [](NVMACHINEINFO* info) {
        info->bGrbl = 1;
        return NVDG_RESULT_OK;
    };
    ASSERT_TRUE(Start({}, std::move(options), true));
    // No session.
    while (CNVDoc* active = m_app->GetActiveDocument()) ASSERT_TRUE(m_app->CloseSession(active));
    Settle();
    const auto tip = [this] {
        Frame().GetBinder().UpdateCommand(NvCmd::SendToLaser);
        for (QAction* action : Frame().findChildren<QAction*>())
            if (Frame().GetBinder().GetCommandId(action) == NvCmd::SendToLaser) return action->toolTip().toStdString();
        ADD_FAILURE() << "no menu item";
        return std::string();
    };
    const auto says = [](const std::string& text, const char* part) {
        return text.find(part) != std::string::npos;
    };
    EXPECT_FALSE(MenuEnabled(Frame(), NvCmd::SendToLaser));
    EXPECT_TRUE(says(tip(), "open a photograph or a session")) << tip();

    struct Case {
        const char* name;
        bool grbl, finalProcess, defaultsGrbl;
        const char* says;    // null: enabled, the item's own tip
    };
    const Case cases[] = {
        {"not a GRBL laser", false, true, false, "is not a GRBL laser.\nChoose a GRBL laser for this session with "
                                                  "Image › Select Machine"},
        {"a GRBL laser in the defaults since", false, true, true,
         "is a GRBL laser in your defaults now but not in this session:\na session keeps the machine it was made "
         "with.\nChoose it again for this session with Image › Select Machine"},
        {"no Final Process", true, false, true, "run Image › Final Process first"},
        {"ready", true, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNVDoc* doc = Session(c.grbl, c.finalProcess);
        ASSERT_NE(doc, nullptr);
        m_app->Env().m_machine.m_grbl.m_bDriven = c.defaultsGrbl;
        EXPECT_EQ(MenuEnabled(Frame(), NvCmd::SendToLaser), c.says == nullptr);
        if (c.says) {
            EXPECT_TRUE(says(tip(), c.says)) << tip();
            EXPECT_TRUE(says(tip(), Cp1252ToUtf8(doc->m_machine.m_strModel).c_str()) || c.grbl) << tip();
        } else {
            EXPECT_EQ(tip(), "Send to Laser");
        }
    }

    // Chosen again for the session, with Driven over GRBL checked.
    CNVDoc* doc = Session(false, true);
    ASSERT_NE(doc, nullptr);
    m_app->Env().m_machine.m_grbl.m_bDriven = true;
    ASSERT_FALSE(MenuEnabled(Frame(), NvCmd::SendToLaser));
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::SelectMachine));
    EXPECT_TRUE(doc->m_machine.m_grbl.m_bDriven);
    EXPECT_TRUE(MenuEnabled(Frame(), NvCmd::SendToLaser));
    EXPECT_EQ(tip(), "Send to Laser");
}

// The open menu shows the tip of the item the pointer rests on: a grey
// Send to Laser says there why it is grey.
TEST_F(SendToLaserCommand, TheOpenMenuShowsAGreyItemsTipUnderThePointer)
{
    ASSERT_TRUE(Start());
    while (CNVDoc* active = m_app->GetActiveDocument()) ASSERT_TRUE(m_app->CloseSession(active));
    Settle();
    QAction* item = nullptr;
    for (QAction* action : Frame().findChildren<QAction*>())
        if (Frame().GetBinder().GetCommandId(action) == NvCmd::SendToLaser) item = action;
    ASSERT_NE(item, nullptr);
    QMenu* menu = nullptr;
    for (QMenu* m : Frame().findChildren<QMenu*>())
        if (m->actions().contains(item)) menu = m;
    ASSERT_NE(menu, nullptr);
    menu->popup(Frame().mapToGlobal(QPoint(20, 20)));
    Settle();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_FALSE(item->isEnabled());
    const std::string tip = item->toolTip().toStdString();
    EXPECT_NE(tip.find("open a photograph or a session"), std::string::npos) << tip;

    // The pointer rests on the item.
    const QPoint at = menu->actionGeometry(item).center();
    QHelpEvent rest(QEvent::ToolTip, at, menu->mapToGlobal(at));
    QCoreApplication::sendEvent(menu, &rest);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), tip);
    QToolTip::hideText();
    menu->hide();
}

// The session's engraving time, which the report prints and the panels
// show, is its machine's: Image › Select Machine makes it again for the
// engraved image there is (by the G-code's moves for a GRBL laser), and a
// session without one stays "not computed".
TEST_F(SendToLaserCommand, TheEstimateFollowsTheMachineChosenForTheSession)
{
    CNVAppOptions options = Options();
    // The user picks the machine in the dialog's list, which shows its
    // values, and checks Driven over GRBL or leaves it.
    options.dialogs.pSelectMachine = [](NVMACHINEINFO* info) {
        if (Stubs().machineMake.empty()) return NVDG_RESULT_CANCEL;    // the first start's question
        CMachine picked(info->pszXmlPath);
        if (!picked.LoadByName(Stubs().machineMake, Stubs().machineModel, 0)) return NVDG_RESULT_CANCEL;
        std::snprintf(info->pszMake, NVDG_TEXT_SHORT, "%s", picked.m_strMake.c_str());
        std::snprintf(info->pszModel, NVDG_TEXT_SHORT, "%s", picked.m_strModel.c_str());
        info->fPower = picked.m_fPower;
        info->fMaxSpeed = picked.m_fMaxSpeed;
        info->fTurnTime = picked.m_fTurnTime;
        info->fSpotSize = picked.m_fSpotSize;
        info->nDpi = picked.m_nDpi;
        info->bGrbl = Stubs().machinePower > 0.0f ? 1 : 0;    // here: whether Driven over GRBL is checked
        return NVDG_RESULT_OK;
    };
    ASSERT_TRUE(Start({}, std::move(options), true));
    struct Case {
        const char* name;
        bool finalProcess;
        const char* make;
        const char* model;
        bool grbl;
    };
    const Case cases[] = {
        {"another machine", true, "Kestrel Photonics", "KP-12 Studio", false},
        {"a GRBL laser", true, "Kestrel Photonics", "KP-30", true},
        {"no engraved image", false, "Kestrel Photonics", "KP-12 Studio", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNVDoc* doc = Session(false, c.finalProcess);
        ASSERT_NE(doc, nullptr);
        const double before = doc->m_nHorzMinutes * 60.0 + doc->m_dHorzSeconds;
        EXPECT_EQ(doc->m_bTimeEstimated, c.finalProcess);
        Stubs().machineMake = c.make;
        Stubs().machineModel = c.model;
        Stubs().machinePower = c.grbl ? 1.0f : 0.0f;
        ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::SelectMachine));
        ASSERT_EQ(doc->m_machine.m_strModel, c.model);
        ASSERT_EQ(doc->m_machine.m_grbl.m_bDriven, c.grbl);
        const CReportSnapshot shown = NvReportSnapshot(*doc, "3.0");
        // What the estimate of this machine is, made afresh (none without
        // an engraved image).
        if (c.finalProcess) doc->EstimateEngravingTime();
        EXPECT_EQ(shown.timeNotComputed, !c.finalProcess);
        EXPECT_EQ(shown.timeRowsOnly, c.grbl);
        EXPECT_EQ(shown.horzMinutes, doc->m_nHorzMinutes);
        EXPECT_EQ(shown.horzSeconds, doc->m_dHorzSeconds);
        EXPECT_EQ(shown.vertMinutes, doc->m_nVertMinutes);
        EXPECT_EQ(shown.vertSeconds, doc->m_dVertSeconds);
        if (c.finalProcess) {
            EXPECT_NE(shown.horzMinutes * 60.0 + shown.horzSeconds, before);
        }
    }
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// The command writes the G-code (in the progress dialog) into the copy's
// own working folder and opens the window with the job's lines, the outline
// of every move, the estimate and the machine's port; the file is gone once
// the window has closed.
TEST_F(SendToLaserCommand, OpensTheWindowWithTheJobAndRemovesItsFileAfterwards)
{
    CNVDoc* doc = Session(true, true);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(MenuEnabled(Frame(), NvCmd::SendToLaser));

    // What the same job's G-code holds.
    CGcodeJob gcode(doc->GetTempFilePath(TEMP_ENGRAVED), doc->m_machine, doc->m_params);
    CNoGcodeProgress quiet;
    CGcodeResult expected;
    ASSERT_TRUE(NvEstimateGcode(gcode, quiet, expected)) << expected.strWhy;
    ASSERT_GT(expected.nLines, 10);
    ASSERT_FALSE(expected.travel.bEmpty);

    std::optional<CGrblJob> shown;
    std::int64_t linesInFile = -1;
    QString port;
    std::string jobText;
    nvtest::CModalAnswerer answerer([&](QWidget* modal) {
        auto* window = qobject_cast<CDlgSendToLaser*>(modal);
        if (!window) return;   // the progress dialog ends by itself
        shown = window->Job();
        linesInFile = LinesOf(window->Job().gcodePath);
        port = window->PortName();
        if (auto* label = window->findChild<QLabel*>(QStringLiteral("nvGrblJob")))
            jobText = label->text().toStdString();
        window->reject();
    });
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::SendToLaser));
    EXPECT_EQ(answerer.Count<CDlgWorkerWithProgress>(), 1);
    ASSERT_EQ(answerer.Count<CDlgSendToLaser>(), 1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->lineCount, expected.nLines);
    EXPECT_EQ(linesInFile, expected.nLines);
    // Frame traces what burns; the travel check takes every point the head reaches.
    EXPECT_EQ(shown->burned.minX, expected.burned.MinXmm());
    EXPECT_EQ(shown->burned.minY, expected.burned.MinYmm());
    EXPECT_EQ(shown->burned.maxX, expected.burned.MaxXmm());
    EXPECT_EQ(shown->burned.maxY, expected.burned.MaxYmm());
    EXPECT_EQ(shown->travel.minX, expected.travel.MinXmm());
    EXPECT_EQ(shown->travel.minY, expected.travel.MinYmm());
    EXPECT_EQ(shown->travel.maxX, expected.travel.MaxXmm());
    EXPECT_EQ(shown->travel.maxY, expected.travel.MaxYmm());
    EXPECT_LT(shown->travel.minX, shown->burned.minX);  // the overscan
    EXPECT_EQ(shown->estimatedSeconds, expected.dSeconds);
    EXPECT_EQ(shown->grbl, doc->m_machine.m_grbl);
    EXPECT_EQ(shown->feed, expected.dFeed);
    EXPECT_EQ(shown->powerS, expected.dPowerS);
    // The job is the session's, by the photograph's name (no session file
    // yet), not the working file's.
    EXPECT_EQ(shown->name, "photo" + std::to_string(m_photos) + ".png");
    EXPECT_EQ(jobText.rfind(shown->name + "\n", 0), 0u) << jobText;
    EXPECT_EQ(jobText.find("send-to-laser"), std::string::npos) << jobText;
    // GRBL's default maximum rate caps the parameter set's feed: the window says so.
    ASSERT_TRUE(expected.bFeedCapped);
    EXPECT_NE(shown->feedNote.find("capped"), std::string::npos) << shown->feedNote;
    EXPECT_NE(jobText.find(shown->feedNote), std::string::npos) << jobText;
    EXPECT_EQ(port, QStringLiteral("/dev/ttyUSB7"));
    const std::filesystem::path file = shown->gcodePath;
    EXPECT_EQ(file.parent_path(), std::filesystem::path(m_app->Env().m_strTempFolder));
    EXPECT_EQ(file, std::filesystem::path(NvSendToLaserPath(*m_app)));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// The highest S of the burned moves of a G-code file.
double MostPowerIn(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::regex power("S([0-9.]+)");
    double most = 0.0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '(') continue;
        for (std::sregex_iterator it(line.begin(), line.end(), power), end; it != end; ++it)
            most = std::max(most, std::stod((*it)[1].str()));
    }
    return most;
}

// Send to Laser against GRBL's firmware whose $30, $110 and $120 are not
// those of the machine's entry ($30=255, $110=3000 and $120=200 where the
// entry has GRBL's defaults), nor its junction deviation $11 the one the
// job was estimated for (0.5 mm, GRBL's 0.010): once connected, the
// session's job is written again for them (in the progress dialog, by
// the program's own job maker), the window sends that one and shows its
// estimate, says what changed, and asks whether the machines database
// keeps them: No leaves the entry, Yes saves them into it, the maximum
// speed with $110 (one value), and the session's set is fitted to it ($11,
// which no entry keeps, only makes the window's estimate).
TEST_F(SendToLaserCommand, TheMachinesOwnValuesRewriteTheSessionsJobAndYesKeepsThemInTheDatabase)
{
    if (const std::string missing = nvtest::CGrblSim::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    CTempDir simFolder;
    nvtest::CGrblSim sim(simFolder.Path().string());
    std::string why;
    ASSERT_TRUE(sim.Configure({"$32=1", "$30=255", "$110=3000", "$120=200", "$11=0.5"}, &why)) << why;
    ASSERT_TRUE(sim.Start(&why)) << why;

    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        CNVDoc* doc = Session(true, true);
        ASSERT_NE(doc, nullptr);
        // The machine's entry is a GRBL laser at GRBL's defaults, on the firmware's port.
        CMachine& machine = m_app->Env().m_machine;
        ASSERT_TRUE(machine.Save(0));
        doc->m_machine.m_grbl.m_strPort = sim.Port();
        const double maxSpeedBefore = doc->m_machine.m_fMaxSpeed;
        const double burnBefore = doc->m_params.GetBurnIntensity();
        CNoGcodeProgress quiet;
        CGcodeResult was, expected;
        ASSERT_TRUE(NvEstimateGcode(doc->GcodeJob(), quiet, was)) << was.strWhy;
        CGcodeJob own = doc->GcodeJob();
        own.machine.m_grbl.m_fFullPower = 255.0f;
        own.machine.m_grbl.m_fMaxRate = 3000.0f;
        own.machine.m_grbl.m_fAcceleration = 200.0f;
        // The machine's values without its $11.
        CGcodeResult kept;
        ASSERT_TRUE(NvEstimateGcode(own, quiet, kept)) << kept.strWhy;
        own.dJunctionDeviation = 0.5;
        ASSERT_TRUE(NvEstimateGcode(own, quiet, expected)) << expected.strWhy;
        ASSERT_NE(expected.dSeconds, was.dSeconds);
        // Each of the machine's values changes the estimate: a remake
        // that left one out would show.
        ASSERT_NE(expected.dSeconds, kept.dSeconds);

        std::optional<CGrblJob> sent;
        std::string message, jobText;
        double mostPower = -1.0;
        std::vector<std::string> asked;
        nvtest::CModalAnswerer answerer([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                asked.push_back(box->text().toStdString());
                // Any other box (a fault said) is answered as it offers, and shows below.
                QAbstractButton* answer = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
                if (!answer) answer = box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
                if (yes && answer == box->button(QMessageBox::Yes))
                    GrabWidget(box, "send_to_laser_values_changed_app_box");
                if (answer) answer->click();
                return;
            }
            auto* window = qobject_cast<CDlgSendToLaser*>(modal);
            if (!window) return;  // the progress dialogs end by themselves
            window->findChild<QPushButton*>(QStringLiteral("nvGrblConnect"))->click();
            EXPECT_TRUE(nvtest::WaitForSignal(window, &CDlgSendToLaser::MachineValuesMatched));
            sent = window->Job();
            mostPower = MostPowerIn(window->Job().gcodePath);
            message = window->findChild<QLabel*>(QStringLiteral("nvGrblMessage"))->text().toStdString();
            jobText = window->findChild<QLabel*>(QStringLiteral("nvGrblJob"))->text().toStdString();
            if (yes) GrabWidget(window, "send_to_laser_values_changed_app");
            window->reject();
        });
        ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::SendToLaser));
        // Written twice: for the entry's values, then for the machine's.
        EXPECT_EQ(answerer.Count<CDlgWorkerWithProgress>(), 2);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->grbl.m_fFullPower, 255.0f);
        EXPECT_EQ(sent->grbl.m_fMaxRate, 3000.0f);
        EXPECT_EQ(sent->grbl.m_fAcceleration, 200.0f);
        EXPECT_EQ(sent->junctionDeviation, 0.5);
        EXPECT_EQ(sent->estimatedSeconds, expected.dSeconds);
        EXPECT_EQ(sent->powerS, expected.dPowerS);
        EXPECT_EQ(sent->feed, expected.dFeed);
        EXPECT_EQ(sent->lineCount, expected.nLines);
        // The file the machine gets burns with the machine's full power.
        EXPECT_EQ(mostPower, expected.dPowerS);
        EXPECT_LE(mostPower, 255.0);
        EXPECT_NE(jobText.find("S" + NvThousandthsText(NvToThousandths(expected.dPowerS)) + " of $30=255"),
                  std::string::npos)
            << jobText;
        EXPECT_NE(message.find("$30 (full power S): 1000 -> 255"), std::string::npos) << message;
        EXPECT_NE(message.find("$110 (maximum rate): 500 -> 3000 mm/min"), std::string::npos) << message;
        EXPECT_NE(message.find("$120 (acceleration): 10 -> 200 mm/sec^2"), std::string::npos) << message;
        EXPECT_NE(message.find("$11 (junction deviation): 0.01 -> 0.5 mm"), std::string::npos) << message;
        ASSERT_EQ(asked.size(), 1u) << asked.back();
        EXPECT_NE(asked[0].find("Save the machine's values into the machines database"), std::string::npos)
            << asked[0];

        EXPECT_NE(asked[0].find("Its maximum speed is kept equal to its $110 (1.969 inches/sec)"), std::string::npos)
            << asked[0];

        CMachine stored(machine.m_strPath);
        ASSERT_TRUE(stored.LoadByName(machine.m_strMake, machine.m_strModel, 0));
        EXPECT_EQ(stored.m_grbl.m_fFullPower, yes ? 255.0f : CGrblSettings::kDefaultFullPower);
        EXPECT_EQ(stored.m_grbl.m_fMaxRate, yes ? 3000.0f : CGrblSettings::kDefaultMaxRate);
        EXPECT_EQ(stored.m_grbl.m_fAcceleration, yes ? 200.0f : CGrblSettings::kDefaultAcceleration);
        // $110 is the maximum speed: both kept, in the entry and the
        // session's machine, whose set is fitted to it and burns as before.
        EXPECT_NEAR(stored.m_fMaxSpeed, yes ? 3000.0 / 1524.0 : maxSpeedBefore, 1e-6);
        EXPECT_NEAR(doc->m_machine.m_fMaxSpeed, yes ? 3000.0 / 1524.0 : maxSpeedBefore, 1e-6);
        EXPECT_EQ(doc->m_params.m_fMaxSpeed, doc->m_machine.m_fMaxSpeed);
        EXPECT_NEAR(doc->m_params.GetBurnIntensity(), burnBefore, burnBefore * 1e-4);
        // The session's machine takes them too, and its estimate is the machine's.
        EXPECT_EQ(doc->m_machine.m_grbl.m_fFullPower, yes ? 255.0f : CGrblSettings::kDefaultFullPower);
        EXPECT_EQ(doc->m_machine.m_grbl.m_fMaxRate, yes ? 3000.0f : CGrblSettings::kDefaultMaxRate);
        EXPECT_EQ(doc->m_machine.m_grbl.m_fAcceleration, yes ? 200.0f : CGrblSettings::kDefaultAcceleration);
        CGcodeResult now;
        ASSERT_TRUE(NvEstimateGcode(doc->GcodeJob(), quiet, now)) << now.strWhy;
        EXPECT_NEAR(doc->m_nHorzMinutes * 60.0 + doc->m_dHorzSeconds, yes ? now.dSeconds : was.dSeconds, 1e-6);
        EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    }
}

// A job the G-code cannot be made for (a GRBL value the rule refuses in the
// session's machine) says why and opens no window; no file is left.
TEST_F(SendToLaserCommand, AWriteThatFailsSaysWhyAndOpensNoWindow)
{
    CNVDoc* doc = Session(true, true);
    ASSERT_NE(doc, nullptr);
    doc->m_machine.m_grbl.m_fFullPower = 0.0f;
    nvtest::CModalAnswerer answerer;
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::SendToLaser));
    EXPECT_EQ(answerer.Count<CDlgSendToLaser>(), 0);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "The G-code for the laser could not be written.\n\n"
                             "Its GRBL full power ($30) is 0: the full power, the acceleration and the maximum "
                             "rate of a GRBL machine must be numbers above zero.");
    EXPECT_FALSE(std::filesystem::exists(NvSendToLaserPath(*m_app)));
}

// The machine dialog's record both ways for the default machine: the
// dialog (the dialog library, here a stub that answers as the user would)
// is given the machine's GRBL values, and those it gives back become the
// machine's and are saved into its database entry.
namespace {
CGrblSettings g_answer;                  // what the stub's user enters
std::optional<CGrblSettings> g_given;    // what the stub was given
}  // namespace

TEST_F(AppTest, TheMachineDialogsGrblValuesReachTheDefaultMachineAndItsDatabase)
{
    CNVAppOptions options = Options();
    options.dialogs.pSelectMachine = [](NVMACHINEINFO* info) {
        if (!info->pszGrblPort) return NVDG_RESULT_CANCEL;
        CGrblSettings given;
        NvdgGrblFromRecord(*info, given);
        given.m_strPort = info->pszGrblPort;
        g_given = given;
        NvdgGrblToRecord(g_answer, *info);
        std::snprintf(info->pszGrblPort, NVDG_TEXT_PATH, "%s", g_answer.m_strPort.c_str());
        return NVDG_RESULT_OK;
    };
    // The first start asks too: it makes the machine a GRBL laser.
    g_answer = CGrblSettings();
    g_answer.m_bDriven = true;
    g_answer.m_strPort = "/dev/ttyACM2";
    g_answer.m_nBaud = 250000;
    g_answer.m_fOverscan = 3.0f;
    ASSERT_TRUE(Start({}, std::move(options), true));
    const CGrblSettings before = m_app->Env().m_machine.m_grbl;

    g_given.reset();
    g_answer.m_fFullPower = 255.0f;
    g_answer.m_fAcceleration = 1200.0f;
    g_answer.m_fMaxRate = 9000.0f;
    g_answer.m_fOverscan.reset();
    g_answer.m_bBothDirections = false;
    g_answer.m_eOrigin = CGrblSettings::EOrigin::UpperLeft;
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::DefaultSelectMachine));
    ASSERT_TRUE(g_given);
    EXPECT_EQ(*g_given, before);
    const CMachine& machine = m_app->Env().m_machine;
    EXPECT_EQ(machine.m_grbl, g_answer);
    CMachine stored(machine.m_strPath);
    ASSERT_TRUE(stored.LoadByName(machine.m_strMake, machine.m_strModel, 0));
    EXPECT_EQ(stored.m_grbl, g_answer);
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}
