// A picture on its way into or out of an image file: the pixels of a
// decoded photograph, or of an engine image about to be encoded.
//
// The pixels keep the device-independent bitmap layout the engine's
// CDibImage and CBmpFileImage use, so rows go across without conversion:
// rows are addressed in stored order (StoredRow(0) is the bottom of the
// picture), each Stride() bytes, a multiple of 4; 1 bit per pixel packs the
// leftmost pixel into the most significant bit, 8 bits index the colour
// table, 24 bits are blue, green, red, and 32 bits blue, green, red and a
// fourth byte (the alpha of the source, 255 where it had none).
//
// Depths held: 1, 8, 24 and 32. Colour tables are 4 bytes an entry (blue,
// green, red, 0), as in a BMP file. Resolution is kept in dots per metre,
// the unit of BMP, PNG and Qt, so a file's value goes through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class QImage;

class CCodecImage {
public:
    // Dots per metre of a picture that states no resolution (96 dpi).
    static constexpr int kDefaultDotsPerMeter = 3780;

    CCodecImage();
    ~CCodecImage();
    CCodecImage(CCodecImage&& other) noexcept;
    CCodecImage& operator=(CCodecImage&& other) noexcept;
    CCodecImage(const CCodecImage&) = delete;
    CCodecImage& operator=(const CCodecImage&) = delete;

    // A new picture with zeroed pixels: 1 bit with the table black, white;
    // 8 bits with the grey ramp; 24 or 32 bits. False (and the picture
    // emptied) for other depths, sizes below 1 or memory refused.
    bool Create(int width, int height, int bitsPerPixel, int dotsPerMeterX = kDefaultDotsPerMeter,
                int dotsPerMeterY = kDefaultDotsPerMeter);
    // A picture from DIB pixels: height rows of Stride bytes, bottom row
    // first, and colorCount table entries (1 and 8 bits; missing entries are
    // black). bitsBytes must cover every row.
    bool CreateFromDib(int width, int height, int bitsPerPixel, const std::uint8_t* colorTable, int colorCount,
                       const void* bits, std::size_t bitsBytes, int dotsPerMeterX, int dotsPerMeterY);
    void Clear();

    bool IsNull() const;
    int Width() const;
    int Height() const;
    int BitsPerPixel() const;               // 0 while empty
    std::int64_t Stride() const;            // bytes per stored row
    std::size_t ImageBytes() const;         // Stride() x Height()

    int DotsPerMeterX() const;
    int DotsPerMeterY() const;
    void SetDotsPerMeter(int x, int y);
    // The resolution in dots per inch, rounded half away from zero.
    int DpiX() const;
    int DpiY() const;

    // The depth the source file reported for its pixel format (see
    // CImageDecoder); 0 when unknown or when the picture was not read.
    int SourceBitsPerPixel() const { return m_nSourceBpp; }
    void SetSourceBitsPerPixel(int bits) { m_nSourceBpp = bits; }

    // Entries of the colour table: 2 at 1 bit, up to 256 at 8 bits, 0 above.
    int ColorCount() const;
    // Copies min(ColorCount(), maxEntries) entries (4 bytes each).
    int GetColorTable(std::uint8_t* entries, int maxEntries) const;
    // True when every table entry is grey (1 and 8 bits).
    bool HasGrayTable() const;

    // Stored row r (0 = bottom of the picture); null outside the picture.
    std::uint8_t* StoredRow(int row);
    const std::uint8_t* StoredRow(int row) const;
    // Every row in DIB order into a block of at least ImageBytes() bytes.
    bool CopyBitsTo(void* bits, std::size_t bytes) const;

    // Converts to 32 bits per pixel (colour table applied, alpha kept, 255
    // where there was none). False when memory was refused (the picture is
    // then unchanged).
    bool ConvertTo32();
    // Scales to width x height with smooth filtering, keeping the depth at
    // 24 or 32 bits (lower depths become 32). Resolution unchanged.
    bool Scale(int width, int height);
    // Mirrors in place: horizontal swaps left and right, vertical top and
    // bottom; both together turn the picture by 180 degrees. Any depth.
    bool Mirror(bool horizontal, bool vertical);

    // The pixels as Qt holds them, for the decoder and encoder.
    const QImage& Image() const;
    QImage& Image();
    // Takes a decoded picture; false (nothing kept) when its format is not
    // one of the held layouts.
    bool Adopt(QImage&& image);

private:
    // Zeroes the bits and bytes after the last pixel of every row, so files
    // written from the picture never carry leftovers of memory.
    void ClearRowPadding();

    std::unique_ptr<QImage> m_pImage;
    int m_nSourceBpp = 0;
};
