// Printing a picture as it is shown, on one page: the print-size window
// frmPrint ("Print Window": Fit to Page or Actual Size), the printer set-up
// and the printed page: the picture centred on the page with a black frame,
// under it its title, the name of its file and a footer with the date and
// time. The results window prints its shown image with it; the plaque
// window prints the plaque the same way, with its own titles.
//
//   PrintedPicture page;
//   page.Picture = box.Image();                     // the kept drawing
//   page.WidthPixels = ...; page.HeightPixels = ...; // the box on the screen
//   page.ShownColumns = ...; page.ImageDpi = ...;    // for Actual Size
//   page.Title = "Engraved Image"; page.FileLine = ...; page.FooterPrefix = ...;
//   PrintPictureCommand(this, page);
#pragma once

#include "CForm.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <string>

class CDrawSurface;

// The answer of frmPrint: element 0 is 1 Fit to Page or 2 Actual Size,
// element 1 is 0 for OK or -1 for Cancel. Both buttons write both.
using PrintChoiceValues = std::array<std::int16_t, 2>;
constexpr std::int16_t kPrintFitToPage = 1;
constexpr std::int16_t kPrintActualSize = 2;

// frmPrint, the modal print-size window. Fit to Page is selected whenever
// it opens.
class CFrmPrint : public CForm {
    Q_OBJECT
public:
    CFrmPrint();

    void Load();
    // Shows the window modally and returns its answer (also kept in the
    // program's PrintChoice). A window that never answered (the program
    // ended meanwhile) counts as Cancel.
    static PrintChoiceValues ShowFor();

    void OkClicked();
    void CancelClicked();
    const PrintChoiceValues& Choice() const { return m_choice; }

private:
    std::int16_t SelectedSize() const;

    PrintChoiceValues m_choice {kPrintFitToPage, -1};
};

// What is printed: the picture as drawn on the screen and the texts under
// it.
struct PrintedPicture {
    QImage Picture;                 // the picture box's kept drawing
    double WidthPixels = 0;         // the picture's size on the screen (bw, bh)
    double HeightPixels = 0;
    double ShownColumns = 0;        // image columns shown across that width
    double ImageDpi = 0;            // the image's resolution
    std::string Title;              // "Engraved Image"
    std::string FileLine;           // the saved file, or "IMAGE NOT SAVED"
    std::string FooterPrefix;       // "Created from:  " + the input's path, or empty
    bool Framed = true;             // the black frame round the picture (the plaque prints none)
};

// Where the picture goes, in printer pixels: the factor k (printer pixels
// per screen pixel), the printed size and its top-left corner.
struct PrintedPageLayout {
    double K = 0;
    double Width = 0;
    double Height = 0;
    double Left = 0;
    double Top = 0;
};

// The printable area is scaleWidth x scaleHeight printer pixels at
// resolution pixels per inch. The picture may use 90 % of the width and
// 80 % of the height. Fit to Page fills that; Actual Size prints one image
// pixel on resolution / ImageDpi printer pixels, reduced to fit as well.
// The picture is centred on the page. A picture of no size gets a zero
// layout.
PrintedPageLayout PlanPrintedPage(double scaleWidth, double scaleHeight, double resolution,
                                  const PrintedPicture& picture, int sizeChoice);

// Draws the page on a printer surface (any scale mode; it is left in
// printer pixels): the picture, its frame 4 pixels wide, the title and
// file line in bold 12-point Arial half a line below the picture, the
// footer (prefix, five blanks, the date, two blanks, the time) in 10 points,
// each line centred. A line wider than the printable area (a long path) is
// shortened in the middle: its start, "…" and its end, as much of each as
// fits. Returns the layout used.
PrintedPageLayout DrawPrintedPage(CDrawSurface& printer, const PrintedPicture& picture, int sizeChoice);

enum class PrintOutcome { Printed, Cancelled, Failed };

// The print command: frmPrint, then the printer set-up of the program's
// printer, then the page and the end of the print job, with the wait
// cursor. Cancel in either window prints nothing. A printer that fails is
// reported to the user ("Printing Failed") and the job abandoned.
PrintOutcome PrintPictureCommand(QWidget* owner, const PrintedPicture& picture);
