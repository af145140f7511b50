/*
 * Describes the control's interfaces and class in one table that the module, the control and its
 * factory share. The two lookup functions return references into that table, so it has to outlive
 * their users.
 */
#include "NVLevelsCtrlTypeLib.h"

#include "NVLevelsCtrlIds.h"

// The parameter types have to agree with how CNVLevelsCtrl::DispatchCall reads its arguments.
const CNvTypeLib& NVLevelsCtrlTypeLib()
{
    using T = NvVarType;
    // Built on the first call, because the module object asks for it while globals are still being
    // constructed, when a plain global in this file might not be ready.
    static const CNvTypeLib lib{
        LIBID_NVLevelsCtrlLib,
        "NVLevelsCtrlLib",
        1,
        0,
        "NVLevelsCtrl ActiveX Control module",
        "NVLevelsCtrl.hlp",
        {
            {DIID__DNVLevelsCtrl,
             "_DNVLevelsCtrl",
             "Dispatch interface for NVLevelsCtrl Control",
             {
                 {DISPID_NVLC_SETDATAB, "SetDataB", {{"data", T::ArrayUI1}, {"length", T::I4}}, T::Empty},
                 {DISPID_NVLC_SETDATAUI, "SetDataUI", {{"data", T::ArrayUI4}, {"length", T::I4}}, T::Empty},
                 {DISPID_NVLC_SETDATAI, "SetDataI", {{"data", T::ArrayI4}, {"length", T::I4}}, T::Empty},
                 {DISPID_NVLC_SETDATAF, "SetDataF", {{"data", T::ArrayR4}, {"length", T::I4}}, T::Empty},
                 {DISPID_NVLC_SETDATAD, "SetDataD", {{"data", T::ArrayR8}, {"length", T::I4}}, T::Empty},
                 {DISPID_NVLC_SETSLIDERPOS, "SetSliderPos", {{"pos", T::R8}, {"index", T::I4}}, T::Empty},
                 {DISPID_NVLC_SETSLIDERS, "SetSliders",
                  {{"pos1", T::R8}, {"pos2", T::R8}, {"pos3", T::R8}}, T::Empty},
                 {DISPID_NVLC_GETSLIDER, "GetSlider", {{"index", T::I4}}, T::R8},
                 {DISPID_NVLC_REFRESH, "Refresh", {}, T::Empty},
                 {DISPID_NVLC_SETSLIDER, "SetSlider", {{"pos", T::I4}, {"index", T::I4}}, T::Empty},
             }},
            {DIID__DNVLevelsCtrlEvents,
             "_DNVLevelsCtrlEvents",
             "Event interface for NVLevelsCtrl Control",
             {}},
        },
        {
            {CLSID_NVLevelsCtrl, "NVLevelsCtrl", "NVLevelsCtrl Control", DIID__DNVLevelsCtrl,
             DIID__DNVLevelsCtrlEvents},
        },
    };
    return lib;
}

const CNvInterfaceInfo& NVLevelsCtrlDispatch()
{
    // Dereferenced without a check, which holds as long as the table lists this interface id.
    return *NVLevelsCtrlTypeLib().FindInterface(DIID__DNVLevelsCtrl);
}

const CNvCoClassInfo& NVLevelsCtrlCoClass()
{
    // Relies on the control's class being the first entry in the list.
    return NVLevelsCtrlTypeLib().coclasses.front();
}
