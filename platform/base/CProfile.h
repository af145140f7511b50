// The program's settings: values by section and value name, kept in an INI
// file under the organisation "Corvanta, LLC" and the application
// "Norvalith" (on Linux ~/.config/Corvanta, LLC/Norvalith.ini).
//
// An empty section addresses values at the top of the program's key (such as
// "firstrun"); every other section is a group of its own. Texts are UTF-8.
// Binary values are kept as byte blocks; integers as decimal text.
//
// Every write replaces the file through the program's replace-on-success
// writer (CAtomicFile): a write that fails or is cut short leaves the file
// as it was, a read-only file is not written, and a temporary left by a
// write that was killed goes at the next. The file a write leaves is the
// user's alone (mode 0600), whatever the umask.
//
// Any number of processes of the user may read and write the settings at
// once (both programs, a second start, tests): the writes of one file take
// turns, each on the version the previous one left, so no value written is
// lost, and a read sees one whole version of the file. No other user can
// hold a turn, and a write that cannot have its turn in time is not made:
// no write goes ahead without its turn.
//
// Turns keep writes apart only where no other user can replace the lock
// or the file. So every read and every write judges the way to the
// settings (NvJudgeFileWay): the settings' folder as the working folders
// are judged, with every folder on the way to it through each link, and,
// where a link of the user's at the file's name leads to their own file (a
// link into a folder of dotfiles), that file's folder and the way to it as
// well. While that judgement refuses, nothing is written there; nor is
// anything read while a fault lets others change it (a folder open to
// others, not the user's, another user's link on the way, ...): a file
// there may be another user's, planted for the program to run on. A
// folder of the user's, shut to others, that only the user cannot write
// (mode 0500, a read-only disk: settings pinned read-only) is read. A read
// judges the way only when something lies at the file's name.
//
// The file is opened once, without following a link at its last step and
// without waiting (a pipe there never stalls the program), and it is
// judged and read through that one handle: only a regular file of the
// user's (or of root's) that no one else may write (neither others nor a
// group that is not the user's alone, nor anyone its access list lets;
// NvOthersMayWrite) and that holds no more than 16 MiB is read. Another
// user's file or link, a link to another user's file or round a loop, a
// pipe, root's file that others may write: the next write replaces it
// with the user's own, through no link, keeping nothing of it. The user's
// own file that others may write is judged as a folder others may write
// is: neither read nor written, until the user's chmod shuts it
// (FileRefusal's fix). The user's link to
// a file not made yet is kept: a write makes the file where it leads,
// where that folder is judged to do. A folder at
// the name, and a file larger than any settings file, are neither read nor
// replaced. Unread settings read as empty (every value its default). This
// holds wherever the file lies, also a file named by SetFile or
// NORVALITH_SETTINGS. The folder, when missing, is made with mode 0700 (by
// a write, never by a read), and only where the folder that would hold it
// is judged to do; else the refusal names that folder. A write that fails
// says why (LastError).
//
// The values read are kept in memory, out of every other user's reach. A
// write formats its new version in a scratch folder of the user's private
// folder for the run (NvChooseRunFolder, the single-copy lock's folder),
// never in a temporary folder others may reach; when no such folder can be
// had, or it takes no copy (full, say), the values are still read, and a
// write fails and says why.
//
// Tests and tools point the settings at a file of their own with SetFile (or
// the environment variable NORVALITH_SETTINGS before the first use), so they
// never read or change the user's settings.
#pragma once

