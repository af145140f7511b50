// frmSelect: the splash window. It opens over the start-up with the centre
// picture and four covers over the background picture, reveals the
// background cover by cover (CSplashModel) and then scrolls a line asking
// for a click; a click anywhere opens the input selection window.
#pragma once

#include "CForm.h"
#include "CSplashModel.h"

class CFormTimer;

class CFrmSelect : public CForm {
    Q_OBJECT
public:
    CFrmSelect();

    // The load handler: fitted, pictures, shown, Timer1 started.
    void Load();
    // A click anywhere on the window: on to the input selection window.
    void ClickAnywhere();

    const CSplashModel& Model() const { return m_model; }
    CFormTimer& Timer1() const { return *m_timer1; }
    CFormTimer& Timer2() const { return *m_timer2; }

private:
    void Timer1Tick();
    void Timer2Tick();
    void ShowModelState();

    CSplashModel m_model;
    CFormTimer* m_timer1 = nullptr;
    CFormTimer* m_timer2 = nullptr;
    bool m_leaving = false;
};
