// Printing on the real main window: the program has one printer. Print
// Setup edits it; its paper and orientation hold for the print preview, a
// print with the dialog and a direct print, and what the print dialog
// chose is kept for the next print. The preview takes the session area's
// place (not a window of its own), and while it shows the status bar is
// busy: its dimmed icon switches no panel and shows the not-allowed cursor.
#include "AppFixture.h"

#include "CCommandBinder.h"
#include "CDlgPrintSetup.h"
#include "CMyPreviewView.h"
#include "CNVViewBitmap.h"
#include "NvCommandIds.h"
#include "NvEventWait.h"
#include "NvReport.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

namespace {

// "Page size: 595.276 x 419.528 pts (A5)" from pdfinfo: width and height.
QSizeF PdfPageSize(const std::string& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QString::fromStdString(path)});
    if (!p.waitForFinished(60000)) return {};
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        if (!line.startsWith(QStringLiteral("Page size:"))) continue;
        const QStringList parts = line.mid(10).simplified().split(u' ');
        if (parts.size() >= 3) return QSizeF(parts[0].toDouble(), parts[2].toDouble());
    }
    return {};
}

class PrintingTest : public AppTest {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
        ASSERT_TRUE(Start());
        ASSERT_NE(m_app->OpenDocumentFile(WritePhoto("photo.png")), nullptr);
        Settle();
    }
    void TearDown() override { CNVViewBitmap::SetPrinterSetup({}); }

    // Print Setup as the user does it: a paper size and an orientation in
    // its dialog, OK.
    void ChoosePaper(const QString& size, bool landscape)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CDlgPrintSetup*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            auto* sizes = dialog->findChild<QComboBox*>(QStringLiteral("nvPaperSize"));
            ASSERT_NE(sizes, nullptr);
            const int at = sizes->findText(size, Qt::MatchStartsWith);
            ASSERT_GE(at, 0) << size.toStdString();
            sizes->setCurrentIndex(at);
            dialog->findChild<QRadioButton*>(landscape ? QStringLiteral("nvLandscape") : QStringLiteral("nvPortrait"))
                ->click();
            dialog->accept();
        });
        ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::PrintSetup));
        ASSERT_TRUE(seen);
    }

    // Print Setup as the user does it: landscape A5 in its dialog, OK.
    void ChooseLandscapeA5()
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CDlgPrintSetup*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Print Setup"));
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("nvPrinterName"));
            auto* sizes = dialog->findChild<QComboBox*>(QStringLiteral("nvPaperSize"));
            auto* landscape = dialog->findChild<QRadioButton*>(QStringLiteral("nvLandscape"));
            ASSERT_TRUE(printers && sizes && landscape);
            // The program's printer prints to a PDF file here.
            EXPECT_EQ(printers->currentText(), CDlgPrintSetup::PdfFileName());
            landscape->click();
            const int a5 = sizes->findText(QStringLiteral("A5"), Qt::MatchStartsWith);
            EXPECT_GE(a5, 0);
            sizes->setCurrentIndex(a5);
            dialog->accept();
        });
        ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::PrintSetup));
        ASSERT_TRUE(seen);
    }

    // Print Setup cancelled: nothing changes.
    void CancelPrintSetup()
    {
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<CDlgPrintSetup*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QRadioButton*>(QStringLiteral("nvPortrait"))->click();
            dialog->reject();
        });
        ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::PrintSetup));
    }

    std::string Pdf(const char* name) const { return m_dir.File(name); }
};

// A PDF file's text, one line.
QString PdfText(const std::string& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QString::fromStdString(path), QStringLiteral("-")});
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

int PdfPages(const std::string& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QString::fromStdString(path)});
    if (!p.waitForFinished(60000)) return -1;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

// The texts of a laid-out report, one line.
QString ReportText(const CReportLayout& layout)
{
    QString text;
    for (const CReportPage& page : layout.pages)
        for (const ReportTextItem& item : page.items) text += QString::fromStdString(item.text) + u' ';
    return text.simplified();
}

// The headings and a key value of each block of the report.
const char* const kBlocks[] = {"Norvalith Report", "Input Image", "Simulation Image", "Original Image Path:",
                               "Image Size:", "Process Parameters", "Material Type:", "Engraving Time Estimate:",
                               "Horz Time:", "Vert Time:", "Engraver Specifications", "Engraver Type:",
                               "Turn Time:", "Engraver's Comments"};

// A landscape A5 page in points.
bool IsLandscapeA5(const QSizeF& size)
{
    return std::abs(size.width() - 595.3) < 1.0 && std::abs(size.height() - 419.5) < 1.0;
}

}  // namespace

