// Class factory of the levels control; registers the control class.
#pragma once

#include "CNvObjectFactory.h"

class CNVLevelsCtrlFactory : public CNvObjectFactory {
public:
    explicit CNVLevelsCtrlFactory(CNvFactoryList& list);
    bool UpdateRegistry(bool reg, CNvClassStore& store, const std::string& modulePath) override;

protected:
    INvUnknown* CreateObject() override;
    void DestroyObject(INvUnknown* object) override;
};
