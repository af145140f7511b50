/*
 * Derives the pixel values from the printer's page layout, with the one resolution QPrinter
 * reports serving both directions.
 */
#include "CPrinterCaps.h"

#include <QPageLayout>
#include <QPrinter>
#include <QRect>

CPrinterCaps GetPrinterCaps(const QPrinter& printer)
{
    CPrinterCaps caps;
    const int dpi = printer.resolution();
    if (dpi < 1) return caps;
    const QPageLayout layout = printer.pageLayout();
    const QRect sheet = layout.fullRectPixels(dpi);
    // In the layout's full-page mode this equals the sheet, margins ignored, so both offsets come
    // out 0.
    const QRect printable = layout.paintRectPixels(dpi);
    caps.m_nLogPixelsX = dpi;
    caps.m_nLogPixelsY = dpi;
    caps.m_nPhysicalWidth = sheet.width();
    caps.m_nPhysicalHeight = sheet.height();
    caps.m_nPhysicalOffsetX = printable.left();
    caps.m_nPhysicalOffsetY = printable.top();
    caps.m_nHorzRes = printable.width();
    caps.m_nVertRes = printable.height();
    return caps;
}
