// What an image pane needs of the program to print the session report and
// to preview it: the program's one printer, whose paper, orientation and
// print-dialog choices every print and the preview share (Print Setup edits
// it), and the place where the preview page shows. The main window is the
// host of every session window's panes: its preview page takes the place of
// the session area until the preview closes.
#pragma once

class QPrinter;
class QWidget;

class CPrintHost {
public:
    virtual ~CPrintHost();

    // The program's printer.
    virtual QPrinter& GetPrinter() = 0;
    // Shows the preview page (which the host then parents) in place of the
    // session area; it ends when the page is closed or deleted.
    virtual void ShowPreviewPage(QWidget* page) = 0;
};
