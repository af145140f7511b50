// The levels control's identity and dispatch numbers, for hosts. A host does
// not link the control's module: it creates the control by class id through
// the class store and calls it by these numbers.
#pragma once

#include <cstdint>

#include "CNvGuid.h"
#include "NvComTypes.h"

#define NVLEVELSCTRL_CLSID_TEXT "{27D593D5-1811-4FDC-AA27-14667DAB8820}"
#define NVLEVELSCTRL_PROPPAGE_CLSID_TEXT "{18E0C924-1A56-4BA1-B507-0842D916F438}"

inline constexpr CNvGuid CLSID_NVLevelsCtrl = CNvGuid::FromString(NVLEVELSCTRL_CLSID_TEXT);
inline constexpr CNvGuid CLSID_NVLevelsCtrlPropPage = CNvGuid::FromString(NVLEVELSCTRL_PROPPAGE_CLSID_TEXT);
inline constexpr CNvGuid LIBID_NVLevelsCtrlLib =
    CNvGuid::FromString("{75E41DB9-1550-4F56-9E68-565FD1262453}");
inline constexpr CNvGuid DIID__DNVLevelsCtrl =
    CNvGuid::FromString("{51E6A3C4-837D-4AE6-A29D-00891C4743E7}");
inline constexpr CNvGuid DIID__DNVLevelsCtrlEvents =
    CNvGuid::FromString("{948A2228-9770-4A60-A8C2-72E4AF629808}");

inline constexpr const char* kNVLevelsCtrlProgId = "NVLEVELSCTRL.NVLevelsCtrlCtrl.1";
inline constexpr const char* kNVLevelsCtrlPropPageProgId = "NVLEVELSCTRL.NVLevelsCtrlPropPage.1";
inline constexpr const char* kNVLevelsCtrlModuleFile = "NVLevelsCtrl.ocx";

// Methods of _DNVLevelsCtrl.
enum : NVDISPID {
    DISPID_NVLC_SETDATAB = 1,      // (unsigned char* data, long length)
    DISPID_NVLC_SETDATAUI = 2,     // (unsigned int* data, long length)
    DISPID_NVLC_SETDATAI = 3,      // (int* data, long length)
    DISPID_NVLC_SETDATAF = 4,      // (float* data, long length)
    DISPID_NVLC_SETDATAD = 5,      // (double* data, long length)
    DISPID_NVLC_SETSLIDERPOS = 6,  // (double pos, int index)
    DISPID_NVLC_SETSLIDERS = 7,    // (double pos1, double pos2, double pos3)
    DISPID_NVLC_GETSLIDER = 8,     // (int index) -> double
    DISPID_NVLC_REFRESH = 9,       // ()
    DISPID_NVLC_SETSLIDER = 10,    // (int pos, int index)
};

// Events of _DNVLevelsCtrlEvents: SliderMoved(double value, long pixel,
// unsigned short index).
enum : NVDISPID {
    DISPID_NVLC_SLIDERMOVED = 1,
};

// Slider indices.
enum : int {
    NVLC_SLIDER_BLACK = 0,
    NVLC_SLIDER_MID = 1,
    NVLC_SLIDER_WHITE = 2,
    NVLC_SLIDER_ZOOM = 3,
};
