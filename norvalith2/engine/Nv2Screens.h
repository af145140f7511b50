// Halftoning primitives of the version-2 engine: the 100 x 100 cell of the
// five pattern screens, the sampler that reads it along a rotated lattice,
// error diffusion (Floyd-Steinberg weights 7, 3, 5, 1 in sixteenths, separate
// gains for positive and negative errors, a fixed or noise-modulated
// threshold), the blend of an image row with a screen row, the threshold and
// the tiling of a screen picture across a row.
//
// Each comes as a row function over byte rows (the full-resolution pass) and
// a plane function writing one row of a 2-D image (the preview). Pixel
// values are bytes, 0 black to 255 white; diffused and thresholded outputs
// are 0 or 255. Columns run 1..count (rows are passed as pointers to element
// 1, see Nv2Arrays.h). Nothing allocates; sizes are the caller's.
#pragma once

#include "Nv2Arrays.h"

#include <cstdint>
#include <vector>

namespace nv2 {

constexpr int kCellSize = 100;

// The screen cell: grey levels indexed (x, y), x and y 0..99, x fastest.
struct ScreenCell {
    std::uint8_t value[kCellSize * kCellSize] = {};
    std::uint8_t& At(int x, int y) { return value[y * kCellSize + x]; }
    std::uint8_t At(int x, int y) const { return value[y * kCellSize + x]; }
};

// Pattern types 1..5.
enum : std::int16_t { kCircularDots = 1, kStraightLines = 2, kCrossHatch = 3, kWavyLines = 4, kCircles = 5 };
// "Circular Dots", "Straight Lines", "Cross Hatch", "Wavy Lines", "Circles".
extern const char* const PatternNames[5];

// patternParams[0..5] = pattern type, black width, grey width, angle in
// degrees (-90..90) and two unused values. Sets the angle in radians and
// fills the cell (other types leave it unchanged). A black and grey width
// of 0 make a black width of 1; a grey width not above the black width
// means no grey ramp.
void BuildScreenCell(const std::int16_t patternParams[6], ScreenCell& cell, double& patternAngle);
void MakeDotCell(ScreenCell& cell, std::int32_t black, std::int32_t gray);
void MakeLinesCell(ScreenCell& cell, std::int32_t black, std::int32_t gray);
void MakeCrossHatchCell(ScreenCell& cell, std::int32_t black, std::int32_t gray);
void MakeCirclesCell(ScreenCell& cell, std::int32_t black, std::int32_t gray);
// wave: the centre row of the wave at each column (0..99).
void MakeWavyCell(ScreenCell& cell, std::int32_t black, std::int32_t gray, const std::int16_t wave[100]);
// The wave of the Wavy Lines cell: Round(50 - sin(i x 360 / 99 degrees) x 25).
void BuildWaveTable(std::int16_t wave[100]);

// out(i) = cell(Fix(frac(x) x 100), Fix(frac(y) x 100)) for i = 1..count,
// then x += dx, y += dy as 32-bit floats; x and y are left advanced. The
// lattice lies at coordinates 0 and above (any size).
void SampleScreenRow(std::uint8_t* out, const ScreenCell& cell, float& x, float dx, float& y, float dy,
                     std::int32_t count);
void SampleScreen2D(ByteImage& out, std::int32_t row, const ScreenCell& cell, float& x, float dx, float& y, float dy,
                    std::int32_t count);

// One diffused row. err is the error ring: row curSlot holds the row being
// diffused, row nextSlot the following image row (levels 0..255). Columns 1
// and count are only thresholded; a column is set (255) when its level is
// above its threshold. The noise variants use T(i) = Round(noise(i) x wn /
// 128 + wb) (wn, wb: noise and base weight out of 128).
void DiffuseErrorRow(std::uint8_t* out, std::int32_t count, std::int16_t threshold, ShortImage& err,
                     std::int32_t curSlot, std::int32_t nextSlot, float gainPositive, float gainNegative);
void DiffuseError2D(ByteImage& out, std::int32_t row, std::int32_t count, std::int16_t threshold, ShortImage& err,
                    std::int32_t curSlot, std::int32_t nextSlot, float gainPositive, float gainNegative);
void DiffuseScreenRow(std::uint8_t* out, std::int32_t count, ShortImage& err, std::int32_t curSlot,
                      std::int32_t nextSlot, const std::uint8_t* noise, std::int16_t wn, std::int16_t wb,
                      float gainPositive, float gainNegative);
// The noise is read at (i, row) of the noise plane.
// Two rows at once, exactly as the row functions one after the other: row
// curSlot diffused with its errors into midSlot, then row midSlot with its
// errors into nextSlot. The second row runs two columns behind the first,
// so the two rows' chains of lookups overlap.
void DiffuseErrorRowPair(std::uint8_t* outA, std::uint8_t* outB, std::int32_t count, std::int16_t threshold,
                         ShortImage& err, std::int32_t curSlot, std::int32_t midSlot, std::int32_t nextSlot,
                         float gainPositive, float gainNegative);
void DiffuseScreenRowPair(std::uint8_t* outA, std::uint8_t* outB, std::int32_t count, ShortImage& err,
                          std::int32_t curSlot, std::int32_t midSlot, std::int32_t nextSlot,
                          const std::uint8_t* noiseA, const std::uint8_t* noiseB, std::int16_t wn, std::int16_t wb,
                          float gainPositive, float gainNegative);
// The diffusion of an image fed row by row in order, two rows at a time
// where the caller has them (the row pair functions): the same dots as the
// row functions row after row. noise: the pattern tiled over the rows for
// the noise threshold, or null for the plain threshold 127.
class CDiffusionRows {
public:
    CDiffusionRows(std::int32_t width, const ByteImage* noise, std::int16_t wn, std::int16_t wb, float gainPositive,
                   float gainNegative);
    // Image row 1.
    void First(const std::uint8_t* row);
    // Image row i (from 2 on) comes in, and row i + 1 with it unless
    // next is null: the screen's row i - 1 is made into out, and row i
    // into outNext.
    void Rows(std::int32_t i, const std::uint8_t* row, const std::uint8_t* next, std::uint8_t* out,
              std::uint8_t* outNext);
    // The last row keeps the error it received: thresholded at 127.
    void Last(std::uint8_t* out) const;

private:
    std::int32_t m_nWidth;
    const ByteImage* m_pNoise;
    std::int16_t m_nNoiseWeight, m_nBaseWeight;
    float m_fGainPositive, m_fGainNegative;
    ShortImage m_errors;
    std::vector<std::uint8_t> m_noise, m_noiseNext;
    std::int32_t m_nCur = 1, m_nMid = 2, m_nNext = 3;
};
void DiffuseScreen2D(ByteImage& out, std::int32_t row, std::int32_t count, ShortImage& err, std::int32_t curSlot,
                     std::int32_t nextSlot, const ByteImage& noise, std::int16_t wn, std::int16_t wb,
                     float gainPositive, float gainNegative);

// The rotated lattice a pattern screen is sampled along over a W x H image
// (in single precision): `periods` screen periods per image pixel, the
// cell turned by `angle` radians (`degrees` the same in whole degrees, for
// the exact quarter turns). Row r starts at (C u + S v, -S u + C v) and
// steps (dx, dy) along the row; v grows by one step per row. The start is
// chosen so that every sampled coordinate is at least 1.
struct PatternLattice {
    float step = 0.0f, S = 0.0f, C = 1.0f, dx = 0.0f, dy = 0.0f, u = 1.0f, v = 1.0f;

