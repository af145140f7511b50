/*
 * Sorts files by extension: one function cuts it from a path, and NvClassifyFile looks the
 * extension it is given up in two lists, whole entries at a time.
 */
#include "NvFileKinds.h"

namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameFolded(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

}  // namespace

std::string NvFileNameExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool NvExtensionInList(const std::string& extension, const std::string& list)
{
    // Without this test an empty list, or one with ";;" in it, would match a name that has no
    // extension.
    if (extension.empty()) return false;
    std::size_t start = 0;
    // For "prm;nvp" start goes 0, 4, 8 and stops past the size of 7.
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (SameFolded(list.substr(start, end - start), extension)) return true;
        start = end + 1;
    }
    return false;
}

NvFileKind NvClassifyFile(const std::string& extension, const std::string& imageList, const std::string& parameterList)
{
    // The image list is asked first, so it wins for an extension in both lists.
    if (NvExtensionInList(extension, imageList)) return NvFileKind::Image;
    if (NvExtensionInList(extension, parameterList)) return NvFileKind::Parameters;
    return NvFileKind::Session;
}
