#include "CNVApp.h"

#include "C3WaySplitterFrame.h"
#include "CAppDialogs.h"
#include "CAppJobs.h"
#include "CDlgPrintSetup.h"
#include "CMainFrame.h"
#include "CNVDoc.h"
#include "CNVHelp.h"
#include "CDocumentUi.h"
#include "CStringTable.h"
#include "NvAppStrings.h"
#include "NvCp1252.h"
#include "NvDialogRecords.h"
#include "NvEndBySignal.h"
#include "NvFile.h"
#include "NvFileKinds.h"
#include "NvFormat.h"
#include "NvMessageBox.h"
#include "NvPathHelpers.h"
#include "NvPlaces.h"
#include "NvScreenInfo.h"
#include "NvWidgetMessageBox.h"
#include "NvWorkingFolder.h"
#include "nvw32.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QPrinter>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CNVApp* g_pApp = nullptr;

// A session file whose stored photograph cannot be loaded: named by the
// session file the user opened (the photograph's copy in the Temp folder is
// the program's own business).
const char kStoredPhotoUnreadable[] =
    "The photograph stored in the session file \"%s\" cannot be read. The session opens without it, with its "
    "settings and parameters as they were saved.";

const char kNoUpdater[] =
    "No updater is installed for Norvalith, so it cannot look for a newer version.\n\n"
    "The updater would be the program %s.";

// The fields of the session template's document string (string 129):
// window title, document name, new-file name, filter name, extension,
// file type id, file type name.
std::string DocStringField(const std::string& docString, int field)
{
    std::size_t start = 0;
    for (int i = 0; i < field; ++i) {
        start = docString.find('\n', start);
        if (start == std::string::npos) return std::string();
        ++start;
    }
    const std::size_t end = docString.find('\n', start);
    return docString.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A word of a command line, quoted where it holds blanks or quotes.
std::string Quoted(const std::string& word)
{
    if (!word.empty() && word.find_first_of(" \t\"'\\") == std::string::npos) return word;
    std::string q = "\"";
    for (char c : word) {
        if (c == '"') q += "\"\"\"";
        else q += c;
    }
    return q + "\"";
}

// "that folder" (the settings' folder), "the folder <a>" or "the folders
// <a>, <b> and <c>".
std::string FoldersNamed(const std::vector<std::string>& folders, const std::string& settingsFolder)
{
    if (folders.size() == 1) return folders[0] == settingsFolder ? "that folder" : "the folder " + folders[0];
    std::string text = "the folders ";
    for (std::size_t i = 0; i < folders.size(); ++i)
        text += (i == 0 ? "" : i + 1 == folders.size() ? " and " : ", ") + folders[i];
    return text;
}

// How the settings' folder is mended: the command for the folders at
// fault that a chmod of the user's mends, and what else must be done. A
// folder that no command of the user's can mend is for its owner or the
// administrator (another user's folder, root's folder open to others); a
// shared folder (root's /tmp, named by NORVALITH_SETTINGS) is no one's
// own, and the settings go in a folder of the user's own instead.
std::string SettingsFix(const CProfile::CFolderRefusal& refusal)
{
    std::vector<std::string> notYours;      // open to others: only their owner can shut them
    std::vector<std::string> byHand;        // at fault otherwise (another user's): no chmod of the user's mends them
    std::vector<std::string> shared;        // every user's, sticky: never the user's own
    std::vector<std::string> unwritable;    // shut to others, but the user cannot write them (a read-only disk)
    for (const NvFolderFault& fault : refusal.faults) {
        if (fault.yours && !fault.shut.empty()) continue;     // the command mends it
        if (fault.othersKeptOut) unwritable.push_back(fault.folder);
        else if (fault.shared) shared.push_back(fault.folder);
        else if (fault.shut.empty()) byHand.push_back(fault.folder);
        else notYours.push_back(fault.folder);
    }
    static constexpr char kOwnFolder[] = "start Norvalith with NORVALITH_SETTINGS naming a file there, such as "
                                         "NORVALITH_SETTINGS=\"$HOME/norvalith.ini\"";
    if (refusal.fix.empty() && unwritable.empty() && notYours.empty() && byHand.empty() && !shared.empty())
        return "To keep your settings, keep them in a folder of your own: " + FoldersNamed(shared, refusal.folder) +
               (shared.size() == 1 ? " is" : " are") + " shared by every user, never yours alone. Start Norvalith "
               "with NORVALITH_SETTINGS naming a file in a folder of your own, such as "
               "NORVALITH_SETTINGS=\"$HOME/norvalith.ini\".";
    std::vector<std::string> rest;
    if (!unwritable.empty()) rest.push_back("have " + FoldersNamed(unwritable, refusal.folder) + " made writable for you");
    if (!notYours.empty())
        rest.push_back(std::string("ask ") + (notYours.size() == 1 ? "its owner" : "their owners") +
                       " or your administrator to shut " + FoldersNamed(notYours, refusal.folder) + " to other users");
    if (!byHand.empty())
        rest.push_back(std::string(notYours.empty() ? "ask " : "") + "your administrator to make " +
                       FoldersNamed(byHand, refusal.folder) + " yours");
    std::string others;
    for (std::size_t i = 0; i < rest.size(); ++i) others += (i == 0 ? "" : " and ") + rest[i];
    std::string text = "To keep your settings, ";
    if (refusal.fix.empty()) text += others + ", then start Norvalith again";
    else if (others.empty()) text += "close Norvalith, run\n\n    " + refusal.fix + "\n\nand start it again";
    else text += "close Norvalith, run\n\n    " + refusal.fix + "\n\nand " + others + ", then start Norvalith again";
    if (!notYours.empty() || !byHand.empty() || !shared.empty())
        text += std::string(". Or keep them in a folder of your own: ") + kOwnFolder;
    return text + ".";
}

}  // namespace

