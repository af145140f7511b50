// Shared by the component-layer tests: a temporary class store selected
// through the environment for the length of a test.
#pragma once

#include <cstdlib>
#include <string>

#include "CNvClassStore.h"
#include "NvTestSupport.h"

class CScopedClassStore {
public:
    CScopedClassStore() : CScopedClassStore(std::string()) {}
    // path empty: a fresh store file in a temporary folder.
    explicit CScopedClassStore(const std::string& path)
    {
        const char* old = std::getenv(CNvClassStore::kEnvVar);
        m_hadOld = old != nullptr;
        if (old) m_old = old;
        m_path = path.empty() ? m_dir.File("classes.ini") : path;
        setenv(CNvClassStore::kEnvVar, m_path.c_str(), 1);
    }
    ~CScopedClassStore()
    {
        if (m_hadOld) setenv(CNvClassStore::kEnvVar, m_old.c_str(), 1);
        else unsetenv(CNvClassStore::kEnvVar);
    }
    const std::string& Path() const { return m_path; }
    const CTempDir& Dir() const { return m_dir; }

private:
    CTempDir m_dir;
    std::string m_path;
    std::string m_old;
    bool m_hadOld = false;
};
