// Control values of the interactive process window by name, for the window
// and its parts alike. A control the window does not have (yet) reads as
// absent and is not set.
#pragma once

#include <cstdint>
#include <string>

class CForm;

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

}  // namespace nv2proc
