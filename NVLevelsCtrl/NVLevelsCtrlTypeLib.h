// Type library 1 of the module: NVLevelsCtrlLib 1.0.
#pragma once

#include "CNvTypeLib.h"

const CNvTypeLib& NVLevelsCtrlTypeLib();
const CNvInterfaceInfo& NVLevelsCtrlDispatch();   // _DNVLevelsCtrl
const CNvCoClassInfo& NVLevelsCtrlCoClass();      // NVLevelsCtrl
