// What every session of the main program shares: the program's folders and
// database paths, screen facts, the option and message-alert switches of
// new sessions, the remembered view layout, the current machine and
// material with the default parameter set, and the naming, copying and
// deleting of the sessions' temporary files.
//
// Start-up calls Init, LoadSettings, LoadViewSettings and, once the window
// placement is applied, FreeWindowPlacement; the main window calls
// SaveSettings when it closes; DeleteAllTempFiles runs at exit. Settings
// live in section "Settings" of the program's settings (CProfile).
//
// Paths use '/'. The program folder holds nv.mch, nv.mtl and Material/;
// the Temp folder is the program's own. When the program folder cannot be
// written (an installed copy), Temp and the databases the user edits live in
// the user's data folder, the databases copied there on first use. So do
// the databases when others may change the program folder (it, or a folder
// on the way to it, is open to them: NvJudgeKeepingFolder), which the start
// says (DatabaseFolderMessage); the user's data folder is made and used
// only where the walk allows it (NvMakeKeepingFolders). So does
// Temp (mode 0700) when the program's Temp is not the user's, or others may
// write it without its sticky bit (or a folder above it); when that one
// will not do either, "norvalith-temp" (mode 0700) in the user's private
// folder for the run takes its place: see NvClaimWorkingFolder. Without
// any of them the program has no working folder and does not start
// (WorkingFolderMessage says why).
//
// Several copies of the program may run from one program folder at once:
// each keeps its sessions' temporary files (and its help's working copy) in
// a folder of its own inside Temp (m_strTempFolder, Temp/copy-XXXXXX, see
// CCopyFolder), so the same names (__O.1.tmp) in two copies are two files,
// and one copy's exit never deletes another's. Init removes what ended
// copies left there; the folder goes with this object (ReleaseTempFolder at
// exit).
#pragma once

#include "CCopyFolder.h"
#include "CMachine.h"
#include "CMaterial.h"
#include "CProfile.h"
#include "CParameterSet.h"
#include "CScreenInfo.h"
#include "CWindowPlacement.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// Kinds of temporary files of a session (prefix + "." + id + ".tmp").
enum TempFileKind {
    TEMP_UNUSED_M = 0,       // "__M"
    TEMP_ENGRAVED = 1,       // "__E"  one-bit engravable image
    TEMP_GRAY = 2,           // "__G"  grayscale image
    TEMP_SIMULATED = 3,      // "__S"  simulated burn
    TEMP_ORIGINAL = 4,       // "__O"  original image as loaded
    TEMP_RESERVED_R = 5,     // "__R"  kept like the grayscale and the original
    TEMP_UNUSED_I = 6,       // "__I"
    TEMP_ENGRAVED8 = 7,      // "__E8" engravable image as 8-bit grey
    TEMP_UNUSED_D = 8,       // "__D"
    TEMP_WORK1 = 9,          // "__1"  Final Process work files
    TEMP_WORK2 = 10,         // "__2"
    TEMP_WORK3 = 11,         // "__3"
    TEMP_UNUSED_4 = 12,      // "__4"
    TEMP_SESSION_IMAGE = 13, // "__5"  image data of a session file
    TEMP_REGION = 14,        // "__6"  pane region reloads
    TEMP_UNUSED_7 = 15,      // "__7"
    TEMP_NOIMG1 = 16,        // "noimg1.dat" (fixed name, no folder)
    TEMP_NOIMG2 = 17,        // "noimg2.dat"
    TEMP_KIND_COUNT = 18
};

// The main window's state that SaveSettings writes when there is one.
struct CMainWindowState {
    std::vector<std::uint8_t> barState;   // the tool bars' docking state, opaque
    CWindowPlacement placement;
};

class CAppEnvironment {
public:
    CAppEnvironment();
    ~CAppEnvironment();
    CAppEnvironment(const CAppEnvironment&) = delete;
    CAppEnvironment& operator=(const CAppEnvironment&) = delete;

