// What a report asks of the printer it draws on: the device's resolution,
// the whole sheet and the part of it the device can print, all in device
// pixels. Version 3's session report and its print preview lay themselves
// out from these values, so a page comes out the same on any printer with
// the same sheet, margins and resolution; tests print to PDF. Version 2
// prints through the forms run-time's printer surface (platform/forms,
// CPrinterSurface), which measures the printer itself and does not use
// these values.
#pragma once

class QPrinter;

struct CPrinterCaps {
    int m_nLogPixelsX = 0;        // dots per inch across
    int m_nLogPixelsY = 0;        // dots per inch down
    int m_nPhysicalWidth = 0;     // the whole sheet
    int m_nPhysicalHeight = 0;
    int m_nPhysicalOffsetX = 0;   // where the printable part starts on the sheet
    int m_nPhysicalOffsetY = 0;
    int m_nHorzRes = 0;           // the printable part
    int m_nVertRes = 0;
};

// The printer's values at its current resolution, sheet, orientation and
// margins. A printer without a usable resolution gives all zeros.
CPrinterCaps GetPrinterCaps(const QPrinter& printer);
