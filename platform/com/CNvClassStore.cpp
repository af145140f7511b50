/*
 * Holds a tree of keys and named string values as a sorted map that ignores ASCII case, and moves
 * it to and from a line-based text file. Callers load first, then read or change the map, then
 * save, because saving writes the whole map in place of the old contents. A failed load leaves the
 * map empty and blocks saving until a later load succeeds. Parsing applies the same name and value
 * checks as the setters, so both sides keep to one line format.
 */
#include "CNvClassStore.h"

#include <cstdlib>
#include <unistd.h>

#include "NvFile.h"
#include "NvModuleFolder.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only A to Z; bytes of multi-byte UTF-8 characters must match exactly. It has to agree with
// CaseLess, because the subtree walks rely on both.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// The default value is written "@", as registry exports do.
const char* const kDefaultName = "@";

}  // namespace

// Orders by folded bytes, and a shorter string sorts before a longer one that starts with it.
// "CLSID" and "clsid" are therefore one key, which keeps the spelling it was first inserted with.
// Bytes compare as unsigned, so non-ASCII text sorts after ASCII whether or not char is signed.
bool CNvClassStore::CaseLess::operator()(const std::string& a, const std::string& b) const
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char x = LowerAscii(a[i]), y = LowerAscii(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

std::string CNvClassStore::DefaultPath()
{
    const char* env = std::getenv(kEnvVar);
    // A variable that is set but empty counts as not set.
    if (env && *env) return env;
    std::string folder = NvProgramFolder();
    if (folder.back() != '/') folder += '/';
    return folder + kFileName;
}

CNvClassStore::CNvClassStore(std::string path) : m_path(std::move(path)) {}

// Brackets are refused because they delimit a section line. A backslash at either end, or two in a
// row, would make an empty path component.
bool CNvClassStore::ValidKey(const std::string& key)
{
    if (key.empty() || key.front() == '\\' || key.back() == '\\') return false;
    char prev = 0;
    for (char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '[' || c == ']') return false;
        if (c == '\\' && prev == '\\') return false;
        prev = c;
    }
    return true;
}

// The empty name passes, as it stands for the default value. Load cuts a line at its first '=' and
// treats a leading '[' or ';' as a section or comment, so a name holding one of these could be
// misread.
bool CNvClassStore::ValidValueName(const std::string& name)
{
    if (name == kDefaultName) return false;   // reserved for the default value
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '=' || c == '[' || c == ';') return false;
    }
    return name.empty() || (name.front() != ' ' && name.back() != ' ');
}

// A line break would split the entry in two when the file is read again. An '=' is fine, since
// only the first one on a line separates name from value.
bool CNvClassStore::ValidValue(const std::string& value)
{
    for (char c : value)
        if (c == '\n' || c == '\r' || c == '\0') return false;
    return true;
}

NVHRESULT CNvClassStore::Load()
{
    m_keys.clear();
    m_loadFailed = false;
    if (!NvFileExists(m_path)) {
        // Tells a path that is really absent, which is a valid empty store, from one that exists
        // in another form, such as a directory.
        if (NvFileSize(m_path) >= 0 || access(m_path.c_str(), F_OK) == 0) {
            m_loadFailed = true;   // exists but is not a plain file
            return NV_REGDB_E_READREGDB;
        }
        return NV_S_OK;
    }
    std::vector<std::uint8_t> bytes;
    if (!NvReadFile(m_path, bytes, kMaxFileBytes)) {
        m_loadFailed = true;
        return NV_REGDB_E_READREGDB;
    }
    // Parsing fills a local map, so an error halfway leaves m_keys empty rather than partly
    // loaded.
    std::map<std::string, ValueMap, CaseLess> keys;
    std::string current;
    bool haveSection = false;
    std::size_t pos = 0;
    const std::string text(bytes.begin(), bytes.end());
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line need not end in a newline.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Comment lines are not kept, so a later Save drops them.
        if (line.empty() || line.front() == ';') continue;
        bool bad = false;
        if (line.front() == '[') {
            if (line.back() != ']') bad = true;
            else {
                current = line.substr(1, line.size() - 2);
                bad = !ValidKey(current);
                if (!bad) {
                    // The bare lookup creates the key, so a section without values still exists. A
                    // repeated section adds to the first, and a repeated name takes the later
                    // value.
                    keys[current];
                    haveSection = true;
                }
            }
        } else {
            const auto eq = line.find('=');
            if (!haveSection || eq == std::string::npos) bad = true;
            else {
                // For example, "@=a=b" gives the default value "a=b".
                std::string name = line.substr(0, eq);
                const std::string value = line.substr(eq + 1);
                if (name == kDefaultName) name.clear();
                else if (name.empty() || !ValidValueName(name)) bad = true;
                if (!bad && !ValidValue(value)) bad = true;
                if (!bad) keys[current][name] = value;
            }
        }
        // One bad line rejects the whole file; skipping it would let the next Save erase it.
        if (bad) {
            m_loadFailed = true;
            return NV_REGDB_E_READREGDB;
        }
    }
    m_keys = std::move(keys);
    return NV_S_OK;
}

