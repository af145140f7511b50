// Photographs coming into the program's sessions: the names the file
// dispatcher and the Open dialogs take for each picture format, the
// question Exit asks about a session whose only change is a new photo
// (whichever way the photo came in), a parameter file that keeps the photo,
// the engraving time of an earlier photo, the first start's machine
// question, and the panes' reads of large photos in the progress dialog.
#include "AppFixture.h"

#include "CAppDialogs.h"
#include "CDlgWorkerWithProgress.h"
#include "CFormBuilder.h"
#include "CNVViewDlgInfo.h"
#include "CStringTable.h"
#include "NvAppStrings.h"
#include "NvCommandIds.h"
#include "NvCp1252.h"
#include "NvFileKinds.h"
#include "NvFormat.h"
#include "NvEventWait.h"
#include "NvModalAnswerer.h"
#include "NvReport.h"
#include "nvw32.h"

#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QProcessEnvironment>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

// Answers the file dialogs with a path as each one shows: the answer is
// queued from the dialog's show event and taken by the dialog's own loop.
class CFileDialogAnswer : public QObject {
public:
    explicit CFileDialogAnswer(std::string path) : m_path(QString::fromStdString(path))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~CFileDialogAnswer() override { QCoreApplication::instance()->removeEventFilter(this); }

    std::vector<std::string> titles;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* dialog = qobject_cast<QFileDialog*>(object);
        if (!dialog || event->type() != QEvent::Show) return false;
        titles.push_back(dialog->windowTitle().toStdString());
        const QString path = m_path;
        QMetaObject::invokeMethod(dialog, [dialog, path] {
            dialog->selectFile(path);
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(path);
            static_cast<QDialog*>(dialog)->accept();     // QFileDialog's own accept checks the folder first
        }, Qt::QueuedConnection);
        return false;
    }

private:
    QString m_path;
};

// The patterns of the first choice of a classic filter text.
QStringList FirstChoicePatterns(const std::string& filter)
{
    const QStringList choices = CAppDialogs::NameFilters(filter);
    if (choices.isEmpty()) return {};
    QString first = choices.front();
    const qsizetype open = first.lastIndexOf(u'(');
    first = first.mid(open + 1).chopped(1);
    return first.split(u' ', Qt::SkipEmptyParts);
}

}  // namespace

TEST_F(AppTest, EveryUsualNameOfAPictureFormatOpensAsAPhoto)
{
    ASSERT_TRUE(Start());
    const std::string images = CStringTable::App().Get(NvAppIds::ImageExtensions);
    const QStringList openImage = FirstChoicePatterns(CStringTable::App().Get(NvAppIds::OpenImageFilter));
    const QStringList openAny = FirstChoicePatterns(CStringTable::App().Get(NvAppIds::OpenSupportedFilter));
    struct Case {
        const char* name;
        const char* format;     // what the file holds
    };
    const Case cases[] = {
        {"photo.jpeg", "JPEG"}, {"PHOTO.JPEG", "JPEG"}, {"photo.jpe", "JPEG"}, {"Photo.Jpe", "JPEG"},
        {"photo.jpg", "JPEG"},  {"PHOTO.JPG", "JPEG"},  {"scan.tif", "TIFF"},  {"scan.tiff", "TIFF"},
        {"SCAN.TIFF", "TIFF"},  {"shot.png", "PNG"},    {"SHOT.BMP", "BMP"},
    };
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NvClassifyFile(NvFileNameExtension(c.name), images, "prm;nvp"), NvFileKind::Image);
        // Both Open dialogs list it under their first choice.
        EXPECT_TRUE(QDir::match(openImage, QString::fromLatin1(c.name))) << openImage.join(u' ').toStdString();
        EXPECT_TRUE(QDir::match(openAny, QString::fromLatin1(c.name))) << openAny.join(u' ').toStdString();

        // The dispatcher opens it into the session, at its size.
        QImage picture(90 + opened, 60, QImage::Format_RGB888);
        picture.fill(qRgb(40 * (opened % 6), 120, 200));
        const std::string path = m_dir.File(std::to_string(opened) + "/" + c.name);
        std::filesystem::create_directories(m_dir.File(std::to_string(opened)));
        ASSERT_TRUE(picture.save(QString::fromStdString(path), c.format));
        m_messages.clear();
        m_app->OpenDocumentFile(path);
        CNVDoc* doc = m_app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(m_messages.empty()) << m_messages.front();
        EXPECT_EQ(doc->m_strImagePath, path);
        EXPECT_EQ(doc->m_nWidth, 90 + opened);
        ++opened;
    }
    // Still one session: every photo went into it.
    EXPECT_EQ(m_app->GetSessions().size(), 1u);
}

