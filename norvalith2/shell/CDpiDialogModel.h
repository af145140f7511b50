// What the image resolution dialog does, apart from its widgets.
//
// Mode 0 (the image's stored resolution is not above 0 and at most 2400):
// the title "Invalid dpi Value" in dark red and the stored value, bounded
// to -99999..999999, in the explanation. Mode 1 (the user changes the
// resolution): "Change the Image dpi Value" in blue. The box proposes 250;
// after each key release a typed whole number is bounded to 1..2400 and the
// printed size follows, a text that is not a whole number of at most four
// characters empties the box, and an empty box or a lone "-" is left as it
// is; while the box holds no resolution the printed size is blank. OK is offered only while the box holds a resolution of 1 to 2400, so
// no resolution of 0 is ever stored. OK stores the box's value in ImageDpi;
// CLOSE sets DpiRejectFlag, and in mode 0 ImageDpi = 0.
#pragma once

#include <cstdint>
#include <string>

class CDpiDialogModel {
public:
    // The dialog's load. imageDpi is bounded in place in mode 0.
    void Open(int mode, float& imageDpi, std::int32_t imageWidth, std::int32_t imageHeight);
    // After a key release in the box: its text, maybe rewritten.
    void KeyUp(std::string& text);
    // Whether OK may be pressed with this text in the box.
    static bool OkAllowed(const std::string& text);
    // OK and CLOSE: the values handed back (ImageDpi, DpiRejectFlag). OK
    // returns false (nothing stored) when the box holds no resolution.
    bool Ok(const std::string& text, float& imageDpi, std::int16_t& rejectFlag) const;
    void Close(float& imageDpi, std::int16_t& rejectFlag) const;

    int Mode() const { return m_mode; }
    const std::string& Title() const { return m_title; }
    std::uint32_t TitleColor() const { return m_mode == 0 ? 0x0000C0u : 0xFF0000u; }   // 0x00BBGGRR
    const std::string& Inform() const { return m_inform; }
    const std::string& CloseLine() const { return m_close; }
    const std::string& Wide() const { return m_wide; }
    const std::string& High() const { return m_high; }

private:
    void ShowSize(int dpi);

    int m_mode = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::string m_title, m_inform, m_close, m_wide, m_high;
};
