// Send to Laser, driven as the user drives it, against GRBL's own firmware
// (grbl_sim on a pseudo-terminal, NvGrblSim.h): connect, the settings
// read, Frame, a whole job with every line answered, Pause and Resume,
// Stop mid-job, a line GRBL refuses, an alarm and the user's unlock, the
// machine gone mid-job or silent, the questions before a job; and the
// port's faults (one that does not exist, one this user may not use).
// Pictures of the window running and of each fault go to <build>/grabs/.
#include "CDlgSendToLaser.h"
#include "GrabWidget.h"
#include "NvEventWait.h"
#include "NvGrblLinkWait.h"
#include "NvGrblSim.h"
#include "NvModalAnswerer.h"
#include "NvOwnLockFolder.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPort>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nvtest::CGrblSim;

// Answers the message boxes the window shows: keeps their texts, takes a
// picture of the next one when asked, and answers Yes where told to, else
// with the box's default button.
class CBoxes {
public:
    CBoxes()
        : m_answerer([this](QWidget* modal) {
              auto* box = qobject_cast<QMessageBox*>(modal);
              if (!box) return;
              texts.push_back(box->text().toStdString());
              if (!m_shot.empty()) {
                  GrabWidget(box, m_shot.c_str());
                  m_shot.clear();
              }
              QAbstractButton* button = m_yes ? box->button(QMessageBox::Yes) : box->defaultButton();
              if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
              if (button) button->click();
              m_wake.Post();
          })
    {
    }
    // Runs the event loop until n boxes have been answered.
    bool WaitFor(std::size_t n) { return m_wake.Wait([&] { return texts.size() >= n; }); }
    void AnswerYes(bool yes) { m_yes = yes; }
    void ShootNext(const char* name) { m_shot = name; }
    std::vector<std::string> texts;

private:
    nvtest::CWake m_wake;
    nvtest::CModalAnswerer m_answerer;
    bool m_yes = false;
    std::string m_shot;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

template <class T>
T* Find(QWidget& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

QPushButton* Button(QWidget& dialog, const char* name) { return Find<QPushButton>(dialog, name); }
std::string Label(QWidget& dialog, const char* name) { return Find<QLabel>(dialog, name)->text().toStdString(); }

// The program's side of the window: it makes the job again for the values
// it is given (the same file, the estimate scaled by the maximum rates,
// the power by the full power) or fails or is cancelled as told, and keeps
// the values a save is asked for.
class CTestJobMaker final : public CGrblJobMaker {
public:
    bool RemakeJob(const CGrblSettings& values, double junctionDeviation, CGrblJob& job, std::string& why) override
    {
        remakes.push_back(values);
        junctionDeviations.push_back(junctionDeviation);
        why = remakeWhy;
        if (!remakeWorks) return false;
        job = current;
        job.grbl = values;
        job.powerS = current.powerS * values.m_fFullPower / current.grbl.m_fFullPower;
        job.feed = std::min<double>(current.feed, values.m_fMaxRate);
        job.estimatedSeconds = current.estimatedSeconds * current.grbl.m_fMaxRate / values.m_fMaxRate;
        job.junctionDeviation = junctionDeviation;
        return true;
    }
    bool SaveMachineValues(const CGrblSettings& values, std::string& why) override
    {
        saves.push_back(values);
        why = saveWhy;
        return saveWhy.empty();
    }
    std::string MachineName() const override { return "Test Laser 1"; }

    CGrblJob current;                    // the job as the window was given it
    bool remakeWorks = true;
    std::string remakeWhy;               // with remakeWorks false: empty is a cancel
    std::string saveWhy;                 // a save that fails, and why
    std::vector<CGrblSettings> remakes;  // the values of each remake asked for
    std::vector<double> junctionDeviations;
    std::vector<CGrblSettings> saves;
};

// GRBL's settings for the tests: laser mode on, fast, 300 x 250 mm.
const std::vector<std::string> kFast = {"$32=1",      "$100=80",    "$101=80",   "$110=30000", "$111=30000",
                                        "$120=20000", "$121=20000", "$130=300",  "$131=250"};

// A simulator in a scratch folder, and the window on it. The helpers
// assert: a test calls them through ASSERT_NO_FATAL_FAILURE, so that a
// simulator that does not start or a connection that fails ends the test
// at once with its cause.
class SendToLaser : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string missing = CGrblSim::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    }

    // Starts GRBL with the settings given (none: GRBL's defaults).
    void StartGrbl(const std::vector<std::string>& settings)
    {
        std::string why;
        if (!settings.empty()) {
            ASSERT_TRUE(m_sim.Configure(settings, &why)) << why;
        }
        ASSERT_TRUE(m_sim.Start(&why)) << why;
        m_settings = settings;
        m_simGreeted = false;
    }

    // Starts GRBL and hears its greeting, for a test whose windows connect
    // to it more than once: each then has GRBL greet by a soft reset after
    // the link's usual wait, and none waits as long as a starting
    // simulator may take.
    void StartGreetedGrbl(const std::vector<std::string>& settings)
    {
        ASSERT_NO_FATAL_FAILURE(StartGrbl(settings));
        std::string why;
        ASSERT_TRUE(m_sim.TakeGreeting(&why)) << why;
        m_simGreeted = true;
    }

    // The value the machine was given last ("$110=3000"), else GRBL's default.
    float MachineValue(int number, float byDefault) const
    {
        const std::string name = "$" + std::to_string(number) + "=";
        float value = byDefault;
        for (const std::string& s : m_settings)
            if (s.rfind(name, 0) == 0) value = std::stof(s.substr(name.size()));
        return value;
    }

    // A job of rows x 3 moves, written into the scratch folder; the
    // outline is what the program's G-code writer would give for it.
    CGrblJob Job(int rows, const std::string& extraLine = std::string(), int extraAt = 0)
    {
        std::int64_t lines = 0;
        std::string text = nvtest::GrblTestJob(rows, 0.3, 6000, &lines);
        if (!extraLine.empty()) {
            // Put the line in as line extraAt.
            std::size_t at = 0;
            for (int n = 1; n < extraAt; ++n) at = text.find('\n', at) + 1;
            text.insert(at, extraLine + "\n");
            ++lines;
        }
        CGrblJob job;
        job.gcodePath = m_dir.File("job.gcode");
        job.name = "test job.nvs";
        std::ofstream(job.gcodePath, std::ios::binary) << text;
        job.lineCount = lines;
        job.burned = CGrblBox{-0.2, 0.0, 0.3, (rows - 1) * 0.02};
        job.travel = CGrblBox{-0.2, 0.0, 0.5, (rows - 1) * 0.02};
        job.estimatedSeconds = rows * 0.5;
        job.feed = 6000;
        job.powerS = 700;
        // Written for the machine's own values: nothing to make again.
        job.grbl.m_bDriven = true;
        job.grbl.m_fFullPower = MachineValue(30, 1000.0f);
        job.grbl.m_fMaxRate = MachineValue(110, 500.0f);
        job.grbl.m_fAcceleration = MachineValue(120, 10.0f);
        // Its origin in the middle of the travel: the rows' start left of
        // it fits.
        job.grbl.m_eOrigin = CGrblSettings::EOrigin::Center;
        return job;
    }

