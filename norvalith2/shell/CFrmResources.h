// frmResources: the hidden window that carries the free-space timer. Every
// five seconds, while the free-space monitor is on, the active window's
// caption gets the free space of the scratch disk (ShowDiskSpaceCaption).
// Loaded by the start-up, unloaded by the exit routine with every window.
#pragma once

#include "CForm.h"

class CFormTimer;

class CFrmResources : public CForm {
    Q_OBJECT
public:
    CFrmResources();
    ~CFrmResources() override;

    // The load handler: the timer runs while the monitor is on.
    void Load();

    CFormTimer& Timer1() const { return *m_timer1; }
    // The loaded one, if any.
    static CFrmResources* Instance();

private:
    void Tick();

    CFormTimer* m_timer1 = nullptr;
};