TEST_F(PrintingTest, PrintSetupHoldsForThePreviewAndEveryPrint)
{
    QPrinter& printer = m_app->GetPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    ChooseLandscapeA5();
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);
    CancelPrintSetup();
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);

    // The preview lays its page out on that paper.
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrintPreview));
    auto* preview = qobject_cast<CMyPreviewView*>(Frame().GetPreviewPage());
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->GetPreviewPrinter(), nullptr);
    EXPECT_EQ(preview->GetPreviewPrinter()->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(preview->GetPreviewPrinter()->pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(preview->GetPreviewWidget()->orientation(), QPageLayout::Landscape);
    preview->close();
    Settle();

    // A print with the dialog: the dialog is shown the program's printer,
    // on the paper chosen; what it chooses stays for the next print.
    std::vector<QPrinter*> asked;
    CNVViewBitmap::SetPrinterSetup([&](QPrinter& p, bool direct) {
        asked.push_back(&p);
        EXPECT_FALSE(direct);
        EXPECT_EQ(p.pageLayout().orientation(), QPageLayout::Landscape);
        if (asked.size() == 1) {
            p.setOutputFileName(QString::fromStdString(Pdf("dialog.pdf")));
            p.setCopyCount(2);
        } else {
            EXPECT_EQ(p.outputFileName().toStdString(), Pdf("dialog.pdf"));
            EXPECT_EQ(p.copyCount(), 2);
        }
        return true;
    });
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrint));
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrint));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], &printer);
    EXPECT_EQ(asked[1], &printer);
    EXPECT_TRUE(IsLandscapeA5(PdfPageSize(Pdf("dialog.pdf"))));

    // A direct print: no dialog, the printer as it is set up.
    CNVViewBitmap::SetPrinterSetup({});
    printer.setOutputFileName(QString::fromStdString(Pdf("direct.pdf")));
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrintDirect));
    const QSizeF direct = PdfPageSize(Pdf("direct.pdf"));
    EXPECT_TRUE(IsLandscapeA5(direct)) << direct.width() << " x " << direct.height();
}

TEST_F(PrintingTest, PreviewTakesTheSessionAreasPlaceAndTheStatusBarIsBusy)
{
    C3WaySplitterFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    CNVDoc* doc = frame->GetDocument();
    doc->OnImageInfo();
    Settle();
    CColorStatusBar& bar = Frame().m_wndStatusBar;
    const QPoint dimmedIcon = bar.GetItemRect(1).center();
    ASSERT_TRUE(bar.GetPaneStyle(1) & NvSbps::Disabled);
    auto* central = qobject_cast<QStackedWidget*>(Frame().centralWidget());
    ASSERT_NE(central, nullptr);

    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrintPreview));
    Settle();
    QWidget* page = Frame().GetPreviewPage();
    ASSERT_NE(page, nullptr);
    // In the main window, where the sessions were; no window of its own.
    EXPECT_FALSE(page->isWindow());
    EXPECT_EQ(page->window(), &Frame());
    EXPECT_EQ(central->currentWidget(), page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(Frame().GetMDIClient()->isVisible());
    EXPECT_EQ(page->size(), central->size());
    GrabAndSave(&Frame(), "app_print_preview");

    // The status bar is busy: the dimmed icon does nothing, its cursor says
    // so (also with the pointer resting on it as the preview opens).
    EXPECT_TRUE(bar.m_bBusy);
    QTest::mouseMove(&bar, dimmedIcon);
    EXPECT_EQ(bar.cursor().shape(), Qt::ForbiddenCursor);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, dimmedIcon);
    Settle();
    EXPECT_EQ(frame->GetView(C3WaySplitterFrame::kLowerPanel)->GetViewId(), NvViewId::Info);
    // The idle update of the session's commands keeps it so.
    Frame().GetBinder().UpdateAll();
    EXPECT_TRUE(bar.m_bBusy);

    // Its Close ends it: the sessions show again, the bar is not busy and
    // the cursor over it is the hand again.
    auto* close = qobject_cast<QPushButton*>(qobject_cast<CMyPreviewView*>(page)->GetControl(CMyPreviewView::IdClose));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_EQ(central->currentWidget(), Frame().GetMDIClient());
    Settle();
    EXPECT_EQ(Frame().GetPreviewPage(), nullptr);
    EXPECT_TRUE(Frame().GetMDIClient()->isVisible());
    EXPECT_FALSE(bar.m_bBusy);
    EXPECT_EQ(bar.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, dimmedIcon);
    Settle();
    EXPECT_EQ(frame->GetView(C3WaySplitterFrame::kLowerPanel)->GetViewId(), NvViewId::Params);
    EXPECT_FALSE(static_cast<CNVViewBitmap*>(frame->GetView(C3WaySplitterFrame::kPane1))->IsInPreview());

    // A session closed with its preview open takes the preview with it; a
    // new session ends a preview.
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrintPreview));
    ASSERT_NE(Frame().GetPreviewPage(), nullptr);
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FileNew));
    Settle();
    EXPECT_EQ(Frame().GetPreviewPage(), nullptr);
    EXPECT_FALSE(bar.m_bBusy);
    Frame().MDIActivate(frame);
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrintPreview));
    ASSERT_NE(Frame().GetPreviewPage(), nullptr);
    doc->SetModifiedFlag(false);
    doc->m_bPhotoUnsaved = 0;       // nothing to ask about on closing
    ASSERT_TRUE(m_app->CloseSession(doc));
    Settle();
    EXPECT_EQ(Frame().GetPreviewPage(), nullptr);
    EXPECT_EQ(central->currentWidget(), Frame().GetMDIClient());
    EXPECT_FALSE(bar.m_bBusy);
}