    // The link's waits for a simulator: it greets once its first simulated
    // second has passed, which takes longer on a loaded machine, and the
    // link waits for that rather than giving up; after a reset of its own
    // it sends another while none greets, three in all, ten seconds apart
    // (a reset GRBL drops is sent again soon). A simulator that has
    // greeted once greets no link that opens its port later, as a board
    // that is not reset by the opening: there the link waits a moment for
    // the greeting that does not come, and its soft reset makes GRBL
    // greet. A running simulator may go quiet for seconds on a loaded
    // machine: the link takes that for a machine that has stopped
    // answering only after kGrblQuietMs.
    CGrblLink::CTimings SimTimings() const
    {
        CGrblLink::CTimings timings;
        timings.bannerMs = m_simGreeted ? 100 : nvtest::kGrblStartMs;
        timings.resetMs = nvtest::kGrblQuietMs / 3;
        timings.silenceMs = nvtest::kGrblQuietMs;
        timings.holdMs = nvtest::kGrblQuietMs;
        return timings;
    }

    // The window on GRBL's port, shown.
    std::unique_ptr<CDlgSendToLaser> Window(const CGrblJob& job) { return Window(job, SimTimings()); }
    std::unique_ptr<CDlgSendToLaser> Window(const CGrblJob& job, const CGrblLink::CTimings& timings)
    {
        CGrblConnection connection;
        connection.portName = m_sim.Port();
        m_maker.current = job;
        auto dialog = std::make_unique<CDlgSendToLaser>(job, connection, m_maker, nullptr, timings);
        dialog->show();
        return dialog;
    }

    // Presses Connect and waits for the settings and for the job to be
    // compared with them, or for the fault said.
    void Connect(CDlgSendToLaser& dialog)
    {
        ASSERT_TRUE(Button(dialog, "nvGrblConnect")->isEnabled());
        bool connected = false, matched = false, faulted = false;
        nvtest::CWake wake;
        QObject::connect(&dialog.Link(), &CGrblLink::Connected, &wake, [&] { connected = true; });
        QObject::connect(&dialog, &CDlgSendToLaser::MachineValuesMatched, &wake, [&] {
            matched = true;
            wake.Post();
        });
        QObject::connect(&dialog.Link(), &CGrblLink::Faulted, &wake, [&] {
            faulted = true;
            wake.Post();
        });
        Button(dialog, "nvGrblConnect")->click();
        ASSERT_TRUE(wake.Wait([&] { return matched || faulted; })) << dialog.Message().toStdString();
        ASSERT_TRUE(connected && matched) << dialog.Message().toStdString();
        m_simGreeted = true;
        // And a status report, so that the window shows the machine.
        ASSERT_TRUE(nvtest::WaitForTheLinkSignal(dialog.Link(), &CGrblLink::StatusChanged));
    }

    // Runs the event loop until the link's job has ended (finished, or
    // stopped after a fault or the user's Stop).
    static bool WaitForEnd(CDlgSendToLaser& dialog)
    {
        return nvtest::WaitForTheLink(dialog.Link(), [&] {
            return dialog.Link().Phase() == CGrblLink::EPhase::Ready
                   || dialog.Link().Phase() == CGrblLink::EPhase::Closed;
        });
    }

    // The progress the window shows once status reports have come for
    // more than a second more (the link's clock runs on).
    static std::string ProgressASecondOn(CDlgSendToLaser& dialog)
    {
        CGrblLink& link = dialog.Link();
        const qint64 from = link.ElapsedMs();
        EXPECT_TRUE(nvtest::WaitForTheLink(link, [&] { return link.ElapsedMs() > from + 1500; }));
        return Label(dialog, "nvGrblProgressText");
    }

    CTempDir m_dir;
    CGrblSim m_sim {m_dir.Path().string()};
    std::vector<std::string> m_settings;
    bool m_simGreeted = false;   // a link has heard the simulator's greeting
    CTestJobMaker m_maker;
};

