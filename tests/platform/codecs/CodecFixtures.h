// Pictures for the codec tests, made in the test with Qt's own writers or
// byte by byte, and small readers of what the files say about themselves.
#pragma once

#include "NvBytes.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// A colour that differs between neighbours in both directions, so a row or
// column out of place shows.
inline QRgb PatternColor(int x, int y)
{
    return qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 53 + 17) & 255, (x * y * 3 + 101) & 255);
}

inline bool PatternBit(int x, int y) { return (x * 3 + y * 7) % 5 < 2; }

inline int PatternGray(int x, int y) { return (x * 19 + y * 41 + 3) & 255; }

inline QImage MakeColorPicture(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, PatternColor(x, y));
    return img.convertToFormat(format);
}

inline QImage MakeMonoPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_Mono);
    img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    img.fill(0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (PatternBit(x, y)) img.setPixel(x, y, 1);
    return img;
}

inline QImage MakeGrayPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.scanLine(y)[x] = static_cast<std::uint8_t>(PatternGray(x, y));
    return img;
}

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// The value of a short or long tag of the first directory of a little- or
// big-endian TIFF file; -1 when the tag is absent or the file is no TIFF.
inline long TiffTag(const std::vector<std::uint8_t>& f, int tag)
{
    if (f.size() < 8) return -1;
    const bool le = f[0] == 'I' && f[1] == 'I';
    if (!le && !(f[0] == 'M' && f[1] == 'M')) return -1;
    auto u16 = [&](std::size_t at) -> unsigned {
        return le ? (f[at] | (f[at + 1] << 8)) : ((f[at] << 8) | f[at + 1]);
    };
    auto u32 = [&](std::size_t at) -> unsigned long {
        return le ? (static_cast<unsigned long>(u16(at)) | (static_cast<unsigned long>(u16(at + 2)) << 16))
                  : ((static_cast<unsigned long>(u16(at)) << 16) | u16(at + 2));
    };
    const unsigned long ifd = u32(4);
    if (ifd + 2 > f.size()) return -1;
    const unsigned n = u16(ifd);
    for (unsigned i = 0; i < n; ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        if (e + 12 > f.size()) return -1;
        if (static_cast<int>(u16(e)) != tag) continue;
        const unsigned type = u16(e + 2);
        const unsigned long count = u32(e + 4);
        std::size_t at = e + 8;
        if ((type == 3 && count > 2) || (type == 4 && count > 1)) at = u32(e + 8);   // values elsewhere
        if (at + 4 > f.size()) return -1;
        return type == 3 ? static_cast<long>(u16(at)) : static_cast<long>(u32(at));
    }
    return -1;
}

// Bits per pixel in a BMP file's information header.
inline int BmpFileDepth(const std::vector<std::uint8_t>& f) { return f.size() >= 30 ? nv::GetU16(&f[28]) : -1; }

// PNG IHDR: bit depth and colour type.
inline int PngBitDepth(const std::vector<std::uint8_t>& f) { return f.size() >= 26 ? f[24] : -1; }
inline int PngColorType(const std::vector<std::uint8_t>& f) { return f.size() >= 26 ? f[25] : -1; }
