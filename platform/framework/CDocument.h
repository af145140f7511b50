// The framework's document: a title, the path of its file, the modified
// flag, the list of views that show it, and the standard flows of new, open,
// save and close. A derived document overrides the virtual steps
// (OnNewDocument, OnOpenDocument, OnSaveDocument, OnCloseDocument,
// SaveModified, DeleteContents, Serialize) and calls the base step where
// the flow asks for "the framework's" step.
//
// Everything the flows show (the save prompt, the save-file dialog, error
// messages, the wait cursor) goes through the document's CDocumentUi, so
// the flows run headless. No window code lives here (Qt Core only).
#pragma once

#include "CCmdTarget.h"
#include "CDocumentUi.h"

#include <string>
#include <vector>

class CArchive;
class CArchiveException;
class CView;

// What the document template says about the document's files: the filter
// name and the default extension with its dot (".nvs"; text after a ';' is
// ignored).
struct CDocTemplateInfo {
    std::string strFilterName;
    std::string strFilterExt;
};

// The framework's own document commands.
namespace NvDocumentCmd {
constexpr int FileSave = 57603;      // DoFileSave
constexpr int FileSaveAs = 57604;    // DoSave through the dialog
}  // namespace NvDocumentCmd

// A document is a command target: the router offers it the commands its
// active view does not take (among them Save and Save As).
class CDocument : public CCmdTarget {
public:
    CDocument();
    virtual ~CDocument();                 // detaches the views still attached
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // --- identity ---------------------------------------------------------
    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return m_strPathName; }
    // Sets the path and the title (the path's file name); with addToMru the
    // path joins the recent-file list.
    virtual void SetPathName(const std::string& path, bool addToMru = true);
    const CDocTemplateInfo& GetTemplateInfo() const { return m_templateInfo; }
    void SetTemplateInfo(const CDocTemplateInfo& info) { m_templateInfo = info; }

    // --- modified flag ------------------------------------------------------
    virtual bool IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    // --- views ----------------------------------------------------------------
    void AddView(CView* view);
    // Also called by a view's destructor; a derived document that keeps
    // pointers to particular views forgets them here.
    virtual void RemoveView(CView* view);
    const std::vector<CView*>& GetViews() const { return m_views; }
    // OnUpdate of every view but the sender.
    void UpdateAllViews(CView* sender, long hint = 0, void* object = nullptr);

    // --- user interface --------------------------------------------------------
    CDocumentUi& GetDocumentUi() const { return m_pUi ? *m_pUi : CDocumentUi::Headless(); }
    // Null returns to the headless defaults.
    void SetDocumentUi(CDocumentUi* ui) { m_pUi = ui; }

    // --- flows ------------------------------------------------------------------
    // DeleteContents, no path, not modified. True.
    virtual bool OnNewDocument();
    // DeleteContents, then Serialize from the file. A file that cannot be
    // opened or a stream error (CArchiveException) shows one message naming
    // the file and saying why ("Cannot open <path>." and the cause) and
    // gives false; success clears the modified flag.
    virtual bool OnOpenDocument(const std::string& path);
    // The cause OnOpenDocument gives for a stream error while reading:
    // "Unexpected file format." here; a document may tell a file that ends
    // too early (CArchiveException::endOfFile) in words of its own.
    virtual std::string ReadFailureCause(const CArchiveException& error) const;
    // Serialize into the file (replaced only when every byte was written).
    // Failure shows its message and gives false; success clears the flag.
    virtual bool OnSaveDocument(const std::string& path);
    // Closes the windows, DeleteContents; true. A derived document that may
    // refuse to close (the user cancels its save prompt) returns false
    // before calling this.
    virtual bool OnCloseDocument();
    // When modified, asks "Save changes to ...?" (Yes, No, Cancel): Yes
    // saves (DoFileSave), No drops the changes. False when the user cancels
    // or the save fails.
    virtual bool SaveModified();
    virtual void DeleteContents();
    virtual void Serialize(CArchive& archive);

    // The standard save. With an empty path: the document's path, or, when
    // that is empty and replace is set, the title cut at the first ':', '/'
    // or '\' plus the template's extension; then the save-file dialog (hide
    // read-only, path must exist, ask before replacing a file), "Save As"
    // or "Save a Copy As". A name SaveRefusal refuses is said in a warning
    // and nothing is written. A wait cursor while OnSaveDocument writes.
    // With replace the document takes the new path.
    virtual bool DoSave(const std::string& path, bool replace = true);
    // Save: to the document's path, or through the dialog when it has none
    // or its file cannot be written.
    virtual bool DoFileSave();
    // Why a save of the document to path would destroy a file the document
    // is made of (its words for the user), or "" when path may be written.
    // Asked of every save, after the dialog; "" here.
    virtual std::string SaveRefusal(const std::string& path) const;

    bool IsClosed() const { return m_bClosed; }

protected:
    // Save (57603) and Save As (57604).
    void RegisterCommands() override;

private:
    std::string m_strTitle;
    std::string m_strPathName;
    CDocTemplateInfo m_templateInfo;
    bool m_bModified = false;
    bool m_bClosed = false;
    std::vector<CView*> m_views;
    CDocumentUi* m_pUi = nullptr;
};
