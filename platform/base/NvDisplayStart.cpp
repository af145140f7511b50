#include "NvDisplayStart.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

// A message of Qt's held while the application object is made, with the
// context's texts kept (a context's pointers need not outlive the call).
struct CHeldMessage {
    QtMsgType type;
    std::string file, function, category;
    int line;
    QString text;
};

struct CStartState {
    std::string line;                  // said when the platform fails
    QtMessageHandler previous = nullptr;
    std::vector<CHeldMessage> held;
};

CStartState* g_start = nullptr;

const char* Or(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// Hands the messages held to Qt's handler as they came.
void PassOn(CStartState& state)
{
    for (const CHeldMessage& m : state.held) {
        const QMessageLogContext context(Or(m.file), m.line, Or(m.function), Or(m.category));
        state.previous(m.type, context, m.text);
    }
    state.held.clear();
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    CStartState& state = *g_start;
    // Qt's word that no platform could start: the line, and the end.
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        const std::string out = state.line + "\n";
        const char* p = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(STDERR_FILENO, p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        // Any other end Qt makes goes as Qt says it.
        PassOn(state);
        state.previous(type, context, text);
        return;
    }
    state.held.push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                          context.category ? context.category : "", context.line, text});
}

// The value of Qt's option name (-name or --name) before "--", or "".
std::string OptionValue(const char* name, int argc, const char* const* argv)
{
    for (int i = 1; i + 1 < argc && argv[i]; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--") == 0) break;
        if (a[0] != '-') continue;
        const char* bare = a + (a[1] == '-' ? 2 : 1);
        if (std::strcmp(bare, name) == 0 && argv[i + 1]) return argv[i + 1];
    }
    return std::string();
}

}  // namespace

CDisplayStart::CDisplayStart(const char* program, int argc, const char* const* argv, std::string hint)
{
    if (g_start) return;      // one start a program
    m_bHolding = true;
    g_start = new CStartState;
    g_start->line = NoDisplayLine(program, argc, argv, hint);
    g_start->previous = qInstallMessageHandler(Hold);
}

CDisplayStart::~CDisplayStart() { Started(); }

void CDisplayStart::Started()
{
    if (!m_bHolding) return;
    m_bHolding = false;
    qInstallMessageHandler(g_start->previous);
    PassOn(*g_start);
    delete g_start;
    g_start = nullptr;
}

std::string CDisplayStart::NoDisplayLine(const char* program, int argc, const char* const* argv,
                                         const std::string& hint)
{
    // The platform Qt is told to use (its options after a ':' left out);
    // X's, which is Qt's own choice here, is judged by its display.
    std::string platform = OptionValue("platform", argc, argv);
    if (platform.empty()) platform = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
    platform = platform.substr(0, platform.find(':'));
    std::string why;
    if (!platform.empty() && platform != "xcb") {
        why = "Qt's platform \"" + platform + "\" cannot start";
    } else {
        std::string display = OptionValue("display", argc, argv);
        if (display.empty()) display = qEnvironmentVariable("DISPLAY").toStdString();
        why = display.empty() ? std::string("DISPLAY is not set") : "the display " + display + " cannot be reached";
    }
    std::string line = std::string(program) + ": the window needs a display, and " + why + ".";
    if (!hint.empty()) line += " " + hint;
    return line;
}