TEST_F(SendToLaser, ConnectsShowsTheMachineTracesTheFrameAndRunsAWholeJob)
{
    ASSERT_NO_FATAL_FAILURE(StartGrbl(kFast));
    CBoxes boxes;
    const CGrblJob job = Job(24);
    auto dialog = Window(job);
    // Nothing to do before a connection.
    EXPECT_EQ(Label(*dialog, "nvGrblState"), "Not connected");
    for (const char* name : {"nvGrblFrame", "nvGrblStart", "nvGrblPause", "nvGrblStop", "nvGrblUnlock"})
        EXPECT_FALSE(Button(*dialog, name)->isEnabled()) << name;
    EXPECT_EQ(dialog->PortName().toStdString(), m_sim.Port());

    ASSERT_NO_FATAL_FAILURE(Connect(*dialog));
    CGrblLink& link = dialog->Link();
    EXPECT_EQ(Label(*dialog, "nvGrblState"), "Idle");
    EXPECT_EQ(Label(*dialog, "nvGrblPosition"), "X 0.000  Y 0.000 mm");
    const std::string settings = Label(*dialog, "nvGrblSettings");
    EXPECT_TRUE(Contains(settings, "laser mode on")) << settings;
    EXPECT_TRUE(Contains(settings, "travel 300 x 250 mm")) << settings;
    EXPECT_TRUE(Contains(settings, "rapid 30000 mm/min")) << settings;
    EXPECT_TRUE(Button(*dialog, "nvGrblFrame")->isEnabled());
    EXPECT_TRUE(Button(*dialog, "nvGrblStart")->isEnabled());
    // Connecting moved nothing.
    EXPECT_EQ(link.LinesSent(), 0);

    // Frame: the outline at the rapid rate, laser off, ending at its first corner.
    Button(*dialog, "nvGrblFrame")->click();
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Running);
    EXPECT_FALSE(Button(*dialog, "nvGrblStart")->isEnabled());
    ASSERT_TRUE(WaitForEnd(*dialog));
    EXPECT_EQ(link.Answers(), 7);
    EXPECT_TRUE(dialog->Message().isEmpty()) << dialog->Message().toStdString();
    EXPECT_NEAR(link.Status().work[0], job.burned.minX, 1e-3);
    EXPECT_NEAR(link.Status().work[1], job.burned.minY, 1e-3);
    EXPECT_EQ(link.Status().power, 0.0);

    // The whole job, every line answered.
    Button(*dialog, "nvGrblStart")->click();
    ASSERT_EQ(link.Phase(), CGrblLink::EPhase::Running);
    EXPECT_FALSE(Button(*dialog, "nvGrblClose")->isEnabled());
    ASSERT_TRUE(nvtest::WaitForTheLink(link, [&] { return link.LinesDone() > job.lineCount / 3; }));
    EXPECT_TRUE(GrabWidget(dialog.get(), "send_to_laser_running"));
    const std::string running = Label(*dialog, "nvGrblProgressText");
    EXPECT_TRUE(Contains(running, "of " + std::to_string(job.lineCount))) << running;
    EXPECT_TRUE(Contains(running, "gone")) << running;
    EXPECT_TRUE(Contains(running, "left")) << running;
    ASSERT_TRUE(WaitForEnd(*dialog));
    EXPECT_TRUE(dialog->Message().isEmpty()) << dialog->Message().toStdString();
    EXPECT_EQ(Label(*dialog, "nvGrblMessage"), "The job is done.");
    EXPECT_EQ(link.LinesSent(), job.lineCount - 3);  // all but the comments and the blank line
    EXPECT_EQ(link.Answers(), link.LinesSent());
    EXPECT_LE(link.MostInFlight(), 128u);
    EXPECT_EQ(Find<QProgressBar>(*dialog, "nvGrblProgress")->value(), 1000);
    const std::string done = Label(*dialog, "nvGrblProgressText");
    EXPECT_TRUE(Contains(done, "Lines " + std::to_string(job.lineCount) + " of " + std::to_string(job.lineCount)))
        << done;
    EXPECT_TRUE(Contains(done, "0:00 left")) << done;
    EXPECT_TRUE(Button(*dialog, "nvGrblClose")->isEnabled());
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(SendToLaser, PausesResumesAndStopsMidJobWithTheLaserOff)
{
    ASSERT_NO_FATAL_FAILURE(StartGrbl(kFast));
    CBoxes boxes;
    const CGrblJob job = Job(60);
    auto dialog = Window(job);
    ASSERT_NO_FATAL_FAILURE(Connect(*dialog));
    CGrblLink& link = dialog->Link();
    Button(*dialog, "nvGrblStart")->click();
    ASSERT_TRUE(nvtest::WaitForTheLink(link, [&] { return link.LinesDone() > 30; }));

    // Pause: a feed hold; the head comes to rest.
    QPushButton* pause = Button(*dialog, "nvGrblPause");
    pause->click();
    EXPECT_EQ(pause->text().toStdString(), "&Resume");
    ASSERT_TRUE(nvtest::WaitForTheLink(link, [&] {
        return link.Status().state == EGrblState::Hold && link.Status().subState == 0;
    }));
    EXPECT_EQ(Label(*dialog, "nvGrblState"), "Paused");
    EXPECT_TRUE(Contains(Label(*dialog, "nvGrblMessage"), "The job is paused")) << Label(*dialog, "nvGrblMessage");
    // The window stays while the job is held.
    dialog->close();
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(Contains(Label(*dialog, "nvGrblMessage"), "press Stop"));

    // Resume: on it goes.
    pause->click();
    EXPECT_EQ(pause->text().toStdString(), "P&ause");
    EXPECT_EQ(Label(*dialog, "nvGrblMessage"), "The job is running.");
    const qint64 resumedAt = link.LinesDone();
    ASSERT_TRUE(nvtest::WaitForTheLink(link, [&] { return link.LinesDone() > resumedAt + 30; }));

    // Stop: held, reset, the laser off; the machine at rest, not in an alarm.
    Button(*dialog, "nvGrblStop")->click();
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::JobStopped));
    EXPECT_LT(link.LinesDone(), job.lineCount);
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::StatusChanged));
    EXPECT_EQ(link.Status().state, EGrblState::Idle);
    EXPECT_EQ(link.Status().power, 0.0);
    EXPECT_FALSE(link.Status().laserOn);
    EXPECT_TRUE(Contains(Label(*dialog, "nvGrblMessage"), "Stopped")) << Label(*dialog, "nvGrblMessage");
    EXPECT_TRUE(boxes.texts.empty());
    // Now the window may close.
    EXPECT_TRUE(Button(*dialog, "nvGrblClose")->isEnabled());
    Button(*dialog, "nvGrblClose")->click();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SendToLaser, ALineGrblRefusesIsSaidWithItsNumberAndStopsTheJob)
{
    ASSERT_NO_FATAL_FAILURE(StartGrbl(kFast));
    CBoxes boxes;
    // Line 40: a G-code GRBL does not support (error 20).
    const CGrblJob job = Job(30, "G5X1Y1", 40);
    auto dialog = Window(job);
    ASSERT_NO_FATAL_FAILURE(Connect(*dialog));
    CGrblLink& link = dialog->Link();
    boxes.ShootNext("send_to_laser_error_box");
    Button(*dialog, "nvGrblStart")->click();
    ASSERT_TRUE(boxes.WaitFor(1));
    ASSERT_TRUE(WaitForEnd(*dialog));
    for (const std::string& text : {boxes.texts[0], dialog->Message().toStdString()}) {
        EXPECT_TRUE(Contains(text, "refused line 40 of the job with error 20")) << text;
        EXPECT_TRUE(Contains(text, GrblErrorMeaning(20))) << text;
        EXPECT_TRUE(Contains(text, "G5X1Y1")) << text;
        EXPECT_TRUE(Contains(text, "has stopped")) << text;
    }
    EXPECT_LT(link.LinesDone(), 40);
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::StatusChanged));
    EXPECT_EQ(link.Status().state, EGrblState::Idle);
    EXPECT_EQ(link.Status().power, 0.0);
    EXPECT_TRUE(GrabWidget(dialog.get(), "send_to_laser_error"));
}

TEST_F(SendToLaser, AnAlarmStopsTheJobAndOnlyTheUsersUnlockLiftsIt)
{
    // Homing on: GRBL starts locked in an alarm; soft limits on: the job's
    // first move to the right leaves the travel (GRBL's machine space is
    // below zero without homing).
    std::vector<std::string> settings = kFast;
    settings.insert(settings.end(), {"$22=1", "$20=1"});
    ASSERT_NO_FATAL_FAILURE(StartGrbl(settings));
    CBoxes boxes;
    auto dialog = Window(Job(20));
    ASSERT_NO_FATAL_FAILURE(Connect(*dialog));
    CGrblLink& link = dialog->Link();
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::StatusChanged));
    EXPECT_EQ(link.Status().state, EGrblState::Alarm);
    EXPECT_TRUE(Contains(Label(*dialog, "nvGrblState"), "Alarm"));
    EXPECT_FALSE(Button(*dialog, "nvGrblStart")->isEnabled());
    EXPECT_FALSE(Button(*dialog, "nvGrblFrame")->isEnabled());
    ASSERT_TRUE(Button(*dialog, "nvGrblUnlock")->isEnabled());

    Button(*dialog, "nvGrblUnlock")->click();
    ASSERT_TRUE(nvtest::WaitForTheLink(link, [&] { return link.Status().state == EGrblState::Idle; }));
    EXPECT_FALSE(Button(*dialog, "nvGrblUnlock")->isEnabled());
    ASSERT_TRUE(Button(*dialog, "nvGrblStart")->isEnabled());

    boxes.ShootNext("send_to_laser_alarm_box");
    Button(*dialog, "nvGrblStart")->click();
    ASSERT_TRUE(boxes.WaitFor(1));
    // The stop after the alarm may have ended while the box was up.
    ASSERT_TRUE(WaitForEnd(*dialog));
    for (const std::string& text : {boxes.texts[0], dialog->Message().toStdString()}) {
        EXPECT_TRUE(Contains(text, "Alarm 2: " + GrblAlarmMeaning(2))) << text;
        EXPECT_TRUE(Contains(text, "job has stopped")) << text;
    }
    // Locked again until the user says otherwise; the job's time has stopped.
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::StatusChanged));
    EXPECT_EQ(link.Status().state, EGrblState::Alarm);
    const std::string alarmed = Label(*dialog, "nvGrblProgressText");
    EXPECT_EQ(ProgressASecondOn(*dialog), alarmed);
    EXPECT_TRUE(Button(*dialog, "nvGrblUnlock")->isEnabled());
    EXPECT_FALSE(Button(*dialog, "nvGrblStart")->isEnabled());
    EXPECT_TRUE(GrabWidget(dialog.get(), "send_to_laser_alarm"));
}