    // Folders from the running program's folder.
    bool Init(const CScreenInfo& screen);
    // Folders from the given program folder; userDataFolder is where the
    // writable parts go when that folder cannot be written ("" = the
    // user's standard data folder). This copy's own temporary folder is
    // made in Temp, after the folders of copies that have ended are
    // removed; temporaries that saves killed midway left in the Temp folder
    // and beside the two databases are removed. False when no folder would
    // hold this copy's working folder: the temporary folders are then ""
    // and WorkingFolderMessage says which folders were tried and why each
    // was refused.
    bool Init(const std::string& programFolder, const CScreenInfo& screen,
              const std::string& userDataFolder = std::string());

    // Why the last Init found no working folder; "" when it found one.
    const std::string& WorkingFolderMessage() const { return m_strWorkingFolderMessage; }
    // What the start says of the databases' folder after Init: that the
    // databases are kept in the user's data folder rather than beside the
    // program, whose folder this user may write but others may change
    // too, with why and the chmod that shuts it; or that neither folder
    // will hold them. "" when the program folder holds them, or the user
    // cannot write it (an installed copy).
    // It also says what lies beside the program in place of a database
    // (another user's file or link, with its owner, is never read or
    // copied) and what will do; and, where the user's data folder will not
    // hold the databases of an installed copy, what is in the way and
    // what will do.
    const std::string& DatabaseFolderMessage() const { return m_strDatabaseFolderMessage; }
    // False when Init found nothing to read for a database (the one beside
    // the program was not the user's own or root's, or could not be
    // copied where it had to be): the program cannot start, and
    // DatabaseFolderMessage says why and what will do.
    bool HasDatabases() const { return m_bDatabasesFound; }
    // Reads the settings and selects machine, material and default set. The
    // material is the remembered one's user entry, else its factory entry,
    // else the default material (LoadDefaultMaterial(1)): the first whose
    // DATA gives a whole parameter set. False when no machine or no such
    // material can be had (DatabaseMessage says why).
    bool LoadSettings();
    // The machine the settings name ("Machine", "MachineModel") from the
    // machines database, else the database's default machine, with its
    // values. LoadSettings reads it so; the first-run question starts from it.
    // False when the database cannot be read or holds no machine with
    // usable values (DatabaseMessage says why).
    bool LoadMachineSetting();
    // What the user is to be told of the databases after LoadSettings (or
    // LoadMachineSetting): which file could not be read and why, or which
    // machine entry was refused and what was taken in its place; empty when
    // all was well.
    std::string DatabaseMessage() const;
    // The first start on this computer: the installer's "firstrun" value
    // is 1, or there are no settings at all.
    static bool IsFirstRun();
    // Reads view mode, splitter heights, the bar state and "Window"; true
    // when a window placement was read.
    bool LoadViewSettings();
    void FreeWindowPlacement();
    // Writes the settings in one write, with the changes given (the list
    // of recent files at exit), waiting at most turnWait for the settings'
    // turn: the bar state and "Window" only when a main window's state is
    // given, and of the rest only what differs from what this environment
    // read or last wrote (the machine's make, model and power together), so
    // that what another copy of the program changed meanwhile is kept.
    // False when the write failed.
    bool SaveSettings(const CMainWindowState* mainWindow, CProfile::CChanges changes,
                      std::chrono::milliseconds turnWait);

    // The file name of the kind for the session, in the Temp folder when
    // withFolder; TEMP_NOIMG1 and TEMP_NOIMG2 are fixed names without
    // folder. Empty for a kind outside the enumeration, and with folder
    // when there is no working folder.
    std::string GetTempFilePath(int kind, int sessionId, bool withFolder) const;
    // Copies every temporary file of session a to the same kind of session b.
    void CopyDocTempFiles(int sourceId, int targetId) const;
    // Deletes every temporary file of the session; false when one could not
    // be deleted (the others are deleted all the same).
    bool DeleteDocTempFiles(int sessionId) const;
    // The same, keeping the grayscale, original and "__R" files.
    bool DeleteDocWorkFiles(int sessionId) const;
    // Deletes every "*.tmp" file of this copy's temporary folder, and
    // nothing anywhere else: without a folder of its own it does nothing.
    bool DeleteAllTempFiles() const;
    // Removes this copy's temporary folder with everything in it (at exit,
    // and when the object goes); other copies' folders stay.
    void ReleaseTempFolder();

