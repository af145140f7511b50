/*
 * Lets the user pick printer, paper size and orientation, and writes the choice into the QPrinter
 * it was given, by reference, only on OK. The constructor reads that printer's present state into
 * the controls. Choosing another printer refills the paper list, and accept() carries the three
 * choices over. An entry of the printer list holds the printer's name as its data, and an empty
 * name stands for the PDF file throughout.
 */
#include "CDlgPrintSetup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The sizes offered for a PDF file, or a printer that names none.
const QPageSize::PageSizeId kUsualSizes[] = {QPageSize::Letter, QPageSize::Legal, QPageSize::Executive,
                                             QPageSize::Tabloid, QPageSize::A3,    QPageSize::A4,
                                             QPageSize::A5,      QPageSize::B5};

}  // namespace

CDlgPrintSetup::CDlgPrintSetup(QPrinter& printer, QWidget* parent) : QDialog(parent), m_printer(printer)
{
    setWindowTitle(QStringLiteral("Print Setup"));
    setObjectName(QStringLiteral("nvPrintSetup"));

    auto* printerBox = new QGroupBox(QStringLiteral("Printer"), this);
    m_pPrinterName = new QComboBox(printerBox);
    m_pPrinterName->setObjectName(QStringLiteral("nvPrinterName"));
    for (const QString& name : QPrinterInfo::availablePrinterNames()) m_pPrinterName->addItem(name, name);
    // Added last, so that count() - 1 below is its index. Its empty data is what PaperSizes() and
    // accept() take for a PDF file.
    m_pPrinterName->addItem(PdfFileName(), QString());
    const bool native = printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
    const int current = native ? m_pPrinterName->findData(printer.printerName()) : m_pPrinterName->count() - 1;
    // findData() gives -1 for a printer the desktop no longer lists, and the PDF entry is then
    // chosen.
    m_pPrinterName->setCurrentIndex(current >= 0 ? current : m_pPrinterName->count() - 1);
    auto* printerForm = new QFormLayout(printerBox);
    printerForm->addRow(QStringLiteral("&Name:"), m_pPrinterName);

    auto* paperBox = new QGroupBox(QStringLiteral("Paper"), this);
    m_pPaperSize = new QComboBox(paperBox);
    m_pPaperSize->setObjectName(QStringLiteral("nvPaperSize"));
    auto* paperForm = new QFormLayout(paperBox);
    paperForm->addRow(QStringLiteral("Si&ze:"), m_pPaperSize);

    auto* orientationBox = new QGroupBox(QStringLiteral("Orientation"), this);
    m_pPortrait = new QRadioButton(QStringLiteral("P&ortrait"), orientationBox);
    m_pPortrait->setObjectName(QStringLiteral("nvPortrait"));
    m_pLandscape = new QRadioButton(QStringLiteral("L&andscape"), orientationBox);
    m_pLandscape->setObjectName(QStringLiteral("nvLandscape"));
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? m_pLandscape : m_pPortrait)->setChecked(true);
    auto* orientationColumn = new QVBoxLayout(orientationBox);
    orientationColumn->addWidget(m_pPortrait);
    orientationColumn->addWidget(m_pLandscape);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(paperBox, 1);
    row->addWidget(orientationBox);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // The first filling finds the paper list empty and so starts from the printer's own size. It
    // needs the printer entry already chosen above.
    FillPaperSizes();
    connect(m_pPrinterName, &QComboBox::currentIndexChanged, this, [this] { FillPaperSizes(); });
}

QString CDlgPrintSetup::PdfFileName() { return QStringLiteral("PDF file"); }

QList<QPageSize> CDlgPrintSetup::PaperSizes(const QString& printerName)
{
    // Custom sizes are left out because the list keeps only a size's id, and a size cannot be
    // built again from the Custom id.
    QList<QPageSize> sizes;
    if (!printerName.isEmpty())
        for (const QPageSize& size : QPrinterInfo::printerInfo(printerName).supportedPageSizes())
            if (size.id() != QPageSize::Custom) sizes.append(size);
    // Also the way out for a name that is not known or a printer with custom sizes alone, so the
    // list returned is not empty.
    if (sizes.isEmpty())
        for (QPageSize::PageSizeId id : kUsualSizes) sizes.append(QPageSize(id));
    return sizes;
}

void CDlgPrintSetup::FillPaperSizes()
{
    // Keep the size shown (else the printer's) where the printer takes it.
    const QPageSize::PageSizeId keep = m_pPaperSize->count() > 0
                                           ? static_cast<QPageSize::PageSizeId>(m_pPaperSize->currentData().toInt())
                                           : m_printer.pageLayout().pageSize().id();
    // The size to keep has to be read before this, as clearing drops the current data.
    m_pPaperSize->clear();
    for (const QPageSize& size : PaperSizes(m_pPrinterName->currentData().toString()))
        m_pPaperSize->addItem(size.name(), static_cast<int>(size.id()));
    const int at = m_pPaperSize->findData(static_cast<int>(keep));
    // With Legal shown, a printer without Legal gets its first size. Going back to the earlier
    // printer does not bring Legal back, since the size shown is then the one kept.
    m_pPaperSize->setCurrentIndex(at >= 0 ? at : 0);
}

void CDlgPrintSetup::accept()
{
    const QString name = m_pPrinterName->currentData().toString();
    if (name.isEmpty()) {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
    } else {
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(name);
    }
    // Paper and orientation follow the choice of printer, so that they are set on the one chosen.
    if (m_pPaperSize->currentIndex() >= 0)
        m_printer.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(m_pPaperSize->currentData().toInt())));
    m_printer.setPageOrientation(m_pLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QDialog::accept();
}
