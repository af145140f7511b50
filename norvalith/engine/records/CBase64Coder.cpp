/*
 * Converts bytes to Base64 text and back through two buffers the coder owns. Each conversion first
 * copies its input into one buffer, then sizes and clears the other and fills it group by group,
 * four characters for three bytes. The virtual steps share the buffers and their lengths, so the
 * input must be set before the output is written, and a result lasts only until the next
 * conversion.
 */
#include "CBase64Coder.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 254 = not in the alphabet, 255 = pad. Each alphabet character is also
// found with its top bit set, so the decoder ignores that bit. Built once,
// before main, so concurrent coders never race on it.
struct DecodeTable {
    std::uint8_t v[256];
    DecodeTable()
    {
        std::memset(v, 254, sizeof v);
        for (int i = 0; i < 64; ++i) {
            auto c = static_cast<unsigned char>(kAlphabet[i]);
            v[c] = static_cast<std::uint8_t>(i);
            v[c + 128] = static_cast<std::uint8_t>(i);
        }
        v['='] = 255;
        v['=' + 128] = 255;
    }
};
const DecodeTable g_table;

bool IsBlank(unsigned char c) { return (c >= 7 && c <= 13) || c == 32; }

}  // namespace

CBase64Coder::CBase64Coder() = default;

CBase64Coder::~CBase64Coder()
{
    std::free(m_pBinary);
    std::free(m_pText);
}

// Makes room without keeping the old contents. Sizes go up to the next 4096 step, and a size
// already on a step gets one more: 5000 and 4096 both give 8192.
void CBase64Coder::Grow(std::uint8_t*& block, std::uint32_t& capacity, std::uint32_t size)
{
    if (size > capacity) {
        std::free(block);
        // Pointer and capacity are reset before the allocation, so if it throws, the destructor
        // does not free the old block twice.
        block = nullptr;
        capacity = 0;
        std::uint64_t newCap = ((static_cast<std::uint64_t>(size) >> 12) + 1) << 12;
        block = static_cast<std::uint8_t*>(std::malloc(newCap));
        if (!block) throw std::bad_alloc();
        capacity = static_cast<std::uint32_t>(newCap);
    }
    // The whole block is cleared, not just the part asked for, so nothing of a longer earlier
    // conversion remains behind a shorter one.
    if (block) std::memset(block, 0, capacity);
}

void CBase64Coder::AllocEncoded(std::uint32_t size)
{
    Grow(m_pText, m_nTextCapacity, size);
    m_nTextLength = 0;
}

void CBase64Coder::AllocDecoded(std::uint32_t size)
{
    Grow(m_pBinary, m_nBinCapacity, size);
    m_nBinLength = 0;
}

void CBase64Coder::SetDecodeInput(const char* text, std::uint32_t length)
{
    // This clears the text buffer before the copy, so the text passed in must not be the coder's
    // own.
    AllocEncoded(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (!IsWhitespace(c)) m_pText[m_nTextLength++] = c;
    }
}

void CBase64Coder::SetEncodeInput(const std::uint8_t* data, std::uint32_t length)
{
    AllocDecoded(length);
    if (length) std::memcpy(m_pBinary, data, length);
    m_nBinLength = length;
}

// Splits 24 bits into four values of 6. The bytes 77, 97, 110 give 19, 22, 5, 46, which
// EncodeGroup writes as "TWFu".
void CBase64Coder::Pack6(Group& out, const std::uint8_t* in)
{
    out.value[0] = static_cast<std::uint8_t>(in[0] >> 2);
    out.value[1] = static_cast<std::uint8_t>(((in[0] << 4) | (in[1] >> 4)) & 63);
    out.value[2] = static_cast<std::uint8_t>(((in[1] << 2) | (in[2] >> 6)) & 63);
    out.value[3] = static_cast<std::uint8_t>(in[2] & 63);
}

// Only the low 6 bits of each value reach the output, so the table's 254 decodes just as 62 does.
void CBase64Coder::Unpack6(std::uint8_t* out, const Group& in)
{
    out[0] = static_cast<std::uint8_t>((in.value[0] << 2) | ((in.value[1] >> 4) & 3));
    out[1] = static_cast<std::uint8_t>((in.value[1] << 4) | ((in.value[2] >> 2) & 15));
    out[2] = static_cast<std::uint8_t>((in.value[2] << 6) | (in.value[3] & 63));
}

