/*
 * Builds a QImage with its own pixels from a DIB: size and depth are checked first, then rows are
 * copied, then depths up to 8 bits get a colour table.
 */
#include "NvDibImage.h"

#include "CDibImage.h"

#include <cstring>

QImage NvDibToImage(const CDibImage& dib)
{
    if (dib.IsEmpty()) return QImage();
    const int w = dib.Width();
    const int h = dib.Height();
    if (w <= 0 || h <= 0) return QImage();
    QImage::Format format;
    switch (dib.BitsPerPixel()) {
    case 1: format = QImage::Format_Mono; break;
    case 8: format = QImage::Format_Indexed8; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_RGB32; break;
    default: return QImage();
    }
    QImage image(w, h, format);
    if (image.isNull()) return image;
    // Pixel bytes without the stride padding: at 1 bit, a width of 10 gives 10 / 8 = 1, plus 1 for
    // the leftover bits, so 2.
    const std::size_t rowBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(dib.BitsPerPixel()) / 8u
                                 + ((dib.BitsPerPixel() == 1 && (w % 8) != 0) ? 1u : 0u);
    for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), dib.Row(h - 1 - y), rowBytes);
    if (dib.BitsPerPixel() <= 8) {
        const int entries = 1 << dib.BitsPerPixel();
        // A count of zero or beyond the depth's capacity reads a full table; 16 colours at 8 bits
        // leave entries 16 to 255 black.
        const int used = dib.ColorCount() > 0 && dib.ColorCount() <= entries ? dib.ColorCount() : entries;
        QList<QRgb> table;
        const std::uint8_t* c = dib.Header().colors;
        for (int i = 0; i < entries; ++i) {
            if (i < used) table.append(qRgb(c[4 * i + 2], c[4 * i + 1], c[4 * i]));
            else table.append(qRgb(0, 0, 0));
        }
        image.setColorTable(table);
    }
    return image;
}