namespace {

enum class PhotoWay { None, OpenImage, CommandLine, SecondStart, Drop, RecentList };

}  // namespace

// Exit asks about every session whose only change is a photo, whichever
// way the photo came in; Cancel keeps the program and its sessions.
TEST_F(AppTest, ExitAsksAboutASessionWhoseOnlyChangeIsANewPhoto)
{
    const struct {
        const char* what;
        PhotoWay way;
    } cases[] = {
        {"no photo", PhotoWay::None},
        {"Open Image", PhotoWay::OpenImage},
        {"the command line", PhotoWay::CommandLine},
        {"a second start hands it over", PhotoWay::SecondStart},
        {"dropped on the main window", PhotoWay::Drop},
        {"the recent-file list", PhotoWay::RecentList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string photo = WritePhoto(std::string("photo ") + std::to_string(static_cast<int>(c.way)) + ".png");
        ASSERT_TRUE(Start(c.way == PhotoWay::CommandLine ? std::vector<std::string>{photo} : std::vector<std::string>{}));
        switch (c.way) {
        case PhotoWay::None:
        case PhotoWay::CommandLine:
            break;
        case PhotoWay::OpenImage: {
            CFileDialogAnswer answer(photo);
            EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::OpenImage));
            EXPECT_EQ(answer.titles, std::vector<std::string>{"Open Image From File"});
            break;
        }
        case PhotoWay::SecondStart: {
            QProcess second;
            second.setProcessEnvironment(SecondCopyEnvironment());
            // The handed files are opened by a queued call before the
            // program comes forward; the loop ends once both the second
            // copy has ended and the request has been served.
            QEventLoop loop;
            bool served = false, ended = false;
            const W32FrontHandler previous = W32_SetBringToFrontHandler([&] {
                QMetaObject::invokeMethod(&loop, [&] {
                    served = true;
                    if (ended) loop.quit();
                }, Qt::QueuedConnection);
            });
            QObject::connect(&second, &QProcess::finished, &loop, [&] {
                ended = true;
                if (served) loop.quit();
            });
            QObject::connect(&second, &QProcess::errorOccurred, &loop, [&] { loop.quit(); });
            second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/norvalith"),
                         {QString::fromStdString(photo)});
            loop.exec();
            W32_SetBringToFrontHandler(previous);
            ASSERT_TRUE(served && ended) << second.errorString().toStdString();
            EXPECT_EQ(second.exitCode(), 0);
            break;
        }
        case PhotoWay::Drop: {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(QString::fromStdString(photo))});
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&Frame(), &enter);
            EXPECT_TRUE(enter.isAccepted());
            QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&Frame(), &drop);
            EXPECT_TRUE(drop.isAccepted());
            QCoreApplication::sendPostedEvents();          // the drop opens its files once it has ended
            break;
        }
        case PhotoWay::RecentList:
            m_app->RecentFiles().Add(photo);
            EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::RecentFileFirst));
            break;
        }
        const std::vector<CNVDoc*> sessions = m_app->GetSessions();
        CNVDoc* withPhoto = nullptr;
        for (CNVDoc* doc : sessions)
            if (doc->m_strImagePath == photo) withPhoto = doc;
        ASSERT_EQ(withPhoto != nullptr, c.way != PhotoWay::None);
        const std::string title = withPhoto ? withPhoto->GetTitle() : std::string();

        // Exit: one question, about the session with the photo; Cancel
        // keeps the program and that session.
        std::vector<std::string> questions;
        const NvMessageBoxHandler fixture = NvSetMessageBoxHandler(
            [&questions](const std::string& text, const std::string&, unsigned type) {
                questions.push_back(text);
                return (type & NvMb::ButtonsMask) == NvMb::YesNoCancel ? IDCANCEL : NvMessageBoxDefaultAnswer(type);
            });
        EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::AppExit));
        NvSetMessageBoxHandler(fixture);
        if (c.way == PhotoWay::None) {
            EXPECT_TRUE(questions.empty());
            EXPECT_FALSE(Frame().isVisible());
            continue;
        }
        EXPECT_EQ(questions, std::vector<std::string>{"Save changes to " + title + "?"});
        EXPECT_TRUE(Frame().isVisible());
        // Cancel keeps every session open.
        const std::vector<CNVDoc*> left = m_app->GetSessions();
        EXPECT_EQ(left, sessions);
        if (std::find(left.begin(), left.end(), withPhoto) == left.end()) {
            ADD_FAILURE() << "the session with the photo was closed";
            continue;
        }
        EXPECT_EQ(withPhoto->m_strImagePath, photo);
    }
}