CNVApp::CNVApp(CNVAppOptions options) : m_options(std::move(options))
{
    NvAddAppStrings();
    if (!m_options.launcher) m_options.launcher = &W32_LaunchNewProcessModal;
    m_pDialogs = std::make_unique<CAppDialogs>(*this);
    m_pJobs = std::make_unique<CAppJobs>(*this);
    // F1 reaches the help from every window and dialog from the start.
    Help();
    g_pApp = this;
}

CNVApp::~CNVApp()
{
    W32_SetOpenFilesHandler(W32OpenFilesHandler());
    W32_EndInstance(InstanceName().c_str());
    // The windows go first, no longer reaching their sessions; then the
    // sessions.
    if (m_pMainFrame)
        for (C3WaySplitterFrame* frame : m_pMainFrame->GetSessionWindows()) frame->DetachDocument();
    m_pMainFrame.reset();
    m_sessions.clear();
    if (g_pApp == this) g_pApp = nullptr;
}

CNVApp* CNVApp::Instance() { return g_pApp; }

std::string CNVApp::Text(int id) const { return CStringTable::App().Get(id); }

std::string CNVApp::InstanceName() const
{
    return m_options.strInstanceName.empty() ? Text(NvAppIds::AppTitle) : m_options.strInstanceName;
}

std::string CNVApp::GetModulePath()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return path.toStdString();
}

QWidget* CNVApp::GetMainWindowWidget() const
{
    if (m_pMainFrame) return m_pMainFrame.get();
    return QApplication::activeWindow();
}

// --- start-up and exit ----------------------------------------------------------

bool CNVApp::InitInstance(const QStringList& arguments)
{
    // The files named on the command line, as absolute paths (a second copy
    // hands them to the first, which has another working folder).
    std::vector<std::string> files;
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (options && a == QStringLiteral("--")) {
            options = false;
            continue;
        }
        // An option (Qt took its own); a lone "-" is a file of that name.
        if (options && a.startsWith(u'-') && a.size() > 1) continue;
        if (!a.isEmpty()) files.push_back(QFileInfo(a).absoluteFilePath().toStdString());
    }

    // 1. Another copy runs: it opens the files and comes to the front. A
    // copy that does not take them (it is ending, or cannot be reached)
    // leaves this one to run on its own and show them.
    const std::string title = Text(NvAppIds::AppTitle);
    const std::string instance = InstanceName();
    if (!W32_IsFirstInstance(instance.c_str())) {
        const std::string program =
            m_options.strInstanceName.empty() ? Text(NvAppIds::ProgramFile) : m_options.strInstanceName;
        const int delivered = files.empty() ? W32_BringAppToFront(program.c_str())
                                            : W32_HandFilesToFirstInstance(program.c_str(), files);
        if (delivered) {
            m_nExitCode = 0;
            return false;
        }
    }

    // A signal that ends the program leaves no working folder behind.
    NvEndBySignals();

    // 2. The version text for the about box.
    char version[64];
    W32_GetFileVersion(GetModulePath().c_str(), version, sizeof version);
    m_strFileVersion = version;

    // 3. Folders, databases and screen facts.
    if (m_options.bWidgetMessageBox) NvUseWidgetMessageBox();
    const std::string folder = m_options.strProgramFolder;
    const bool working = folder.empty() ? m_env.Init(NvQueryScreenInfo())
                                        : m_env.Init(folder, NvQueryScreenInfo(), m_options.strUserDataFolder);
    // Without a working folder that no other user can reach, the program
    // writes no working file and does not start: the user learns each
    // folder tried and why it would not do.
    if (!working) {
        NvMessageBox(m_env.WorkingFolderMessage(), title, NvMb::Ok | NvMb::IconError);
        m_nExitCode = 1;
        return false;
    }

    // 4. Network and component services.
    if (m_options.socketsProbe && !m_options.socketsProbe()) {
        NvMessageBox(Text(NvAppIds::SocketsInitFailed), title, NvMb::Ok);
        m_nExitCode = 1;
        return false;
    }
    if (m_options.oleProbe && !m_options.oleProbe()) {
        NvMessageBox(Text(NvAppIds::OleInitFailed), title, NvMb::Ok);
        m_nExitCode = 1;
        return false;
    }

    // A copy that cannot find the others is said now, and so are settings
    // that cannot be kept, before the first-run question, which would
    // otherwise come back at every start without a word of why; and so are
    // databases kept elsewhere than beside the program.
    TellOtherCopiesNotFound();
    TellSettingsNotKept();
    // Without a database to read, that one box says why and what will do,
    // and the program ends before anything else would name the missing
    // copy.
    if (const std::string& databases = m_env.DatabaseFolderMessage(); !databases.empty())
        NvMessageBox(databases, title, NvMb::Ok | (m_env.HasDatabases() ? NvMb::IconWarning : NvMb::IconError));
    if (!m_env.HasDatabases()) {
        m_nExitCode = 1;
        return false;
    }

    // 5. The main window, with the first-run question.
    m_bStartingUp = 1;
    m_pMainFrame = std::make_unique<CMainFrame>(*this);
    if (!m_pMainFrame->Create()) {
        m_pMainFrame.reset();
        m_nExitCode = 1;
        return false;
    }

    // 6. The splash screen; it shows the main window when it ends.
    char splashPath[NVDG_TEXT_PATH] = {};
    if (m_options.bShowSplash) {
        const std::string path = m_env.m_strProgramFolder + Text(NvAppIds::SplashBitmap);
        // A cut path would name another file: without it the splash shows
        // nothing and the main window comes at once.
        if (path.size() < sizeof splashPath) NvCopyToRecord(splashPath, sizeof splashPath, path);
        NVSPLASHINFO splash{};
        splash.nStepMs = 10;
        splash.nDisplayMs = 2000;
        splash.nDelayMs = 2000;
        splash.crTransparent = 0x0000FFFFu;     // red 255, green 255, blue 0
        splash.pszBitmapPath = splashPath;
        splash.hMainWnd = m_pMainFrame.get();
        m_options.dialogs.SplashScreen(&splash);
    }

    // 7. Recent files and settings: machine, material, options.
    m_recentFiles.ReadList();
    // A database that cannot be read, or a machine entry that cannot be
    // used, is told with the file and the cause; without a machine or a
    // material the program does not start.
    const bool settingsLoaded = m_env.LoadSettings();
    if (const std::string told = m_env.DatabaseMessage(); !told.empty())
        m_pDialogs->MessageBox(told, NvMb::Ok | (settingsLoaded ? NvMb::IconWarning : NvMb::IconError));
    if (!settingsLoaded) {
        m_nExitCode = 1;
        return false;
    }
    m_pMainFrame->KeepFirstRunMachine();

    // 8. Files handed over by later copies, and the command line's files.
    W32_SetOpenFilesHandler([this](const std::vector<std::string>& paths) {
        // Opened once the request has been served.
        QTimer::singleShot(0, m_pMainFrame.get(), [this, paths] { HandOverFiles(paths); });
    });
    for (const std::string& file : files) OpenDocumentFile(file);

    // 9. View settings and the window's placement.
    const bool placed = m_env.LoadViewSettings();
    m_pMainFrame->ApplyBarState(m_env.m_barState);
    if (placed && m_env.m_pWindowPlacement) {
        m_pMainFrame->ApplyPlacement(*m_env.m_pWindowPlacement);
        m_env.FreeWindowPlacement();
    }
    if (!m_options.bShowSplash) m_pMainFrame->show();

    // 10. A new empty session, the active one, unless a file of the command
    // line opened one (that session stays the only one, and active).
    m_bStartingUp = 0;
    if (m_sessions.empty()) OnFileNew();
    return true;
}

