// A dialog as its resource template describes it: caption, size and font of
// the dialog, and one item per control with its id, window class, text,
// rectangle in dialog units and style bits. The form builder makes real
// widgets from it, so every dialog keeps the ids, layout and texts it was
// designed with, and tests find controls by id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CDlgItemTemplate {
    int id = -1;
    // Window class of the control: "BUTTON", "EDIT", "STATIC", "LISTBOX",
    // "COMBOBOX", "SCROLLBAR", "SysTreeView32", "msctls_trackbar32",
    // "msctls_progress32", ..., or a component's class id in braces
    // ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}") for a hosted control.
    std::string className;
    std::string text;          // UTF-8
    int x = 0, y = 0, cx = 0, cy = 0;   // dialog units
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
};

struct CDialogTemplate {
    int id = 0;
    std::string caption;       // UTF-8
    int cx = 0, cy = 0;        // dialog units
    std::string fontName = "MS Sans Serif";
    int fontPointSize = 8;
    std::uint32_t style = 0;
    std::vector<CDlgItemTemplate> items;
};

// Style bits of dialog templates and their items. The form builder reads
// them; a dialog's template spells its controls with these names.
namespace NvStyle {
// Any window or control.
constexpr std::uint32_t Popup = 0x80000000u;
constexpr std::uint32_t Child = 0x40000000u;
constexpr std::uint32_t Visible = 0x10000000u;
constexpr std::uint32_t Disabled = 0x08000000u;
constexpr std::uint32_t Caption = 0x00C00000u;
constexpr std::uint32_t Border = 0x00800000u;
constexpr std::uint32_t DialogFrame = 0x00400000u;
constexpr std::uint32_t VScroll = 0x00200000u;
constexpr std::uint32_t HScroll = 0x00100000u;
constexpr std::uint32_t SysMenu = 0x00080000u;
constexpr std::uint32_t ThickFrame = 0x00040000u;    // the dialog can be resized
constexpr std::uint32_t Group = 0x00020000u;         // controls: starts a group
constexpr std::uint32_t MinimizeBox = 0x00020000u;   // dialogs
constexpr std::uint32_t TabStop = 0x00010000u;       // controls: reached by Tab
constexpr std::uint32_t MaximizeBox = 0x00010000u;   // dialogs

// Dialogs.
constexpr std::uint32_t DialogPixelUnits = 0x0001u;  // rectangles are pixels, not dialog units
constexpr std::uint32_t Dialog3DLook = 0x0004u;
constexpr std::uint32_t DialogSetFont = 0x0040u;
constexpr std::uint32_t DialogModalFrame = 0x0080u;
constexpr std::uint32_t DialogControl = 0x0400u;     // a form that lives inside another window
constexpr std::uint32_t DialogCenter = 0x0800u;
// The frame of a modal dialog: modal border, caption and system menu.
constexpr std::uint32_t ModalDialog = DialogModalFrame | Popup | Caption | SysMenu;

// "BUTTON": one kind in the low four bits, then options.
constexpr std::uint32_t ButtonPush = 0x0u;
constexpr std::uint32_t ButtonDefPush = 0x1u;
constexpr std::uint32_t ButtonCheckBox = 0x2u;
constexpr std::uint32_t ButtonAutoCheckBox = 0x3u;
constexpr std::uint32_t ButtonRadio = 0x4u;
constexpr std::uint32_t Button3State = 0x5u;
constexpr std::uint32_t ButtonAuto3State = 0x6u;
constexpr std::uint32_t ButtonGroupBox = 0x7u;
constexpr std::uint32_t ButtonAutoRadio = 0x9u;
constexpr std::uint32_t ButtonOwnerDraw = 0xBu;
constexpr std::uint32_t ButtonKindMask = 0xFu;
constexpr std::uint32_t ButtonLeftText = 0x20u;
constexpr std::uint32_t ButtonBitmap = 0x80u;        // shows a picture the owner sets, not its text
constexpr std::uint32_t ButtonPushLike = 0x1000u;
constexpr std::uint32_t ButtonMultiLine = 0x2000u;
constexpr std::uint32_t ButtonFlat = 0x8000u;

// "EDIT".
constexpr std::uint32_t EditLeft = 0x0u;
constexpr std::uint32_t EditCenter = 0x1u;
constexpr std::uint32_t EditRight = 0x2u;
constexpr std::uint32_t EditAlignMask = 0x3u;
constexpr std::uint32_t EditMultiLine = 0x4u;
constexpr std::uint32_t EditUpperCase = 0x8u;
constexpr std::uint32_t EditLowerCase = 0x10u;
constexpr std::uint32_t EditPassword = 0x20u;
constexpr std::uint32_t EditAutoVScroll = 0x40u;
constexpr std::uint32_t EditAutoHScroll = 0x80u;
constexpr std::uint32_t EditReadOnly = 0x800u;
constexpr std::uint32_t EditWantReturn = 0x1000u;
constexpr std::uint32_t EditNumber = 0x2000u;

// "STATIC": one kind in the low five bits, then options.
constexpr std::uint32_t StaticLeft = 0x0u;
constexpr std::uint32_t StaticCenter = 0x1u;
constexpr std::uint32_t StaticRight = 0x2u;
constexpr std::uint32_t StaticIcon = 0x3u;
constexpr std::uint32_t StaticBlackRect = 0x4u;
constexpr std::uint32_t StaticGrayRect = 0x5u;
constexpr std::uint32_t StaticWhiteRect = 0x6u;
constexpr std::uint32_t StaticBlackFrame = 0x7u;
constexpr std::uint32_t StaticGrayFrame = 0x8u;
constexpr std::uint32_t StaticWhiteFrame = 0x9u;
constexpr std::uint32_t StaticSimple = 0xBu;
constexpr std::uint32_t StaticLeftNoWordWrap = 0xCu;
constexpr std::uint32_t StaticBitmap = 0xEu;
constexpr std::uint32_t StaticEtchedHorz = 0x10u;
constexpr std::uint32_t StaticEtchedVert = 0x11u;
constexpr std::uint32_t StaticEtchedFrame = 0x12u;
constexpr std::uint32_t StaticKindMask = 0x1Fu;
constexpr std::uint32_t StaticNoPrefix = 0x80u;      // '&' is shown, not a mnemonic
constexpr std::uint32_t StaticNotify = 0x100u;
constexpr std::uint32_t StaticCenterImage = 0x200u;  // text centred vertically
constexpr std::uint32_t StaticSunken = 0x1000u;

// "LISTBOX".
constexpr std::uint32_t ListNotify = 0x1u;
constexpr std::uint32_t ListSort = 0x2u;
constexpr std::uint32_t ListMultipleSel = 0x8u;
constexpr std::uint32_t ListNoIntegralHeight = 0x100u;
constexpr std::uint32_t ListExtendedSel = 0x800u;
constexpr std::uint32_t ListNoSel = 0x4000u;

// "COMBOBOX".
constexpr std::uint32_t ComboSimple = 0x1u;
constexpr std::uint32_t ComboDropDown = 0x2u;
constexpr std::uint32_t ComboDropDownList = 0x3u;
constexpr std::uint32_t ComboKindMask = 0x3u;
constexpr std::uint32_t ComboAutoHScroll = 0x40u;
constexpr std::uint32_t ComboSort = 0x100u;

// "SysTreeView32".
constexpr std::uint32_t TreeHasButtons = 0x1u;
constexpr std::uint32_t TreeHasLines = 0x2u;
constexpr std::uint32_t TreeLinesAtRoot = 0x4u;
constexpr std::uint32_t TreeEditLabels = 0x8u;
constexpr std::uint32_t TreeDisableDragDrop = 0x10u;
constexpr std::uint32_t TreeShowSelAlways = 0x20u;

// "msctls_trackbar32".
constexpr std::uint32_t TrackAutoTicks = 0x1u;
constexpr std::uint32_t TrackVertical = 0x2u;
constexpr std::uint32_t TrackTicksTopLeft = 0x4u;
constexpr std::uint32_t TrackTicksBoth = 0x8u;
constexpr std::uint32_t TrackNoTicks = 0x10u;

// "msctls_progress32".
constexpr std::uint32_t ProgressSmooth = 0x1u;
constexpr std::uint32_t ProgressVertical = 0x4u;

// "SCROLLBAR".
constexpr std::uint32_t ScrollHorizontal = 0x0u;
constexpr std::uint32_t ScrollVertical = 0x1u;

// Extended styles (CDlgItemTemplate::exStyle and dialogs).
constexpr std::uint32_t ExModalFrame = 0x1u;
constexpr std::uint32_t ExTopMost = 0x8u;
constexpr std::uint32_t ExToolWindow = 0x80u;
constexpr std::uint32_t ExClientEdge = 0x200u;
constexpr std::uint32_t ExStaticEdge = 0x20000u;
}  // namespace NvStyle

// The font every dialog of the programs is designed with.
constexpr const char* kNvDialogFont = "MS Shell Dlg";

// A dialog template of the id, caption and size with the common font at
// the point size (8 unless given) and the style (usually
// NvStyle::ModalDialog, with DialogSetFont where the dialog sets its
// font); the caller adds the items.
inline CDialogTemplate NvDialogTemplate(int id, const std::string& caption, int cx, int cy, std::uint32_t style,
                                        int pointSize = 8)
{
    CDialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.cx = cx;
    t.cy = cy;
    t.fontName = kNvDialogFont;
    t.fontPointSize = pointSize;
    t.style = style;
    return t;
}