// The machine gone mid-job (GRBL killed: its terminal goes, as a pulled
// USB cable's port does) and a machine that stops answering (GRBL stopped
// where it stands).
TEST_F(SendToLaser, APulledCableAndASilentMachineAreSaidAndTheWindowMayClose)
{
    struct Case {
        const char* shot;
        bool (CGrblSim::*act)();
        const char* says;
    };
    const Case cases[] = {
        {"send_to_laser_not_answering", &CGrblSim::Freeze, "has stopped answering"},
        {"send_to_laser_cable_pulled", &CGrblSim::Kill, "was lost"},
    };
    ASSERT_NO_FATAL_FAILURE(StartGrbl(kFast));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        if (&c != cases) {
            std::string why;
            m_sim.End();
            ASSERT_TRUE(m_sim.Start(&why)) << why;
        }
        CBoxes boxes;
        // The machine silent: said after the silence of a real machine's link.
        CGrblLink::CTimings timings = SimTimings();
        timings.silenceMs = CGrblLink::CTimings().silenceMs;
        auto dialog = Window(Job(100), timings);
        ASSERT_NO_FATAL_FAILURE(Connect(*dialog));
        CGrblLink& link = dialog->Link();
        Button(*dialog, "nvGrblStart")->click();
        ASSERT_TRUE(nvtest::WaitForTheLink(link, [&] { return link.LinesDone() > 60; }));
        ASSERT_TRUE((m_sim.*c.act)());
        boxes.ShootNext((std::string(c.shot) + "_box").c_str());
        ASSERT_TRUE(boxes.WaitFor(1));
        for (const std::string& text : {boxes.texts[0], dialog->Message().toStdString()}) {
            EXPECT_TRUE(Contains(text, c.says)) << text;
            EXPECT_TRUE(Contains(text, "may still run what it holds")) << text;
            EXPECT_TRUE(Contains(text, "own stop button")) << text;
        }
        EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Closed);
        EXPECT_EQ(Label(*dialog, "nvGrblState"), "Not connected");
        EXPECT_TRUE(Button(*dialog, "nvGrblConnect")->isEnabled());
        EXPECT_TRUE(GrabWidget(dialog.get(), c.shot));
        Button(*dialog, "nvGrblClose")->click();
        EXPECT_FALSE(dialog->isVisible());
    }
}

// GRBL's defaults (no settings stored: it greets with "error:7" first):
// laser mode off and 200 x 200 mm of travel, which a 250 mm job from a
// lower left origin exceeds on the right, its overscan on the left too.
TEST_F(SendToLaser, AsksBeforeAJobWithoutLaserModeOrBeyondTheTravelAndMovesNothingOnNo)
{
    ASSERT_NO_FATAL_FAILURE(StartGrbl({}));
    CBoxes boxes;
    CGrblJob job = Job(20);
    job.grbl.m_eOrigin = CGrblSettings::EOrigin::LowerLeft;
    job.burned = CGrblBox{0.0, 0.0, 240.0, 0.38};
    job.travel = CGrblBox{-2.5, 0.0, 250.0, 0.38};
    auto dialog = Window(job);
    ASSERT_NO_FATAL_FAILURE(Connect(*dialog));
    CGrblLink& link = dialog->Link();
    EXPECT_TRUE(Contains(Label(*dialog, "nvGrblSettings"), "laser mode OFF"));

    // No (the default) to Start: nothing is sent.
    Button(*dialog, "nvGrblStart")->click();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(Contains(boxes.texts[0], "Laser mode is off on this machine ($32=0)")) << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0], "burns a dot")) << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0], "does not fit the machine's travel")) << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0], "travels 200.0 x 200.0 mm ($130, $131)")) << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0],
                         "2.5 mm past the left end (X -2.5 mm) and 50 mm past the right end (X 250 mm)"))
        << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0], "Start the job anyway?")) << boxes.texts[0];
    // Frame asks about the travel alone, of what it traces: the laser is
    // off while it traces.
    boxes.ShootNext("send_to_laser_travel_exceeded_box");
    Button(*dialog, "nvGrblFrame")->click();
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_FALSE(Contains(boxes.texts[1], "$32")) << boxes.texts[1];
    EXPECT_TRUE(Contains(boxes.texts[1], "The frame does not fit")) << boxes.texts[1];
    EXPECT_TRUE(Contains(boxes.texts[1], "reaches 40 mm past the right end (X 240 mm).")) << boxes.texts[1];
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Ready);
    EXPECT_EQ(link.LinesSent(), 0);
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::StatusChanged));
    EXPECT_EQ(link.Status().state, EGrblState::Idle);
    EXPECT_EQ(link.Status().machine[0], 0.0);

    // Yes: the job starts.
    boxes.AnswerYes(true);
    Button(*dialog, "nvGrblStart")->click();
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Running);
    EXPECT_GT(link.LinesSent(), 0);
    Button(*dialog, "nvGrblStop")->click();
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::JobStopped));
}

// A port that does not exist, and one that is no serial line (a file,
// /dev/null), are said at once in the window and in a box, nothing sent.
TEST(SendToLaserPort, APortThatDoesNotExistOrIsNoSerialLineIsSaidAtOnce)
{
    CTempDir dir;
    const std::string file = dir.File("job-as-port");
    WriteText(file, "not a port\n");
    struct Case {
        std::string port;
        std::string says;
        const char* shot;
    };
    const Case cases[] = {
        {"/dev/ttyUSB-not-there", "There is no port /dev/ttyUSB-not-there", "send_to_laser_port_missing"},
        {"/dev/null", "The port /dev/null is not a laser's serial port: it is not a terminal", "send_to_laser_port_refused"},
        {file, "is a file, not a serial port. Nothing was sent to it", "send_to_laser_port_file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        CBoxes boxes;
        CGrblJob job;
        job.gcodePath = "job.gcode";
        CGrblConnection connection;
        connection.portName = c.port;
        CTestJobMaker maker;
        CDlgSendToLaser dialog(job, connection, maker);
        dialog.show();
        // A label with a mnemonic shows its '&' unless it has a buddy: the
        // port's label takes the port list.
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text().contains(QLatin1Char('&'))) {
                EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
            }
        }
        ASSERT_NE(dialog.findChild<QWidget*>(QStringLiteral("nvGrblPort")), nullptr);
        boxes.ShootNext((std::string(c.shot) + "_box").c_str());
        Button(dialog, "nvGrblConnect")->click();
        ASSERT_TRUE(boxes.WaitFor(1));
        for (const std::string& text : {boxes.texts[0], dialog.Message().toStdString()})
            EXPECT_TRUE(Contains(text, c.says)) << text;
        EXPECT_EQ(dialog.Link().Phase(), CGrblLink::EPhase::Closed);
        EXPECT_TRUE(Button(dialog, "nvGrblConnect")->isEnabled());
        EXPECT_TRUE(GrabWidget(&dialog, c.shot));
    }
    EXPECT_EQ(ReadText(file), "not a port\n");
}

