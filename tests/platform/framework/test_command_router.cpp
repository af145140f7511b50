// Command routing by id: command tables of targets, the route from view to
// application, the update states; the desktop's send-mail launcher.
#include "CCommandRouter.h"
#include "CDocument.h"
#include "CView.h"
#include "NvDesktopMail.h"
#include "NvEventWait.h"
#include "NvTestSupport.h"

#include <QByteArray>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A target whose table the test fills, recording which of its handlers ran.
class CRecordingTarget : public CCmdTarget {
public:
    explicit CRecordingTarget(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_pLog(log) {}
    void Handle(int id, bool enabled = true, int check = -1)
    {
        AddCommand(
            id, [this, id] { m_pLog->push_back(m_name + ":" + std::to_string(id)); },
            [enabled, check](CCmdUI& ui) {
                ui.Enable(enabled);
                if (check >= 0) ui.SetCheck(check);
            });
    }

private:
    std::string m_name;
    std::vector<std::string>* m_pLog;
};

// A document class with a command table of its own, filled lazily; its
// derived class adds to it and replaces one entry.
class CTableDocument : public CDocument {
public:
    int registrations = 0;
    std::vector<std::string> log;
    int m_bOption = 0;

protected:
    void RegisterCommands() override
    {
        ++registrations;
        AddCommand(10, [this] { log.push_back("base 10"); });
        AddCommand(11, [this] { log.push_back("base 11"); });
        AddCommand(
            12, [this] { m_bOption = !m_bOption; }, [this](CCmdUI& ui) { ui.SetCheck(m_bOption); });
    }
};

class CDerivedDocument : public CTableDocument {
protected:
    void RegisterCommands() override
    {
        CTableDocument::RegisterCommands();
        AddCommand(11, [this] { log.push_back("derived 11"); });
        AddCommandRange(20, 23, [this](int id) { log.push_back("range " + std::to_string(id)); },
                        [](CCmdUI& ui) { ui.Enable(ui.GetID() != 22); });
    }
};

}  // namespace

