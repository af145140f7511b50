/*
 * Turns a stored or synthesised bitmap into two forms: a small fitted copy and texture rows that
 * repeat without end. LoadMaterialPicture finds or builds the file, opens it and hands the slot to
 * TakePicture, which resamples it into MaterialPixels and keeps it open. The texture readers do
 * not use that copy; they go back to the open file through DecodedRow, one row at a time, and tile
 * the result. Both forms may pass through ColorLUT under separate switches: the parameters'
 * ColorAdjusted for the copy, ColorAdjustedFlag for the rows. The row buffers are members reused
 * between calls, so calls on one object must not overlap.
 */
#include "CMaterialPicture.h"

#include "CProgramFolders.h"
#include "Nv2Numbers.h"
#include "Nv2RowOps.h"
#include "NvRand.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace nv2 {

namespace {

constexpr const char* kPictureTitle = "Material Picture Not Available";

std::uint32_t ClockSeed()
{
    // The cast keeps the low 32 bits of the clock count, the part that changes between one load
    // and the next.
    return static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// Byte (column, row) of a screen pattern; 0 outside a pattern that is
// smaller than it should be (or missing).
std::uint8_t PatternByte(const ByteImage& pattern, std::int32_t column, std::int32_t row)
{
    if (column < 1 || row < 1 || column > pattern.Width() || row > pattern.Height()) return 0;
    return pattern.At(column, row);
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CMaterialPicture::CMaterialPicture(CImageSlotStore& store) : m_store(store)
{
    MaterialPixels.Resize(ViewWidth, ViewHeight);
    // Starts as the identity table, so rows read through it before any adjustment keep their
    // colours.
    for (int v = 0; v < 256; ++v)
        for (int c = 1; c <= 3; ++c) ColorLUT.At(c, v) = static_cast<std::uint8_t>(v);
}

void CMaterialPicture::ClosePicture()
{
    m_store.CloseImage(SampleSlot);
    // SampleSlot 0 is what switches the texture readers to a single white pixel. SampleWidth and
    // SampleHeight keep their old values here, so use TextureWidth and TextureHeight after a
    // close.
    SampleSlot = 0;
    SampleFileNumber = 0;
}

bool CMaterialPicture::LoadMaterialPicture(const MaterialRecord& material, const ParameterRecord& params,
                                           const ByteImage& noise, const ByteImage& squiggle,
                                           const MessageSink& messages)
{
    // Everything about the previous picture is cleared before the new one is looked for, so a
    // failure on the way leaves no sizes or palette of the old material behind.
    ClosePicture();
    MaterialPixels.Resize(ViewWidth, ViewHeight);
    RegionWidth = RegionHeight = 0;
    SampleWidth = SampleHeight = SampleBitCount = 0;
    SampleDpi = 0.0f;
    SamplePalette.fill(0);
    SampleRect = ViewRect();

    std::string path, name;
    if (material.SynthSample != 0) {
        // Set beforehand because a failed synthesis empties path, and the warning still has to
        // name a file.
        name = "TMPMAT__.TMP";
        if (!SynthesizeMaterial(material, noise, squiggle, path)) path.clear();
    } else {
        path = m_store.Folders().MaterialPictureFile(params.MaterialCode.Trimmed());
    }

    bool usable = false;
    if (!path.empty()) {
        std::int16_t slot = 0, status = kImageDone;
        // status goes unread because TakePicture judges the slot itself, by its number, its file
        // number and its row stride.
        m_store.OpenImage(slot, path, kOpenExisting, status);
        usable = TakePicture(slot, params);
    }
    if (!usable) {
        if (!path.empty()) name = FileNameOf(path);
        if (name.empty()) name = params.MaterialCode.Trimmed() + ".BMP";
        Tell(messages,
             "The picture of this material (" + name +
                 ") cannot be read.  The material sample stays empty and the engraving is simulated on a plain "
                 "white material.",
             kPictureTitle);
    }
    return usable;
}

bool CMaterialPicture::TakePicture(std::int16_t slot, const ParameterRecord& params)
{
    // Taking the current sample slot a second time must not close it, hence the test.
    if (slot != SampleSlot) ClosePicture();
    MaterialPixels.Resize(ViewWidth, ViewHeight);
    // The range test comes first, so Slot is not asked for an index outside 1..kImageSlotCount.
    const bool open = slot >= 1 && slot <= kImageSlotCount && m_store.Slot(slot).FileNumber != 0;
    bool usable = open && m_store.Slot(slot).RowStride > 0;
    if (usable) {
        SampleSlot = slot;
        const ImageSlot& s = m_store.Slot(SampleSlot);
        SampleWidth = s.Width;
        SampleHeight = s.Height;
        SampleBitCount = s.BitCount;
        SampleFileNumber = s.FileNumber;
        SampleDpi = static_cast<float>(DpiFromPelsPerMeter(s.PelsPerMeterX));
        SamplePalette = s.Palette;

        // The smaller ratio keeps the whole picture inside the box with its proportions. A 900 x
        // 600 picture in a 225 x 225 box gives 0.25 and 0.375, so scale is 0.25 and the region 225
        // x 150.
        float scale = F32(static_cast<double>(ViewWidth) / SampleWidth);
        const float byHeight = F32(static_cast<double>(ViewHeight) / SampleHeight);
        if (byHeight < scale) scale = byHeight;
        SampleRect = ViewRect {1, 1, SampleWidth, SampleHeight, scale};
        RegionWidth = Round(static_cast<double>(scale) * SampleWidth);
        RegionHeight = Round(static_cast<double>(scale) * SampleHeight);
        // SampleSlot is already set, so if resampling fails the ClosePicture below closes this
        // slot too.
        usable = ResampleToRGB(m_store, SampleFileNumber, SampleRect, MaterialPixels, RegionWidth, RegionHeight);
    } else if (open) {
        // This slot may not be SampleSlot, in which case ClosePicture below would leave it open.
        m_store.CloseImage(slot);
    }
    if (!usable) {
        // The sample stays empty and texture rows are plain: nothing reads
        // through a slot that is not this picture's.
        ClosePicture();
        MaterialPixels.Resize(ViewWidth, ViewHeight);
        SampleWidth = SampleHeight = SampleBitCount = 0;
        SampleDpi = 0.0f;
        RegionWidth = RegionHeight = 0;
        SamplePalette.fill(0);
        SampleRect = ViewRect();
        return false;
    }
    // The adjustment reads SimPixels and writes MaterialPixels, so the unadjusted sample is copied
    // across first and the copy dropped afterwards.
    if (params.ColorAdjusted == -1) {
        SimPixels = MaterialPixels;
        AdjustMaterialColor(params);
        SimPixels = ByteImage3();
    }
    return true;
}

bool CMaterialPicture::SynthesizeMaterial(const MaterialRecord& material, const ByteImage& noise,
                                          const ByteImage& squiggle, std::string& path)
{
    // SampleSlot is borrowed for writing below, so a picture still open has to go first; it may
    // even be the same temporary file.
    ClosePicture();
    CCrtRand random(SynthesisSeed ? SynthesisSeed() : ClockSeed());
    path = m_store.TempPath("TMPMAT__.TMP");
    std::int16_t status = kImageDone;
    // Creating empties a file left by an earlier synthesis.
    m_store.OpenImage(SampleSlot, path, kOpenCreate, status);
    if (status != kImageDone || SampleSlot == 0) {
        SampleSlot = 0;
        path.clear();
        return false;
    }

    // Three random pattern rows, 1..256: blue from the noise, green from the
    // squiggle, red from the noise again.
    std::int32_t rows[3];
    // With draws from 0 to 32767 the fraction stays below 1: 0 gives row 1, and 32767 gives
    // 256.99, cut to 256.
    for (std::int32_t& r : rows) r = Int(random.Next() / 32768.0 * 256.0 + 1.0);
    const ByteImage* patterns[3] = {&noise, &squiggle, &noise};
    std::array<std::uint8_t, 256> channel[3];
    for (int k = 0; k < 3; ++k) {
        const int base = Round(material.ColorModel(k + 1));
        const double spread = material.ColorModel(k + 4);
        // Spreads pattern bytes 0..255 over base - spread to base + spread. With base 120 and
        // spread 30, byte 0 gives 90 and byte 255 gives 150; anything outside a byte is clamped.
        const float factor = F32(2.0 * spread / 255.0);
        for (int i = 1; i <= 256; ++i) {
            const std::uint8_t p = PatternByte(*patterns[k], i, rows[k]);
            channel[k][i - 1] = static_cast<std::uint8_t>(RoundClamp(p * static_cast<double>(factor) - spread + base, 0, 255));
        }
    }
    std::array<std::uint32_t, 256> palette {};
    // Blue sits in the low byte, then green, then red: 10, 20 and 30 give 10 + 5120 + 1966080 =
    // 1971210.
    for (int i = 0; i < 256; ++i)
        palette[i] = channel[0][i] + 256u * channel[1][i] + 65536u * channel[2][i];

    // The random rows and the colour model act only through this palette; the pixels written below
    // are plain noise bytes used as indices into it.
    bool ok = m_store.CreatePaletteImage(0, SampleSlot, kSynthSize, kSynthSize, 8, palette, material.SampleDpiX,
                                         material.SampleDpiY);
    if (ok) {
        SampleWidth = SampleHeight = kSynthSize;
        SampleBitCount = 8;
        SampleFileNumber = m_store.Slot(SampleSlot).FileNumber;
        // The noise pattern reflected into a 2 x 2 block: seamless at its
        // middle lines and, tiled, at its edges.
        std::vector<std::uint8_t> row(kSynthSize);
        for (std::int32_t h = 1; h <= kSynthSize && ok; ++h) {
            // Row 257 repeats pattern row 256 and row 512 repeats row 1. Columns mirror the same
            // way: 257 takes 256, and 512 takes 1.
            const std::int32_t q = h <= 256 ? h : kSynthSize + 1 - h;
            for (std::int32_t j = 1; j <= 256; ++j) row[j - 1] = PatternByte(noise, j, q);
            for (std::int32_t j = 257; j <= kSynthSize; ++j) row[j - 1] = row[kSynthSize - j];
            m_store.PutImageRowShort(SampleFileNumber, static_cast<std::int16_t>(h), row);
            // A failed row ends the loop through ok, and path is then cleared so that the caller
            // does not open a half-written file.
            ok = m_store.ImageStatus == kImageDone;
        }
    }
    // Closed on success as well; LoadMaterialPicture opens the file again by its path, as it would
    // any other picture.
    ClosePicture();
    if (!ok) path.clear();
    return ok;
}

void CMaterialPicture::AdjustMaterialColor(const ParameterRecord& params)
{
    float slopes[3];
    std::int16_t offsets[3];
    for (int k = 1; k <= 3; ++k) {
        offsets[k - 1] = params.ColorAdjust(1);
        // Contrast and tint both count in hundredths: 100 and 100 give slope 1, 120 and 50 give
        // 0.6. With offset 10 and slope 0.6 a value of 100 becomes 70.
        slopes[k - 1] = F32(static_cast<double>(params.ColorAdjust(k + 2)) * params.ColorAdjust(2) / 10000.0);
    }
    BuildColorLUT(ColorLUT, slopes, offsets);
    // Without a filled SimPixels only the table is rebuilt. The size tests also keep the
    // view-sized pass inside both images.
    if (SimPixels.Width() >= ViewWidth && SimPixels.Height() >= ViewHeight && MaterialPixels.Width() >= ViewWidth &&
        MaterialPixels.Height() >= ViewHeight)
        ApplyColorLUT(MaterialPixels, SimPixels, ColorLUT, ViewWidth, ViewHeight);
}

void CMaterialPicture::BuildColorLUT(ColorTable& table, const float slopes[3], const std::int16_t offsets[3])
{
    for (int c = 1; c <= 3; ++c) {
        const double slope = slopes[3 - c];
        const double offset = offsets[3 - c];
        for (int k = 1; k <= 256; ++k) {
            const float v = F32(offset + slope * (k - 1));
            table.At(c, k - 1) = ClampRoundByte(v);
        }
    }
}

void CMaterialPicture::AverageMaterialColor(std::array<std::uint8_t, 3>& colour)
{
    ColorTable table;
    // Without a picture no palette is needed, since the window then comes from the white pixel.
    if (SampleSlot != 0) m_store.GetImagePalette(SampleFileNumber, table);
    float sums[3] = {0.0f, 0.0f, 0.0f};
    std::uint8_t patch[5 * 3];
    for (std::int32_t r = 101; r <= 105; ++r) {
        GetTextureWindow(r, patch, 0, 100, 5, table);
        for (int p = 0; p < 5; ++p)
            for (int k = 0; k < 3; ++k) sums[k] = F32(static_cast<double>(sums[k]) + patch[3 * p + k]);
    }
    // Five rows of five pixels make 25, so a channel sum of 3200 averages to 128.
    for (int k = 0; k < 3; ++k) colour[k] = static_cast<std::uint8_t>(RoundClamp(sums[k] / 25.0, 0, 255));
    MaterialColor = colour;
}

const std::uint8_t* CMaterialPicture::DecodedRow(std::int32_t row, const ColorTable& table)
{
    const std::size_t bytes = 3 * static_cast<std::size_t>(TextureWidth());
    // The buffer only grows. The returned pointer lasts until the next call, which overwrites the
    // row and may move it.
    if (m_decoded.size() < bytes) m_decoded.resize(bytes);
    // A failed read becomes a white row, so pixels of the row decoded before do not show through.
    if (SampleSlot == 0 ||
        !ReadRowBGR(m_store, SampleFileNumber, Wrap1(row, SampleHeight), m_raw, m_decoded.data(), table))
        std::fill_n(m_decoded.begin(), bytes, 255);   // plain white
    return m_decoded.data();
}

void CMaterialPicture::GetTextureRow(std::int32_t row, std::int16_t* out, std::int32_t n, const ColorTable& table,
                                     std::int16_t& status)
{
    // Stays at done whatever happens, because an unreadable row is replaced by white instead of
    // being reported.
    status = kImageDone;
    if (n < 1) return;
    const std::int32_t w = TextureWidth();
    const std::uint8_t* decoded = DecodedRow(row, table);
    const std::int32_t first = std::min(n, w);
    if (ColorAdjustedFlag == -1)
        BgrToIntRgbRowLUT(out, decoded, ColorLUT, first);
    else
        BgrToIntRgbRow(out, decoded, first);
    if (n <= w) return;
    // Whole copies of the picture row, then the part that is left.
    const std::size_t period = 3 * static_cast<std::size_t>(w);
    // With w = 100 and n = 250 there are 2 copies: the loop fills pixels 100..199 from the first
    // 100, and the remaining 50 go to 200..249.
    const std::int32_t copies = n / w;
    for (std::int32_t k = 1; k < copies; ++k)
        std::memcpy(out + period * k, out, period * sizeof(std::int16_t));
    const std::int32_t rest = n - w * copies;
    if (rest > 0) std::memcpy(out + period * copies, out, 3 * static_cast<std::size_t>(rest) * sizeof(std::int16_t));
}

bool CMaterialPicture::GetTextureWindow(std::int32_t row, std::span<std::uint8_t> target, std::int32_t t,
                                        std::int32_t c, std::int32_t n, const ColorTable& table,
                                        std::span<const std::uint8_t> fillRow)
{
    if (n < 1) return true;
    // The sum is formed in 64 bits, so a large t plus a large n cannot wrap round and pass the
    // test.
    if (t < 0 || static_cast<std::uint64_t>(t) + static_cast<std::uint64_t>(n) > target.size() / 3) return false;
    const std::int32_t w = TextureWidth();
    // A start column past the width wraps, so every window is one picture
    // row repeated with the picture's period.
    c = Wrap1(c, w);
    const std::size_t bytes = 3 * static_cast<std::size_t>(w);
    if (m_window.size() < bytes) m_window.resize(bytes);
    if (fillRow.data() == nullptr) {
        const std::uint8_t* decoded = DecodedRow(row, table);
        if (ColorAdjustedFlag == -1)
            ApplyColorLUTRow(m_window.data(), decoded, ColorLUT, w);
        else
            std::memcpy(m_window.data(), decoded, bytes);
    } else {
        // Cut to whole pixels: a fill row of 10 bytes supplies 3 pixels. This branch does not go
        // through ColorLUT.
        const std::size_t have = std::min(bytes, fillRow.size() / 3 * 3);
        std::memcpy(m_window.data(), fillRow.data(), have);
        std::fill(m_window.begin() + static_cast<std::ptrdiff_t>(have), m_window.begin() + static_cast<std::ptrdiff_t>(bytes), 0);
    }
    std::uint8_t* out = target.data() + 3 * static_cast<std::size_t>(t);
    std::int32_t from = c;
    while (n > 0) {
        // Each run stops at the picture's right edge. For w = 100, from = 98 and n = 5, it copies
        // columns 98..100, then 1..2.
        const std::int32_t run = std::min(n, w - from + 1);
        std::memcpy(out, m_window.data() + 3 * static_cast<std::size_t>(from - 1), 3 * static_cast<std::size_t>(run));
        out += 3 * static_cast<std::size_t>(run);
        n -= run;
        from = 1;
    }
    return true;
}

}  // namespace nv2
