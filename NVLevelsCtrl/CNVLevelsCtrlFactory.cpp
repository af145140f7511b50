/*
 * Creates and destroys the levels control for its class id and writes or removes its registry
 * entries.
 */
#include "CNVLevelsCtrlFactory.h"

#include "CNVLevelsCtrl.h"
#include "NVLevelsCtrlIds.h"
#include "NVLevelsCtrlRes.h"
#include "NVLevelsCtrlTypeLib.h"

CNVLevelsCtrlFactory::CNVLevelsCtrlFactory(CNvFactoryList& list)
    : CNvObjectFactory(list, CLSID_NVLevelsCtrl, kNVLevelsCtrlProgId)
{
}

bool CNVLevelsCtrlFactory::UpdateRegistry(bool reg, CNvClassStore& store, const std::string& modulePath)
{
    if (!reg) {
        UnregisterClass(store, Clsid(), ProgId());
        return true;
    }
    const CNvTypeLib& lib = NVLevelsCtrlTypeLib();
    return RegisterControlClass(store, Clsid(), ProgId(), kStrNVLevelsCtrl, modulePath,
                                IDB_NVLEVELSCTRL, kNVLevelsCtrlMiscStatus, lib.libid, lib.VersionText());
}

INvUnknown* CNVLevelsCtrlFactory::CreateObject()
{
    return static_cast<INvDispatch*>(new CNVLevelsCtrl);
}

// Undoes the cast in CreateObject step by step. The path through INvDispatch must stay the same in
// both methods, or delete could receive a wrong address.
void CNVLevelsCtrlFactory::DestroyObject(INvUnknown* object)
{
    delete static_cast<CNVLevelsCtrl*>(static_cast<INvDispatch*>(object));
}
