// Printing the shown picture: the print-size window's answers, where the
// picture goes on the page (fit, actual size, the cap), the page drawn on
// the recording surface, and the results window's print command through
// to a PDF file.
#include "PrintTestSupport.h"

#include "CPictureBox.h"
#include "CPrinterSurface.h"
#include "CRecordingSurface.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "GrabWidget.h"
#include "PrintImage.h"
#include "ResultImageSave.h"

#include <QAction>
#include <QPageLayout>
#include <QPrinter>

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace printtest;

namespace {

class PrintImage : public CPrintTest {};

TEST(PrintImagePlan, FitActualSizeAndTheCap)
{
    // A page of 5100 x 6600 printer pixels at 600 dpi: usable 4590 x 5280.
    struct Case {
        double bw, bh, columns, dpi;
        int choice;
        double k;
    };
    const Case cases[] = {
        {400, 100, 400, 100, kPrintFitToPage, 4590.0 / 400},     // wide: 90 % of the width
        {100, 400, 100, 100, kPrintFitToPage, 5280.0 / 400},     // tall: 80 % of the height
        {400, 300, 400, 100, kPrintActualSize, 6.0},             // 100 dpi on 600: 6 pixels a column
        {400, 300, 200, 100, kPrintActualSize, 3.0},             // zoomed in twice: half the columns
        {400, 300, 1600, 100, kPrintActualSize, 4590.0 / 400},   // too big: reduced as for Fit
        {400, 300, 400, 0, kPrintActualSize, 4590.0 / 400},      // no resolution: Fit
    };
    for (const Case& c : cases) {
        PrintedPicture p;
        p.WidthPixels = c.bw;
        p.HeightPixels = c.bh;
        p.ShownColumns = c.columns;
        p.ImageDpi = c.dpi;
        const PrintedPageLayout page = PlanPrintedPage(5100, 6600, 600, p, c.choice);
        EXPECT_NEAR(page.K, c.k, 1e-9) << c.bw << " x " << c.bh << " choice " << c.choice;
        EXPECT_NEAR(page.Width, c.bw * c.k, 1e-6);
        EXPECT_NEAR(page.Left, (5100 - page.Width) / 2, 1e-6);
        EXPECT_NEAR(page.Top, (6600 - page.Height) / 2, 1e-6);
    }
    PrintedPicture none;
    EXPECT_EQ(PlanPrintedPage(5100, 6600, 600, none, kPrintFitToPage).Width, 0.0);
}

TEST_F(PrintImage, PageOnTheRecordingSurface)
{
    // 1440 pixels per inch, a letter page: 12240 x 15840.
    CRecordingSurface surface;
    PrintedPicture p;
    p.Picture = QImage(200, 100, QImage::Format_RGB32);
    p.Picture.fill(Qt::gray);
    p.WidthPixels = 200;
    p.HeightPixels = 100;
    p.Title = "Engraved Image";
    p.FileLine = "IMAGE NOT SAVED";
    p.FooterPrefix = "Created from:  /photos/dog.bmp";
    const PrintedPageLayout page = DrawPrintedPage(surface, p, kPrintFitToPage);
    EXPECT_NEAR(page.K, 0.9 * 12240 / 200, 1e-9);

    std::vector<CRecordingSurface::Entry> lines, texts;
    const CRecordingSurface::Entry* image = nullptr;
    for (const auto& e : surface.Entries()) {
        if (e.op == CRecordingSurface::Op::Line) lines.push_back(e);
        if (e.op == CRecordingSurface::Op::Text) texts.push_back(e);
        if (e.op == CRecordingSurface::Op::Image) image = &e;
    }
    ASSERT_TRUE(image);
    EXPECT_NEAR(image->rect.left(), page.Left, 0.5);
    EXPECT_NEAR(image->rect.top(), page.Top, 0.5);
    EXPECT_NEAR(image->rect.width(), page.Width, 0.5);
    // The frame: four sides, 4 printer pixels wide.
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& l : lines) EXPECT_EQ(l.lineWidth, 4);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text.toStdString(), "Engraved Image");
    EXPECT_EQ(texts[1].text.toStdString(), "IMAGE NOT SAVED");
    EXPECT_EQ(texts[2].text.toStdString(), "Created from:  /photos/dog.bmp     05-Mar-24  02:07 PM");
    EXPECT_TRUE(texts[0].bold);
    EXPECT_EQ(texts[0].fontSize, 12);
    EXPECT_EQ(texts[2].fontSize, 10);
    // Half a line (24 x 12 / 2 twips) below the picture, each line centred.
    EXPECT_NEAR(texts[0].rect.top(), page.Top + page.Height + 144, 0.5);
    for (const auto& t : texts) EXPECT_NEAR(t.rect.left() + t.rect.width() / 2, 12240 / 2.0, 0.5);
}

