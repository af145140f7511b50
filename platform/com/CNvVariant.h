// The typed argument of a late-bound call: a scalar number, or an array
// passed by reference as a pointer to its first element together with the
// number of elements the caller owns there. The callee never keeps an array.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NvComTypes.h"

enum class NvVarType : std::uint8_t {
    Empty,
    I2,        // short
    UI2,       // unsigned short
    I4,        // int / long (32-bit)
    UI4,       // unsigned int
    R4,        // float
    R8,        // double
    ArrayUI1,  // unsigned char*
    ArrayUI4,  // unsigned int*
    ArrayI4,   // int*
    ArrayR4,   // float*
    ArrayR8,   // double*
};

const char* NvVarTypeName(NvVarType type);
bool NvVarTypeIsArray(NvVarType type);

class CNvVariant {
public:
    CNvVariant() = default;
    explicit CNvVariant(std::int16_t v) : m_type(NvVarType::I2) { m_u.i = v; }
    explicit CNvVariant(std::uint16_t v) : m_type(NvVarType::UI2) { m_u.i = v; }
    explicit CNvVariant(std::int32_t v) : m_type(NvVarType::I4) { m_u.i = v; }
    explicit CNvVariant(std::uint32_t v) : m_type(NvVarType::UI4) { m_u.i = v; }
    explicit CNvVariant(float v) : m_type(NvVarType::R4) { m_u.d = v; }
    explicit CNvVariant(double v) : m_type(NvVarType::R8) { m_u.d = v; }

    // Arrays by reference; count is how many elements the caller owns at p
    // (a null p is a typed null array).
    static CNvVariant Array(const std::uint8_t* p, std::size_t count);
    static CNvVariant Array(const std::uint32_t* p, std::size_t count);
    static CNvVariant Array(const std::int32_t* p, std::size_t count);
    static CNvVariant Array(const float* p, std::size_t count);
    static CNvVariant Array(const double* p, std::size_t count);

    NvVarType Type() const { return m_type; }
    bool IsEmpty() const { return m_type == NvVarType::Empty; }

    // Scalar values; each is meaningful only for its own type (see Type()).
    std::int64_t IntValue() const { return m_u.i; }
    double RealValue() const { return m_u.d; }
    std::int16_t GetI2() const { return static_cast<std::int16_t>(m_u.i); }
    std::uint16_t GetUI2() const { return static_cast<std::uint16_t>(m_u.i); }
    std::int32_t GetI4() const { return static_cast<std::int32_t>(m_u.i); }
    std::uint32_t GetUI4() const { return static_cast<std::uint32_t>(m_u.i); }
    float GetR4() const { return static_cast<float>(m_u.d); }
    double GetR8() const { return m_u.d; }

    // Array element pointer and count; null / 0 for scalars.
    const void* ArrayData() const { return m_array; }
    std::size_t ArrayCount() const { return m_count; }
    template <class T>
    const T* ArrayAs() const { return static_cast<const T*>(m_array); }

    // Converts a scalar to another scalar type the way a dispatch call
    // coerces its arguments: integers must fit (NV_DISP_E_OVERFLOW), reals
    // round half to even into integer types, non-finite reals do not fit any
    // integer type; arrays convert only to their own type and Empty to
    // nothing (NV_DISP_E_TYPEMISMATCH).
    NVHRESULT ChangeType(NvVarType to, CNvVariant& out) const;

    friend bool operator==(const CNvVariant& a, const CNvVariant& b);

private:
    NvVarType m_type = NvVarType::Empty;
    union {
        std::int64_t i;
        double d;
    } m_u{0};
    const void* m_array = nullptr;
    std::size_t m_count = 0;
};
