// The finished plaque's images, built row by row from the bottom row up:
// the engraved plaque (one bit per pixel) from the results window's
// engraved image, and the simulation plaque (the colour picture) from the
// simulation image or the plaque canvas, each with the captions' ink
// merged in. Plain row work over the image slot store; the plaque window's
// commands (PlaqueSaves.h) decide where the files go.
//
// Placement: the plaque is Width x Height pixels; from the bottom, PadBottom
// rows of fill, then source rows FirstSourceRow..LastSourceRow (columns
// FirstSourceColumn..LastSourceColumn, PadLeft fill columns on their left
// and PadRight on their right), then fill up to the top.
//
// Engraved bytes (one per pixel before packing; a bit is 1, white, where
// the byte differs from the entry polarity):
//   source pixel                as stored (0 or 255)
//   fill, texture choice        white        fill, second colour   black
//   caption of colour 0         white        caption of colour 1   black
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <span>
#include <string>

#include "CaptionRaster.h"
#include "PlaqueCanvas.h"

namespace nv2 {
class CImageSlotStore;
}

namespace plaque {

// The plaque's size and where the image lies on it (the placement record
// the canvas is built from).
struct PlaqueLayout {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    CanvasPlacement Place;

    // The source image on a plaque of its own size, nothing cut, no fill.
    static PlaqueLayout WholeImage(std::int32_t width, std::int32_t height);
    // Whether every copied row and column lies within a source of that
    // size and on the plaque (rows of fill count as on the plaque).
    bool FitsSource(std::int32_t sourceWidth, std::int32_t sourceHeight) const;
};

// The rasterised captions a build merges: their boxes and their rows.
class IPlaqueCaptionRows {
public:
    virtual ~IPlaqueCaptionRows() = default;
    virtual int Count() const = 0;
    // Where caption k (1..Count()) lies on the plaque: rows from the
    // bottom, columns from the left (the left column may be below 1, the
    // rows outside the plaque); its colour choice.
    virtual CaptionBox Box(int k) const = 0;
    // Reads raster row r (1 = the raster's bottom row) of caption k into
    // bytes, one per raster column from column 1 (0 = ink); false when it
    // cannot be read.
    virtual bool ReadRow(int k, std::int32_t r, std::span<std::uint8_t> bytes) = 0;
};

// The part of a caption that plaque row i takes: raster row Row, raster
// columns Start..Start + Count - 1 onto plaque columns X.. ; false when the
// row takes nothing (i on or outside the box's bottom and top rows, or the
// box wholly left or right of the plaque).
struct CaptionCut {
    std::int32_t Row = 0;
    std::int32_t X = 0;
    std::int32_t Start = 0;
    std::int32_t Count = 0;
};
bool CutCaptionRow(const CaptionBox& box, std::int32_t plaqueRow, std::int32_t plaqueWidth, CaptionCut& cut);

// The engraved byte of the fill (fillChoice: 0 texture, 255 second colour)
// and of a caption's ink (colour 0 or 1), for the entry polarity.
std::uint8_t EngravedFillByte(std::uint8_t fillChoice, std::uint8_t entryPolarity);
std::uint8_t EngravedCaptionByte(std::int32_t colour, std::uint8_t entryPolarity);

// A swatch colour (0x00BBGGRR, red in the low byte) as the blue, green,
// red bytes of a pixel.
std::array<std::uint8_t, 3> PixelOfColour(std::uint32_t colour);

struct EngravedPlaqueRequest {
    std::int16_t SourceSlot = 0;         // the engraved image (8 bits, 0 and 255)
    PlaqueLayout Layout;
    std::uint8_t FillChoice = 0;         // 0 texture, 255 second colour
    std::uint8_t EntryPolarity = 0;      // the polarity the window opened with
    bool Mirror = false;
    std::int32_t Dpi = 0;
    std::string Path;
    IPlaqueCaptionRows* Captions = nullptr;
};
// Writes the one-bit engraved plaque (replace on success); its size field
// in fileSize. False, nothing left behind, on any error; writeError (when
// given) then tells why the file could not be written (WriteImageFile).
bool WriteEngravedPlaque(nv2::CImageSlotStore& store, const EngravedPlaqueRequest& request, std::int64_t& fileSize,
                         int* writeError = nullptr);

struct SimulationPlaqueRequest {
    std::int16_t SourceSlot = 0;         // the simulation image or the plaque canvas (24 or 8 bits)
    std::int32_t Dpi = 0;
    std::string Path;
    IPlaqueCaptionRows* Captions = nullptr;
    // The colours of captions of colour 0 and 1 (0x00BBGGRR).
    std::array<std::uint32_t, 2> CaptionColours {};
    // An 8-bit source is the engraved image itself (a run without the
    // simulation stage): its captions take the engraved plaque's bytes.
    std::uint8_t EntryPolarity = 0;
};
// Writes the simulation plaque at the source's size and depth (8 bits:
// with the grey table); replace on success. writeError as above.
bool WriteSimulationPlaque(nv2::CImageSlotStore& store, const SimulationPlaqueRequest& request,
                           std::int64_t& fileSize, int* writeError = nullptr);

// The caption rasters of one build as the builders read them; the work
// files go with it.
class CRasterCaptionRows : public IPlaqueCaptionRows {
public:
    explicit CRasterCaptionRows(std::unique_ptr<CCaptionRasters> rasters) : m_rasters(std::move(rasters)) {}
    int Count() const override { return m_rasters ? m_rasters->Count() : 0; }
    CaptionBox Box(int k) const override { return m_rasters->Box(k); }
    bool ReadRow(int k, std::int32_t r, std::span<std::uint8_t> bytes) override;

private:
    std::unique_ptr<CCaptionRasters> m_rasters;
};

}  // namespace plaque
