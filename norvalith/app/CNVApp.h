// The application object of the main program (one per run, Instance()):
// the start-up sequence, the environment every session shares, the
// sessions and their windows (the document manager), the one dispatcher
// through which every file reaches the program (command line, recent
// files, the Open dialogs, files dropped on the main window, files a second
// copy of the program hands over), and the application's commands: New
// Session, Open Session, Open Image, Clone Active, the two Compare
// layouts, Maximize, Check for Updates and About.
//
// Start-up (InitInstance): a second copy hands its files to the first and
// ends with exit code 0 (when the first does not take them, it runs on its
// own); the version text; folders, settings and screen
// facts; the main window (with the first-run machine question); the splash
// screen through the dialog library (the main window stays hidden until it
// ends); recent files and settings; the files of the command line; the
// saved window placement; and, when no file of the command line opened a
// session, a new empty session, which is the active one.
// ExitInstance deletes the program's temporary files. When the main window
// closes, it writes the settings and the list of recent files
// (SaveSettingsAtExit), and the program ends with it: the help window goes,
// later copies no longer find this one, and the event loop ends
// (bQuitWithMainWindow).
//
// Everything runs on the user-interface thread.
#pragma once

#include "CAppEnvironment.h"
#include "CCmdTarget.h"
#include "CDialogLibrary.h"
#include "CRecentFileList.h"

#include <QRect>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class C3WaySplitterFrame;
class CAppDialogs;
class CAppJobs;
class CMainFrame;
class CNVDoc;
class CNVHelp;
class QPrinter;
class QWidget;

// What a start of the program may be given instead of its defaults (tests
// give their own folders, dialog stubs and launcher).
struct CNVAppOptions {
    // The program folder (databases, Material, pictures); "" = the
    // executable's folder.
    std::string strProgramFolder;
    // Where the writable parts go when the program folder is read-only;
    // "" = the user's data folder.
    std::string strUserDataFolder;
    CDialogLibrary dialogs = CDialogLibrary::Exports();
    // The name under which the first copy of the program is found; "" =
    // the program's title. Copies started under another name (tests, a
    // second installation) neither see nor disturb each other.
    std::string strInstanceName;
    bool bShowSplash = true;
    // Message boxes on the screen (NvUseWidgetMessageBox); tests keep their
    // own handler.
    bool bWidgetMessageBox = true;
    // Starts a program and waits for it (the updater); its exit code.
    std::function<int(const char* commandLine)> launcher;
    // The start-up of the network and component services; false stands for
    // a failure (its message is then shown and start-up fails).
    std::function<bool()> socketsProbe;
    std::function<bool()> oleProbe;
    // The event loop ends when the main window closes (the program's own
    // run; tests run the application object without one).
    bool bQuitWithMainWindow = false;
};

class CNVApp : public CCmdTarget {
public:
    static constexpr int kRecentFiles = 10;

    explicit CNVApp(CNVAppOptions options = CNVAppOptions());
    ~CNVApp() override;
    CNVApp(const CNVApp&) = delete;
    CNVApp& operator=(const CNVApp&) = delete;

    // The application object of this run (the latest made), or null.
    static CNVApp* Instance();

    // The start-up; false ends the program with GetExitCode(). The first
    // argument is the program.
    bool InitInstance(const QStringList& arguments);
    // At exit: the help window and this copy's temporary files go. Returns
    // the exit code.
    int ExitInstance();
    // As the main window closes: the settings with the window's state and
    // the list of recent files, in one write that waits at most
    // kExitTurnWait for the settings' turn (another process of the user
    // may hold it). When the write fails, one message says what was not
    // saved and why, unless the start said already that the settings are
    // not kept: that is said once a run.
    void SaveSettingsAtExit(const CMainWindowState& mainWindow);
    static constexpr std::chrono::milliseconds kExitTurnWait {2000};
    // The main window is closing (File > Exit or its close button) and asks
    // about unsaved work (closing true), or the close was cancelled (false):
    // meanwhile a later start is not taken and shows its files itself.
    void OnMainWindowClosing(bool closing);
    // The main window has closed (File > Exit or its close button, the
    // close accepted): the help window goes, this copy stops being the one
    // later copies hand their files to, and the event loop ends.
    void OnMainWindowClosed();
    int GetExitCode() const { return m_nExitCode; }
    // The start's message when the settings cannot be kept: the settings'
    // folder, whether they are read there all the same, every folder at
    // fault and why, and how to mend them (the command for the user's own,
    // who must shut the others).
    static std::string SettingsNotKeptText(const CProfile::CFolderRefusal& refusal);
    // The start's message when the file at the settings' name is not read,
    // or is read but takes no change (a read-only file); "" when there is
    // nothing to say. folderKept: the settings' folder takes writes.
    static std::string SettingsFileText(const CProfile::CFileRefusal& file, bool folderKept);
    // The start's message when no folder will hold the lock by which the
    // copies find each other: each folder tried and why (refused), that
    // the settings keep no change either when settingsKept is false (their
    // working copy goes in the same folder), and who can make one of the
    // folders do: the user, when a chmod of theirs mends one (yoursToMend),
    // else the administrator.
    static std::string OtherCopiesNotFoundText(const std::vector<std::string>& refused, bool yoursToMend,
                                               bool settingsKept);

