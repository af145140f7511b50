// Where the image operations take their rows from and put them to: a plane
// or pixel buffer in memory, or the rows of a CBmpFileImage file. The row
// loops of CImageProcessor are written once against these and run the same
// for the memory and the file twins.
#pragma once

#include "BmpFormat.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <vector>

class CBmpFileImage;

// Stored rows of an image, by index.
class CRowSource {
public:
    virtual ~CRowSource() = default;
    // Stored row y: 8-bit pixels, or packed bits for a one-bit source. The
    // pointer stays valid until rows further than the source's ring away
    // are asked for; null when the row cannot be read.
    virtual const std::uint8_t* Row(int y) = 0;
    int Bits() const { return m_nBits; }

protected:
    explicit CRowSource(int bits) : m_nBits(bits) {}
    int m_nBits;
};

// Rows of a buffer in memory, stride bytes apart.
class CMemoryRowSource final : public CRowSource {
public:
    CMemoryRowSource(const std::uint8_t* data, std::size_t stride, int bits = 8)
        : CRowSource(bits), m_pData(data), m_nStride(stride)
    {
    }
    const std::uint8_t* Row(int y) override { return m_pData + static_cast<std::size_t>(y) * m_nStride; }

private:
    const std::uint8_t* m_pData;
    std::size_t m_nStride;
};

// Rows read from an open file image into a ring of `ring` rows: row y lives
// in slot y mod ring, so the last `ring` rows read stay available without a
// second read.
class CFileRowSource final : public CRowSource {
public:
    CFileRowSource(CBmpFileImage& image, int ring);
    const std::uint8_t* Row(int y) override;

private:
    CBmpFileImage& m_image;
    std::size_t m_nStride;
    std::vector<std::uint8_t> m_abRing;
    std::vector<int> m_anSlotRow;
};

// Output rows by index: Begin gives the buffer to fill for stored row y,
// End stores it.
class CRowSink {
public:
    virtual ~CRowSink() = default;
    virtual std::uint8_t* Begin(int y) = 0;
    virtual bool End(int y) = 0;
};

class CMemoryRowSink final : public CRowSink {
public:
    CMemoryRowSink(std::uint8_t* data, std::size_t stride) : m_pData(data), m_nStride(stride) {}
    std::uint8_t* Begin(int y) override { return m_pData + static_cast<std::size_t>(y) * m_nStride; }
    bool End(int) override { return true; }

private:
    std::uint8_t* m_pData;
    std::size_t m_nStride;
};

// Rows written to an open file image. With packBits the row is filled as
// width bytes of 0 / 255 and written as a one-bit row (most significant bit
// first, a set bit for every non-zero byte, zero bits after the last pixel).
class CFileRowSink final : public CRowSink {
public:
    CFileRowSink(CBmpFileImage& image, bool packBits);
    std::uint8_t* Begin(int y) override;
    bool End(int y) override;

private:
    CBmpFileImage& m_image;
    bool m_bPack;
    int m_nWidth;
    std::vector<std::uint8_t> m_abRow;
    std::vector<std::uint8_t> m_abBits;
};

// Packs width bytes (non-zero = white) into one-bit row bytes, most
// significant bit first; the bits after the last pixel and the padding up
// to strideBytes are 0.
void PackBitsRow(const std::uint8_t* bytes, int width, std::uint8_t* bits, std::size_t strideBytes);
// The other way: width bytes of 255 for a set bit and 0 for a clear one,
// eight at a time from a table.
void ExpandBitsRow(const std::uint8_t* bits, int width, std::uint8_t* bytes);

// Opens an image for streaming and checks that it is what the operation
// expects: the given depth (depthMask: 1 << bits) and, when width > 0, that
// size. Writes the reason to the standard error stream and returns false
// otherwise (the image is then closed).
bool OpenStreamImage(CBmpFileImage& image, std::uint64_t depthMask, int width, int height);

// Closes the images it was given when it goes out of scope.
class CStreamImagesGuard {
public:
    CStreamImagesGuard(std::initializer_list<CBmpFileImage*> images) : m_images(images) {}
    ~CStreamImagesGuard();
    CStreamImagesGuard(const CStreamImagesGuard&) = delete;
    CStreamImagesGuard& operator=(const CStreamImagesGuard&) = delete;

private:
    std::vector<CBmpFileImage*> m_images;
};

// Runs an operation; a row buffer that cannot be allocated (an image row
// wider than memory allows) is a failure like a file error, not an exception
// escaping to the pipeline's thread.
template <class F>
inline bool Guarded(F&& operation)
{
    try {
        return operation();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    ReportBmpFileError("FILE ERROR: Not enough memory for the image rows.");
    return false;
}
