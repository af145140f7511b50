// What the user is told when a file does not open, on the real main window
// with real message boxes: one box for each file, saying what is wrong in
// its exact words; the file stays out of the recent files and the session
// keeps the photograph it had. And the report of a reopened session names
// the photograph as the user knows it, never the program's copy of it.
#include "AppFixture.h"

#include "NvModalAnswerer.h"
#include "NvReport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace {

using CMessageBoxes = nvtest::CMessageBoxAnswers;

std::vector<std::string> RecentPaths(CNVApp& app)
{
    std::vector<std::string> paths;
    for (int i = 0; i < app.RecentFiles().GetCount(); ++i) paths.push_back(app.RecentFiles().GetPath(i));
    return paths;
}

void CutFile(const std::string& from, const std::string& to, std::size_t keep)
{
    std::vector<std::uint8_t> bytes = ReadAll(from);
    ASSERT_GT(bytes.size(), keep);
    bytes.resize(keep);
    WriteAll(to, bytes);
}

}  // namespace

TEST_F(AppTest, AFileThatDoesNotOpenGivesOneMessageThatSaysWhyAndStaysOutOfTheRecentFiles)
{
    namespace fs = std::filesystem;
    CMessageBoxes boxes;
    CNVAppOptions options = Options();
    options.bWidgetMessageBox = true;
    ASSERT_TRUE(Start({}, std::move(options), true));
    CAppEnvironment& env = m_app->Env();
    env.m_bAlertSelectMachine = 0;
    env.m_bAlertDpiMismatch = 0;

    // The session the files go to holds a photograph.
    const std::string good = WritePhoto("good.png", 40, 30);
    m_app->OpenDocumentFile(good);
    Settle();
    CNVDoc* doc = m_app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_strImagePath, good);

    // A session file whose embedded photograph is damaged.
    const std::string damagedPhoto = m_dir.File("dmg-photo.nvs");
    {
        doc->m_bSaveImageWithSession = 1;
        ASSERT_TRUE(doc->OnSaveDocument(damagedPhoto));
        std::vector<std::uint8_t> file = ReadAll(damagedPhoto);
        const std::size_t data = SessionImageDataStart(file);
        ASSERT_NE(data, std::string::npos);
        for (std::size_t k = 0; k < 16 && data + k < file.size(); ++k) file[data + k] ^= 0x5A;
        WriteAll(damagedPhoto, file);
    }
    // The files that do not open.
    const std::string missing = m_dir.File("gone.bmp");
    for (const char* folder : {"album.jpg", "folder.nvs", "params.prm"}) fs::create_directory(m_dir.File(folder));
    WriteAll(m_dir.File("empty.png"), {});
    ASSERT_EQ(::mkfifo(m_dir.File("pipe.bmp").c_str(), 0600), 0);
    CutFile(damagedPhoto, m_dir.File("cut.nvs"), 300);
    WriteText(m_dir.File("notes.nvs"), "These are notes, not a session.");
    const std::string jpeg = WritePhoto("whole.jpg", 64, 48);
    CutFile(jpeg, m_dir.File("cut.jpg"), 400);
    const std::string bmp = WritePhoto("whole.bmp", 40, 30);      // 24 bits: 120 bytes a row
    CutFile(bmp, m_dir.File("cut.bmp"), fs::file_size(bmp) - 200);
    const std::string tiff = WritePhoto("whole.tif", 40, 30);
    CutFile(tiff, m_dir.File("cut.tif"), fs::file_size(tiff) / 2);
    WriteText(m_dir.File("junk.prm"), "not a parameter file at all");

    const std::string invalid = "File Error: Invalid File Format or File Corruption!";
    const auto cannotOpen = [](const std::string& path, const std::string& why) {
        return "Cannot open " + path + ".\n\n" + why;
    };
    const std::string folderWhy = "The name is that of a folder, not a file.";
    const struct {
        const char* what;
        std::string path;
        std::string says;
        bool opens;        // a session of its own opens after all
    } rows[] = {
        {"missing file", missing, cannotOpen(missing, "The file does not exist."), false},
        {"folder named as an image", m_dir.File("album.jpg"), cannotOpen(m_dir.File("album.jpg"), folderWhy), false},
        {"folder named as a session", m_dir.File("folder.nvs"), cannotOpen(m_dir.File("folder.nvs"), folderWhy),
         false},
        {"parameter file that is a folder", m_dir.File("params.prm"),
         cannotOpen(m_dir.File("params.prm"), folderWhy), false},
        {"pipe named as an image", m_dir.File("pipe.bmp"),
         cannotOpen(m_dir.File("pipe.bmp"), "The name is not that of a file."), false},
        {"empty file", m_dir.File("empty.png"), invalid, false},
        {"truncated session", m_dir.File("cut.nvs"),
         cannotOpen(m_dir.File("cut.nvs"), "The session file ends too early: it was cut short, perhaps by a copy or a "
                                           "download that did not finish."),
         false},
        {"not a session file", m_dir.File("notes.nvs"), invalid, false},
        {"truncated JPEG", m_dir.File("cut.jpg"),
         "The image in \"" + m_dir.File("cut.jpg") +
             "\" cannot be read. The JPEG file ends before the end of its image data.",
         false},
        {"damaged BMP", m_dir.File("cut.bmp"),
         "The image in \"" + m_dir.File("cut.bmp") +
             "\" cannot be read. The BMP file is truncated: it holds 28 of the 30 rows its header declares.",
         false},
        {"damaged TIFF", m_dir.File("cut.tif"),
         "The image in \"" + m_dir.File("cut.tif") +
             "\" cannot be read. The TIFF file is truncated: the data of its first page lie beyond its end.",
         false},
        {"damaged parameter file", m_dir.File("junk.prm"), "ERROR: Importing Parameter Set Failed.", false},
        {"session whose photograph is damaged", damagedPhoto,
         "The photograph stored in the session file \"" + damagedPhoto +
             "\" cannot be read. The session opens without it, with its settings and parameters as they were "
             "saved.",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<std::string> recent = RecentPaths(*m_app);
        const std::size_t sessions = m_app->GetSessions().size();
        const int shown = boxes.Shown();
        boxes.texts.clear();

        m_app->OpenDocumentFile(row.path);
        Settle();

        EXPECT_EQ(boxes.Shown() - shown, 1);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{row.says});
        // The session the file was for keeps its photograph.
        EXPECT_EQ(doc->m_strImagePath, good);
        EXPECT_EQ(doc->m_strOriginalName, good);
        EXPECT_TRUE(doc->m_strParamPath.empty());
        if (!row.opens) {
            EXPECT_EQ(m_app->GetSessions().size(), sessions);
            EXPECT_EQ(RecentPaths(*m_app), recent);
        } else {
            ASSERT_EQ(m_app->GetSessions().size(), sessions + 1);
            CNVDoc* opened = m_app->GetActiveDocument();
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->GetPathName(), row.path);
            EXPECT_FALSE(opened->IsModified());
            EXPECT_EQ(m_app->RecentFiles().GetPath(0), row.path);
            // Back to the first session for the next row.
            m_app->CloseSession(opened);
            Settle();
            Frame().MDIActivate(m_app->GetFrameOf(doc));
            ASSERT_EQ(m_app->GetActiveDocument(), doc);
        }
    }
}

