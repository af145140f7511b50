/*
 * Turns a BMP file into a 32-bit image: the header is checked, the pixels are loaded, and each is
 * looked up in the palette or read directly and written top row first.
 */
#include "CSplashBitmap.h"

#include "CBmpFileImage.h"

QImage CSplashBitmap::Read(const std::string& path, int maxSide)
{
    if (path.empty()) return QImage();
    CBmpFileImage bmp(path);
    // The header first, so a picture too large is refused before anything
    // is allocated for it.
    if (!bmp.ReadHeader() || bmp.Width() > maxSide || bmp.Height() > maxSide) return QImage();
    if (!bmp.LoadToMemory(path, 0)) return QImage();
    const int w = bmp.Width(), h = bmp.Height(), bits = bmp.BitsPerPixel();
    const std::uint8_t* pal = bmp.Palette();
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) return QImage();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bmp.BlockRow(h - 1 - y);   // rows are stored bottom-up
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* c = nullptr;
            switch (bits) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it by 5.
            // Palette entries take four bytes.
            case 1: c = pal + 4 * ((src[x >> 3] >> (7 - (x & 7))) & 1); break;
            case 8: c = pal + 4 * src[x]; break;
            case 24: c = src + 3 * x; break;
            case 32: c = src + 4 * x; break;
            default: return QImage();
            }
            // BMP colours are stored blue, green, red, hence the reversed indices.
            dst[x] = qRgb(c[2], c[1], c[0]);
        }
    }
    return image;
}
