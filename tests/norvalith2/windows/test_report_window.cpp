// The report window: the slate and its scroll bar by screen width, the
// report drawn at load, Print Report with the comments as wrapped (a long
// report on two pages), Cancel, and the Info commands that open it.
#include "PrintTestSupport.h"

#include "CFormScrollBar.h"
#include "CFrmReport.h"
#include "CPictureBox.h"
#include "CSSCommand.h"
#include "CTextBox.h"
#include "GrabWidget.h"
#include "NvRound.h"

#include <QAction>

#include <cstdlib>
#include <filesystem>

using namespace printtest;

namespace {

// Drives the report form as a user would and checks it through its controls, the message boxes it
// raises and the PDF its printing leaves at the path in pdf. Each test loads the form in mode 1
// (inputs only) or mode 2 (with process results), or lets the results window open it. The form is
// then printed or closed through its commands. printerAnswer and pdf steer the outcome, so they
// must be set before the print they affect. Checks on printed text and page counts run only where
// Poppler is present; without it, return values and the file's existence still count.
class ReportWindow : public CPrintTest {};

TEST_F(ReportWindow, SlateAndScrollBarBySize)
{
    struct Case {
        int width, height;
        double factor;
    };
    // 1280 shares the factor of 1024, so a wider screen does not shrink the slate further.
    for (const Case c : {Case {1024, 768, 1.8}, Case {800, 600, 2.0}, Case {640, 480, 2.5}, Case {1280, 1024, 1.8}}) {
        CScopedScreen size(c.width, c.height);
        EXPECT_EQ(CFrmReport::SlateFactor(c.width), c.factor);
        // QPointer turns null when the form is destroyed, which is how the end of the loop proves
        // that closing deletes it.
        QPointer<CFrmReport> w = new CFrmReport;
        w->Load(1);
        auto* port = w->Ctl<CPictureBox>("picPort");
        const CFitRect portRect = CForm::TwipsRect(port);
        const CFitRect slate = CForm::TwipsRect(&w->Slate());
        const double innerH = port->UnitsToTwipsY(port->ScaleHeight());
        // The slate is the factor times the viewport's inner height, within 30 twips, which is two
        // pixels at 96 dpi.
        EXPECT_NEAR(slate.height, innerH * c.factor, 2 * 15) << c.width;
        EXPECT_GT(slate.height, 0);
        CFormScrollBar& bar = w->ScrollBar();
        // The range is the part of the slate that the viewport's outer height cannot show. With a
        // slate of 10800 and a viewport of 6000, the maximum is 4800 and the steps are 301 and
        // 1201; the added 1 keeps a step from being zero on a short range.
        const int maximum = static_cast<int>(RoundHalfEven(slate.height - portRect.height));
        EXPECT_EQ(bar.Min(), 0);
        EXPECT_EQ(bar.Max(), maximum) << c.width;
        EXPECT_EQ(bar.singleStep(), std::abs(maximum / 16) + 1);
        EXPECT_EQ(bar.pageStep(), std::abs(maximum / 4) + 1);
        EXPECT_TRUE(bar.isEnabled());
        // Scrolling slides the slate up inside the viewport.
        bar.SetValue(maximum / 2);
        EXPECT_NEAR(CForm::TwipsRect(&w->Slate()).top, -(maximum / 2), 15);
        if (c.width == 1024) {
            bar.SetValue(0);
            EXPECT_TRUE(GrabWidget(w, "v2_report_window"));
        }
        w->CloseCommand();
        // Deletion is deferred, so the pointer turns null only after this runs.
        RunDeferredDeletes();
        EXPECT_TRUE(w.isNull());
    }
}

TEST_F(ReportWindow, PrintsTheReportAndTheWrappedComments)
{
    // The pass has to run first: the mode 2 report prints its results.
    CFrmEngrave* results = Process(true);
    ASSERT_TRUE(results);
    QPointer<CFrmReport> w = new CFrmReport;
    w->Load(2);
    auto* comments = w->Ctl<CMultiLineText>("txtUser");
    QString text;
    for (int i = 1; i <= 40; ++i) text += QStringLiteral("word%1 ").arg(i);
    text += QStringLiteral("\nsecond paragraph");
    comments->setPlainText(text);
    // Events are processed before counting so that the box has laid out the new text; the count is
    // reused below to walk the printed lines.
    QCoreApplication::processEvents();
    const int lines = comments->VisualLineCount();
    EXPECT_GT(lines, 2);   // the box wraps the first paragraph
    EXPECT_TRUE(GrabWidget(w, "v2_report_window_results"));

    // Cancel in the printer set-up prints nothing.
    printerAnswer = false;
    EXPECT_FALSE(w->PrintCommand());
    // This holds only because nothing has been printed yet in this test, so it must stay ahead of
    // the first successful print.
    EXPECT_FALSE(std::filesystem::exists(pdf));
    printerAnswer = true;

    CMsgBoxScript boxes;
    w->Ctl<CSSCommand>("cmdPrinter")->SetValue(true);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_TRUE(boxes.Calls().empty());
    KeepPdf("v2_report_with_comments");
    if (HavePoppler()) {
        const std::string page = PdfText();
        EXPECT_NE(page.find("Norvalith Report"), std::string::npos) << page;
        EXPECT_NE(page.find("Process Results"), std::string::npos);
        EXPECT_NE(page.find("Engraved Image: Unsaved"), std::string::npos);
        const auto heading = page.find("Engraver's Comments");
        ASSERT_NE(heading, std::string::npos);
        // Each visual line of the box on a line of its own, after the heading.
        std::size_t at = heading;
        // Each search starts where the last line was found, which enforces order. Once a line is
        // missing, the position is npos and the later searches fail too.
        for (int i = 0; i < lines; ++i) {
            const std::string line = comments->VisualLine(i, 1 << 20).trimmed().toStdString();
            at = page.find(line, at);
            EXPECT_NE(at, std::string::npos) << line;
        }
        EXPECT_EQ(PdfPages(), 1);
    }

    // A long comment runs onto a second page: every line printed once, in
    // order, none lost at the foot of the first page.
    std::filesystem::remove(pdf);
    QString many;
    for (int i = 1; i <= 45; ++i) many += QStringLiteral("comment line %1\n").arg(i);
    comments->setPlainText(many);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->PrintCommand());
    KeepPdf("v2_report_two_pages");
    if (HavePoppler()) {
        EXPECT_EQ(PdfPages(), 2);
        const std::string first = PdfText(1), second = PdfText(2);
        EXPECT_NE(first.find("Norvalith Report"), std::string::npos);
        EXPECT_EQ(second.find("Norvalith Report"), std::string::npos);
        EXPECT_NE(second.find("comment line 45"), std::string::npos) << second;
        const std::string all = first + second;
        std::size_t at = 0;
        for (int i = 1; i <= 45; ++i) {
            const std::string line = "comment line " + std::to_string(i) + "\n";
            at = all.find(line, at);
            ASSERT_NE(at, std::string::npos) << line;
        }
    }

