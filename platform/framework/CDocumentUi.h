// What a document needs of the user interface: message boxes, the file
// dialog, the wait cursor, the recent-file list and its windows. A document
// reaches the screen only through this interface, so document logic runs
// headless: the defaults below answer without any window (message boxes go
// to NvMessageBox and its handler, file dialogs are cancelled), and tests
// install a fake that records what was asked.
//
// The object is owned by whoever builds the document's windows (or by the
// test) and must outlive its use by the document.
#pragma once

#include "NvFile.h"

#include <string>

class CDocument;

// The framework's own texts in the main program's string table.
namespace NvFrameworkIds {
constexpr int AppTitle = 57344;          // the application's title
constexpr int AskToSave = 61440;         // "Save changes to %s?"
constexpr int OpenFailed = 61441;        // "Cannot open %s."
constexpr int SaveFailed = 61442;        // "Cannot save %s."
constexpr int InvalidFormat = 61443;     // "Unexpected file format."
constexpr int SaveAs = 61444;            // title of the save dialog
constexpr int SaveCopyAs = 61445;        // title of the save-a-copy dialog
}  // namespace NvFrameworkIds

// Adds the framework's texts to the main program's string table where they
// are still missing (idempotent).
void NvAddFrameworkStrings();

// "Cannot open <path>." and, when there is one, the cause below it: the one
// message of a file that cannot be opened.
std::string NvOpenFailureText(const std::string& path, const std::string& cause);
// "Cannot save <path>." and, when there is one, the cause below it (a
// sentence: NvWriteFailureSentence, say): the words of a failed session
// save, for every other file the program saves.
std::string NvSaveFailureText(const std::string& path, const std::string& cause);

// Flags of a file dialog (or-ed into CFileDialogRequest::flags).
namespace NvOfn {
constexpr unsigned OverwritePrompt = 0x0002;
constexpr unsigned HideReadOnly = 0x0004;
constexpr unsigned PathMustExist = 0x0800;
constexpr unsigned FileMustExist = 0x1000;
}  // namespace NvOfn

// One open or save file dialog. The filter is the classic text of
// description|pattern pairs ending in "||"; the file name goes in as the
// initial name and comes out as the chosen full path.
struct CFileDialogRequest {
    bool bOpen = true;
    std::string strTitle;
    std::string strFilter;
    std::string strDefaultExt;      // without the dot; "" = none
    std::string strFileName;
    unsigned flags = 0;
};

class CDocumentUi {
public:
    virtual ~CDocumentUi();

    // Shows a message box (NvMb:: buttons, icon and default button in
    // type) and returns the id of the button that closed it. An empty
    // caption means the application's title (string 57344).
    virtual int MessageBox(const std::string& text, unsigned type, const std::string& caption = std::string());
    // Shows the file dialog; true with request.strFileName set to the
    // chosen path, false when cancelled. Default: cancelled.
    virtual bool PromptFileName(CFileDialogRequest& request);
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // A document's path was set with the recent-file flag.
    virtual void AddToRecentFileList(const std::string& /*path*/) {}
    // The document's title or modified flag changed.
    virtual void UpdateFrameTitles(CDocument& /*document*/) {}
    // The document is closing: its windows go (the views leave the document
    // before this returns, or are left by the document itself).
    virtual void CloseDocumentWindows(CDocument& /*document*/) {}

    // A shared interface with every default, for documents without windows.
    static CDocumentUi& Headless();
};

// Shows the wait cursor for the life of the object.
class CWaitCursor {
public:
    explicit CWaitCursor(CDocumentUi& ui) : m_ui(ui) { m_ui.BeginWaitCursor(); }
    ~CWaitCursor() { m_ui.EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    CDocumentUi& m_ui;
};
