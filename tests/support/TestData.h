// Byte data for tests: a reproducible random block and its LZW coding.
#pragma once

#include "CLzwCoder.h"
#include "NvRand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed)
{
    CCrtRand r(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(r.Next() >> 3);
    return v;
}

inline std::vector<std::uint8_t> Lzw(const std::vector<std::uint8_t>& in)
{
    CLzwCoder coder;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(coder.Compress(in, out));
    return out;
}
