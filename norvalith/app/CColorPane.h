// The record of one pane of the colour status bar: text and background
// colours for the enabled and the disabled state, texts and bitmaps for both
// states, a font, drawing flags, an optional progress control and the scroll
// offsets of an animated pane.
//
// Copies take every member but the progress control, which belongs to the
// record it was made for and goes with it.
#pragma once

#include "NvColors.h"

#include <QFont>
#include <QPointer>

#include <string>

class QProgressBar;

// CColorPane::nFlags.
namespace NvPane {
// Text drawing flags (low 20 bits); for bitmaps only the alignment bits.
constexpr unsigned DrawMask = 0x000FFFFF;
constexpr unsigned DtLeft = 0x0;
constexpr unsigned DtCenter = 0x1;
constexpr unsigned DtRight = 0x2;
constexpr unsigned DtVCenter = 0x4;
constexpr unsigned DtBottom = 0x8;
constexpr unsigned DtWordBreak = 0x10;
constexpr unsigned DtSingleLine = 0x20;
constexpr unsigned DtNoPrefix = 0x800;
// Kinds.
constexpr unsigned KindMask = 0x00F00000;
constexpr unsigned Text = 0x00100000;
constexpr unsigned Text2 = 0x00200000;
constexpr unsigned Bitmap = 0x00400000;
constexpr unsigned Progress = 0x00800000;
// Animation: any of these runs the bar's timer.
constexpr unsigned AnimationMask = 0x0F000000;
constexpr unsigned ScrollX = 0x01000000;
constexpr unsigned ScrollY = 0x02000000;
constexpr unsigned Animate = 0x04000000;
constexpr unsigned Animate2 = 0x08000000;
// Drawing options.
constexpr unsigned Tile = 0x10000000;
constexpr unsigned StretchBitmap = 0x20000000;
constexpr unsigned SmoothProgress = 0x40000000;
}  // namespace NvPane

class CColorPane {
public:
    CColorPane();
    virtual ~CColorPane();
    CColorPane(const CColorPane& other);
    CColorPane& operator=(const CColorPane& other);

    // Back to the defaults: menu text on the menu colour, the menu colour
    // halved for disabled text, no texts or bitmaps, the bar's standard
    // font, a text pane aligned left and top; a progress control is deleted.
    void Reset();

    // What the pane shows in a state.
    NvColorRef TextColor(bool enabled) const { return enabled ? clrText : clrTextDisabled; }
    NvColorRef BackColor(bool enabled) const { return enabled ? clrBack : clrBackDisabled; }
    const std::string& Text(bool enabled) const { return enabled ? strText : strTextDisabled; }
    int BitmapId(bool enabled) const { return enabled ? nBitmap : nBitmapDisabled; }
    bool IsAnimated() const { return (nFlags & NvPane::AnimationMask) != 0; }

    // The default disabled text colour: the menu colour, each channel halved.
    static NvColorRef DefaultDisabledText();
    // The standard font of panes.
    static QFont DefaultFont();

    NvColorRef clrTextDisabled = 0;
    NvColorRef clrText = 0;
    NvColorRef clrBackDisabled = 0;
    NvColorRef clrBack = 0;
    std::string strTextDisabled;
    std::string strText;
    int nBitmapDisabled = 0;
    int nBitmap = 0;
    QPointer<QProgressBar> pProgress;
    QFont lf;
    unsigned nFlags = NvPane::Text;
    int nScrollX = 0;
    int nScrollY = 0;

private:
    void CopyFrom(const CColorPane& other);
};
