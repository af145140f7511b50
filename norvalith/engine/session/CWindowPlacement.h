// The main window's placement as the settings keep it ("Window", 44 bytes):
// length, flags, show command, minimised and maximised positions and the
// normal rectangle, each a little-endian 32-bit integer.
#pragma once

#include <cstddef>
#include <cstdint>

struct CWindowPlacement {
    static constexpr std::size_t kSize = 44;

    std::int32_t nLength = static_cast<std::int32_t>(kSize);
    std::int32_t nFlags = 0;
    std::int32_t nShowCmd = 0;
    std::int32_t nMinX = 0, nMinY = 0;
    std::int32_t nMaxX = 0, nMaxY = 0;
    std::int32_t nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;

    void ToBytes(std::uint8_t* out) const;     // exactly kSize bytes
    // False (record unchanged) unless there are exactly kSize bytes whose
    // length field says kSize.
    bool FromBytes(const std::uint8_t* in, std::size_t size);
};
