// The generated background pictures of the shaded buttons: a 256-entry
// palette that runs from the button shadow over the face to the highlight,
// and 8-bit pixels by effect with noise from the C run-time generator.
//
// Effects (rows r count from the bottom row, 0 = bottom; columns x from the
// left; P is the granularity as a byte, R = 255 - 2P; all arithmetic is
// integer, truncating toward zero, and pixels wrap modulo 256):
//   1 diagonal shade       2 shade along the rows     3 shade along the columns
//   4 cubic ramp over rows 5 cubic ramp over columns  6 both cubic ramps, limited
//   7 cubic rows with a curved bevel on both sides    8 200 random strokes on a
//   diagonal shade; any other effect: plain noise around 128.
// The noise of a pixel is rand() / (32767 / (P > 0 ? 2P : 1)) - P.
#pragma once

#include "NvColors.h"

#include <cstdint>

class CCrtRand;
class CPackedDib;

// The noise for one draw of the generator.
int NvShadeNoise(int randValue, int granularity);

// Fills w x h pixels of an 8-bit picture (rows bottom-up, stride bytes
// apart) with the effect, drawing noise from rand in row order from the
// bottom row, left to right. False, and nothing written, when w or h is
// below 2 (a hidden or one-pixel button has no picture to shade).
bool NvShadePixels(std::uint8_t* bits, std::int64_t stride, int w, int h, int effect, int granularity,
                   CCrtRand& rand);
// The same over an 8-bit packed picture; false for other depths.
bool NvShadePixels(CPackedDib& dib, int effect, int granularity, CCrtRand& rand);

// The palette of an 8-bit picture: entry i (0..128) is
// (shadow x (128 - i) + face x i) / 128 per channel, then entry 127 + j
// (j = 1..128) is (face x (128 - j) + highlight x j) / 128, so entry 128
// belongs to the second run.
void NvShadePalette(CPackedDib& dib, NvColorRef shadow, NvColorRef face, NvColorRef highlight);
