/*
 * Filters comment text byte by byte into a new string.
 */
#include "NvCommentText.h"

std::string NvCommentText(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so bytes from 0x80 up count as text, not as negatives.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\v' || c == '\f') kept += "\r\n";
        else if (u >= 0x20 ? u != 0x7F : (c == '\r' || c == '\n' || c == '\t')) kept += c;
    }
    return kept;
}
