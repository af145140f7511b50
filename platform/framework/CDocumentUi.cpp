#include "CDocumentUi.h"

#include "CStringTable.h"
#include "NvMessageBox.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void NvAddFrameworkStrings()
{
    CStringTable& t = CStringTable::App();
    t.AddIfMissing(NvFrameworkIds::AppTitle, "Norvalith");
    t.AddIfMissing(NvFrameworkIds::AskToSave, "Save changes to %s?");
    t.AddIfMissing(NvFrameworkIds::OpenFailed, "Cannot open %s.");
    t.AddIfMissing(NvFrameworkIds::SaveFailed, "Cannot save %s.");
    t.AddIfMissing(NvFrameworkIds::InvalidFormat, "Unexpected file format.");
    t.AddIfMissing(NvFrameworkIds::SaveAs, "Save As");
    t.AddIfMissing(NvFrameworkIds::SaveCopyAs, "Save a Copy As");
}

namespace {

std::string CauseOfError(int error)
{
    switch (error) {
    case ENOENT: return "The file does not exist.";
    case ENOTDIR: return "The folder of the file does not exist.";
    case EACCES:
    case EPERM: return "The file may not be read.";
    case ELOOP: return "The name leads round a loop of links.";
    case ENAMETOOLONG: return "The name is too long.";
    case EISDIR: return "The name is that of a folder, not a file.";
    default: {
        std::string text = std::strerror(error);
        return text + ".";
    }
    }
}

}  // namespace

std::string NvOpenFailureCause(const std::string& path)
{
    if (path.empty()) return CauseOfError(ENOENT);
    // The kind first: opening a pipe or a device could wait for ever.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return CauseOfError(errno);
    if (S_ISDIR(st.st_mode)) return CauseOfError(EISDIR);
    if (!S_ISREG(st.st_mode)) return "The name is not that of a file.";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return CauseOfError(errno);
    ::close(fd);
    return std::string();
}

namespace {

std::string FileFailureText(int id, const std::string& path, const std::string& cause)
{
    NvAddFrameworkStrings();
    std::string text = CStringTable::App().Get(id);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text = text.substr(0, at) + path + text.substr(at + 2);
    return cause.empty() ? text : text + "\n\n" + cause;
}

}  // namespace

std::string NvOpenFailureText(const std::string& path, const std::string& cause)
{
    return FileFailureText(NvFrameworkIds::OpenFailed, path, cause);
}

std::string NvSaveFailureText(const std::string& path, const std::string& cause)
{
    return FileFailureText(NvFrameworkIds::SaveFailed, path, cause);
}

CDocumentUi::~CDocumentUi() = default;

int CDocumentUi::MessageBox(const std::string& text, unsigned type, const std::string& caption)
{
    std::string title = caption;
    if (title.empty()) title = CStringTable::App().Get(NvFrameworkIds::AppTitle);
    if (title.empty()) title = "Norvalith";
    return NvMessageBox(text, title, type);
}

bool CDocumentUi::PromptFileName(CFileDialogRequest& /*request*/) { return false; }

CDocumentUi& CDocumentUi::Headless()
{
    static CDocumentUi ui;
    return ui;
}
