// Writes an uncompressed Windows Bitmap file row by row, so a picture of any
// height goes to disk with one row in memory: the 14-byte file header, the
// 40-byte information header (both from the engine's one BMP module), the colour table (2 entries at 1 bit, 256 at
// 8 bits) and the rows, bottom row first, each padded to 4 bytes. 1, 8, 24
// and 32 bits per pixel are written as they are, so a one-bit picture stays
// one bit and a 32-bit one keeps its fourth byte.
//
// The file is written beside its target and replaces it only at Commit,
// after the last row: a failed or abandoned write leaves no file, and an
// older file of that name stays as it was.
#pragma once

#include "NvFile.h"

#include <cstdint>
#include <string>
#include <vector>

class CBmpStreamWriter {
public:
    explicit CBmpStreamWriter(std::string path);
    ~CBmpStreamWriter();                  // discards an uncommitted file
    CBmpStreamWriter(const CBmpStreamWriter&) = delete;
    CBmpStreamWriter& operator=(const CBmpStreamWriter&) = delete;

    // Starts the file: headers and colour table (colorCount entries of 4
    // bytes, blue, green, red, 0; missing ones black; null = black and
    // white at 1 bit, the grey ramp at 8). False for other depths, sizes
    // below 1, pixel data beyond what a BMP can address, or a file that
    // cannot be created.
    bool Begin(int width, int height, int bitsPerPixel, int dotsPerMeterX, int dotsPerMeterY,
               const std::uint8_t* colorTable = nullptr, int colorCount = 0);
    // The next stored row (the bottom row first): Stride() bytes.
    bool WriteRow(const void* row);
    // After the last row: the file takes its name. False when a row is
    // missing or anything failed (nothing is left behind then).
    bool Commit();
    void Discard();

    // The error number of the file's failure (CAtomicFile::Error), 0 when
    // none or when the picture itself was refused.
    int Error() const { return m_file.Error(); }
    std::int64_t Stride() const { return m_nStride; }
    int RowsWritten() const { return m_nRows; }

private:
    bool Flush();

    CAtomicFile m_file;
    std::vector<std::uint8_t> m_buffer;
    std::int64_t m_nStride = 0;
    int m_nHeight = 0;
    int m_nRows = 0;
    bool m_bStarted = false;
    bool m_bFailed = false;
};
