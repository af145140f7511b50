// The arithmetic of the version-2 picture boxes, without the boxes: fitting
// an image into a box, drawing an image slot's rows at the fitted size with
// nearest-pixel sampling, resampling a region of an image slot into an
// in-memory array with bilinear interpolation (the preview's input and the
// material sample), and rendering such arrays at the preview zoom, bilinear
// or nearest. Every renderer builds its bitmap scan line by scan line into
// a MemoryBitmap, a plain buffer in the layout of device-independent
// bitmaps (bottom-up rows padded to 4 bytes, a colour table at 1 and 8
// bits); the windows copy it into their boxes.
//
// Steps and positions are 32-bit floats as the windows' arithmetic keeps
// them; counts are rounded halves to even. One-pixel outputs and one-row
// regions are drawn without dividing by zero, and a step never becomes
// negative, so no position leaves the source.
#pragma once

#include "Nv2Arrays.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nv2 {

class CImageSlotStore;
struct ImageSlot;

// A drawing rectangle: columns FirstColumn .. FirstColumn + Columns - 1 and
// rows FirstRow .. FirstRow + Rows - 1 of an image (1-based, row 1 the
// bottom row). A source rectangle's Scale is box pixels per image pixel; a
// destination rectangle's counts are the drawing's size in box pixels and
// its Scale the inverse.
struct ViewRect {
    std::int32_t FirstColumn = 0;
    std::int32_t FirstRow = 0;
    std::int32_t Columns = 0;
    std::int32_t Rows = 0;
    float Scale = 0.0f;

    bool operator==(const ViewRect&) const = default;
};

// A rendered bitmap kept between a render and its copy into a box: Width x
// Height pixels at 1, 8 or 24 bits, scan line 0 the bottom row, each scan
// line RowStride bytes, 24-bit pixels blue, green, red. Empty (Width 0)
// when nothing is rendered.
struct MemoryBitmap {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BitCount = 0;
    std::int32_t RowStride = 0;
    std::vector<std::uint32_t> ColorTable;   // 2 entries at 1 bit, 256 at 8 bits, none at 24
    std::vector<std::uint8_t> Bits;          // Height x RowStride bytes

    bool IsEmpty() const { return Width == 0; }
    // A new zeroed bitmap (the previous one is released); false and empty
    // for a size outside 1..32767 or a depth other than 1, 8 or 24.
    bool Create(std::int32_t width, std::int32_t height, std::int32_t bitCount,
                const std::vector<std::uint32_t>& colorTable = {});
    void Release();
    std::uint8_t* ScanLine(std::int32_t k) { return Bits.data() + static_cast<std::size_t>(k) * RowStride; }
    const std::uint8_t* ScanLine(std::int32_t k) const
    {
        return Bits.data() + static_cast<std::size_t>(k) * RowStride;
    }
};

// What the preview views are rendered with (the interactive window sets
// them): the size of the in-memory arrays, screen pixels per array pixel,
// and the big-view switches (bilinear rendering only when both are set).
struct ZoomSettings {
    std::int32_t RegionWidth = 0;
    std::int32_t RegionHeight = 0;
    float ZoomScale = 1.0f;
    std::int16_t BigPics = 0;
    std::int16_t BigQuality = 0;
    std::int16_t SynchViews = -1;     // -1: both views show the same region
};

// --- fitting ------------------------------------------------------------------
// The whole image into a box of boxWidth x boxHeight pixels: the smaller of
// the two ratios (single precision; a tie keeps the width's) as the source
// rectangle's Scale, the destination Round(s x width) x Round(s x height)
// with Scale 1 / s. False, rectangles zero, for an empty slot or box.
bool FitImageToBox(const ImageSlot& slot, std::int32_t boxWidth, std::int32_t boxHeight, ViewRect& source,
                   ViewRect& destination);
// The same, but a box at least as large as the image first shrinks to it
// (boxWidth and boxHeight become the image's size) and shows it 1:1.
bool FitBoxToImage(const ImageSlot& slot, std::int32_t& boxWidth, std::int32_t& boxHeight, ViewRect& source,
                   ViewRect& destination);

// Draws the source rectangle of the slot's image at the destination's size
// into out, row by row from the file: nearest-pixel sampling, each source
// row read once however often it repeats; at a scale of exactly 1 an 8- or
// 24-bit image is copied row for row from the first column; a 1-bit image
// is always unpacked, sampled and packed again. status: the row reads'
// status, 2 (nothing drawn) for another depth or an unusable rectangle.
// Sets the slot's DrawScale.
void DrawImage(CImageSlotStore& store, std::int16_t slot, const ViewRect& destination, const ViewRect& source,
               MemoryBitmap& out, std::int16_t& status);

// --- resampling into arrays -----------------------------------------------------
// The source rectangle of the 8-bit image open as fileNumber, resampled
// bilinearly into columns 1..regionWidth of rows 1..regionHeight of out
// (which must be at least that large). False, out unchanged, when the
// rectangle does not lie within the image or a row cannot be read.
bool ResampleToGray(CImageSlotStore& store, std::int16_t fileNumber, const ViewRect& source, ByteImage& out,
                    std::int32_t regionWidth, std::int32_t regionHeight);
// The same for a colour picture (24 bits, or 1 or 8 bits through its colour
// table) into blue, green, red pixels.
bool ResampleToRGB(CImageSlotStore& store, std::int16_t fileNumber, const ViewRect& source, ByteImage3& out,
                   std::int32_t regionWidth, std::int32_t regionHeight);

// Row `row` of the 1-, 8- or 24-bit image open as fileNumber as blue,
// green, red bytes (3 x its width) into bgr; 1- and 8-bit rows through the
// colour table. raw is scratch, grown as needed. False when the row cannot
// be read.
bool ReadRowBGR(CImageSlotStore& store, std::int16_t fileNumber, std::int32_t row, std::vector<std::uint8_t>& raw,
                std::uint8_t* bgr, const ColorTable& table);

// --- zoom rendering ----------------------------------------------------------------
// The array's region at zoom.ZoomScale into out (24 bits): Round(z x width)
// x Round(z x height) pixels, bilinear when BigPics and BigQuality are both
// set, nearest otherwise. The region is RegionWidth x RegionHeight.
void RenderZoomRGB(const ByteImage3& array, const ZoomSettings& zoom, MemoryBitmap& out);
// The same for a grey array into an 8-bit bitmap with the colour table. Its
// region is RegionWidth x RegionHeight when SynchViews is -1, else the
// source rectangle's Round(s x columns) x Round(s x rows).
void RenderZoomGray(const ByteImage& array, const ZoomSettings& zoom, const std::array<std::uint32_t, 256>& colorTable,
                    const ViewRect& source, MemoryBitmap& out);

// How a rendered bitmap goes into its box (the box itself is the window's):
// the pixels copied from the bitmap's corner, whether the box is cleared
// first (the drawing does not cover the view), and the box's coordinates so
// that positions read as image pixels (rows grow upwards).
struct BlitGeometry {
    std::int32_t CopyWidth = 0;
    std::int32_t CopyHeight = 0;
    bool ClearFirst = false;
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    std::int32_t Top = 0;
    std::int32_t Bottom = 0;
};
BlitGeometry BlitZoomedGeometry(const ZoomSettings& zoom, const ViewRect& source, std::int32_t viewWidth,
                                std::int32_t viewHeight);

}  // namespace nv2
