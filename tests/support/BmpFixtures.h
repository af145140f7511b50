// Small BMP files built byte by byte for the image tests, independently of
// the engine's own writers: a description of the headers, a palette and the
// pixel rows, laid out as a Windows BMP file.
#pragma once

#include "NvBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct BmpFixture {
    std::uint16_t type = 0x4D42;
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bpp = 24;
    std::uint32_t compression = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint8_t> palette;   // written right after the 40-byte header
    std::vector<std::uint8_t> pixels;    // written at dataOffset
    std::int64_t dataOffset = -1;        // -1: right after the palette

    static std::int64_t Stride(std::int64_t width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

    // The headers and the palette, zeros up to the pixels' offset (an offset
    // inside the headers or the palette cuts them there), then the pixels.
    // Made in a buffer of its final size: GCC 12 takes inserts after a
    // resize for writes out of bounds (a false -Warray-bounds in Release).
    std::vector<std::uint8_t> Bytes() const
    {
        const std::int64_t offset = dataOffset >= 0 ? dataOffset : 54 + static_cast<std::int64_t>(palette.size());
        // The headers and the palette, then cut or padded with zeros to the
        // pixels' offset; each part is copied into a vector of its final
        // size (appending to a vector of a size the compiler knows makes
        // GCC 12 warn of a copy out of its bounds that is never made).
        std::vector<std::uint8_t> head(54 + palette.size(), 0);
        nv::PutU16(&head[0], type);
        nv::PutU32(&head[2], static_cast<std::uint32_t>(offset + pixels.size()));
        nv::PutU32(&head[10], static_cast<std::uint32_t>(offset));
        nv::PutU32(&head[14], headerSize);
        nv::PutI32(&head[18], width);
        nv::PutI32(&head[22], height);
        nv::PutU16(&head[26], planes);
        nv::PutU16(&head[28], bpp);
        nv::PutU32(&head[30], compression);
        nv::PutU32(&head[34], static_cast<std::uint32_t>(pixels.size()));
        nv::PutI32(&head[38], xPelsPerMeter);
        nv::PutI32(&head[42], yPelsPerMeter);
        nv::PutU32(&head[46], colorsUsed);
        std::copy(palette.begin(), palette.end(), head.begin() + 54);
        const std::size_t at = static_cast<std::size_t>(offset);
        std::vector<std::uint8_t> file(at + pixels.size(), 0);
        std::copy_n(head.begin(), std::min(at, head.size()), file.begin());
        std::copy(pixels.begin(), pixels.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        return file;
    }
};

// The grey ramp as a 256-entry palette.
inline std::vector<std::uint8_t> GreyRampPalette()
{
    std::vector<std::uint8_t> p(1024, 0);
    for (int i = 0; i < 256; ++i) p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = static_cast<std::uint8_t>(i);
    return p;
}

// A w x h BMP of the given depth whose pixel bytes come from f(stored row,
// byte index in the row); padding bytes are zero.
template <typename F>
BmpFixture MakeBmpFixture(int w, int h, int bpp, F f)
{
    BmpFixture b;
    b.width = w;
    b.height = h;
    b.bpp = static_cast<std::uint16_t>(bpp);
    if (bpp == 8) b.palette = GreyRampPalette();
    if (bpp == 1) b.palette = {0, 0, 0, 0, 255, 255, 255, 0};
    const std::int64_t stride = BmpFixture::Stride(w, bpp);
    const std::int64_t used = (static_cast<std::int64_t>(w) * bpp + 7) / 8;
    b.pixels.assign(static_cast<std::size_t>(stride * h), 0);
    for (int y = 0; y < h; ++y)
        for (std::int64_t i = 0; i < used; ++i)
            b.pixels[static_cast<std::size_t>(y * stride + i)] = static_cast<std::uint8_t>(f(y, static_cast<int>(i)));
    return b;
}
