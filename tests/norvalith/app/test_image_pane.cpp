// The image panes: mouse gestures and their zooms read back from the
// status bar, the modes and their cursors, the track rectangle, the pane's
// picture with and without an image, and printing and the print preview of
// the report with the pane drawing its image again afterwards.
#include "CAppEnvironment.h"
#include "CMainFrameUi.h"
#include "CMyPreviewView.h"
#include "CNVDoc.h"
#include "CAppResources.h"
#include "CNVViewBitmap.h"
#include "CPrintHost.h"
#include "CProfile.h"
#include "CScreenInfo.h"
#include "CSessionDialogsUi.h"
#include "NvMessageBox.h"
#include "NvSessionViews.h"
#include "NvTestSupport.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

namespace {

class CStatusFrame : public CMainFrameUi {
public:
    void SetStatusPaneText(int pane, const std::string& text) override { status[pane] = text; }
    void SetMainWindowPreviewState(bool inPreview) override { previewStates.push_back(inPreview); }
    std::map<int, std::string> status;
    std::vector<bool> previewStates;
};

// The program's printer, and the preview shown over the panes' host.
class CTestPrintHost : public CPrintHost {
public:
    QPrinter& GetPrinter() override { return printer; }
    void ShowPreviewPage(QWidget* page) override
    {
        ++shown;
        if (!host) return;
        page->setParent(host);
        page->setGeometry(host->rect());
        page->show();
    }
    QPrinter printer{QPrinter::HighResolution};
    QWidget* host = nullptr;
    int shown = 0;
};

class CCommentsDialogs : public CSessionDialogsUi {
public:
    bool EditComments(std::string& comments) override
    {
        ++edits;
        comments = "Edited in the preview.";
        return true;
    }
    int edits = 0;
};

// Two panes of a session side by side, the first 600 x 400, on a
// 3000 x 2000 image fitted into it (scale 0.2).
class ImagePane : public ::testing::Test {
protected:
    ImagePane()
    {
        std::filesystem::create_directories(m_dir.File("program"));
        m_env.Init(m_dir.File("program/"), CScreenInfo(), m_dir.File("user"));
        m_doc = std::make_unique<CNVDoc>(m_env, CNVDocWindows{nullptr, &m_frame, &m_dialogs, nullptr});
        m_host = std::make_unique<QWidget>();
        m_host->resize(900, 400);
        m_print.host = m_host.get();
        m_pane[0] = static_cast<CNVViewBitmap*>(NvCreateImagePane(*m_doc, m_print, m_host.get()));
        m_pane[1] = static_cast<CNVViewBitmap*>(NvCreateImagePane(*m_doc, m_print, m_host.get()));
        m_pane[0]->setGeometry(0, 0, 600, 400);
        m_pane[1]->setGeometry(600, 0, 300, 400);
        for (CNVViewBitmap* pane : m_pane) pane->OnInitialUpdate();
    }
    ~ImagePane() override
    {
        CNVViewBitmap::SetPrinterSetup({});
        m_host.reset();
    }

