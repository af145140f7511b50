/*
 * Creates and destroys the property page for its class id and writes or removes its registry
 * entries.
 */
#include "CNVLevelsCtrlPropPageFactory.h"

#include "CNVLevelsCtrlPropPage.h"
#include "NVLevelsCtrlIds.h"
#include "NVLevelsCtrlRes.h"

CNVLevelsCtrlPropPageFactory::CNVLevelsCtrlPropPageFactory(CNvFactoryList& list)
    : CNvObjectFactory(list, CLSID_NVLevelsCtrlPropPage, kNVLevelsCtrlPropPageProgId)
{
}

bool CNVLevelsCtrlPropPageFactory::UpdateRegistry(bool reg, CNvClassStore& store,
                                                  const std::string& modulePath)
{
    if (!reg) {
        UnregisterClass(store, Clsid(), nullptr);
        return true;
    }
    return RegisterPageClass(store, Clsid(), kStrNVLevelsCtrlPpg, modulePath);
}

INvUnknown* CNVLevelsCtrlPropPageFactory::CreateObject()
{
    return static_cast<INvPropertyPage*>(new CNVLevelsCtrlPropPage);
}

// QWidget is the page's first base, so the interface pointer can differ from the object's address.
// These casts reverse those in CreateObject and restore it before the delete.
void CNVLevelsCtrlPropPageFactory::DestroyObject(INvUnknown* object)
{
    delete static_cast<CNVLevelsCtrlPropPage*>(static_cast<INvPropertyPage*>(object));
}
