// What the image resolution dialog does, apart from its widgets.
//
// Mode 0 (the image's stored resolution is not above 0 and at most 2400):
// the title "Invalid dpi Value" in dark red and the stored value, bounded
// to -99999..999999, in the explanation. Mode 1 (the user changes the
// resolution): "Change the Image dpi Value" in blue. The box proposes 250.
// While a value is typed nothing in the box is refused or rewritten; the
// printed size follows each key, shown for a whole number from 1 up (at
// that dpi, whatever it is) and blank for anything else. Once the value is complete (Tab, Enter, OK)
// it is judged: a whole number from 1 to 2400 is taken; anything else is
// refused with a message that says why and which values are valid, and the
// box shows the last resolution it held (250 at first) again. OK is offered
// while the box holds text, and stores only a resolution of 1 to 2400, so
// no resolution of 0 is ever stored. OK stores the box's value in ImageDpi;
// CLOSE sets DpiRejectFlag, and in mode 0 ImageDpi = 0.
#pragma once

#include <cstdint>
#include <string>

class CDpiDialogModel {
public:
    // The dialog's load. imageDpi is bounded in place in mode 0.
    void Open(int mode, float& imageDpi, std::int32_t imageWidth, std::int32_t imageHeight);
    // The box's text changed as the user typed: the printed size follows.
    void Typed(const std::string& text);
    // The box's text is complete: true, the text written as the resolution
    // ("###0"), for a whole number from 1 to 2400, or for an empty box
    // (nothing to judge; OK is not offered then). Else false, with the
    // message in message and the text back to the last resolution taken.
    bool Judge(std::string& text, std::string& message);
    // Whether OK may be pressed with this text in the box: any text; OK
    // judges it.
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
    // The refusal's title.
    static std::string RefusedTitle();

private:
    void ShowSize(int dpi);
    void ShowNoSize();

    int m_mode = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    int m_taken = 250;   // the last resolution the box held
    std::string m_title, m_inform, m_close, m_wide, m_high;
};
