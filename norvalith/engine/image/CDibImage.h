// An image held in memory in the device-independent bitmap layout: a pixel
// buffer with its header, colour table, display palette and grey flag. The
// session keeps its original, grayscale, engravable, simulated and resampled
// images in these; they are 32 bits per pixel once loaded, and 1, 8 and 24
// bits are accepted where an operation says so.
//
// Layout: rows are stored bottom-up (Row(0) is the bottom of the picture),
// each Stride() bytes, a multiple of 4; a pixel's bytes are blue, green, red
// and, at 32 bits, a fourth byte without meaning. The user-interface layers
// draw an image by wrapping these bytes (a 32-bit image is a QImage of format
// RGB32 read bottom-up); the engine itself never draws.
//
// Every operation reports failure by its result and shows nothing.
#pragma once

#include "BmpFormat.h"
#include "CRowFile.h"
#include "NvProgress.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The header of an image: the information header, a 256-entry colour table
// (blue, green, red, reserved; only the first PaletteEntryCount entries mean
// anything) and a copy of the file header of the file the image came from.
struct DibHeaderBlock {
    BmpInfoHeader info;
    std::uint8_t colors[kBmpColorTableSize] = {};
    BmpFileHeader file;
};

// One entry of the display palette, in palette order.
struct DibPaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};

// The grey value of a colour pixel everywhere in the program:
// trunc(0.23 x blue + 0.74 x green + 0.03 x red + 0.5) in double precision.
inline int DibGrayValue(int blue, int green, int red)
{
    return static_cast<int>(0.23 * blue + 0.74 * green + 0.03 * red + 0.5);
}

// The grey rule over whole images: the three products for every byte value,
// summed in the same order as DibGrayValue, so the result is exactly the
// same without three conversions and products per pixel.
class DibGrayTables {
public:
    static const DibGrayTables& Get();
    // Grey of a pixel stored blue, green, red.
    std::uint8_t operator()(const std::uint8_t* bgr) const
    {
        return static_cast<std::uint8_t>(m_blue[bgr[0]] + m_green[bgr[1]] + m_red[bgr[2]] + 0.5);
    }

private:
    DibGrayTables();
    double m_blue[256], m_green[256], m_red[256];
};

class CDibImage {
public:
    CDibImage();
    virtual ~CDibImage();
    CDibImage(const CDibImage&) = delete;               // use Copy: images never share pixels
    CDibImage& operator=(const CDibImage&) = delete;

    // --- creation and copies -------------------------------------------
    // Clears the image and creates it from the header (1, 8, 24 or 32 bits,
    // uncompressed, positive width and height), copying PaletteEntryCount
    // colour-table entries and, when bits is given, height x Stride() bytes
    // of pixels (else the pixels are zero). An image size of 0 in the header
    // becomes height x stride. On failure the image is left cleared.
    bool Create(const DibHeaderBlock& header, const void* bits = nullptr);
    bool Create(const BmpInfoHeader& info, const std::uint8_t* colorTable, const void* bits = nullptr);
    // Empties the image (pixels, header, colour count, palette); the grey
    // flag stays as it was.
    void Clear();
    // Becomes a copy of source (not of its grey flag). Copying itself or an
    // empty image does nothing and succeeds.
    bool Copy(const CDibImage& source);
    // Takes the source's pixels, header, colour table, palette and grey
    // flag without copying them; the source is left empty (grey flag 0).
    // An open file stays with its image.
    void TakePixels(CDibImage& source);
    // Takes the source's header, colour table and size, as Copy does, but
    // not its pixels: pixels of the same size keep what they held, fresh
    // ones are not cleared. For a caller that writes every pixel next.
    // Fails (changing nothing) for itself or an empty source.
    bool CopyShape(const CDibImage& source);
    // Copies (or, for target == this, resizes) the image to width x height;
    // with makeGray the result is tested and turned grey and the target's
    // grey flag set. A resampled copy is 32 bits per pixel. Sizes below 1,
    // or a 32-bit result beyond 4 GiB, are refused (as by every operation
    // below that takes a target size).
    bool CopyTo(CDibImage& target, int width, int height, bool makeGray);
    // Resamples to width x height and recreates the image at 32 bits per
    // pixel, keeping the resolution.
    bool Resize(int width, int height);

    // --- files -----------------------------------------------------------
    // Loads an uncompressed bottom-up BMP file of 1, 8, 24 or 32 bits,
    // expands it to 32 bits (grey when makeGray), resamples it to width x
    // height. A failure leaves the previous image in place.
    bool LoadBmpFile(const std::string& path, int width, int height, bool makeGray);
    // Reads and checks a file's headers and colour table into header;
    // header is left unchanged when the file is refused.
    static bool ReadBmpHeader(const std::string& path, DibHeaderBlock& header);
    // The same check for the depths in depthMask, telling why a file is
    // refused; header is filled only when it is not.
    static BmpRefusal CheckBmpFile(const std::string& path, std::uint64_t depthMask, DibHeaderBlock& header);
    // Keeps a file open (read only) for LoadRegion; its headers are kept
    // apart from the image's own, so the image's pixels and header stay
    // consistent and any number of regions can be read.
    bool OpenBmpFile(const std::string& path);
    void CloseBmpFile();
    bool IsBmpFileOpen() const { return m_file.IsOpen(); }
    const DibHeaderBlock& OpenFileHeader() const { return m_fileHeader; }
    // Loads columns x0..x1-1 and rows y0..y1-1 (counted from the top of the
    // picture; corners in any order, clipped to the picture) of the open
    // file at width x height. Files of fewer than 8 bits per pixel are
    // refused. A failure leaves the previous image in place. With progress,
    // the rows read are reported per mille (each position once, up to
    // 1000) and a cancel request stops the read (a failure).
    bool LoadRegion(int x0, int y0, int x1, int y1, int width, int height, bool makeGray,
                    CProgressSink* progress = nullptr);

