// A copy of the main program for the tests that need several at once, each
// a process of its own: the application object runs as the program runs it
// (start-up, event loop, the end with the main window, exit), on the
// program folder, user folder and single-copy name it is given:
//
//   nvtest_norvalith_copy <program folder> <user folder> <instance name> [file...]
//
// It takes commands on its standard input, one a line, and answers on its
// standard output:
//   report   "temp <this copy's temporary folder>", then for each session
//            "session <id> <photo> <original's temp file> <grey's temp file>",
//            then "end"
//   help     opens Help Topics; "help <folder of the help's working copy>"
//   exit     File > Exit, as the user chooses it
// Message boxes are answered as by a user who saves nothing. It says
// "ended <code>" once the application object has ended. Settings come from
// NORVALITH_SETTINGS.
#include "CHelpWindow.h"
#include "CMainFrame.h"
#include "CNVApp.h"
#include "CNVDoc.h"
#include "CNVHelp.h"
#include "NvCommandIds.h"
#include "NvMessageBox.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void Serve(CNVApp& app, const std::string& command)
{
    if (command == "report") {
        Say("temp " + app.Env().m_strTempFolder);
        for (CNVDoc* doc : app.GetSessions())
            Say("session " + std::to_string(doc->GetSessionId()) + " " + doc->m_strImagePath + "\t" +
                doc->GetTempFilePath(TEMP_ORIGINAL) + "\t" + doc->GetTempFilePath(TEMP_GRAY));
        Say("end");
    } else if (command == "help") {
        app.OnHelpTopics();
        CHelpWindow* window = app.Help().Window();
        Say("help " + (window ? window->WorkCopyFolder().toStdString() : std::string()));
    } else if (command == "exit") {
        if (CMainFrame* frame = app.GetMainFrame()) frame->OnCmdMsg(NvCmd::AppExit, nullptr);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    if (argc < 4) return 3;
    NvSetMessageBoxHandler([](const std::string&, const std::string&, unsigned type) {
        return (type & NvMb::ButtonsMask) == NvMb::YesNoCancel ? IDNO : NvMessageBoxDefaultAnswer(type);
    });
    CNVAppOptions options;
    options.strProgramFolder = argv[1];
    options.strUserDataFolder = argv[2];
    options.strInstanceName = argv[3];
    options.dialogs = CDialogLibrary{};
    options.bShowSplash = false;
    options.bWidgetMessageBox = false;
    options.bQuitWithMainWindow = true;
    CNVApp app(std::move(options));
    QStringList arguments{QStringLiteral("norvalith")};
    for (int i = 4; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (!app.InitInstance(arguments)) {
        Say("ended " + std::to_string(app.GetExitCode()));
        return app.GetExitCode();
    }

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string command = pending.substr(0, end);
            pending.erase(0, end + 1);
            Serve(app, command);
        }
    });
    const int result = QApplication::exec();
    app.ExitInstance();
    Say("ended " + std::to_string(result));
    return result;
}
