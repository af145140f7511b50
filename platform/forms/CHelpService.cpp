/*
 * Turns help requests from windows into CHelpCall records and passes them through Send, the one
 * point where a replaced display can take over from Show. Show routes pop-ups to CHelpPopup and
 * topics or searches to a help window that Window() creates on demand. Pop-up texts live in a map
 * filled by LoadPopups or SetPopupText. SetTopicHelp must come before the first topic request,
 * because the help window takes its paths and title when it is created.
 */
#include "CHelpService.h"

#include "CHelpPopup.h"
#include "CHelpWindow.h"
#include "NvMessageBox.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QWidget>

namespace {

constexpr qint64 kMaxPopupFile = 4 * 1024 * 1024;

std::string WindowName(QWidget* window)
{
    // Callers may pass any widget inside a window; the name recorded is that of its top-level
    // window, or empty for null.
    QWidget* top = window ? window->window() : nullptr;
    return top ? top->objectName().toStdString() : std::string();
}

}  // namespace

CHelpService& CHelpService::Instance()
{
    static CHelpService service;
    return service;
}

bool CHelpService::LoadPopups(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    // A file of exactly 4 MB is still read; one byte more is refused.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxPopupFile) return false;
    const QByteArray data = f.readAll();
    // Parsed into a local map and moved in at the end, so a failed open leaves the current texts
    // alone. A successful load replaces the whole map, including texts set through SetPopupText.
    std::map<int, QString> texts;
    for (const QByteArray& rawLine : data.split('\n')) {
        QByteArray line = rawLine;
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith('#')) continue;
        const qsizetype tab = line.indexOf('\t');
        // Skips lines without a tab (-1) and lines that start with one (0), as neither has a
        // number.
        if (tab <= 0) continue;
        bool ok = false;
        const int number = line.left(tab).trimmed().toInt(&ok);
        if (!ok || number <= 0) continue;
        QString text = QString::fromUtf8(line.mid(tab + 1));
        // The two characters backslash and n become a line break: "120<TAB>Open\nClose" stores two
        // lines under 120. When a number occurs twice, the later line wins.
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        texts[number] = text;
    }
    m_popups = std::move(texts);
    return true;
}

void CHelpService::SetPopupText(int number, const QString& text) { m_popups[number] = text; }

QString CHelpService::PopupText(int number) const
{
    const auto it = m_popups.find(number);
    return it == m_popups.end() ? QString() : it->second;
}

bool CHelpService::HasPopup(int number) const { return m_popups.count(number) != 0; }

void CHelpService::SetTopicHelp(const std::string& collection, const std::string& workFolder, const QString& title)
{
    // The open window was built from the old paths. Deleting it clears the guarded pointer, so the
    // next request builds one from the new values.
    if (m_window) delete m_window.data();
    m_collection = collection;
    m_workFolder = workFolder;
    m_title = title;
}

CHelpWindow* CHelpService::TopicWindow() const { return m_window.data(); }

CHelpService::Display CHelpService::SetDisplay(Display display)
{
    // The old display is handed back, so a caller can restore it by passing it in again.
    Display previous = std::move(m_display);
    m_display = std::move(display);
    return previous;
}

void CHelpService::Send(const CHelpCall& call, QWidget* window)
{
    if (m_display) m_display(call, window);
    else Show(call, window);
}

void CHelpService::Popup(QWidget* window, int number, const QRect& beside)
{
    CHelpCall call{HelpRequest::Popup, number, WindowName(window), PopupText(number), beside};
    // Tests for the entry rather than for empty text: a number stored with an empty text keeps it
    // and does not get this message.
    if (!HasPopup(number)) call.text = QStringLiteral("No help is available for this item (%1).").arg(number);
    Send(call, window);
}

void CHelpService::Topic(QWidget* window, int topic)
{
    Send(CHelpCall{HelpRequest::Topic, topic, WindowName(window), QString::number(topic), QRect()}, window);
}

void CHelpService::Search(QWidget* window)
{
    Send(CHelpCall{HelpRequest::Search, 0, WindowName(window), QString(), QRect()}, window);
}

void CHelpService::HelpOnHelp(QWidget* window)
{
    Send(CHelpCall{HelpRequest::HelpOnHelp, kHelpOnHelpTopic, WindowName(window),
                   QString::number(kHelpOnHelpTopic), QRect()},
         window);
}

void CHelpService::Quit()
{
    Send(CHelpCall{HelpRequest::Quit, 0, std::string(), QString(), QRect()}, nullptr);
}

// The result says whether the item is one of the four commands, not whether a page could be shown.
bool CHelpService::HelpMenuCommand(QWidget* window, int item, int windowTopic)
{
    switch (item) {
    case 1: Topic(window, 1); return true;
    case 2: Topic(window, windowTopic); return true;
    case 3: Search(window); return true;
    case 4: HelpOnHelp(window); return true;
    default: return false;
    }
}

CHelpWindow* CHelpService::Window()
{
    if (!m_window) {
        // The window receives copies of the settings and opens on topic "1".
        m_window = new CHelpWindow(CHelpFiles{QString::fromStdString(m_collection), QString::fromStdString(m_workFolder),
                                              m_title, QString::number(1)});
        // The window goes with the application when no Quit came first.
        static bool cleanupAdded = false;
        if (!cleanupAdded) {
            // The service is a static object and outlives the application object, but a widget
            // must not. The routine is registered once and looks up whichever window exists at
            // shutdown, so windows recreated later are covered too.
            qAddPostRoutine([] { delete Instance().m_window.data(); });
            cleanupAdded = true;
        }
    }
    if (!m_window->IsInstalled()) {
        // The message is copied out before the window that supplies it is deleted. As no window is
        // kept, the next request tries again from the start.
        const std::string problem = m_window->Problem().toStdString();
        delete m_window.data();
        NvMessageBox("The help topics are not installed.\n\n" + problem, "Norvalith Help",
                     NvMb::Ok | NvMb::IconInformation);
        return nullptr;
    }
    return m_window;
}

void CHelpService::ShowTopic(int topic, QWidget*)
{
    CHelpWindow* w = Window();
    if (!w) return;
    // Topic 1 is the contents and has its own call; other numbers are looked up as text, so 120
    // becomes "120".
    if (topic == 1) w->ShowContents();
    else if (!w->ShowTopic(QString::number(topic)))
        NvMessageBox("Help topic " + std::to_string(topic) + " is not available.", "Norvalith Help",
                     NvMb::Ok | NvMb::IconInformation);
}

void CHelpService::Show(const CHelpCall& call, QWidget* window)
{
    switch (call.request) {
    case HelpRequest::Popup:
        // An empty area means no control was given, so the note goes to where the pointer is now.
        if (call.beside.isEmpty()) CHelpPopup::ShowAt(QCursor::pos(), call.text, window);
        else CHelpPopup::ShowBeside(call.beside, call.text, window);
        break;
    case HelpRequest::Topic:
    case HelpRequest::HelpOnHelp:
        ShowTopic(call.number, window);
        break;
    case HelpRequest::Search:
        if (CHelpWindow* w = Window()) w->ShowSearch();
        break;
    case HelpRequest::Quit:
        CHelpPopup::HideShown();
        if (m_window) {
            m_window->close();
            // Deleting through the guarded pointer is harmless if close() already destroyed the
            // window, as it is null by then.
            delete m_window.data();
        }
        break;
    }
}