// A line wider than the page is shortened in the middle: its start, "…"
// and its end, as much of each as fits, whole characters only; a line that
// fits is printed as it is. The recording surface gives each UTF-16 unit
// the same width: 132 printer pixels in bold 12 points (title and file
// line: 92 fit the 12240 of a letter page), 110 in bold 10 points (the
// footer: 111 fit).
TEST_F(PrintImage, ALineWiderThanThePageIsShortenedInTheMiddle)
{
    const std::string footerEnd = "     05-Mar-24  02:07 PM";     // what the page adds to the footer's prefix
    const std::string clef = "\xf0\x9d\x84\x9e";                   // U+1D11E, two UTF-16 units
    const std::string accented = "e\xcc\x81";                       // e and a combining acute accent
    const auto repeat = [](const std::string& unit, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += unit;
        return out;
    };
    enum Which { Title, File, Footer };
    struct Case {
        const char* what;
        Which which;
        std::string line;           // as given (the footer: its prefix)
        int unit;                   // UTF-16 units of each character of the line
    };
    const Case cases[] = {
        {"a file line that just fits", File, "/" + std::string(91, 'a'), 1},
        {"a file line one character too wide", File, "/" + std::string(86, 'a') + "/b.bmp", 1},
        {"a file line three pages wide", File, "/photos/" + std::string(260, 'c') + "/dog.bmp", 1},
        {"a title too wide", Title, std::string(120, 't'), 1},
        {"a footer that just fits", Footer, "Created from:  /" + std::string(71, 'f'), 1},
        {"a footer one character too wide", Footer, "Created from:  /" + std::string(72, 'f'), 1},
        {"a footer of a long path", Footer, "Created from:  /photos/" + std::string(200, 'g') + "/dog.bmp", 1},
        {"letters outside the basic plane", File, repeat(clef, 60), 2},
        {"letters with a combining accent", File, repeat(accented, 60), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintedPicture p;
        p.Picture = QImage(200, 100, QImage::Format_RGB32);
        p.Picture.fill(Qt::gray);
        p.WidthPixels = 200;
        p.HeightPixels = 100;
        p.Title = c.which == Title ? c.line : "Engraved Image";
        p.FileLine = c.which == File ? c.line : "IMAGE NOT SAVED";
        p.FooterPrefix = c.which == Footer ? c.line : "Created from:  /photos/dog.bmp";
        CRecordingSurface surface;
        DrawPrintedPage(surface, p, kPrintFitToPage);
        std::vector<CRecordingSurface::Entry> texts;
        for (const auto& e : surface.Entries())
            if (e.op == CRecordingSurface::Op::Text) texts.push_back(e);
        ASSERT_EQ(texts.size(), 3u);
        for (const auto& t : texts) {
            EXPECT_GE(t.rect.left(), 0) << t.text.toStdString();
            EXPECT_LE(t.rect.right(), 12240) << t.text.toStdString();
            EXPECT_NEAR(t.rect.left() + t.rect.width() / 2, 12240 / 2.0, 0.5);
            EXPECT_TRUE(t.text.isValidUtf16());
        }
        const QString given = QString::fromStdString(c.which == Footer ? c.line + footerEnd : c.line);
        const CRecordingSurface::Entry& printed = texts[c.which == Title ? 0 : c.which == File ? 1 : 2];
        const qsizetype fit = c.which == Footer ? 111 : 92;
        if (given.size() <= fit) {
            EXPECT_EQ(printed.text, given);
            continue;
        }
        // start + "…" + end, each whole characters of the line, as long
        // as each other, and one more character would not fit.
        const QString ellipsis(QChar(0x2026));
        const qsizetype at = printed.text.indexOf(ellipsis);
        ASSERT_GT(at, 0) << printed.text.toStdString();
        const QString start = printed.text.left(at), end = printed.text.mid(at + 1);
        EXPECT_TRUE(given.startsWith(start)) << printed.text.toStdString();
        EXPECT_TRUE(given.endsWith(end)) << printed.text.toStdString();
        EXPECT_EQ(start.size() % c.unit, 0);
        EXPECT_EQ(end.size() % c.unit, 0);
        EXPECT_LE(std::abs(start.size() - end.size()), c.unit);
        EXPECT_LE(printed.text.size(), fit);
        EXPECT_GT(printed.text.size() + c.unit, fit);
    }
}

// On paper, through Qt's PDF printer and its fonts: a file line and a
// footer wider than the page lie within the printable area, and hold the
// start and the end of what they name, in either orientation.
TEST_F(PrintImage, LinesWiderThanThePagePrintWithinThePrintableArea)
{
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext (poppler-utils) reads the printed PDF";
    const std::string file = "/home/engraver/Pictures/" + std::string(100, 'n') + "/Grandmother at ninety.bmp";
    const std::string prefix = "Created from:  /home/engraver/Pictures/" + std::string(100, 'o') + "/Grandmother.bmp";
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "landscape" : "portrait");
        PrintedPicture p;
        p.Picture = QImage(200, 100, QImage::Format_RGB32);
        p.Picture.fill(Qt::gray);
        p.WidthPixels = 200;
        p.HeightPixels = 100;
        p.Title = "Engraved Image";
        p.FileLine = file;
        p.FooterPrefix = prefix;
        std::filesystem::remove(pdf);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setResolution(600);
        printer.setPageOrientation(wide ? QPageLayout::Landscape : QPageLayout::Portrait);
        {
            CPrinterSurface surface(printer);
            DrawPrintedPage(surface, p, kPrintFitToPage);
            ASSERT_FALSE(surface.Failed());
            surface.EndDoc();
        }
        const std::string text = QString::fromStdString(PdfText()).simplified().toStdString();
        EXPECT_TRUE(HoldsLine(PdfText(), file)) << text;
        EXPECT_TRUE(HoldsLine(PdfText(), prefix + "     05-Mar-24  02:07 PM")) << text;
        EXPECT_NE(text.find("/home/engraver/Pictures/nnn"), std::string::npos) << text;
        EXPECT_NE(text.find("nnn/Grandmother at ninety.bmp"), std::string::npos) << text;
        EXPECT_NE(text.find("Created from: /home/engraver/Pictures/ooo"), std::string::npos) << text;
        EXPECT_NE(text.find("ooo/Grandmother.bmp 05-Mar-24 02:07 PM"), std::string::npos) << text;

        // Every word's box (in points, from the page's top left) within the
        // printable area.
        const QRectF area = printer.pageLayout().paintRectPoints();
        const std::vector<PdfWord> words = PdfWords();
        EXPECT_GE(words.size(), 8u);
        for (const PdfWord& w : words) {
            EXPECT_GE(w.box.left(), area.left() - 0.5) << w.text;
            EXPECT_LE(w.box.right(), area.right() + 0.5) << w.text;
        }
    }
    KeepPdf("v2_print_long_names");
}