    void LoadImage(std::uint8_t grey = 0)
    {
        m_doc->m_nWidth = 3000;
        m_doc->m_nHeight = 2000;
        BmpInfoHeader info;
        info.width = 600;
        info.height = 400;
        info.bitCount = 32;
        std::vector<std::uint8_t> bits(600u * 400u * 4u, grey);
        ASSERT_TRUE(m_doc->m_images[NV_IMAGE_ORIGINAL].Create(info, nullptr, bits.data()));
        m_doc->m_panes.m_pPaneImage[0] = &m_doc->m_images[NV_IMAGE_ORIGINAL];
        m_doc->FitImageToPane(0, false);
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton,
               Qt::MouseButtons buttons = Qt::NoButton, CNVViewBitmap* pane = nullptr)
    {
        QWidget* target = pane ? pane : m_pane[0];
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void Move(QPoint at, Qt::MouseButtons buttons = Qt::NoButton) { Mouse(QEvent::MouseMove, at, Qt::NoButton, buttons); }
    void Press(QPoint at, Qt::MouseButton b = Qt::LeftButton) { Mouse(QEvent::MouseButtonPress, at, b, b); }
    void Release(QPoint at, Qt::MouseButton b = Qt::LeftButton) { Mouse(QEvent::MouseButtonRelease, at, b); }
    void Key(QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent event(type, key, mods);
        QApplication::sendEvent(m_pane[0], &event);
    }

    // The scale and the image point at the pane's centre, from the status
    // text "(x, y) - Scale: s" after a move to the centre.
    std::string Status() const
    {
        const auto it = m_frame.status.find(4);
        return it == m_frame.status.end() ? std::string() : it->second;
    }
    std::string CentreStatus()
    {
        Move({300, 200});
        return Status();
    }

    CTempDir m_dir;
    CProfile::CScopedFile m_settings{m_dir.File("Norvalith.ini")};
    CAppEnvironment m_env;
    CStatusFrame m_frame;
    CTestPrintHost m_print;
    CCommentsDialogs m_dialogs;
    std::unique_ptr<CNVDoc> m_doc;
    std::unique_ptr<QWidget> m_host;
    CNVViewBitmap* m_pane[2] = {};
};

}  // namespace

TEST_F(ImagePane, PanesJoinTheSessionAndStoreTheirRectangles)
{
    EXPECT_EQ(m_doc->m_panes.m_pPaneView[0], m_pane[0]);
    EXPECT_EQ(m_doc->m_panes.m_pPaneView[1], m_pane[1]);
    EXPECT_EQ(m_doc->m_panes.m_rcPane[0], (CNvRect{0, 0, 600, 400}));
    EXPECT_EQ(m_doc->m_panes.m_rcPane[1], (CNvRect{0, 0, 300, 400}));
    EXPECT_EQ(m_pane[0]->GetMouseMode(), CNVViewBitmap::ModeZoomIn);

    // A move without a button stores the cursor and shows it.
    LoadImage();
    Move({100, 50});
    EXPECT_EQ(m_doc->m_panes.m_ptCursor, (CNvPoint{100, 50}));
    EXPECT_EQ(Status(), "(500, 250) - Scale: 0.200");
}

TEST_F(ImagePane, GesturesGiveTheirScalesAndCentres)
{
    enum Gesture { Click, AltClick, RightClick, SpaceClick, SpaceDrag, Rectangle, AltMidDrag };
    const struct {
        const char* what;
        Gesture gesture;
        QPoint at, to;
        bool zoomFirst;            // zoom in at the centre before the gesture
        std::string status;        // at the pane's centre afterwards
    } cases[] = {
        {"click: zoom in around the point", Click, {300, 200}, {}, false, "(1500, 1000) - Scale: 1.500"},
        {"click off centre: centred on the point", Click, {350, 220}, {}, false, "(1750, 1100) - Scale: 1.500"},
        {"Alt+click: zoom out", AltClick, {300, 200}, {}, true, "(1500, 1000) - Scale: 1.127"},
        {"right click: zoom out", RightClick, {300, 200}, {}, true, "(1500, 1000) - Scale: 1.127"},
        {"Space+click: re-centre, same zoom", SpaceClick, {400, 250}, {}, true, "(1833, 1167) - Scale: 1.500"},
        {"Space+drag: no scrolling, re-centre at the release", SpaceDrag, {300, 200}, {400, 250}, true,
         "(1833, 1167) - Scale: 1.500"},
        {"a rectangle: zoom to it", Rectangle, {150, 100}, {450, 300}, false, "(1500, 1000) - Scale: 3.000"},
        {"Alt mid-drag freezes the rectangle, the release zooms to it", AltMidDrag, {150, 100}, {450, 300}, false,
         "(1500, 1000) - Scale: 3.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoadImage();
        if (c.zoomFirst) {
            Move({300, 200});
            Press({300, 200});
            Release({300, 200});
        }
        switch (c.gesture) {
        case Click:
            Move(c.at);
            Press(c.at);
            Release(c.at);
            break;
        case AltClick:
            Key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
            EXPECT_EQ(m_pane[0]->GetMouseMode(), CNVViewBitmap::ModeZoomOut);
            Move(c.at);
            Press(c.at);
            Release(c.at);
            Key(QEvent::KeyRelease, Qt::Key_Alt);
            break;
        case RightClick:
            Move(c.at);
            Press(c.at, Qt::RightButton);
            EXPECT_EQ(m_pane[0]->GetMouseMode(), CNVViewBitmap::ModeZoomOut);
            Release(c.at, Qt::RightButton);
            EXPECT_EQ(m_pane[0]->GetMouseMode(), CNVViewBitmap::ModeZoomIn);
            break;
        case SpaceClick:
            Key(QEvent::KeyPress, Qt::Key_Space);
            EXPECT_EQ(m_pane[0]->GetMouseMode(), CNVViewBitmap::ModePan);
            Move(c.at);
            Press(c.at);
            Release(c.at);
            Key(QEvent::KeyRelease, Qt::Key_Space);
            break;
        case SpaceDrag:
            Key(QEvent::KeyPress, Qt::Key_Space);
            Move(c.at);
            Press(c.at);
            Move(c.to, Qt::LeftButton);
            EXPECT_EQ(m_pane[0]->GetScrollPosition(), QPoint(0, 0));
            EXPECT_FALSE(m_pane[0]->IsTrackRectShown());
            Release(c.to);
            Key(QEvent::KeyRelease, Qt::Key_Space);
            break;
        case Rectangle:
            Move(c.at);
            Press(c.at);
            Move({300, 200}, Qt::LeftButton);
            Move(c.to, Qt::LeftButton);
            EXPECT_TRUE(m_pane[0]->IsTrackRectShown());
            EXPECT_EQ(m_pane[0]->GetDragRect(), (CNvRect{150, 100, 450, 300}));
            Release(c.to);
            EXPECT_FALSE(m_pane[0]->IsTrackRectShown());
            break;
        case AltMidDrag:
            Move(c.at);
            Press(c.at);
            Move(c.to, Qt::LeftButton);
            Key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
            Move({500, 380}, Qt::LeftButton);
            EXPECT_EQ(m_pane[0]->GetDragRect(), (CNvRect{150, 100, 450, 300}));
            EXPECT_TRUE(m_pane[0]->IsTrackRectShown());
            Release({500, 380});
            Key(QEvent::KeyRelease, Qt::Key_Alt);
            break;
        }
        EXPECT_EQ(CentreStatus(), c.status);
        EXPECT_EQ(m_pane[0]->GetMouseMode(), CNVViewBitmap::ModeZoomIn);
    }
}

TEST_F(ImagePane, PanDragScrollsOnlyInsideTheScrollArea)
{
    // A pane smaller than the 100 x 100 scroll area scrolls while it stays
    // strictly inside the range; each axis on its own.
    m_pane[0]->setGeometry(0, 0, 60, 80);
    m_pane[0]->OnUpdate(nullptr, 0, nullptr);
    Key(QEvent::KeyPress, Qt::Key_Space);
    Press({30, 30});
    Move({20, 25}, Qt::LeftButton);        // candidate (10, 5): inside both ranges (0, 40) and (0, 20)
    EXPECT_EQ(m_pane[0]->GetScrollPosition(), QPoint(10, 5));
    Move({5, 5}, Qt::LeftButton);          // candidate (25, 25): y at or past 20 keeps 5
    EXPECT_EQ(m_pane[0]->GetScrollPosition(), QPoint(25, 5));
    Move({40, 30}, Qt::LeftButton);        // candidate (-10, -20): neither moves
    EXPECT_EQ(m_pane[0]->GetScrollPosition(), QPoint(25, 5));
    Release({40, 30});
    Key(QEvent::KeyRelease, Qt::Key_Space);
}

TEST_F(ImagePane, ModesShowTheirCursors)
{
    const QCursor& in = m_pane[0]->GetModeCursor(CNVViewBitmap::ModeZoomIn);
    const QCursor& out = m_pane[0]->GetModeCursor(CNVViewBitmap::ModeZoomOut);
    const QCursor& pan = m_pane[0]->GetModeCursor(CNVViewBitmap::ModePan);
    ASSERT_FALSE(in.pixmap().isNull());
    EXPECT_EQ(in.hotSpot(), QPoint(11, 11));
    EXPECT_EQ(out.hotSpot(), QPoint(11, 11));
    EXPECT_EQ(pan.hotSpot(), QPoint(14, 14));
    EXPECT_EQ(in.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(pan.pixmap().size(), QSize(30, 30));
    // The teal key is see-through.
    EXPECT_EQ(in.pixmap().toImage().pixelColor(0, 0).alpha(), 0);

    // Space wins over Alt; the cursor follows the mode.
    Key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(m_pane[0]->cursor().hotSpot(), QPoint(11, 11));
    EXPECT_EQ(m_pane[0]->GetMouseMode(), CNVViewBitmap::ModeZoomOut);
    Key(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(m_pane[0]->GetMouseMode(), CNVViewBitmap::ModePan);
    EXPECT_EQ(m_pane[0]->cursor().hotSpot(), QPoint(14, 14));
    Key(QEvent::KeyRelease, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(m_pane[0]->GetMouseMode(), CNVViewBitmap::ModeZoomOut);
    Key(QEvent::KeyRelease, Qt::Key_Alt);
    EXPECT_EQ(m_pane[0]->GetMouseMode(), CNVViewBitmap::ModeZoomIn);
}

TEST_F(ImagePane, UpdateNeverRepaints)
{
    LoadImage();
    m_host->show();
    QCoreApplication::processEvents();
    int paints = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) ++*n;
            return false;
        }
    } counter(&paints);
    m_pane[0]->installEventFilter(&counter);
    m_doc->RefreshViews();
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 0);
    m_pane[0]->removeEventFilter(&counter);
}

TEST_F(ImagePane, DrawsItsImageOnGreyOrTheWordMark)
{
    // Without an image: the window's background and the word mark, light,
    // where a stamp puts it (a stroke of the "N" of the stamp at (240, -200)).
    QImage empty = GrabAndSave(m_pane[0], "pane_empty");
    const QColor base = m_pane[0]->palette().base().color();
    EXPECT_EQ(empty.pixelColor(5, 5), base);
    const QColor mark = empty.pixelColor(340, 20);
    EXPECT_GT(mark.red(), 200);
    EXPECT_NE(mark, base);
    EXPECT_NE(empty.pixelColor(340, 20), QColor(176, 176, 176));
    // The word of that stamp shows whole: the big "N" of the next stamp
    // leaves its last letter as the word mark draws it.
    const QImage logo = CAppResources::LoadBitmap(142).convertToFormat(QImage::Format_RGB32);
    const QImage mask = CAppResources::LoadBitmap(196).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(logo.isNull());
    ASSERT_FALSE(mask.isNull());
    int letter = 0, covered = 0;
    for (int y = 280; y < 322; ++y)
        for (int x = 296; x < 328; ++x) {
            if (qGray(mask.pixel(x, y)) != 0) continue;
            ++letter;
            if ((empty.pixel(240 + x, y - 200) & 0xFFFFFFu) != (logo.pixel(x, y) & 0xFFFFFFu)) ++covered;
        }
    EXPECT_GT(letter, 50);
    EXPECT_EQ(covered, 0);

    // With an image narrower than the pane: grey beside it.
    m_pane[0]->setGeometry(0, 0, 700, 400);
    m_pane[0]->OnUpdate(nullptr, 0, nullptr);
    LoadImage(40);
    const QImage shown = GrabAndSave(m_pane[0], "pane_image");
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(176, 176, 176));
    EXPECT_EQ(shown.pixelColor(350, 200), QColor(40, 40, 40));
    EXPECT_EQ(shown.pixelColor(690, 390), QColor(176, 176, 176));

