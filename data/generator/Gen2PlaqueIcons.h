// The arrow pictures of the plaque window's two caption-centring commands
// on the smaller screens: icons/harow800.ico and icons/varow800.ico (a
// double arrow across and up and down, 20 x 20 pixels, for an 800-pixel
// screen) and icons/harow640.ico and icons/varow640.ico (16 x 16, for a
// 640-pixel screen). Black arrows on a transparent ground, written as
// one-image .ico files with a 32-bit picture and its mask.
//
// Plain arithmetic only, so every run writes the same bytes.
#pragma once

#include "NvBytes.h"
#include "NvFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace gen2icons {

// Whether pixel (along, across) of a size x size picture lies on a double
// arrow running along the first coordinate.
inline bool OnDoubleArrow(int along, int across, int size)
{
    const double centre = (size - 1) / 2.0;
    const double off = std::fabs(across - centre);
    const int first = 1, last = size - 2;
    const int head = size / 4;                   // length of each head
    const double halfWidth = size / 4.0;         // half the width of a head at its base
    // The heads: a triangle at each end, widening from the tip.
    const int fromTip = std::min(along - first, last - along);
    if (fromTip >= 0 && fromTip <= head && off <= fromTip * halfWidth / head + 0.01) return true;
    // The shaft between them, two pixels thick.
    return along >= first && along <= last && off <= 0.75;
}

// A one-image icon of size x size, black where on(x, y) (y from the top).
template <class On>
std::vector<std::uint8_t> MakeIcon(int size, On on)
{
    const std::uint32_t maskStride = ((static_cast<std::uint32_t>(size) + 31) / 32) * 4;
    const std::uint32_t pixels = static_cast<std::uint32_t>(size * size) * 4;
    const std::uint32_t image = 40 + pixels + maskStride * static_cast<std::uint32_t>(size);
    std::vector<std::uint8_t> out(6 + 16 + image, 0);
    std::uint8_t* p = out.data();
    nv::PutU16(p + 2, 1);                                      // an icon
    nv::PutU16(p + 4, 1);                                      // one image
    p[6] = static_cast<std::uint8_t>(size);
    p[7] = static_cast<std::uint8_t>(size);
    nv::PutU16(p + 10, 1);                                     // planes
    nv::PutU16(p + 12, 32);                                    // bits per pixel
    nv::PutU32(p + 14, image);
    nv::PutU32(p + 18, 22);                                    // where the image starts
    std::uint8_t* h = p + 22;
    nv::PutU32(h, 40);
    nv::PutU32(h + 4, static_cast<std::uint32_t>(size));
    nv::PutU32(h + 8, static_cast<std::uint32_t>(2 * size));   // picture and mask
    nv::PutU16(h + 12, 1);
    nv::PutU16(h + 14, 32);
    nv::PutU32(h + 20, pixels + maskStride * static_cast<std::uint32_t>(size));
    std::uint8_t* px = h + 40;
    std::uint8_t* mask = px + pixels;
    for (int row = 0; row < size; ++row) {                     // the bottom row first
        const int y = size - 1 - row;
        for (int x = 0; x < size; ++x) {
            std::uint8_t* q = px + 4 * (static_cast<std::size_t>(row) * size + x);
            if (on(x, y)) {
                q[3] = 255;                                    // black, opaque
            } else {
                mask[row * maskStride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return out;
}

inline bool WriteIcon(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    return NvWriteFileAtomic(path.string(), bytes.data(), bytes.size());
}

inline bool WriteCaptionArrows(const std::filesystem::path& folder)
{
    bool ok = true;
    for (const auto& [name, size] : {std::pair<const char*, int> {"800", 20}, std::pair<const char*, int> {"640", 16}}) {
        const int s = size;
        ok = WriteIcon(folder / (std::string("harow") + name + ".ico"),
                       MakeIcon(s, [s](int x, int y) { return OnDoubleArrow(x, y, s); })) && ok;
        ok = WriteIcon(folder / (std::string("varow") + name + ".ico"),
                       MakeIcon(s, [s](int x, int y) { return OnDoubleArrow(y, x, s); })) && ok;
    }
    return ok;
}

}  // namespace gen2icons
