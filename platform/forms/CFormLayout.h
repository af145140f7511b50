// Layout tables of the version-2 windows: one row per control, in twips of
// the 1024 x 768 design at 15 twips per pixel, in the order of the form's
// control collection. Rows are written with designated initializers:
//
//   const CFormControlSpec kControls[] = {
//       {.name = "pnlStatImg", .kind = FormCtl::Panel3D,
//        .left = 60, .top = 10380, .width = 5895, .height = 435, .help = 3515},
//       {.name = "pnlF", .index = 1, .kind = FormCtl::Panel3D, .parent = "picFunctions", ...},
//   };
//
// A control inside a panel, frame or picture box names it as its parent
// (members of control arrays by name and index); its place is measured
// from the container's top-left corner (inside the border of a picture
// box). A Line row gives its two ends as (left, top) and (width, height).
#pragma once

#include "FormsScreen.h"

#include <cstdint>

enum class FormCtl {
    Panel3D,       // CSSPanel
    Command3D,     // CSSCommand
    Check3D,       // CSSCheck
    Option3D,      // CSSOption
    Frame3D,       // CSSFrame
    Command,       // plain command button (CSSCommand)
    Check,         // plain check box (CSSCheck)
    Option,        // plain option button (CSSOption)
    Frame,         // plain frame (CSSFrame)
    Label,         // CFormLabel
    TextBox,       // CTextBox
    MultiLineText, // CMultiLineText
    ComboBox,      // QComboBox
    ListBox,       // QListWidget
    PictureBox,    // CPictureBox
    Image,         // CImageBox
    HScrollBar,    // CFormScrollBar
    VScrollBar,    // CFormScrollBar
    Line,          // CLineControl
};

// Help numbers of a row: a positive number is the control's own; 0 means
// the control does not answer a help drop; kHelpForm shows the form's.
constexpr int kHelpNone = 0;
constexpr int kHelpForm = -1;

struct CFormControlSpec {
    const char* name = "";
    int index = -1;                   // member of a control array, -1 for none
    FormCtl kind = FormCtl::Label;
    const char* parent = nullptr;     // container, nullptr = the form
    int parentIndex = -1;
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    const char* text = nullptr;       // caption as written
    int textId = 0;                   // caption from the string table (when no text)
    int help = kHelpNone;
    const char* helpFrom = nullptr;   // shows the help of this control instead
    int helpFromIndex = -1;
    const char* fontName = nullptr;   // nullptr = the form's font
    float fontSize = 0;               // 0 = the form's size
    int bold = -1;                    // -1 = as the form, 0 or 1
    std::uint32_t foreColor = kColorDefault;
    std::uint32_t backColor = kColorDefault;
    int alignment = -1;               // the kind's own alignment values, -1 = its default
    int style = 0;                    // combo: 2 = list only; list: 1 = sorted; image: 1 = stretch;
                                      // label: 1 = opaque; line: width in pixels
    int border = -1;                  // picture box, label, text box: 0 or 1; -1 = the kind's default
    bool visible = true;
    bool enabled = true;
};

enum class FormBorder { None, FixedSingle, Sizable, FixedDialog };

struct CFormSpec {
    const char* name = "";
    const char* caption = nullptr;
    int captionId = 0;
    float left = 0;                   // twips on the screen
    float top = 0;
    float width = 0;                  // inner (scale) width and height, twips
    float height = 0;
    FormBorder border = FormBorder::FixedSingle;
    bool menuBar = false;
    bool controlBox = true;
    bool minButton = false;
    bool maxButton = false;
    std::uint32_t backColor = kColorLightGray;
    std::uint32_t foreColor = kColorBlack;
    const char* fontName = "MS Sans Serif";
    float fontSize = 8.25f;
    bool bold = false;
    int help = 0;                     // the form's own help number
    bool keep = false;                // the form's surface keeps its drawing
};
