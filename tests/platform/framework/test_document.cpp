// The framework document: its views, and the new, open, save and close flows
// with their prompts, driven headless through a recording interface.
#include "CArchive.h"
#include "CDocument.h"
#include "CView.h"
#include "NvMessageBox.h"
#include "NvTestSupport.h"
#include "NvUnprivileged.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

// Drives a document through new, open, save and close without a window, and checks what it asked,
// what it reported and what reached the disk. A scripted interface stands in for the user: a test
// sets its answers and chosen path first, calls the document, then reads back the recorded
// messages and prompts. The small document class supplies contents that can fail half-way through
// a write, and the counting view shows which updates arrive. Message boxes consume one queued
// answer each, while the chosen path stays in force until a test changes it.
class CRecordingUi : public CDocumentUi {
public:
    int MessageBox(const std::string& text, unsigned type, const std::string&) override
    {
        messages.push_back(text);
        types.push_back(type);
        // With nothing queued, the box gets the default answer for its type, so a test needs to
        // queue only the answers it cares about.
        if (answers.empty()) return NvMessageBoxDefaultAnswer(type);
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    bool PromptFileName(CFileDialogRequest& request) override
    {
        // The request is copied before the chosen path overwrites its file name, so the record
        // keeps the name the document suggested. The checks on suggested names depend on this
        // order.
        prompts.push_back(request);
        // An empty choice stands for a cancelled dialog, and strFileName is left as it came.
        if (chosen.empty()) return false;
        request.strFileName = chosen;
        return true;
    }
    void BeginWaitCursor() override { ++waits; }
    void AddToRecentFileList(const std::string& path) override { recent.push_back(path); }
    void CloseDocumentWindows(CDocument&) override { ++closed; }

    std::vector<std::string> messages;
    std::vector<unsigned> types;
    std::deque<int> answers;
    std::vector<CFileDialogRequest> prompts;
    std::string chosen;
    std::vector<std::string> recent;
    int waits = 0;
    int closed = 0;
};

// A document of one text and one number.
class CTextDocument : public CDocument {
public:
    // The interface is a raw pointer to an object the test holds. Tests declare it ahead of the
    // document, so it is destroyed after it.
    explicit CTextDocument(CRecordingUi* ui)
    {
        SetDocumentUi(ui);
        SetTemplateInfo({"Norvalith 3.0 Files (*.nvs)", ".nvs"});
    }
    // Text first, then number, in both directions; the two branches must keep the same order. A
    // stored "abc" with number 1 is the bytes 3, a, b, c, 1, 0, 0, 0.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar.WriteString(m_text);
            // Throws after the text is written but before the number, so the archive already holds
            // half a document when the save fails.
            if (m_bFailWrite) throw CArchiveException(CArchiveException::writeError);
            ar.WriteI32(m_number);
        } else {
            m_text = ar.ReadString();
            m_number = ar.ReadI32();
        }
    }
    void DeleteContents() override
    {
        // Counts the calls, because clearing empty contents twice would otherwise look the same as
        // clearing them once.
        ++m_nDeleted;
        m_text.clear();
        m_number = 0;
    }
    std::string m_text;
    std::int32_t m_number = 0;
    bool m_bFailWrite = false;
    int m_nDeleted = 0;
};

class CCountingView : public CView {
public:
    void OnUpdate(CView* sender, long hint, void*) override
    {
        ++updates;
        lastSender = sender;
        lastHint = hint;
    }
    int updates = 0;
    CView* lastSender = nullptr;
    // Starts at -1, a hint no test sends, so a view that was never updated can be told from one
    // updated with hint 0.
    long lastHint = -1;
};

}  // namespace

