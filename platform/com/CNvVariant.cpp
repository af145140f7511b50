/*
 * Builds, converts and compares the tagged values that carry call arguments. The integer types
 * share one signed 64-bit field and both real types a double, with the type tag telling which is
 * live. ChangeType therefore reads the field for the source type, checks it against the target's
 * range and builds a new variant.
 */
#include "CNvVariant.h"

#include <cmath>

#include "NvRound.h"

const char* NvVarTypeName(NvVarType type)
{
    // There is no default case, so a compiler can warn when a new enumerator has no name here.
    switch (type) {
    case NvVarType::Empty: return "empty";
    case NvVarType::I2: return "short";
    case NvVarType::UI2: return "unsigned short";
    case NvVarType::I4: return "long";
    case NvVarType::UI4: return "unsigned long";
    case NvVarType::R4: return "float";
    case NvVarType::R8: return "double";
    case NvVarType::ArrayUI1: return "unsigned char*";
    case NvVarType::ArrayUI4: return "unsigned int*";
    case NvVarType::ArrayI4: return "int*";
    case NvVarType::ArrayR4: return "float*";
    case NvVarType::ArrayR8: return "double*";
    }
    return "?";
}

bool NvVarTypeIsArray(NvVarType type)
{
    // Relies on the array types coming last in the enum; a new scalar type must go before
    // ArrayUI1.
    return type >= NvVarType::ArrayUI1;
}

namespace {

bool IsRealType(NvVarType t) { return t == NvVarType::R4 || t == NvVarType::R8; }

bool IntRange(NvVarType t, std::int64_t& lo, std::int64_t& hi)
{
    switch (t) {
    case NvVarType::I2: lo = -32768; hi = 32767; return true;
    case NvVarType::UI2: lo = 0; hi = 65535; return true;
    case NvVarType::I4: lo = -2147483648LL; hi = 2147483647LL; return true;
    case NvVarType::UI4: lo = 0; hi = 4294967295LL; return true;
    default: return false;
    }
}

}  // namespace

// One overload per element type, so a null p still keeps its array type while its count is forced
// to 0.
#define NV_VARIANT_ARRAY(T, VT)                                             \
    CNvVariant CNvVariant::Array(const T* p, std::size_t count)            \
    {                                                                       \
        CNvVariant v;                                                       \
        v.m_type = VT;                                                      \
        v.m_array = p;                                                      \
        v.m_count = p ? count : 0;                                          \
        return v;                                                           \
    }
NV_VARIANT_ARRAY(std::uint8_t, NvVarType::ArrayUI1)
NV_VARIANT_ARRAY(std::uint32_t, NvVarType::ArrayUI4)
NV_VARIANT_ARRAY(std::int32_t, NvVarType::ArrayI4)
NV_VARIANT_ARRAY(float, NvVarType::ArrayR4)
NV_VARIANT_ARRAY(double, NvVarType::ArrayR8)
#undef NV_VARIANT_ARRAY

NVHRESULT CNvVariant::ChangeType(NvVarType to, CNvVariant& out) const
{
    if (m_type == to) {
        out = *this;
        return NV_S_OK;
    }
    if (m_type == NvVarType::Empty || NvVarTypeIsArray(m_type) || NvVarTypeIsArray(to) ||
        to == NvVarType::Empty)
        return NV_DISP_E_TYPEMISMATCH;

    if (IsRealType(to)) {
        // The integer types have at most 32 bits, so a double holds their values exactly.
        const double d = IsRealType(m_type) ? m_u.d : static_cast<double>(m_u.i);
        if (to == NvVarType::R4) {
            // A finite double beyond float's range does not fit.
            if (std::isfinite(d) && std::fabs(d) > 3.4028234663852886e38) return NV_DISP_E_OVERFLOW;
            // Infinity and NaN pass the test above and stay what they are; a finite value may lose
            // digits here without an error.
            out = CNvVariant(static_cast<float>(d));
        } else {
            out = CNvVariant(d);
        }
        return NV_S_OK;
    }

    std::int64_t lo = 0, hi = 0;
    IntRange(to, lo, hi);
    std::int64_t value;
    if (IsRealType(m_type)) {
        // Rounding comes before the range test: for I2, 32767.4 becomes 32767 and fits, while
        // 32767.6 becomes 32768 and overflows. The test must precede the cast, which is undefined
        // for a double that int64 cannot hold.
        const double r = RoundHalfEvenD(m_u.d);
        if (!std::isfinite(r) || r < static_cast<double>(lo) || r > static_cast<double>(hi))
            return NV_DISP_E_OVERFLOW;
        value = static_cast<std::int64_t>(r);
    } else {
        value = m_u.i;
    }
    // Stops an I2 of -1 on its way to UI2, and a UI2 of 65535 on its way to I2.
    if (value < lo || value > hi) return NV_DISP_E_OVERFLOW;
    switch (to) {
    case NvVarType::I2: out = CNvVariant(static_cast<std::int16_t>(value)); break;
    case NvVarType::UI2: out = CNvVariant(static_cast<std::uint16_t>(value)); break;
    case NvVarType::I4: out = CNvVariant(static_cast<std::int32_t>(value)); break;
    default: out = CNvVariant(static_cast<std::uint32_t>(value)); break;
    }
    return NV_S_OK;
}

bool operator==(const CNvVariant& a, const CNvVariant& b)
{
    // Nothing is converted for the comparison: an I2 of 5 differs from an I4 of 5. Arrays are
    // equal by address and count, not by content, and a NaN is unequal even to itself.
    if (a.m_type != b.m_type) return false;
    if (NvVarTypeIsArray(a.m_type)) return a.m_array == b.m_array && a.m_count == b.m_count;
    if (IsRealType(a.m_type)) return a.m_u.d == b.m_u.d;
    return a.m_u.i == b.m_u.i;
}
