/*
 * Reads and writes a window's controls by name, trying each control type that could bear the name.
 * A failed lookup ends in the caller's fallback value, a null bar or no action, so parts may call
 * these before their controls exist. BarValue and SetBar both go through Bar.
 */
#include "ProcessControls.h"

#include "CForm.h"
#include "CFormLabel.h"
#include "CFormScrollBar.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CTextBox.h"

#include <algorithm>

namespace nv2proc {

std::int16_t CheckValue(const CForm& f, const char* name, std::int16_t otherwise)
{
    if (auto* c = f.Ctl<CSSCheck>(name)) return c->Value() != 0 ? -1 : 0;
    if (auto* o = f.Ctl<CSSOption>(name)) return o->Value() != 0 ? -1 : 0;
    return otherwise;
}

void SetCheck(const CForm& f, const char* name, std::int16_t value, int index)
{
    if (auto* c = f.Ctl<CSSCheck>(name, index)) c->SetValue(value != 0 ? -1 : 0);
    else if (auto* o = f.Ctl<CSSOption>(name, index)) o->SetValue(value != 0 ? -1 : 0);
}

void SetText(const CForm& f, const char* name, const std::string& text)
{
    QWidget* w = f.Control(name);
    const QString t = QString::fromStdString(text);
    if (auto* box = qobject_cast<CTextBox*>(w)) box->setText(t);
    else if (auto* label = qobject_cast<CFormLabel*>(w)) label->SetCaption(t);
    else if (auto* panel = qobject_cast<CSSPanel*>(w)) panel->SetCaption(t);
    else if (auto* command = qobject_cast<CSSCommand*>(w)) command->SetCaption(t);
}

void SetVisible(const CForm& f, const char* name, bool visible, int index)
{
    if (QWidget* w = f.Control(name, index)) w->setVisible(visible);
}

CFormScrollBar* Bar(const CForm& f, const char* name) { return f.Ctl<CFormScrollBar>(name); }

int BarValue(const CForm& f, const char* name, int otherwise)
{
    if (auto* b = Bar(f, name)) return b->Value();
    return otherwise;
}

int SetBar(const CForm& f, const char* name, int value)
{
    auto* b = Bar(f, name);
    // Without a bar the value comes back as given, not clamped.
    if (!b) return value;
    // std::clamp needs its low end first, and a bar may run backwards: for a range of 10000 to 0,
    // lo is 0 and hi 10000, so 12000 is set and returned as 10000.
    const int lo = std::min(b->Min(), b->Max()), hi = std::max(b->Min(), b->Max());
    const int v = std::clamp(value, lo, hi);
    b->SetValue(v);
    return v;
}

}  // namespace nv2proc
