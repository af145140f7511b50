// Context help of the version-2 windows: pop-up texts by help number and
// topic pages, from help files we author.
//
//   Popup(window, number)   a small pop-up with the text of that number at
//                           the pointer (the control pop-ups)
//   Topic(window, topic)    the topic page in the help viewer (1 = contents)
//   Search(window)          the viewer's index of all topics
//   HelpOnHelp(window)      how to use the help viewer
//   Quit()                  closes the viewer and any pop-up
//
// Pop-up texts come from a text file of lines "number<TAB>text" ("\n" in a
// text breaks the line; lines starting with "#" are comments); topics are
// HTML pages "<topic>.html" in a folder (their <title> names them in the
// index). A number without a text shows that no help is available.
//
// Every request goes to the display, which tests replace to record what
// the windows ask for.
#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <string>

class QWidget;
class QTextBrowser;

enum class HelpRequest { Popup, Topic, Search, HelpOnHelp, Quit };

struct CHelpCall {
    HelpRequest request = HelpRequest::Popup;
    int number = 0;
    std::string window;     // the object name of the window that asked
    QString text;           // the pop-up text or the topic page's file
};

class CHelpService {
public:
    static CHelpService& Instance();

    // Reads the pop-up texts; false (texts unchanged) when the file cannot
    // be read. Files above 4 MB and malformed lines are refused.
    bool LoadPopups(const std::string& path);
    void SetPopupText(int number, const QString& text);
    QString PopupText(int number) const;
    bool HasPopup(int number) const;
    void SetTopicFolder(const std::string& folder);
    QString TopicFile(int topic) const;

    void Popup(QWidget* window, int number);
    void Topic(QWidget* window, int topic);
    void Search(QWidget* window);
    void HelpOnHelp(QWidget* window);
    void Quit();

    using Display = std::function<void(const CHelpCall& call, QWidget* window)>;
    // Replaces the display (an empty one restores the screen's); returns the
    // previous one.
    Display SetDisplay(Display display);

    // The commands 1 to 4 of a window's Help menu: contents, the window's
    // own topic, search, how to use help. False for any other item.
    bool HelpMenuCommand(QWidget* window, int item, int windowTopic);

private:
    CHelpService() = default;
    void Send(const CHelpCall& call, QWidget* window);
    void Show(const CHelpCall& call, QWidget* window);
    QTextBrowser* Viewer();
    QString IndexPage() const;

    std::map<int, QString> m_popups;
    std::string m_topicFolder;
    Display m_display;
    QPointer<QTextBrowser> m_viewer;
};
