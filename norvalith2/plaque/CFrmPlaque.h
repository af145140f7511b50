// frmPlaque, the "Text/Resize Window": the last window of the workflow.
// From the engraved image and the burn simulation that the results window
// made, the user builds a plaque: resizes the image onto a standard or
// custom plaque size, places it on a 3 x 3 grid or by dragging a preview,
// fills the new areas from the material texture or a second colour with an
// optional bevel guide, adds text captions, and after "Finished" saves and
// prints the engraved and simulated plaque.
//
// This class is the window's spine: its controls and menus, its start-up,
// the command sets enabled in each phase, the size panel and the placement
// on it, the display toggle, the unsaved-image checks and the ways out
// (New Image, Exit, the close box). The canvas, the captions, the finished
// plaque, its saves and prints are parts of their own (PlaqueParts.h) that
// the constructor makes and the commands call.
//
// The window keeps the geometry (size, bevel, fill, placement) of the
// canvas it shows. A size OK prepares a new geometry and the window takes
// it only when the canvas for it is built: a cancelled question, a refused
// value or a failed build leave the plaque as it was.
//
// A composed plaque (resized, or with captions) counts as unsaved as an
// image until that image is saved from this window with the plaque as it
// now is: New Image and Exit ask about it as about an unsaved result image.
#pragma once

#include "CForm.h"
#include "PlaquePlacement.h"
#include "ResultsLeaving.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CFormTimer;
class CPictureBox;
class CPlaqueParts;

namespace nv2 {
struct PassResults;
}

class CFrmPlaque : public CForm, public IResultImageSaves {
    Q_OBJECT
public:
    CFrmPlaque();
    ~CFrmPlaque() override;

    // Makes the window and runs its load (which shows it).
    static CForm* LoadNew();
    // The plaque window while it is loaded, else nullptr.
    static CFrmPlaque* Instance();
    void Load();

    // --- its parts -------------------------------------------------------------------------------
    // The canvas, captions, finished plaque, saves and prints, made with the
    // window.
    CPlaqueParts& Parts() const { return *m_parts; }
    // Other parts in place of the window's (a test's, recording calls);
    // nothing changes for null.
    void UseParts(std::unique_ptr<CPlaqueParts> parts);

    // --- state of the window --------------------------------------------------------------------
    // The geometry of the canvas shown while PlaqueResized is -1.
    plaque::PlaqueGeometry Geometry;
    std::int32_t PlacementKey = 5;               // grid cell 1..9, keypad layout
    std::int32_t PlaqueResized = 0;              // -1 while the canvas holds a resized plaque
    float CaptionGrabX = 0, CaptionGrabY = 0;    // pointer inside a grabbed caption label
    std::vector<std::string> CaptionLines;       // lines of the caption being drawn
    std::vector<std::int16_t> CaptionLineWidths;
    std::vector<std::int16_t> CaptionBoxes;      // 5 per caption: bottom, top, left, width, colour
    std::vector<std::string> CaptionFileNames;   // the caption work files
    std::vector<std::int32_t> CaptionFiles;      // 3 per caption: file number, stride, 0
    std::int16_t CaptionDataStart = 1079;        // first pixel byte (1-based) of a caption work file
    float PreviewGrabX = 0, PreviewGrabY = 0;    // pointer inside the preview when its drag began
    std::uint8_t EntryPolarity = 0;              // PolarityByte when the window opened
    std::int16_t PrintKind = 0;                  // 1 simulation, 2 engraved
    std::int16_t CaptionCount = 0;               // caption labels lblText(1..CaptionCount)
    std::int16_t SelectedCaption = 0;            // 0 = none

    // The two fill colours (lblMatT2(0) the material's average colour,
    // lblMatT2(1) the second colour); caption colour choices 0 and 1.
    QColor FillColor(int index) const;

    // PolarityByte: while this window is open it holds the fill choice
    // (0 texture, 255 second colour); EntryPolarity keeps the polarity.
    static std::uint8_t PolarityByte();
    static void SetPolarityByte(std::uint8_t value);
    // The save states and names of the engraved and simulation images,
    // shared with the results window.
    static nv2::PassResults& SaveStates();
    // The plaque source: the simulation entry of the stage images.
    static std::int16_t SourceSlot();

