// The rules of the process window's engraver panel, apart from its
// controls: what a typed power, speed or focus value does, how the
// calibration values go onto their bars, and the spot picture (the laser
// spot's darkening as a grey picture of one quadrant mirrored four ways).
// CProcessEngraver applies them to the panel's controls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nv2proc {

// --- typed values -------------------------------------------------------------------
enum class EngraverField { Power, Speed, FocusX, FocusY };

// What a key release in one of the four boxes does. Ignore: nothing (an
// empty text or a lone "-"). Rewrite: the box shows Text and nothing else
// changes (a text that is no whole number of at most 4 characters). Set:
// the box shows Text and the bar moves to Bar (whose own change does the
// rest, and only when the bar's value changes).
struct TypedOutcome {
    enum Kind { Ignore, Rewrite, Set } What = Ignore;
    std::string Text;
    int Bar = 0;
};

// text: the box's text (trimmed as it is checked); bar: the bar's value now
// (power and speed 0..10000, focus -100..100).
TypedOutcome TypedEngraverValue(EngraverField field, const std::string& text, int bar);

// The texts the bars show: power "###" (0 shows empty), speed "##0" of a
// percent of at least 1, focus "###0", Kenergy "###0", Ksigma "#.00".
std::string PowerText(int bar);
std::string SpeedText(int bar);
float SpeedPercentOf(int bar);     // bar x 0.01, at least 1

// A calibration value on its bar: value x factor rounded half to even and
// held within lo..hi. clamped: whether the bar cannot show the value (the
// value itself is used as it is).
int CalibrationBarValue(float value, float factor, int lo, int hi, bool* clamped = nullptr);

// --- spot picture -------------------------------------------------------------------
// The picture's size in a box whose inner width is boxWidth pixels: w the
// width rounded half to even, n = 4 x trunc(w / 4) the picture's side, q = n / 2
// the quadrant's side, o = Round((w - n) / 2) its offset from the left and
// top edges. q is 0 (no picture) in a box narrower than 4 pixels.
struct SpotGeometry {
    int N = 0, Q = 0, O = 0;
};
SpotGeometry SpotPictureGeometry(double boxWidth);

// The spot's quadrant, q x q grey bytes, row 0 the top: x and y run from
// -2.5 to 0 engraving dots in steps of 2.5 / (q - 1), so the last pixel of
// the last row is the spot's centre. Colour mode 1 (a dark spot on white):
// (1 - gx gy) x 255, at least 0; other modes (a bright spot on black):
// gx x 255 x gy, at most 255; gx = exp(-x^2 / (2 sigmaX^2)), gy = amplitude
// x exp(-y^2 / (2 sigmaY^2)). A width of 0 is a spot one pixel wide (the
// centre row or column) rather than 0 / 0.
std::vector<std::uint8_t> SpotQuadrant(float amplitude, float sigmaX, float sigmaY, int colorMode, int q);

// The whole picture, n x n bytes (row 0 the top): the quadrant at the top
// left, mirrored left to right beside it, top to bottom below it and both
// ways at the bottom right, so the centre lies at (q, q).
std::vector<std::uint8_t> SpotPicture(const std::vector<std::uint8_t>& quadrant, int q);

}  // namespace nv2proc
