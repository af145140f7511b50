/*
 * Keeps an ordered list of unique paths in memory and moves it to and from numbered settings
 * values. Add puts the newest path first, ReadList rebuilds the list from the settings, and
 * AddWriteTo only queues changes that the caller must still write. Indexes are 0-based here, while
 * settings entries and menu numbers start at 1.
 */
#include "CRecentFileList.h"

#include "CProfile.h"

#include <algorithm>

CRecentFileList::CRecentFileList(int size, std::string section, std::string entryPrefix)
    : m_nSize(size < 1 ? 1 : size), m_strSection(std::move(section)), m_strEntryPrefix(std::move(entryPrefix))
{
}

std::string CRecentFileList::GetPath(int index) const
{
    if (index < 0 || index >= GetCount()) return std::string();
    return m_files[static_cast<std::size_t>(index)];
}

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty()) return;
    // Dropping the earlier entry before the insert moves a known path to the top without pushing
    // another one out.
    m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
    m_files.insert(m_files.begin(), path);
    if (GetCount() > m_nSize) m_files.resize(static_cast<std::size_t>(m_nSize));
}

void CRecentFileList::Remove(int index)
{
    if (index < 0 || index >= GetCount()) return;
    m_files.erase(m_files.begin() + index);
}

void CRecentFileList::ReadList()
{
    m_files.clear();
    for (int i = 1; i <= m_nSize; ++i) {
        const std::string path = CProfile::GetString(m_strSection, m_strEntryPrefix + std::to_string(i));
        // A gap does not end the read: values "a", "", "a", "b" give the list a, b.
        if (path.empty() || std::find(m_files.begin(), m_files.end(), path) != m_files.end()) continue;
        m_files.push_back(path);
    }
}

void CRecentFileList::AddWriteTo(CProfile::CChanges& changes) const
{
    for (int i = 1; i <= m_nSize; ++i) {
        const std::string entry = m_strEntryPrefix + std::to_string(i);
        // With size 10 and three paths, File1 to File3 are written and File4 to File10 deleted;
        // otherwise the next ReadList would bring old paths back.
        if (i <= GetCount()) changes.WriteString(m_strSection, entry, m_files[static_cast<std::size_t>(i - 1)]);
        else changes.DeleteValue(m_strSection, entry);
    }
}

std::string CRecentFileList::GetMenuText(int index, int maxLength) const
{
    if (index < 0 || index >= GetCount()) return std::string();
    std::string name = m_files[static_cast<std::size_t>(index)];
    // A limit of 8 or less turns shortening off. With a limit of 20, "/home/work/parts/gear.nvs"
    // (25) becomes "/home/.../gear.nvs" (18).
    if (maxLength > 8 && static_cast<int>(name.size()) > maxLength) {
        // Keep the first folder and the file name; what does not fit goes
        // from the middle.
        const std::size_t last = name.find_last_of('/');
        // The search starts at 1 to skip a leading '/', so the head of an absolute path is "/home"
        // and not empty.
        const std::size_t first = name.find('/', 1);
        const std::string file = last == std::string::npos ? name : name.substr(last + 1);
        const std::string head = (first == std::string::npos || first >= last) ? std::string() : name.substr(0, first);
        const std::string shortened = head + "/.../" + file;
        if (static_cast<int>(shortened.size()) <= maxLength || head.empty())
            name = static_cast<int>(shortened.size()) < static_cast<int>(name.size()) ? shortened : name;
        else
            name = ".../" + file;
    }
    std::string escaped;
    for (char c : name) {
        if (c == '&') escaped += '&';
        escaped += c;
    }
    return "&" + std::to_string(index + 1) + " " + escaped;
}
