// The printing tests' fixture: the windows' fixture with the results
// window over a generated photograph and the cherry material, a fixed
// clock, the program's printer sent to a PDF file, and the PDF's text and
// pages through poppler's tools when they are installed.
#pragma once

#include "WindowsTestSupport.h"

#include "CFrmEngrave.h"
#include "CMsgBoxScript.h"
#include "FormsClock.h"
#include "Navigation.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>

#include <string>
#include <vector>

namespace printtest {

inline CFormsDateTime FixedTime() { return CFormsDateTime {2024, 3, 5, 14, 7, 9, 0}; }

class CPrintTest : public wintest::CWindowsTest {
public:
    void SetUp() override
    {
        CWindowsTest::SetUp();
        SetWindowLoader(MainWindow::Results, [] { return CFrmEngrave::LoadNew(); });
        m_previousBeep = SetBeepHook([] {});
        pdf = data.File("print.pdf");
        m_previousPrinter = CCommonDialog::SetPrinterBackend([this](QPrinter& p, QWidget*) {
            ++printerDialogs;
            if (!printerAnswer) return false;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(QString::fromStdString(pdf));
            p.setResolution(600);
            p.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            return true;
        });
    }

    void TearDown() override
    {
        CCommonDialog::SetPrinterBackend(std::move(m_previousPrinter));
        SetBeepHook(std::move(m_previousBeep));
        CWindowsTest::TearDown();
    }

    static bool HavePoppler()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
    }

    static std::string Run(const QString& tool, const QStringList& args)
    {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
    }

    // The text of page (1-based; 0 for all pages), laid out as printed.
    std::string PdfText(int page = 0) const
    {
        QStringList args {QStringLiteral("-layout")};
        if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        args << QString::fromStdString(pdf) << QStringLiteral("-");
        return Run(QStringLiteral("pdftotext"), args);
    }

    // Whether the PDF's text (PdfText) holds the line as the page prints
    // it: whole, or, when it is wider than the page, its start and its end
    // on either side of "…" (a row of its own). Runs of blanks count as
    // one, as pdftotext gives them.
    static bool HoldsLine(const std::string& text, const std::string& line)
    {
        const auto collapsed = [](const std::string& s) {
            const QString simple = QString::fromStdString(s).simplified();
            return simple.toStdString();
        };
        const std::string whole = collapsed(line);
        const std::string ellipsis = "\u2026";
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos) end = text.size();
            const std::string row = collapsed(text.substr(from, end - from));
            from = end + 1;
            if (row.find(whole) != std::string::npos) return true;
            const std::size_t at = row.find(ellipsis);
            if (at == std::string::npos || at == 0 || at + ellipsis.size() == row.size()) continue;
            const std::string start = row.substr(0, at), last = row.substr(at + ellipsis.size());
            if (start.size() + last.size() < whole.size() && whole.starts_with(start) && whole.ends_with(last))
                return true;
        }
        return false;
    }

    // Each word pdftotext finds on the first page, with its box in points
    // from the page's top left.
    struct PdfWord {
        std::string text;
        QRectF box;
    };
    std::vector<PdfWord> PdfWords() const
    {
        const std::string html = Run(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                      QStringLiteral("-l"), QStringLiteral("1"), QString::fromStdString(pdf),
                                      QStringLiteral("-")});
        static const QRegularExpression word(QStringLiteral(
            R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re"));
        std::vector<PdfWord> words;
        for (auto it = word.globalMatch(QString::fromStdString(html)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
            const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
            words.push_back({m.captured(5).toStdString(), QRectF(topLeft, bottomRight)});
        }
        return words;
    }

    int PdfPages() const
    {
        const std::string info = Run(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
        const auto at = info.find("Pages:");
        return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
    }

    // Keeps a copy of the PDF under <build>/grabs/ for a person to look at.
    void KeepPdf(const char* name) const
    {
        const QString dir = QStringLiteral(NV_TEST_BINARY_DIR) + QStringLiteral("/grabs");
        QDir().mkpath(dir);
        const QString to = dir + u'/' + QString::fromUtf8(name) + QStringLiteral(".pdf");
        QFile::remove(to);
        QFile::copy(QString::fromStdString(pdf), to);
    }

    std::string pdf;
    bool printerAnswer = true;
    bool landscape = false;
    int printerDialogs = 0;
    CScopedFormsClock clock {FixedTime};

private:
    BeepHook m_previousBeep;
    CCommonDialog::PrinterBackend m_previousPrinter;
};

}  // namespace printtest
