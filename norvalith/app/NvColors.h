// Colours as the program's windows keep them: one 32-bit value with red in
// the lowest byte, then green, then blue (0x00BBGGRR). Arithmetic on the
// whole value (a colour plus a constant, carries included) and "-1 means
// the default" keep working as the windows' rules expect.
//
// The system colours come from the application's palette: button face,
// shadow, highlight and text; menu background and text.
#pragma once

#include <cstdint>

class QColor;

using NvColorRef = std::uint32_t;

// The "no colour given" value of colour arguments.
constexpr NvColorRef kNvNoColor = 0xFFFFFFFFu;

constexpr NvColorRef NvRgb(int red, int green, int blue)
{
    return static_cast<NvColorRef>(red & 0xFF) | (static_cast<NvColorRef>(green & 0xFF) << 8)
           | (static_cast<NvColorRef>(blue & 0xFF) << 16);
}
constexpr int NvRed(NvColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int NvGreen(NvColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int NvBlue(NvColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

// The colour's three low bytes as an opaque QColor (the high byte is not a
// colour and is ignored).
QColor NvToQColor(NvColorRef c);
NvColorRef NvFromQColor(const QColor& c);

namespace NvSysColor {
NvColorRef ButtonFace();
NvColorRef ButtonShadow();
NvColorRef ButtonHighlight();
NvColorRef ButtonText();
NvColorRef Menu();
NvColorRef MenuText();
}  // namespace NvSysColor
