/*
 * Puts engine bitmaps into picture boxes. Both drawing functions convert through ToRowBitmap and
 * blit with the box in pixel scale and keep mode, which they switch off again afterwards. One has
 * the engine draw an image slot first, the other takes a finished bitmap.
 */
#include "PictureDrawing.h"

#include "CForm.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "FormsBusy.h"
#include "FormsScreen.h"

#include <algorithm>
#include <cmath>

CRowBitmap ToRowBitmap(const nv2::MemoryBitmap& bitmap)
{
    if (bitmap.IsEmpty()) return CRowBitmap();
    CRowBitmap out(bitmap.Width, bitmap.Height, bitmap.BitCount, bitmap.ColorTable);
    if (out.IsNull()) return out;
    // The two strides may differ, so the smaller bounds the copy: 676 and 680 copy 676 bytes,
    // staying inside both rows.
    const std::size_t bytes = static_cast<std::size_t>(std::min(bitmap.RowStride, out.RowStride()));
    for (std::int32_t k = 0; k < bitmap.Height; ++k) out.SetScanLine(k, bitmap.ScanLine(k), bytes);
    return out;
}

void BoxPixels(const CPictureBox& box, std::int32_t& width, std::int32_t& height)
{
    const CFitRect r = CForm::TwipsRect(&box);
    const CScreenFacts& screen = FormsScreen();
    // At 15 twips per pixel, 3375 twips give 225 pixels.
    width = static_cast<std::int32_t>(std::nearbyint(r.width / screen.twipsPerPixelX));
    height = static_cast<std::int32_t>(std::nearbyint(r.height / screen.twipsPerPixelY));
}

void DrawSlotInBox(std::int16_t slot, CPictureBox& box, const nv2::ViewRect& destination,
                   const nv2::ViewRect& source, std::int16_t& status, bool visible)
{
    CHourglass wait;
    nv2::MemoryBitmap bitmap;
    nv2::DrawImage(Program().Slots, slot, destination, source, bitmap, status);
    box.SetScaleMode(ScaleMode::Pixels);
    box.SetKeep(true);
    box.Cls();
    // The box is already cleared, so an empty bitmap leaves it blank.
    if (!bitmap.IsEmpty()) box.Blit(ToRowBitmap(bitmap));
    box.update();
    DoEvents();
    box.setVisible(visible);
    box.SetKeep(false);
    box.Cls();
    DoEvents();
}

void BlitBitmapToBox(const nv2::MemoryBitmap& bitmap, CPictureBox& box, std::int32_t clearWidth,
                     std::int32_t clearHeight)
{
    CHourglass wait;
    box.SetScaleMode(ScaleMode::Pixels);
    box.SetKeep(true);
    // A bitmap smaller in either direction would leave a strip of the old picture beside it.
    if (bitmap.Width < clearWidth || bitmap.Height < clearHeight) box.Cls();
    if (!bitmap.IsEmpty()) box.Blit(ToRowBitmap(bitmap));
    box.setVisible(true);
    box.update();
    box.SetKeep(false);
}
