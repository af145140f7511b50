/*
 * Loads an 8-bit BMP picture into a fixed in-memory record and builds the grey default that the
 * record holds until a load succeeds. Load hands the file to ReadPictureFile, which checks the
 * headers before it reads palette and pixels, then splits the returned 1078 header bytes over the
 * record's three header arrays. Both stages collect into local buffers first, so a failure at any
 * step leaves the record as it was.
 */
#include "CPatternImage.h"

#include "BmpFormat.h"
#include "CRowFile.h"

#include <cstring>
#include <vector>

// Byte arrays need no padding, so the size is 14 + 40 + 1024 + 65,536 = 66,614; an extra data
// member breaks the build here.
static_assert(sizeof(CPatternImage) == 1078 + CPatternImage::kPixelBytes, "the record holds the file's bytes");

CPatternImage::CPatternImage()
{
    std::uint8_t header[CPatternImage::kDataOffset];
    DefaultPictureHeader(header, kSize);
    std::memcpy(m_abFileHeader, header, 14);
    std::memcpy(m_abInfoHeader, header + 14, 40);
    std::memcpy(m_abPalette, header + 54, 1024);
    std::memset(m_abPixels, 128, sizeof m_abPixels);
}

void CPatternImage::DefaultPictureHeader(std::uint8_t* header, int side)
{
    BmpFileHeader fh;
    BmpInfoHeader ih;
    MakeBmpHeaders(side, side, 8, 256, 0, 0, fh, ih);
    StoreBmpFileHeader(fh, header);
    StoreBmpInfoHeader(ih, header + kBmpFileHeaderSize);
    for (int i = 0; i < 256; ++i) {
        std::uint8_t* e = header + kBmpHeadersSize + 4 * i;
        // Equal blue, green and red make index i the grey level i, so the default pixels of 128
        // are mid grey.
        e[0] = e[1] = e[2] = static_cast<std::uint8_t>(i);
        e[3] = 0;
    }
}

bool CPatternImage::ReadPictureFile(const std::string& path, std::uint8_t* header, std::uint8_t* pixels,
                                    std::size_t pixelBytes)
{
    CRowFile file;
    if (!file.Open(path, CRowFile::kRead)) {
        ReportBmpOpenError(path, file.Error());
        return false;
    }
    std::vector<std::uint8_t> head(kDataOffset);
    if (!file.ReadAt(head.data(), kBmpHeadersSize, 0)) return false;
    BmpFileHeader fh;
    BmpInfoHeader ih;
    ParseBmpFileHeader(head.data(), fh);
    ParseBmpInfoHeader(head.data() + kBmpFileHeaderSize, ih);
    if (fh.type != kBmpSignature || fh.dataOffset != kDataOffset) return false;
    if (!CheckBmpHeaders(fh, ih, file.Size(), kBmpDepth8).empty()) return false;
    // Rows of other widths are taken as they lie in the file, but the file
    // must declare and hold at least the picture's bytes.
    if (RowStride(ih.width, 8) * ih.height < static_cast<std::int64_t>(pixelBytes)) return false;
    // The check above counts bytes, not shape: 512 x 128 also gives 65,536 and passes for a 256 x
    // 256 picture.
    std::vector<std::uint8_t> data(pixelBytes);
    if (!file.ReadAt(head.data() + kBmpHeadersSize, kDataOffset - kBmpHeadersSize, kBmpHeadersSize) ||
        !file.ReadAt(data.data(), pixelBytes, kDataOffset))
        return false;
    std::memcpy(header, head.data(), kDataOffset);
    std::memcpy(pixels, data.data(), pixelBytes);
    return true;
}

bool CPatternImage::Load(const std::string& path)
{
    std::uint8_t header[kDataOffset];
    std::vector<std::uint8_t> pixels(kPixelBytes);
    if (!ReadPictureFile(path, header, pixels.data(), kPixelBytes)) return false;
    std::memcpy(m_abFileHeader, header, 14);
    std::memcpy(m_abInfoHeader, header + 14, 40);
    std::memcpy(m_abPalette, header + 54, 1024);
    std::memcpy(m_abPixels, pixels.data(), kPixelBytes);
    return true;
}
