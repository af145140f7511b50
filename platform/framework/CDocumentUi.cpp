#include "CDocumentUi.h"

#include "CStringTable.h"
#include "NvMessageBox.h"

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
