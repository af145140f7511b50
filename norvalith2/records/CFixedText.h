// A fixed-length text field of a packed record: exactly N single-byte
// characters (code page 1252 bytes; only the user interface converts them).
// Text shorter than N is padded on the right with spaces when it is
// assigned, longer text is cut. The bytes are kept as stored, so a record
// read and written again is unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace nv2 {

// Spaces and NUL bytes around a stored text are padding.
inline bool IsTextPadding(char c) { return c == ' ' || c == '\0'; }

inline std::string_view TrimText(std::string_view t)
{
    while (!t.empty() && IsTextPadding(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsTextPadding(t.back())) t.remove_suffix(1);
    return t;
}

template <std::size_t N>
class CFixedText {
public:
    static constexpr std::size_t kSize = N;

    CFixedText() { m_bytes.fill(' '); }
    CFixedText(std::string_view text) { Assign(text); }   // NOLINT: assigned like a string
    CFixedText& operator=(std::string_view text)
    {
        Assign(text);
        return *this;
    }

    void Assign(std::string_view text)
    {
        m_bytes.fill(' ');
        std::memcpy(m_bytes.data(), text.data(), text.size() < N ? text.size() : N);
    }

    // All N bytes, padding included.
    std::string Text() const { return std::string(m_bytes.data(), N); }
    // Without the leading and trailing padding: what names a file or is shown.
    std::string Trimmed() const { return std::string(TrimText(std::string_view(m_bytes.data(), N))); }

    const char* Data() const { return m_bytes.data(); }
    void Load(const std::uint8_t* in) { std::memcpy(m_bytes.data(), in, N); }
    void Store(std::uint8_t* out) const { std::memcpy(out, m_bytes.data(), N); }

    bool operator==(const CFixedText& o) const { return m_bytes == o.m_bytes; }
    bool operator!=(const CFixedText& o) const { return !(*this == o); }

private:
    std::array<char, N> m_bytes;
};

}  // namespace nv2