// Exit asks every session with unsaved work before it closes any: a Cancel
// to the last question keeps every session open, the one answered No
// included, and the next Exit asks about that one again.
// A file dropped on the main window is only read: the drop is answered as
// a copy whatever the source proposes (a file manager told "move" may
// delete the original), through entering, moving and dropping; a source
// that offers no copy gets no drop.
TEST_F(AppTest, ADroppedFileIsAnsweredAsACopy)
{
    ASSERT_TRUE(Start());
    m_app->Env().m_bAlertDpiMismatch = 0;
    const std::string photo = WritePhoto("dropped.png");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(photo))});
    struct Case {
        const char* name;
        Qt::DropActions offered;
        Qt::KeyboardModifiers keys;     // Shift proposes a move
        bool taken;
    } cases[] = {
        {"move proposed", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true},
        {"only move offered", Qt::MoveAction, Qt::NoModifier, false},
        {"copy proposed", Qt::CopyAction | Qt::MoveAction, Qt::NoModifier, true},
        {"link proposed", Qt::CopyAction | Qt::LinkAction, Qt::AltModifier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDragEnterEvent enter(QPoint(20, 20), c.offered, &data, Qt::LeftButton, c.keys);
        QDragMoveEvent move(QPoint(30, 30), c.offered, &data, Qt::LeftButton, c.keys);
        QDropEvent drop(QPointF(30, 30), c.offered, &data, Qt::LeftButton, c.keys);
        if (c.keys == Qt::ShiftModifier || !(c.offered & Qt::CopyAction)) {
            ASSERT_EQ(drop.proposedAction(), Qt::MoveAction);
        }
        for (QDropEvent* e : std::initializer_list<QDropEvent*>{&enter, &move, &drop}) {
            QCoreApplication::sendEvent(&Frame(), e);
            EXPECT_EQ(e->isAccepted(), c.taken) << e->type();
            if (c.taken) {
                EXPECT_EQ(e->dropAction(), Qt::CopyAction) << e->type();
            }
        }
        // The drop opens its files once it has ended.
        QCoreApplication::sendPostedEvents();
        Settle();
        CNVDoc* doc = m_app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->m_strImagePath == photo, c.taken);
        doc->m_strImagePath.clear();
    }
    EXPECT_TRUE(std::filesystem::exists(photo));
}

TEST_F(AppTest, ACancelledExitKeepsEverySessionOpenAndAsksAgain)
{
    ASSERT_TRUE(Start());
    m_app->Env().m_bAlertSelectMachine = 0;
    const std::string first = WritePhoto("first.png"), second = WritePhoto("second.png");
    ASSERT_NE(m_app->OpenDocumentFile(first), nullptr);
    ASSERT_NE(m_app->NewSession(), nullptr);
    ASSERT_NE(m_app->OpenDocumentFile(second), nullptr);
    const std::vector<CNVDoc*> sessions = m_app->GetSessions();
    ASSERT_EQ(sessions.size(), 2u);
    std::vector<std::string> photos;
    for (CNVDoc* doc : sessions) photos.push_back(doc->m_strImagePath);
    std::sort(photos.begin(), photos.end());
    ASSERT_EQ(photos, (std::vector<std::string>{first, second}));

    const auto exitAnswering = [&](std::vector<int> answers) {
        std::vector<std::string> questions;
        const NvMessageBoxHandler fixture = NvSetMessageBoxHandler(
            [&](const std::string& text, const std::string&, unsigned type) {
                if ((type & NvMb::ButtonsMask) != NvMb::YesNoCancel) return NvMessageBoxDefaultAnswer(type);
                questions.push_back(text);
                const int answer = answers.empty() ? IDCANCEL : answers.front();
                if (!answers.empty()) answers.erase(answers.begin());
                return answer;
            });
        Frame().ExecuteCommand(NvCmd::AppExit);
        NvSetMessageBoxHandler(fixture);
        return questions;
    };
    const std::vector<std::string> asked = exitAnswering({IDNO, IDCANCEL});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(Frame().isVisible());
    ASSERT_EQ(m_app->GetSessions(), sessions);
    for (CNVDoc* doc : sessions) EXPECT_FALSE(doc->m_strImagePath.empty());

    const std::vector<std::string> again = exitAnswering({IDCANCEL});
    EXPECT_EQ(again, std::vector<std::string>{asked.front()});
    EXPECT_EQ(m_app->GetSessions(), sessions);
}

