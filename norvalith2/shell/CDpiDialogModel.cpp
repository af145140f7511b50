/*
 * Decides what the resolution dialog shows, which typed texts count as a resolution, and what goes
 * back to the caller. Open sets the texts and the proposed 250; Typed then only refreshes the
 * printed size, while Judge accepts or restores the text and remembers the last accepted value in
 * m_taken. Ok and Close write the results through the caller's references.
 */
#include "CDpiDialogModel.h"

#include "FormsNumberText.h"
#include "FormsTextRules.h"
#include "Nv2Strings.h"

#include <algorithm>
#include <charconv>
#include <system_error>

void CDpiDialogModel::Open(int mode, float& imageDpi, std::int32_t imageWidth, std::int32_t imageHeight)
{
    using namespace Nv2Ids;
    m_mode = mode == 0 ? 0 : 1;
    m_width = imageWidth;
    m_height = imageHeight;
    if (m_mode == 1) {
        m_title = Nv2Text(DpiChangeTitle);
        m_inform = Nv2Text(DpiChangeInform1) + FormatNumber(imageDpi, "####0.0") + Nv2Text(DpiChangeInform2);
        m_close = Nv2Text(DpiChangeClose);
    } else {
        // Only NaN differs from itself, and a clamp would let it through, so it becomes 0. The
        // bounded value goes back to the caller as well as into the text.
        imageDpi = imageDpi == imageDpi ? std::clamp(imageDpi, -99999.0f, 999999.0f) : 0.0f;
        m_title = Nv2Text(DpiInvalidTitle);
        m_inform = Nv2Text(DpiInvalidInform1) + FormatNumber(imageDpi, "#####0.0") + Nv2Text(DpiInvalidInform2);
        m_close = Nv2Text(DpiInvalidClose);
    }
    m_taken = 250;
    ShowSize(m_taken);
}

// The dpi divides here, so callers must pass at least 1; 1000 pixels at 250 dpi give 4.00.
void CDpiDialogModel::ShowSize(int dpi)
{
    m_wide = FormatNumber(static_cast<float>(m_width) / static_cast<float>(dpi), "##0.00");
    m_high = FormatNumber(static_cast<float>(m_height) / static_cast<float>(dpi), "##0.00");
}

namespace {

constexpr int kLowestDpi = 1;
constexpr int kHighestDpi = 2400;

// Beyond this a typed number is no resolution at all.
constexpr int kLargestNumber = 999999999;

// What a trimmed text names: a whole number (digits after an optional
// minus sign, leading zeros allowed; no plus sign, blank or other
// character), its value held to -kLargestNumber..kLargestNumber so that a
// long one stays out of range; or nothing.
bool WholeNumber(const std::string& text, int& value)
{
    const char* const end = text.data() + text.size();
    long long parsed = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    // An empty text stops at its end too, but with an invalid-argument error, so it is refused
    // here and text[0] below always exists.
    if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range)) return false;
    const bool negative = text[0] == '-';
    // On overflow from_chars leaves parsed at 0, so the sign alone picks the bound.
    if (error == std::errc::result_out_of_range) parsed = negative ? -kLargestNumber : kLargestNumber;
    value = static_cast<int>(std::clamp<long long>(parsed, -kLargestNumber, kLargestNumber));
    return true;
}

bool IsResolution(const std::string& text, int& value)
{
    return WholeNumber(TrimBlanks(text), value) && value >= kLowestDpi && value <= kHighestDpi;
}

}  // namespace

void CDpiDialogModel::ShowNoSize()
{
    m_wide.clear();
    m_high.clear();
}

void CDpiDialogModel::Typed(const std::string& text)
{
    // The size at the dpi typed, whatever it is; none for no dpi.
    int v = 0;
    // A value held at the upper bound is excluded, so an overlong number blanks the size.
    if (WholeNumber(TrimBlanks(text), v) && v >= 1 && v < kLargestNumber) ShowSize(v);
    else ShowNoSize();
}

bool CDpiDialogModel::Judge(std::string& text, std::string& message)
{
    using namespace Nv2Ids;
    message.clear();
    const std::string trimmed = TrimBlanks(text);
    int v = 0;
    // An empty box passes without changing m_taken, so a later refusal still restores the earlier
    // value.
    if (trimmed.empty()) {
        ShowNoSize();
        return true;
    }
    if (IsResolution(trimmed, v)) {
        m_taken = v;
        text = FormatNumber(v, "###0");
        ShowSize(v);
        return true;
    }
    // The reason depends on the text: 5000 is whole but out of range, 12.5 is not whole.
    message = Nv2Text(DpiRefusedText) + trimmed + Nv2Text(WholeNumber(trimmed, v) ? DpiOutOfRange : DpiNotWhole) +
              Nv2Text(DpiValidValues);
    text = FormatNumber(m_taken, "###0");
    ShowSize(m_taken);
    return false;
}

std::string CDpiDialogModel::RefusedTitle() { return Nv2Text(Nv2Ids::DpiInvalidTitle); }

bool CDpiDialogModel::OkAllowed(const std::string& text)
{
    return !TrimBlanks(text).empty();
}

bool CDpiDialogModel::Ok(const std::string& text, float& imageDpi, std::int16_t& rejectFlag) const
{
    int v = 0;
    // The text is checked again because Judge also returns true for an empty box, which must not
    // be stored.
    if (!IsResolution(text, v)) return false;
    imageDpi = static_cast<float>(v);
    rejectFlag = 0;
    return true;
}

void CDpiDialogModel::Close(float& imageDpi, std::int16_t& rejectFlag) const
{
    if (m_mode == 0) imageDpi = 0;
    rejectFlag = 1;
}
