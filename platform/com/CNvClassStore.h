// The class store: where components are registered, so hosts find a module
// by class id, ProgID or type library. It is a tree of keys, each with named
// string values (the name "" is the key's default value), kept in a small
// INI-style text file, one section per key:
//
//   [CLSID\{27D593D5-1811-4FDC-AA27-14667DAB8820}\InprocServer32]
//   @=/opt/norvalith/bin/NVLevelsCtrl.ocx
//   ThreadingModel=Apartment
//
// Key and value names compare without regard to ASCII case. The file is
// UTF-8 (module paths are file-system paths). It is read whole with a size
// limit and replaced atomically on save; a file that cannot be read or
// parsed is never overwritten.
//
// Location: the environment variable NV_CLASS_STORE names the file; without
// it the store is "NvClasses.ini" beside the running executable.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "NvComTypes.h"

class CNvClassStore {
public:
    static constexpr const char* kEnvVar = "NV_CLASS_STORE";
    static constexpr const char* kFileName = "NvClasses.ini";
    static constexpr unsigned long long kMaxFileBytes = 4ull << 20;

    static std::string DefaultPath();

    explicit CNvClassStore(std::string path = DefaultPath());

    const std::string& Path() const { return m_path; }

    // Reads the file. A missing file is an empty store. NV_REGDB_E_READREGDB
    // when it cannot be read, is larger than kMaxFileBytes or is not a store
    // file; the store is then empty and refuses to save.
    NVHRESULT Load();
    // Writes the whole store; NV_REGDB_E_WRITEREGDB on any failure (the old
    // file is kept).
    NVHRESULT Save();

    bool KeyExists(const std::string& key) const;
    // False when the key or the value does not exist.
    bool GetValue(const std::string& key, const std::string& name, std::string& value) const;
    std::string GetDefault(const std::string& key) const;
    std::vector<std::string> SubKeys(const std::string& key) const;   // direct children

    // Creates the key (and its parents). False for an invalid name: empty,
    // or holding a control character, '[', ']' or an empty path component.
    bool CreateKey(const std::string& key);
    // False when a name is invalid or the value holds a line break or NUL.
    bool SetValue(const std::string& key, const std::string& name, const std::string& value);
    bool SetDefault(const std::string& key, const std::string& value) { return SetValue(key, "", value); }
    // Removes the key with all its subkeys; false when it did not exist.
    bool DeleteKey(const std::string& key);

private:
    struct CaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using ValueMap = std::map<std::string, std::string, CaseLess>;

    static bool ValidKey(const std::string& key);
    static bool ValidValueName(const std::string& name);
    static bool ValidValue(const std::string& value);

    std::string m_path;
    std::map<std::string, ValueMap, CaseLess> m_keys;
    bool m_loadFailed = false;
};

// The module registered for a class, as the host's loader looks it up:
// NV_REGDB_E_CLASSNOTREG when the class or its InprocServer32 entry is
// missing, NV_REGDB_E_READREGDB when the store cannot be read.
NVHRESULT NvLookupInprocServer(const std::string& clsidText, std::string& modulePath);