    // A drag shows its rectangle inverted.
    Move({300, 100});
    Press({300, 100});
    Move({400, 300}, Qt::LeftButton);
    const QImage tracked = GrabAndSave(m_pane[0], "pane_track");
    EXPECT_EQ(tracked.pixelColor(350, 200), QColor(215, 215, 215));
    EXPECT_EQ(tracked.pixelColor(450, 200), QColor(40, 40, 40));
    Move({300, 100}, Qt::LeftButton);      // back to a point: nothing zooms on release
    Release({300, 100});
}

TEST_F(ImagePane, CancelledOrFailedPrintReturnsThePaneToItsImage)
{
    LoadImage(40);
    std::vector<std::string> messages;
    CScopedMessageBoxHandler record([&](const std::string& text, const std::string&, unsigned type) {
        messages.push_back(text);
        return NvMessageBoxDefaultAnswer(type);
    });
    bool sawImage = false;
    CNVViewBitmap::SetPrinterSetup([&](QPrinter&, bool) {
        // While the print dialog is open the pane keeps its image: the
        // report goes to the printer only.
        sawImage = m_pane[0]->IsPrinting() &&
                   m_pane[0]->grab().toImage().pixelColor(300, 200) == QColor(40, 40, 40);
        return false;
    });
    m_pane[0]->OnFilePrint(false);
    EXPECT_TRUE(sawImage);
    EXPECT_FALSE(m_pane[0]->IsPrinting());
    EXPECT_EQ(m_pane[0]->grab().toImage().pixelColor(300, 200), QColor(40, 40, 40));
    EXPECT_TRUE(messages.empty());   // cancelled: nothing to say

    // A printer that cannot start (no file can be written there).
    CNVViewBitmap::SetPrinterSetup([&](QPrinter& printer, bool) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(m_dir.File("no/such/folder/out.pdf")));
        return true;
    });
    m_pane[0]->OnFilePrint(true);
    EXPECT_FALSE(m_pane[0]->IsPrinting());
    EXPECT_EQ(m_pane[0]->grab().toImage().pixelColor(300, 200), QColor(40, 40, 40));
    // The failure is not taken for a print.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be printed"), std::string::npos) << messages[0];

    // A direct print to a file not yet named asks for it (the dialog's step).
    std::vector<bool> directs;
    CNVViewBitmap::SetPrinterSetup([&](QPrinter&, bool direct) {
        directs.push_back(direct);
        return false;
    });
    m_print.printer.setOutputFormat(QPrinter::PdfFormat);
    m_print.printer.setOutputFileName(QString());
    m_pane[0]->OnFilePrint(true);
    m_print.printer.setOutputFileName(QString::fromStdString(m_dir.File("named.pdf")));
    m_pane[0]->OnFilePrint(true);
    EXPECT_EQ(directs, (std::vector<bool>{false, true}));
}

