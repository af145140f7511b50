// The picture of the engraving material: the burn simulation darkens it, and
// the input, material and processing windows show a sample of it.
//
// The picture is the material's own BMP (MATERIAL/<code>.BMP, 8 or 24
// bits, any size) or one synthesised from the two 256 x 256 screen
// patterns and the material's colour model (TEMP/TMPMAT__.TMP, 512 x 512,
// 8 bits). It stays open in SampleSlot for the texture reads; a copy fitted
// into the 225 x 225 sample box is kept in MaterialPixels. The user's
// colour adjustment (brightness, contrast, three tints) is a per-channel
// table, ColorLUT. Texture rows of any width and any row number tile the
// picture in both directions.
//
// A material whose picture is missing or is not a usable BMP gets one
// warning; its sample stays empty (black) and its texture is plain white,
// so the simulation still shows the engraving.
#pragma once

#include "CImageSlotStore.h"
#include "MaterialRecord.h"
#include "Nv2Arrays.h"
#include "Nv2Display.h"
#include "Nv2MessageSink.h"
#include "ParameterRecord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace nv2 {

class CMaterialPicture {
public:
    static constexpr std::int32_t kViewSize = 225;
    static constexpr std::int32_t kSynthSize = 512;

    explicit CMaterialPicture(CImageSlotStore& store);

    // --- the picture --------------------------------------------------------------
    std::int16_t SampleSlot = 0;              // 0: none open
    std::int16_t SampleFileNumber = 0;
    std::int32_t SampleWidth = 0;
    std::int32_t SampleHeight = 0;
    std::int32_t SampleBitCount = 0;
    float SampleDpi = 0.0f;
    std::array<std::uint32_t, 256> SamplePalette {};
    ViewRect SampleRect;

    // --- the sample box -----------------------------------------------------------
    std::int32_t ViewWidth = kViewSize;
    std::int32_t ViewHeight = kViewSize;
    std::int32_t RegionWidth = 0;             // the fitted picture inside the box
    std::int32_t RegionHeight = 0;
    ByteImage3 MaterialPixels;                // ViewWidth x ViewHeight, blue, green, red
    ByteImage3 SimPixels;                     // scratch of the colour adjustment

    // --- colour adjustment ------------------------------------------------------
    ColorTable ColorLUT;                      // (channel 1 blue .. 3 red, value + 1)
    std::int16_t ColorAdjustedFlag = 0;       // -1: texture rows go through ColorLUT
    std::array<std::uint8_t, 3> MaterialColor {};   // blue, green, red

    // The seed of the next synthesis. The program seeds from the time of
    // day (so a synthesised picture varies slightly from one load to the
    // next); tests and tools set a fixed one.
    std::function<std::uint32_t()> SynthesisSeed;

    // Opens or synthesises the material's picture into SampleSlot (closing
    // one still open) and fills MaterialPixels, then applies the colour
    // adjustment when the parameters say so. Patterns: 256 x 256, (column,
    // row) with row 1 the bottom row. A missing or unusable picture sends
    // one warning through the sink. True when a picture is open.
    bool LoadMaterialPicture(const MaterialRecord& material, const ParameterRecord& params, const ByteImage& noise,
                             const ByteImage& squiggle, const MessageSink& messages);
    // Takes the image open in slot (from a file or from bytes in memory) as
    // the material picture: fits and resamples it into MaterialPixels, takes
    // its colour table and applies the colour adjustment when the
    // parameters say so. A slot that is not open or whose rows cannot be
    // used is closed and leaves the empty sample and plain texture (false).
    bool TakePicture(std::int16_t slot, const ParameterRecord& params);
    // Writes a new synthesised picture into TEMP/TMPMAT__.TMP from the
    // colour model and the patterns; the slot is left closed. path is the
    // file's path, "" when it could not be written.
    bool SynthesizeMaterial(const MaterialRecord& material, const ByteImage& noise, const ByteImage& squiggle,
                            std::string& path);
    // Closes the picture (SampleSlot 0); MaterialPixels stays as it is.
    void ClosePicture();

    // ColorLUT from ColorAdjust (brightness, contrast, red, green, blue
    // tints), then MaterialPixels = SimPixels through it.
    void AdjustMaterialColor(const ParameterRecord& params);
    // table(c, k) = Round(clamp(offset + slope x (k - 1))) for column c = 1
    // (blue), 2, 3 (red) with slope and offset number 4 - c (so the red
    // tint drives the red column).
    static void BuildColorLUT(ColorTable& table, const float slopes[3], const std::int16_t offsets[3]);

    // The average colour of the 5 x 5 patch at rows 101..105, columns
    // 100..104 of the picture (wrapping on smaller pictures), through the
    // colour adjustment while it applies. Into MaterialColor as well.
    void AverageMaterialColor(std::array<std::uint8_t, 3>& colour);

    // Texture row `row` (any number: the picture repeats vertically) of n
    // pixels (the picture repeats horizontally) as 16-bit red, green, blue
    // values, through ColorLUT while ColorAdjustedFlag is -1; the picture's
    // own colour table for 1- and 8-bit pictures is `table`.
    void GetTextureRow(std::int32_t row, std::int16_t* out, std::int32_t n, const ColorTable& table,
                       std::int16_t& status);
    // n pixels of texture row `row` from source column c (1-based, any
    // column: columns wrap), as blue, green, red bytes into the target's
    // pixels t, t + 1, ... (t counts from 0, 3 bytes a pixel). A window that
    // does not lie wholly in the target (t < 0, or t + n pixels beyond its
    // end) writes nothing and gives false.
    // With a fill row (non-null; the plaque's reverse-polarity background)
    // its pixels are copied instead of the picture's, with the picture's
    // width as their period; pixels beyond the fill row's end are black.
    bool GetTextureWindow(std::int32_t row, std::span<std::uint8_t> target, std::int32_t t, std::int32_t c,
                          std::int32_t n, const ColorTable& table, std::span<const std::uint8_t> fillRow = {});

    // The picture's width and height as texture (1 x 1 without a picture).
    std::int32_t TextureWidth() const { return SampleSlot != 0 ? SampleWidth : 1; }
    std::int32_t TextureHeight() const { return SampleSlot != 0 ? SampleHeight : 1; }

private:
    // Texture row `row` as blue, green, red bytes of the whole picture width
    // (the plain white pixel without a picture), before any colour table.
    const std::uint8_t* DecodedRow(std::int32_t row, const ColorTable& table);

    CImageSlotStore& m_store;
    std::vector<std::uint8_t> m_raw;          // a stored row and its unpacked bits
    std::vector<std::uint8_t> m_decoded;      // one decoded row (3 x width)
    std::vector<std::uint8_t> m_window;       // the decoded row through ColorLUT
};

}  // namespace nv2
