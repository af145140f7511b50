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
#include <QStandardPaths>

#include <string>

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
