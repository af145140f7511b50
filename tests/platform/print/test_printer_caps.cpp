// The printer's capabilities as a report reads them, from a PDF printer
// whose sheet, margins and resolution the test sets.
#include "CPrinterCaps.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <gtest/gtest.h>

// Each case sets up a printer of its own, reads its capabilities once through GetPrinterCaps and
// checks them against sheet sizes written out in the table and offsets worked out from the margin.
TEST(PrinterCaps, SheetAndPrintablePartInDevicePixels)
{
    // The sheet's pixels are those after turning: letter across is 11 x 8.5 inches, so 6600 x 5100
    // at 600 dpi.
    const struct {
        const char* what;
        QPageSize::PageSizeId size;
        QPageLayout::Orientation orientation;
        int dpi;
        double margin;       // inches, every side
        int sheetW, sheetH;  // pixels at dpi
    } cases[] = {
        {"letter at 300 dpi, quarter-inch margins", QPageSize::Letter, QPageLayout::Portrait, 300, 0.25, 2550, 3300},
        {"letter across at 600 dpi, no margins", QPageSize::Letter, QPageLayout::Landscape, 600, 0.0, 6600, 5100},
        {"legal at 96 dpi, half-inch margins", QPageSize::Legal, QPageLayout::Portrait, 96, 0.5, 816, 1344},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPrinter printer(QPrinter::HighResolution);
        // Qt writes PDF itself, so no installed printer is needed.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(c.dpi);
        printer.setPageLayout(QPageLayout(QPageSize(c.size), c.orientation,
                                          QMarginsF(c.margin, c.margin, c.margin, c.margin), QPageLayout::Inch));
        const CPrinterCaps caps = GetPrinterCaps(printer);
        // 0.25 inch at 300 dpi gives 75 pixels, 0.5 at 96 gives 48; the cast would cut off a
        // fraction, but these products are whole.
        const int m = static_cast<int>(c.margin * c.dpi);
        EXPECT_EQ(caps.m_nLogPixelsX, c.dpi);
        EXPECT_EQ(caps.m_nLogPixelsY, c.dpi);
        EXPECT_EQ(caps.m_nPhysicalWidth, c.sheetW);
        EXPECT_EQ(caps.m_nPhysicalHeight, c.sheetH);
        EXPECT_EQ(caps.m_nPhysicalOffsetX, m);
        EXPECT_EQ(caps.m_nPhysicalOffsetY, m);
        // The margin comes off both sides: 2550 - 2 * 75 leaves 2400 across in the first case.
        EXPECT_EQ(caps.m_nHorzRes, c.sheetW - 2 * m);
        EXPECT_EQ(caps.m_nVertRes, c.sheetH - 2 * m);
    }
}
