// Class factory of the property page; registers the page class (no ProgID
// is written for it).
#pragma once

#include "CNvObjectFactory.h"

class CNVLevelsCtrlPropPageFactory : public CNvObjectFactory {
public:
    explicit CNVLevelsCtrlPropPageFactory(CNvFactoryList& list);
    bool UpdateRegistry(bool reg, CNvClassStore& store, const std::string& modulePath) override;

protected:
    INvUnknown* CreateObject() override;
    void DestroyObject(INvUnknown* object) override;
};