// A parameter file opened into a session that shows a photo keeps the
// photo: the information panel still names it and the next save with "Save
// Image with this Session" writes it into the session file.
TEST_F(AppTest, AParameterFileKeepsTheSessionsPhoto)
{
    const std::string photo = WritePhoto("kept.png", 200, 120);
    ASSERT_TRUE(Start());
    m_app->Env().m_bAlertSelectMachine = 0;
    m_app->OpenDocumentFile(photo);
    CNVDoc* doc = m_app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_strImagePath, photo);
    CParameterSet set = doc->m_params;
    set.m_nThreshold = 99;
    const std::string nvp = m_dir.File("set.nvp");
    ASSERT_TRUE(set.ExportFile(nvp));

    m_app->OpenDocumentFile(nvp);
    ASSERT_EQ(m_app->GetActiveDocument(), doc);
    EXPECT_EQ(doc->m_params.m_nThreshold, 99);
    EXPECT_EQ(doc->m_bImported, 1);
    EXPECT_EQ(doc->m_strImagePath, photo);
    EXPECT_EQ(doc->m_strOriginalName, photo);
    EXPECT_EQ(doc->m_nWidth, 200);
    doc->OnImageInfo();
    auto* info = m_app->GetFrameOf(doc)->findChild<CNVViewDlgInfo*>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(CFormBuilder::GetItemText(info->GetDlgItem(1027)), photo);

    // Saved with the photo, the session file brings the photo back.
    doc->m_bSaveImageWithSession = 1;
    const std::string session = m_dir.File("kept.nvs");
    ASSERT_TRUE(doc->OnSaveDocument(session));
    m_app->OpenDocumentFile(session);
    CNVDoc* again = m_app->GetActiveDocument();
    ASSERT_NE(again, doc);
    EXPECT_EQ(again->m_strOriginalName, photo);
    ASSERT_FALSE(again->m_strImagePath.empty());
    EXPECT_EQ(again->m_nWidth, 200);
    EXPECT_FALSE(again->m_images[NV_IMAGE_GRAY].IsEmpty());
    EXPECT_EQ(again->m_params.m_nThreshold, 99);
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

