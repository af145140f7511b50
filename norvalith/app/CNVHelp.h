// The main program's help: Help Topics (its menu item) opens the help
// window on its contents; F1 opens the topic of what is active: the dialog
// that waits for an answer, the item highlighted in an open menu, or in
// the main window the panel, pane or preview that has the focus (else the
// session window, else the main window). Context help (Shift+F1) turns the
// pointer into a "?" and the next click opens the topic of what it lands
// on: a window, a panel, a control of a panel, a toolbar button or a menu
// command. Esc, or a click on nothing the help knows, leaves the mode.
//
// The help is the collection help/norvalith.qhc in the program folder (made
// by the build from data/help/norvalith/); the help window works on a copy
// in the program's Temp folder. Topics are named by the identifiers of the
// help project ("panel.interactive", "param.threshold", "cmd.final-process").
//
// What a click shows: the nearest enclosing thing the tables below know,
// walking out from the widget under the pointer: a control of a panel or
// bar by its dialog id, then the window or panel by its kind. A menu item
// or toolbar button shows the topic of its command.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class CAppDialogs;
class CAppEnvironment;
class CHelpWindow;
class QAction;
class QWidget;

class CNVHelp : public QObject {
    Q_OBJECT
public:
    CNVHelp(const CAppEnvironment& env, CAppDialogs& dialogs, QObject* parent = nullptr);
    ~CNVHelp() override;

    // Help Topics: the help window on the contents page.
    void ShowTopics();
    // F1: the topic of what is active (TopicOfActive). A dialog that waits
    // for an answer leaves the help window usable.
    void ShowActiveTopic();
    // A topic by its identifier; false when the help or the topic is
    // missing (a message box says so).
    bool ShowTopic(const QString& id);

    // Context help: the "?" pointer until the next click or Esc.
    void StartContextHelp();
    void StopContextHelp();
    bool IsPicking() const { return m_picking; }
    // What a click on the widget (or a choice of the action) shows; "" when
    // the help has nothing for it.
    static QString TopicOf(const QWidget* widget);
    static QString TopicOfCommand(int commandId);
    static QString TopicOfAction(const QAction* action);
    // What F1 shows now: the modal dialog's topic, the highlighted item of
    // an open menu, else the active window's; "contents" when nothing is.
    static QString TopicOfActive();
    // The topic of a window or dialog; for the main window, that of the
    // panel, pane, preview or bar holding the focus widget.
    static QString TopicOfWindow(const QWidget* window, const QWidget* focus);

    // The help window once it was opened, else null.
    CHelpWindow* Window() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CHelpWindow* OpenWindow();
    void Pick(const QString& id);

    const CAppEnvironment& m_env;
    CAppDialogs& m_dialogs;
    QObject* m_pKeyFilter = nullptr;       // F1 in every window and dialog
    QPointer<CHelpWindow> m_window;
    bool m_picking = false;
    bool m_swallowRelease = false;
};