    // --- grey ------------------------------------------------------------
    // 8 bits: every colour-table entry grey; 24 and 32 bits: every pixel
    // grey; other depths count as grey.
    static bool IsGray(const std::uint8_t* bits, const DibHeaderBlock& header);
    // Converts to grey in place; true for 8, 24 and 32 bits. An 8-bit image
    // ends with the identity ramp as its colour table.
    static bool MakeGray(std::uint8_t* bits, DibHeaderBlock& header);
    bool IsGray() const;
    bool MakeGray();
    // Expands height rows of a DIB (padded rows of the given depth) to 32-bit
    // pixels without padding (width x 4 bytes a row). 1 bit: a set bit is
    // white, the table is not consulted. 8 bits: the table entry's four
    // bytes; with makeGray the table (the caller's copy) is turned grey
    // first and left as the identity ramp. 24 bits: copied or greyed, fourth
    // byte 255. 32 bits: copied or greyed; target may equal source.
    static bool ExpandTo32(std::uint8_t* target, const std::uint8_t* source, int width, int height,
                           int bitsPerPixel, std::uint8_t* colorTable, int entries, bool makeGray);

    // --- pixel operations --------------------------------------------------
    // Clears count bins and counts grey levels (count must be 256 or more);
    // 8, 24 and 32 bits only.
    bool GetHistogram(std::int32_t* bins, int count) const;
    // Maps every pixel through the low byte of the 256 entries.
    bool ApplyLookup(const std::int32_t* table);
    // The 8-bit plane: Height() rows of RowStride(Width(), 8) bytes in the
    // image's row order (PlaneSize() bytes). GetPlane takes channel 0,
    // SetPlane writes into channels 0, 1 and 2. 8, 24 and 32 bits only.
    std::size_t PlaneSize() const;
    bool GetPlane(std::uint8_t* plane, std::size_t planeBytes) const;
    bool SetPlane(const std::uint8_t* plane, std::size_t planeBytes);
    // Sets the first count entries (4 bytes each) of the colour table.
    bool SetColorTable(int count, const std::uint8_t* entries);

    // --- display palette ---------------------------------------------------
    void BuildPalette();
    const std::vector<DibPaletteEntry>& Palette() const { return m_palette; }
    // 2 entries (black, white) for a request of 1 or 2, the 16 standard
    // colours for 3..16, otherwise the 256-entry halftone palette.
    static std::vector<DibPaletteEntry> MakeDefaultPalette(int entries);

    // --- resolution --------------------------------------------------------
    int GetDpiX() const;
    int GetDpiY() const;
    double GetWidthInches() const;               // 0 when the dpi is below 1
    double GetHeightInches() const;

    // --- layout ------------------------------------------------------------
    bool IsEmpty() const { return m_pBits == nullptr; }
    int Width() const { return m_header.info.width; }
    int Height() const { return m_header.info.height; }
    int BitsPerPixel() const { return m_header.info.bitCount; }
    std::int64_t Stride() const { return RowStride(m_header.info.width, m_header.info.bitCount); }
    std::size_t ImageBytes() const { return m_nBytes; }
    std::uint8_t* Row(int storedRow) { return m_pBits + static_cast<std::size_t>(storedRow) * static_cast<std::size_t>(Stride()); }
    const std::uint8_t* Row(int storedRow) const
    {
        return m_pBits + static_cast<std::size_t>(storedRow) * static_cast<std::size_t>(Stride());
    }
    const DibHeaderBlock& Header() const { return m_header; }
    int ColorCount() const { return m_nColors; }

    // The pixels; null while the image is empty. Read it, never reassign it.
    std::uint8_t* m_pBits = nullptr;
    // 1 = known grey, -1 = known colour, 0 = not tested.
    std::int32_t m_nGray = 0;

private:
    // Create, with the pixels copied from bits, cleared, or (fill false)
    // left as they are.
    bool Make(const DibHeaderBlock& header, const void* bits, bool fill);
    bool CopyFrom(const CDibImage& source, bool pixels);
    bool Adopt(const DibHeaderBlock& header, std::unique_ptr<std::uint8_t[]> pixels);
    bool FinishLoad(const DibHeaderBlock& source, std::unique_ptr<std::uint8_t[]> pixels, int width, int height,
                    bool makeGray);
    std::uint8_t* ResampleInto(std::uint8_t* target, int width, int height) const;

    DibHeaderBlock m_header;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::size_t m_nBytes = 0;
    int m_nColors = 0;
    std::vector<DibPaletteEntry> m_palette;
    CRowFile m_file;                     // open between OpenBmpFile and CloseBmpFile
    DibHeaderBlock m_fileHeader;         // headers of that file
};
