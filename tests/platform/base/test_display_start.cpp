// A window start that finds no display: the line it says for each way
// there is none, and Qt's messages held while the application object is
// made going on to Qt's handler once it is made.
#include "NvDisplayStart.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLoggingCategory>
#include <QtGlobal>

#include <string>
#include <vector>

namespace {

// At namespace scope because a Qt message handler is a plain function pointer and cannot capture a
// test's local vector.
std::vector<std::string> g_seen;

void Record(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    // The category pointer may be null, and building a std::string from null is undefined, so null
    // becomes an empty name. An entry reads "category: text".
    g_seen.push_back(std::string(context.category ? context.category : "") + ": " + text.toStdString());
}

Q_LOGGING_CATEGORY(kStartCategory, "nv.test.start")

// Sets an environment variable (or removes it, for null) for its life.
class CScopedVariable {
public:
    // Keeps the name pointer without copying it, so the name must outlive the object; the string
    // literals used here do. m_had is read before the change, since qgetenv alone gives an empty
    // value both for an unset variable and for one set to nothing.
    CScopedVariable(const char* name, const char* value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        if (value) qputenv(name, value);
        else qunsetenv(name);
    }
    ~CScopedVariable()
    {
        if (m_had) qputenv(m_name, m_old);
        else qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

}  // namespace

TEST(DisplayStart, TheLineNamesWhatThereIsNoDisplayFor)
{
    // A -display argument wins over DISPLAY, so :9 is named rather than :7, unless "--" comes
    // first and ends the options. An empty DISPLAY counts as not set. "xcb:nodpi" gets the same
    // line as plain xcb, while another platform is named itself, whatever DISPLAY holds.
    const struct {
        const char* platform;   // QT_QPA_PLATFORM (null: not set)
        const char* display;    // DISPLAY (null: not set)
        std::vector<const char*> argv;
        const char* line;
    } cases[] = {
        {nullptr, nullptr, {"p"}, "p: the window needs a display, and DISPLAY is not set."},
        {"xcb", "", {"p", "photo.png"}, "p: the window needs a display, and DISPLAY is not set."},
        {nullptr, ":7", {"p"}, "p: the window needs a display, and the display :7 cannot be reached."},
        {nullptr, ":7", {"p", "-display", ":9"}, "p: the window needs a display, and the display :9 cannot be reached."},
        {nullptr, ":7", {"p", "--", "-display", ":9"},
         "p: the window needs a display, and the display :7 cannot be reached."},
        {"xcb:nodpi", nullptr, {"p"}, "p: the window needs a display, and DISPLAY is not set."},
        {"wayland", ":7", {"p"}, "p: the window needs a display, and Qt's platform \"wayland\" cannot start."},
        {"wayland", nullptr, {"p", "-platform", "xcb"}, "p: the window needs a display, and DISPLAY is not set."},
        {nullptr, nullptr, {"p", "--platform", "eglfs"},
         "p: the window needs a display, and Qt's platform \"eglfs\" cannot start."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        CScopedVariable platform("QT_QPA_PLATFORM", c.platform);
        CScopedVariable display("DISPLAY", c.display);
        EXPECT_EQ(CDisplayStart::NoDisplayLine("p", static_cast<int>(c.argv.size()), c.argv.data(), ""), c.line);
    }
    // The loop's scoped variables have already put the environment back, so both must be removed
    // again here.
    CScopedVariable platform("QT_QPA_PLATFORM", nullptr);
    CScopedVariable display("DISPLAY", nullptr);
    const char* argv[] = {"p"};
    EXPECT_EQ(CDisplayStart::NoDisplayLine("p", 1, argv, "The exports need none."),
              "p: the window needs a display, and DISPLAY is not set. The exports need none.");
}

TEST(DisplayStart, QtsMessagesWhileTheApplicationIsMadeGoOnOnceItIsMade)
{
    g_seen.clear();
    // Installed before CDisplayStart is built, so that Record is the handler in place which the
    // held messages should reach.
    const QtMessageHandler before = qInstallMessageHandler(Record);
    {
        const char* argv[] = {"p"};
        CDisplayStart start("p", 1, argv);
        qWarning("held one");
        qCWarning(kStartCategory) << "held two";
        // Nothing may reach Record before Started(); afterwards both messages arrive in the order
        // they were sent, each with its own category.
        EXPECT_TRUE(g_seen.empty());
        start.Started();
        EXPECT_EQ(g_seen, (std::vector<std::string>{"default: held one", "nv.test.start: held two"}));
        qWarning("after");
        // Two held messages and one passed straight on make three; a replay of the held ones would
        // give more.
        EXPECT_EQ(g_seen.size(), 3u);
    }
    // Its end changes nothing more.
    qWarning("later");
    EXPECT_EQ(g_seen.size(), 4u);
    // Puts the earlier handler back so that messages from other tests don't land in g_seen.
    qInstallMessageHandler(before);
}