// The pictures of a test body run as another user (NV_RUN_UNPRIVILEGED):
// the child writes them into a folder of the grabs folder open to it, and
// the parent moves them up into the grabs folder as the test ends.
class CChildShots {
public:
    CChildShots()
    {
        if (std::getenv("NV_SHOTS")) return;  // in the child: the parent has set the folder
        m_dir = ShotsFolder().toStdString() + "/nvtest-child-" + std::to_string(::getpid());
        std::filesystem::create_directories(m_dir);
        ::chmod(m_dir.c_str(), 0777);
        m_shots.emplace("NV_SHOTS", m_dir.c_str());
    }
    ~CChildShots()
    {
        if (m_dir.empty()) return;
        m_shots.reset();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir, ec))
            std::filesystem::copy_file(entry.path(), ShotsFolder().toStdString() + "/" + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing, ec);
        std::filesystem::remove_all(m_dir, ec);
    }
    CChildShots(const CChildShots&) = delete;
    CChildShots& operator=(const CChildShots&) = delete;

private:
    std::string m_dir;
    std::optional<nvtest::CScopedVariable> m_shots;
};

// A port this user may not open (as a serial port is to a user outside the
// dialout group): the window names the group and the command that adds
// the user to it.
TEST(SendToLaserPort, APortThisUserMayNotUseNamesTheGroupAndTheCommand)
{
    CChildShots shots;
    NV_RUN_UNPRIVILEGED();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = nvtest::SlaveName(master);
    ASSERT_FALSE(slave.empty());
    ASSERT_EQ(::chmod(slave.c_str(), 0), 0);
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    const std::string user = me->pw_name;

    CBoxes boxes;
    CGrblJob job;
    job.gcodePath = "job.gcode";
    CGrblConnection connection;
    connection.portName = slave;
    CTestJobMaker maker;
    CDlgSendToLaser dialog(job, connection, maker);
    dialog.show();
    boxes.ShootNext("send_to_laser_permission_box");
    Button(dialog, "nvGrblConnect")->click();
    ASSERT_TRUE(boxes.WaitFor(1));
    for (const std::string& text : {boxes.texts[0], dialog.Message().toStdString()}) {
        EXPECT_TRUE(Contains(text, "This user (" + user + ") may not use the port " + slave)) << text;
        EXPECT_TRUE(Contains(text, "sudo usermod -aG dialout " + user)) << text;
        EXPECT_TRUE(Contains(text, "log out")) << text;
    }
    GrabWidget(&dialog, "send_to_laser_permission");
    ::close(master);
}

