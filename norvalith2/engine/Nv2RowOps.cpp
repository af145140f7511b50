#include "Nv2RowOps.h"

#include "Nv2Numbers.h"

#include <utility>

namespace nv2 {

void MirrorRow(std::uint8_t* row, std::int32_t n)
{
    if (n < 2) return;
    for (std::int32_t i = 0, j = n - 1; i < j; ++i, --j) std::swap(row[i], row[j]);
}

void MirrorRow2D(ByteImage& image, std::int32_t row, std::int32_t n) { MirrorRow(image.Row(row), n); }

void PackBitsRow(std::uint8_t* packed, const std::uint8_t* row, std::int32_t width, std::uint8_t polarity)
{
    const std::int32_t full = width / 8;
    const std::int32_t rest = width - 8 * full;
    const std::uint8_t* in = row;
    for (std::int32_t j = 0; j < full; ++j) {
        unsigned byte = 0;
        for (int b = 7; b >= 0; --b, ++in)
            if (*in != polarity) byte |= 1u << b;
        packed[j] = static_cast<std::uint8_t>(byte);
    }
    if (rest > 0) {
        unsigned byte = 0;
        for (int b = 7; b > 7 - rest; --b, ++in)
            if (*in != polarity) byte |= 1u << b;
        packed[full] = static_cast<std::uint8_t>(byte);
    }
}

void UnpackBitsRow(const std::uint8_t* packed, std::uint8_t* row, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) row[i] = (packed[i >> 3] >> (7 - (i & 7))) & 1;
}

void IntRgbToBgrRow(const std::int16_t* in, std::uint8_t* out, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i, in += 3, out += 3) {
        out[0] = static_cast<std::uint8_t>(in[2]);
        out[1] = static_cast<std::uint8_t>(in[1]);
        out[2] = static_cast<std::uint8_t>(in[0]);
    }
}

void IntRgbToBgrRow3D(const ShortImage3& in, std::int32_t inRow, ByteImage3& out, std::int32_t outRow,
                      std::int32_t start, std::int32_t n)
{
    IntRgbToBgrRow(in.Row(inRow), out.Row(outRow) + static_cast<std::size_t>(start - 1) * 3, n);
}

void BgrToIntRgbRow(std::int16_t* out, const std::uint8_t* in, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
}

void BgrToIntRgbRow3D(ShortImage3& out, std::int32_t outRow, const ByteImage3& in, std::int32_t inRow,
                      std::int32_t start, std::int32_t n)
{
    BgrToIntRgbRow(out.Row(outRow), in.Row(inRow) + static_cast<std::size_t>(start - 1) * 3, n);
}

void BgrToIntRgbRowLUT(std::int16_t* out, const std::uint8_t* in, const ColorTable& table, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i, in += 3, out += 3) {
        out[0] = table.At(3, in[2]);
        out[1] = table.At(2, in[1]);
        out[2] = table.At(1, in[0]);
    }
}

void ApplyColorLUTRow(std::uint8_t* out, const std::uint8_t* in, const ColorTable& table, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i, in += 3, out += 3) {
        out[0] = table.At(1, in[0]);
        out[1] = table.At(2, in[1]);
        out[2] = table.At(3, in[2]);
    }
}

void ApplyColorLUT(ByteImage3& out, const ByteImage3& in, const ColorTable& table, std::int32_t width,
                   std::int32_t height)
{
    for (std::int32_t r = 1; r <= height; ++r) ApplyColorLUTRow(out.Row(r), in.Row(r), table, width);
}

void ExpandPaletteRow(std::uint8_t* out, const std::uint8_t* in, const ColorTable& table, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i, out += 3) {
        const std::uint8_t* e = table.entry[in[i]];
        out[0] = e[0];
        out[1] = e[1];
        out[2] = e[2];
    }
}

void ExtractChannelRow(const std::uint8_t* in, std::uint8_t* out, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) out[i] = in[3 * static_cast<std::size_t>(i)];
}

void CopyRowInto2D(ShortImage& image, std::int32_t row, const std::uint8_t* in, std::int32_t start, std::int32_t n)
{
    std::int16_t* out = image.Row(row);
    in += start - 1;
    for (std::int32_t i = 0; i < n; ++i) out[i] = in[i];
}

void MergeMaskRow(std::uint8_t* target, const std::uint8_t* mask, std::int32_t start, std::int32_t targetPos,
                  std::int32_t n, std::uint8_t value, std::int32_t direction)
{
    std::uint8_t* t = target + (targetPos - 1);
    if (direction == 0) {
        for (std::int32_t m = start; m <= start + n - 1; ++m, ++t)
            if (mask[m - 1] == 0) *t = value;
    } else if (direction == 1) {
        for (std::int32_t m = start + n - 1; m >= start; --m, ++t)
            if (mask[m - 1] == 0) *t = value;
    }
}

void MergeMaskColorRow(std::uint8_t* row, const std::uint8_t* mask, std::int32_t start, std::int32_t targetPixel,
                       std::int32_t n, const std::uint8_t colour[3])
{
    std::uint8_t* p = row + static_cast<std::size_t>(targetPixel - 1) * 3;
    for (std::int32_t k = 0; k < n; ++k, p += 3)
        if (mask[start - 1 + k] == 0) {
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
        }
}

