// The list of recently opened files the File menu shows: most recent
// first, each path once, at most the list's size. It is kept in the
// program's settings, section "Recent File List", values "File1",
// "File2", ... (UTF-8 paths), read at start-up and written when the
// program saves its settings.
//
// Headless: the menu is the widget layer's business; it asks for the
// entries and their menu texts.
#pragma once

#include "CProfile.h"

#include <string>
#include <vector>

class CRecentFileList {
public:
    explicit CRecentFileList(int size = 10, std::string section = "Recent File List",
                             std::string entryPrefix = "File");

    int GetSize() const { return m_nSize; }
    int GetCount() const { return static_cast<int>(m_files.size()); }
    // The path of entry index (0 the most recent); empty outside the list.
    std::string GetPath(int index) const;
    const std::vector<std::string>& GetPaths() const { return m_files; }

    // The path goes to the top; an earlier entry of the same path goes, and
    // the oldest falls off when the list is full. Empty paths are ignored.
    void Add(const std::string& path);
    void Remove(int index);
    void Clear() { m_files.clear(); }

    // Reads the list from the settings (missing and empty values skipped,
    // duplicates dropped).
    void ReadList();
    // The changes that replace the list in the settings (the entries no
    // longer used go), added to changes: the list goes into the settings in
    // the one write of everything the program keeps (CProfile::Write), so
    // another copy reads this list or the one before, never a mixture.
    void AddWriteTo(CProfile::CChanges& changes) const;

    // The menu text of the entry: "&<n> <name>", the path shortened in the
    // middle ("first/.../file") to at most maxLength characters where it is
    // longer, and '&' doubled so it shows as itself. Empty outside the list.
    std::string GetMenuText(int index, int maxLength = 40) const;

private:
    int m_nSize;
    std::string m_strSection;
    std::string m_strEntryPrefix;
    std::vector<std::string> m_files;
};
