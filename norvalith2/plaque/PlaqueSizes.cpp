/*
 * Converts between inches, pixels, file bytes and the texts that show them, for standard plaque
 * sizes and for sizes typed by the user. Text goes through CheckDecimalText before it becomes a
 * number, is then rounded and held against the limits, and comes back as text through
 * FormatNumber. The functions keep no state apart from one constant table, so they can be called
 * in any order. Partner boxes are filled leniently during typing, and the stricter checks run on a
 * complete value.
 */
#include "PlaqueSizes.h"

#include "FormsNumberText.h"
#include "FormsTextRules.h"
#include "NvRound.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plaque {

const std::array<StdSize, 10>& StdPlaqueSizes()
{
    static const std::array<StdSize, 10> sizes = [] {
        std::array<StdSize, 10> s {};
        const StdSize portrait[5] = {{4, 6}, {5, 7}, {6, 8}, {7, 9}, {8, 10}};
        for (int i = 0; i < 5; ++i) {
            s[i] = portrait[i];
            // Turns each portrait size on its side five places further on: 4 x 6 at element 0
            // gives 6 x 4 at element 5.
            s[i + 5] = StdSize {portrait[i].Height, portrait[i].Width};
        }
        return s;
    }();
    return sizes;
}

std::string StdSizeCaption(int entry)
{
    // Entries count from 1, so 6 reads element 5 and gives "  6 x 4".
    if (entry < 1 || entry > 10) return {};
    const StdSize& s = StdPlaqueSizes()[entry - 1];
    // "#0.##" leaves the point of a whole number ("4."); the option shows
    // the number alone.
    auto number = [](float v) {
        std::string t = FormatNumber(v, "#0.##");
        if (!t.empty() && t.back() == '.') t.pop_back();
        return t;
    };
    return "  " + number(s.Width) + " x " + number(s.Height);
}

// Adds the BMP headers and colour table to the rows, each padded to a multiple of 4 bytes. At 24
// bits, 5 pixels take 15 bytes and are stored as 16; at 1 bit, 33 pixels take 5 bytes and are
// stored as 8.
float PlaqueFileBytes(std::int32_t width, std::int32_t height, std::int16_t bits)
{
    const std::int64_t w = width, h = height;
    std::int64_t header = 0, row = 0;
    switch (bits) {
    case 8:
        // 54 bytes of headers plus 256 palette entries of 4 bytes; the 1-bit case below has 2
        // entries, hence 62.
        header = 1078;
        row = 4 * ((w + 3) / 4);
        break;
    case 24:
        header = 54;
        row = 4 * ((3 * w + 3) / 4);
        break;
    case 1:
        header = 62;
        row = 4 * (((w + 7) / 8 + 3) / 4);
        break;
    default:
        return 0.0f;
    }
    return static_cast<float>(header + row * h);
}

std::int16_t NextStandardSize(std::int32_t width, std::int32_t height, float dpi)
{
    // Written as a negation so that a NaN is refused along with zero and negative values.
    if (!(dpi > 0)) return 0;
    const float wi = static_cast<float>(width) / dpi;
    const float hi = static_cast<float>(height) / dpi;
    // A square image counts as landscape, because only a greater height selects the portrait
    // entries.
    const int first = hi > wi ? 1 : 6;
    for (int n = first; n < first + 5; ++n) {
        const StdSize& s = StdPlaqueSizes()[n - 1];
        // An image of 1200 x 1800 pixels at 300 dpi is exactly 4 x 6 inches, so entry 1 fails and
        // entry 2, 5 x 7, is returned.
        if (s.Width > wi && s.Height > hi) return static_cast<std::int16_t>(n);
    }
    return 0;
}

std::string MegabytesText(std::int32_t width, std::int32_t height)
{
    constexpr float kBytesPerMB = 1048576.0f;
    // For 1800 x 1200 pixels: 5400 bytes a row, 6480054 in all, shown as 6.180.
    return FormatNumber(PlaqueFileBytes(width, height, 24) / kBytesPerMB, "#0.000");
}

std::string InchesText(double inches)
{
    return FormatNumber(inches, "#0.00");
}

