/*
 * Keeps one message window between uses and lets a busy caller change its caption and visibility.
 * Instance builds the window on demand and hands back the same object until it is destroyed.
 * ShowMessage runs the event loop before and after the change, so the window can paint while the
 * caller is still working.
 */
#include "CFrmWaitMsg.h"

#include "CFormLabel.h"
#include "CSSPanel.h"
#include "ExitApplication.h"
#include "FormsBusy.h"
#include "FormsScreen.h"

#include <QPointer>

namespace {

const CFormControlSpec kControls[] = {
    {.name = "pnlWaitMsg", .kind = FormCtl::Panel3D, .left = 300, .top = 180, .width = 4755, .height = 1575,
     .fontSize = 12, .bold = 1},
    {.name = "lblMsg", .kind = FormCtl::Label, .left = 300, .top = 1920, .width = 4755, .height = 420,
     .text = "Please Wait !", .fontName = "MS Sans Serif", .fontSize = 12, .bold = 1, .alignment = 2},
};

CFormSpec WaitSpec()
{
    CFormSpec s;
    s.name = "frmWaitMsg";
    s.caption = "";
    s.width = 5325;
    s.height = 2715;
    s.controlBox = false;
    s.backColor = kColorWhite;
    return s;
}

// A QPointer goes null by itself when the window is destroyed, so the next Instance call builds a
// new one.
QPointer<CFrmWaitMsg> g_wait;

}  // namespace

CFrmWaitMsg::CFrmWaitMsg() : CForm(WaitSpec(), kControls)
{
    SetExitRoutine([] { ExitApplication(); });
}

CFrmWaitMsg& CFrmWaitMsg::Instance()
{
    if (!g_wait) {
        g_wait = new CFrmWaitMsg;
        g_wait->FitFormToScreen(5445, 3120, true, true);
        g_wait->Ctl<CFormLabel>("lblMsg")->setText(QStringLiteral("Please Wait !"));
    }
    return *g_wait;
}

void CFrmWaitMsg::ShowMessage(bool visible, const std::string& caption)
{
    Ctl<CSSPanel>("pnlWaitMsg")->SetCaption(QString::fromStdString(caption));
    DoEvents();
    if (visible) Show();
    else Hide();
    DoEvents();
}
