// A table of texts by numeric id, as each program module keeps its own.
// Texts are UTF-8. The main program's texts live in CStringTable::App();
// a module with texts of its own (the dialog library) keeps its own table
// so equal ids of different modules never meet.
#pragma once

#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class CStringTable {
public:
    CStringTable() = default;
    CStringTable(std::initializer_list<std::pair<int, const char*>> entries);
    CStringTable(const CStringTable&) = delete;
    CStringTable& operator=(const CStringTable&) = delete;

    // Adds or replaces one text.
    void Add(int id, const std::string& text);
    void Add(std::initializer_list<std::pair<int, const char*>> entries);
    // Adds the text only when the id has none yet; returns whether it did.
    bool AddIfMissing(int id, const std::string& text);

    // The text of the id; empty when the table has none.
    std::string Get(int id) const;
    // False (out unchanged) when the table has no text of that id.
    bool Lookup(int id, std::string& out) const;
    bool Has(int id) const;
    std::size_t Size() const;

    // The main program's table.
    static CStringTable& App();

private:
    mutable std::mutex m_mutex;
    std::map<int, std::string> m_texts;
};
