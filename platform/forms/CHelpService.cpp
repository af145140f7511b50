#include "CHelpService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QWhatsThis>
#include <QWidget>
#include <QCoreApplication>
#include <QCursor>

#include <cstdlib>

namespace {

constexpr qint64 kMaxPopupFile = 4 * 1024 * 1024;

std::string WindowName(QWidget* window)
{
    QWidget* top = window ? window->window() : nullptr;
    return top ? top->objectName().toStdString() : std::string();
}

QString TitleOf(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const QString html = QString::fromUtf8(f.read(64 * 1024));
    static const QRegularExpression re(QStringLiteral("<title>(.*?)</title>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? m.captured(1).trimmed() : QFileInfo(file).completeBaseName();
}

const char* const kHelpOnHelp =
    "<html><head><title>How to Use Help</title></head><body>"
    "<h2>How to Use Help</h2>"
    "<p>Choose <b>Table of Contents</b> in the Help menu for the list of topics, or the window's own "
    "entry for the topic of the window you are working in.</p>"
    "<p>Choose <b>Search for Help On</b> for an index of every topic; click a title to open it.</p>"
    "<p>For help on a single control, press the <b>?</b> button of the window, carry it to the control "
    "and release it there: a short explanation appears. Release it on the window's background for help "
    "on the window. Press Esc to put the <b>?</b> down without help.</p>"
    "</body></html>";

}  // namespace

CHelpService& CHelpService::Instance()
{
    static CHelpService service;
    return service;
}

bool CHelpService::LoadPopups(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxPopupFile) return false;
    const QByteArray data = f.readAll();
    std::map<int, QString> texts;
    for (const QByteArray& rawLine : data.split('\n')) {
        QByteArray line = rawLine;
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith('#')) continue;
        const qsizetype tab = line.indexOf('\t');
        if (tab <= 0) continue;
        bool ok = false;
        const int number = line.left(tab).trimmed().toInt(&ok);
        if (!ok || number <= 0) continue;
        QString text = QString::fromUtf8(line.mid(tab + 1));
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

void CHelpService::SetTopicFolder(const std::string& folder) { m_topicFolder = folder; }

QString CHelpService::TopicFile(int topic) const
{
    if (m_topicFolder.empty()) return QString();
    return QDir(QString::fromStdString(m_topicFolder)).filePath(QString::number(topic) + QStringLiteral(".html"));
}

CHelpService::Display CHelpService::SetDisplay(Display display)
{
    Display previous = std::move(m_display);
    m_display = std::move(display);
    return previous;
}

void CHelpService::Send(const CHelpCall& call, QWidget* window)
{
    if (m_display) m_display(call, window);
    else Show(call, window);
}

void CHelpService::Popup(QWidget* window, int number)
{
    CHelpCall call{HelpRequest::Popup, number, WindowName(window), PopupText(number)};
    if (!HasPopup(number)) call.text = QStringLiteral("No help is available for this item (%1).").arg(number);
    Send(call, window);
}

void CHelpService::Topic(QWidget* window, int topic)
{
    Send(CHelpCall{HelpRequest::Topic, topic, WindowName(window), TopicFile(topic)}, window);
}

void CHelpService::Search(QWidget* window)
{
    Send(CHelpCall{HelpRequest::Search, 0, WindowName(window), QString()}, window);
}

void CHelpService::HelpOnHelp(QWidget* window)
{
    Send(CHelpCall{HelpRequest::HelpOnHelp, 0, WindowName(window), QString()}, window);
}

void CHelpService::Quit()
{
    Send(CHelpCall{HelpRequest::Quit, 0, std::string(), QString()}, nullptr);
}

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

QTextBrowser* CHelpService::Viewer()
{
    if (!m_viewer) {
        m_viewer = new QTextBrowser(nullptr);
        // The viewer is a window of its own; it goes with the application.
        static bool cleanupAdded = false;
        if (!cleanupAdded) {
            qAddPostRoutine([] { delete Instance().m_viewer.data(); });
            cleanupAdded = true;
        }
        m_viewer->setAttribute(Qt::WA_DeleteOnClose, false);
        m_viewer->setWindowTitle(QStringLiteral("Norvalith Help"));
        m_viewer->setOpenLinks(true);
        m_viewer->resize(640, 520);
        if (!m_topicFolder.empty()) m_viewer->setSearchPaths({QString::fromStdString(m_topicFolder)});
    }
    return m_viewer;
}

QString CHelpService::IndexPage() const
{
    QString html = QStringLiteral("<html><head><title>Search</title></head><body><h2>Help Topics</h2><ul>");
    std::map<int, QString> topics;
    if (!m_topicFolder.empty()) {
        const QDir dir(QString::fromStdString(m_topicFolder));
        for (const QFileInfo& fi : dir.entryInfoList({QStringLiteral("*.html")}, QDir::Files)) {
            bool ok = false;
            const int n = fi.completeBaseName().toInt(&ok);
            if (ok) topics[n] = TitleOf(fi.absoluteFilePath());
        }
    }
    for (const auto& [n, title] : topics)
        html += QStringLiteral("<li><a href=\"%1.html\">%2</a></li>").arg(n).arg(title.toHtmlEscaped());
    html += QStringLiteral("</ul></body></html>");
    return html;
}

void CHelpService::Show(const CHelpCall& call, QWidget* window)
{
    switch (call.request) {
    case HelpRequest::Popup:
        QWhatsThis::showText(QCursor::pos(), call.text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")),
                             window);
        break;
    case HelpRequest::Topic: {
        QTextBrowser* v = Viewer();
        if (QFileInfo::exists(call.text)) v->setSource(QUrl::fromLocalFile(call.text));
        else v->setHtml(QStringLiteral("<p>Help topic %1 is not available.</p>").arg(call.number));
        v->show();
        v->raise();
        break;
    }
    case HelpRequest::Search: {
        QTextBrowser* v = Viewer();
        v->setHtml(IndexPage());
        v->show();
        v->raise();
        break;
    }
    case HelpRequest::HelpOnHelp: {
        QTextBrowser* v = Viewer();
        v->setHtml(QString::fromLatin1(kHelpOnHelp));
        v->show();
        v->raise();
        break;
    }
    case HelpRequest::Quit:
        QWhatsThis::hideText();
        if (m_viewer) {
            m_viewer->close();
            delete m_viewer.data();
        }
        break;
    }
}
