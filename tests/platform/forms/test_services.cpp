/*
 * The services around the forms are run here without a user: file and printer dialogs, printing,
 * the disk-space caption, the beep and message boxes. Most tests put a scripted backend, probe or
 * hook in place of the real one, drive the public call, and put the previous one back, because
 * these replacements are shared by the whole process. One test drives a real Qt file dialog by
 * keyboard instead. Printed output is checked twice, through a PDF read back with the poppler
 * tools and through a surface that records its calls with fixed text metrics.
 */
#include "CCommonDialog.h"
#include "CForm.h"
#include "CMsgBoxScript.h"
#include "CPrinterSurface.h"
#include "CRecordingSurface.h"
#include "FormsServices.h"
#include "FormsStatus.h"
#include "FormsTestSupport.h"
#include "NvModalAnswerer.h"
#include "NvTestSupport.h"

#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs a poppler tool; empty when it is not installed.
bool HaveTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

QString PdfText(const QString& pdf)
{
    QProcess p;
    // The last argument, a single dash, sends the text to standard output, where it is read below;
    // -layout keeps the arrangement of the page.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(CommonDialog, FilterStringsAndDefaultExtension)
{
    const auto f = CCommonDialog::ParseFilter("Parameter Files (*.prm)|*.prm|All Files|*.*");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1], std::make_pair(std::string("All Files"), std::string("*.*")));
    // The description already names its pattern, which must not appear twice.
    EXPECT_EQ(CCommonDialog::DialogFilterText(f[0].first, f[0].second), "Parameter Files (*.prm)");
    // The pattern *.* becomes a plain *, since as a glob it would leave out names without a dot.
    EXPECT_EQ(CCommonDialog::DialogFilterText(f[1].first, f[1].second), "All Files (*)");
    EXPECT_EQ(CCommonDialog::DialogFilterText("Pictures", "*.bmp;*.tif"), "Pictures (*.bmp *.tif)");
    EXPECT_TRUE(CCommonDialog::ParseFilter("").empty());
    // A description with no pattern after it makes no pair and is dropped.
    EXPECT_EQ(CCommonDialog::ParseFilter("Odd|*.x|Trailing").size(), 1u);

    std::vector<CFileDialogRequest> asked;
    std::optional<CFileDialogAnswer> answer = CFileDialogAnswer{"/data/out", 1};
    // The backend holds references to asked and answer, so assigning answer later changes what the
    // next dialog returns. For the same reason it must not stay installed after this test, when
    // both are gone.
    auto previous = CCommonDialog::SetFileBackend([&](const CFileDialogRequest& r, QWidget*) {
        asked.push_back(r);
        return answer;
    });
    CCommonDialog dlg;
    dlg.Filter = "Image Files (*.bmp)|*.bmp";
    dlg.DefaultExt = "bmp";
    dlg.FileName = "*.bmp";
    dlg.DialogTitle = "Save Engraved Image";
    dlg.InitDir = "/data";
    ASSERT_TRUE(dlg.ShowSave());
    // The answer /data/out has no extension, so DefaultExt adds bmp.
    EXPECT_EQ(dlg.FileName, "/data/out.bmp");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    EXPECT_EQ(asked[0].fileName, "");        // a wildcard name is no start name
    EXPECT_EQ(asked[0].initDir, "/data");
    EXPECT_EQ(asked[0].title, "Save Engraved Image");

    answer = CFileDialogAnswer{"/data/photo.tif", 2};
    dlg.Filter = "Image Files (*.bmp)|*.bmp|All Files|*.*";
    ASSERT_TRUE(dlg.ShowOpen());
    EXPECT_EQ(dlg.FileName, "/data/photo.tif");   // an extension of its own is kept
    EXPECT_EQ(dlg.FilterIndex, 2);
    EXPECT_FALSE(asked[1].save);
    // The name left by the save is the start name of the next dialog, as it holds no wildcard.
    EXPECT_EQ(asked[1].fileName, "/data/out.bmp");

    answer.reset();                               // Cancel
    EXPECT_FALSE(dlg.ShowSave());
    // Cancel returns false and leaves the earlier name in place, so callers must test the result
    // and not the name.
    EXPECT_EQ(dlg.FileName, "/data/photo.tif");
    CCommonDialog::SetFileBackend(std::move(previous));
}

