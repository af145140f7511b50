// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
//
// The materials database keeps each material's parameter set as Base64 text.
// The coder owns two growable, zero-filled buffers: one for text, one for
// binary data. It is made for one conversion and read through GetEncoded or
// GetDecoded while it lives. Decoding is lenient: white space is skipped, the
// top bit of each character ignored, and any other character outside the
// alphabet is not reported but decoded as the value 254 like any other, so
// malformed text never fails, it only yields other bytes; the decoded length
// is 3 bytes for every four kept characters and 3 for a last group of one to
// three.
#pragma once

#include <cstddef>
#include <cstdint>

class CBase64Coder {
public:
    CBase64Coder();
    virtual ~CBase64Coder();
    CBase64Coder(const CBase64Coder&) = delete;
    CBase64Coder& operator=(const CBase64Coder&) = delete;

    virtual void Encode(const char* text);
    virtual void Encode(const std::uint8_t* data, std::uint32_t length);
    virtual void Decode(const char* text);
    virtual void Decode(const char* text, std::uint32_t length);

    virtual std::uint8_t* GetDecoded();
    virtual char* GetEncoded();

    std::uint32_t GetDecodedLength() const { return m_nBinLength; }
    std::uint32_t GetEncodedLength() const { return m_nTextLength; }
    std::uint32_t GetDecodedCapacity() const { return m_nBinCapacity; }
    std::uint32_t GetEncodedCapacity() const { return m_nTextCapacity; }

protected:
    struct Group {
        std::uint8_t value[4];
        std::uint8_t count;
    };

    virtual void AllocEncoded(std::uint32_t size);
    virtual void AllocDecoded(std::uint32_t size);
    virtual void SetDecodeInput(const char* text, std::uint32_t length);
    virtual void SetEncodeInput(const std::uint8_t* data, std::uint32_t length);
    virtual void EncodeGroup(const Group& group, char* output);
    virtual void DecodeGroup(const Group& group, std::uint8_t* output);
    virtual void Pack6(Group& out, const std::uint8_t* in);
    virtual void Unpack6(std::uint8_t* out, const Group& in);
    virtual bool IsWhitespace(unsigned char c);

private:
    static void Grow(std::uint8_t*& block, std::uint32_t& capacity, std::uint32_t size);

    std::uint8_t* m_pBinary = nullptr;
    std::uint8_t* m_pText = nullptr;
    std::uint32_t m_nBinCapacity = 0;
    std::uint32_t m_nTextCapacity = 0;
    std::uint32_t m_nBinLength = 0;
    std::uint32_t m_nTextLength = 0;
};
