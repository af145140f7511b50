// A TIFF file of several pages, built byte by byte (Qt's writer makes one
// page a file): uncompressed 8-bit grey pages, each one strip, page p's
// pixels (x + 3 y + 50 p) & 255.
#pragma once

#include "NvBytes.h"

#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> MultiPageGrayTiff(int w, int h, int pages)
{
    std::vector<std::uint8_t> f = {'I', 'I', 42, 0, 0, 0, 0, 0};
    nv::PutU32(&f[4], 8);
    for (int p = 0; p < pages; ++p) {
        const std::size_t ifd = f.size();
        const int entries = 9;
        const std::size_t data = ifd + 2 + 12 * entries + 4;
        f.resize(data + static_cast<std::size_t>(w) * h);
        nv::PutU16(&f[ifd], entries);
        std::size_t e = ifd + 2;
        auto entry = [&](int tag, int type, std::uint32_t value) {
            nv::PutU16(&f[e], static_cast<std::uint16_t>(tag));
            nv::PutU16(&f[e + 2], static_cast<std::uint16_t>(type));
            nv::PutU32(&f[e + 4], 1);
            if (type == 3) nv::PutU16(&f[e + 8], static_cast<std::uint16_t>(value));
            else nv::PutU32(&f[e + 8], value);
            e += 12;
        };
        entry(256, 4, static_cast<std::uint32_t>(w));          // width
        entry(257, 4, static_cast<std::uint32_t>(h));          // height
        entry(258, 3, 8);                                      // bits per sample
        entry(259, 3, 1);                                      // no compression
        entry(262, 3, 1);                                      // black is zero
        entry(273, 4, static_cast<std::uint32_t>(data));       // strip offset
        entry(277, 3, 1);                                      // samples per pixel
        entry(278, 4, static_cast<std::uint32_t>(h));          // rows per strip
        entry(279, 4, static_cast<std::uint32_t>(w * h));      // strip bytes
        const std::uint32_t next = p + 1 < pages ? static_cast<std::uint32_t>(f.size()) : 0;
        nv::PutU32(&f[e], next);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f[data + static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>((x + 3 * y + 50 * p) & 255);
    }
    return f;
}
