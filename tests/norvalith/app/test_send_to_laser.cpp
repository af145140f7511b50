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
#include "NvGrblSim.h"
#include "NvModalAnswerer.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nvtest::CGrblSim;
using nvtest::WaitForSignal;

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

// GRBL's settings for the tests: laser mode on, fast, 300 x 250 mm.
const std::vector<std::string> kFast = {"$32=1",      "$100=80",    "$101=80",   "$110=30000", "$111=30000",
                                        "$120=20000", "$121=20000", "$130=300",  "$131=250"};

// A simulator in a scratch folder, and the window on it.
class SendToLaser : public testing::Test {
protected:
    // Starts GRBL with the settings given (none: GRBL's defaults).
    void StartGrbl(const std::vector<std::string>& settings)
    {
        if (const std::string missing = CGrblSim::Missing(); !missing.empty()) GTEST_SKIP() << missing;
        std::string why;
        if (!settings.empty()) {
            ASSERT_TRUE(m_sim.Configure(settings, &why)) << why;
        }
        ASSERT_TRUE(m_sim.Start(&why)) << why;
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
        std::ofstream(job.gcodePath, std::ios::binary) << text;
        job.lineCount = lines;
        job.minX = -0.2;
        job.minY = 0.0;
        job.maxX = 0.5;
        job.maxY = (rows - 1) * 0.02;
        job.estimatedSeconds = rows * 0.5;
        return job;
    }

    // The window on GRBL's port, shown.
    std::unique_ptr<CDlgSendToLaser> Window(const CGrblJob& job,
                                            const CGrblLink::CTimings& timings = CGrblLink::CTimings())
    {
        CGrblConnection connection;
        connection.portName = m_sim.Port();
        auto dialog = std::make_unique<CDlgSendToLaser>(job, connection, nullptr, timings);
        dialog->show();
        return dialog;
    }

    // Presses Connect and waits for the settings.
    void Connect(CDlgSendToLaser& dialog)
    {
        ASSERT_TRUE(Button(dialog, "nvGrblConnect")->isEnabled());
        Button(dialog, "nvGrblConnect")->click();
        ASSERT_TRUE(WaitForSignal(&dialog.Link(), &CGrblLink::Connected)) << dialog.Message().toStdString();
        // And a status report, so that the window shows the machine.
        ASSERT_TRUE(WaitForSignal(&dialog.Link(), &CGrblLink::StatusChanged));
    }

    // Runs the event loop until the link's job has ended (finished, or
    // stopped after a fault or the user's Stop).
    static bool WaitForEnd(CDlgSendToLaser& dialog)
    {
        return WaitForSignal(&dialog.Link(), &CGrblLink::PhaseChanged, [&] {
            return dialog.Link().Phase() == CGrblLink::EPhase::Ready
                   || dialog.Link().Phase() == CGrblLink::EPhase::Closed;
        });
    }

    CTempDir m_dir;
    CGrblSim m_sim {m_dir.Path().string()};
};

