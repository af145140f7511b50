// The control's property page (dialog 200, caption "General"). The control
// has no properties, so the page shows only its text and exchanges nothing.
#pragma once

#include <QWidget>

#include "NvComInterfaces.h"

class CNVLevelsCtrlPropPage : public QWidget, public INvPropertyPage {
public:
    CNVLevelsCtrlPropPage();
    ~CNVLevelsCtrlPropPage() override;

    NVHRESULT QueryInterface(const CNvGuid& iid, void** ppv) override;
    QWidget* GetPageWindow() override { return this; }
    const char* GetTitle() override;
};
