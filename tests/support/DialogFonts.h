// The families this platform may lay dialogs out in (the template fonts'
// stand-ins: the condensed and the plain DejaVu Sans, the Liberation fonts
// where installed), and a guard that lays the dialogs made meanwhile out in
// one of them.
#pragma once

#include "CDialogTemplate.h"
#include "CFormBuilder.h"

#include <QFontDatabase>
#include <QString>

#include <string>
#include <vector>

inline std::vector<std::string> NvInstalledDialogFonts()
{
    std::vector<std::string> families;
    for (const char* f : {"DejaVu Sans Condensed", "DejaVu Sans", "Liberation Sans", "Liberation Sans Narrow"})
        if (QFontDatabase::hasFamily(QString::fromUtf8(f))) families.push_back(f);
    return families;
}

class CScopedDialogFont {
public:
    explicit CScopedDialogFont(const std::string& family)
        : m_kept(CFormBuilder::FontSubstitutes(kNvDialogFont))
    {
        CFormBuilder::SetFontSubstitutes(kNvDialogFont, {family});
    }
    ~CScopedDialogFont() { CFormBuilder::SetFontSubstitutes(kNvDialogFont, m_kept); }
    CScopedDialogFont(const CScopedDialogFont&) = delete;
    CScopedDialogFont& operator=(const CScopedDialogFont&) = delete;

private:
    std::vector<std::string> m_kept;
};

// A family name as part of a file name ("DejaVu Sans" -> "dejavu_sans").
inline std::string NvFontTag(const std::string& family)
{
    std::string tag;
    for (char c : family) tag += c == ' ' ? '_' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tag;
}
