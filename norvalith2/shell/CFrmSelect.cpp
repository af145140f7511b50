/*
 * Runs an opening screen whose timing and visibility are decided by CSplashModel. Load draws the
 * pictures and credits and then starts the model; from there each tick of the first timer advances
 * it and ShowModelState copies its state to the panels and timers. The second timer only redraws a
 * line of scrolling text on the background. A click on any part ends the show, unloads the window
 * and opens the input window.
 */
#include "CFrmSelect.h"

#include "CFormLabel.h"
#include "CFormTimer.h"
#include "CImageBox.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CSSPanel.h"
#include "FormsBusy.h"
#include "Navigation.h"
#include "Nv2Strings.h"

#include <QImage>
#include <QPointer>

namespace {

// The window's inner area is 12000 x 9000 twips; the covers are its four
// quarters, the centre picture lies over them in the middle, the credit
// lines on the bottom-left cover.
constexpr std::uint32_t kCoverColor = 0x402010;          // dark blue
// The covers are numbered clockwise from the top right, so number 3, which carries the credits, is
// the bottom left. The centre panel is centred by its numbers: (12000 - 7200) / 2 = 2400 and (9000
// - 5400) / 2 = 1800. Its picture is 120 twips smaller each way, which leaves a black border of
// 60.
const CFormControlSpec kControls[] = {
    {.name = "pnlCover", .index = 1, .kind = FormCtl::Panel3D, .left = 6000, .top = 0, .width = 6000,
     .height = 4500, .backColor = kCoverColor},
    {.name = "pnlCover", .index = 2, .kind = FormCtl::Panel3D, .left = 6000, .top = 4500, .width = 6000,
     .height = 4500, .backColor = kCoverColor},
    {.name = "pnlCover", .index = 3, .kind = FormCtl::Panel3D, .left = 0, .top = 4500, .width = 6000,
     .height = 4500, .backColor = kCoverColor},
    {.name = "pnlCover", .index = 4, .kind = FormCtl::Panel3D, .left = 0, .top = 0, .width = 6000,
     .height = 4500, .backColor = kCoverColor},
    {.name = "Label1", .kind = FormCtl::Label, .parent = "pnlCover", .parentIndex = 3, .left = 480, .top = 2940,
     .width = 5040, .height = 300, .textId = Nv2Ids::DevelopedBy, .fontSize = 9.75f, .bold = 0,
     .foreColor = kColorWhite},
    {.name = "lblDevelopers", .kind = FormCtl::Label, .parent = "pnlCover", .parentIndex = 3, .left = 480,
     .top = 3300, .width = 5040, .height = 420, .fontSize = 13.5f, .bold = 1, .foreColor = kColorWhite},
    {.name = "lblRights", .kind = FormCtl::Label, .parent = "pnlCover", .parentIndex = 3, .left = 480,
     .top = 3780, .width = 5040, .height = 300, .fontSize = 8.25f, .bold = 0, .foreColor = kColorWhite},
    {.name = "pnlFirst", .kind = FormCtl::Panel3D, .left = 2400, .top = 1800, .width = 7200, .height = 5400,
     .backColor = kColorBlack},
    {.name = "imgFirst", .kind = FormCtl::Image, .parent = "pnlFirst", .left = 60, .top = 60, .width = 7080,
     .height = 5280, .style = 1},
};

CFormSpec SelectSpec()
{
    CFormSpec s;
    s.name = "frmSelect";
    s.captionId = Nv2Ids::SplashCaption;
    s.width = 12000;
    s.height = 9000;
    s.controlBox = true;
    s.backColor = kColorBlack;
    s.foreColor = kColorWhite;
    s.fontSize = 12;
    s.bold = true;
    s.keep = true;
    return s;
}

QImage ShippedPicture(const char* name)
{
    return QImage(QString::fromStdString(Program().Folders.AppPath(name)));
}

}  // namespace

