// BMP files made byte by byte for the slot store's tests: the usual layouts
// and the hostile ones (short palettes, large headers, cut-off rows).
#pragma once

#include "NvBytes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct BmpSpec {
    int width = 4;
    int height = 3;
    int bits = 8;
    std::string signature = "BM";
    std::uint32_t headerSize = 40;        // information header bytes (extra bytes are zeros)
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    int paletteEntries = -1;              // entries written; -1: 2^bits for 1 and 8 bits, else 0
    std::int64_t dataOffset = -1;         // -1: right after the palette
    std::int32_t pelsX = 11806;
    std::int32_t pelsY = 11806;
    std::uint32_t fileSizeField = 0;      // 0: the real size
};

inline std::int64_t SpecStride(int width, int bits) { return ((static_cast<std::int64_t>(width) * bits + 31) / 32) * 4; }

// Palette entry i is (i, 255 - i, i / 2) as blue, green, red unless given;
// pixel byte j of stored row r (1-based) is pixel(r, j).
inline std::vector<std::uint8_t> MakeBmp(const BmpSpec& spec,
                                         const std::function<std::uint8_t(int, int)>& pixel = nullptr,
                                         const std::function<std::uint32_t(int)>& palette = nullptr)
{
    const int entries = spec.paletteEntries >= 0 ? spec.paletteEntries
                                                 : (spec.bits == 8 ? 256 : (spec.bits == 1 ? 2 : 0));
    const std::int64_t tableStart = 14 + spec.headerSize;
    const std::int64_t offset = spec.dataOffset >= 0 ? spec.dataOffset : tableStart + 4 * entries;
    const std::int64_t stride = SpecStride(spec.width, spec.bits);
    const int rows = spec.height < 0 ? -spec.height : spec.height;
    std::vector<std::uint8_t> b(static_cast<std::size_t>(std::max<std::int64_t>(offset, tableStart + 4 * entries) +
                                                         stride * rows),
                                0);
    b[0] = static_cast<std::uint8_t>(spec.signature[0]);
    b[1] = static_cast<std::uint8_t>(spec.signature[1]);
    nv::PutU32(b.data() + 2, spec.fileSizeField ? spec.fileSizeField : static_cast<std::uint32_t>(b.size()));
    nv::PutU32(b.data() + 10, static_cast<std::uint32_t>(offset));
    nv::PutU32(b.data() + 14, spec.headerSize);
    nv::PutI32(b.data() + 18, spec.width);
    nv::PutI32(b.data() + 22, spec.height);
    nv::PutU16(b.data() + 26, 1);
    nv::PutU16(b.data() + 28, static_cast<std::uint16_t>(spec.bits));
    nv::PutU32(b.data() + 30, spec.compression);
    nv::PutU32(b.data() + 34, static_cast<std::uint32_t>(stride * rows));
    nv::PutI32(b.data() + 38, spec.pelsX);
    nv::PutI32(b.data() + 42, spec.pelsY);
    nv::PutU32(b.data() + 46, spec.colorsUsed);
    for (int i = 0; i < entries; ++i) {
        const std::uint32_t v = palette ? palette(i)
                                        : (static_cast<std::uint32_t>(i) | (static_cast<std::uint32_t>(255 - i) << 8) |
                                           (static_cast<std::uint32_t>(i / 2) << 16));
        nv::PutU32(b.data() + tableStart + 4 * i, v);
    }
    for (int r = 1; r <= rows; ++r)
        for (std::int64_t j = 1; j <= stride; ++j)
            b[static_cast<std::size_t>(offset + (r - 1) * stride + j - 1)] =
                pixel ? pixel(r, static_cast<int>(j)) : static_cast<std::uint8_t>(r * 16 + j);
    return b;
}
