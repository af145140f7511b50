/*
 * Prints through a single QPainter that stays open for the whole document. BeginDevice opens it at
 * the first drawing and carries out a page break that NewPage has only noted; EndDevice leaves it
 * open. The printer is referenced, not owned, and must outlive the surface.
 */
#include "CPrinterSurface.h"

#include <QPageLayout>
#include <QPrinter>

CPrinterSurface::CPrinterSurface(QPrinter& printer) : m_printer(printer)
{
    SetScaleMode(ScaleMode::Twips);
}

CPrinterSurface::~CPrinterSurface()
{
    if (m_painter.isActive()) m_painter.end();
}

double CPrinterSurface::Resolution() const
{
    const int r = m_printer.resolution();
    return r > 0 ? r : 72.0;
}

QSizeF CPrinterSurface::DevSize() const
{
    const QRectF paint = m_printer.pageLayout().paintRectPixels(static_cast<int>(Resolution()));
    return paint.size();
}

double CPrinterSurface::PageWidthTwips() const
{
    // A point is 20 twips, so a page 612 points wide gives 12240.
    return m_printer.pageLayout().fullRectPoints().width() * 20.0;
}

double CPrinterSurface::PageHeightTwips() const
{
    return m_printer.pageLayout().fullRectPoints().height() * 20.0;
}

const QPaintDevice* CPrinterSurface::MetricsDevice() const
{
    return &m_printer;
}

QPainter* CPrinterSurface::BeginDevice()
{
    if (m_failed) return nullptr;
    if (!m_painter.isActive()) {
        if (!m_painter.begin(&m_printer)) {
            m_failed = true;
            return nullptr;
        }
        m_pages = 1;
        m_pagePending = false;
    }
    if (m_pagePending) {
        if (!m_printer.newPage()) {
            m_failed = true;
            return nullptr;
        }
        ++m_pages;
        m_pagePending = false;
    }
    return &m_painter;
}

void CPrinterSurface::NewPage()
{
    // This is a flag, not a count: two calls with no drawing between them give one page break, and
    // a call before the first drawing gives none.
    if (m_painter.isActive()) m_pagePending = true;
    SetCurrentX(ScaleLeft());
    SetCurrentY(ScaleTop());
}

void CPrinterSurface::EndDoc()
{
    if (m_painter.isActive()) m_painter.end();
    m_pagePending = false;
}

void CPrinterSurface::KillDoc()
{
    if (m_painter.isActive()) {
        // The abort comes first, because ending the painter would finish the job normally.
        m_printer.abort();
        m_painter.end();
    }
    m_pagePending = false;
}
