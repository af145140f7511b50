// An image pane of a session window: it shows the session's image for its
// pane (already resampled by the session to the pane's zoom) on a grey
// surround, or stamps the product's word mark when the pane has no image.
// The mouse zooms and pans:
//   click                 zoom in around the point (mode 2, the default)
//   Alt+click, right click zoom out (mode 3)
//   Space+click           re-centre on the point (mode 1, pan); Space+drag
//                         scrolls the pane's 100 x 100 scroll area and ends
//                         as a re-centring at the release point
//   drag                  zoom to the rectangle (shown inverted while
//                         dragging), whatever the mode
// Each mode has its own cursor; every move stores the cursor position in
// the session and updates the status bar.
//
// The first pane also prints and previews the session report, through its
// print host (the program's printer; the preview page shows in place of the
// session area): its print and preview flags say that a print or the
// preview runs; the report is drawn on the printer's pages, the pane itself
// keeps its image.
#pragma once

#include "CSessionView.h"
#include "NvGeometry.h"

#include <QCursor>
#include <QImage>
#include <QPointer>

#include <functional>

class CMyPreviewView;
class CPrintHost;
struct CReportLayout;
class QPainter;
class QPrinter;

class CNVViewBitmap : public CSessionView {
    Q_OBJECT

public:
    // Mouse modes.
    enum { ModePan = 1, ModeZoomIn = 2, ModeZoomOut = 3 };
    // Total size of the scroll area, in logical units.
    static constexpr int kScrollTotal = 100;

    CNVViewBitmap(CPrintHost& host, QWidget* parent = nullptr);
    ~CNVViewBitmap() override;

    // --- the framework's view steps ------------------------------------------
    void OnInitialUpdate() override;
    // Stores the client rectangle as the pane's and updates the status
    // panes; does not repaint. An open preview of the report is drawn
    // again.
    void OnUpdate(CView* sender, long hint, void* object) override;
    // The pane (the report is drawn only on printers' and the preview's
    // pages).
    void OnDraw(QPainter& dc);
    // Clears the print and preview flags and repaints the pane.
    void OnEndPrinting();

    // --- printing -------------------------------------------------------------
    // Prints the report on the program's printer: with the print dialog
    // (whose choices the printer keeps for the next print), or straight to
    // the printer as it is set up (direct). A cancelled or failed print
    // leaves the pane drawing its image again.
    void OnFilePrint(bool direct);
    // Opens the print preview of the report (CMyPreviewView) in the host's
    // preview place, on the program printer's paper and orientation.
    void OnFilePrintPreview();
    // Draws the report on a printer's pages (and gives the layout drawn);
    // false when nothing could be drawn on it.
    bool PrintReportOn(QPrinter& printer, CReportLayout* drawn = nullptr);
    // The step before printing: the print dialog, or for a direct print the
    // default printer as it is. False: the user cancelled or there is no
    // printer. Another step can stand in (a file printer without dialog);
    // an empty one restores the standard step.
    using PrinterSetup = std::function<bool(QPrinter& printer, bool direct)>;
    static void SetPrinterSetup(PrinterSetup setup);

    bool IsInPreview() const override { return m_bPreview != 0; }
    bool IsPrinting() const { return m_bPrint != 0; }
    void PrintReport(bool direct) override { OnFilePrint(direct); }
    void PrintPreview() override { OnFilePrintPreview(); }
    void EndPrintPreview() override;
    CMyPreviewView* GetPreview() const;
    CPrintHost& GetPrintHost() const { return m_host; }

    // --- mouse mode -------------------------------------------------------------
    // Space: pan; else Alt or a right drag: zoom out; else zoom in. Shows
    // the mode's cursor.
    void UpdateCursorMode();
    // Inverts the drag rectangle on the pane; a second call restores it.
    void DrawTrackRect();
    int GetMouseMode() const { return m_nMouseMode; }
    CNvRect GetDragRect() const { return m_rcDrag; }
    bool IsTrackRectShown() const { return m_bTrackShown; }
    QPoint GetScrollPosition() const { return m_ptScroll; }
    const QCursor& GetModeCursor(int mode) const;

    // Moves the main window one pixel wider and back, so that every frame
    // lays its panes out again.
    static void RelayoutMainWindow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void DrawPane(QPainter& dc);
    bool DrawReport(QPainter& dc, QPrinter& printer, CReportLayout* drawn);
    void ReadKeyState(QKeyEvent* event, bool pressed);
    void StoreCursor(const QPoint& point);

    CPrintHost& m_host;
    QImage m_logo;                 // the word mark, light on black
    QImage m_logoMask;             // black where the word mark is
    CNvRect m_rcClient;
    CNvRect m_rcDrag;              // anchor (left, top), current point (right, bottom)
    int m_nMouseMode = ModeZoomIn;
    int m_bLeftDrag = 0;
    int m_bRightDrag = 0;
    int m_bAltDown = 0;
    int m_bSpaceDown = 0;
    int m_bPreview = 0;
    int m_bPrint = 0;
    bool m_bTrackShown = false;
    CNvRect m_rcTrack;             // the rectangle shown inverted
    QPoint m_ptScroll;
    QCursor m_zoomInCursor;
    QCursor m_zoomOutCursor;
    QCursor m_panCursor;
    QPointer<CMyPreviewView> m_pPreview;
};