TEST_F(PrintImage, PrintWindowAnswers)
{
    struct Case {
        bool actual;
        const char* button;
        PrintChoiceValues expected;
    };
    const Case cases[] = {
        {false, "cmdOK", {1, 0}},
        {true, "cmdOK", {2, 0}},
        {true, "cmdCancel", {2, -1}},   // Cancel still records the size
        {false, "cmdCancel", {1, -1}},
    };
    for (const Case& c : cases) {
        bool fitSelected = false;
        WhenShown("frmPrint", [&](CForm* f) {
            EXPECT_EQ(f->Caption().toStdString(), "Print Window");
            fitSelected = f->Ctl<CSSOption>("optPrint", 1)->Value() == -1;
            if (!c.actual && c.expected[1] == 0) {
                EXPECT_TRUE(GrabWidget(f, "v2_print_window"));
            }
            if (c.actual) f->Ctl<CSSOption>("optPrint", 2)->click();
            f->Ctl<CSSCommand>(c.button)->SetValue(true);
        });
        EXPECT_EQ(CFrmPrint::ShowFor(), c.expected) << c.button;
        EXPECT_EQ(Program().PrintChoice, c.expected);
        EXPECT_TRUE(fitSelected) << "Fit to Page is selected whenever the window opens";
        EXPECT_EQ(FindForm("frmPrint"), nullptr);
        RunDeferredDeletes();
    }
}