void CNVApp::TellSettingsNotKept()
{
    const CProfile::CFolderRefusal refusal = CProfile::FolderRefusal();
    if (!refusal.why.empty()) {
        NvMessageBox(SettingsNotKeptText(refusal), Text(NvAppIds::AppTitle), NvMb::Ok | NvMb::IconWarning);
        m_bSettingsNotKeptTold = true;
    }
    // What lies at the settings' name, where the folder's message has not
    // said it: the machine question that follows, or an exit that keeps
    // nothing, would otherwise come without a word of why.
    if (!refusal.read) return;
    const CProfile::CFileRefusal file = CProfile::FileRefusal();
    const std::string text = SettingsFileText(file, refusal.why.empty());
    if (text.empty()) return;
    NvMessageBox(text, Text(NvAppIds::AppTitle), NvMb::Ok | NvMb::IconWarning);
    if (!file.notKept.empty()) m_bSettingsNotKeptTold = true;
}

std::string CNVApp::SettingsFileText(const CProfile::CFileRefusal& file, bool folderKept)
{
    static constexpr char kNotRead[] = "Norvalith does not read your settings from the file %s: %s.\n\n"
                                       "Norvalith runs with its defaults and what you choose now%s";
    if (!file.why.empty()) {
        if (!folderKept) return NvFormat(kNotRead, file.file.c_str(), file.why.c_str(), ".");
        if (file.notKept.empty())
            return NvFormat(kNotRead, file.file.c_str(), file.why.c_str(),
                            ", and saves your settings in a file of your own in its place.");
        // The user's own file that others may write: read and kept again
        // once the user's chmod shuts it.
        if (!file.fix.empty()) {
            const std::string keeps = ", but keeps none of it: the next start asks for the machine again, and your "
                                      "options and the list of recent files are not saved.\n\n"
                                      "To have your settings read and kept, close Norvalith, run\n\n    " +
                                      file.fix + "\n\nand start it again.";
            return NvFormat(kNotRead, file.file.c_str(), file.why.c_str(), keeps.c_str());
        }
        // What must not be replaced: a folder, a file too large or one that
        // cannot be read, which may be something of the user's.
        const char* what = file.folder ? "folder" : "file";
        const std::string keeps = NvFormat(", but keeps none of it: the next start asks for the machine again, and "
                                           "your options and the list of recent files are not saved.\n\n"
                                           "To keep your settings, move that %s out of the way and start Norvalith "
                                           "again.",
                                           what);
        return NvFormat(kNotRead, file.file.c_str(), file.why.c_str(), keeps.c_str());
    }
    // Read, but not kept: the folder's message says so when the folder
    // takes no write either.
    if (file.notKept.empty() || !folderKept) return std::string();
    static constexpr char kReadNotKept[] =
        "Norvalith cannot keep your settings.\n\n"
        "They are read from the file %s, but nothing can be written there: %s.\n\n"
        "Norvalith runs with the settings it finds there and what you choose now, but keeps none of your changes: "
        "your options, the list of recent files and a machine chosen now are not saved.\n\n%s";
    std::string mend = "To keep your settings, have that file made writable for you, then start Norvalith again.";
    if (!file.fix.empty()) mend = "To keep your settings, close Norvalith, run\n\n    " + file.fix + "\n\nand start it again.";
    return NvFormat(kReadNotKept, file.file.c_str(), file.notKept.c_str(), mend.c_str());
}

