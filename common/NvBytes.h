// Little-endian field access for the system's fixed-layout records and
// files. Records are read and written field by field; no padded struct is
// ever copied to or from disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// The low byte comes first: the bytes 0x34, 0x12 give 0x1234 on a machine of either byte order.
inline std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::int16_t GetI16(const std::uint8_t* p) { return static_cast<std::int16_t>(GetU16(p)); }
inline std::uint32_t GetU32(const std::uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32(p)); }
inline float GetF32(const std::uint8_t* p)
{
    std::uint32_t u = GetU32(p);
    float f;
    // The bits are copied, not converted: 0x3F800000 becomes 1.0f. memcpy does this without
    // breaking the aliasing rules.
    std::memcpy(&f, &u, 4);
    return f;
}
inline double GetF64(const std::uint8_t* p)
{
    // The low half is stored first. The high half is widened before the shift, since shifting a
    // 32-bit value by 32 is undefined.
    std::uint64_t u = GetU32(p) | (static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

inline void PutU16(std::uint8_t* p, std::uint16_t v)
{
    // The cast keeps the low eight bits, so 0x1234 is stored as 0x34, then 0x12, the order GetU16
    // reads.
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutI16(std::uint8_t* p, std::int16_t v) { PutU16(p, static_cast<std::uint16_t>(v)); }
inline void PutU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void PutI32(std::uint8_t* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }
inline void PutF32(std::uint8_t* p, float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    PutU32(p, u);
}
inline void PutF64(std::uint8_t* p, double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    // Low half first, matching GetF64; the cast drops the upper 32 bits.
    PutU32(p, static_cast<std::uint32_t>(u));
    PutU32(p + 4, static_cast<std::uint32_t>(u >> 32));
}

// Bounds-checked cursor over a byte buffer. A read past the end fails, leaves
// the output untouched and marks the reader failed; later reads fail too, so
// a parser may check Ok() once at the end of a record.
class CByteReader {
public:
    // Only the pointer is kept, so the buffer must outlive the reader and must not be reallocated
    // while it is in use.
    CByteReader(const void* data, std::size_t size)
        : m_p(static_cast<const std::uint8_t*>(data)), m_size(size) {}
    explicit CByteReader(const std::vector<std::uint8_t>& v) : CByteReader(v.data(), v.size()) {}

    bool Ok() const { return m_ok; }
    // After a failure this stays where the failing read or seek began.
    std::size_t Pos() const { return m_pos; }
    // Gives 0 once the reader has failed, so a loop that runs while bytes remain ends then too.
    std::size_t Remaining() const { return m_ok ? m_size - m_pos : 0; }
    bool Seek(std::size_t pos)
    {
        // Seeking to m_size itself is allowed and leaves nothing to read. A seek cannot revive a
        // failed reader.
        if (!m_ok || pos > m_size) return Fail();
        m_pos = pos;
        return true;
    }
    bool Skip(std::size_t n) { return Need(n) ? (m_pos += n, true) : false; }

    bool U8(std::uint8_t& v) { return Need(1) ? (v = m_p[m_pos++], true) : false; }
    bool U16(std::uint16_t& v) { return Need(2) ? (v = GetU16(m_p + m_pos), m_pos += 2, true) : false; }
    bool I16(std::int16_t& v) { return Need(2) ? (v = GetI16(m_p + m_pos), m_pos += 2, true) : false; }
    bool U32(std::uint32_t& v) { return Need(4) ? (v = GetU32(m_p + m_pos), m_pos += 4, true) : false; }
    bool I32(std::int32_t& v) { return Need(4) ? (v = GetI32(m_p + m_pos), m_pos += 4, true) : false; }
    bool F32(float& v) { return Need(4) ? (v = GetF32(m_p + m_pos), m_pos += 4, true) : false; }
    bool F64(double& v) { return Need(8) ? (v = GetF64(m_p + m_pos), m_pos += 8, true) : false; }
    bool Bytes(void* out, std::size_t n)
    {
        if (!Need(n)) return false;
        // memcpy must not be given a null pointer even for zero bytes, and an empty buffer may
        // have one.
        if (n) std::memcpy(out, m_p + m_pos, n);
        m_pos += n;
        return true;
    }
    // Pointer to the next n bytes without copying them, or null.
    const std::uint8_t* View(std::size_t n)
    {
        // The pointer handed out leads into the caller's buffer and is good only as long as that
        // buffer is.
        if (!Need(n)) return nullptr;
        const std::uint8_t* p = m_p + m_pos;
        m_pos += n;
        return p;
    }

private:
    bool Need(std::size_t n)
    {
        // m_pos never passes m_size, so the subtraction cannot wrap, while m_pos + n could for a
        // huge n read from a file. With size 10 and position 8, n = 2 passes and n = 3 fails.
        if (!m_ok || n > m_size - m_pos) return Fail();
        return true;
    }
    bool Fail()
    {
        // Nothing sets this back to true, which is what lets one check of Ok() cover a whole
        // record.
        m_ok = false;
        return false;
    }

    const std::uint8_t* m_p;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Appends little-endian fields to a growing buffer.
class CByteWriter {
public:
    std::vector<std::uint8_t>& Buffer() { return m_buf; }
    const std::vector<std::uint8_t>& Buffer() const { return m_buf; }
    std::size_t Size() const { return m_buf.size(); }

    void U8(std::uint8_t v) { m_buf.push_back(v); }
    void U16(std::uint16_t v) { PutU16(Grow(2), v); }
    void I16(std::int16_t v) { PutI16(Grow(2), v); }
    void U32(std::uint32_t v) { PutU32(Grow(4), v); }
    void I32(std::int32_t v) { PutI32(Grow(4), v); }
    void F32(float v) { PutF32(Grow(4), v); }
    void F64(double v) { PutF64(Grow(8), v); }
    void Bytes(const void* p, std::size_t n)
    {
        // p must not point into this writer's own buffer: Grow may move the storage before the
        // copy is made.
        if (n) std::memcpy(Grow(n), p, n);
    }
    void Text(std::string_view s) { Bytes(s.data(), s.size()); }
    void Zeros(std::size_t n) { m_buf.resize(m_buf.size() + n, 0); }

private:
    // Lengthens the buffer by n bytes and returns where they start: with 6 bytes held, Grow(4)
    // makes 10 and points at offset 6. The pointer must be used before the next growth, which may
    // move the storage.
    std::uint8_t* Grow(std::size_t n)
    {
        m_buf.resize(m_buf.size() + n);
        return m_buf.data() + m_buf.size() - n;
    }
    std::vector<std::uint8_t> m_buf;
};

}  // namespace nv