// Another user's pipe (FIFO) at the port's lock name (/var/lock is open to
// every user) is said at once when Connect is pressed, with whose it is
// and the administrator's command that removes it, and the window stays
// the user's: nothing waits on the pipe. The user's own lock file that no
// program holds (left empty) is taken over, and the window says so as it
// connects. The body runs as user 65534 (NvUnprivileged.h) with a lock
// folder of its own (NvOwnLockFolder.h), where root has put the pipe
// beside the two pseudo-terminals it gives the user for ports.
TEST(SendToLaserPort, WhatLiesAtThePortsLockNameIsSaidAtOnce)
{
    NV_RUN_WITH_OWN_LOCK_FOLDER();
    const auto lockOf = [](const std::string& port) {
        std::string device = port.substr(5);
        std::replace(device.begin(), device.end(), '/', '_');
        return "/var/lock/LCK.." + device;
    };
    struct CMasters {
        std::vector<int> fds;
        ~CMasters()
        {
            for (int fd : fds) ::close(fd);
        }
    } masters;
    std::optional<CChildShots> shots;
    std::optional<nvtest::CScopedVariable> given;
    if (::geteuid() == 0) {
        std::string ports;
        for (int i = 0; i < 2; ++i) {
            const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(master, 0);
            masters.fds.push_back(master);
            ASSERT_EQ(::grantpt(master), 0);
            ASSERT_EQ(::unlockpt(master), 0);
            const std::string slave = nvtest::SlaveName(master);
            ASSERT_EQ(::chown(slave.c_str(), nvtest::kNobody, nvtest::kNoGroup), 0);
            ports += (ports.empty() ? "" : " ") + slave;
            if (i == 0) {
                ASSERT_EQ(::mkfifo(lockOf(slave).c_str(), 0644), 0);
            }
        }
        given.emplace("NV_TEST_LOCK_PORTS", ports.c_str());
        shots.emplace();
    }
    NV_RUN_UNPRIVILEGED();
    const char* ports = std::getenv("NV_TEST_LOCK_PORTS");
    ASSERT_NE(ports, nullptr);
    std::istringstream names(ports);
    std::string theirs, own;
    names >> theirs >> own;
    struct Case {
        const char* shot;
        std::string port;
        std::string says;
    };
    const Case cases[] = {
        {"send_to_laser_lock_fifo", theirs,
         "The port " + theirs + " cannot be locked for this program: at the name of its lock file, " + lockOf(theirs)
             + ", lies a pipe (FIFO) of the user root, which is no lock file. Nothing was read from it or sent to the "
               "port. Only they or the administrator can remove it; ask the administrator to:\n\n    sudo rm '"
             + lockOf(theirs) + "'\n\nthen connect again."},
        {"send_to_laser_lock_taken_over", own,
         "The port's lock file " + lockOf(own) + " was empty and no program held it: a program that ended before it "
             "wrote the file left it. It was taken over.\nConnecting to " + own + "..."},
    };
    WriteText(lockOf(own), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        CBoxes boxes;
        // A job as the program writes one (its file is not read here).
        CGrblJob job;
        job.gcodePath = "job.gcode";
        job.name = "photo.nvs";
        job.lineCount = 2187;
        job.burned = CGrblBox{0.0, 0.0, 24.384, 16.3};
        job.travel = CGrblBox{-2.5, 0.0, 26.884, 16.3};
        job.estimatedSeconds = 95.0;
        job.feed = 3000.0;
        job.powerS = 450.0;
        job.grbl.m_bDriven = true;
        job.grbl.m_fMaxRate = 3000.0f;
        job.grbl.m_fAcceleration = 200.0f;
        CGrblConnection connection;
        connection.portName = c.port;
        CTestJobMaker maker;
        CDlgSendToLaser dialog(job, connection, maker);
        dialog.show();
        const bool refused = c.port == theirs;
        if (refused) boxes.ShootNext((std::string(c.shot) + "_box").c_str());
        Button(dialog, "nvGrblConnect")->click();
        if (refused) {
            ASSERT_TRUE(boxes.WaitFor(1));
            for (const std::string& text : {boxes.texts[0], dialog.Message().toStdString()})
                EXPECT_EQ(text, c.says);
            EXPECT_EQ(dialog.Link().Phase(), CGrblLink::EPhase::Closed);
            EXPECT_TRUE(Button(dialog, "nvGrblConnect")->isEnabled());
            struct stat st {};
            EXPECT_EQ(::lstat(lockOf(c.port).c_str(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else {
            EXPECT_EQ(Label(dialog, "nvGrblMessage"), c.says);
            EXPECT_EQ(dialog.Link().Phase(), CGrblLink::EPhase::Connecting);
        }
        EXPECT_TRUE(GrabWidget(&dialog, c.shot));
    }
}

// Which side of the travel what moves leaves, for each place of the origin:
// the travel lies right of and above a lower left origin, right of and
// below an upper left one, around a centre one.
TEST(SendToLaserTravel, EverySideThatDoesNotFitIsSaid)
{
    using EOrigin = CGrblSettings::EOrigin;
    struct Case {
        EOrigin origin;
        CGrblBox box;
        double travelX, travelY;
        std::vector<std::string> says;  // the sides past the travel, in order; none: it fits
    };
    const Case cases[] = {
        {EOrigin::LowerLeft, {0.0, 0.0, 24.384, 16.3}, 200, 200, {}},
        {EOrigin::LowerLeft, {0.0, 0.0, 200.0, 200.0}, 200, 200, {}},
        // The overscan left of the origin.
        {EOrigin::LowerLeft, {-2.5, 0.0, 26.884, 16.3}, 200, 200, {"2.5 mm past the left end (X -2.5 mm)"}},
        {EOrigin::LowerLeft, {0.0, 0.0, 200.001, 200.0}, 200, 200, {"0.001 mm past the right end (X 200.001 mm)"}},
        {EOrigin::LowerLeft,
         {0.0, -1.0, 250.0, 210.0},
         200,
         200,
         {"50 mm past the right end (X 250 mm)", "1 mm past the bottom end (Y -1 mm)",
          "10 mm past the top end (Y 210 mm)"}},
        // Below an upper left origin is where it burns.
        {EOrigin::UpperLeft, {0.0, -16.3, 24.384, 0.0}, 200, 200, {}},
        {EOrigin::UpperLeft, {-2.5, -16.3, 26.884, 0.0}, 200, 200, {"2.5 mm past the left end (X -2.5 mm)"}},
        {EOrigin::UpperLeft, {0.0, -210.0, 24.0, 0.0}, 200, 200, {"10 mm past the bottom end (Y -210 mm)"}},
        {EOrigin::UpperLeft, {0.0, -10.0, 24.0, 0.5}, 200, 200, {"0.5 mm past the top end (Y 0.5 mm)"}},
        // Around a centre origin, half the travel each way.
        {EOrigin::Center, {-14.692, -8.15, 14.692, 8.15}, 200, 200, {}},
        {EOrigin::Center,
         {-110.0, -8.0, 110.0, 8.0},
         200,
         200,
         {"10 mm past the left end (X -110 mm)", "10 mm past the right end (X 110 mm)"}},
        {EOrigin::Center, {-10.0, -130.0, 10.0, 0.0}, 300, 250, {"5 mm past the bottom end (Y -130 mm)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << CGrblSettings::OriginName(c.origin) << " " << c.box.minX << ","
                                          << c.box.minY << " " << c.box.maxX << "," << c.box.maxY);
        const std::string doubt =
            CDlgSendToLaser::TravelDoubt(c.box, c.origin, c.travelX, c.travelY, QStringLiteral("job")).toStdString();
        if (c.says.empty()) {
            EXPECT_EQ(doubt, "");
            continue;
        }
        std::string sides = c.says.front();
        for (std::size_t i = 1; i < c.says.size(); ++i) sides += (i + 1 == c.says.size() ? " and " : ", ") + c.says[i];
        EXPECT_TRUE(Contains(doubt, "The job does not fit the machine's travel")) << doubt;
        EXPECT_TRUE(Contains(doubt, "reaches " + sides + ". The head may hit")) << doubt;
        const char* where = c.origin == EOrigin::LowerLeft   ? "its lower left corner"
                            : c.origin == EOrigin::UpperLeft ? "its upper left corner"
                                                             : "its centre";
        EXPECT_TRUE(Contains(doubt, std::string("taken from the origin at ") + where)) << doubt;
    }
}

// Frame traces the outline of what burns, not the overscan beside it, and
// its progress follows the head: never full while the head still moves.
TEST_F(SendToLaser, FrameTracesWhatBurnsAndItsProgressFollowsTheHead)
{
    std::vector<std::string> settings = kFast;
    settings.push_back("$110=3000");  // 50 mm/s: a few seconds round
    ASSERT_NO_FATAL_FAILURE(StartGrbl(settings));
    CBoxes boxes;
    CGrblJob job = Job(20);
    job.grbl.m_eOrigin = CGrblSettings::EOrigin::LowerLeft;
    job.burned = CGrblBox{10.0, 5.0, 30.0, 20.0};
    job.travel = CGrblBox{0.0, 0.0, 40.0, 20.0};
    auto dialog = Window(job);
    ASSERT_NO_FATAL_FAILURE(Connect(*dialog));
    CGrblLink& link = dialog->Link();
    auto* bar = Find<QProgressBar>(*dialog, "nvGrblProgress");

    std::vector<int> whileMoving;
    double mostX = -1e9, mostY = -1e9;
    const QMetaObject::Connection watch = QObject::connect(&link, &CGrblLink::StatusChanged, [&] {
        if (link.Phase() != CGrblLink::EPhase::Running) return;
        mostX = std::max(mostX, link.Status().work[0]);
        mostY = std::max(mostY, link.Status().work[1]);
        if (link.Status().state == EGrblState::Run) whileMoving.push_back(bar->value());
    });
    Button(*dialog, "nvGrblFrame")->click();
    ASSERT_EQ(link.Phase(), CGrblLink::EPhase::Running);
    ASSERT_TRUE(WaitForEnd(*dialog));
    QObject::disconnect(watch);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(Label(*dialog, "nvGrblMessage"), "The frame is traced.");
    // Round the burned outline, back at its first corner.
    EXPECT_NEAR(link.Status().work[0], job.burned.minX, 1e-3);
    EXPECT_NEAR(link.Status().work[1], job.burned.minY, 1e-3);
    EXPECT_LE(mostX, job.burned.maxX + 1e-3);
    EXPECT_LE(mostY, job.burned.maxY + 1e-3);
    EXPECT_GT(mostX, job.burned.minX);
    // While the head moved the bar grew and stayed short of full; full at the end.
    ASSERT_GE(whileMoving.size(), 3u);
    EXPECT_TRUE(std::is_sorted(whileMoving.begin(), whileMoving.end()));
    EXPECT_LT(whileMoving.back(), 1000);
    EXPECT_GT(whileMoving.back(), 500);
    EXPECT_EQ(bar->value(), 1000);
}

// The machine is the truth: its own $30 and $110 differ from the job's
// (written for GRBL's defaults), so the job is made again for them before
// Frame or Start, the window says what changed and asks whether the
// machines database keeps them. A job that cannot be made again leaves
// Frame and Start off and says why.
TEST_F(SendToLaser, TheMachinesOwnValuesMakeTheJobAgainAndTheWindowSaysWhatChanged)
{
    std::vector<std::string> settings = kFast;
    settings.insert(settings.end(), {"$30=255", "$110=3000"});
    ASSERT_NO_FATAL_FAILURE(StartGreetedGrbl(settings));
    struct Case {
        const char* name;
        bool yes;              // to the database's question
        bool remakeWorks;
        std::string remakeWhy;
        std::string saveWhy;
    };
    const Case cases[] = {
        {"saved", true, true, "", ""},
        {"kept", false, true, "", ""},
        {"save fails", true, true, "", "The disk is full."},
        {"remake fails", true, false, "The disk is full.", ""},
        {"remake cancelled", true, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBoxes boxes;
        boxes.AnswerYes(c.yes);
        if (c.remakeWorks && c.yes) boxes.ShootNext("send_to_laser_values_changed_box");
        m_maker = CTestJobMaker();
        m_maker.remakeWorks = c.remakeWorks;
        m_maker.remakeWhy = c.remakeWhy;
        m_maker.saveWhy = c.saveWhy;
        // Written for $30=1000, $110=500 and $120=10 (the machine's: 255,
        // 3000 and 20000).
        CGrblJob job = Job(20);
        job.grbl.m_fFullPower = 1000.0f;
        job.grbl.m_fMaxRate = 500.0f;
        job.grbl.m_fAcceleration = 10.0f;
        job.feed = 500.0;
        job.powerS = 700.0;
        job.estimatedSeconds = 60.0;
        auto dialog = Window(job);
        ASSERT_NO_FATAL_FAILURE(Connect(*dialog));

        // Asked once, with the machine's values in place of the job's, the rest kept.
        ASSERT_EQ(m_maker.remakes.size(), 1u);
        CGrblSettings expected = job.grbl;
        expected.m_fFullPower = 255.0f;
        expected.m_fMaxRate = 3000.0f;
        expected.m_fAcceleration = 20000.0f;
        EXPECT_EQ(m_maker.remakes[0], expected);
        const std::string message = Label(*dialog, "nvGrblMessage");
        EXPECT_TRUE(Contains(message, "differ from those the job was written for")) << message;
        EXPECT_TRUE(Contains(message, "$30 (full power S): 1000 -> 255")) << message;
        EXPECT_TRUE(Contains(message, "$110 (maximum rate): 500 -> 3000 mm/min")) << message;
        EXPECT_TRUE(Contains(message, "$120 (acceleration): 10 -> 20000 mm/sec^2")) << message;
        const bool go = Button(*dialog, "nvGrblStart")->isEnabled();
        if (!c.remakeWorks) {
            // The job stays as it was, and nothing may run it.
            EXPECT_TRUE(boxes.texts.empty());
            EXPECT_EQ(dialog->Job().grbl, job.grbl);
            EXPECT_FALSE(go);
            EXPECT_FALSE(Button(*dialog, "nvGrblFrame")->isEnabled());
            const std::string why = dialog->Message().toStdString();
            EXPECT_TRUE(Contains(why, c.remakeWhy.empty() ? "was cancelled" : "could not be made again for them: "
                                                                                 + c.remakeWhy))
                << why;
            EXPECT_TRUE(Contains(why, "Frame and Start stay off")) << why;
            if (c.remakeWhy.empty()) {
                EXPECT_TRUE(GrabWidget(dialog.get(), "send_to_laser_values_not_remade"));
            }
            continue;
        }
        EXPECT_TRUE(go);
        // The job the machine gets, and its estimate, are the new ones.
        EXPECT_EQ(dialog->Job().grbl, expected);
        EXPECT_EQ(dialog->Job().powerS, 178.5);
        EXPECT_EQ(dialog->Job().estimatedSeconds, 10.0);
        const std::string jobText = Label(*dialog, "nvGrblJob");
        EXPECT_TRUE(Contains(jobText, "about 0:10")) << jobText;
        EXPECT_TRUE(Contains(jobText, "S178.5 of $30=255 at F500 mm/min (written for $110=3000, $120=20000)"))
            << jobText;
        EXPECT_TRUE(Contains(message, "it burns at S178.5 and F500 mm/min, and takes about 0:10 (was 1:00)"))
            << message;
        // The question, and the database's answer.
        ASSERT_GE(boxes.texts.size(), 1u);
        EXPECT_TRUE(Contains(boxes.texts[0], "1000 -> 255")) << boxes.texts[0];
        EXPECT_TRUE(Contains(boxes.texts[0], "Save the machine's values into the machines database, in the entry of "
                                             "Test Laser 1"))
            << boxes.texts[0];
        EXPECT_EQ(m_maker.saves.size(), c.yes ? 1u : 0u);
        if (c.yes) {
            EXPECT_EQ(m_maker.saves[0], expected);
        }
        const std::string after = Label(*dialog, "nvGrblMessage");
        if (!c.saveWhy.empty()) {
            ASSERT_EQ(boxes.texts.size(), 2u);
            EXPECT_TRUE(Contains(boxes.texts[1], "were not saved into the machines database.\n\n" + c.saveWhy))
                << boxes.texts[1];
            EXPECT_TRUE(Contains(dialog->Message().toStdString(), c.saveWhy)) << after;
        } else {
            EXPECT_EQ(boxes.texts.size(), 1u);
            EXPECT_EQ(Contains(after, "The machines database keeps them"), c.yes) << after;
        }
        if (c.yes && c.saveWhy.empty()) {
            EXPECT_TRUE(GrabWidget(dialog.get(), "send_to_laser_values_changed"));
        }
    }

    // Values GRBL reports rounded ($30 whole, the rates to 3 decimals) are
    // the job's where they round to what it reports: nothing to make again.
    CBoxes boxes;
    m_maker = CTestJobMaker();
    CGrblJob job = Job(20);
    job.grbl.m_fFullPower = 255.4f;
    job.grbl.m_fMaxRate = 3000.0004f;
    auto dialog = Window(job);
    ASSERT_NO_FATAL_FAILURE(Connect(*dialog));
    EXPECT_TRUE(m_maker.remakes.empty());
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(Button(*dialog, "nvGrblStart")->isEnabled());
    dialog.reset();

    // A job estimated for another junction deviation than the machine's
    // ($11, GRBL's 0.010 mm here) is made again for the machine's, so the
    // estimate is the machine's; no entry keeps $11, so nothing is asked.
    m_maker = CTestJobMaker();
    job.grbl.m_fFullPower = 255.0f;
    job.grbl.m_fMaxRate = 3000.0f;
    job.junctionDeviation = 0.05;
    dialog = Window(job);
    ASSERT_NO_FATAL_FAILURE(Connect(*dialog));
    ASSERT_EQ(m_maker.remakes.size(), 1u);
    EXPECT_EQ(m_maker.remakes[0], job.grbl);
    EXPECT_EQ(m_maker.junctionDeviations[0], 0.01);
    EXPECT_EQ(dialog->Job().junctionDeviation, 0.01);
    const std::string message = Label(*dialog, "nvGrblMessage");
    EXPECT_TRUE(Contains(message, "$11 (junction deviation): 0.05 -> 0.01 mm")) << message;
    EXPECT_FALSE(Contains(message, "$30")) << message;
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(m_maker.saves.empty());
    EXPECT_TRUE(Button(*dialog, "nvGrblStart")->isEnabled());
}

// Laser mode off is offered to be switched on: a question first (what
// laser mode does), then $32=1 is sent and the settings read again.
TEST_F(SendToLaser, LaserModeOffIsOfferedAndSwitchedOnOnlyOnTheUsersYes)
{
    std::vector<std::string> settings = kFast;
    settings.push_back("$32=0");
    ASSERT_NO_FATAL_FAILURE(StartGreetedGrbl(settings));
    CBoxes boxes;
    auto dialog = Window(Job(20));
    ASSERT_NO_FATAL_FAILURE(Connect(*dialog));
    CGrblLink& link = dialog->Link();
    QPushButton* offer = Button(*dialog, "nvGrblLaserMode");
    EXPECT_TRUE(Contains(Label(*dialog, "nvGrblSettings"), "laser mode OFF"));
    ASSERT_TRUE(offer->isVisible());
    ASSERT_TRUE(offer->isEnabled());
    EXPECT_TRUE(GrabWidget(dialog.get(), "send_to_laser_laser_mode_off"));

    // No: nothing is sent; the machine, its settings read again on the
    // same connection (a setting written as it stands, which has the link
    // read them all: after any line queued before it), still has it off.
    boxes.ShootNext("send_to_laser_laser_mode_question");
    offer->click();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(Contains(boxes.texts[0], "switch the laser off whenever the head stands still")) << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0], "Send $32=1 to the machine now?")) << boxes.texts[0];
    const std::optional<double> rate = link.Setting(110);
    ASSERT_TRUE(rate);
    ASSERT_TRUE(link.WriteSetting(110, *rate));
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::SettingsReread));
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Ready);
    EXPECT_EQ(link.Setting(32), 0.0);
    EXPECT_TRUE(offer->isVisible());

    // Yes: sent, read again, shown.
    boxes.AnswerYes(true);
    offer->click();
    ASSERT_EQ(boxes.texts.size(), 2u);
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::SettingsReread));
    EXPECT_EQ(link.Setting(32), 1.0);
    EXPECT_TRUE(Contains(Label(*dialog, "nvGrblSettings"), "laser mode on")) << Label(*dialog, "nvGrblSettings");
    EXPECT_FALSE(offer->isVisible());
    EXPECT_TRUE(Contains(Label(*dialog, "nvGrblMessage"), "Laser mode is on ($32=1)"));
    EXPECT_TRUE(dialog->Message().isEmpty()) << dialog->Message().toStdString();
    // And the job starts without the question about it.
    Button(*dialog, "nvGrblStart")->click();
    EXPECT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Running);
    ASSERT_TRUE(WaitForEnd(*dialog));
}

