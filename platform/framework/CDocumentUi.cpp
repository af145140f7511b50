/*
 * Builds the framework's failure texts and supplies the answers a document gets when no window
 * layer is installed. The texts are templates in the application's string table, filled in with a
 * path and an optional cause. The default interface object passes message boxes to NvMessageBox,
 * cancels file dialogs and is shared through Headless.
 */
#include "CDocumentUi.h"

#include "CStringTable.h"
#include "NvMessageBox.h"

#include <string>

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

std::string FileFailureText(int id, const std::string& path, const std::string& cause)
{
    // Fills the table before the lookup, so callers need no set-up call first.
    NvAddFrameworkStrings();
    std::string text = CStringTable::App().Get(id);
    const std::size_t at = text.find("%s");
    // Only the first %s is replaced, by splicing rather than formatting, so a '%' in the path
    // stays as it is.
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
    // Nothing here fills the table first, so an empty title still gets a literal.
    if (title.empty()) title = "Norvalith";
    return NvMessageBox(text, title, type);
}

bool CDocumentUi::PromptFileName(CFileDialogRequest& /*request*/) { return false; }

CDocumentUi& CDocumentUi::Headless()
{
    static CDocumentUi ui;
    return ui;
}
