#include "CDocument.h"

#include "CArchive.h"
#include "CStringTable.h"
#include "CView.h"
#include "NvFile.h"
#include "NvFormat.h"
#include "NvMessageBox.h"

#include <algorithm>
#include <unistd.h>

namespace {

std::string Text(int id) { return CStringTable::App().Get(id); }

// The framework texts carry one "%s"; the name is put in without letting a
// '%' in it act as a format.
std::string FormatWithName(int id, const std::string& name)
{
    std::string text = Text(id);
    const std::size_t at = text.find("%s");
    if (at == std::string::npos) return text;
    return text.substr(0, at) + name + text.substr(at + 2);
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CDocument::CDocument() { NvAddFrameworkStrings(); }

CDocument::~CDocument()
{
    for (CView* view : m_views) view->m_pDocument = nullptr;
}

void CDocument::SetTitle(const std::string& title)
{
    m_strTitle = title;
    GetDocumentUi().UpdateFrameTitles(*this);
}

void CDocument::SetPathName(const std::string& path, bool addToMru)
{
    m_strPathName = path;
    SetTitle(FileNameOf(path));
    if (addToMru && !path.empty()) GetDocumentUi().AddToRecentFileList(path);
}

void CDocument::AddView(CView* view)
{
    if (!view || view->m_pDocument == this) return;
    if (view->m_pDocument) view->m_pDocument->RemoveView(view);
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, long hint, void* object)
{
    // A view may leave the document while it updates: walk a copy and skip
    // the views that are gone.
    const std::vector<CView*> views = m_views;
    for (CView* view : views) {
        if (view == sender) continue;
        if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) continue;
        view->OnUpdate(sender, hint, object);
    }
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const std::string& path)
{
    CDocumentUi& ui = GetDocumentUi();
    CArchive archive(path, CArchive::load);
    if (!archive.IsOpen()) {
        ui.MessageBox(NvOpenFailureText(path, NvOpenFailureCause(path)), NvMb::Ok | NvMb::IconWarning);
        return false;
    }
    DeleteContents();
    SetModifiedFlag(true);     // dirty while loading
    try {
        CWaitCursor wait(ui);
        Serialize(archive);
        archive.Close();
    } catch (const CArchiveException& error) {
        archive.Close();
        // The file it was, and what is wrong with it, in one message.
        ui.MessageBox(NvOpenFailureText(path, ReadFailureCause(error)), NvMb::Ok | NvMb::IconWarning);
        DeleteContents();
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

std::string CDocument::ReadFailureCause(const CArchiveException& /*error*/) const
{
    return Text(NvFrameworkIds::InvalidFormat);
}

bool CDocument::OnSaveDocument(const std::string& path)
{
    CDocumentUi& ui = GetDocumentUi();
    bool ok = false;
    int error = 0;
    {
        CArchive archive(path, CArchive::store);
        if (archive.IsOpen()) {
            try {
                Serialize(archive);
                archive.Close();
                ok = true;
            } catch (const CArchiveException&) {
                ok = false;     // the archive discards what it wrote
            }
        }
        if (!ok) error = archive.WriteError();
    }
    if (!ok) {
        // The cause follows when the file itself could not be written (a
        // full disk, a read-only file, ...).
        std::string text = FormatWithName(NvFrameworkIds::SaveFailed, path);
        if (error != 0) text += "\n\n" + NvWriteFailureSentence(error);
        ui.MessageBox(text, NvMb::Ok | NvMb::IconWarning);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnCloseDocument()
{
    GetDocumentUi().CloseDocumentWindows(*this);
    for (CView* view : m_views) view->m_pDocument = nullptr;
    m_views.clear();
    DeleteContents();
    m_bClosed = true;
    return true;
}

bool CDocument::SaveModified()
{
    if (!IsModified()) return true;
    const std::string name = m_strPathName.empty() ? m_strTitle : m_strPathName;
    const int answer = GetDocumentUi().MessageBox(FormatWithName(NvFrameworkIds::AskToSave, name),
                                                  NvMb::YesNoCancel | NvMb::IconWarning);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) return DoFileSave();
    return true;
}

void CDocument::RegisterCommands()
{
    AddCommand(NvDocumentCmd::FileSave, [this] { DoFileSave(); });
    AddCommand(NvDocumentCmd::FileSaveAs, [this] { DoSave(std::string(), true); });
}

void CDocument::DeleteContents() {}

std::string CDocument::SaveRefusal(const std::string& /*path*/) const { return std::string(); }

void CDocument::Serialize(CArchive& /*archive*/) {}

bool CDocument::DoSave(const std::string& path, bool replace)
{
    CDocumentUi& ui = GetDocumentUi();
    std::string newName = path;
    if (newName.empty()) {
        newName = m_strPathName;
        if (replace && newName.empty()) {
            newName = m_strTitle;
            const std::size_t bad = newName.find_first_of(":/\\");
            if (bad != std::string::npos) newName.resize(bad);
            std::string ext = m_templateInfo.strFilterExt;
            const std::size_t semi = ext.find(';');
            if (semi != std::string::npos) ext.resize(semi);
            newName += ext;
        }
        CFileDialogRequest request;
        request.bOpen = false;
        request.strTitle = Text(replace ? NvFrameworkIds::SaveAs : NvFrameworkIds::SaveCopyAs);
        std::string ext = m_templateInfo.strFilterExt;
        const std::size_t semi = ext.find(';');
        if (semi != std::string::npos) ext.resize(semi);
        if (!ext.empty()) {
            request.strFilter = m_templateInfo.strFilterName + "|*" + ext + "|";
            request.strDefaultExt = ext[0] == '.' ? ext.substr(1) : ext;
        }
        request.strFileName = newName;
        // The dialog asks before it replaces a file, as every save dialog does.
        request.flags = NvOfn::HideReadOnly | NvOfn::PathMustExist | NvOfn::OverwritePrompt;
        if (!ui.PromptFileName(request)) return false;
        newName = request.strFileName;
    }
    // A name that leads to another file the document is made of is said,
    // and nothing is written.
    if (const std::string refusal = SaveRefusal(newName); !refusal.empty()) {
        ui.MessageBox(refusal, NvMb::Ok | NvMb::IconWarning);
        return false;
    }

    // The save replaces the file only when it succeeds, so a failure leaves
    // whatever was there; only a file this save created may be removed.
    const bool existedBefore = NvFileExists(newName);
    bool saved;
    {
        CWaitCursor wait(ui);
        saved = OnSaveDocument(newName);
    }
    if (!saved) {
        if (path.empty() && !existedBefore) ::unlink(newName.c_str());
        return false;
    }
    if (replace) SetPathName(newName);
    return true;
}

bool CDocument::DoFileSave()
{
    const bool writable = m_strPathName.empty() || !NvFileExists(m_strPathName) ||
                          ::access(m_strPathName.c_str(), W_OK) == 0;
    if (m_strPathName.empty() || !writable) return DoSave(std::string(), true);
    return DoSave(m_strPathName, true);
}
