// Where version 2 finds the files it ships and keeps the files it writes.
//
// The program folder (AppFolder) holds what is shipped and only read:
// MATERIAL/ (catalogue, material data and pictures), SCREENS/, SAMPLES/,
// NVdefult.mch and the pictures of the windows. The data folder holds what
// the program writes: the session state NORVALTH.INI, the current machine
// library NVcurrnt.mch, the default parameter-set folder PARAMS/ and the
// program's own TEMP/ folder. When the user may write the program folder (a
// build tree, a copy in the user's own folder) and no one else may change
// it (NvJudgeKeepingFolder: the folder the user's, shut to others, and so
// is the way to it) the two are the same folder. Otherwise the program
// writes under the user's data folder: an installed, read-only copy
// without a word, a copy whose folder others may change too
// (ProgramFolderRefusal) with one at its start, since another user could
// put a link of theirs at NORVALTH.INI there and have the program read
// and overwrite whatever file of the user's it names. The user's data
// folder is judged the same way before anything is kept in it, and its
// folders are made only where the walk allows (PrepareDataFolders). The
// state files themselves are read and saved as kept files (NvKeptFiles.h):
// another user's file or link at their names is never read nor followed.
//
// Paths use '/' and folders end with '/'. Shipped names are matched without
// regard to case, so "MATERIAL\\cherry.dat" finds MATERIAL/CHERRY.DAT.
//
// Two copies of the program may run at once on one data folder (started
// under two desktops, or when the check for a running copy cannot tell):
// the program's start claims a folder of its own inside TEMP/ for its
// working files (ClaimTempFolder, see CCopyFolder), so the fixed names
// TMP___01.TMP, TMPMAT__.TMP, ... of two copies are two files and neither
// copy's exit deletes the other's. Every copy of this object (the program's,
// the image store's) shares that folder. A TEMP/ that is not the user's, or
// that others may write without its sticky bit (or a folder above it),
// holds no such folder: it goes to TEMP/ (mode 0700) in the user's data
// folder instead, and when that will not do either, to "norvalith2-temp"
// (mode 0700) in the user's private folder for the run (see
// NvClaimWorkingFolder).
//
// A data folder that will not hold the state (PrepareDataFolders: a
// ~/.local/share that a group with other members may write, another
// user's folder or link at its name) does not keep the program from
// running: KeepStateForRunAlone moves the state into this run's own
// folder, private to the user, where it goes with the folder as the run
// ends. The parameter sets the user saves are theirs to place, so their
// dialogs open in the user's home folder, not in a folder that goes.
#pragma once

#include "CCopyFolder.h"
#include "NvPlaces.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nv2 {

class CProgramFolders {
public:
    CProgramFolders() = default;
    // Explicit folders, as tests and tools give them; userDataFolder ("" =
    // DefaultUserDataFolder()) holds the working folders when TEMP/ of the
    // data folder will not do.
    CProgramFolders(std::string appFolder, std::string dataFolder, std::string userDataFolder = {});

    // The program folder itself when canWrite says this user may write it
    // and the walk finds no one else may change it (NvJudgeKeepingFolder),
    // else userDataFolder ("" = DefaultUserDataFolder()). canWrite defaults
    // to a check of the folder's permissions.
    static CProgramFolders Resolve(const std::string& appFolder, const std::string& userDataFolder = {},
                                   bool (*canWrite)(const std::string& folder) = nullptr);
    // Resolve for the folder of the running executable.
    static CProgramFolders ForRunningProgram();
    static std::string RunningProgramFolder();
    // $XDG_DATA_HOME (or ~/.local/share) + "/Corvanta, LLC/Norvalith2".
    static std::string DefaultUserDataFolder();

    const std::string& AppFolder() const { return m_app; }
    // Where the state is kept: this run's own folder once
    // KeepStateForRunAlone has moved it there.
    const std::string& DataFolder() const { return m_data; }
    bool WritesBesideProgram() const { return m_app == m_data; }
    // Why the program folder does not hold the state although this user may
    // write it: the walk's verdict on it (every folder at fault, why, and
    // the chmod that shuts those that are the user's). No faults when the
    // state is kept there, when the user cannot write the folder (an
    // installed copy) and for folders given explicitly.
    const NvFolderVerdict& ProgramFolderRefusal() const { return m_appRefusal; }

    // A shipped file or folder under the program folder; the relative path
    // may use '\\' or '/' and each part is matched without regard to case.
    // When a part matches nothing the rest is appended as spelt.
    std::string AppPath(std::string_view relative) const;

