// The engraved one-bit image read row by row from its BMP file, as the
// exported picture shows it, each row given as the edges of its black runs:
// the pixels the laser burns.
//
// Black is what the file's palette shows black (the Final Process writes
// its engraved image with entry 0 black and, for reverse polarity, the bits
// already inverted, so black is what burns either way; the image export
// writes the same pixels). A palette entry is black when it is darker than
// middle grey. Mirroring is the image export's: horizontal swaps left and
// right, vertical top and bottom.
//
// Rows come from the top down (Row(0) is the top row as shown), read from
// the file in blocks of rows, so memory stays that of a few rows whatever
// the image's height. A second pass starts again at Row(0).
#pragma once

#include "CBmpFileImage.h"

#include <cstdint>
#include <string>
#include <vector>

class CEngravedRows {
public:
    // The widest image taken: a row's tables (its runs, and the writer's
    // coordinates of every column) stay within a few tens of MB.
    static constexpr int kMaxWidth = 1'000'000;

    explicit CEngravedRows(const std::string& path);

    // Reads the headers and opens the file; false with the reason as
    // sentences for the user ("The engraved image could not be read. The
    // file does not exist.") for a file that is missing, no BMP, or not one
    // bit a pixel, or wider than kMaxWidth.
    bool Open(bool mirrorHorizontal, bool mirrorVertical, std::string& why);

    int Width() const { return m_image.Width(); }
    int Height() const { return m_image.Height(); }

    // Row r from the top: the columns where its black runs start and end, in
    // the shown order from the left (start, end, start, end, ...: an even
    // count, each run [start, end)), in edges (valid until the next call).
    // The count, or -1 when the row cannot be read.
    int Row(int r, const int*& edges);

    // The edges of the black runs of a packed one-bit row (most significant
    // bit the leftmost pixel) of width pixels, with black the set bits (flip
    // 0) or the clear ones (flip ~0): ascending, each run [start, end), the
    // count returned. edges must hold width + 1 entries; the row must be
    // readable up to the next multiple of 8 bytes past its last pixel's byte.
    static int FindRuns(const std::uint8_t* bits, int width, std::uint64_t flip, int* edges);

private:
    bool LoadBlock(int stored);

    enum class EShown { Bits, AllBlack, AllWhite };

    CBmpFileImage m_image;
    bool m_bMirrorHorizontal = false;
    bool m_bMirrorVertical = false;
    std::uint64_t m_nFlip = 0;
    EShown m_eShown = EShown::Bits;
    std::size_t m_nStride = 0;
    int m_nBlockRows = 0;
    int m_nBlockFirst = -1;             // first stored row in the block, -1: none
    std::vector<std::uint8_t> m_abBlock;
    std::vector<int> m_anRuns;
    std::vector<int> m_anShown;
};