// The report of a session read from its file: "Image Path:" names the
// photograph as the user opened it, or the session file when the file
// stored no name; never the copy in the program's Temp folder.
TEST_F(AppTest, TheReportOfAReopenedSessionShowsThePhotographsOwnPath)
{
    ASSERT_TRUE(Start());
    CAppEnvironment& env = m_app->Env();
    env.m_bAlertSelectMachine = 0;
    env.m_bAlertDpiMismatch = 0;
    const std::string photo = WritePhoto("portrait.png", 40, 30);
    m_app->OpenDocumentFile(photo);
    Settle();
    CNVDoc* doc = m_app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(NvReportSnapshot(*doc, "").imagePath, photo);
    doc->m_bSaveImageWithSession = 1;
    const std::string session = m_dir.File("portrait.nvs");
    ASSERT_TRUE(doc->DoSave(session, true));
    m_app->CloseSession(doc);
    Settle();

    // The same session without the photograph's name (as another writer
    // may leave it): the name text emptied in place.
    const std::string nameless = m_dir.File("nameless.nvs");
    {
        std::vector<std::uint8_t> file = ReadAll(session);
        const std::string name = photo;
        ASSERT_LT(name.size(), 255u);
        std::vector<std::uint8_t> text{static_cast<std::uint8_t>(name.size())};
        text.insert(text.end(), name.begin(), name.end());
        const auto at = std::search(file.begin(), file.end(), text.begin(), text.end());
        ASSERT_NE(at, file.end());
        const auto erased = file.erase(at, at + static_cast<std::ptrdiff_t>(text.size()));
        file.insert(erased, std::uint8_t{0});
        WriteAll(nameless, file);
    }

    const struct {
        const char* what;
        std::string file;
        std::string originalPath;     // "Original Image Path:"
        std::string imagePath;        // "Image Path:"
    } cases[] = {
        {"name stored", session, photo, photo},
        {"no name stored", nameless, "", nameless},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.clear();
        m_app->OpenDocumentFile(c.file);
        Settle();
        CNVDoc* again = m_app->GetActiveDocument();
        ASSERT_NE(again, nullptr);
        ASSERT_EQ(again->GetPathName(), c.file);
        EXPECT_TRUE(m_messages.empty());
        ASSERT_FALSE(again->m_images[NV_IMAGE_ORIGINAL].IsEmpty());
        // The session shows the photograph restored into the Temp folder...
        ASSERT_EQ(again->m_strImagePath.rfind(env.m_strTempFolder, 0), 0u);
        // ...and the report names it as the user knows it.
        const CReportSnapshot s = NvReportSnapshot(*again, "");
        EXPECT_EQ(s.originalName, c.originalPath);
        EXPECT_EQ(s.imagePath, c.imagePath);
        CPrinterCaps caps;
        caps.m_nLogPixelsX = caps.m_nLogPixelsY = 300;
        caps.m_nPhysicalWidth = 2550;
        caps.m_nPhysicalHeight = 3300;
        caps.m_nHorzRes = 2450;
        caps.m_nVertRes = 3200;
        const CReportLayout report = NvLayoutReport(caps, s, std::tm{}, [](const std::string& text) {
            return CReportExtent{20 * static_cast<int>(text.size()), 40};
        });
        for (const CReportPage& page : report.pages)
            for (const ReportTextItem& item : page.items)
                EXPECT_EQ(item.text.find(env.m_strTempFolder), std::string::npos) << item.text;
        m_app->CloseSession(again);
        Settle();
    }
}