    // --- files ---------------------------------------------------------------
    // A file for the dispatcher (new-session switch 0, added to the recent
    // files); the active session afterwards, null when there is none.
    CNVDoc* OpenDocumentFile(const std::string& path);
    void OpenFileWithDialog();
    void PromptForFile(const std::string& title, const std::string& filter);
    // The dispatcher: a photograph or a parameter file goes into the active
    // session (a new one when none is open), a session file opens as a
    // session of its own. True when the file opened (a session file that is
    // open already comes to the front); a file that did not open has had
    // one message, leaves the sessions as they were and stays out of the
    // recent files.
    bool OpenSupportedFile(const std::string& path, const std::string& extension, bool newSession,
                           bool addToRecent);
    // The file's length; -1, after one message naming the file and why,
    // when it cannot be opened (missing, a folder, not readable).
    std::int64_t GetFileLength(const std::string& path);
    static std::string GetModulePath();

    // --- sessions (the document manager) -----------------------------------
    // A new session in its window (OnNewDocument), active; null on failure.
    CNVDoc* NewSession();
    // A session read from a session file, active; null when the file cannot
    // be read (the session is discarded and the others stay as they were).
    // A file that is open already brings its session to the front as it is
    // (alreadyOpen then set).
    CNVDoc* OpenSessionFile(const std::string& path, bool* alreadyOpen = nullptr);
    // Closes the session (it may ask to save); false when it stays open.
    bool CloseSession(CNVDoc* doc);
    // Closes every session from the topmost down; false as soon as one
    // stays open.
    bool CloseAllSessions();
    std::vector<CNVDoc*> GetSessions() const;
    C3WaySplitterFrame* GetFrameOf(const CNVDoc* doc) const;
    CNVDoc* GetActiveDocument() const;

    // The session area: (0, 0, w - 4, h - 4) of the size left between the
    // main window's bars; empty without a main window.
    QRect GetSessionArea() const;

    // --- commands -------------------------------------------------------------
    void OnFileNew();
    void OnOpenSession();
    void OnOpenImage();
    void OnCloneActive();
    // Layout 1 stacks two sessions, layout 2 puts them side by side.
    void CompareSessions(int layout);
    void OnMaximizeSession();
    void OnCheckForUpdates();
    void OnAppAbout();
    void OnHelpTopics();
    void OnContextHelp();
    void OnPrintSetup();
    void OnRecentFile(int index);

    // --- parts ----------------------------------------------------------------
    CAppEnvironment& Env() { return m_env; }
    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
    CAppDialogs& Dialogs() const { return *m_pDialogs; }
    CAppJobs& Jobs() const { return *m_pJobs; }
    // The help: Help Topics, context help and the help window.
    CNVHelp& Help();
    const CDialogLibrary& DialogLibrary() const { return m_options.dialogs; }
    CRecentFileList& RecentFiles() { return m_recentFiles; }
    QPrinter& GetPrinter();
    // The window a session's modal windows go over.
    QWidget* GetMainWindowWidget() const;
    // The updater's command line, or "" when no updater is installed
    // (lookedFor names the program looked for).
    std::string GetUpdaterCommandLine(std::string& lookedFor) const;

    std::string m_strFileVersion;
    int m_bStartingUp = 0;

protected:
    void RegisterCommands() override;

private:
    // At start: when the settings' folder takes no write, one message says
    // which folder, every folder at fault and why, that the settings are
    // not kept (and not read either where others may change the folder),
    // and how it is mended: the command for the folders that are the
    // user's, and who else must shut the others. A settings file that is
    // not read, or that takes no change, is said too.
    void TellSettingsNotKept();
    // The start said that the settings are not kept: the exit says nothing
    // more of it.
    bool m_bSettingsNotKeptTold = false;
    // At start: when no folder would hold the lock by which copies find
    // each other, one message names each folder tried and why, and says
    // that this copy runs on its own.
    void TellOtherCopiesNotFound();
    C3WaySplitterFrame* CreateSessionWindow(CNVDoc& doc);
    CNVDoc* AdoptSession(std::unique_ptr<CNVDoc> doc, C3WaySplitterFrame* frame);
    void HandOverFiles(const std::vector<std::string>& paths);
    std::string Text(int id) const;
    // The name under which later copies find this one.
    std::string InstanceName() const;

    CNVAppOptions m_options;
    CAppEnvironment m_env;
    std::unique_ptr<CAppDialogs> m_pDialogs;
    std::unique_ptr<CAppJobs> m_pJobs;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::vector<std::unique_ptr<CNVDoc>> m_sessions;
    CRecentFileList m_recentFiles{kRecentFiles};
    std::unique_ptr<QPrinter> m_pPrinter;
    std::unique_ptr<CNVHelp> m_pHelp;
    int m_nUntitled = 0;
    int m_nExitCode = 0;
};
