// Fixed 12-bit LZW coder for files and memory buffers.
//
// The stream has no header: 12-bit codes packed most significant bit first,
// the data codes, then the end code 4095, then one code 0 that only pushes
// out the last bits. Codes 0..255 are single bytes; new strings take codes
// 256..4094 and the table is never cleared. The session file uses the coder
// to embed the session's photograph.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Follows a coded stream from its first byte, piece by piece, without
// expanding it, to tell whether the bytes at hand hold the whole stream:
// its end code where the codes before it allow one, and the bits of the
// flush code after it that the coder wrote, all zero. A stream cut short
// never shows its end code, since that code never stands anywhere else;
// bytes that break the coder's rules before an end are no coded stream.
class CLzwStreamEnd {
public:
    // Takes the next bytes of the stream. False once the answer no longer
    // depends on more bytes (the end was found, or the bytes are no coded
    // stream).
    bool Feed(const std::uint8_t* bytes, std::size_t size);
    // The whole stream, up to its last byte, was among the bytes fed.
    bool Whole() const { return m_state == State::Whole; }

private:
    enum class State { Codes, Flush, Whole, NotAStream };
    void Code(int code);

    State m_state = State::Codes;
    std::uint32_t m_bits = 0;       // bits not yet taken, in the low m_count bits
    int m_count = 0;
    std::uint64_t m_codes = 0;      // codes taken
    int m_flushBits = 0;            // bits of the flush code the coder wrote
};

class CLzwCoder {
public:
    static constexpr int kBits = 12;
    static constexpr int kTableSize = 5021;      // a prime
    static constexpr int kHashShift = 4;
    static constexpr int kFirstCode = 256;
    static constexpr int kMaxCode = 4094;        // last code that is assigned
    static constexpr int kEndCode = 4095;
    static constexpr int kStackSize = 4000;

    CLzwCoder() = default;
    CLzwCoder(const CLzwCoder&) = delete;
    CLzwCoder& operator=(const CLzwCoder&) = delete;

    // Open the input, then create the output; false (with a message on the
    // standard output) when either cannot be opened or the coding fails.
    bool CompressFile(const std::string& inputPath, const std::string& outputPath);
    bool ExpandFile(const std::string& inputPath, const std::string& outputPath);

    // Over open streams. Expand is true only when the end code was reached;
    // a damaged stream (a code that is not yet defined, a string too long for
    // the decode stack) stops it with false, keeping what was written.
    bool Compress(std::FILE* in, std::FILE* out);
    bool Expand(std::FILE* in, std::FILE* out);

    bool Compress(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out);
    bool Expand(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out);

private:
    template <typename Source, typename Sink> bool CompressStream(Source& in, Sink& out);
    template <typename Source, typename Sink> bool ExpandStream(Source& in, Sink& out);
    int FindMatch(int prefix, int character) const;
    // Pushes the string of a code onto the decode stack from index "at";
    // returns the index of its first character, or -1 when it does not fit.
    int DecodeString(int at, int code) const;

    std::vector<std::int32_t> m_codeValue;
    std::vector<std::int32_t> m_prefixCode;
    std::vector<std::uint8_t> m_appendChar;
    mutable std::uint8_t m_decodeStack[kStackSize] = {};
};
