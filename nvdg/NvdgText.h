// Copying a text result into one of the caller's fixed buffers of an export
// record (NVDG_TEXT_SHORT, NVDG_TEXT_PATH or NVDG_TEXT_DATA bytes, terminator
// included). The records carry no sizes, so the size is the interface's:
// a longer text is cut to size - 1 bytes and always terminated; nothing is
// written past the buffer. Texts are Windows-1252 bytes, one byte a
// character, so a cut never splits a character.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

// Writes at most size bytes, the terminator included. A null buffer or a
// size of 0 writes nothing. Returns the number of text bytes written.
inline std::size_t NvdgCopyText(char* buffer, std::size_t size, const std::string& text)
{
    if (!buffer || size == 0) return 0;
    // Stop at an embedded terminator as the caller will.
    std::size_t n = std::strlen(text.c_str());
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

// A caller's text in, read up to its terminator but never past size bytes;
// a null pointer reads as empty.
inline std::string NvdgReadText(const char* text, std::size_t size)
{
    if (!text) return std::string();
    std::size_t n = 0;
    while (n < size && text[n] != '\0') ++n;
    return std::string(text, n);
}
