// The plaque's sizes: the ten standard plaque sizes in inches, the size of
// a BMP file of a plaque, the next standard size larger than an image, and
// the rules of the size panel's four boxes (inches and pixels, width and
// height), headless so the window only binds them to its controls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace plaque {

struct StdSize {
    float Width = 0;    // inches
    float Height = 0;
};

// Entries 1..5 portrait (4 x 6 ... 8 x 10), 6..10 the same turned to
// landscape; element i - 1 is entry i.
const std::array<StdSize, 10>& StdPlaqueSizes();

// "  4 x 6": the caption of the standard size option i (1..10).
std::string StdSizeCaption(int entry);

// Bytes of an uncompressed BMP file of width x height pixels at 1, 8 or 24
// bits per pixel; 0 for any other depth. Computed in 64 bits, so a size no
// 32-bit count could hold still gives its true value.
float PlaqueFileBytes(std::int32_t width, std::int32_t height, std::int16_t bits);

// The first standard size strictly larger than the image on both sides,
// looked up among the portrait entries (1..5) for a portrait image and
// among the landscape entries (6..10) otherwise; 0 when none is.
std::int16_t NextStandardSize(std::int32_t width, std::int32_t height, float dpi);

// Megabytes of a 24-bit plaque as the panel shows them ("#0.000").
std::string MegabytesText(std::int32_t width, std::int32_t height);
// Inches as the panel shows them ("#0.00").
std::string InchesText(double inches);

// The New Size file-size label for the two pixel boxes' texts: the
// megabytes when both are numbers that round to 1..16384, else an empty
// text, so the label never shows the size of another plaque than the
// boxes do.
std::string NewFileSizeText(const std::string& widthPixels, const std::string& heightPixels);

// One axis of the New Size group as the user types into one of its boxes.
struct AxisBoxes {
    std::string Inches;   // txtWinches or txtHinches
    std::string Pixels;   // txtWpixels or txtHpixels
};
// The partner of the box typed in, as the user types: it follows the typed
// value (inches x dpi as "#####", pixels / dpi as "#0.00"), whatever its
// size, and is emptied while the text is empty or not a number. The box
// typed in is left as typed: nothing is refused while a value is being
// typed; CheckTypedSize judges it once it is complete.
void TypedInches(AxisBoxes& axis, float dpi);
void TypedPixels(AxisBoxes& axis, float dpi);

// The largest plaque side in pixels the OK commands accept.
constexpr std::int32_t kMaxPlaquePixels = 16384;

// Checks a complete value of a New Size box (trimmed in place): an empty
// box passes (the OK commands refuse it); a number passes when it makes
// from 1 pixel to the largest side, 24 inches and at most 16384 pixels.
// Otherwise false, with the message that says why and which sizes are
// allowed.
bool CheckTypedSize(std::string& text, bool inches, bool width, float dpi, std::string& message);

// Reads a pixel box for an OK command: the text must be a number (digits
// with at most one point, blanks around it allowed) that rounds to
// 1..16384. False otherwise.
bool ReadPlaquePixels(const std::string& text, std::int32_t& pixels);
// The message that refuses such an OK.
std::string BadPlaqueSizeText();
std::string BadPlaqueSizeTitle();

}  // namespace plaque