TEST(Document, ViewsJoinUpdateAndLeave)
{
    CRecordingUi ui;
    auto doc = std::make_unique<CTextDocument>(&ui);
    CCountingView a, b;
    auto c = std::make_unique<CCountingView>();
    doc->AddView(&a);
    doc->AddView(&b);
    doc->AddView(c.get());
    doc->AddView(&a);                    // once only
    EXPECT_EQ(doc->GetViews().size(), 3u);
    doc->UpdateAllViews(&a, 7);
    EXPECT_EQ(a.updates, 0);             // the sender is not told
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(b.lastSender, &a);
    EXPECT_EQ(b.lastHint, 7);
    c->OnInitialUpdate();
    // One update came from UpdateAllViews and the second from OnInitialUpdate, which therefore
    // ends up in OnUpdate.
    EXPECT_EQ(c->updates, 2);
    c.reset();                           // a destroyed view leaves
    EXPECT_EQ(doc->GetViews().size(), 2u);
    doc->UpdateAllViews(nullptr);
    // With no sender nobody is left out, so the first view, skipped as sender before, now gets its
    // first update.
    EXPECT_EQ(a.updates, 1);
    doc.reset();                         // views outlive their document safely
    EXPECT_EQ(a.GetDocument(), nullptr);
}

TEST(Document, SaveAndOpenRoundTrip)
{
    CTempDir dir;
    CRecordingUi ui;
    CTextDocument doc(&ui);
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetTitle("Norvalith3-1");
    doc.m_text = "engraving";
    doc.m_number = 42;
    doc.SetModifiedFlag();

    ui.chosen = dir.File("first.nvs");
    ASSERT_TRUE(doc.DoFileSave());                 // no path yet: the dialog
    ASSERT_EQ(ui.prompts.size(), 1u);
    // This refers into the vector of prompts, which may move its elements when another prompt is
    // recorded; use it only before the next dialog.
    const CFileDialogRequest& r = ui.prompts[0];
    EXPECT_FALSE(r.bOpen);
    EXPECT_EQ(r.strTitle, "Save As");
    EXPECT_EQ(r.strFileName, "Norvalith3-1.nvs");
    EXPECT_EQ(r.strDefaultExt, "nvs");
    EXPECT_EQ(r.flags, NvOfn::HideReadOnly | NvOfn::PathMustExist | NvOfn::OverwritePrompt);
    EXPECT_EQ(doc.GetPathName(), dir.File("first.nvs"));
    EXPECT_EQ(doc.GetTitle(), "first.nvs");
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ui.recent, std::vector<std::string>{dir.File("first.nvs")});
    EXPECT_GE(ui.waits, 1);

    // A second save goes to the path without asking.
    doc.m_number = 43;
    // The number was changed without setting the modified flag, yet the reopened file must hold
    // 43: DoFileSave writes an unmodified document too.
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ui.prompts.size(), 1u);

    CTextDocument other(&ui);
    ASSERT_TRUE(other.OnOpenDocument(dir.File("first.nvs")));
    EXPECT_EQ(other.m_text, "engraving");
    EXPECT_EQ(other.m_number, 43);
    EXPECT_FALSE(other.IsModified());

    // Save a copy: the dialog says so and the document keeps its path.
    ui.chosen = dir.File("copy.nvs");
    ASSERT_TRUE(doc.DoSave(std::string(), false));
    EXPECT_EQ(ui.prompts.back().strTitle, "Save a Copy As");
    EXPECT_EQ(ui.prompts.back().flags, NvOfn::HideReadOnly | NvOfn::PathMustExist | NvOfn::OverwritePrompt);
    // A document that has a path suggests that full path; only one without a path builds the name
    // from its title.
    EXPECT_EQ(ui.prompts.back().strFileName, dir.File("first.nvs"));
    EXPECT_EQ(doc.GetPathName(), dir.File("first.nvs"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("copy.nvs")));
}

// The title is cut at the first colon, slash or backslash, then the first extension of the
// template's list is added: "back\slash" with ".nvs;.old" gives "back.nvs". An empty list adds
// nothing.
TEST(Document, SuggestedNameCutsTheTitle)
{
    const struct {
        const char* title;
        const char* ext;
        const char* name;
    } cases[] = {{"Session:2", ".nvs", "Session.nvs"},
                 {"a/b", ".nvs", "a.nvs"},
                 {"back\\slash", ".nvs;.old", "back.nvs"},
                 {"plain", "", "plain"}};
    for (const auto& c : cases) {
        CRecordingUi ui;
        CTextDocument doc(&ui);
        doc.SetTemplateInfo({"Files", c.ext});
        doc.SetTitle(c.title);
        EXPECT_FALSE(doc.DoSave(std::string(), true));      // cancelled
        ASSERT_EQ(ui.prompts.size(), 1u);
        EXPECT_EQ(ui.prompts[0].strFileName, c.name) << c.title;
    }
}