std::string CNVApp::SettingsNotKeptText(const CProfile::CFolderRefusal& refusal)
{
    static constexpr char kNotKept[] =
        "Norvalith cannot keep your settings.\n\n"
        "They are neither read from nor written in the folder %s:%s\n\n"
        "Norvalith runs with its defaults and what you choose now, but keeps none of it: the next start asks for "
        "the machine again, and your options and the list of recent files are not saved.\n\n%s";
    // A folder that only keeps the user from writing is read all the same.
    static constexpr char kReadNotKept[] =
        "Norvalith cannot keep your settings.\n\n"
        "They are read from the folder %s, but nothing can be written there:%s\n\n"
        "Norvalith runs with the settings it finds there and what you choose now, but keeps none of your changes: "
        "your options, the list of recent files and a machine chosen now are not saved.\n\n%s";
    // One folder at fault follows the colon; several, one a line.
    std::string faults;
    if (refusal.faults.size() <= 1) {
        faults = " " + refusal.why + ".";
    } else {
        faults = "\n";
        for (const NvFolderFault& fault : refusal.faults) faults += "\n" + fault.why;
    }
    return NvFormat(refusal.read ? kReadNotKept : kNotKept, refusal.folder.c_str(), faults.c_str(),
                    SettingsFix(refusal).c_str());
}

std::string CNVApp::OtherCopiesNotFoundText(const std::vector<std::string>& refused, bool yoursToMend,
                                            bool settingsKept)
{
    static constexpr char kAlone[] =
        "Norvalith cannot find a copy of itself that is already running: none of these folders is safe from other "
        "users for the lock by which the copies find each other.\n\n%s\n\n"
        "Norvalith runs on its own: each later start, and each file opened from the desktop, opens a Norvalith of "
        "its own rather than reaching this one.%s %s";
    // The settings' working copy needs one of the same folders.
    const char* settings = settingsKept ? "" : " Nor can it keep your settings, whose changes are written through a "
                                               "working copy in one of these folders: your options, the list of recent "
                                               "files and a machine chosen now are not saved.";
    const std::string goal = settingsKept ? "To have the copies find each other"
                                          : "To have the copies find each other and your settings kept";
    const std::string mend =
        yoursToMend ? goal + ", make one of these folders yours alone, so that no other user may write it or a folder "
                             "above it, and start Norvalith again."
                    : "None of these folders is yours to mend: another user or the administrator holds each of them, "
                      "or a folder on its way. " + goal + ", ask your administrator to make one of them safe from "
                      "other users, and start Norvalith again.";
    std::string tried;
    for (const std::string& line : refused) tried += (tried.empty() ? "" : "\n") + line;
    return NvFormat(kAlone, tried.c_str(), settings, mend.c_str());
}

void CNVApp::TellOtherCopiesNotFound()
{
    // A folder for the lock, but no socket there for a later copy to reach
    // this one by: the lock was given up, and each later start runs alone.
    if (const std::string why = W32_InstanceUnreachable(InstanceName().c_str()); !why.empty()) {
        static constexpr char kUnreachable[] =
            "Norvalith cannot tell a later start that it is running: %s.\n\n"
            "Norvalith runs on its own: each later start, and each file opened from the desktop, opens a Norvalith "
            "of its own rather than reaching this one.";
        NvMessageBox(NvFormat(kUnreachable, why.c_str()), Text(NvAppIds::AppTitle), NvMb::Ok | NvMb::IconWarning);
        return;
    }
    const std::vector<std::string> refused = W32_InstanceFolderRefusals(InstanceName().c_str());
    if (refused.empty()) return;
    // Judged again for who can mend it: the same chain the lock took.
    const NvRunFolderChoice run = NvChooseRunFolder();
    const bool settingsKept = CProfile::WorkingCopyRefusal().empty();
    const bool yours = run.folder.empty() || !run.handOver ? run.yoursToMend : true;
    NvMessageBox(OtherCopiesNotFoundText(refused, yours, settingsKept),
                 Text(NvAppIds::AppTitle), NvMb::Ok | NvMb::IconWarning);
    if (!settingsKept) m_bSettingsNotKeptTold = true;
}

void CNVApp::SaveSettingsAtExit(const CMainWindowState& mainWindow)
{
    // One write, one wait: another process that holds the settings' turn
    // keeps the window still for kExitTurnWait at most, and the user learns
    // what was not kept.
    CProfile::CChanges recent;
    m_recentFiles.AddWriteTo(recent);
    if (m_env.SaveSettings(&mainWindow, std::move(recent), kExitTurnWait)) return;
    if (m_bSettingsNotKeptTold) return;
    static constexpr char kSettingsNotSaved[] = "The settings and the list of recent files could not be saved in %s: %s.";
    m_pDialogs->MessageBox(NvFormat(kSettingsNotSaved, CProfile::GetFilePath().c_str(), CProfile::LastError().c_str()),
                           NvMb::Ok | NvMb::IconWarning);
}

int CNVApp::ExitInstance()
{
    // The help window first: its working copy lies in this copy's folder.
    m_pHelp.reset();
    m_env.DeleteAllTempFiles();
    m_env.ReleaseTempFolder();
    return m_nExitCode;
}

void CNVApp::OnMainWindowClosing(bool closing)
{
    // A copy that may end in a moment takes no file: one put off until the
    // questions close would never be shown.
    W32_SetInstanceEnding(InstanceName().c_str(), closing);
}

void CNVApp::OnMainWindowClosed()
{
    // From now on a later copy starts on its own rather than handing its
    // files to a program whose window is gone.
    W32_EndInstance(InstanceName().c_str());
    W32_SetOpenFilesHandler(W32OpenFilesHandler());
    // No window of the program stays open without it.
    m_pHelp.reset();
    if (m_options.bQuitWithMainWindow) QCoreApplication::quit();
}

