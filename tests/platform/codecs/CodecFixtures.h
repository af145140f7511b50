// Pictures for the codec tests, made in the test with Qt's own writers or
// byte by byte, and small readers of what the files say about themselves.
#pragma once

#include "NvBytes.h"
#include "QtImageFixtures.h"

#include <QImage>
#include <QString>

#include <algorithm>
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
    QImage img = NvBlankImage(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, PatternColor(x, y));
    return img.convertToFormat(format);
}

inline QImage MakeMonoPicture(int w, int h)
{
    QImage img = NvBlankImage(w, h, QImage::Format_Mono);
    img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (PatternBit(x, y)) img.setPixel(x, y, 1);
    return img;
}

inline QImage MakeGrayPicture(int w, int h)
{
    QImage img = NvBlankImage(w, h, QImage::Format_Grayscale8);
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

// The CRC of a PNG chunk's type and data.
inline std::uint32_t PngCrc(const std::uint8_t* bytes, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// A PNG file whose compressed image data end early (keep: the share of them
// kept) while its chunks stay whole, each with its length and CRC: only
// the decoder can tell that rows are missing.
inline std::vector<std::uint8_t> PngWithImageDataCut(const std::vector<std::uint8_t>& png, double keep)
{
    auto u32 = [&](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) |
               png[at + 3];
    };
    std::vector<std::uint8_t> out(png.begin(), png.begin() + 8), data;
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& bytes) {
        std::vector<std::uint8_t> c(type, type + 4);
        c.insert(c.end(), bytes.begin(), bytes.end());
        const std::uint32_t crc = PngCrc(c.data(), c.size());
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(bytes.size() >> shift));
        out.insert(out.end(), c.begin(), c.end());
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(crc >> shift));
    };
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = u32(at);
        const auto first = png.begin() + static_cast<std::ptrdiff_t>(at + 8);
        const std::string type(first - 4, first);
        const std::vector<std::uint8_t> bytes(first, first + length);
        if (type == "IDAT") data.insert(data.end(), bytes.begin(), bytes.end());
        else if (type != "IEND") chunk(type.c_str(), bytes);
        at += 12 + length;
    }
    data.resize(static_cast<std::size_t>(static_cast<double>(data.size()) * keep));
    chunk("IDAT", data);
    chunk("IEND", {});
    return out;
}

// An uncompressed 8-bit grey TIFF of w x h pixels ((x * 19 + y * 41 + 3) &
// 255) in strips of rowsPerStrip rows, whose directory gives the strips
// from shortFrom on half their bytes: the file holds every byte, its
// directory claims fewer.
inline std::vector<std::uint8_t> GrayTiffWithShortStrips(int w, int h, int rowsPerStrip, int shortFrom)
{
    const int strips = (h + rowsPerStrip - 1) / rowsPerStrip;
    std::vector<std::uint8_t> f = {'I', 'I', 42, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> offsets, counts;
    for (int s = 0; s < strips; ++s) {
        const int rows = std::min(rowsPerStrip, h - s * rowsPerStrip);
        offsets.push_back(static_cast<std::uint32_t>(f.size()));
        counts.push_back(static_cast<std::uint32_t>(s >= shortFrom ? w * rows / 2 : w * rows));
        for (int y = s * rowsPerStrip; y < s * rowsPerStrip + rows; ++y)
            for (int x = 0; x < w; ++x) f.push_back(static_cast<std::uint8_t>((x * 19 + y * 41 + 3) & 255));
    }
    if (f.size() & 1) f.push_back(0);
    const int entries = 9;
    const std::size_t ifd = f.size();
    const std::size_t arrays = ifd + 2 + 12 * entries + 4;
    nv::PutU32(&f[4], static_cast<std::uint32_t>(ifd));
    f.resize(arrays + 8 * static_cast<std::size_t>(strips), 0);
    nv::PutU16(&f[ifd], entries);
    std::size_t e = ifd + 2;
    auto entry = [&](int tag, int type, std::uint32_t count, std::uint32_t value) {
        nv::PutU16(&f[e], static_cast<std::uint16_t>(tag));
        nv::PutU16(&f[e + 2], static_cast<std::uint16_t>(type));
        nv::PutU32(&f[e + 4], count);
        if (type == 3) nv::PutU16(&f[e + 8], static_cast<std::uint16_t>(value));
        else nv::PutU32(&f[e + 8], value);
        e += 12;
    };
    const auto n = static_cast<std::uint32_t>(strips);
    entry(256, 4, 1, static_cast<std::uint32_t>(w));
    entry(257, 4, 1, static_cast<std::uint32_t>(h));
    entry(258, 3, 1, 8);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 1);
    entry(273, 4, n, n > 1 ? static_cast<std::uint32_t>(arrays) : offsets[0]);
    entry(277, 3, 1, 1);
    entry(278, 4, 1, static_cast<std::uint32_t>(rowsPerStrip));
    entry(279, 4, n, n > 1 ? static_cast<std::uint32_t>(arrays + 4 * n) : counts[0]);
    for (std::uint32_t s = 0; s < n && n > 1; ++s) {
        nv::PutU32(&f[arrays + 4 * s], offsets[s]);
        nv::PutU32(&f[arrays + 4 * (n + s)], counts[s]);
    }
    return f;
}
