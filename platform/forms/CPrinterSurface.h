// The printer as a drawing surface: the drawing area is the printable area
// of the page, measured at the printer's resolution (pixels are printer
// pixels; DrawWidth is in printer pixels too). The document begins with the
// first drawing. NewPage finishes the page (the next drawing starts a new
// one); EndDoc finishes the document without adding a blank page; KillDoc
// abandons it. When the printer cannot begin, Failed() is true and drawing
// does nothing.
#pragma once

#include "CPainterSurface.h"

#include <QPainter>

class QPrinter;

class CPrinterSurface : public CPainterSurface {
public:
    explicit CPrinterSurface(QPrinter& printer);
    ~CPrinterSurface() override;

    bool IsPrinter() const override { return true; }
    void NewPage() override;
    void EndDoc() override;
    void KillDoc();
    bool Failed() const { return m_failed; }
    int PagesStarted() const { return m_pages; }

    // The page itself in twips (the paper, not only the printable area).
    double PageWidthTwips() const;
    double PageHeightTwips() const;
    // Printer pixels per inch.
    double Resolution() const;

protected:
    QSizeF DevSize() const override;
    double DevDpiX() const override { return Resolution(); }
    double DevDpiY() const override { return Resolution(); }
    void DevClear() override {}
    QPainter* BeginDevice() override;
    void EndDevice(QPainter*) override {}
    const QPaintDevice* MetricsDevice() const override;

private:
    QPrinter& m_printer;
    QPainter m_painter;
    bool m_failed = false;
    bool m_pagePending = false;
    int m_pages = 0;
};