namespace {

// The texts of the report page laid out for the session on a 300 dpi
// Letter sheet.
std::vector<std::string> ReportTexts(const CNVDoc& doc)
{
    CPrinterCaps caps;
    caps.m_nLogPixelsX = caps.m_nLogPixelsY = 300;
    caps.m_nPhysicalWidth = 2550;
    caps.m_nPhysicalHeight = 3300;
    caps.m_nPhysicalOffsetX = caps.m_nPhysicalOffsetY = 50;
    caps.m_nHorzRes = 2450;
    caps.m_nVertRes = 3200;
    const CReportLayout layout = NvLayoutReport(caps, NvReportSnapshot(doc, "3.0"), std::tm{}, [](const std::string& t) {
        return CReportExtent{40 * static_cast<int>(t.size()), 40};
    });
    std::vector<std::string> texts;
    for (const CReportPage& page : layout.pages)
        for (const ReportTextItem& item : page.items) texts.push_back(item.text);
    return texts;
}

int CountOf(const std::vector<std::string>& texts, const std::string& text)
{
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

}  // namespace

// After a Final Process a new photo in the same session has no engraving
// time until one is computed for it: the report says "not computed", not
// the earlier photo's time.
TEST_F(AppTest, TheReportNeverShowsAnEarlierPhotosEngravingTime)
{
    ASSERT_TRUE(Start());
    CAppEnvironment& env = m_app->Env();
    env.m_bAlertDpiMismatch = 0;
    m_app->OpenDocumentFile(WritePhoto("large.png", 600, 400));
    CNVDoc* doc = m_app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FinalProcess));
    ASSERT_EQ(doc->m_bFinalDone, 1);
    ASSERT_TRUE(doc->m_bTimeEstimated);
    const std::string horz = NvFormat("%d min %1.1f sec", doc->m_nHorzMinutes, doc->m_dHorzSeconds);
    EXPECT_EQ(CountOf(ReportTexts(*doc), horz), 1);
    EXPECT_EQ(CountOf(ReportTexts(*doc), "not computed"), 0);

    m_app->OpenDocumentFile(WritePhoto("small.png", 64, 64));
    ASSERT_EQ(m_app->GetActiveDocument(), doc);
    ASSERT_EQ(doc->m_nWidth, 64);
    const std::vector<std::string> texts = ReportTexts(*doc);
    EXPECT_EQ(CountOf(texts, horz), 0);
    EXPECT_EQ(CountOf(texts, "not computed"), 2);        // Horz Time and Vert Time

    // Computed for the new photo.
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FinalProcess));
    ASSERT_TRUE(doc->m_bTimeEstimated);
    EXPECT_EQ(CountOf(ReportTexts(*doc), "not computed"), 0);
    EXPECT_EQ(CountOf(ReportTexts(*doc), NvFormat("%d min %1.1f sec", doc->m_nVertMinutes, doc->m_dVertSeconds)), 1);
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// The first start on a machine: no settings at all counts as a first run as
// much as the installer's "firstrun" value. The machine question comes
// before the window shows and opens on a real model with its values.
TEST_F(AppTest, AStartWithoutSettingsAsksForTheMachineOnARealModel)
{
    const std::string settings = CProfile::GetFilePath();
    ASSERT_FALSE(std::filesystem::exists(settings));
    ASSERT_TRUE(Start());
    EXPECT_EQ(Stubs().machineCalls, 1);
    EXPECT_FALSE(Stubs().mainWindowVisibleAtMachine);
    EXPECT_FALSE(Stubs().machineGivenMake.empty());
    EXPECT_FALSE(Stubs().machineGivenModel.empty());
    EXPECT_GT(Stubs().machineGivenPower, 0.0f);
    EXPECT_GT(Stubs().machineGivenSpeed, 0.0f);
    EXPECT_GT(Stubs().machineGivenDpi, 0);
    // The model the question opened on is the one the program starts with.
    const CMachine& machine = m_app->Env().m_machine;
    EXPECT_EQ(machine.m_strModel, Stubs().machineGivenModel);
    EXPECT_EQ(CProfile::GetString("Settings", "MachineModel"), Cp1252ToUtf8(machine.m_strModel));
    Quit();

    // The next start has settings: no question.
    ASSERT_TRUE(Start());
    EXPECT_EQ(Stubs().machineCalls, 1);
    Quit();

    // Settings of any kind (here only the recent files) are no first run.
    std::filesystem::remove(settings);
    ASSERT_TRUE(CProfile::WriteString("Recent File List", "File1", "/photos/a.png"));
    ASSERT_TRUE(Start());
    EXPECT_EQ(Stubs().machineCalls, 1);
}

namespace {

// The titles of the job progress dialogs as each one shows, how many were
// open at once at most, and what to do when the first one shows.
class CProgressDialogsSeen : public QObject {
public:
    CProgressDialogsSeen() { QCoreApplication::instance()->installEventFilter(this); }
    ~CProgressDialogsSeen() override { QCoreApplication::instance()->removeEventFilter(this); }
    std::vector<std::string> titles;
    // The message line as each dialog showed, "" for none.
    std::vector<std::string> messages;
    int open = 0;
    int mostOpen = 0;
    std::function<void()> onFirstShow;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* dialog = qobject_cast<CDlgWorkerWithProgress*>(object);
        if (!dialog || (event->type() != QEvent::Show && event->type() != QEvent::Hide)) return false;
        if (event->type() == QEvent::Hide) {
            --open;
            return false;
        }
        titles.push_back(dialog->windowTitle().toStdString());
        const auto* line = dialog->findChild<QLabel*>(QStringLiteral("nvJobMessage"));
        messages.push_back(line && line->isVisible() ? line->text().toStdString() : std::string());
        mostOpen = std::max(mostOpen, ++open);
        if (titles.size() == 1 && onFirstShow) onFirstShow();
        return false;
    }
};

