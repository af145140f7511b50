// Print Setup: the printer, paper size and orientation of the program's one
// printer, which every print and the print preview of the session report
// then use. The choices are the printers the desktop knows and a PDF file;
// the paper sizes those the chosen printer takes (a PDF file takes the
// usual ones). OK applies them to the printer; Cancel leaves it as it was.
#pragma once

#include <QDialog>
#include <QList>
#include <QPageSize>

class QButtonGroup;
class QComboBox;
class QPrinter;
class QRadioButton;

class CDlgPrintSetup : public QDialog {
    Q_OBJECT

public:
    CDlgPrintSetup(QPrinter& printer, QWidget* parent = nullptr);

    // The name shown for printing to a PDF file.
    static QString PdfFileName();
    // The paper sizes the dialog offers for a printer (by name; empty: a
    // PDF file, which takes the usual sizes, as does a printer that names
    // none).
    static QList<QPageSize> PaperSizes(const QString& printerName);

    void accept() override;

private:
    void FillPaperSizes();

    QPrinter& m_printer;
    QComboBox* m_pPrinterName = nullptr;
    QComboBox* m_pPaperSize = nullptr;
    QRadioButton* m_pPortrait = nullptr;
    QRadioButton* m_pLandscape = nullptr;
};