NVHRESULT CNvClassStore::Save()
{
    // After a failed load the map no longer reflects the file, and writing it would destroy what
    // is there.
    if (m_loadFailed) return NV_REGDB_E_WRITEREGDB;
    std::string out = "; Norvalith class store\n";
    for (const auto& [key, values] : m_keys) {
        out += '[';
        out += key;
        out += "]\n";
        for (const auto& [name, value] : values) {
            out += name.empty() ? std::string(kDefaultName) : name;
            out += '=';
            out += value;
            out += '\n';
        }
    }
    if (!NvWriteFileAtomic(m_path, out.data(), out.size())) return NV_REGDB_E_WRITEREGDB;
    return NV_S_OK;
}

bool CNvClassStore::KeyExists(const std::string& key) const
{
    return m_keys.count(key) != 0;
}

bool CNvClassStore::GetValue(const std::string& key, const std::string& name, std::string& value) const
{
    const auto k = m_keys.find(key);
    if (k == m_keys.end()) return false;
    const auto v = k->second.find(name);
    if (v == k->second.end()) return false;
    value = v->second;
    return true;
}

std::string CNvClassStore::GetDefault(const std::string& key) const
{
    std::string v;
    GetValue(key, "", v);
    return v;
}

std::vector<std::string> CNvClassStore::SubKeys(const std::string& key) const
{
    std::vector<std::string> out;
    const std::string prefix = key + '\\';
    // In the map's order all keys that start with the prefix are adjacent, so the walk begins at
    // the first and stops at the first that does not match.
    for (auto it = m_keys.lower_bound(prefix); it != m_keys.end(); ++it) {
        const std::string& k = it->first;
        if (k.size() <= prefix.size() || !EqualNoCase(k.substr(0, prefix.size()), prefix)) break;
        const std::string rest = k.substr(prefix.size());
        // Deeper descendants are skipped: with A, A\B, A\B\C and A\D stored, the children of A are
        // B and D.
        if (rest.find('\\') == std::string::npos) out.push_back(rest);
    }
    return out;
}

bool CNvClassStore::CreateKey(const std::string& key)
{
    if (!ValidKey(key)) return false;
    std::size_t pos = 0;
    for (;;) {
        const auto slash = key.find('\\', pos);
        // Each pass adds one longer prefix: A\B\C creates A, then A\B, then A\B\C. At the last
        // component slash is npos and substr takes the whole key. Existing keys keep their values.
        m_keys[key.substr(0, slash)];
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return true;
}

bool CNvClassStore::SetValue(const std::string& key, const std::string& name, const std::string& value)
{
    // All checks come before CreateKey, so a refused call adds no key.
    if (!ValidKey(key) || !ValidValueName(name) || !ValidValue(value)) return false;
    CreateKey(key);
    m_keys[key][name] = value;
    return true;
}

bool CNvClassStore::DeleteKey(const std::string& key)
{
    const auto it = m_keys.find(key);
    if (it == m_keys.end()) return false;
    // The trailing backslash limits the match to real subkeys: deleting A\B leaves A\BC alone.
    const std::string prefix = key + '\\';
    for (auto sub = m_keys.lower_bound(prefix); sub != m_keys.end();) {
        if (sub->first.size() <= prefix.size() ||
            !EqualNoCase(sub->first.substr(0, prefix.size()), prefix))
            break;
        sub = m_keys.erase(sub);
    }
    m_keys.erase(key);
    return true;
}

// Reads the store at the default path afresh on each call. The class id text must include its
// braces, as the registering code writes them, but its case does not matter. modulePath is changed
// only on success.
NVHRESULT NvLookupInprocServer(const std::string& clsidText, std::string& modulePath)
{
    CNvClassStore store;
    const NVHRESULT hr = store.Load();
    if (NvFailed(hr)) return hr;
    std::string path;
    // An empty path counts as not registered.
    if (!store.GetValue("CLSID\\" + clsidText + "\\InprocServer32", "", path) || path.empty())
        return NV_REGDB_E_CLASSNOTREG;
    modulePath = path;
    return NV_S_OK;
}