    PatternLattice(float periods, double angle, std::int16_t degrees, std::int32_t width, std::int32_t height);
    // Row 1's pattern, then each next row's.
    void SampleRow(std::uint8_t* out, const ScreenCell& cell, std::int32_t count);
};

// v = (a(i) x wa + b(i) x wb) \ 128 (truncated). Mode 0: out = v (held within
// 0..255); mode 1: 255 where v > threshold, else 0; other modes: nothing.
void BlendScreenRow(std::uint8_t* out, std::int32_t count, const std::uint8_t* a, std::int16_t wa,
                    const std::uint8_t* b, std::int16_t wb, std::int16_t mode, std::int16_t threshold);
void BlendScreen2D(ByteImage& out, std::int32_t row, std::int32_t count, const ByteImage& a, std::int16_t wa,
                   const ByteImage& b, std::int16_t wb, std::int16_t mode, std::int16_t threshold);
// Mode 0 copies, mode 1 thresholds (255 where in > threshold), others nothing.
void ThresholdRow(std::uint8_t* out, std::int32_t count, const std::uint8_t* in, std::int16_t mode,
                  std::int16_t threshold);
// out(1..width) from row ((imageRow - 1) mod height) + 1 of the pattern,
// repeated across the width; status 0.
void TilePatternRow(std::int32_t imageRow, const ByteImage& pattern, std::uint8_t* out, std::int32_t width,
                    std::int16_t& status);

// --- the drivers' values ------------------------------------------------------
// Gains of an error-diffusion density (-100..100): d = density / 100;
// 1 + 5|d| for errors of d's sign (positive for d = 0), 1 - 0.2|d| for the others.
void DiffusionGains(std::int16_t edDensity, float& gainPositive, float& gainNegative);
// NoiseGain (0..100) x 0.01 as a 32-bit float.
float NoiseGainFactorOf(std::int16_t noiseGain);
// The noise threshold is used from a factor of 0.01 up (single precision,
// so a noise gain of 1 % is on).
bool NoiseThresholdOn(float noiseGainFactor);
// wn = Round(g x 128), wb = Round((1 - g) x 128).
void NoiseWeights(float noiseGainFactor, std::int16_t& wn, std::int16_t& wb);
// Round(percent x 0.01 x 128); the image weight is 128 minus it.
std::int16_t ScreenWeightOf(std::int16_t screenPercent);

}  // namespace nv2