// Legal in landscape (1008 x 612 pt): the preview shows two sheets with
// their page buttons, and the print has both; together they hold every
// block. Letter in portrait keeps the one sheet, without page buttons.
TEST_F(PrintingTest, OnLegalLandscapeThePreviewAndThePrintHoldEveryBlock)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Active()->GetDocument()->m_strComments = "Cherry, sanded to 320 grit.\rTwo passes.";
    QPrinter& printer = m_app->GetPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const struct {
        const char* size;
        bool landscape;
        int pages;
        const char* name;
        QSizeF points;
    } cases[] = {
        {"Legal", true, 2, "legal_landscape", QSizeF(1008, 612)},
        {"Letter", false, 1, "letter_portrait", QSizeF(612, 792)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChoosePaper(QString::fromLatin1(c.size), c.landscape);
        ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrintPreview));
        auto* preview = qobject_cast<CMyPreviewView*>(Frame().GetPreviewPage());
        ASSERT_NE(preview, nullptr);
        Settle();
        EXPECT_EQ(preview->GetPreviewWidget()->pageCount(), c.pages);
        ASSERT_EQ(preview->GetShownReport().pages.size(), static_cast<std::size_t>(c.pages));
        const QString shown = ReportText(preview->GetShownReport());
        for (const char* block : kBlocks) EXPECT_TRUE(shown.contains(QString::fromLatin1(block))) << block;
        for (int id : {CMyPreviewView::IdNextPage, CMyPreviewView::IdPrevPage, CMyPreviewView::IdNumPage})
            EXPECT_EQ(preview->GetControl(id)->isVisibleTo(preview), c.pages > 1) << id;
        GrabAndSave(&Frame(), (std::string("app_preview_") + c.name).c_str());
        if (c.pages > 1) {
            // The next page button goes to the second sheet.
            EXPECT_EQ(preview->GetPreviewWidget()->currentPage(), 1);
            qobject_cast<QPushButton*>(preview->GetControl(CMyPreviewView::IdNextPage))->click();
            EXPECT_EQ(preview->GetPreviewWidget()->currentPage(), 2);
            GrabAndSave(&Frame(), (std::string("app_preview_") + c.name + "_2").c_str());
        }
        preview->close();
        Settle();

        // Printed: the same sheets, every block on them.
        const std::string pdf = Pdf((std::string(c.name) + ".pdf").c_str());
        printer.setOutputFileName(QString::fromStdString(pdf));
        ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrintDirect));
        EXPECT_EQ(PdfPages(pdf), c.pages);
        const QSizeF size = PdfPageSize(pdf);
        EXPECT_NEAR(size.width(), c.points.width(), 1.0);
        EXPECT_NEAR(size.height(), c.points.height(), 1.0);
        const QString text = PdfText(pdf);
        for (const char* block : kBlocks) EXPECT_TRUE(text.contains(QString::fromLatin1(block))) << block;
        EXPECT_TRUE(text.contains(QStringLiteral("Two passes.")));
        if (const char* shots = std::getenv("NV_SHOTS")) {
            QProcess p;
            p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                                 QString::fromStdString(pdf),
                                                 QString::fromUtf8(shots) + QStringLiteral("/app_print_") +
                                                     QString::fromLatin1(c.name)});
            p.waitForFinished(60000);
        }
    }
}

