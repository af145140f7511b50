// Context help of the version-2 windows: pop-up texts by help number and
// topic pages, from help files we author.
//
//   Popup(window, number)   a small pop-up with the text of that number at
//                           the pointer (the pop-up of a control the "?"
//                           is dropped on), or beside a control given by
//                           its place on the screen (the pop-up F1 shows
//                           for the control that has the keyboard focus)
//   Topic(window, topic)    the topic's page in the help window (1 = the
//                           table of contents)
//   Search(window)          the help window's full-text search
//   HelpOnHelp(window)      the page on how to use help (topic 2)
//   Quit()                  closes the help window and any pop-up
//
// Pop-up texts come from a text file of lines "number<TAB>text" ("\n" in a
// text breaks the line; lines starting with "#" are comments). A number
// without a text shows that no help is available.
//
// Topics come from the program's help collection (CHelpWindow), whose
// topic identifiers are the topic numbers ("120"). The help window is made
// at the first request (it copies the help into the work folder and builds
// its search index then) and goes with Quit.
//
// Every request goes to the display, which tests replace to record what
// the windows ask for.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <string>

class CHelpWindow;
class QWidget;

enum class HelpRequest { Popup, Topic, Search, HelpOnHelp, Quit };

struct CHelpCall {
    HelpRequest request = HelpRequest::Popup;
    int number = 0;
    std::string window;     // the object name of the window that asked
    QString text;           // the pop-up text; the topic's identifier
    QRect beside;           // the control a pop-up goes beside (screen); empty: at the pointer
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
    // The help collection (.qhc) of the topics, a folder of the user's own
    // for the help window's working copy, and the help window's caption.
    void SetTopicHelp(const std::string& collection, const std::string& workFolder, const QString& title);
    // The help window of the topics, once a request opened it (else null).
    CHelpWindow* TopicWindow() const;
    // The topic HelpOnHelp shows.
    static constexpr int kHelpOnHelpTopic = 2;

    void Popup(QWidget* window, int number, const QRect& beside = QRect());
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
    CHelpWindow* Window();
    void ShowTopic(int topic, QWidget* window);

    std::map<int, QString> m_popups;
    std::string m_collection;
    std::string m_workFolder;
    QString m_title;
    Display m_display;
    QPointer<CHelpWindow> m_window;
};