TEST_F(SendToLaser, ConnectsShowsTheMachineTracesTheFrameAndRunsAWholeJob)
{
    StartGrbl(kFast);
    CBoxes boxes;
    const CGrblJob job = Job(80);
    auto dialog = Window(job);
    // Nothing to do before a connection.
    EXPECT_EQ(Label(*dialog, "nvGrblState"), "Not connected");
    for (const char* name : {"nvGrblFrame", "nvGrblStart", "nvGrblPause", "nvGrblStop", "nvGrblUnlock"})
        EXPECT_FALSE(Button(*dialog, name)->isEnabled()) << name;
    EXPECT_EQ(dialog->PortName().toStdString(), m_sim.Port());

    Connect(*dialog);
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
    EXPECT_NEAR(link.Status().work[0], job.minX, 1e-3);
    EXPECT_NEAR(link.Status().work[1], job.minY, 1e-3);
    EXPECT_EQ(link.Status().power, 0.0);

    // The whole job, every line answered.
    Button(*dialog, "nvGrblStart")->click();
    ASSERT_EQ(link.Phase(), CGrblLink::EPhase::Running);
    EXPECT_FALSE(Button(*dialog, "nvGrblClose")->isEnabled());
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::StatusChanged, [&] { return link.LinesDone() > job.lineCount / 3; }));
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
    StartGrbl(kFast);
    CBoxes boxes;
    const CGrblJob job = Job(600);
    auto dialog = Window(job);
    Connect(*dialog);
    CGrblLink& link = dialog->Link();
    Button(*dialog, "nvGrblStart")->click();
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::Progress, [&] { return link.LinesDone() > 100; }));

    // Pause: a feed hold; the head comes to rest.
    QPushButton* pause = Button(*dialog, "nvGrblPause");
    pause->click();
    EXPECT_EQ(pause->text().toStdString(), "&Resume");
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::StatusChanged, [&] {
        return link.Status().state == EGrblState::Hold && link.Status().subState == 0;
    }));
    EXPECT_EQ(Label(*dialog, "nvGrblState"), "Paused");
    // The window stays while the job is held.
    dialog->close();
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(Contains(Label(*dialog, "nvGrblMessage"), "press Stop"));

    // Resume: on it goes.
    pause->click();
    EXPECT_EQ(pause->text().toStdString(), "P&ause");
    const qint64 resumedAt = link.LinesDone();
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::Progress, [&] { return link.LinesDone() > resumedAt + 100; }));

    // Stop: held, reset, the laser off; the machine at rest, not in an alarm.
    Button(*dialog, "nvGrblStop")->click();
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::JobStopped));
    EXPECT_LT(link.LinesDone(), job.lineCount);
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::StatusChanged));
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
    StartGrbl(kFast);
    CBoxes boxes;
    // Line 40: a G-code GRBL does not support (error 20).
    const CGrblJob job = Job(200, "G5X1Y1", 40);
    auto dialog = Window(job);
    Connect(*dialog);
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
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::StatusChanged));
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
    StartGrbl(settings);
    CBoxes boxes;
    auto dialog = Window(Job(100));
    Connect(*dialog);
    CGrblLink& link = dialog->Link();
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::StatusChanged));
    EXPECT_EQ(link.Status().state, EGrblState::Alarm);
    EXPECT_TRUE(Contains(Label(*dialog, "nvGrblState"), "Alarm"));
    EXPECT_FALSE(Button(*dialog, "nvGrblStart")->isEnabled());
    EXPECT_FALSE(Button(*dialog, "nvGrblFrame")->isEnabled());
    ASSERT_TRUE(Button(*dialog, "nvGrblUnlock")->isEnabled());

    Button(*dialog, "nvGrblUnlock")->click();
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::StatusChanged, [&] { return link.Status().state == EGrblState::Idle; }));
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
    // Locked again until the user says otherwise.
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::StatusChanged));
    EXPECT_EQ(link.Status().state, EGrblState::Alarm);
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
    StartGrbl(kFast);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        if (&c != cases) {
            std::string why;
            m_sim.End();
            ASSERT_TRUE(m_sim.Start(&why)) << why;
        }
        CBoxes boxes;
        CGrblLink::CTimings timings;
        timings.silenceMs = 2000;
        auto dialog = Window(Job(600), timings);
        Connect(*dialog);
        CGrblLink& link = dialog->Link();
        Button(*dialog, "nvGrblStart")->click();
        ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::Progress, [&] { return link.LinesDone() > 60; }));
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
// laser mode off and 200 x 200 mm of travel, which a 250 mm job exceeds.
TEST_F(SendToLaser, AsksBeforeAJobWithoutLaserModeOrBeyondTheTravelAndMovesNothingOnNo)
{
    StartGrbl({});
    CBoxes boxes;
    CGrblJob job = Job(20);
    job.maxX = 250.0;
    auto dialog = Window(job);
    Connect(*dialog);
    CGrblLink& link = dialog->Link();
    EXPECT_TRUE(Contains(Label(*dialog, "nvGrblSettings"), "laser mode OFF"));

    // No (the default) to Start: nothing is sent.
    Button(*dialog, "nvGrblStart")->click();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(Contains(boxes.texts[0], "Laser mode is off on this machine ($32=0)")) << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0], "burns a dot")) << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0], "does not fit the machine's travel")) << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0], "travels 200.0 x 200.0 mm ($130, $131)")) << boxes.texts[0];
    EXPECT_TRUE(Contains(boxes.texts[0], "Start the job anyway?")) << boxes.texts[0];
    // Frame asks about the travel alone: the laser is off while it traces.
    Button(*dialog, "nvGrblFrame")->click();
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_FALSE(Contains(boxes.texts[1], "$32")) << boxes.texts[1];
    EXPECT_TRUE(Contains(boxes.texts[1], "The frame does not fit")) << boxes.texts[1];
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Ready);
    EXPECT_EQ(link.LinesSent(), 0);
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::StatusChanged));
    EXPECT_EQ(link.Status().state, EGrblState::Idle);
    EXPECT_EQ(link.Status().machine[0], 0.0);

    // Yes: the job starts.
    boxes.AnswerYes(true);
    Button(*dialog, "nvGrblStart")->click();
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(link.Phase(), CGrblLink::EPhase::Running);
    EXPECT_GT(link.LinesSent(), 0);
    Button(*dialog, "nvGrblStop")->click();
    ASSERT_TRUE(WaitForSignal(&link, &CGrblLink::JobStopped));
}

TEST(SendToLaserPort, APortThatDoesNotExistIsSaidAtOnce)
{
    CBoxes boxes;
    CGrblJob job;
    job.gcodePath = "job.gcode";
    CGrblConnection connection;
    connection.portName = "/dev/ttyUSB-not-there";
    CDlgSendToLaser dialog(job, connection);
    dialog.show();
    // A label with a mnemonic shows its '&' unless it has a buddy: the
    // port's label takes the port list.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().contains(QLatin1Char('&')))
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
    ASSERT_NE(dialog.findChild<QWidget*>(QStringLiteral("nvGrblPort")), nullptr);
    boxes.ShootNext("send_to_laser_port_missing_box");
    Button(dialog, "nvGrblConnect")->click();
    ASSERT_TRUE(boxes.WaitFor(1));
    for (const std::string& text : {boxes.texts[0], dialog.Message().toStdString()})
        EXPECT_TRUE(Contains(text, "There is no port /dev/ttyUSB-not-there")) << text;
    EXPECT_EQ(dialog.Link().Phase(), CGrblLink::EPhase::Closed);
    EXPECT_TRUE(Button(dialog, "nvGrblConnect")->isEnabled());
    EXPECT_TRUE(GrabWidget(&dialog, "send_to_laser_port_missing"));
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
    const std::string slave = ::ptsname(master);
    ASSERT_EQ(::chmod(slave.c_str(), 0), 0);
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    const std::string user = me->pw_name;

    CBoxes boxes;
    CGrblJob job;
    job.gcodePath = "job.gcode";
    CGrblConnection connection;
    connection.portName = slave;
    CDlgSendToLaser dialog(job, connection);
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

}  // namespace