TEST_F(PrintImage, ResultsWindowPrintsToPdf)
{
    CFrmEngrave* w = Process(true);
    ASSERT_TRUE(w);
    CMsgBoxScript boxes;

    // Cancel in the print-size window: no printer dialog, nothing printed.
    WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdCancel")->SetValue(true); });
    w->PrintCommand();
    EXPECT_EQ(printerDialogs, 0);
    // Cancel in the printer set-up: nothing printed.
    printerAnswer = false;
    WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdOK")->SetValue(true); });
    w->PrintCommand();
    EXPECT_EQ(printerDialogs, 1);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    printerAnswer = true;

    // The engraved image before it is saved, from the File menu entry.
    WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdOK")->SetValue(true); });
    w->MenuItem("mnuPrintImage", 2)->trigger();
    EXPECT_EQ(w->ShownImage(), 2);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_TRUE(boxes.Calls().empty());
    if (HavePoppler()) {
        const std::string text = PdfText();
        EXPECT_NE(text.find("Engraved Image"), std::string::npos) << text;
        EXPECT_NE(text.find("IMAGE NOT SAVED"), std::string::npos) << text;
        EXPECT_TRUE(HoldsLine(text, "Created from:  " + photo + "     05-Mar-24  02:07 PM")) << text;
        EXPECT_EQ(PdfPages(), 1);
    }
    KeepPdf("v2_print_engraved_unsaved");

    // Saved: the file line is the saved path. Actual size this time.
    const std::string saved = data.File("Engraved.bmp");
    answers.push_back(saved);
    ASSERT_TRUE(w->SaveCommand());
    std::filesystem::remove(pdf);
    WhenShown("frmPrint", [](CForm* f) {
        f->Ctl<CSSOption>("optPrint", 2)->click();
        f->Ctl<CSSCommand>("cmdOK")->SetValue(true);
    });
    w->Ctl<CSSCommand>("cmdPrint")->SetValue(true);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    if (HavePoppler()) {
        const std::string text = PdfText();
        EXPECT_TRUE(HoldsLine(text, saved)) << text;
        EXPECT_EQ(text.find("IMAGE NOT SAVED"), std::string::npos) << text;
    }
    KeepPdf("v2_print_engraved_actual");

    // The original: its path, and a footer of five blanks before the date.
    std::filesystem::remove(pdf);
    WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdOK")->SetValue(true); });
    w->MenuItem("mnuPrintImage", 1)->trigger();
    if (HavePoppler()) {
        const std::string text = PdfText();
        EXPECT_NE(text.find("Original (Input) Image"), std::string::npos) << text;
        EXPECT_TRUE(HoldsLine(text, photo)) << text;
        EXPECT_EQ(text.find("Created from:"), std::string::npos) << text;
    }
    KeepPdf("v2_print_original_fit");
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(w->ShownImage(), 1);
}

TEST_F(PrintImage, PrinterFailureIsReported)
{
    CFrmEngrave* w = Process(false);
    ASSERT_TRUE(w);
    pdf = data.File("no such folder/print.pdf");
    CMsgBoxScript boxes {IDOK};
    WhenShown("frmPrint", [](CForm* f) { f->Ctl<CSSCommand>("cmdOK")->SetValue(true); });
    w->PrintCommand();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, "Printing Failed");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace
