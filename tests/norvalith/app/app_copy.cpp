// A copy of the main program for the tests that need several at once, each
// a process of its own: the application object runs as the program runs it
// (start-up, event loop, the end with the main window, exit), on the
// program folder, user folder and single-copy name it is given:
//
//   nvtest_norvalith_copy <program folder> <user folder> <instance name> [file...]
//
// It says "started" once it runs (a start that ends at once, having handed
// its files to another copy, says only "ended <code>"), then takes commands
// on its standard input, one a line, and answers on its standard output:
//   report   "temp <this copy's temporary folder>", "window shown" (or
//            "window hidden"), then for each session "session <id> <photo>
//            <original's temp file> <grey's temp file>", then "end"
//   help     opens Help Topics; "help <folder of the help's working copy>"
//   exit     File > Exit, as the user chooses it
//   exit-asking, close-asking
//            File > Exit, or File > Close, whose first question about
//            unsaved work stays up as a real message box: "asking <its
//            text>" once it shows, "asked" once the command has run
//   raised   "raised" and the windows raised since the question showed, in
//            order ("main", "question", or the class of another window)
//   answer no, answer cancel
//            answers the question that is up with No or Cancel
//   wait-handed
//            "handed" once files handed over by a later start have opened
// Other message boxes are answered as by a user who saves nothing. It says
// "ended <code>" once the application object has ended. Settings come from
// NORVALITH_SETTINGS.
#include "CHelpWindow.h"
#include "CMainFrame.h"
#include "CNVApp.h"
#include "CNVDoc.h"
#include "CNVHelp.h"
#include "NvCommandIds.h"
#include "NvMessageBox.h"
#include "NvWidgetMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

bool g_holdQuestion = false;         // the next question stays up as a real box
bool g_questionUp = false;
std::string g_raised;                // windows raised since the question showed
int g_handedOver = 0;
bool g_waitingForHanded = false;

// Sees the held question show and every window raised after it.
class CWindowWatch : public QObject {
protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

bool CWindowWatch::eventFilter(QObject* object, QEvent* event)
{
    if (!object->isWidgetType() || !static_cast<QWidget*>(object)->isWindow()) return false;
    auto* window = static_cast<QWidget*>(object);
    auto* box = qobject_cast<QMessageBox*>(window);
    if (event->type() == QEvent::Show && box && box->isModal() && !g_questionUp) {
        g_questionUp = true;
        g_raised.clear();
        Say("asking " + box->text().toStdString());
    } else if (event->type() == QEvent::ZOrderChange && g_questionUp) {
        g_raised += std::string(" ") + (box ? "question" : window->inherits("QMainWindow") ? "main"
                                                                                         : window->metaObject()->className());
    }
    return false;
}

void Serve(CNVApp& app, const std::string& command)
{
    if (command == "report") {
        Say("temp " + app.Env().m_strTempFolder);
        CMainFrame* frame = app.GetMainFrame();
        Say(std::string("window ") + (frame && frame->isVisible() ? "shown" : "hidden"));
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
    } else if (command == "exit-asking" || command == "close-asking") {
        g_holdQuestion = true;
        const int id = command == "exit-asking" ? NvCmd::AppExit : NvCmd::FileClose;
        // From the event loop, not from inside the reading of this line.
        QTimer::singleShot(0, [&app, id] {
            if (CMainFrame* frame = app.GetMainFrame()) frame->ExecuteCommand(id);
            Say("asked");
        });
    } else if (command == "raised") {
        Say("raised" + g_raised);
    } else if (command == "answer no" || command == "answer cancel") {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        const auto which = command == "answer no" ? QMessageBox::No : QMessageBox::Cancel;
        if (QAbstractButton* button = box ? box->button(which) : nullptr) {
            g_questionUp = false;
            button->click();
        }
    } else if (command == "wait-handed") {
        if (g_handedOver > 0) Say("handed");
        else g_waitingForHanded = true;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    if (argc < 4) return 3;
    NvSetMessageBoxHandler([](const std::string& text, const std::string& caption, unsigned type) {
        if ((type & NvMb::ButtonsMask) != NvMb::YesNoCancel) return NvMessageBoxDefaultAnswer(type);
        if (!g_holdQuestion) return IDNO;
        g_holdQuestion = false;
        return NvShowMessageBox(nullptr, text, caption, type);
    });
    CWindowWatch watch;
    qapp.installEventFilter(&watch);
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
    QObject::connect(app.GetMainFrame(), &CMainFrame::filesHandedOver, [] {
        ++g_handedOver;
        if (g_waitingForHanded) Say("handed");
        g_waitingForHanded = false;
    });
    Say("started");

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
