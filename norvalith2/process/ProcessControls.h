// Control values of the interactive process window by name, for the window
// and its parts alike. A control the window does not have (yet) reads as
// absent and is not set.
#pragma once

#include <cstdint>
#include <string>

class CForm;
class CFormScrollBar;

namespace nv2proc {

// A check box or option button as the records hold it: -1 ticked, 0 not;
// otherwise when the window has no such control.
std::int16_t CheckValue(const CForm& f, const char* name, std::int16_t otherwise = 0);
// Ticks (value non-zero) or clears a check box or option button; setting a
// new value runs its Click handler.
void SetCheck(const CForm& f, const char* name, std::int16_t value, int index = -1);

// The text of a text box, or the caption of a label, panel or button.
void SetText(const CForm& f, const char* name, const std::string& text);

void SetVisible(const CForm& f, const char* name, bool visible, int index = -1);

// A scroll bar by name (nullptr when the window has none).
CFormScrollBar* Bar(const CForm& f, const char* name);
// A bar's value, or otherwise when the window has no such bar.
int BarValue(const CForm& f, const char* name, int otherwise);
// Sets a bar, held within its range (a bar's minimum may lie above its
// maximum when its largest value is at the top). Returns the value taken.
int SetBar(const CForm& f, const char* name, int value);

}  // namespace nv2proc
