// Reads the library's pictures (the splash bitmaps and the about box's
// pictures and icons) from uncompressed BMP files of 1, 8, 24 or 32 bits
// through the engine's checked BMP reader: a truncated, oversized or
// corrupt file gives a null image, never a half-read one.
#pragma once

#include <QImage>

#include <string>

class CSplashBitmap {
public:
    // The picture as 32-bit RGB, or a null image when the file is missing,
    // not a BMP the engine reads, or larger than maxSide on either side.
    static QImage Read(const std::string& path, int maxSide);
};