TEST(CommandRouter, RoutesViewDocumentFrameApplicationInOrder)
{
    std::vector<std::string> log;
    CRecordingTarget view("view", &log), doc("doc", &log), frame("frame", &log), app("app", &log);
    view.Handle(1);
    doc.Handle(1);
    doc.Handle(2);
    frame.Handle(2);
    frame.Handle(3);
    app.Handle(3);
    app.Handle(4);
    CCommandRouter router;
    router.SetRoute(CCommandRoute{&view, &doc, &frame, &app});

    const struct {
        int id;
        bool ran;
        const char* by;
    } cases[] = {
        {1, true, "view:1"}, {2, true, "doc:2"}, {3, true, "frame:3"}, {4, true, "app:4"}, {5, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        log.clear();
        EXPECT_EQ(router.Execute(c.id), c.ran);
        if (c.ran)
            EXPECT_EQ(log, std::vector<std::string>{c.by});
        else
            EXPECT_TRUE(log.empty());
        CCmdUI item(c.id);
        EXPECT_EQ(router.Update(item), c.ran);
        EXPECT_EQ(item.m_bHandled, c.ran);
        EXPECT_EQ(item.IsEnabled(), c.ran);      // nobody takes 5: disabled
    }

    // A gap in the route (no active view, no frame) is skipped.
    router.SetRoute(CCommandRoute{nullptr, &doc, nullptr, &app});
    log.clear();
    EXPECT_TRUE(router.Execute(3));
    EXPECT_EQ(log, std::vector<std::string>{"app:3"});

    // Without "disable if no handler" an unhandled item keeps its state.
    router.m_bDisableIfNoHandler = false;
    CCmdUI item(5);
    EXPECT_FALSE(router.Update(item));
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_FALSE(item.EnableChanged());
}

TEST(CommandRouter, DisabledCommandsDoNotRunAndUpdateComesFromTheFirstTarget)
{
    std::vector<std::string> log;
    CRecordingTarget view("view", &log), doc("doc", &log);
    view.Handle(7, false);            // the view disables 7 ...
    doc.Handle(7, true);              // ... so the document's handler never runs
    doc.Handle(8, false, CCmdUI::Checked);
    CCommandRouter router(CCommandRouter::RouteProvider([&] { return CCommandRoute{&view, &doc, nullptr, nullptr}; }));

    EXPECT_FALSE(router.IsEnabled(7));
    EXPECT_FALSE(router.Execute(7));
    EXPECT_FALSE(router.Execute(8));
    EXPECT_TRUE(log.empty());
    CCmdUI item(8);
    router.Update(item);
    EXPECT_FALSE(item.IsEnabled());
    EXPECT_EQ(item.GetCheck(), CCmdUI::Checked);
    EXPECT_TRUE(item.CheckChanged());
    EXPECT_FALSE(item.TextChanged());

    // An update-only entry answers the update; the run goes on to the
    // first target with a handler.
    view.AddCommand(9, CCmdTarget::Handler(), [](CCmdUI& ui) { ui.SetText("Nine"); });
    doc.Handle(9, true);
    CCmdUI nine(9);
    EXPECT_TRUE(router.Update(nine));
    EXPECT_EQ(nine.GetText(), "Nine");
    EXPECT_TRUE(router.Execute(9));
    EXPECT_EQ(log, std::vector<std::string>{"doc:9"});

    // The same target in two places of the route is asked once.
    int updates = 0;
    CCmdTarget shared;
    shared.AddCommand(30, [] {}, [&updates](CCmdUI&) { ++updates; });
    CCommandRouter twice;
    twice.SetRoute(CCommandRoute{nullptr, &shared, &shared, &shared});
    twice.Execute(30);
    EXPECT_EQ(updates, 1);
    CCmdTarget empty;
    twice.SetRoute(CCommandRoute{&empty, &empty, &empty, &empty});
    EXPECT_FALSE(twice.Execute(30));
}

TEST(CommandRouter, TablesAreBuiltOnceWithDerivedEntriesAndRanges)
{
    CDerivedDocument doc;
    EXPECT_EQ(doc.registrations, 0);           // nothing built yet
    CCommandRouter router;
    router.SetRoute(CCommandRoute{nullptr, &doc, nullptr, nullptr});
    EXPECT_TRUE(router.Execute(10));
    EXPECT_TRUE(router.Execute(11));
    for (int id = 20; id <= 23; ++id) router.Execute(id);
    EXPECT_EQ(doc.log, (std::vector<std::string>{"base 10", "derived 11", "range 20", "range 21", "range 23"}));
    EXPECT_EQ(doc.registrations, 1);

    // A handler without an update handler is enabled; a check follows the
    // model.
    CCmdUI ten(10), twelve(12);
    router.Update(ten);
    EXPECT_TRUE(ten.IsEnabled());
    EXPECT_TRUE(ten.EnableChanged());
    router.Update(twelve);
    EXPECT_EQ(twelve.GetCheck(), CCmdUI::Unchecked);
    router.Execute(12);
    router.Update(twelve);
    EXPECT_EQ(twelve.GetCheck(), CCmdUI::Checked);

    // Entries added and removed from outside; a handler that removes its
    // own entry while it runs.
    doc.AddCommand(40, [&doc] { doc.RemoveCommand(40); doc.log.push_back("once"); });
    EXPECT_TRUE(router.Execute(40));
    EXPECT_FALSE(router.Execute(40));
    EXPECT_FALSE(doc.HasCommand(40));
    EXPECT_EQ(doc.log.back(), "once");
    EXPECT_TRUE(doc.HasUpdateHandler(12));
    EXPECT_FALSE(doc.HasUpdateHandler(10));

    // A view is a command target in front of its document.
    CView view;
    doc.AddView(&view);
    view.AddCommand(10, [&doc] { doc.log.push_back("view 10"); });
    router.SetRoute(CCommandRoute{&view, &doc, nullptr, nullptr});
    router.Execute(10);
    EXPECT_EQ(doc.log.back(), "view 10");
}

TEST(CommandRouter, CheckStatesAndRangeLimits)
{
    CCmdUI ui(1);
    const struct {
        int in, out;
    } checks[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& c : checks) {
        ui.SetCheck(c.in);
        EXPECT_EQ(ui.GetCheck(), c.out) << c.in;
    }
    // A range ending at the largest id stops there; an empty range adds
    // nothing.
    CCmdTarget t;
    std::vector<int> ran;
    t.AddCommandRange(INT_MAX - 1, INT_MAX, [&ran](int id) { ran.push_back(id); });
    t.AddCommandRange(5, 4, [&ran](int id) { ran.push_back(id); });
    EXPECT_TRUE(t.OnCmdMsg(INT_MAX, nullptr));
    EXPECT_FALSE(t.HasCommand(5));
    EXPECT_EQ(ran, std::vector<int>{INT_MAX});
}

namespace {

// The mail launcher answers through the event loop of the test program's
// application object.
class DesktopMailTest : public ::testing::Test {
protected:
    // A launcher that has ended goes once the event loop has passed.
    ~DesktopMailTest() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A mail launcher: a shell script of the body.
    std::string Client(const std::string& name, const std::string& body)
    {
        const std::string path = m_dir.File(name);
        {
            std::ofstream script(path);
            script << "#!/bin/sh\n" << body << "\n";
        }
        EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
        return path;
    }

    // Hands the file to the client and waits for what became of it.
    NvMailResult Send(const std::string& file, const std::string& client)
    {
        QObject context;
        nvtest::CWake wake;
        std::optional<NvMailResult> result;
        NvSendMailWithAttachment(file, context, [&](const NvMailResult& r) {
            EXPECT_FALSE(result.has_value()) << "answered twice";
            result = r;
            wake.Post();
        }, client);
        EXPECT_TRUE(wake.Wait([&] { return result.has_value(); }));
        return result.value_or(NvMailResult{false, "no answer"});
    }

    CTempDir m_dir;
};

}  // namespace

TEST_F(DesktopMailTest, HandsTheFileToTheMailClientAsOneAbsoluteArgument)
{
    const std::string record = m_dir.File("args.txt");
    const std::string client =
        Client("xdg-email", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'");
    // A file whose name starts like an option and holds a quote and a
    // semicolon: it reaches the client as one absolute path.
    const std::string name = "-x; rm 'it'.nvs";
    WriteAll(m_dir.File(name), {1, 2, 3});
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(m_dir.Path());
    QObject context;
    nvtest::CWake wake;
    std::optional<NvMailResult> result;
    NvSendMailWithAttachment(name, context, [&](const NvMailResult& r) {
        result = r;
        wake.Post();
    }, client);
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(wake.Wait([&] { return result.has_value(); }));
    EXPECT_TRUE(result->taken);
    EXPECT_EQ(result->reason, "");
    const std::vector<std::uint8_t> arguments = ReadAll(record);
    EXPECT_EQ(std::string(arguments.begin(), arguments.end()), "--attach\n" + m_dir.File(name) + "\n");

    // The client is looked up on the PATH.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(m_dir.Path().string()));
    EXPECT_EQ(NvFindMailClient(), client);
    qputenv("PATH", QByteArray::fromStdString(m_dir.File("empty")));
    EXPECT_EQ(NvFindMailClient(), "");
    qputenv("PATH", path);
}

// The launcher runs on its own; what became of the message is told once it
// has ended, in words for the user, whatever the reason it was not taken:
// xdg-email's statuses, a launcher that crashed, none to run, nothing to
// send, no file name.
TEST_F(DesktopMailTest, WhatBecameOfTheMessageIsToldWhenTheLauncherEnds)
{
    const std::string file = m_dir.File("plaque.nvs");
    WriteAll(file, {1, 2, 3});
    const std::string plain = m_dir.File("not-a-program");
    WriteAll(plain, {'#', '!'});
    const struct {
        const char* what;
        std::string client;
        std::string file;
        bool taken;
        std::string reason;
    } cases[] = {
        {"taken", Client("ok", "exit 0"), file, true, ""},
        {"no mail program behind xdg-email", Client("none", "echo 'no method available' >&2; exit 3"), file, false,
         "no mail program is set up on this desktop"},
        {"the mail program failed", Client("failed", "exit 4"), file, false,
         "the mail program could not open a new message"},
        {"the file went meanwhile", Client("gone", "exit 2"), file, false, "the file " + file + " does not exist"},
        {"the file cannot be read", Client("unreadable", "exit 5"), file, false,
         "the file " + file + " cannot be read"},
        {"another status", Client("other", "exit 9"), file, false, m_dir.File("other") + " ended with status 9"},
        {"crashed", Client("crashed", "kill -9 $$"), file, false, m_dir.File("crashed") + " stopped unexpectedly"},
        {"not a program", plain, file, false, plain + " cannot be run"},
        {"no launcher", m_dir.File("no-such-client"), file, false, m_dir.File("no-such-client") + " cannot be run"},
        {"nothing to send", Client("unused", "exit 0"), m_dir.File("missing.nvs"), false,
         "the file " + m_dir.File("missing.nvs") + " does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const NvMailResult result = Send(c.file, c.client);
        EXPECT_EQ(result.taken, c.taken);
        EXPECT_EQ(result.reason, c.reason);
    }
    // No file name at all: refused, and the launcher is never started.
    const std::string ran = m_dir.File("ran");
    const NvMailResult unnamed = Send("", Client("unnamed", "touch '" + ran + "'"));
    EXPECT_FALSE(unnamed.taken);
    EXPECT_FALSE(unnamed.reason.empty());
    EXPECT_FALSE(std::filesystem::exists(ran));
    // No xdg-email on the PATH.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(m_dir.File("empty")));
    const NvMailResult none = Send(file, std::string());
    qputenv("PATH", path);
    EXPECT_FALSE(none.taken);
    EXPECT_EQ(none.reason, "no mail launcher (xdg-email) is installed");
}
