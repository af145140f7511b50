/*
 * Keeps one timer window within reach through a guarded static pointer, and on each tick refreshes
 * the caption of the active window if that is a form.
 */
#include "CFrmResources.h"

#include "CFormTimer.h"
#include "FormsStatus.h"

#include <QApplication>
#include <QPointer>

namespace {

QPointer<CFrmResources>& Loaded()
{
    static QPointer<CFrmResources> form;
    return form;
}

CFormSpec ResourcesSpec()
{
    CFormSpec s;
    s.name = "frmResources";
    s.caption = "Resources";
    s.width = 1800;
    s.height = 1200;
    return s;
}

}  // namespace

CFrmResources::CFrmResources() : CForm(ResourcesSpec())
{
    m_timer1 = new CFormTimer(this, 5000, false);
    connect(m_timer1, &CFormTimer::Timer, this, [this] { Tick(); });
    SetShowsDiskSpace(false);
    Loaded() = this;
}

CFrmResources::~CFrmResources()
{
    // Only the registered window clears the entry, so destroying an older one leaves its successor
    // registered.
    if (Loaded() == this) Loaded() = nullptr;
}

CFrmResources* CFrmResources::Instance()
{
    CFrmResources* f = Loaded();
    return f && f->IsLoaded() ? f : nullptr;
}

void CFrmResources::Load()
{
    m_timer1->SetEnabled(FreeSpaceMonitor != 0);
}

void CFrmResources::Tick()
{
    if (auto* form = qobject_cast<CForm*>(QApplication::activeWindow())) ShowDiskSpaceCaption(*form);
}
