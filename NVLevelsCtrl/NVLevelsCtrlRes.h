// The module's resources: strings, the property page's dialog and the
// version block.
#pragma once

enum : int {
    IDS_NVLEVELSCTRL = 1,          // user type name of the control
    IDS_NVLEVELSCTRL_PPG = 2,      // type name of the property page
    IDS_NVLEVELSCTRL_PPG_CAPTION = 200,
    IDD_PROPPAGE_NVLEVELSCTRL = 200,
    IDB_NVLEVELSCTRL = 1,          // toolbox bitmap
};

inline constexpr const char* kStrNVLevelsCtrl = "NVLevelsCtrl Control";
inline constexpr const char* kStrNVLevelsCtrlPpg = "NVLevelsCtrl Property Page";
inline constexpr const char* kStrNVLevelsCtrlPpgCaption = "General";

// Dialog 200: a child dialog 250 x 62 dialog units, "MS Sans Serif" 8, with
// one static text at (7, 25), 229 x 16.
inline constexpr int kPpgDialogCx = 250, kPpgDialogCy = 62;
inline constexpr int kPpgTextX = 7, kPpgTextY = 25, kPpgTextCx = 229, kPpgTextCy = 16;
inline constexpr const char* kPpgText =
    "TODO: Place controls to manipulate properties of NVLevelsCtrl Control on this dialog.";

// Version block.
inline constexpr const char* kNVLevelsCtrlFileVersion = "1.0.0.1";
inline constexpr const char* kNVLevelsCtrlProductVersion = "1.0.0.1";
inline constexpr const char* kNVLevelsCtrlOriginalFilename = "NVLevelsCtrl.ocx";

// Persistence: version stamp 1.0.
inline constexpr int kNVLevelsCtrlVersionMajor = 1, kNVLevelsCtrlVersionMinor = 0;

// Misc status: activate when visible, set client site first, inside-out,
// can't link inside, recompose on resize (0x20191).
inline constexpr unsigned kNVLevelsCtrlMiscStatus = 0x20191;