// --- vertical blends ----------------------------------------------------------

namespace {

// v = w1 x a + w2 x b, kept as a 32-bit float, clamped and rounded.
inline std::uint8_t BlendValue(std::uint8_t a, std::uint8_t b, float w1, float w2)
{
    const float v = F32(static_cast<double>(w1) * a + static_cast<double>(w2) * b);
    return ClampRoundByte(v);
}

void BlendValues(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t count, float w1,
                 float w2)
{
    for (std::size_t i = 0; i < count; ++i) out[i] = BlendValue(a[i], b[i], w1, w2);
}

}  // namespace

void BlendRowPairRGB(ByteImage3& out, std::int32_t outRow, std::int32_t n, const ByteImage3& pair, float w1,
                     float w2)
{
    BlendValues(out.Row(outRow), pair.Row(1), pair.Row(2), 3 * static_cast<std::size_t>(n), w1, w2);
}

void BlendRowsRGB(std::uint8_t* out, std::int32_t n, const ByteImage3& in, std::int32_t r1, std::int32_t r2, float w1,
                  float w2)
{
    BlendValues(out, in.Row(r1), in.Row(r2), 3 * static_cast<std::size_t>(n), w1, w2);
}

void BlendRowsGray(std::uint8_t* out, std::int32_t n, const ByteImage& in, std::int32_t r1, std::int32_t r2, float w1,
                   float w2)
{
    BlendValues(out, in.Row(r1), in.Row(r2), static_cast<std::size_t>(n), w1, w2);
}

void BlendRowPairGray(ByteImage& out, std::int32_t outRow, std::int32_t n, const ByteImage& pair, float w1, float w2)
{
    BlendValues(out.Row(outRow), pair.Row(1), pair.Row(2), static_cast<std::size_t>(n), w1, w2);
}

// --- linear stretch -------------------------------------------------------------

namespace {

// Channels values a pixel; in points at element 1 of the source row.
template <int Channels>
void Stretch(std::uint8_t* out, std::int32_t n, const std::uint8_t* in, float start, float step)
{
    float x = start;
    for (std::int32_t i = 0; i < n; ++i, out += Channels) {
        const double p = FixD(x);
        const float f = F32((p + 1.0) - x);
        const double g = 1.0 - static_cast<double>(f);
        const std::uint8_t* left = in + (static_cast<std::int64_t>(p) - 1) * Channels;
        for (int c = 0; c < Channels; ++c) {
            // A weight of 0 on the right-hand pixel adds exactly 0: that
            // pixel is not read, so a position on the last pixel stays inside.
            const double right = g != 0.0 ? left[Channels + c] * g : 0.0;
            out[c] = ClampRoundByte(F32(right + left[c] * static_cast<double>(f)));
        }
        x = F32(static_cast<double>(x) + step);
    }
}

template <int Channels>
void Sample(std::uint8_t* out, std::int32_t n, const std::uint8_t* in, float start, float step)
{
    float x = start;
    for (std::int32_t i = 0; i < n; ++i, out += Channels) {
        const std::uint8_t* p = in + (static_cast<std::int64_t>(Fix(x)) - 1) * Channels;
        for (int c = 0; c < Channels; ++c) out[c] = p[c];
        x = F32(static_cast<double>(x) + step);
    }
}

}  // namespace

void StretchRowGray(ByteImage& out, std::int32_t outRow, std::int32_t n, const std::uint8_t* in, float start,
                    float step)
{
    Stretch<1>(out.Row(outRow), n, in, start, step);
}

void StretchRowGray2D(ByteImage& out, std::int32_t outRow, std::int32_t n, const ByteImage& in, std::int32_t inRow,
                      float step)
{
    Stretch<1>(out.Row(outRow), n, in.Row(inRow), 1.0f, step);
}

void StretchRowRGB(ByteImage3& out, std::int32_t outRow, std::int32_t n, const std::uint8_t* in, float start,
                   float step)
{
    Stretch<3>(out.Row(outRow), n, in, start, step);
}

void StretchRowRGB3D(ByteImage3& out, std::int32_t outRow, std::int32_t n, const ByteImage3& in, std::int32_t inRow,
                     float start, float step)
{
    Stretch<3>(out.Row(outRow), n, in.Row(inRow), start, step);
}

void SampleRowGray(std::uint8_t* out, std::int32_t n, const std::uint8_t* in, float start, float step)
{
    Sample<1>(out, n, in, start, step);
}

void SampleRowGray2D(std::uint8_t* out, std::int32_t n, const ByteImage& in, std::int32_t inRow, float start,
                     float step)
{
    Sample<1>(out, n, in.Row(inRow), start, step);
}

void SampleRowRGB(std::uint8_t* out, std::int32_t n, const std::uint8_t* in, float start, float step)
{
    Sample<3>(out, n, in, start, step);
}

void SampleRowRGB3D(std::uint8_t* out, std::int32_t n, const ByteImage3& in, std::int32_t inRow, float start,
                    float step)
{
    Sample<3>(out, n, in.Row(inRow), start, step);
}

}  // namespace nv2
