// Writes a one-bit picture as a TIFF file through libtiff, strip by strip:
// Qt's TIFF writer copies a one-bit picture bit by bit into rows whose bits
// after the last pixel it never sets, so those bits went into the file as
// whatever memory held, and the same picture saved twice gave two files.
// Here every row goes to libtiff with those bits clear.
//
// The file is a little-endian TIFF of one page: one bit per pixel, the
// picture's first colour as 0 (white is zero when that colour is white,
// else black is zero), the rows top first in strips of about 64 KiB, each
// uncompressed or LZW-coded, and the resolution in dots per centimetre
// when both directions are whole ones (dots per metre divisible by 100),
// else in whole dots per inch. The directory follows the strips. libtiff's
// messages become the error of a failed save; it prints nothing.
//
// The file is written beside its target and renamed into place only when
// it is whole, so a failed save leaves no file and an older file of that
// name unchanged.
#pragma once

#include "CCodecImage.h"

#include <string>

// image must hold 1 bit per pixel. error, when given, receives the reason
// of a failure.
bool SaveOneBitTiff(const CCodecImage& image, const std::string& path, bool lzw, std::string* error = nullptr);
