// Pictures of Qt's that the tests draw and save as files to read back.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstring>

// A picture of black pixels whose every byte is set, the ends of its rows
// too. Qt hands a new image its memory as it comes, QImage::fill sets only
// the pixels of an 8-bit or 32-bit image, and Qt's BMP and TIFF writers
// copy whole rows: the file of a picture begun any other way carries bytes
// nobody set, and valgrind rightly reports the test that wrote it.
inline QImage NvBlankImage(int w, int h, QImage::Format format)
{
    QImage image(w, h, format);
    if (!image.isNull()) std::memset(image.bits(), 0, static_cast<std::size_t>(image.sizeInBytes()));
    return image;
}