// The dialog goes into a folder named in its file-name field, typed or
// picked, and empties the field: a name typed next is a name of its own,
// and Open (or Save) pressed again names nothing inside the folder.
TEST(CommonDialog, AFolderNamedInTheFileNameFieldIsEnteredAndTheFieldEmptied)
{
    CTempDir dir;
    // The folder is named like a parameter file, so its name passes the filter and gets no
    // extension added; only a look at the disk tells it from a file.
    const std::filesystem::path folder = dir.Path() / "sets" / "x.prm";
    std::filesystem::create_directories(folder);
    const std::string chosen = dir.File("chosen.prm");
    // The file has to exist, because the open round accepts only an existing one.
    WriteAll(chosen, std::vector<std::uint8_t>(10, 1));
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        QString entered, left;
        bool stayedOpen = false;
        // The answerer must exist before ShowOpen or ShowSave is called, as those calls do not
        // return until the dialog closes; this function runs while it is open.
        nvtest::CModalAnswerer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // fileNameEdit is the object name of the field in Qt's own file dialog; a native
            // dialog of the platform has no such child.
            auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            ASSERT_TRUE(name);
            // Typed into the field, which has the focus as the dialog opens.
            QApplication::setActiveWindow(dialog);
            name->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(name, QStringLiteral("x.prm"));
            QTest::keyClick(name, Qt::Key_Return);
            entered = dialog->directory().absolutePath();
            left = name->text();
            // The field should be empty now, and Return on an empty field must neither pick the
            // folder nor close the dialog.
            QTest::keyClick(name, Qt::Key_Return);
            stayedOpen = dialog->isVisible();
            // A path pasted where the cursor is, at the end of the field.
            name->end(false);
            // The cursor move cleared any selection, so insert replaces nothing: had x.prm been
            // left in the field, the path would be joined to it and name no such file.
            name->insert(QString::fromStdString(chosen));
            QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible()) dialog->reject();   // not taken: the test still ends
        });
        CCommonDialog dlg;
        dlg.InitDir = (dir.Path() / "sets").string();
        dlg.Filter = "Parameter Files (*.prm)|*.prm|All Files|*.*";
        dlg.DefaultExt = "prm";
        dlg.FileName = "*.prm";
        ASSERT_TRUE(save ? dlg.ShowSave() : dlg.ShowOpen());
        EXPECT_EQ(answer.Shown().size(), 1u);
        EXPECT_EQ(entered.toStdString(), folder.string());
        EXPECT_EQ(left.toStdString(), "");
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(dlg.FileName, chosen);
    }
}