    std::string StateFile() const { return m_data + "NORVALTH.INI"; }
    std::string CurrentMachineFile() const { return m_data + "NVcurrnt.mch"; }
    std::string DefaultMachineFile() const { return AppPath("NVdefult.mch"); }
    std::string CatalogueFile() const { return AppPath("MATERIAL/MATERIAL.LST"); }
    // MATERIAL/<stem>.DAT and MATERIAL/<stem>.BMP for a stem reduced to a
    // plain file name; "" when the stem names no file.
    std::string MaterialDataFile(std::string_view stem) const;
    std::string MaterialPictureFile(std::string_view stem) const;
    // The default material of a first run.
    std::string DefaultMaterialFile() const { return AppPath("MATERIAL/cherry.dat"); }
    std::string SamplesFolder() const { return AppPath("SAMPLES") + "/"; }
    // PARAMS/ of the data folder; with the state kept for the run alone,
    // the user's home folder (PARAMS/ of this run's folder without one).
    std::string DefaultParamFolder() const { return m_params.empty() ? m_data + "PARAMS/" : m_params; }
    // The folder of the working files: this run's own folder in TEMP/ once
    // claimed, else TEMP/ itself.
    std::string TempFolder() const;
    // A working file: name in TempFolder(), matched without regard to case.
    std::string TempPath(std::string_view name) const;

    // Creates the data folder with its PARAMS and TEMP folders (mode 0755),
    // each only where the walk allows it (NvMakeKeepingFolders), and judges
    // the data folder and PARAMS, then the state's files in it
    // (NvJudgeOwnFiles: a file of the user's that others may write will not
    // do either): no faults when the state may be kept there; else every
    // folder or file at fault, why, and the chmod that shuts those of the
    // user's (TEMP is ClaimTempFolder's). With the state kept
    // for the run alone, this run's folder alone is judged.
    NvFolderVerdict PrepareDataFolders() const;
    // PrepareDataFolders without a fault.
    bool MakeDataFolders() const;
    // Makes this run's own folder in TEMP/, after the folders of runs that
    // have ended are removed; in TEMP/ of the user's data folder (made with
    // mode 0700) when TEMP/ could let another user reach it, else in the
    // user's private folder for the run. False when none will do
    // (TempFolderRefusals() then says which folders were tried and why).
    bool ClaimTempFolder();
    // Each folder the last ClaimTempFolder tried in vain: "<folder>: <why>".
    const std::vector<std::string>& TempFolderRefusals() const { return m_tempRefused; }
    // Removes this run's folder in TEMP/ with everything in it (the end of
    // the program); TempFolder() is TEMP/ again.
    void ReleaseTempFolder();

    // The data folder will not hold the state (refusal: PrepareDataFolders'
    // verdict on it): from now on the state is kept in this run's own
    // folder, claimed by ClaimTempFolder, and goes with it as the run ends;
    // the default parameter folder becomes the user's home folder. False,
    // with nothing changed, when no run's folder is held.
    bool KeepStateForRunAlone(NvFolderVerdict refusal);
    bool KeepsStateForRunAlone() const { return !m_refusedData.empty(); }
    // The data folder that would not hold the state, and the verdict on it
    // (empty until KeepStateForRunAlone).
    const std::string& RefusedDataFolder() const { return m_refusedData; }
    const NvFolderVerdict& DataFolderRefusal() const { return m_dataRefusal; }
    // Removes what saves killed midway left in the folders the program
    // writes (the data folder, PARAMS/ and TEMP/): files "<name>.~XXXXXX"
    // that no running save holds. The number removed. With the state kept
    // for the run alone, nothing: this run's folder is new, and the home
    // folder is the user's, not the program's to sweep.
    int RemoveStaleTemporaries() const;

private:
    std::string SharedTempFolder() const { return m_data + "TEMP/"; }

    std::string m_app = "./";
    std::string m_data = "./";
    std::string m_user = "./";
    std::string m_params;          // "": PARAMS/ of the data folder
    std::string m_refusedData;     // the data folder that would not hold the state; "" while it does
    NvFolderVerdict m_appRefusal;
    NvFolderVerdict m_dataRefusal;
    std::shared_ptr<CCopyFolder> m_copy = std::make_shared<CCopyFolder>();
    std::vector<std::string> m_tempRefused;
};

// A text from a file reduced to a plain file name: padding trimmed, any
// folder part ('/' or '\\') dropped; "" for nothing, "." or "..".
std::string PlainFileName(std::string_view text);

// root + relative, each part of relative ('/' or '\\' separated) matched
// without regard to ASCII case when it does not exist as spelt.
std::string ResolvePathNoCase(const std::string& root, std::string_view relative);

}  // namespace nv2