TEST(Document, FailedSaveKeepsTheOldFile)
{
    CTempDir dir;
    CRecordingUi ui;
    CTextDocument doc(&ui);
    const std::string path = dir.File("kept.nvs");
    WriteAll(path, {'o', 'l', 'd'});
    doc.SetPathName(path, false);
    doc.SetModifiedFlag();
    doc.m_bFailWrite = true;
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Cannot save " + path + ".");

    // The user picks an existing file in the dialog and the save fails: the
    // file is neither replaced nor deleted.
    CTextDocument fresh(&ui);
    fresh.SetTitle("Norvalith3-2");
    fresh.m_bFailWrite = true;
    ui.chosen = path;
    EXPECT_FALSE(fresh.DoFileSave());
    EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // A new name that fails leaves no file behind.
    ui.chosen = dir.File("new.nvs");
    EXPECT_FALSE(fresh.DoFileSave());
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.nvs")));
    // Only kept.nvs may remain in the folder, which also rules out a leftover temporary file from
    // any of the failed saves.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(Document, OpenRefusesShortAndMissingFiles)
{
    CTempDir dir;
    CRecordingUi ui;
    CTextDocument doc(&ui);
    doc.m_text = "before";
    EXPECT_FALSE(doc.OnOpenDocument(dir.File("missing.nvs")));
    EXPECT_EQ(ui.messages.back(), "Cannot open " + dir.File("missing.nvs") + ".\n\nThe file does not exist.");
    EXPECT_EQ(doc.m_text, "before");             // nothing touched

    // Length 3 and "abc" read well, then ReadI32 finds two bytes where it needs four. The text is
    // already in the document when the load fails.
    WriteAll(dir.File("short.nvs"), {3, 'a', 'b', 'c', 1, 0});     // the number is cut off
    EXPECT_FALSE(doc.OnOpenDocument(dir.File("short.nvs")));
    EXPECT_EQ(ui.messages.back(), "Cannot open " + dir.File("short.nvs") + ".\n\nUnexpected file format.");
    EXPECT_EQ(ui.types.back(), NvMb::Ok | NvMb::IconWarning);
    EXPECT_TRUE(doc.m_text.empty());              // contents dropped
    // Both calls belong to the second open, since the missing file left "before" in place. At
    // least one follows the failed read, or "abc" would still be there.
    EXPECT_EQ(doc.m_nDeleted, 2);

    WriteAll(dir.File("long.nvs"), {200, 'a'});   // a text longer than the file
    EXPECT_FALSE(doc.OnOpenDocument(dir.File("long.nvs")));
    EXPECT_EQ(ui.messages.back(), "Cannot open " + dir.File("long.nvs") + ".\n\nUnexpected file format.");
}

// A file that cannot be opened is named with what is wrong with it, in one
// message. (Run as an ordinary user: root may read any file.)
TEST(Document, AFileThatCannotBeOpenedIsNamedWithTheCause)
{
    NV_RUN_UNPRIVILEGED();
    CTempDir dir;
    WriteText(dir.File("plain.txt"), "text");
    WriteText(dir.File("locked.nvs"), "text");
    ASSERT_EQ(::chmod(dir.File("locked.nvs").c_str(), 0), 0);
    std::filesystem::create_directory(dir.File("album.nvs"));
    // A plain open of a pipe for reading waits for a writer, and none comes here, so a check that
    // simply opened the name would hang the test.
    ASSERT_EQ(::mkfifo(dir.File("pipe.nvs").c_str(), 0600), 0);
    // The link points to itself, so resolving the name can never end at a file.
    std::filesystem::create_symlink(dir.File("loop.nvs"), dir.File("loop.nvs"));
    const struct {
        const char* what;
        std::string path;
        std::string cause;
    } cases[] = {
        {"missing", dir.File("gone.nvs"), "The file does not exist."},
        {"in a missing folder", dir.File("nowhere/gone.nvs"), "The file does not exist."},
        {"below a file", dir.File("plain.txt/gone.nvs"), "The folder of the file does not exist."},
        {"a folder", dir.File("album.nvs"), "The name is that of a folder, not a file."},
        {"a pipe", dir.File("pipe.nvs"), "The name is not that of a file."},
        {"not readable", dir.File("locked.nvs"), "The file may not be read."},
        {"a link loop", dir.File("loop.nvs"), "The name leads round a loop of links."},
        {"empty name", "", "The file does not exist."},
        {"a file that opens", dir.File("plain.txt"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NvOpenFailureCause(c.path), c.cause);
        // plain.txt can be opened but is no document: its first byte 't' is 116, read as a text
        // length with three bytes behind it. Only the cause function is checked for it.
        if (c.cause.empty()) continue;
        CRecordingUi ui;
        CTextDocument doc(&ui);
        EXPECT_FALSE(doc.OnOpenDocument(c.path));
        // Comparing the whole list also proves that exactly one message was shown.
        EXPECT_EQ(ui.messages, std::vector<std::string>{"Cannot open " + c.path + ".\n\n" + c.cause});
    }
}

TEST(Document, SaveModifiedAnswers)
{
    CTempDir dir;
    const struct {
        bool modified;
        int answer;
        bool result;
        bool prompted;
        bool saved;
    } cases[] = {
        {false, IDYES, true, false, false},
        {true, IDNO, true, true, false},
        {true, IDCANCEL, false, true, false},
        {true, IDYES, true, true, true},
    };
    for (const auto& c : cases) {
        CRecordingUi ui;
        CTextDocument doc(&ui);
        const std::string path = dir.File("s.nvs");
        // The cases share one path, so a file left by an earlier case would be taken for a save by
        // this one.
        std::filesystem::remove(path);
        doc.SetPathName(path, false);
        doc.SetModifiedFlag(c.modified);
        // An unmodified document asks nothing, so in the first case this answer stays unused. For
        // Yes the path is already set and no file dialog is needed; one would be cancelled, as no
        // path is chosen.
        ui.answers = {c.answer};
        EXPECT_EQ(doc.SaveModified(), c.result);
        EXPECT_EQ(ui.messages.size(), c.prompted ? 1u : 0u);
        if (c.prompted) {
            EXPECT_EQ(ui.messages[0], "Save changes to " + path + "?");
            // The mask leaves only the button bits, so the icon is not checked here.
            EXPECT_EQ(ui.types[0] & NvMb::ButtonsMask, NvMb::YesNoCancel);
        }
        EXPECT_EQ(std::filesystem::exists(path), c.saved);
    }
}

TEST(Document, CloseAndHeadlessDefaults)
{
    CTextDocument doc(nullptr);
    CCountingView view;
    doc.AddView(&view);
    doc.m_text = "x";
    // Closing empties the document and detaches its views but does not destroy the object, which
    // lives on the stack and is used again below.
    EXPECT_TRUE(doc.OnCloseDocument());
    EXPECT_TRUE(doc.IsClosed());
    EXPECT_TRUE(doc.m_text.empty());
    EXPECT_EQ(view.GetDocument(), nullptr);
    // Without an interface the file dialog is cancelled and messages go to
    // the message-box handler.
    int asked = 0;
    CScopedMessageBoxHandler handler([&asked](const std::string&, const std::string& caption, unsigned) {
        ++asked;
        EXPECT_EQ(caption, "Norvalith");
        return IDOK;
    });
    EXPECT_FALSE(doc.DoSave(std::string(), true));
    EXPECT_FALSE(doc.OnOpenDocument("/nonexistent/file.nvs"));
    // The single message comes from the failed open; the cancelled save before it shows none.
    EXPECT_EQ(asked, 1);
}
