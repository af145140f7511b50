/*
 * Keeps texts in a map by id, with one mutex per table held for the whole of each call that
 * touches the map. Get and Lookup copy the text out under that lock, so a result stays valid when
 * another thread replaces the entry.
 */
#include "CStringTable.h"

CStringTable::CStringTable(std::initializer_list<std::pair<int, const char*>> entries)
{
    Add(entries);
}

void CStringTable::Add(int id, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_texts[id] = text;
}

void CStringTable::Add(std::initializer_list<std::pair<int, const char*>> entries)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A null text is stored as "", since a std::string can't be made from null; of equal ids the
    // last wins.
    for (const auto& e : entries) m_texts[e.first] = e.second ? e.second : "";
}

bool CStringTable::AddIfMissing(int id, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // emplace leaves an existing text alone, even an empty one.
    return m_texts.emplace(id, text).second;
}

std::string CStringTable::Get(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_texts.find(id);
    return it == m_texts.end() ? std::string() : it->second;
}

bool CStringTable::Lookup(int id, std::string& out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_texts.find(id);
    if (it == m_texts.end()) return false;
    out = it->second;
    return true;
}

bool CStringTable::Has(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts.count(id) != 0;
}

std::size_t CStringTable::Size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts.size();
}

CStringTable& CStringTable::App()
{
    static CStringTable table;
    return table;
}
