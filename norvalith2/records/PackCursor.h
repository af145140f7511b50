// Field-by-field packing over a fixed record buffer, in layout order. Used
// by the record codecs; the caller checks the final offset against the
// record size.
#pragma once

#include "CFixedText.h"
#include "CRangeArray.h"
#include "NvBytes.h"

#include <cstddef>
#include <cstdint>

namespace nv2::detail {

class CPackCursor {
public:
    explicit CPackCursor(std::uint8_t* p) : m_p(p) {}
    std::size_t Offset() const { return m_off; }

    void I16(std::int16_t v) { nv::PutI16(m_p + Step(2), v); }
    void F32(float v) { nv::PutF32(m_p + Step(4), v); }
    void U8(std::uint8_t v) { m_p[Step(1)] = v; }
    template <std::size_t N>
    void Text(const CFixedText<N>& t) { t.Store(m_p + Step(N)); }

private:
    std::size_t Step(std::size_t n)
    {
        std::size_t at = m_off;
        m_off += n;
        return at;
    }
    std::uint8_t* m_p;
    std::size_t m_off = 0;
};

class CUnpackCursor {
public:
    explicit CUnpackCursor(const std::uint8_t* p) : m_p(p) {}
    std::size_t Offset() const { return m_off; }

    void I16(std::int16_t& v) { v = nv::GetI16(m_p + Step(2)); }
    void F32(float& v) { v = nv::GetF32(m_p + Step(4)); }
    void U8(std::uint8_t& v) { v = m_p[Step(1)]; }
    template <std::size_t N>
    void Text(CFixedText<N>& t) { t.Load(m_p + Step(N)); }

private:
    std::size_t Step(std::size_t n)
    {
        std::size_t at = m_off;
        m_off += n;
        return at;
    }
    const std::uint8_t* m_p;
    std::size_t m_off = 0;
};

}  // namespace nv2::detail
