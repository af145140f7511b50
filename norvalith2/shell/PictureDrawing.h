// Drawing the engine's bitmaps into picture boxes: an image slot fitted
// into a box (the input image, the material picture) and the rendered
// 225 x 225 material sample. The engine builds the bitmap scan line by
// scan line (Nv2Display.h); here it is handed to the box in one copy.
#pragma once

#include "CRowBitmap.h"
#include "Nv2Display.h"

#include <cstdint>

class CPictureBox;

// The bitmap as a row bitmap of the same depth, rows and colour table.
CRowBitmap ToRowBitmap(const nv2::MemoryBitmap& bitmap);

// A box's inner size in screen pixels from its size in twips.
void BoxPixels(const CPictureBox& box, std::int32_t& width, std::int32_t& height);

// Draws the source rectangle of the slot into the box at the destination's
// size (the box in pixel scale, keeping its drawing, cleared first), then
// shows or hides the box as visible says. status: the row reads' status,
// 2 when nothing could be drawn.
void DrawSlotInBox(std::int16_t slot, CPictureBox& box, const nv2::ViewRect& destination,
                   const nv2::ViewRect& source, std::int16_t& status, bool visible = true);

// Copies a rendered bitmap into the box's top-left corner as its kept
// picture; the box is cleared first when the bitmap does not cover
// clearWidth x clearHeight pixels.
void BlitBitmapToBox(const nv2::MemoryBitmap& bitmap, CPictureBox& box, std::int32_t clearWidth,
                     std::int32_t clearHeight);