TEST_F(ImagePane, PrintsTheReportToAPdfPage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    LoadImage(90);
    m_doc->m_strComments = "Printed from the pane.";
    const QString pdf = QString::fromStdString(m_dir.File("pane.pdf"));
    CNVViewBitmap::SetPrinterSetup([&](QPrinter& printer, bool direct) {
        EXPECT_FALSE(direct);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(600);
        return true;
    });
    m_pane[0]->OnFilePrint(false);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Norvalith Report")));
    EXPECT_TRUE(text.contains(QStringLiteral("Printed from the pane.")));
    EXPECT_TRUE(text.contains(QStringLiteral("3000 W x 2000 H (pix)")));
}

TEST_F(ImagePane, PreviewShowsItsToolBarAndEndsWithTheImage)
{
    LoadImage(40);
    m_host->show();
    m_pane[0]->OnFilePrintPreview();
    CMyPreviewView* preview = m_pane[0]->GetPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(m_pane[0]->IsInPreview());
    ASSERT_EQ(m_frame.previewStates, std::vector<bool>{true});
    QCoreApplication::processEvents();

    // Picture buttons for print and zoom, the two text buttons; no page
    // navigation; one page.
    for (int id : {58116, 58117, 58118, 58112, 58119}) {
        QWidget* control = preview->GetControl(id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_TRUE(control->isVisibleTo(preview)) << id;
    }
    for (int id : {58113, 58114, 58115}) {
        ASSERT_NE(preview->GetControl(id), nullptr) << id;
        EXPECT_FALSE(preview->GetControl(id)->isVisibleTo(preview)) << id;
    }
    auto* print = qobject_cast<CMappedBitmapButton*>(preview->GetControl(58116));
    ASSERT_NE(print, nullptr);
    ASSERT_EQ(print->Images().size(), 4u);
    EXPECT_EQ(print->size(), QSize(23, 22));
    EXPECT_EQ(preview->GetPreviewWidget()->pageCount(), 1);
    // The pane keeps its image meanwhile; the report is on the preview's
    // page.
    EXPECT_EQ(m_pane[0]->grab().toImage().pixelColor(300, 200), QColor(40, 40, 40));
    GrabAndSave(preview, "preview");

    // "Engraver's Comments" edits the session's comments.
    auto* comments = qobject_cast<QPushButton*>(preview->GetControl(58119));
    ASSERT_NE(comments, nullptr);
    EXPECT_EQ(comments->text(), QStringLiteral("Engraver's Comments"));
    comments->click();
    EXPECT_EQ(m_dialogs.edits, 1);
    EXPECT_EQ(m_doc->m_strComments, "Edited in the preview.");

    preview->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_pane[0]->IsInPreview());
    EXPECT_EQ(m_frame.previewStates, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_pane[0]->grab().toImage().pixelColor(300, 200), QColor(40, 40, 40));

    // The preview's own Close ends it the same way; a session window that
    // closes with its preview open takes the preview with it.
    m_pane[0]->OnFilePrintPreview();
    ASSERT_NE(m_pane[0]->GetPreview(), nullptr);
    qobject_cast<QPushButton*>(m_pane[0]->GetPreview()->GetControl(58112))->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_pane[0]->IsInPreview());
    m_pane[0]->OnFilePrintPreview();
    QPointer<CMyPreviewView> open = m_pane[0]->GetPreview();
    m_host.reset();
    EXPECT_TRUE(open.isNull());
}

TEST(MappedBitmapButton, ImagesByStateAndRemappedColours)
{
    QWidget parent;
    CMappedBitmapButton button(&parent);
    EXPECT_EQ(button.GetBitmapId(), -1);
    ASSERT_TRUE(button.AutoLoad(316));
    EXPECT_EQ(button.GetBitmapId(), 316);
    EXPECT_EQ(button.size(), QSize(23, 22));
    EXPECT_EQ(button.CurrentImage(), 0);
    button.setDown(true);
    EXPECT_EQ(button.CurrentImage(), 1);
    button.setDown(false);
    button.setEnabled(false);
    EXPECT_EQ(button.CurrentImage(), 3);
    // The face (192 grey in the bitmap) follows the palette's button colour.
    QPalette pal = button.palette();
    pal.setColor(QPalette::Button, QColor(10, 200, 30));
    button.setPalette(pal);
    QCoreApplication::processEvents();
    EXPECT_EQ(button.Images()[0].pixelColor(1, 10), QColor(10, 200, 30));
    // A bitmap that cannot be read: no images, the id is kept.
    EXPECT_FALSE(button.LoadBitmap(9999));
    EXPECT_TRUE(button.Images().empty());
    EXPECT_EQ(button.GetBitmapId(), 9999);
}
