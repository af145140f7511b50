#include "PlaqueSizes.h"

#include "FormsNumberText.h"
#include "FormsTextRules.h"
#include "NvRound.h"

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
            s[i + 5] = StdSize {portrait[i].Height, portrait[i].Width};
        }
        return s;
    }();
    return sizes;
}

std::string StdSizeCaption(int entry)
{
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

float PlaqueFileBytes(std::int32_t width, std::int32_t height, std::int16_t bits)
{
    const std::int64_t w = width, h = height;
    std::int64_t header = 0, row = 0;
    switch (bits) {
    case 8:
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
    if (!(dpi > 0)) return 0;
    const float wi = static_cast<float>(width) / dpi;
    const float hi = static_cast<float>(height) / dpi;
    const int first = hi > wi ? 1 : 6;
    for (int n = first; n < first + 5; ++n) {
        const StdSize& s = StdPlaqueSizes()[n - 1];
        if (s.Width > wi && s.Height > hi) return static_cast<std::int16_t>(n);
    }
    return 0;
}

std::string MegabytesText(std::int32_t width, std::int32_t height)
{
    constexpr float kBytesPerMB = 1048576.0f;
    return FormatNumber(PlaqueFileBytes(width, height, 24) / kBytesPerMB, "#0.000");
}

std::string InchesText(double inches)
{
    return FormatNumber(inches, "#0.00");
}

bool NewFileSizeText(const std::string& widthPixels, const std::string& heightPixels, std::string& text)
{
    const double w = RoundHalfEvenD(Val(widthPixels));
    const double h = RoundHalfEvenD(Val(heightPixels));
    if (w < 1 || w > kMaxPlaquePixels || h < 1 || h > kMaxPlaquePixels) return false;
    text = MegabytesText(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    return true;
}

void TypedInches(AxisBoxes& axis, float dpi)
{
    switch (CheckDecimalText(axis.Inches)) {
    case kTextBad:
        axis.Inches = axis.CurrentInches;
        axis.Pixels = axis.CurrentPixels;
        return;
    case kTextEmpty:
        axis.Pixels.clear();
        return;
    default:
        break;
    }
    const float v = static_cast<float>(Val(axis.Inches));
    if (v >= 0 && v <= 24) {
        axis.Pixels = FormatNumber(static_cast<double>(v) * dpi, "#####");
    } else {
        axis.Inches.clear();
        axis.Pixels.clear();
    }
}

void TypedPixels(AxisBoxes& axis, float dpi)
{
    switch (CheckDecimalText(axis.Pixels)) {
    case kTextBad:
        axis.Inches = axis.CurrentInches;
        axis.Pixels = axis.CurrentPixels;
        return;
    case kTextEmpty:
        axis.Inches.clear();
        return;
    default:
        break;
    }
    const float v = static_cast<float>(Val(axis.Pixels));
    const float bound = 24.0f * dpi;
    if (v >= 0 && v <= bound && dpi > 0) {
        axis.Inches = InchesText(static_cast<double>(v) / dpi);
    } else {
        axis.Inches.clear();
        axis.Pixels.clear();
    }
}

bool ReadPlaquePixels(const std::string& text, std::int32_t& pixels)
{
    std::string t = text;
    // Digits with at most one point (a leading "+" is a number too); the
    // check trims the text.
    if (CheckDecimalText(t) != kTextGood) return false;
    const double v = RoundHalfEvenD(Val(t));
    if (!(v >= 1 && v <= kMaxPlaquePixels)) return false;
    pixels = static_cast<std::int32_t>(v);
    return true;
}

std::string BadPlaqueSizeText()
{
    return "The new plaque size must be given in pixels, as a whole number from 1 to 16384 for both the width "
           "and the height.  Please re-specify the plaque size.";
}

std::string BadPlaqueSizeTitle()
{
    return "Bad Plaque Size";
}

}  // namespace plaque
