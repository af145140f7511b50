// Row operations of the version-2 engine: mirroring, one-bit packing,
// conversions between the byte colour rows of 24-bit files (blue, green,
// red) and the 16-bit colour rows of the simulation (red, green, blue),
// colour tables, masked writes, and resampling (a weighted sum of two rows
// vertically; linear interpolation or the nearest pixel below along a row).
//
// Rows and images follow Nv2Arrays.h: a row is passed as a pointer to its
// element 1, positions and start indexes are 1-based. The functions allocate
// nothing and check nothing: counts, positions and buffer sizes are the
// caller's (debug builds assert on image rows). Resampling positions and
// steps, and the blend weights, are 32-bit floats; values are rounded to
// bytes halves to even.
#pragma once

#include "Nv2Arrays.h"

#include <cstdint>

namespace nv2 {

// --- mirror and bit packing ------------------------------------------------
// Reverses elements 1..n in place (nothing for n < 2).
void MirrorRow(std::uint8_t* row, std::int32_t n);
void MirrorRow2D(ByteImage& image, std::int32_t row, std::int32_t n);
// One bit per pixel, most significant bit first: a bit is 1 where the pixel
// differs from the polarity value (0 positive, 255 reverse polarity). The
// low bits of a partial last byte are 0; bytes after it are not touched.
void PackBitsRow(std::uint8_t* packed, const std::uint8_t* row, std::int32_t width, std::uint8_t polarity);
// Byte i (1..n) = bit 7 - ((i - 1) mod 8) of packed byte (i - 1) / 8 + 1: 0 or 1.
void UnpackBitsRow(const std::uint8_t* packed, std::uint8_t* row, std::int32_t n);

// --- channel conversions and tables (pixels 1..n) --------------------------
// 16-bit red, green, blue -> bytes blue, green, red (the low byte of each).
void IntRgbToBgrRow(const std::int16_t* in, std::uint8_t* out, std::int32_t n);
// Columns 1..n of row inRow -> columns start..start + n - 1 of row outRow.
void IntRgbToBgrRow3D(const ShortImage3& in, std::int32_t inRow, ByteImage3& out, std::int32_t outRow,
                      std::int32_t start, std::int32_t n);
// Bytes blue, green, red -> 16-bit red, green, blue.
void BgrToIntRgbRow(std::int16_t* out, const std::uint8_t* in, std::int32_t n);
// Columns start..start + n - 1 of row inRow -> columns 1..n of row outRow.
void BgrToIntRgbRow3D(ShortImage3& out, std::int32_t outRow, const ByteImage3& in, std::int32_t inRow,
                      std::int32_t start, std::int32_t n);
// As BgrToIntRgbRow, each byte first replaced by table(its channel, byte + 1).
void BgrToIntRgbRowLUT(std::int16_t* out, const std::uint8_t* in, const ColorTable& table, std::int32_t n);
// out(c, i) = table(c, in(c, i) + 1); out may be in.
void ApplyColorLUTRow(std::uint8_t* out, const std::uint8_t* in, const ColorTable& table, std::int32_t n);
void ApplyColorLUT(ByteImage3& out, const ByteImage3& in, const ColorTable& table, std::int32_t width,
                   std::int32_t height);
// out(c, i) = table(c, in(i) + 1).
void ExpandPaletteRow(std::uint8_t* out, const std::uint8_t* in, const ColorTable& table, std::int32_t n);
// out(i) = in(1, i), the first channel of each pixel.
void ExtractChannelRow(const std::uint8_t* in, std::uint8_t* out, std::int32_t n);
// image(i, row) = in(start + i - 1) for i = 1..n.
void CopyRowInto2D(ShortImage& image, std::int32_t row, const std::uint8_t* in, std::int32_t start, std::int32_t n);

// --- masked writes -----------------------------------------------------------
// Direction 0: for m = start .. start + n - 1, target(t) = value where
// mask(m) is 0, t advancing from targetPos for every m. Direction 1: the
// same with m running down from start + n - 1 (the mask read mirrored).
// Other directions: nothing.
void MergeMaskRow(std::uint8_t* target, const std::uint8_t* mask, std::int32_t start, std::int32_t targetPos,
                  std::int32_t n, std::uint8_t value, std::int32_t direction);
// For k = 0..n - 1: where mask(start + k) is 0, pixel targetPixel + k of the
// byte colour row gets the three colour bytes.
void MergeMaskColorRow(std::uint8_t* row, const std::uint8_t* mask, std::int32_t start, std::int32_t targetPixel,
                       std::int32_t n, const std::uint8_t colour[3]);

// --- vertical blends: v = w1 x first + w2 x second ---------------------------
// Rows 1 and 2 of a two-row buffer -> row outRow (n pixels, 3 channels).
void BlendRowPairRGB(ByteImage3& out, std::int32_t outRow, std::int32_t n, const ByteImage3& pair, float w1,
                     float w2);
// Rows r1 and r2 -> a byte colour row.
void BlendRowsRGB(std::uint8_t* out, std::int32_t n, const ByteImage3& in, std::int32_t r1, std::int32_t r2, float w1,
                  float w2);
void BlendRowsGray(std::uint8_t* out, std::int32_t n, const ByteImage& in, std::int32_t r1, std::int32_t r2, float w1,
                   float w2);
void BlendRowPairGray(ByteImage& out, std::int32_t outRow, std::int32_t n, const ByteImage& pair, float w1, float w2);

// --- linear stretch along a row: positions start, start + step, ... ----------
// The caller keeps Fix(position) + 1 within the source (a position whose
// fraction is 0 reads only its own pixel).
void StretchRowGray(ByteImage& out, std::int32_t outRow, std::int32_t n, const std::uint8_t* in, float start,
                    float step);
// Always starts at source column 1.
void StretchRowGray2D(ByteImage& out, std::int32_t outRow, std::int32_t n, const ByteImage& in, std::int32_t inRow,
                      float step);
void StretchRowRGB(ByteImage3& out, std::int32_t outRow, std::int32_t n, const std::uint8_t* in, float start,
                   float step);
void StretchRowRGB3D(ByteImage3& out, std::int32_t outRow, std::int32_t n, const ByteImage3& in, std::int32_t inRow,
                     float start, float step);

// --- nearest sampling: out(i) = source(Fix(position)) ------------------------
void SampleRowGray(std::uint8_t* out, std::int32_t n, const std::uint8_t* in, float start, float step);
void SampleRowGray2D(std::uint8_t* out, std::int32_t n, const ByteImage& in, std::int32_t inRow, float start,
                     float step);
// Whole three-byte pixels.
void SampleRowRGB(std::uint8_t* out, std::int32_t n, const std::uint8_t* in, float start, float step);
void SampleRowRGB3D(std::uint8_t* out, std::int32_t n, const ByteImage3& in, std::int32_t inRow, float start,
                    float step);

}  // namespace nv2