void CNVApp::HandOverFiles(const std::vector<std::string>& paths)
{
    // A modal window is up (a photograph loading in its progress dialog, a
    // question): the files open once it has closed, not inside it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->windowHandle() && m_pMainFrame) {
        QObject::connect(
            modal->windowHandle(), &QWindow::visibleChanged, m_pMainFrame.get(),
            [this, paths](bool visible) {
                if (!visible) HandOverFiles(paths);
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    for (const std::string& path : paths) OpenDocumentFile(path);
    if (m_pMainFrame) emit m_pMainFrame->filesHandedOver();
}

// --- files ------------------------------------------------------------------------

CNVDoc* CNVApp::OpenDocumentFile(const std::string& path)
{
    OpenSupportedFile(path, NvFileNameExtension(path), false, true);
    return GetActiveDocument();
}

void CNVApp::OpenFileWithDialog()
{
    PromptForFile(Text(NvAppIds::OpenSupportedTitle), Text(NvAppIds::OpenSupportedFilter));
}

void CNVApp::PromptForFile(const std::string& title, const std::string& filter)
{
    CFileDialogRequest request;
    request.bOpen = true;
    request.strTitle = title;
    request.strFilter = filter;
    request.flags = NvOfn::FileMustExist | NvOfn::HideReadOnly | NvOfn::OverwritePrompt;
    if (!m_pDialogs->PromptFileName(request)) return;
    OpenSupportedFile(request.strFileName, NvFileNameExtension(request.strFileName), false, true);
}

std::int64_t CNVApp::GetFileLength(const std::string& path)
{
    // One message that names the file and says why it cannot be opened (it
    // is not there, it is a folder, it may not be read).
    const std::string cause = NvOpenFailureCause(path);
    struct stat st {};
    if (!cause.empty() || ::stat(path.c_str(), &st) != 0) {
        m_pDialogs->MessageBox(NvOpenFailureText(path, cause), NvMb::Ok | NvMb::IconWarning);
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool CNVApp::OpenSupportedFile(const std::string& path, const std::string& extension, bool newSession,
                               bool addToRecent)
{
    // 1. What the file is, by the whole extension of its name.
    const NvFileKind kind =
        NvClassifyFile(extension, Text(NvAppIds::ImageExtensions), Text(NvAppIds::ParameterExtensions));
    // 2. A file that cannot be opened has had its message; an empty one is
    // refused.
    const std::int64_t length = GetFileLength(path);
    if (length < 0) return false;
    if (length == 0) {
        m_pDialogs->MessageBox(Text(NvAppIds::InvalidFile), NvMb::Ok);
        return false;
    }
    // 3. The session the file goes to.
    if (!m_pMainFrame) return false;
    if (kind != NvFileKind::Session) {
        if (m_sessions.empty() || newSession) {
            if (!NewSession()) return false;
        }
    } else {
        // A session file that cannot be read leaves every session as it was.
        bool alreadyOpen = false;
        if (!OpenSessionFile(path, &alreadyOpen)) return false;
        if (alreadyOpen) return true;
    }
    // 4.
    CNVDoc* doc = GetActiveDocument();
    if (!doc) return false;
    if (doc->m_bLoadFailed) {
        CloseSession(doc);
        return false;
    }
    // 5. The frame is the session's own; the recent-file list takes the
    // file once it has opened (below).
    // 6. What a failed or cancelled open puts back: the session keeps the
    // photo or parameter file it had.
    const std::string keptImagePath = doc->m_strImagePath;
    const std::string keptOriginalName = doc->m_strOriginalName;
    const std::string keptParamPath = doc->m_strParamPath;
    const int keptSessionFile = doc->m_bSessionFile;
    // Nothing came in (cancelled or failed): the session is as it was.
    const auto leaveAsItWas = [&] {
        doc->m_strImagePath = keptImagePath;
        doc->m_strOriginalName = keptOriginalName;
        doc->m_strParamPath = keptParamPath;
        doc->m_bSessionFile = keptSessionFile;
        doc->RefreshViews();
        return false;
    };
    if (kind == NvFileKind::Image) {
        doc->m_strImagePath = path;
        doc->m_strOriginalName = path;
        doc->m_strParamPath.clear();
        doc->m_bSessionFile = 0;
    } else if (kind == NvFileKind::Parameters) {
        // The photo the session shows stays its photo: its path is only
        // out of the way while the file is imported (the open takes an image
        // path first), and comes back after.
        doc->m_strImagePath.clear();
        doc->m_strParamPath = path;
        doc->m_bSessionFile = 0;
    }
    // 7. The lower panel.
    if (doc->m_nLowerPanel == NV_PANEL_INFO) doc->OnImageInfo();
    else doc->OnParameterInfo();
    // 8. The file itself.
    bool opened = true;
    if (kind == NvFileKind::Image) {
        doc->OnOpenDocument(doc->m_strImagePath);
        // Cancelled in its progress dialog.
        if (doc->m_bImportCancelled) return leaveAsItWas();
        opened = !doc->m_bOpenFailed;
        if (opened) {
            doc->m_nOrigDpiX = doc->m_nDpiX;
            doc->m_nOrigDpiY = doc->m_nDpiY;
            doc->m_nOrigWidth = doc->m_nWidth;
            doc->m_nOrigHeight = doc->m_nHeight;
            doc->m_nOrigFileSize = static_cast<std::int64_t>(W32_GetFileSizeOnDisk(path.c_str()));
        }
    } else if (kind == NvFileKind::Parameters) {
        doc->OnOpenDocument(doc->m_strParamPath);
        opened = !doc->m_bOpenFailed;
        doc->m_strImagePath = keptImagePath;
    } else {
        // A photograph that cannot be loaded (its copy in the file damaged)
        // is told by the session file's name; the session stays open with
        // everything else it holds, as stored. A size the photo as read
        // cannot be resampled to is refused as a bad file, and the photo
        // stays as it is.
        switch (doc->ReopenStoredPhoto()) {
        case CNVDoc::EStoredPhoto::Unreadable:
            m_pDialogs->MessageBox(NvFormat(kStoredPhotoUnreadable, path.c_str()), NvMb::Ok | NvMb::IconWarning);
            break;
        case CNVDoc::EStoredPhoto::SizeRefused:
            m_pDialogs->MessageBox(Text(NvAppIds::InvalidFile), NvMb::Ok);
            break;
        case CNVDoc::EStoredPhoto::ResizeFailed:
            m_pDialogs->MessageBox(doc->ImportFailureText(), NvMb::Ok | NvMb::IconWarning);
            break;
        default:
            break;
        }
    }
    // The file stays out of the recent files.
    if (!opened) return leaveAsItWas();
    if (addToRecent) m_recentFiles.Add(path);
    // 9. A photograph or parameter file is new work; a session file just
    // read is as saved unless reading it changed something.
    doc->SetModifiedFlag(kind == NvFileKind::Session ? doc->HasUnsavedWork() : true);
    doc->RefreshViews();
    if (auto* pane = dynamic_cast<QWidget*>(doc->m_panes.m_pPaneView[0])) pane->setFocus();
    return true;
}

// --- sessions ----------------------------------------------------------------------

C3WaySplitterFrame* CNVApp::CreateSessionWindow(CNVDoc& doc)
{
    auto* frame = new C3WaySplitterFrame(doc, *m_pMainFrame);
    if (!frame->OnCreateClient()) {
        frame->DetachDocument();
        delete frame;
        return nullptr;
    }
    doc.SetWindows(CNVDocWindows{frame, frame, m_pDialogs.get(), m_pJobs.get()});
    m_pMainFrame->AddSessionWindow(frame);
    // A new window takes three quarters of the session area.
    m_pMainFrame->PlaceSessionWindow(frame, false);
    return frame;
}

CNVDoc* CNVApp::AdoptSession(std::unique_ptr<CNVDoc> doc, C3WaySplitterFrame* frame)
{
    CNVDoc* session = doc.get();
    m_sessions.push_back(std::move(doc));
    frame->setWindowTitle(QString::fromStdString(session->GetTitle()));
    frame->show();
    // Wherever the session area's own placing put it, whole inside.
    m_pMainFrame->KeepInSessionArea(frame);
    m_pMainFrame->MDIActivate(frame);
    for (CView* view : std::vector<CView*>(session->GetViews())) view->OnInitialUpdate();
    m_pMainFrame->UpdateFrameTitle();
    return session;
}

CNVDoc* CNVApp::NewSession()
{
    if (!m_pMainFrame) return nullptr;
    const std::string docString = Text(NvAppIds::DocResource);
    auto doc = std::make_unique<CNVDoc>(m_env, CNVDocWindows{nullptr, nullptr, m_pDialogs.get(), m_pJobs.get()});
    doc->SetTemplateInfo(CDocTemplateInfo{DocStringField(docString, 3), DocStringField(docString, 4)});
    C3WaySplitterFrame* frame = CreateSessionWindow(*doc);
    if (!frame) return nullptr;
    if (!doc->OnNewDocument()) {
        frame->DetachDocument();
        delete frame;
        return nullptr;
    }
    doc->SetTitle(DocStringField(docString, 1) + std::to_string(++m_nUntitled));
    return AdoptSession(std::move(doc), frame);
}

CNVDoc* CNVApp::OpenSessionFile(const std::string& path, bool* alreadyOpen)
{
    if (alreadyOpen) *alreadyOpen = false;
    if (!m_pMainFrame) return nullptr;
    // A session file that is open already comes to the front as it is.
    const std::string canonical = QFileInfo(QString::fromStdString(path)).canonicalFilePath().toStdString();
    for (const auto& session : m_sessions) {
        const std::string open =
            QFileInfo(QString::fromStdString(session->GetPathName())).canonicalFilePath().toStdString();
        if (!open.empty() && open == canonical) {
            if (C3WaySplitterFrame* frame = GetFrameOf(session.get())) m_pMainFrame->MDIActivate(frame);
            if (alreadyOpen) *alreadyOpen = true;
            return session.get();
        }
    }
    const std::string docString = Text(NvAppIds::DocResource);
    auto doc = std::make_unique<CNVDoc>(m_env, CNVDocWindows{nullptr, nullptr, m_pDialogs.get(), m_pJobs.get()});
    doc->SetTemplateInfo(CDocTemplateInfo{DocStringField(docString, 3), DocStringField(docString, 4)});
    C3WaySplitterFrame* frame = CreateSessionWindow(*doc);
    if (!frame) return nullptr;
    if (!doc->OnOpenDocument(path)) {
        // The session is abandoned, with whatever it had written.
        frame->DetachDocument();
        delete frame;
        doc->DeleteExtractedImage();
        m_env.DeleteDocTempFiles(doc->GetSessionId());
        return nullptr;
    }
    doc->SetPathName(path, false);
    return AdoptSession(std::move(doc), frame);
}

bool CNVApp::CloseSession(CNVDoc* doc)
{
    auto it = std::find_if(m_sessions.begin(), m_sessions.end(), [doc](const auto& s) { return s.get() == doc; });
    if (!doc || it == m_sessions.end()) return false;
    C3WaySplitterFrame* frame = GetFrameOf(doc);
    if (!doc->OnCloseDocument()) return false;
    if (frame) frame->DetachDocument();
    std::unique_ptr<CNVDoc> closed = std::move(*it);
    m_sessions.erase(it);
    closed.reset();
    // A window that is closing itself goes on with its own close.
    if (frame && !frame->IsInClose()) frame->close();
    return true;
}

bool CNVApp::CloseAllSessions()
{
    if (!m_pMainFrame) return true;
    // Every session is asked first: a Cancel to any keeps every one open,
    // as it was (those already answered are asked again next time).
    std::vector<CNVDoc*> docs;
    for (C3WaySplitterFrame* frame : m_pMainFrame->GetSessionWindows())
        if (CNVDoc* doc = frame->GetDocument()) docs.push_back(doc);
    for (CNVDoc* doc : docs) {
        if (!doc->AskBeforeClose()) {
            for (CNVDoc* asked : docs) asked->ForgetCloseAnswer();
            return false;
        }
    }
    for (CNVDoc* doc : docs)
        if (!CloseSession(doc)) return false;
    return true;
}

std::vector<CNVDoc*> CNVApp::GetSessions() const
{
    std::vector<CNVDoc*> docs;
    for (const auto& s : m_sessions) docs.push_back(s.get());
    return docs;
}

C3WaySplitterFrame* CNVApp::GetFrameOf(const CNVDoc* doc) const
{
    if (!m_pMainFrame || !doc) return nullptr;
    for (C3WaySplitterFrame* frame : m_pMainFrame->GetSessionWindows())
        if (frame->GetDocument() == doc) return frame;
    return nullptr;
}

CNVDoc* CNVApp::GetActiveDocument() const
{
    C3WaySplitterFrame* frame = m_pMainFrame ? m_pMainFrame->MDIGetActive() : nullptr;
    return frame ? frame->GetDocument() : nullptr;
}

QRect CNVApp::GetSessionArea() const
{
    if (!m_pMainFrame) return QRect();
    const QSize size = m_pMainFrame->GetSessionAreaSize();
    return QRect(0, 0, std::max(0, size.width() - 4), std::max(0, size.height() - 4));
}

// --- commands ----------------------------------------------------------------------

void CNVApp::RegisterCommands()
{
    using namespace NvCmd;
    const auto withSession = [this](CCmdUI& ui) { ui.Enable(GetActiveDocument() != nullptr); };
    AddCommand(FileNew, [this] { OnFileNew(); });
    AddCommand(FileOpen, [this] { OnOpenSession(); });
    AddCommand(OpenImage, [this] { OnOpenImage(); });
    AddCommand(FileClose, [this] {
        if (CNVDoc* doc = GetActiveDocument()) CloseSession(doc);
    }, withSession);
    AddCommand(CloneActive, [this] { OnCloneActive(); }, withSession);
    AddCommand(CompareVert, [this] { CompareSessions(2); }, withSession);
    AddCommand(CompareHorz, [this] { CompareSessions(1); }, withSession);
    AddCommand(MaximizeSession, [this] { OnMaximizeSession(); }, withSession);
    AddCommand(CheckForUpdates, [this] { OnCheckForUpdates(); });
    AddCommand(AppAbout, [this] { OnAppAbout(); });
    AddCommand(HelpTopics, [this] { OnHelpTopics(); });
    AddCommand(HelpActive, [this] { Help().ShowActiveTopic(); });
    AddCommand(ContextHelp, [this] { OnContextHelp(); });
    AddCommand(PrintSetup, [this] { OnPrintSetup(); });
    AddCommandRange(RecentFileFirst, RecentFileLast, [this](int id) { OnRecentFile(id - RecentFileFirst); },
                    [this](CCmdUI& ui) { ui.Enable(ui.GetID() - RecentFileFirst < m_recentFiles.GetCount()); });
}

void CNVApp::OnFileNew()
{
    if (m_bStartingUp) return;
    CNVDoc* doc = NewSession();
    if (!doc) return;
    doc->SetLowerPanel(doc->m_nLowerPanel);
    doc->ApplyMaterial(true);
    if (m_sessions.size() == 1)
        if (C3WaySplitterFrame* frame = GetFrameOf(doc)) m_pMainFrame->PlaceSessionWindow(frame, true);
}

void CNVApp::OnOpenSession() { OpenFileWithDialog(); }

void CNVApp::OnOpenImage() { PromptForFile(Text(NvAppIds::OpenImageTitle), Text(NvAppIds::OpenImageFilter)); }

void CNVApp::OnCloneActive()
{
    C3WaySplitterFrame* sourceFrame = m_pMainFrame ? m_pMainFrame->MDIGetActive() : nullptr;
    CNVDoc* source = sourceFrame ? sourceFrame->GetDocument() : nullptr;
    if (!source) return;
    const QSize size = sourceFrame->size();
    CNVDoc* clone = NewSession();
    if (!clone) return;
    if (FileExists(source->GetTempFilePath(TEMP_ORIGINAL))) {
        m_env.CopyDocTempFiles(source->GetSessionId(), clone->GetSessionId());
        const std::string original = clone->GetTempFilePath(TEMP_ORIGINAL);
        if (FileExists(original)) OpenSupportedFile(original, "bmp", false, false);
    }
    clone->CopySessionFrom(*source);
    C3WaySplitterFrame* frame = GetFrameOf(clone);
    if (frame) frame->resize(size);
    clone->SetLowerPanel(source->m_nLowerPanel);
    clone->SetInteractiveMode(source->m_bInteractive);
    clone->FitImageToPane(0, true);
    clone->SetModifiedFlag(false);
    clone->RefreshViews();
}

void CNVApp::CompareSessions(int layout)
{
    if (!m_pMainFrame) return;
    std::vector<C3WaySplitterFrame*> frames;
    while (C3WaySplitterFrame* f = m_pMainFrame->GetNextMDIChild()) frames.push_back(f);
    if (frames.empty()) return;
    // The client less the bars' usual 95 pixels, and never more than the
    // session area without its scroll bars, less 4 (taller bars would push
    // the windows' lower panels out of sight).
    const QRect client = m_pMainFrame->GetClientRect();
    const QSize area = m_pMainFrame->GetMDIClient()->contentsRect().size();
    const int w = std::min(client.width() - 4, area.width() - 4);
    const int h = std::min(client.height() - 95, area.height() - 4);
    if (frames.size() < 2) {
        frames[0]->setGeometry(0, 0, w, h);
        if (CNVDoc* doc = frames[0]->GetDocument()) doc->FitImageToPane(0, true);
        return;
    }
    // The last pair of the walk: with an odd count, the last window with the
    // first of the last whole pair.
    const std::size_t n = frames.size();
    C3WaySplitterFrame* first = frames[n % 2 == 0 ? n - 2 : n - 3];
    C3WaySplitterFrame* second = frames[n - 1];
    for (C3WaySplitterFrame* f : {first, second}) {
        m_pMainFrame->MDIActivate(f);
        if (CNVDoc* doc = f->GetDocument()) doc->SetSplitWindow(0);
        f->showNormal();
    }
    if (layout == 1) {
        first->setGeometry(0, 0, w, h / 2);
        second->setGeometry(0, h / 2, w, h / 2);
    } else {
        first->setGeometry(0, 0, w / 2, h);
        second->setGeometry(w / 2, 0, w / 2, h);
    }
    for (C3WaySplitterFrame* f : {first, second})
        if (CNVDoc* doc = f->GetDocument()) doc->FitImageToPane(0, true);
}

void CNVApp::OnMaximizeSession()
{
    C3WaySplitterFrame* frame = m_pMainFrame ? m_pMainFrame->MDIGetActive() : nullptr;
    if (!frame || !frame->GetDocument()) return;
    frame->setGeometry(GetSessionArea());
    // Drawn whole at the next paint, once the window's layout is done.
    frame->update();
    frame->GetDocument()->FitImageToPane(0, true);
}

std::string CNVApp::GetUpdaterCommandLine(std::string& lookedFor) const
{
    std::string folder = m_env.m_strProgramFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The updater as it is named here, without the Windows extension of
    // its name in the string table; a copy that keeps the extension is
    // taken too. What the user is told names the first.
    const std::string name = Text(NvAppIds::UpdaterProgram);
    const std::string plain =
        name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0 ? name.substr(0, name.size() - 4) : name;
    std::string path = folder + "/" + plain;
    lookedFor = path;
    if (!IsExecutableFile(path)) {
        path = folder + "/" + name;
        if (!IsExecutableFile(path)) return std::string();
    }
    return NvFormat("%s 0 %s", Quoted(path).c_str(), Quoted(Text(NvAppIds::ProgramFile)).c_str());
}

void CNVApp::OnCheckForUpdates()
{
    std::string lookedFor;
    const std::string command = GetUpdaterCommandLine(lookedFor);
    if (command.empty()) {
        m_pDialogs->MessageBox(NvFormat(kNoUpdater, lookedFor.c_str()), NvMb::Ok | NvMb::IconInformation);
        return;
    }
    m_options.launcher(command.c_str());
}

void CNVApp::OnAppAbout()
{
    char caption[256], top[256], frame[1024], editLabel[1024], bottom[1024], button[128], editText[1024];
    char description[256], productVersion[256], copyright[1024];
    W32_GetVersionInfo(description, sizeof description, "FileDescription", nullptr);
    W32_GetVersionInfo(productVersion, sizeof productVersion, "ProductNameVer", nullptr);
    W32_GetVersionInfo(copyright, sizeof copyright, "LegalCopyright", nullptr);
    // The record's texts are Windows-1252.
    NvCopyToRecord(caption, sizeof caption, Utf8ToCp1252(Text(NvAppIds::AboutCaption) + " " + description));
    NvCopyToRecord(top, sizeof top, Utf8ToCp1252(std::string(productVersion) + " " + m_strFileVersion));
    NvCopyToRecord(frame, sizeof frame, Utf8ToCp1252(copyright));
    NvCopyToRecord(editLabel, sizeof editLabel, std::string());
    NvCopyToRecord(bottom, sizeof bottom, Utf8ToCp1252(Text(NvAppIds::AboutWarning)));
    NvCopyToRecord(button, sizeof button, "EXIT");
    NvCopyToRecord(editText, sizeof editText, std::string());
    NVABOUTINFO info{};
    info.pszCaption = caption;
    info.pszTopText = top;
    info.pszFrameText = frame;
    info.pszEditLabel = editLabel;
    info.pszBottomText = bottom;
    info.pszButtonText = button;
    info.pszEditText = editText;
    m_options.dialogs.About(&info);
}

CNVHelp& CNVApp::Help()
{
    if (!m_pHelp) m_pHelp = std::make_unique<CNVHelp>(m_env, *m_pDialogs);
    return *m_pHelp;
}

void CNVApp::OnHelpTopics() { Help().ShowTopics(); }

void CNVApp::OnContextHelp() { Help().StartContextHelp(); }

QPrinter& CNVApp::GetPrinter()
{
    if (!m_pPrinter) m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_pPrinter;
}

void CNVApp::OnPrintSetup()
{
    // The program's printer, which every print and the preview use.
    CDlgPrintSetup dialog(GetPrinter(), GetMainWindowWidget());
    // A splash screen still up would cover the dialog.
    NvSplashGivesWay();
    dialog.exec();
}

void CNVApp::OnRecentFile(int index)
{
    const std::string path = m_recentFiles.GetPath(index);
    if (path.empty()) return;
    if (!FileExists(path)) {
        // A file that is gone leaves the list, after the usual message.
        GetFileLength(path);
        m_recentFiles.Remove(index);
        return;
    }
    OpenDocumentFile(path);
}