// The time of a job stops with it (at its end, and at a stop), and what
// the window showed stays after Disconnect: the settings last read and
// the last job's progress.
TEST_F(SendToLaser, TheTimeStopsWithTheJobAndDisconnectKeepsTheSettingsAndTheProgress)
{
    ASSERT_NO_FATAL_FAILURE(StartGrbl(kFast));
    CBoxes boxes;
    const CGrblJob job = Job(40);
    auto dialog = Window(job);
    ASSERT_NO_FATAL_FAILURE(Connect(*dialog));
    CGrblLink& link = dialog->Link();

    // Stopped by the user.
    Button(*dialog, "nvGrblStart")->click();
    ASSERT_TRUE(nvtest::WaitForTheLink(link, [&] { return link.LinesDone() > 40; }));
    Button(*dialog, "nvGrblStop")->click();
    ASSERT_TRUE(nvtest::WaitForTheLinkSignal(link, &CGrblLink::JobStopped));
    const std::string stopped = Label(*dialog, "nvGrblProgressText");
    EXPECT_EQ(ProgressASecondOn(*dialog), stopped);

    // To the end.
    Button(*dialog, "nvGrblStart")->click();
    ASSERT_TRUE(WaitForEnd(*dialog));
    const std::string done = Label(*dialog, "nvGrblProgressText");
    EXPECT_TRUE(Contains(done, "Lines " + std::to_string(job.lineCount) + " of ")) << done;
    EXPECT_EQ(ProgressASecondOn(*dialog), done);

    const std::string settings = Label(*dialog, "nvGrblSettings");
    Button(*dialog, "nvGrblConnect")->click();
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Closed);
    EXPECT_EQ(Label(*dialog, "nvGrblState"), "Not connected");
    EXPECT_EQ(Label(*dialog, "nvGrblSettings"), settings);
    EXPECT_EQ(Label(*dialog, "nvGrblProgressText"), done);
    EXPECT_EQ(Find<QProgressBar>(*dialog, "nvGrblProgress")->value(), 1000);
    EXPECT_TRUE(boxes.texts.empty());
}