TEST(PrinterSurface, WritesAPdfWithALineAndText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    // The printer set-up of the common dialog, scripted: print to a file.
    auto previous = CCommonDialog::SetPrinterBackend([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setResolution(300);
        return true;
    });
    CCommonDialog dlg;
    dlg.Flags = CCommonDialog::kPrintSetup;
    ASSERT_TRUE(dlg.ShowPrinter());
    CCommonDialog::SetPrinterBackend(std::move(previous));

    // The surface prints through the shared printer, which now carries the settings made by the
    // backend: PDF, Letter and 300 dots per inch.
    CPrinterSurface printer(FormsPrinter());
    EXPECT_TRUE(printer.IsPrinter());
    EXPECT_DOUBLE_EQ(printer.Resolution(), 300.0);
    // Letter is 8.5 inches wide, at 1440 twips an inch: 12240.
    EXPECT_DOUBLE_EQ(printer.PageWidthTwips(), 8.5 * 1440);
    printer.SetScaleMode(ScaleMode::Pixels);
    // Width in pixels over width in inches gives the resolution, whatever the margins take from
    // the page.
    const double r = printer.ScaleWidth() / (printer.WidthTwips() / 1440.0);
    EXPECT_NEAR(r, 300.0, 1e-6);   // printer pixels per inch, as the print commands measure it
    printer.SetScaleMode(ScaleMode::Inches);
    printer.SetDrawWidth(4);
    printer.Line(1, 1, 6, 1);
    printer.SetFontName("Arial");
    printer.SetFontSize(12);
    printer.SetFontBold(true);
    const QString title = QStringLiteral("Engraved Image");
    // TextWidth depends on the font, so the name, size and weight are set before the title is
    // centred. Both widths are in inches, the scale mode in force.
    printer.SetCurrentX((printer.ScaleWidth() - printer.TextWidth(title)) / 2);
    printer.SetCurrentY(1.5);
    printer.Print(title);
    printer.SetFontSize(10);
    printer.Print(QStringLiteral("IMAGE NOT SAVED"));
    // A page counts only once something is drawn on it, so PagesStarted stays at 1 below.
    printer.NewPage();
    printer.EndDoc();                 // no blank page after NewPage
    EXPECT_FALSE(printer.Failed());
    EXPECT_EQ(printer.PagesStarted(), 1);
    ASSERT_TRUE(QFile::exists(pdf));

    // The skip leaves the test here, after the checks that need no tool have run.
    if (!HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(title)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("IMAGE NOT SAVED")));
    // pdftotext ends each page with a form feed, so their number is the number of pages.
    EXPECT_EQ(text.count(u'\f'), 1);  // one page

    if (!HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    QProcess p;
    // At 50 dots per inch a place in inches times 50 is a pixel; -singlefile leaves the page
    // number out of the name, so the result is page.png.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                          QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // The line runs one inch below the printable area's top, from one inch
    // to six inches across; the printable area starts at the margins.
    const QRectF paint = FormsPrinter().pageLayout().paintRect(QPageLayout::Inch);
    const int y = static_cast<int>((paint.top() + 1.0) * 50);
    int dark = 0;
    // The scan keeps 0.2 inch away from both ends of the line, which leaves 4.6 x 50 = 230
    // columns. One row above and below is accepted for rounding, and the break counts a column
    // once. More than 200 dark columns means a line without large gaps.
    for (int x = static_cast<int>((paint.left() + 1.2) * 50); x < static_cast<int>((paint.left() + 5.8) * 50); ++x)
        for (int dy = -1; dy <= 1; ++dy)
            if (qGray(page.pixel(x, y + dy)) < 100) {
                ++dark;
                break;
            }
    EXPECT_GT(dark, 200);
}

TEST(RecordingSurface, FixedMetricsForReportLayouts)
{
    CRecordingSurface s;
    EXPECT_TRUE(s.IsPrinter());
    EXPECT_DOUBLE_EQ(s.ScaleWidth(), 12240.0);
    s.SetFontName("Arial");
    s.SetFontSize(10);
    EXPECT_DOUBLE_EQ(s.TextWidth(QStringLiteral("W")), 100.0);
    EXPECT_DOUBLE_EQ(s.TextHeight(), 240.0);
    s.SetFontBold(true);
    EXPECT_DOUBLE_EQ(s.TextWidth(QStringLiteral("Norvalith")), 990.0);
    s.SetCurrentX(720);
    s.SetCurrentY(720);
    s.Write(QStringLiteral("Norvalith"));
    s.Write(QStringLiteral(" Report"));
    s.EndLine();
    s.SetDrawWidth(4);
    s.Line(720, 1200, 11520, 1200);
    s.NewPage();
    s.EndDoc();
    const auto& e = s.Entries();
    // EndLine moves the position but records nothing, so there are two texts, the line, the new
    // page and the end.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].text, QStringLiteral("Norvalith"));
    EXPECT_EQ(e[0].rect.topLeft(), QPointF(720, 720));
    EXPECT_TRUE(e[0].bold);
    // The second text starts where the first ended, at 720 + 990 = 1710.
    EXPECT_EQ(e[1].rect.topLeft(), QPointF(1710, 720));
    EXPECT_EQ(e[2].op, CRecordingSurface::Op::Line);
    EXPECT_DOUBLE_EQ(e[2].lineWidth, 4.0);
    EXPECT_EQ(e[3].op, CRecordingSurface::Op::NewPage);
    EXPECT_EQ(e[4].op, CRecordingSurface::Op::EndDoc);
    EXPECT_DOUBLE_EQ(s.CurrentY(), 0.0);
    EXPECT_EQ(s.Texts(), (std::vector<QString>{"Norvalith", " Report"}));
}