// The session window with a refit its opening set going done.
C3WaySplitterFrame* SettledSessionWindow(CMainFrame& frame)
{
    C3WaySplitterFrame* window = frame.MDIGetActive();
    if (window && window->IsRefitPending())
        nvtest::WaitForSignal(window, &C3WaySplitterFrame::refitted, [window] { return !window->IsRefitPending(); });
    return window;
}

}  // namespace

// A photograph is read on a worker in the "Loading Image..." progress
// dialog, modal over the main window: the window handles its events
// meanwhile (the dialog's own loop runs), and the session takes the photo
// only once it has been read. Cancel there, confirmed, leaves the session as
// it was, with nothing reported; opened again, the photo comes in.
TEST_F(AppTest, APhotoIsReadOnAWorkerInItsProgressDialogWhichCanCancelIt)
{
    ASSERT_TRUE(Start());
    m_app->Env().m_bAlertDpiMismatch = 0;
    const std::string first = WritePhoto("first.png", 320, 200);
    const std::string large = WritePhoto("large.png", 3000, 2000);
    m_app->OpenDocumentFile(first);
    CNVDoc* doc = m_app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_nWidth, 320);

    struct {
        bool shown = false;
        std::string title, message;
        QWidget* owner = nullptr;
        int widthMeanwhile = 0;
    } seen;
    std::vector<std::string> asked;
    CScopedMessageBoxHandler answers([&](const std::string& text, const std::string&, unsigned type) {
        asked.push_back(text);
        return (type & NvMb::ButtonsMask) == NvMb::YesNo ? IDYES : NvMessageBoxDefaultAnswer(type);
    });
    {
        nvtest::CModalAnswerer cancel([&](QWidget* dialog) {
            auto* progress = qobject_cast<CDlgWorkerWithProgress*>(dialog);
            if (!progress || seen.shown) return;
            seen.shown = true;
            seen.title = progress->windowTitle().toStdString();
            if (auto* line = progress->findChild<QLabel*>(QStringLiteral("nvJobMessage")); line && line->isVisible())
                seen.message = line->text().toStdString();
            seen.owner = progress->parentWidget();
            seen.widthMeanwhile = doc->m_nWidth;
            if (auto* button = progress->GetDlgItemAs<QPushButton>(IDCANCEL)) button->click();
        });
        m_app->OpenDocumentFile(large);
    }
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, "Loading Image...");
    EXPECT_EQ(seen.message, "Loading Image....Please Wait");
    EXPECT_EQ(seen.owner, &Frame());
    EXPECT_EQ(seen.widthMeanwhile, 320);
    EXPECT_EQ(asked, std::vector<std::string>{"Are you sure you would want to ABORT this job?"});
    EXPECT_EQ(m_app->GetActiveDocument(), doc);
    EXPECT_EQ(doc->m_nWidth, 320);
    EXPECT_EQ(doc->m_nOrigWidth, 320);
    EXPECT_EQ(doc->m_strImagePath, first);
    EXPECT_EQ(doc->m_strOriginalName, first);
    EXPECT_EQ(doc->m_images[NV_IMAGE_ORIGINAL].Width(), doc->m_panes.m_rcFit[0].right - doc->m_panes.m_rcFit[0].left);

    asked.clear();
    m_app->OpenDocumentFile(large);
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_EQ(doc->m_nWidth, 3000);
    EXPECT_EQ(doc->m_strImagePath, large);
}