// A port another program holds (here a port of the test's own) is said as
// such, and the window may connect once it is free.
TEST_F(SendToLaser, APortAnotherProgramHoldsIsSaid)
{
    ASSERT_NO_FATAL_FAILURE(StartGreetedGrbl(kFast));
    CBoxes boxes;
    auto dialog = Window(Job(20));
    {
        QSerialPort holder(QString::fromStdString(m_sim.Port()));
        ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
        boxes.ShootNext("send_to_laser_port_held_box");
        Button(*dialog, "nvGrblConnect")->click();
        ASSERT_TRUE(boxes.WaitFor(1));
        for (const std::string& text : {boxes.texts[0], dialog->Message().toStdString()})
            EXPECT_TRUE(Contains(text, "The port " + m_sim.Port() + " is held by another program")) << text;
        EXPECT_EQ(dialog->Link().Phase(), CGrblLink::EPhase::Closed);
        EXPECT_TRUE(GrabWidget(dialog.get(), "send_to_laser_port_held"));
    }
    ASSERT_NO_FATAL_FAILURE(Connect(*dialog));
    EXPECT_EQ(Label(*dialog, "nvGrblState"), "Idle");
}

// A long message takes room of its own: the port row, the machine's lines
// and the job's lines keep the height their text needs, and so does the
// message.
TEST(SendToLaserPort, ALongMessageSqueezesNeitherThePortRowNorTheJobLines)
{
    CBoxes boxes;
    CGrblJob job;
    job.gcodePath = "job.gcode";
    job.name = "a session with a long name for its window.nvs";
    job.feedNote = "The parameter set's speed asks more than the machine's maximum rate ($110=500 mm/min): the feed "
                   "is capped at F500 mm/min, with the power S129.859.";
    CGrblConnection connection;
    connection.portName = "/dev/serial/by-id/usb-a-laser-that-is-not-plugged-in-with-a-long-name-if00-port0";
    CTestJobMaker maker;
    CDlgSendToLaser dialog(job, connection, maker);
    dialog.show();
    Button(dialog, "nvGrblConnect")->click();
    ASSERT_TRUE(boxes.WaitFor(1));
    ASSERT_TRUE(Contains(dialog.Message().toStdString(), "There is no port")) << dialog.Message().toStdString();
    // The layout as the window shows it once its events are handled.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisible() || (!qobject_cast<const QLabel*>(w) && !qobject_cast<const QComboBox*>(w)
                                && !qobject_cast<const QPushButton*>(w) && !qobject_cast<const QProgressBar*>(w)))
            continue;
        const int needed = w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->sizeHint().height();
        EXPECT_GE(w->height(), needed) << w->objectName().toStdString() << ": "
                                       << (qobject_cast<const QLabel*>(w)
                                               ? qobject_cast<const QLabel*>(w)->text().toStdString()
                                               : std::string(w->metaObject()->className()));
    }
    EXPECT_TRUE(GrabWidget(&dialog, "send_to_laser_long_message"));
}

}  // namespace
