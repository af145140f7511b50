// frmAboutNV, the "About Norvalith" box: the product and version text and
// a legal notice on the left; on the right a picture in which a laser head
// engraves the text picture row by row (AboutAnimation.h), with its beam
// and sparks. OK closes it at any moment. Every main window opens it from
// item 6 of its Help menu (ShowAboutBox), with its clock stopped meanwhile.
#pragma once

#include "AboutAnimation.h"
#include "CForm.h"

class CFormTimer;
class CImageBox;
class CPictureBox;

class CFrmAboutNV : public CForm {
    Q_OBJECT
public:
    CFrmAboutNV();

    void Load();
    // Loads the box, shows it modally and unloads it when it closes.
    static void ShowModalBox();

    // One tick of the animation timer.
    void Tick();
    void OkClicked();

    // The random generator of the sparks (seeded from the clock at load).
    CCrtRand& Random() { return m_random; }
    const CAboutSweep& Sweep() const { return m_sweep; }
    bool Stopped() const { return m_stop; }
    CFormTimer& Timer2() const { return *m_timer; }
    CPictureBox& Back() const;
    CPictureBox& Back2() const;
    CImageBox& Head() const;

private:
    void PlaceHead(double x, double y);
    void MakeBeam2(const SweepStep& step);

    CFormTimer* m_timer = nullptr;
    CAboutSweep m_sweep;
    CCrtRand m_random;
    SweepStep m_last;
    double m_s = 1.0;
    double m_halfHeadW = 0, m_halfHeadH = 0;
    bool m_stop = false;
};

// Item 6 of a main window's Help menu: the window's clock timer (the
// CFormTimer child named "Clock", when it has one) stops, the about box is
// shown modally, and the clock starts again when it closes.
void ShowAboutBox(CForm& window);