// The panes' images of a large photo are read on a worker in the progress
// dialog, so the window keeps answering; they are the same as read on the
// spot.
TEST_F(AppTest, LargeReadsIntoThePanesRunInTheProgressDialog)
{
    ASSERT_TRUE(Start());
    m_app->Env().m_bAlertDpiMismatch = 0;
    m_app->OpenDocumentFile(WritePhoto("photo.png", 320, 200));
    CNVDoc* doc = m_app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FinalProcess));
    const std::vector<std::uint8_t> simulated(doc->m_images[NV_IMAGE_SIMULATED].m_pBits,
                                              doc->m_images[NV_IMAGE_SIMULATED].m_pBits +
                                                  doc->m_images[NV_IMAGE_SIMULATED].ImageBytes());
    ASSERT_FALSE(simulated.empty());

    ASSERT_NE(SettledSessionWindow(Frame()), nullptr);

    doc->m_nLoadInBackgroundPixels = 0;        // every read counts as large
    CProgressDialogsSeen seen;
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::ZoomToFit));
    EXPECT_EQ(seen.titles, std::vector<std::string>{"Loading Image..."});
    const CDibImage& again = doc->m_images[NV_IMAGE_SIMULATED];
    ASSERT_EQ(again.ImageBytes(), simulated.size());
    EXPECT_EQ(0, std::memcmp(again.m_pBits, simulated.data(), simulated.size()));
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// Every progress dialog of a Final Process says what it does from the
// moment it shows: the run's own, "Processing Image...", as much as the
// reads of its results into the panes after it.
TEST_F(AppTest, EveryProgressDialogOfAFinalProcessShowsItsMessageFromTheStart)
{
    ASSERT_TRUE(Start());
    m_app->Env().m_bAlertDpiMismatch = 0;
    m_app->OpenDocumentFile(WritePhoto("photo.png", 320, 200));
    CNVDoc* doc = m_app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(SettledSessionWindow(Frame()), nullptr);

    doc->m_nLoadInBackgroundPixels = 0;        // the reads into the panes show their dialog too
    CProgressDialogsSeen seen;
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FinalProcess));
    ASSERT_EQ(doc->m_bFinalDone, 1);
    ASSERT_GE(seen.titles.size(), 2u);
    EXPECT_EQ(seen.titles[0], "Processing Image...");
    EXPECT_EQ(seen.messages[0], "Processing....Please Wait");
    for (std::size_t i = 1; i < seen.titles.size(); ++i) {
        EXPECT_EQ(seen.titles[i], "Loading Image...");
        EXPECT_EQ(seen.messages[i], "Loading Image....Please Wait");
    }
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

// A resize that ends while the panes are read refits once the read is over,
// not inside it (the first read's older region would replace the refit's).
TEST_F(AppTest, ARefitDuringAPaneReadWaitsForTheReadsEnd)
{
    ASSERT_TRUE(Start());
    m_app->Env().m_bAlertDpiMismatch = 0;
    m_app->OpenDocumentFile(WritePhoto("photo.png", 320, 200));
    CNVDoc* doc = m_app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    C3WaySplitterFrame* window = SettledSessionWindow(Frame());
    ASSERT_NE(window, nullptr);
    const int refits = window->GetRefitCount();

    doc->m_nLoadInBackgroundPixels = 0;
    CProgressDialogsSeen seen;
    bool deferred = false;
    seen.onFirstShow = [&] {
        // The user ends a resize of the session window now.
        QWidget* client = window->GetClient();
        client->resize(client->width() - 40, client->height() - 30);
        window->OnExitSizeMove();
        deferred = window->GetRefitCount() == refits && window->IsRefitPending();
    };
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::ZoomToFit));
    EXPECT_TRUE(deferred);
    ASSERT_TRUE(nvtest::WaitForSignal(window, &C3WaySplitterFrame::refitted,
                                      [&] { return window->GetRefitCount() > refits; }));
    EXPECT_EQ(window->GetRefitCount(), refits + 1);
    EXPECT_EQ(seen.titles, (std::vector<std::string>{"Loading Image...", "Loading Image..."}));
    EXPECT_EQ(seen.mostOpen, 1);
    // The pane shows the image fitted to its new size.
    const CNvRect& pane = doc->m_panes.m_rcPane[0];
    const CDibImage& original = doc->m_images[NV_IMAGE_ORIGINAL];
    EXPECT_TRUE(original.Width() == pane.right - pane.left || original.Height() == pane.bottom - pane.top)
        << original.Width() << " x " << original.Height() << " in " << pane.right - pane.left << " x "
        << pane.bottom - pane.top;
}
