// Writes pictures by type: the encoder is chosen by MIME type, or by a file
// extension compared without regard to case, and takes the two parameters
// the program passes, a compression value and a JPEG quality.
//
// Encoders, in this order: "image/bmp", "image/jpeg", "image/tiff",
// "image/png".
//   BMP   our own writer: uncompressed, at the picture's depth (1, 8, 24 or
//         32 bits); a compression value is accepted and has no effect.
//   JPEG  quality 0..100 (75 when none is given); grey pictures stay grey,
//         one-bit pictures are written as grey.
//   TIFF  compression none or LZW; one-bit pictures stay one bit (written
//         through libtiff, OneBitTiff.h), grey pictures 8-bit grey,
//         palettes stay palettes. RLE is refused.
//   PNG   always deflate-compressed (the compression value has no effect);
//         one-bit pictures stay one bit.
// Every encoder keeps the picture's resolution. The file is written beside
// its target and renamed into place only when the encoder succeeded, so a
// failed save leaves no file and an older file of that name unchanged.
#pragma once

#include "CCodecImage.h"

#include <string>
#include <vector>

// Values of the compression parameter (the numbering the program's callers
// use).
namespace NvEncoderValue {
constexpr int kCompressionLzw = 2;
constexpr int kCompressionRle = 5;
constexpr int kCompressionNone = 6;
}  // namespace NvEncoderValue

struct CEncoderParameters {
    int compression = -1;      // -1 = not given
    int quality = -1;          // -1 = not given; JPEG only
};

struct CImageEncoderInfo {
    std::string mimeType;       // "image/tiff"
    std::string formatName;     // "TIFF"
    std::string extensions;     // "*.TIF;*.TIFF"
};

// The index of the encoder whose MIME type matches exactly (case counts),
// with its description copied to encoder when given; -1 when none matches.
int GetEncoderClsid(const std::string& mimeType, CImageEncoderInfo* encoder = nullptr);

class CImageEncoder {
public:
    static const std::vector<CImageEncoderInfo>& GetEncoders();
    // "tif", "TIFF", ".Tif" -> "image/tiff"; bmp, jpg, jpeg, png likewise;
    // "" for anything else.
    static std::string MimeTypeFromExtension(const std::string& extension);

    // Writes the picture to path with the encoder of the MIME type. error,
    // when given, receives the reason of a failure.
    static bool Save(const CCodecImage& image, const std::string& path, const std::string& mimeType,
                     const CEncoderParameters& parameters = CEncoderParameters(), std::string* error = nullptr);
};
