// The burn simulation kernels: every engraved pixel that burns (its byte
// equals the polarity value: 0 positive, 255 reverse) darkens the material
// pixels around it by the burn kernel of the laser model, one engraved row
// at a time.
//
// Material pixels are 16-bit values 0..255, three channels per pixel in the
// order of the burn colour (red, green, blue), a row indexed (channel,
// column) with the channel fastest. Kernel row y (1..size) applies to the
// material row y - 1 - size / 2 rows from the engraved row; K[y - 1] points
// at its weights 1..size (0..128, 128 = unchanged), C[y - 1] at its colour
// terms (channel 1..3, column 1..size, channel fastest), (128 - K) x the
// burn colour. A burned column i (from size / 2 + 1 to count - size / 2)
// updates pixel i + k - 1 - size / 2 of each kernel row y by
//   p = (K_y(k) x p + C_y(k)) \ 128          (colour members)
//   p = (K_y(k) x p) \ 128                   (plain members)
// truncating each update on its own, in the order of the burned columns.
//
// The Mem members address the kernel's material rows as row slots of one
// 3-D buffer (a ring the preview rotates without copying), the Rows members
// as separate rows. Nothing is checked: rows hold count pixels of 0..255,
// weights lie within 0..128 (so every product fits in 16 bits). The marks
// of the burned columns go into a scratch row of the calling thread, grown
// once and kept, so a run of rows allocates nothing.
#pragma once

#include "Nv2Arrays.h"

#include <cstdint>

namespace nv2 {

void BurnColor5x5Mem(const std::uint8_t* engraved, ShortImage3& buffer, const std::int32_t slots[5],
                     const std::int16_t* const K[5], std::int32_t count, std::uint8_t polarity,
                     const std::int16_t* const C[5]);
void BurnColor3x3Mem(const std::uint8_t* engraved, ShortImage3& buffer, const std::int32_t slots[3],
                     const std::int16_t* const K[3], std::int32_t count, std::uint8_t polarity,
                     const std::int16_t* const C[3]);
void Burn5x5Mem(const std::uint8_t* engraved, ShortImage3& buffer, const std::int32_t slots[5],
                const std::int16_t* const K[5], std::int32_t count, std::uint8_t polarity);
void Burn3x3Mem(const std::uint8_t* engraved, ShortImage3& buffer, const std::int32_t slots[3],
                const std::int16_t* const K[3], std::int32_t count, std::uint8_t polarity);

void BurnColor5x5Rows(const std::uint8_t* engraved, std::int16_t* const rows[5], const std::int16_t* const K[5],
                      std::int32_t count, std::uint8_t polarity, const std::int16_t* const C[5]);
void BurnColor3x3Rows(const std::uint8_t* engraved, std::int16_t* const rows[3], const std::int16_t* const K[3],
                      std::int32_t count, std::uint8_t polarity, const std::int16_t* const C[3]);
void Burn5x5Rows(const std::uint8_t* engraved, std::int16_t* const rows[5], const std::int16_t* const K[5],
                 std::int32_t count, std::uint8_t polarity);
void Burn3x3Rows(const std::uint8_t* engraved, std::int16_t* const rows[3], const std::int16_t* const K[3],
                 std::int32_t count, std::uint8_t polarity);

// The same rule for a kernel of any odd size 1..5 (a driver whose kernel
// is cut to a small image); C null for the plain update.
void BurnRows(std::int32_t size, const std::uint8_t* engraved, std::int16_t* const rows[],
              const std::int16_t* const K[], std::int32_t count, std::uint8_t polarity,
              const std::int16_t* const C[]);
// BurnRows for the material pixels firstPixel .. lastPixel (1-based) alone:
// each gets the same updates in the same order, so parts of a row made on
// their own (by several threads at once) give the row BurnRows gives.
void BurnRowsPart(std::int32_t size, const std::uint8_t* engraved, std::int16_t* const rows[],
                  const std::int16_t* const K[], std::int32_t count, std::uint8_t polarity,
                  const std::int16_t* const C[], std::int32_t firstPixel, std::int32_t lastPixel);

}  // namespace nv2