namespace {

// The number a box's text names, or nothing when it is empty or not a
// number (digits with at most one point).
bool BoxNumber(std::string text, double& v)
{
    // The check trims its argument, so the text is taken by value and the user's box stays as
    // typed.
    if (CheckDecimalText(text) != kTextGood) return false;
    v = Val(text);
    return std::isfinite(v);
}

// Beyond this many pixels a typed value is no size at all: its partner
// shows nothing rather than a number of many digits.
constexpr double kLargestShownPixels = 1e9;

// The largest side the panel allows, in pixels: 24 inches, and no more
// than the OK commands accept.
double LargestSidePixels(float dpi)
{
    // At 300 dpi 24 inches rule, giving 7200; at 1000 dpi they would make 24000, so 16384 rules.
    return std::min(static_cast<double>(24.0f * dpi), static_cast<double>(kMaxPlaquePixels));
}

}  // namespace

std::string NewFileSizeText(const std::string& widthPixels, const std::string& heightPixels)
{
    double w = 0, h = 0;
    if (!BoxNumber(widthPixels, w) || !BoxNumber(heightPixels, h)) return {};
    // Rounded before the range test, so 0.4 becomes 0 and shows no size. The test also keeps the
    // conversion to 32 bits within range.
    w = RoundHalfEvenD(w);
    h = RoundHalfEvenD(h);
    if (w < 1 || w > kMaxPlaquePixels || h < 1 || h > kMaxPlaquePixels) return {};
    return MegabytesText(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
}

void TypedInches(AxisBoxes& axis, float dpi)
{
    double v = 0;
    // -1 marks text that is no number, and the next line turns it into an empty box.
    const double pixels = BoxNumber(axis.Inches, v) ? v * dpi : -1;
    axis.Pixels = pixels >= 0 && pixels <= kLargestShownPixels ? FormatNumber(pixels, "#####") : std::string();
}

void TypedPixels(AxisBoxes& axis, float dpi)
{
    double v = 0;
    // The dpi test comes before the division. At 300 dpi, 1200 pixels show as 4.00.
    axis.Inches = BoxNumber(axis.Pixels, v) && v <= kLargestShownPixels && dpi > 0 ? InchesText(v / dpi)
                                                                                    : std::string();
}

bool CheckTypedSize(std::string& text, bool inches, bool width, float dpi, std::string& message)
{
    message.clear();
    const int kind = CheckDecimalText(text);
    // Without a usable dpi no limit can be worked out, so the value passes.
    if (kind == kTextEmpty || !(dpi > 0)) return true;
    const double v = kind == kTextGood ? Val(text) : 0;
    const double pixels = inches ? v * dpi : v;
    const double largest = LargestSidePixels(dpi);
    // The 24-inch limit is compared in the unit typed, and the pixel limit applies as well: 24
    // inches pass at 300 dpi but not at 1000. At 300 dpi 0.001 inch is 0.3 pixel, rounds to 0 and
    // is refused.
    if (kind == kTextGood && std::isfinite(pixels) && RoundHalfEvenD(pixels) >= 1 &&
        (inches ? v <= 24 : v <= 24.0f * dpi) && pixels <= kMaxPlaquePixels)
        return true;
    const std::string side = width ? "width" : "height";
    // Rounded down so that the stated maximum itself is accepted: from 1 to 7200 pixels at 300
    // dpi.
    const std::string allowed = "  The " + side + " must be from 1 to " +
                                FormatNumber(std::floor(largest), "#####") + " pixels (at most " +
                                InchesText(largest / dpi) + " inches at " +
                                FormatNumber(std::trunc(static_cast<double>(dpi)), "###0") + " dpi).";
    if (kind == kTextGood)
        message = "A plaque " + side + " of " + text + (inches ? " inches" : " pixels") + " is out of range." +
                  allowed;
    else
        message = "The plaque " + side + " \"" + text + "\" is not a number." + allowed;
    return false;
}

bool ReadPlaquePixels(const std::string& text, std::int32_t& pixels)
{
    std::string t = text;
    // Digits with at most one point (a leading "+" is a number too); the
    // check trims the text.
    if (CheckDecimalText(t) != kTextGood) return false;
    const double v = RoundHalfEvenD(Val(t));
    // On failure pixels keeps the caller's value.
    if (!(v >= 1 && v <= kMaxPlaquePixels)) return false;
    pixels = static_cast<std::int32_t>(v);
    return true;
}

std::string BadPlaqueSizeText()
{
    // The limit is spelt out in this text, so it must be changed together with kMaxPlaquePixels.
    return "The new plaque size must be given in pixels, as a whole number from 1 to 16384 for both the width "
           "and the height.  Please re-specify the plaque size.";
}

std::string BadPlaqueSizeTitle()
{
    return "Bad Plaque Size";
}

}  // namespace plaque