    // --- procedures -----------------------------------------------------------------------------
    // The questions about unsaved images before leaving (ResultsLeaving.h):
    // -1 when the user chose Cancel, or when a save they asked for was
    // cancelled or failed; else 0. wherefrom: 1 exiting, 2 a new image.
    int CheckForSaves(int wherefrom);
    // An image is asked about when its result is unsaved (state 1), or
    // when it exists and the plaque is composed and was not saved as that
    // image since; Yes saves it through the parts (SaveEngraved,
    // SaveSimulation).
    bool ResultImageUnsaved(bool engraved) const override;
    bool SaveResultImage(bool engraved) override;
    // Whether the plaque is composed: resized, or with a caption.
    bool Composed() const;
    // Whether the composed plaque was changed since it was last saved as
    // the engraved (or simulation) image, or was never saved so.
    bool ComposedUnsaved(bool engraved) const;
    // The two saves through the parts; a written file marks the plaque as
    // it is saved as that image, to that file.
    bool SaveEngraved();
    bool SaveSimulation();
    // The file a print of the engraved (or simulation) plaque names: the
    // one this window saved the plaque to as that image, while it is still
    // that image's saved file and the plaque is composed as it was then;
    // else "IMAGE NOT SAVED". A file saved from the results window holds
    // the image without the plaque's size and captions, and is not named.
    std::string PrintedFileLine(bool engraved) const;
    void EnableMainCommands(bool enable);
    void EnableTopMenus(bool enable);
    void EnableOutputCommands(bool enable);
    void FitPlaqueBox(std::int32_t width, std::int32_t height);
    void ShowSourceFitted(bool show);
    // The band between the command row (when shown) and the status bar.
    void PlaqueBand(double& top, double& height) const;
    // The plaque picture back to the image as it is: the canvas closed and
    // deleted, PlaqueResized 0, Orig. Size off.
    void DropCanvas();

    // --- commands -------------------------------------------------------------------------------
    void NewImageCommand();
    void ExitCommand();
    void DisplayEitherCommand();
    void DisplayEitherMenu(int index);
    void ToolBarCommand();

    // --- size panel -----------------------------------------------------------------------------
    void ResizeCommand();
    void ShowSizePanel();
    void OriginalSizeCommand();
    void SizePanelCancel();
    void StandardSizeChosen(int entry);
    void UpdateNewFileSize();
    // The user changed the text of txtWinches, txtHinches, txtWpixels or
    // txtHpixels: the other box of its axis follows, and the value is
    // judged once it is complete (CheckSizeBox).
    void SizeBoxTyped(const char* box);
    // A value typed into the box is complete (Enter, the focus moved on to
    // another control of the panel, or an OK): one the panel does not
    // allow is refused with a message, and both boxes of its axis go back
    // to the current size; false then. True when the box holds no value
    // typed since it was last judged or filled.
    bool CheckSizeBox(const char* box);

    // --- placement ------------------------------------------------------------------------------
    void PositionModeChosen();
    void GridCellChosen(int cell);
    void GridOk();
    void FreeOk();
    void CentrePreviewHorizontally();
    void CentrePreviewVertically();
    // The preview dragged: grabbed at (x, y) in its own units, dropped at
    // (x, y) in the frame's twips.
    void PreviewGrabbed(double x, double y);
    void PreviewDroppedOnFrame(double x, double y);
    void FreePlacementOk();
    void FreePlacementCancel();

    // The geometry the free OK prepared, taken by the free placement OK.
    const plaque::PlaqueGeometry& PendingGeometry() const { return m_pending; }

    CFormTimer& Clock() const { return *m_clock; }

    // The caption dialog has no close box: a forced close there runs this
    // window's Exit (with its unsaved-image checks), or the exit routine
    // when the window is not open.
    static void ExitFromCaptionDialog();

private:
    void LoadFonts();
    void SetTexts();
    void PaintFillColours();
    // Reads the size boxes and the fill choice for an OK; false (after its
    // message or the user's Cancel) when the OK stops.
    bool PrepareGeometry(bool freeForm, plaque::PlaqueGeometry& g);
    void BuildCanvas(const plaque::PlaqueGeometry& g);
    void DrawPreviewBevel();
    // The size panel ends at the status bar (smaller screens).
    void FitSizePanelAboveStatus();
    // A File Size line of the size panel: the megabytes, and the unit after
    // them only when there is a number.
    enum class SizeLine { Original, Current, New };
    void ShowFileSize(SizeLine line, const std::string& megabytes);
    void SetSizeGroup(const char* prefix, std::int32_t w, std::int32_t h);
    // The focus left a New Size box: its value is judged now, unless the
    // focus went out of the window or to a command or option pressed with
    // the mouse, whose click decides (an OK judges it, a standard size
    // replaces it, Cancel drops it).
    void SizeBoxLeft(const char* box);

    // What the plaque is composed of (size, placement, captions) as text,
    // for telling whether it changed since a save.
    std::string CompositionKey() const;

    plaque::PlaqueGeometry m_pending;
    std::unique_ptr<CPlaqueParts> m_parts;
    // The composition as it was last saved as the engraved [0] and the
    // simulation [1] image ("" never), and the file it was saved to.
    std::array<std::string, 2> m_savedComposition;
    std::array<std::string, 2> m_savedFile;
    CFormTimer* m_clock = nullptr;
    bool m_dragging = false;
    // The New Size boxes whose typed value is not judged yet, by name.
    std::set<std::string> m_uncheckedSizeBoxes;
};
