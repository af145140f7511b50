/*
 * Cleans text byte by byte for names, and for coded data decodes and encodes again when a control
 * character is found, so that the bytes it stands for survive.
 */
#include "NvNameText.h"

#include "CBase64Coder.h"

#include <limits>

namespace {

bool IsControl(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20, losing
    // accented letters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

bool SeparatesWords(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::string NvNameText(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        if (!IsControl(c)) kept += c;
        else if (SeparatesWords(c)) kept += ' ';
    }
    return kept;
}

std::string NvCodedDataText(std::string_view text)
{
    bool plain = true;
    for (const char c : text)
        if (IsControl(c)) plain = false;
    if (plain) return std::string(text);
    // Beyond what the coder takes at once (no database or record holds
    // such a text): the control characters are left out.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        std::string kept;
        for (const char c : text)
            if (!IsControl(c)) kept += c;
        return kept;
    }
    CBase64Coder decoder;
    decoder.Decode(text.data(), static_cast<std::uint32_t>(text.size()));
    // Text that decodes to nothing, such as line breaks alone, becomes empty and is not handed to
    // the encoder.
    if (decoder.GetDecodedLength() == 0 || !decoder.GetDecoded()) return std::string();
    CBase64Coder encoder;
    encoder.Encode(decoder.GetDecoded(), decoder.GetDecodedLength());
    return std::string(encoder.GetEncoded(), encoder.GetEncodedLength());
}
