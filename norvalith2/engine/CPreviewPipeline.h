// The preview of the interactive processing window: the stages of the
// full-resolution pass run on small in-memory arrays of the region the
// user looks at, from the first stage a change affects on, followed by the
// rendering of both views and the scale caption.
//
// The stages read the window's controls through a PreviewSettings value
// the window fills in (the engine reads no control), and the window's
// display state through PreviewView. Buffers are dimensioned to the view;
// only RegionWidth x RegionHeight of them are used. A switched-off stage
// copies its input buffer. Fed the same plane, stages 1 to 4 give exactly
// the pass's TMP___01 to TMP___03.
#pragma once

#include "CEngineState.h"
#include "Nv2Display.h"

#include <array>
#include <cstdint>
#include <string>

namespace nv2 {

// The interactive window's stage switches, screen choice and scroll bars.
struct PreviewSettings {
    bool Gray = false;            // chkGray
    bool Sharp = false;           // chkSharp
    bool Screen = false;          // chkScreen
    bool Thresh = false;          // chkThresh
    bool Engrave = false;         // chkEngrave (simulation)
    bool Dither = false;          // optDither
    bool Pattern = false;         // optPattern
    std::int16_t Smooth = 1;      // hsbSmooth, 0..100
    std::int16_t Strength = 0;    // hsbStrength, -100..100
    std::int16_t Noise = 1;       // hsbNoise, 0..100
    std::int16_t EDdensity = 1;   // hsbEDdensity, -100..100
    std::int16_t PatternDpi = 25; // hsbPattern, 1..300
    std::int16_t ScreenPercent = 0;   // hsbScreen, 0..100
    std::int16_t Threshold = 127;     // hsbThresh, 0..255
};

// The preview's arrays, (column, row) with row 1 the bottom row.
struct PreviewBuffers {
    ByteImage GrayIn;             // the region, resampled to the view
    ByteImage GrayOut;
    ByteImage Enhanced;
    ByteImage Screen;
    ByteImage Engraved;
    ByteImage MonoSim;            // shown when the simulation is off
    ByteImage3 SimPixels;         // the simulated engraving, blue, green, red
    ByteImage UnprocessedCopy;    // the whole image at fit scale
    std::int32_t PreviewHistogram[256] = {};

    void Dimension(std::int32_t viewWidth, std::int32_t viewHeight);
};

// The window's display state the preview reads and keeps.
struct PreviewView {
    ZoomSettings Zoom;            // RegionWidth, RegionHeight, ZoomScale, BigPics, BigQuality, SynchViews
    ViewRect RightViewRect;       // the region Image Out shows; its Scale is the zoom
    ViewRect LeftViewRect;        // the whole image, while the views are not synchronised
    std::array<std::uint32_t, 256> ViewGrayTable {};
    std::int16_t LeftViewDrawn = 0;
    MemoryBitmap LeftViewBitmap;
    MemoryBitmap RightViewBitmap;
    MemoryBitmap SampleBitmap;    // the simulation's rendering
    bool RightIsSimulation = false;   // the right view is SampleBitmap, not RightViewBitmap
    std::string ScaleCaption;

    PreviewView();
};

class CPreviewPipeline {
public:
    explicit CPreviewPipeline(CEngineState& engine);

    PreviewBuffers Buffers;
    PreviewView View;

    // Reruns the stages from changedStage (1 gray, 2 enhance, 3 screen,
    // 4 threshold, 5 simulation, 6 display only) through the display; a
    // number outside 1..6 runs nothing. BusyFlag is -1 meanwhile.
    void Process(int changedStage, const PreviewSettings& settings);

    void ProcessGray();
    void ProcessSharp(const PreviewSettings& settings);
    void ProcessScreen(const PreviewSettings& settings);
    void ProcessCombo(const PreviewSettings& settings);
    void ProcessEngrave();
    void Engrave3x3Mem();
    void Engrave5x5Mem();
    // The views and the scale caption.
    void Display(const PreviewSettings& settings);

    // Row `row` of MaterialPixels (columns 1..width) into a ring slot as
    // 16-bit red, green, blue, and back into SimPixels.
    void GetRGBline(ShortImage3& ring, std::int32_t slot, std::int32_t row, std::int32_t width) const;
    void StoreRGBline(const ShortImage3& ring, std::int32_t slot, std::int32_t row, std::int32_t width);

    // PreviewHistogram of the region of GrayIn.
    void FillPreviewHistogram();
    // Black and white of Levels at 1 % and 99 % of PreviewHistogram; the
    // mid level stays.
    void PreviewAutoLevels();
    // EqualizeTable from PreviewHistogram.
    void BuildEqualizeTable();

    // "Scale = z" or, unsynchronised, "Scales = left   right", each "#0.0#";
    // the right scale snaps to a whole number within 1 %.
    static std::string ScaleCaption(float rightScale, float leftScale, bool synchronised);

private:
    // The simulation with a k x k kernel (cut to the region's height).
    void EngraveMem(std::int32_t k);
    std::int32_t RegionWidth() const;
    std::int32_t RegionHeight() const;

    CEngineState& m_engine;
};

}  // namespace nv2