CFrmSelect::CFrmSelect() : CForm(SelectSpec(), kControls)
{
    SetShowsDiskSpace(false);
    // Both timers are created stopped; ShowModelState switches them on once the model has been
    // started.
    m_timer1 = new CFormTimer(this, CSplashModel::kFirstInterval, false);
    m_timer2 = new CFormTimer(this, CSplashModel::kScrollInterval, false);
    connect(m_timer1, &CFormTimer::Timer, this, [this] { Timer1Tick(); });
    connect(m_timer2, &CFormTimer::Timer, this, [this] { Timer2Tick(); });

    // A click anywhere: the background, the centre picture, a cover or the
    // lines on it.
    connect(&Surface(), &CPictureBox::Click, this, [this] { ClickAnywhere(); });
    connect(Ctl<CSSPanel>("pnlFirst"), &CSSPanel::Click, this, [this] { ClickAnywhere(); });
    connect(Ctl<CImageBox>("imgFirst"), &CImageBox::Click, this, [this] { ClickAnywhere(); });
    for (int i = 1; i <= 4; ++i)
        connect(Ctl<CSSPanel>("pnlCover", i), &CSSPanel::Click, this, [this] { ClickAnywhere(); });
    for (const char* label : {"Label1", "lblDevelopers", "lblRights"})
        connect(Ctl<CFormLabel>(label), &CFormLabel::Click, this, [this] { ClickAnywhere(); });
}

void CFrmSelect::Load()
{
    FitFormToScreen(12120, 9405, false, true);
    // DoEvents below handles waiting input, so the window is disabled until it is filled. A click
    // accepted in between could unload it halfway through Load.
    setEnabled(false);
    Surface().SetPicture(ShippedPicture("lion8.bmp"), true);
    auto* first = Ctl<CImageBox>("imgFirst");
    first->SetStretch(true);
    first->SetPicture(ShippedPicture("Norvalth.bmp"));
    Show();
    DoEvents();
    Ctl<CFormLabel>("lblDevelopers")->setText(QString::fromStdString(Program().DevelopersText));
    Ctl<CFormLabel>("lblRights")->setText(QString::fromStdString(Program().RightsLine));
    DoEvents();
    setEnabled(true);
    m_model.Start();
    ShowModelState();
}

void CFrmSelect::Timer1Tick()
{
    m_model.Timer1Tick();
    ShowModelState();
}

void CFrmSelect::Timer2Tick()
{
    const std::string line = m_model.Timer2Tick(Nv2Text(Nv2Ids::SplashScroll));
    CPictureBox& s = Surface();
    // The last line is erased and the print position set back to the top left, so each step
    // replaces the text instead of adding to it.
    s.Cls();
    s.SetCurrentX(0);
    s.SetCurrentY(0);
    s.SetForeColor(Qt::white);
    s.Print(QString::fromStdString(line));
}

// The one place where the model's state reaches the controls, to be called after each change of
// it. The first timer's interval is set again each time because the model may vary it; the second
// keeps the one given at construction.
void CFrmSelect::ShowModelState()
{
    Ctl<CSSPanel>("pnlFirst")->setVisible(m_model.FirstVisible());
    for (int i = 1; i <= 4; ++i) Ctl<CSSPanel>("pnlCover", i)->setVisible(m_model.CoverVisible(i));
    m_timer1->SetInterval(m_model.Timer1Interval());
    m_timer1->SetEnabled(m_model.Timer1On());
    m_timer2->SetEnabled(m_model.Timer2On());
}

void CFrmSelect::ClickAnywhere()
{
    // A second click, for instance one handled by DoEvents at the end, must not unload again or
    // open a second input window.
    if (m_leaving || !IsLoaded()) return;
    m_leaving = true;
    m_model.Stop();
    // The timers are stopped before the pictures and the window go, so no tick draws on a surface
    // being taken down.
    m_timer1->SetEnabled(false);
    m_timer2->SetEnabled(false);
    Surface().SetPicture(QImage());
    Ctl<CImageBox>("imgFirst")->SetPicture(QImage());
    Unload();
    LoadMainWindow(MainWindow::Input);
    DoEvents();
}