// A session saved with megabytes of comments on one line (the session
// keeps them whole): the preview and the print show their first lines, in
// pieces no wider than a comment line, and a last line that says the rest
// does not fit, on a page at its own size, at once.
TEST_F(PrintingTest, MegabytesOfCommentsPreviewAndPrintTheirFirstLinesOnAFullSizePage)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Active()->GetDocument()->m_strComments = std::string(5u << 20, 'x');
    QPrinter& printer = m_app->GetPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    ChoosePaper(QStringLiteral("Letter"), false);

    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrintPreview));
    auto* preview = qobject_cast<CMyPreviewView*>(Frame().GetPreviewPage());
    ASSERT_NE(preview, nullptr);
    Settle();
    const CReportLayout& shown = preview->GetShownReport();
    ASSERT_EQ(shown.pages.size(), 1u);
    EXPECT_EQ(shown.scale, 1.0);
    EXPECT_EQ(shown.commentLines, kReportMaxCommentLines);
    const std::vector<ReportTextItem>& items = shown.pages[0].items;
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items.back().text, kReportCommentsCut);
    const std::string& piece = items[items.size() - 2].text;
    EXPECT_GT(piece.size(), 10u);
    EXPECT_LT(piece.size(), 1000u);
    preview->close();
    Settle();

    // The printer's pieces, of its own resolution's measure: as many, none
    // of them megabytes, and the line after them.
    const std::string pdf = Pdf("long_comments.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrintDirect));
    const QString text = PdfText(pdf);
    for (const char* block : kBlocks) EXPECT_TRUE(text.contains(QString::fromLatin1(block))) << block;
    int pieces = 0;
    for (const QString& word : text.split(u' ')) {
        // Not the "x" of "240 W x 160 H".
        if (word.size() < 2 || word.count(u'x') != word.size()) continue;
        ++pieces;
        EXPECT_GT(word.size(), 10);
        EXPECT_LT(word.size(), 1000);
    }
    EXPECT_EQ(pieces, kReportMaxCommentLines - 1);
    EXPECT_TRUE(text.contains(QString::fromLatin1(kReportCommentsCut)));
}

// With the preview shown, a new photo, another material, a parameter file
// and another machine reach its pages: the preview draws them again, once
// per change, and shows the session as it is now.
TEST_F(PrintingTest, ThePreviewFollowsTheSessionsImageMaterialAndParameters)
{
    C3WaySplitterFrame* frame = Active();
    ASSERT_NE(frame, nullptr);
    CNVDoc* doc = frame->GetDocument();
    const std::string first = doc->m_strOriginalName;
    ASSERT_FALSE(first.empty());
    ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::FilePrintPreview));
    QPointer<CMyPreviewView> preview = qobject_cast<CMyPreviewView*>(Frame().GetPreviewPage());
    ASSERT_NE(preview, nullptr);
    Settle();
    EXPECT_TRUE(ReportText(preview->GetShownReport()).contains(QString::fromStdString(first)));
    int refreshed = 0;
    QObject::connect(preview, &CMyPreviewView::Refreshed, [&] { ++refreshed; });

    struct Change {
        const char* what;
        std::function<void()> make;
        std::vector<std::string> shown, gone;
    };
    const std::string second = WritePhoto("second.png", 320, 200);
    const Change changes[] = {
        {"Open Image", [&] { ASSERT_NE(m_app->OpenDocumentFile(second), nullptr); },
         {second, "320 W x 200 H (pix)", "not computed"}, {first, "240 W x 160 H (pix)"}},
        {"Select Material",
         [&] {
             Stubs().materialName = "Walnut";
             Stubs().materialType = "Wood";
             ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::SelectMaterial));
         },
         {"Engraving Material:   Walnut"}, {"Engraving Material:   Cherry"}},
        {"a parameter file",
         [&] {
             CParameterSet set = doc->m_params;
             set.m_fGamma = 2.5f;
             set.m_nThreshold = 201;
             const std::string file = m_dir.File("params1.nvp");
             ASSERT_TRUE(set.ExportFile(file));
             ASSERT_NE(m_app->OpenDocumentFile(file), nullptr);
         },
         {"2.50", "201"}, {}},
        {"Select Machine",
         [&] {
             Stubs().machinePower = 55.0f;
             ASSERT_TRUE(Frame().ExecuteCommand(NvCmd::SelectMachine));
         },
         {"55 watts"}, {}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const int before = refreshed;
        c.make();
        ASSERT_TRUE(nvtest::WaitForSignal(preview.data(), &CMyPreviewView::Refreshed,
                                          [&] { return refreshed > before; }));
        Settle();
        ASSERT_FALSE(preview.isNull());
        // One drawing for the change; a photo read in its progress dialog
        // may show one more while it loads.
        if (std::string(c.what) == "Open Image") EXPECT_GE(refreshed, before + 1);
        else EXPECT_EQ(refreshed, before + 1);
        EXPECT_EQ(Frame().GetPreviewPage(), preview.data());
        const QString shown = ReportText(preview->GetShownReport());
        for (const std::string& t : c.shown) EXPECT_TRUE(shown.contains(QString::fromStdString(t).simplified())) << t;
        for (const std::string& t : c.gone) EXPECT_FALSE(shown.contains(QString::fromStdString(t).simplified())) << t;
    }
    preview->close();
}
