// frmReport, the "Info Report Window": the information report on the
// screen (its title block on the window's own grey surface, its body on
// the tall slate that scrolls inside a fixed viewport), a box for the
// engraver's comments and Print Report, which prints the report and the
// comments as the box wraps them. Opened modally by the Info commands of
// the input selection window (mode 1) and the results window (mode 2); the
// comments last as long as the window.
#pragma once

#include "CForm.h"

class CPictureBox;
class CFormScrollBar;

class CFrmReport : public CForm {
    Q_OBJECT
public:
    CFrmReport();

    // Loads the window for a report of that mode (it draws the report).
    void Load(int mode);
    // Loads and shows the window modally; it is unloaded when it returns.
    static void ShowFor(int mode);

    // The slate height factor for a screen width: 1.8 at 1024 pixels, 2.0
    // at 800, 2.5 at 640, the nearest of these for other widths.
    static double SlateFactor(int screenWidth);

    void Scrolled(int value);
    // Print Report: the printer set-up, the report and the comments. False
    // when cancelled or when the printer failed (which is reported).
    bool PrintCommand();
    void CloseCommand();

    int Mode() const { return m_mode; }
    CPictureBox& Slate() const;
    CFormScrollBar& ScrollBar() const;

private:
    int m_mode = 1;
};