#include "CPrivateLock.h"
#include "NvPlaces.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CProfile {
public:
    // "" returns to the standard file (or NORVALITH_SETTINGS when set).
    static void SetFile(const std::string& iniPath);
    static std::string GetFilePath();

    static int GetInt(const std::string& section, const std::string& entry, int defaultValue);
    static bool WriteInt(const std::string& section, const std::string& entry, int value);

    static std::string GetString(const std::string& section, const std::string& entry,
                                 const std::string& defaultValue = std::string());
    static bool WriteString(const std::string& section, const std::string& entry,
                            const std::string& value);

    // False (out unchanged) when the value is missing or is not a byte block.
    static bool GetBinary(const std::string& section, const std::string& entry,
                          std::vector<std::uint8_t>& out);
    static bool WriteBinary(const std::string& section, const std::string& entry,
                            const void* data, std::size_t size);

    static bool HasValue(const std::string& section, const std::string& entry);
    // True when the settings hold no value at all (no file, or an empty one).
    static bool IsEmpty();
    static bool DeleteValue(const std::string& section, const std::string& entry);

    // One version of the settings, read once: values taken from it belong
    // together even while another process writes the file.
    class CSnapshot {
    public:
        CSnapshot();
        ~CSnapshot();
        CSnapshot(const CSnapshot&) = delete;
        CSnapshot& operator=(const CSnapshot&) = delete;

        std::string GetString(const std::string& section, const std::string& entry,
                              const std::string& defaultValue = std::string()) const;
        bool GetBinary(const std::string& section, const std::string& entry, std::vector<std::uint8_t>& out) const;

    private:
        struct CImpl;
        std::unique_ptr<CImpl> m_impl;
    };

    // Several changes made as one write: another process reads either all
    // of them or none (a machine's make, model and power belong together).
    class CChanges {
    public:
        void WriteString(const std::string& section, const std::string& entry, const std::string& value);
        void WriteBinary(const std::string& section, const std::string& entry, const void* data,
                         std::size_t size);
        void DeleteValue(const std::string& section, const std::string& entry);
        bool IsEmpty() const { return m_items.empty(); }

    private:
        friend class CProfile;
        enum class Kind { String, Binary, Delete };
        struct Item {
            Kind kind;
            std::string section;
            std::string entry;
            std::string bytes;   // the text (UTF-8) or the byte block
        };
        std::vector<Item> m_items;
    };
    // True when every change is in the file; false changes nothing. Nothing
    // to change is true. The write waits at most turnWait for its turn.
    static bool Write(const CChanges& changes, std::chrono::milliseconds turnWait = CPrivateLock::kWait);

    // One Write of changes in its two steps, as Write makes it: Format
    // makes the copy (with the turn held), changes it and writes it out in
    // its scratch folder; Commit reads it back through that folder's handle
    // and puts it in place of the settings file. Each says why it failed
    // through LastError. The settings are not used otherwise while the
    // object lives (it holds them, as each call does): tests change what
    // lies in the scratch folder between the steps.
    class CStagedWrite {
    public:
        explicit CStagedWrite(const CChanges& changes, std::chrono::milliseconds turnWait = CPrivateLock::kWait);
        ~CStagedWrite();
        CStagedWrite(const CStagedWrite&) = delete;
        CStagedWrite& operator=(const CStagedWrite&) = delete;

        bool Format();
        // The working copy Format wrote; "" when there is none.
        std::string CopyPath() const;
        // True when every change is in the file; false changes nothing.
        bool Commit();

    private:
        struct CImpl;
        std::unique_ptr<CImpl> m_impl;
    };

    // Why the last write of this thread (WriteInt, WriteString,
    // WriteBinary, DeleteValue, Write) failed, in a few words to follow a
    // colon ("the disk is full"); empty when it succeeded.
    static std::string LastError();

    // Whether the settings can be kept at all: the way to the settings
    // (the folder made, mode 0700, when missing, where the folder that
    // would hold it will do) judged as every write and every read judges
    // it. why is "" when
    // it will do; else it names each folder at fault and why nothing is
    // written there (faults, one by one), and fix is a command that shuts
    // those of them that are the user's ("" when none is). read tells
    // whether the settings are read there all the same: no fault lets
    // others change the folder.
    struct CFolderRefusal {
        std::string folder;    // the settings' folder
        std::string why;
        std::string fix;
        std::vector<NvFolderFault> faults;
        bool read = true;
    };
    static CFolderRefusal FolderRefusal();
    // What lies at the settings' name, as a read and a write take it. why
    // says why it is not read, in words that follow "the file <name>: "
    // ("it belongs to another user", "it is not a plain file", "it is a
    // folder, not a file", "other users may write it", "it is a link that
    // belongs to another user", "it is a link to a file that belongs to
    // another user", "it is a link that leads to no plain file", "it holds
    // N bytes, more than the 16 MiB a settings file may hold"); "" when
    // there is none or it is read. replaced: the next write puts a file of
    // the user's own in its place. notKept: why no write is made there, in
    // words that follow a colon ("the file is read-only", "the name is that
    // of a folder"); "" when one may be.
    struct CFileRefusal {
        std::string file;      // the settings' name
        std::string why;
        bool replaced = false;
        bool folder = false;   // a folder lies at the name
        std::string notKept;
        std::string fix;       // a command of the user's that lets the file be written ("chmod u+w '<file>'") or
                               // read ("chmod o-w '<file>'", for the user's own file that others may write), or ""
    };
    static CFileRefusal FileRefusal();

    // Why no change of the settings can be written at all, whatever their
    // place: no private folder for the run can be had to format it in (see
    // NvChooseRunFolder), in words that follow a colon, with each folder
    // refused and why; "" when one can.
    static std::string WorkingCopyRefusal();

    // Sets the settings file for the lifetime of the object, then restores
    // the previous one. Used by tests.
    class CScopedFile {
    public:
        explicit CScopedFile(const std::string& iniPath);
        ~CScopedFile();
        CScopedFile(const CScopedFile&) = delete;
        CScopedFile& operator=(const CScopedFile&) = delete;

    private:
        std::string m_previous;
    };
};