    // Option switches packed into "SessionSettings", alert and tool-bar
    // switches into "MsgAlerts" (every fourth bit).
    std::uint32_t GetSessionBits() const;
    void SetSessionBits(std::uint32_t bits);
    std::uint32_t GetAlertBits() const;
    void SetAlertBits(std::uint32_t bits);

    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    int m_nBitsPerPixel = 0;
    int m_nLogPixelsX = 0;
    int m_nLogPixelsY = 0;
    CNvRect m_rcWorkArea;
    int m_nLowerPanelHeight[3] = {209, 209, 296};
    int m_nSplitterHeight[3] = {0, 0, 0};
    int m_nViewMode = 0;
    int m_bSplitWindow = 0;
    int m_bAutoPreview = 0;
    int m_bShowMirror = 0;
    int m_bMaximizePower = 1;
    int m_bShowProgress = 1;
    int m_bHideLowerPanel = 1;
    int m_bAlertDpiMismatch = 1;
    int m_bAlertSaveImage = 1;
    int m_bAlertReserved = 0;
    int m_bAlertSelectMachine = 1;
    // The question when a session with a photo is saved while "Save Image
    // with this Session" is off. MsgAlerts bit 24 is set while it is off,
    // so settings written before the question existed keep it on.
    int m_bAlertSessionWithoutPhoto = 1;
    int m_bAlwaysSaveImage = 0;
    int m_bShowPrimaryToolbar = 1;
    int m_bShowSmallToolbar = 1;
    std::string m_strMaterialLast;
    // This copy's own temporary folder (inside the Temp folder once Init
    // has made it).
    std::string m_strTempFolder = "Temp";
    // The program's Temp folder, which every copy shares (or the user's
    // own, see Init): it holds the copies' folders.
    std::string m_strSharedTempFolder = "Temp";
    std::string m_strPatternPath = "Material/FR1000.bmp";
    std::string m_strMaterialFolder = "Material";
    std::string m_strProgramFolder;
    std::vector<int> m_sessionIds;
    CMaterial m_material;
    CMachine m_machine;
    // The machine in use is the factory entry of the machine the settings
    // name, standing in for its user entry, which LoadMachineSetting
    // refused (a spot size below zero): the main window's Select Machine
    // opens on that user entry as the file holds it, so that the user mends
    // the refused value and keeps the rest. Cleared once the user has
    // chosen values there.
    bool m_bFactoryMachineStandsIn = false;
    CParameterSet m_defaultParameters;
    std::unique_ptr<CWindowPlacement> m_pWindowPlacement;
    std::vector<std::uint8_t> m_barState;    // "Control Bar" as read by LoadViewSettings

private:
    bool LoadMachineSetting(const CProfile::CSnapshot& settings);
    // Reads a value and notes it as what the settings hold.
    std::string ReadString(const CProfile::CSnapshot& settings, const char* section, const char* entry);
    bool ReadBinary(const CProfile::CSnapshot& settings, const char* section, const char* entry,
                    std::vector<std::uint8_t>& bytes);
    bool ReadBinaryInt(const CProfile::CSnapshot& settings, const char* entry, int& value);

    std::string m_strMachineMessage;         // DatabaseMessage's parts
    std::string m_strMaterialMessage;
    bool m_bTempReady = false;               // this copy's folder is made and our own
    dev_t m_tempDevice = 0;                  // that folder, as Init made it
    ino_t m_tempInode = 0;
    bool m_bDatabasesFound = true;
    CCopyFolder m_copyFolder;
    // Each value as this environment read it or last wrote it ("section/entry").
    std::map<std::string, std::string> m_settingsRead;
    std::string m_strWorkingFolderMessage;
    std::string m_strDatabaseFolderMessage;
};

// A byte count as text for the information panel and the report: "%d B"
// below 5 digits, else "%2.2f KB", "MB" or "GB" for 5-7, 8-10 and 11 or
// more digits.
std::string FormatFileSize(std::uint64_t size);

// The work area: the screen less the panel when the panel covers a whole
// side of it, else the whole screen.
CNvRect NvWorkArea(int screenWidth, int screenHeight, const CNvRect& tray);
