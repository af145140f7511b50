// What the resample dialog computes: the new pixel size and resolution of an
// image as the user edits sizes, percentages, resolutions, the unit and the
// three switches, and every text the dialog shows. The model keeps the text
// of each box by control id, as the dialog's boxes hold them, because the
// dialog reads some values back from its own boxes (the percentages compare
// the texts of the size boxes). The dialog only mirrors these texts, check
// states and enables into its widgets and passes the user's edits in.
#pragma once

#include "NvdgExports.h"

#include <map>
#include <string>

class CDlgResampleModel {
public:
    enum EUnit { kUnitInches = 0, kUnitPixels = 1, kUnitMm = 2, kUnitCm = 3, kUnitCount = 4 };

    // Largest pixel size the dialog computes.
    static constexpr double kMaxPixels = NVDG_RESAMPLE_MAX_PIXELS;

    // Control ids of dialog 4014.
    enum : int {
        IDC_RES_NEW_MEM = 1001,
        IDC_RES_ORIG_MEM = 1002,
        IDC_RES_ORIG_WIDTH = 1003,
        IDC_RES_NEW_WIDTH = 1004,
        IDC_RES_ORIG_HEIGHT = 1005,
        IDC_RES_NEW_HEIGHT = 1006,
        IDC_RES_ORIG_DPIX = 1007,
        IDC_RES_NEW_DPIX = 1008,
        IDC_RES_ORIG_DPIY = 1009,
        IDC_RES_NEW_DPIY = 1010,
        IDC_RES_WIDTH_PCT = 1011,
        IDC_RES_HEIGHT_PCT = 1012,
        IDC_RES_ORIG_GRAY = 1015,
        IDC_RES_ORIG_ENGR = 1016,
        IDC_RES_ORIG_SIM = 1017,
        IDC_RES_ORIG_PIXELS = 1018,
        IDC_RES_NEW_GRAY = 1019,
        IDC_RES_NEW_ENGR = 1020,
        IDC_RES_NEW_SIM = 1021,
        IDC_RES_NEW_PIXELS = 1022,
        IDC_RES_KEEP_SIZE = 1601,
        IDC_RES_KEEP_ASPECT = 1602,
        IDC_RES_SAME_DPI = 1603,
        IDC_RES_SPIN_WIDTH = 2001,
        IDC_RES_SPIN_DPIX = 2002,
        IDC_RES_SPIN_WIDTH_PCT = 2003,
        IDC_RES_SPIN_HEIGHT = 2004,
        IDC_RES_SPIN_DPIY = 2005,
        IDC_RES_SPIN_HEIGHT_PCT = 2006,
        IDC_RES_UNIT = 2010,
        IDC_RES_RESET = 3,
    };

    CDlgResampleModel() = default;
    explicit CDlgResampleModel(const NVRESAMPLEINFO& info) { Load(info); }

    // The thirteen fields of the record in; on OK the new size and
    // resolution (truncated toward zero) and the three switches out.
    void Load(const NVRESAMPLEINFO& info);
    void Store(NVRESAMPLEINFO& info) const;

    // Opening: unit "inches", enables and check states from the switches,
    // both sides' texts.
    void Open();

    // The unit list's texts, in list order, and the unit of a list text;
    // another text leaves the unit as it is.
    static const char* UnitText(int unit);
    void SelectUnitText(const std::string& text);
    void SelectUnit(int unit);

    // A box's text changed (typed by the user or written by an arrow) while
    // the dialog was not busy writing its own boxes. Handles the new width,
    // height, both percentages and both resolutions; the box keeps the text
    // that came in, and the other boxes show the new values.
    void EditBox(int id, const std::string& text);
    // An arrow moved: delta is -1 for the up arrow and +1 for the down
    // arrow; the arrow's box gets its number plus or minus one step, which
    // then goes through EditBox.
    void Arrow(int arrowId, int delta);
    // A check box was clicked (1601, 1602, 1603).
    void ClickCheck(int id);
    // "Reiniciar": the new size and resolution become the original ones.
    void Reset();

    // OK is refused while a new size or resolution is not a positive whole
    // number after truncation (0, negative, not a number, beyond the range
    // of the record's fields).
    bool CanAccept() const;
    static bool IsAcceptable(double value);
    // The value the record receives: truncation toward zero, after taking
    // away the rounding noise of the unit conversions (a width shown as
    // "1500" that is 1499.9999999999998 gives 1500).
    static int Truncate(double value);

    // Texts, check states and enables of the dialog's controls.
    std::string Text(int id) const;
    bool IsChecked(int id) const;
    bool IsEnabled(int id) const;
    const std::map<int, std::string>& Texts() const { return m_texts; }

    // Unit table: a box value of the unit to inches at the given resolution,
    // pixels to a box value, and the box format.
    double BoxToInches(double value, double dpi) const;
    double PixelsToBox(double pixels, double dpi) const;
    std::string FormatBox(double value) const;
    // The arrow step of a box in the current unit and the format it writes.
    double ArrowStep(int boxId) const;
    std::string FormatArrowBox(int boxId, double value) const;

    // "%1.0f" of 100 x new / original, rounded half away from zero, from
    // the two boxes' texts.
    static std::string PercentText(const std::string& newText, const std::string& origText);
    // Memory of w x h pixels at b bits per pixel: "50 B", "9.766 KB",
    // "1.907 MB", "0.931 GB".
    static std::string MemoryText(double width, double height, int bitsPerPixel);
    // "1000 W  x  500 H".
    static std::string PixelSizeText(double width, double height);

    // The dialog's state.
    double m_fOrigWidth = 0, m_fOrigHeight = 0, m_fOrigDpiX = 0, m_fOrigDpiY = 0;
    double m_fWidth = 0, m_fHeight = 0, m_fDpiX = 0, m_fDpiY = 0;
    int m_nBitsPerPixel = 0;
    int m_bKeepSize = 0, m_bKeepAspect = 0, m_bSameDpi = 0, m_bLockAspect = 0;
    int m_nUnit = kUnitInches;

private:
    void ApplyUnit();
    void RefreshOriginal();
    void RefreshNew();
    double AspectRatio() const { return m_fOrigWidth / m_fOrigHeight; }
    // Heights and widths that follow the other side through the aspect
    // ratio keep within the cap too: when the follower would pass it, it
    // stops there and the leader is brought back to the ratio.
    void HeightFollowsWidth();
    void WidthFollowsHeight();

    // A size capped at kMaxPixels (m_bCapped notes it during an edit).
    double Cap(double pixels);

    void WidthChanged(const std::string& text);
    void HeightChanged(const std::string& text);
    void WidthPercentChanged(const std::string& text);
    void HeightPercentChanged(const std::string& text);
    void DpiXChanged(const std::string& text);
    void DpiYChanged(const std::string& text);

    std::map<int, std::string> m_texts;
    bool m_bKeepAspectEnabled = true;
    bool m_bSameDpiEnabled = true;
    // While an edit runs (EditBox, also through a percentage's write into
    // its size box), and whether it brought a size within kMaxPixels.
    bool m_bEditing = false;
    bool m_bCapped = false;
};