    // Narrow letters put more than 120 characters on one line of the box:
    // the line is printed whole.
    std::filesystem::remove(pdf);
    comments->setPlainText(QStringLiteral("il ").repeated(300));
    QCoreApplication::processEvents();
    const QString wide = comments->VisualLine(0, 1 << 20);
    // Guards the case itself: with a shorter first line, the print check below would prove nothing
    // about long lines.
    EXPECT_GT(wide.size(), 120);
    EXPECT_TRUE(w->PrintCommand());
    if (HavePoppler()) {
        const std::string page = PdfText();
        EXPECT_NE(page.find(wide.trimmed().toStdString()), std::string::npos) << page;
    }
    w->CloseCommand();
}

TEST_F(ReportWindow, EmptyCommentsPrintOneEmptyLineAndFailuresAreReported)
{
    QPointer<CFrmReport> w = new CFrmReport;
    w->Load(1);
    // An empty box still counts as one visual line.
    EXPECT_EQ(w->Ctl<CMultiLineText>("txtUser")->VisualLineCount(), 1);
    EXPECT_TRUE(w->PrintCommand());
    if (HavePoppler()) {
        const std::string page = PdfText();
        EXPECT_NE(page.find("Norvalith Inputs"), std::string::npos) << page;
        EXPECT_EQ(page.find("Process Results"), std::string::npos);
    }
    // The folder does not exist, so the PDF cannot be created and the print must fail with one
    // message, leaving the window open.
    pdf = data.File("missing folder/report.pdf");
    CMsgBoxScript boxes {IDOK};
    EXPECT_FALSE(w->PrintCommand());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].caption, "Printing Failed");
    EXPECT_TRUE(w->isVisible());
    w->CloseCommand();
}

TEST_F(ReportWindow, InfoCommandsOpenTheWindowInTheirMode)
{
    CFrmEngrave* results = Process(false);
    ASSERT_TRUE(results);
    int mode = 0;
    // The handler must be in place before the button is pressed. It closes the window from inside;
    // if it never ran, mode would stay 0 and the check below would fail.
    WhenShown("frmReport", [&](CForm* f) {
        mode = qobject_cast<CFrmReport*>(f)->Mode();
        EXPECT_EQ(f->Caption().toStdString(), "Info Report Window");
        f->Ctl<CSSCommand>("cmdClose")->SetValue(true);
    });
    results->Ctl<CSSCommand>("cmdInfo")->SetValue(true);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(Program().ReportMode, 2);
    EXPECT_EQ(FindForm("frmReport"), nullptr);

    // Print Information prints the full report straight to the printer.
    results->MenuItem("mnuPrintInfo")->trigger();
    // Nothing was printed earlier in this test, so the file can only come from the menu command.
    ASSERT_TRUE(std::filesystem::exists(pdf));
    if (HavePoppler()) {
        EXPECT_NE(PdfText().find("Norvalith Report"), std::string::npos);
    }
}

}  // namespace