void CBase64Coder::EncodeGroup(const Group& group, char* output)
{
    for (int i = 0; i < 4; ++i) output[i] = kAlphabet[group.value[i] & 63];
    // The count is of input bytes: one byte fills two characters and two bytes fill three, and the
    // rest is padding. The single byte 77 becomes "TQ==".
    if (group.count == 1) output[2] = output[3] = '=';
    else if (group.count == 2) output[3] = '=';
}

void CBase64Coder::DecodeGroup(const Group& group, std::uint8_t* output) { Unpack6(output, group); }

bool CBase64Coder::IsWhitespace(unsigned char c) { return IsBlank(c); }

void CBase64Coder::Encode(const char* text)
{
    // Null leaves the buffers and lengths of the previous conversion in place.
    if (!text) return;
    Encode(reinterpret_cast<const std::uint8_t*>(text), static_cast<std::uint32_t>(std::strlen(text)));
}

void CBase64Coder::Encode(const std::uint8_t* data, std::uint32_t length)
{
    SetEncodeInput(data, length);
    // Twice the input is always enough room; at least one block so that
    // GetEncoded is a valid empty text even for empty input.
    std::uint64_t want = 2ull * length;
    // One byte asks for 2 here but needs 4 characters; the 4096 step in Grow provides them.
    AllocEncoded(want == 0 ? 1u : (want > 0xFFFFF000u ? 0xFFFFF000u : static_cast<std::uint32_t>(want)));
    Group g{};
    std::uint32_t i = 0;
    for (; i + 3 <= length; i += 3) {
        Pack6(g, m_pBinary + i);
        g.count = 3;
        EncodeGroup(g, reinterpret_cast<char*>(m_pText) + m_nTextLength);
        m_nTextLength += 4;
    }
    std::uint32_t rest = length - i;
    if (rest > 0) {
        // The zeros supply the missing low bits of the last group.
        std::uint8_t last[3] = {0, 0, 0};
        std::memcpy(last, m_pBinary + i, rest);
        Pack6(g, last);
        g.count = static_cast<std::uint8_t>(rest);
        EncodeGroup(g, reinterpret_cast<char*>(m_pText) + m_nTextLength);
        m_nTextLength += 4;
    }
}

void CBase64Coder::Decode(const char* text)
{
    if (!text) return;
    Decode(text, static_cast<std::uint32_t>(std::strlen(text)));
}

void CBase64Coder::Decode(const char* text, std::uint32_t length)
{
    SetDecodeInput(text, length);
    AllocDecoded(length);
    Group g{};
    std::uint32_t i = 0;
    for (; i + 4 <= m_nTextLength; i += 4) {
        for (int k = 0; k < 4; ++k) g.value[k] = g_table.v[m_pText[i + k]];
        // A pad counts as zero bits in the last two places only, and the length still grows by 3,
        // so "TWE=" gives 77, 97 and a 0.
        if (g.value[2] == 255) g.value[2] = 0;
        if (g.value[3] == 255) g.value[3] = 0;
        g.count = 4;
        DecodeGroup(g, m_pBinary + m_nBinLength);
        m_nBinLength += 3;
    }
    std::uint32_t rest = m_nTextLength - i;
    if (rest > 0) {
        // A short last group is filled up with zeros, so "TWE" decodes to the same three bytes as
        // "TWE=".
        for (std::uint32_t k = 0; k < 4; ++k) {
            std::uint8_t v = k < rest ? g_table.v[m_pText[i + k]] : 0;
            g.value[k] = v == 255 ? 0 : v;
        }
        g.count = static_cast<std::uint8_t>(rest);
        DecodeGroup(g, m_pBinary + m_nBinLength);
        m_nBinLength += 3;
    }
}

// Null until something has needed the binary buffer, also after decoding empty text with a new
// coder. After Encode it holds the copy of the input.
std::uint8_t* CBase64Coder::GetDecoded() { return m_pBinary; }

char* CBase64Coder::GetEncoded() { return reinterpret_cast<char*>(m_pText); }
