#include "CDpiDialogModel.h"

#include "FormsNumberText.h"
#include "FormsTextRules.h"
#include "Nv2Strings.h"

#include <algorithm>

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
        imageDpi = imageDpi == imageDpi ? std::clamp(imageDpi, -99999.0f, 999999.0f) : 0.0f;
        m_title = Nv2Text(DpiInvalidTitle);
        m_inform = Nv2Text(DpiInvalidInform1) + FormatNumber(imageDpi, "#####0.0") + Nv2Text(DpiInvalidInform2);
        m_close = Nv2Text(DpiInvalidClose);
    }
    ShowSize(250);
}

void CDpiDialogModel::ShowSize(int dpi)
{
    m_wide = FormatNumber(static_cast<float>(m_width) / static_cast<float>(dpi), "##0.00");
    m_high = FormatNumber(static_cast<float>(m_height) / static_cast<float>(dpi), "##0.00");
}

void CDpiDialogModel::KeyUp(std::string& text)
{
    std::string trimmed = text;
    const int check = CheckIntegerText(trimmed);
    // With no resolution in the box there is no printed size to show.
    if (check == kTextBad) {
        text.clear();
        m_wide.clear();
        m_high.clear();
        return;
    }
    if (check == kTextEmpty) {
        m_wide.clear();
        m_high.clear();
        return;
    }
    const int v = std::clamp(static_cast<int>(Val(trimmed)), 1, 2400);
    text = FormatNumber(v, "###0");
    ShowSize(v);
}

bool CDpiDialogModel::OkAllowed(const std::string& text)
{
    std::string trimmed = text;
    if (CheckIntegerText(trimmed) != kTextGood) return false;
    const double v = Val(trimmed);
    return v >= 1 && v <= 2400;
}

bool CDpiDialogModel::Ok(const std::string& text, float& imageDpi, std::int16_t& rejectFlag) const
{
    if (!OkAllowed(text)) return false;
    imageDpi = static_cast<float>(Val(text));
    rejectFlag = 0;
    return true;
}

void CDpiDialogModel::Close(float& imageDpi, std::int16_t& rejectFlag) const
{
    if (m_mode == 0) imageDpi = 0;
    rejectFlag = 1;
}