TEST(FormsServices, DiskSpaceCaptionBeepAndInstance)
{
    CScopedScreen screen(1024, 768);
    // 1536 x 1048576 bytes are shown as 1536.0 MB.
    auto previous = SetFreeDiskProbe([](const std::string&) { return std::uint64_t(1536) * 1048576; });
    CFormSpec spec;
    spec.name = "frmImage";
    spec.caption = "Input Selection Window";
    spec.width = 3000;
    spec.height = 2000;
    CForm form(spec);
    ShowDiskSpaceCaption(form);
    EXPECT_EQ(form.Caption(), QStringLiteral("Input Selection Window"));   // monitor off
    FreeSpaceMonitor = -1;
    ShowDiskSpaceCaption(form);
    // The second call must replace the figure and not add another one to the caption.
    ShowDiskSpaceCaption(form);
    EXPECT_EQ(form.Caption(), QStringLiteral("Input Selection Window  --   Scratch Disk Free Space:   1536.0 MB"));
    form.SetCaption(QStringLiteral("About Norvalith"));
    // A form that opts out keeps its caption although the monitor is still on.
    form.SetShowsDiskSpace(false);
    ShowDiskSpaceCaption(form);
    EXPECT_EQ(form.Caption(), QStringLiteral("About Norvalith"));
    FreeSpaceMonitor = 0;
    // The real probe has to be back before the next check, which reads the actual disk.
    SetFreeDiskProbe(std::move(previous));
    EXPECT_GT(FreeDiskBytes(QDir::tempPath().toStdString()), 0u);
    // The nearest existing folder: the root's disk. Other tests write files
    // meanwhile, so the two readings may differ by a little.
    const double missing = static_cast<double>(FreeDiskBytes("/no/such/folder/at/all"));
    const double root = static_cast<double>(FreeDiskBytes("/"));
    EXPECT_GT(missing, 0.0);
    EXPECT_NEAR(missing, root, 256.0 * 1024 * 1024);

    int beeps = 0;
    auto oldBeep = SetBeepHook([&] { ++beeps; });
    Beep();
    EXPECT_EQ(beeps, 1);
    SetBeepHook(std::move(oldBeep));

    // The process number keeps the title apart from those of test runs going on at the same time.
    const std::string title = "nvforms-test-" + std::to_string(QCoreApplication::applicationPid());
    EXPECT_FALSE(PrevInstance(title));    // the first copy claims the title
}

TEST(MessageBoxes, ScriptedAnswersAreRecorded)
{
    // While the script exists, NvMessageBox takes its answers from this queue in order. The first
    // answer is Yes although the second button, No, is the default: a queued answer goes before
    // the default.
    CMsgBoxScript script{IDYES, IDCANCEL};
    EXPECT_EQ(NvMessageBox("Overwrite?", "File Already Exists", NvMb::YesNo | NvMb::IconError | NvMb::DefButton2),
              IDYES);
    EXPECT_EQ(NvMessageBox("Save first?", "Image Not Saved", NvMb::YesNoCancel), IDCANCEL);
    // Nothing queued: the default button's answer, counted as unexpected.
    EXPECT_EQ(NvMessageBox("Sure?", "Exit", NvMb::YesNo | NvMb::DefButton2), IDNO);
    ASSERT_EQ(script.Calls().size(), 3u);
    EXPECT_EQ(script.Calls()[0].caption, "File Already Exists");
    // The type word also holds the button and default bits, so the icon is masked out before
    // comparing.
    EXPECT_EQ(script.Calls()[0].type & NvMb::IconMask, NvMb::IconError);
    EXPECT_EQ(script.Unexpected(), 1);
    EXPECT_EQ(script.Pending(), 0u);
}
