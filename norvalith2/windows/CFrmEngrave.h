// frmEngrave, the "Engraving Results Window": loading it runs the whole
// photograph through the processing stages (the full-resolution pass),
// with the progress panel and, for a large image, the wait window. Then it
// shows the original, the engraved image and (when made) the simulation of
// the burn, one at a time in three pictures of the same size and place,
// zoomed together by mouse (ResultZoom.h). From here the user saves the
// images, saves the parameters, reprocesses, goes on to the plaque window
// or starts again with a new image; leaving asks about unsaved images.
#pragma once

#include "CForm.h"
#include "CFullResolutionPass.h"
#include "ResultZoom.h"
#include "ResultsLeaving.h"

#include <array>
#include <cstdint>
#include <string>

class CFormTimer;
class CPictureBox;
struct PrintedPicture;

class CFrmEngrave : public CForm, public nv2::IPassObserver, public IResultImageSaves {
    Q_OBJECT
public:
    CFrmEngrave();
    ~CFrmEngrave() override;

    // Makes the window and runs its load (which shows it and runs the pass).
    static CForm* LoadNew();
    void Load();

    // --- state of the window ------------------------------------------------
    std::int16_t ShownImage() const;
    std::int16_t ImageCount() const;
    std::int16_t ZoomedFlag() const;
    float ViewScale() const;
    const ShownRegion& Region() const { return m_region; }
    CPictureBox& Picture(int image) const;     // 1 picImg, 2 picBinary, 3 picEngrave

    // --- procedures ---------------------------------------------------------
    void EnableResultsCommands(bool enable);
    void ShowImageState();
    void ClearPictures();
    void LayoutResultsWindow();
    // The questions about unsaved images before leaving (ResultsLeaving.h;
    // reason 1 exit, 2 a new image): -1 when the user chose Cancel (or a
    // save asked for did not happen), else 0.
    int CheckUnsavedImages(int reason);
    // The engraved image (else the simulation) still unsaved; its save
    // shows it and saves it as Save does.
    bool ResultImageUnsaved(bool engraved) const override;
    bool SaveResultImage(bool engraved) override;

    // --- commands -----------------------------------------------------------
    void CycleImages(int button);
    void ShowImage(int image);                 // View -> mnuCycle(i)
    // Saves the shown image; true when a file was written.
    bool SaveCommand();
    // Prints the shown image as it is shown (PrintImage.h).
    void PrintCommand();
    // The printed page of the shown image: the picture as drawn, its size
    // on the screen, the image columns shown across it, title and file line.
    PrintedPicture PrintedPage() const;
    void ExitCommand();
    void NewImageCommand();
    void ReprocessCommand();
    void PlaqueCommand();
    void ToolBarCommand();

    // --- zoom ---------------------------------------------------------------
    void PictureMouseDown(int image, int button, int shift, double x, double y);
    void PictureMouseMove(int image, int button, int shift, double x, double y);
    void PictureMouseUp(int image, int button, int shift, double x, double y);
    void FitVisiblePicture();
    void ZoomViews(int image, int button, double x, double y, bool keepScale, ZoomMode mode);
    bool BandDrawn() const { return m_dragEndX > 0 && m_dragEndY > 0; }

    CFormTimer& FinishTimer() const { return *m_finishTimer; }

    // --- IPassObserver ------------------------------------------------------
    void ShowProgress(bool visible) override;
    void SetCaption(const std::string& caption) override;
    void SetPercent(int percent) override;
    void ShowWaitWindow(bool visible, const std::string& caption) override;
    void ShowImage(nv2::PassImage image, std::int16_t slot) override;
    void Beep() override;
    void ReportError(const std::string& text, const std::string& title) override;
    void Finished(const nv2::PassResults& results) override;

private:
    void DrawWholeImages();
    void DrawWhole(int image, std::int16_t slot, bool visible);
    void SetRegion(const ShownRegion& region);
    void DrawRubberBand(int image, int shift, double x, double y);
    void ZoomToBand(int image, int shift, double x, double y);
    std::int16_t SlotOf(int image) const;
    std::string Kind() const;
    bool AskMirror() const;

    ShownRegion m_region;
    float m_zoomCentreX = 0, m_zoomCentreY = 0;
    bool m_dragActive = false;
    double m_dragStartX = 0, m_dragStartY = 0;
    double m_dragEndX = -1, m_dragEndY = -1;
    CFormTimer* m_clock = nullptr;
    CFormTimer* m_finishTimer = nullptr;
};
