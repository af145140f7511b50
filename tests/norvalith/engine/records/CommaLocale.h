// Switches the process to a locale with a decimal comma (German) for the
// length of a test, so tests can show that files are written and read the
// same whatever the user's locale. When the system has no such locale
// installed, one is compiled with localedef into a scratch folder.
#pragma once

#include "NvTestSupport.h"

#include <clocale>
#include <cstdlib>
#include <string>

class CCommaLocale {
public:
    CCommaLocale()
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        m_old = old ? old : "C";
        if (const char* p = std::getenv("LOCPATH")) {
            m_hadLocPath = true;
            m_oldLocPath = p;
        }
        if (!Try()) {
            const std::string cmd = "localedef -i de_DE -f UTF-8 '" + m_dir.File("de_DE.UTF-8")
                                    + "' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) == 0) {
                setenv("LOCPATH", m_dir.Path().c_str(), 1);
                Try();
            }
        }
    }
    ~CCommaLocale()
    {
        std::setlocale(LC_ALL, m_old.c_str());
        if (m_hadLocPath) setenv("LOCPATH", m_oldLocPath.c_str(), 1);
        else unsetenv("LOCPATH");
    }
    CCommaLocale(const CCommaLocale&) = delete;
    CCommaLocale& operator=(const CCommaLocale&) = delete;

    // True when the process now formats 2.5 as "2,5".
    bool Active() const { return m_active; }

private:
    bool Try()
    {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return false;
        const std::lconv* lc = std::localeconv();
        m_active = lc && lc->decimal_point && std::string(lc->decimal_point) == ",";
        return m_active;
    }

    CTempDir m_dir;
    std::string m_old;
    std::string m_oldLocPath;
    bool m_hadLocPath = false;
    bool m_active = false;
};
