/*
 * Runs a preview-sized image through a chain of buffers: GrayIn, GrayOut after the tone table,
 * Enhanced after sharpening, Screen after dither or pattern, Engraved as the mix of the last two,
 * then SimPixels for the simulated burn or MonoSim without it. Process enters the chain at the
 * stage that changed and runs on to the display, so the buffers before that stage must still hold
 * their earlier results. Stages also write derived values, such as kernel size and gains, into the
 * engine's working values. The histogram methods stand beside the chain: FillPreviewHistogram
 * comes first, then PreviewAutoLevels or BuildEqualizeTable, whose results take effect at stage 1.
 */
#include "CPreviewPipeline.h"

#include "CFullResolutionPass.h"
#include "FormsNumberText.h"
#include "Nv2Burn.h"
#include "Nv2Numbers.h"
#include "Nv2RowOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nv2 {

namespace {

// BusyFlag -1 for a scope, so the window's handlers ignore control changes.
class CBusy {
public:
    explicit CBusy(std::int16_t& flag) : m_flag(flag) { m_flag = -1; }
    // Runs on every way out of the scope, exceptions included. It writes 0 rather than the earlier
    // value, so only one scope may be live on a flag at a time.
    ~CBusy() { m_flag = 0; }
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;

private:
    std::int16_t& m_flag;
};

void Copy(const ByteImage& from, ByteImage& to) { to = from; }

}  // namespace

void PreviewBuffers::Dimension(std::int32_t viewWidth, std::int32_t viewHeight)
{
    // All planes share one size, which lets the stages use a single region width and height for
    // reading and writing.
    for (ByteImage* b : {&GrayIn, &GrayOut, &Enhanced, &Screen, &Engraved, &MonoSim, &UnprocessedCopy})
        b->Resize(viewWidth, viewHeight);
    SimPixels.Resize(viewWidth, viewHeight);
    std::fill(std::begin(PreviewHistogram), std::end(PreviewHistogram), 0);
}

PreviewView::PreviewView() { CImageSlotStore::GrayPalette(ViewGrayTable); }

CPreviewPipeline::CPreviewPipeline(CEngineState& engine) : m_engine(engine)
{
    Buffers.Dimension(engine.Material.ViewWidth, engine.Material.ViewHeight);
}

std::int32_t CPreviewPipeline::RegionWidth() const
{
    // The zoom's region may be larger than the buffers or negative; clamping here keeps every row
    // and column loop inside them.
    return std::clamp(View.Zoom.RegionWidth, 0, Buffers.GrayIn.Width());
}

std::int32_t CPreviewPipeline::RegionHeight() const
{
    return std::clamp(View.Zoom.RegionHeight, 0, Buffers.GrayIn.Height());
}

void CPreviewPipeline::Process(int changedStage, const PreviewSettings& s)
{
    if (changedStage < 1 || changedStage > 6) return;
    CBusy busy(m_engine.BusyFlag);
    PreviewBuffers& b = Buffers;
    // The cases fall through on purpose. Entering at 3 reruns the screen, mix, burn and display
    // while Enhanced is reused as it stands; 6 matches no case and only redraws. A stage that is
    // switched off must still copy its input on, or the next one would read stale pixels.
    switch (changedStage) {
    case 1:
        if (s.Gray)
            ProcessGray();
        else
            Copy(b.GrayIn, b.GrayOut);
        [[fallthrough]];
    case 2:
        if (s.Sharp)
            ProcessSharp(s);
        else
            Copy(b.GrayOut, b.Enhanced);
        [[fallthrough]];
    case 3:
        if (s.Screen)
            ProcessScreen(s);
        else
            Copy(b.Enhanced, b.Screen);
        [[fallthrough]];
    case 4:
        ProcessCombo(s);   // always: without the threshold it only mixes
        [[fallthrough]];
    case 5:
        // Only one of the two results is refreshed here, and Display picks the same one by the
        // same setting.
        if (s.Engrave)
            ProcessEngrave();
        else
            Copy(b.Engraved, b.MonoSim);
        [[fallthrough]];
    default:
        Display(s);
    }
}

// --- stages -------------------------------------------------------------------------------------------

void CPreviewPipeline::ProcessGray()
{
    const ToneState& tone = m_engine.Tone;
    std::uint8_t table[256];
    BuildLevelsLUT(tone.Levels, table);
    if (tone.HistEqFlag == -1) {
        std::uint8_t levels[256];
        std::copy(table, table + 256, levels);
        // Equalising comes first and the levels second, folded into one table: if EqualizeTable
        // sends 40 to 90 and the levels send 90 to 100, then 40 becomes 100. The levels are copied
        // out first because table is overwritten in this loop.
        for (int v = 0; v < 256; ++v) table[v] = levels[tone.EqualizeTable[v]];
    }
    for (std::int32_t r = 1; r <= RegionHeight(); ++r)
        ApplyToneLUT2D(Buffers.GrayOut, Buffers.GrayIn, r, table, RegionWidth());
}

void CPreviewPipeline::ProcessSharp(const PreviewSettings& s)
{
    WorkingValues& w = m_engine.Work;
    PreviewBuffers& b = Buffers;
    // Smooth 0 gives size 1, 50 gives 64 and 100 gives 127. This unscaled size is what the working
    // values keep; the zoom only affects the local n.
    w.EdgeKernelSize = Round(s.Smooth / 100.0 * 126.0 + 1.0);
    w.EdgeStrength = F32(s.Strength / 20.0);
    // Below a zoom of 1 the kernel shrinks with the zoom.
    const float z = View.RightViewRect.Scale;
    std::int32_t n = w.EdgeKernelSize;
    // At a zoom of 0.25 a size of 64 shrinks to 16, which the odd rounding below turns into 17.
    // The floor of 1 keeps a tiny zoom from giving a kernel of 0.
    if (z < 1.0f) n = std::max(1, Round(static_cast<double>(z) * w.EdgeKernelSize));
    const std::int32_t RW = RegionWidth(), RH = RegionHeight();
    // A region smaller than the kernel takes the largest odd kernel that fits.
    const std::int32_t k = CFullResolutionPass::FittedKernel(2 * Fix(n / 2.0) + 1, RW, RH);
    // A 1 x 1 average equals the pixel itself, so both cases leave the picture unchanged, and
    // Enhanced must still be filled.
    if (w.EdgeStrength == 0.0f || k == 1) {
        Copy(b.GrayOut, b.Enhanced);
        return;
    }
    // One slot more than the kernel has rows, because the incoming row is summed before the
    // outgoing one is subtracted and both must exist at once.
    const std::int32_t h = k / 2, slots = k + 1;
    const float strength = w.EdgeStrength;
    ShortImage ring(RW, slots);
    std::vector<std::int32_t> columns(static_cast<std::size_t>(RW), 0);
    // Top: row c over the rows 1 .. 2c - 1.
    std::int32_t c = 0;
    // Each odd m completes a symmetric window for one top row. With k = 5, m = 1 gives row 1 from
    // one row of sums and m = 3 gives row 2 from three; after m = 5 the columns hold the full
    // window for row 3.
    for (std::int32_t m = 1; m <= k; ++m) {
        RowBoxSums2D(ring, m, b.GrayOut, m, k, RW);
        ColumnBoxSums(columns.data(), ring, m, 0, RW, 0);
        if (m % 2 == 1 && m < k) {
            ++c;
            UnsharpMask2D(b.Enhanced, b.GrayOut, c, columns.data(), m * k, strength, RW);
        }
    }
    // Middle: the window slides with a ring of k + 1 rows of sums.
    const auto advance = [slots](std::int32_t slot) { return slot % slots + 1; };
    std::int32_t newest = k, oldest = 1;
    for (c = h + 1; c <= RH - h; ++c) {
        UnsharpMask2D(b.Enhanced, b.GrayOut, c, columns.data(), k * k, strength, RW);
        // The slide is skipped after the last middle row, which leaves the columns holding the
        // final k rows for the bottom part to shrink.
        if (c < RH - h) {
            newest = advance(newest);
            RowBoxSums2D(ring, newest, b.GrayOut, c + h + 1, k, RW);
            ColumnBoxSums(columns.data(), ring, oldest, newest, RW, 1);
            oldest = advance(oldest);
        }
    }
    // Bottom: the window shrinks symmetrically.
    std::int32_t area = k * k;
    // Each step down drops the two oldest rows, so the area falls by 2k. With k = 5 it goes from
    // 25 to 15 for the row before the last and to 5 for the last.
    for (c = RH - h + 1; c <= RH; ++c) {
        for (int twice = 0; twice < 2; ++twice) {
            ColumnBoxSums(columns.data(), ring, oldest, 0, RW, 2);
            oldest = advance(oldest);
        }
        area -= 2 * k;
        UnsharpMask2D(b.Enhanced, b.GrayOut, c, columns.data(), area, strength, RW);
    }
}

void CPreviewPipeline::ProcessScreen(const PreviewSettings& s)
{
    WorkingValues& w = m_engine.Work;
    PreviewBuffers& b = Buffers;
    const std::int32_t RW = RegionWidth(), RH = RegionHeight();
    if (s.Dither) {
        // The gains go into the working values before the empty-region test, so they are up to
        // date even when nothing is drawn.
        w.NoiseGainFactor = NoiseGainFactorOf(s.Noise);
        std::int16_t wn = 0, wb = 0;
        NoiseWeights(w.NoiseGainFactor, wn, wb);
        DiffusionGains(s.EDdensity, w.EDGainPositive, w.EDGainNegative);
        const bool noisy = NoiseThresholdOn(w.NoiseGainFactor);
        if (RW < 1 || RH < 1) return;
        ShortImage ring(RW, 2);
        // The noise plane is the pattern tiled from the region's corner, one
        // row at a time as the pass tiles it.
        std::vector<std::uint8_t> noise(static_cast<std::size_t>(RW), 0);
        // Two rows are enough because the error of one row is carried into the row below. The rows
        // are 16-bit so that a pixel with added error can leave 0..255 without wrapping.
        std::int32_t cur = 1, next = 2;
        CopyRowInto2D(ring, cur, b.Enhanced.Row(1), 1, RW);
        for (std::int32_t r = 2; r <= RH; ++r) {
            // The next row has to be loaded before row r - 1 is diffused, since that pass adds its
            // error to it.
            CopyRowInto2D(ring, next, b.Enhanced.Row(r), 1, RW);
            if (!noisy) {
                DiffuseError2D(b.Screen, r - 1, RW, 127, ring, cur, next, w.EDGainPositive, w.EDGainNegative);
            } else {
                std::int16_t status = 0;
                TilePatternRow(r - 1, m_engine.Screens.NoisePattern, noise.data(), RW, status);
                DiffuseScreenRow(b.Screen.Row(r - 1), RW, ring, cur, next, noise.data(), wn, wb, w.EDGainPositive,
                                 w.EDGainNegative);
            }
            std::swap(cur, next);
        }
        // The last row has no row below to take its error, so it is cut at 127 directly. For a
        // region of one row this is the only step that runs.
        const std::int16_t* last = ring.Row(cur);
        std::uint8_t* out = b.Screen.Row(RH);
        for (std::int32_t x = 0; x < RW; ++x) out[x] = last[x] > 127 ? 255 : 0;
    } else if (s.Pattern) {
        w.PatternScreenDpi = s.PatternDpi;
        // The image's resolution at the preview's scale, never 0.
        const std::int32_t dpi = std::max(1, m_engine.Input.EffectiveDpi);
        // A pattern of 50 dpi on an image of 200 dpi gives a step of 0.25 for each pixel.
        const float step = F32(w.PatternScreenDpi / static_cast<double>(dpi));
        PatternLattice lattice(step, m_engine.Screens.PatternAngle, w.PatternParams[3], RW, RH);
        for (std::int32_t r = 1; r <= RH; ++r) lattice.SampleRow(b.Screen.Row(r), m_engine.Screens.Cell, RW);
    } else {
        Copy(b.Enhanced, b.Screen);
    }
}

void CPreviewPipeline::ProcessCombo(const PreviewSettings& s)
{
    // The two weights add up to 128: a screen weight of 32 leaves 96 for the enhanced picture.
    const std::int16_t sw = ScreenWeightOf(s.ScreenPercent);
    const std::int16_t iw = static_cast<std::int16_t>(128 - sw);
    const std::int16_t mode = s.Thresh ? 1 : 0;
    for (std::int32_t r = 1; r <= RegionHeight(); ++r)
        BlendScreen2D(Buffers.Engraved, r, RegionWidth(), Buffers.Enhanced, iw, Buffers.Screen, sw, mode, s.Threshold);
}

void CPreviewPipeline::ProcessEngrave()
{
    // The kernel must be rebuilt before KernelSize is read, because laser settings changed since
    // the last run may alter the size.
    m_engine.Laser.BuildBurnKernel(m_engine.LaserRecords());
    if (m_engine.Laser.KernelSize == 3)
        Engrave3x3Mem();
    else
        Engrave5x5Mem();
}

void CPreviewPipeline::Engrave3x3Mem() { EngraveMem(3); }

void CPreviewPipeline::Engrave5x5Mem() { EngraveMem(5); }

void CPreviewPipeline::EngraveMem(std::int32_t size)
{
    const std::int32_t RW = RegionWidth(), RH = RegionHeight();
    // A region with fewer rows than the kernel takes the largest odd kernel
    // that fits, so every row of it is stored. Its width does not cut the
    // kernel, as in the pass: a centre row's first and last k / 2 pixels
    // never burn, so a region no wider than that burns nothing.
    const std::int32_t k = CFullResolutionPass::FittedKernel(size, size, RH);
    if (RW < 1 || RH < 1) return;
    const std::int32_t h = k / 2;
    const MaterialRecord& record = m_engine.Session.CurrentMaterial;
    const std::int16_t mode = record.ColorMode;
    const CKernelRows kernel(m_engine.Laser, record, k);
    const std::int16_t* const* K = kernel.Rows();
    const std::int16_t* const* T = kernel.ColourTerms();
    const std::uint8_t polarity = m_engine.Work.PolarityByte;
    ShortImage3 ring(RW, k);
    // Row m lives in slot (m - 1) % k + 1, so with k = 3 row 4 takes over slot 1 from row 1. That
    // is only allowed once row 1 has been stored.
    const auto slotOf = [k](std::int32_t m) { return (m - 1) % k + 1; };
    std::vector<std::uint8_t> engraved(static_cast<std::size_t>(RW));
    // Loads all but the last row of the first window; the main loop brings in one more row for
    // each centre. With k = 1 nothing is loaded here.
    for (std::int32_t m = 1; m <= k - 1; ++m) GetRGBline(ring, slotOf(m), m, RW);
    std::int32_t slots[5];
    for (std::int32_t r = h + 1; r <= RH - h; ++r) {
        GetRGBline(ring, slotOf(r + h), r + h, RW);
        // The burn routines get a copy, so Engraved stays as the mix left it and stage 5 can be
        // run again from it.
        std::copy_n(Buffers.Engraved.Row(r), RW, engraved.begin());
        for (std::int32_t y = 0; y < k; ++y) slots[y] = slotOf(r - h + y);
        const bool plain = mode == 1;
        if (k == 5 && plain) Burn5x5Mem(engraved.data(), ring, slots, K, RW, polarity);
        else if (k == 5) BurnColor5x5Mem(engraved.data(), ring, slots, K, RW, polarity, T);
        else if (k == 3 && plain) Burn3x3Mem(engraved.data(), ring, slots, K, RW, polarity);
        else if (k == 3) BurnColor3x3Mem(engraved.data(), ring, slots, K, RW, polarity, T);
        else {
            // Reached when the region has too few rows for a 3-row kernel; the single ring row is
            // then both centre and window.
            std::int16_t* rows[1] = {ring.Row(slots[0])};
            BurnRows(1, engraved.data(), rows, K, RW, polarity, plain ? nullptr : T);
        }
        // Row r - h is the oldest in the window and no later centre reaches it, so it is finished.
        // With k = 3 and 5 rows, centres 2, 3 and 4 store rows 1, 2 and 3, and the loop below
        // stores 4 and 5.
        StoreRGBline(ring, slotOf(r - h), r - h, RW);
    }
    // No frame and no held-back rows: the rows below the last centre as they are.
    for (std::int32_t m = RH - k + 2; m <= RH; ++m) StoreRGBline(ring, slotOf(m), m, RW);
}

void CPreviewPipeline::GetRGBline(ShortImage3& ring, std::int32_t slot, std::int32_t row, std::int32_t width) const
{
    // Every run starts again from the unburnt sample, so repeated previews do not darken it
    // further.
    const ByteImage3& material = m_engine.Material.MaterialPixels;
    std::int16_t* out = ring.Row(slot);
    // The whole row is cleared first because a ring slot still holds the burnt pixels of an
    // earlier row, and the copy below may be narrower than the view.
    std::fill(out, out + 3 * static_cast<std::ptrdiff_t>(width), 0);
    // Beyond the material array (a view larger than the sample) stays black.
    if (row < 1 || row > material.Height()) return;
    BgrToIntRgbRow(out, material.Row(row), std::min(width, material.Width()));
}

void CPreviewPipeline::StoreRGBline(const ShortImage3& ring, std::int32_t slot, std::int32_t row, std::int32_t width)
{
    IntRgbToBgrRow3D(ring, slot, Buffers.SimPixels, row, 1, width);
}

// --- display ------------------------------------------------------------------------------------------------

void CPreviewPipeline::Display(const PreviewSettings& s)
{
    PreviewView& v = View;
    const bool synch = v.Zoom.SynchViews == -1;
    if (synch) {
        RenderZoomGray(Buffers.GrayIn, v.Zoom, v.ViewGrayTable, v.RightViewRect, v.LeftViewBitmap);
        // Marks the left view as out of date, so the first display after the views are separated
        // draws the unprocessed picture again.
        v.LeftViewDrawn = 0;
    } else if (v.LeftViewDrawn == 0) {
        RenderZoomGray(Buffers.UnprocessedCopy, v.Zoom, v.ViewGrayTable, v.LeftViewRect, v.LeftViewBitmap);
        // While the views are separate the left picture is drawn once and kept; clear
        // LeftViewDrawn when its source or zoom changes.
        v.LeftViewDrawn = -1;
    }
    v.RightIsSimulation = s.Engrave;
    if (s.Engrave)
        RenderZoomRGB(Buffers.SimPixels, v.Zoom, v.SampleBitmap);
    else
        RenderZoomGray(Buffers.MonoSim, v.Zoom, v.ViewGrayTable, v.RightViewRect, v.RightViewBitmap);
    v.ScaleCaption = ScaleCaption(v.RightViewRect.Scale, v.LeftViewRect.Scale, synch);
}

std::string CPreviewPipeline::ScaleCaption(float rightScale, float leftScale, bool synchronised)
{
    float z = rightScale;
    // Drops a fraction smaller than 1 % of the scale: 2.01 is shown as 2.0. A scale just under a
    // whole number, such as 1.99, stays as it is, and the test for z > 0 guards the division.
    if (z > 0.0f && std::fabs(static_cast<double>(z) - FixD(z)) / z < 0.01) z = static_cast<float>(FixD(z));
    if (synchronised) return "Scale = " + FormatNumber(z, "#0.0#");
    return "Scales = " + FormatNumber(leftScale, "#0.0#") + "   " + FormatNumber(z, "#0.0#");
}

// --- histogram ------------------------------------------------------------------------------------------------

void CPreviewPipeline::FillPreviewHistogram()
{
    // Counts GrayIn, the picture before the tone table, so levels already set do not influence the
    // new ones.
    std::fill(std::begin(Buffers.PreviewHistogram), std::end(Buffers.PreviewHistogram), 0);
    for (std::int32_t r = 1; r <= RegionHeight(); ++r)
        Histogram2D(Buffers.PreviewHistogram, Buffers.GrayIn, r, RegionWidth());
}

void CPreviewPipeline::PreviewAutoLevels()
{
    const std::int32_t* h = Buffers.PreviewHistogram;
    std::int64_t total = 0;
    for (int v = 0; v < 256; ++v) total += h[v];
    // The bounds leave out about 1 % of the pixels at each end. With 20000 pixels, black is the
    // first value where the running count reaches 200 and white the first where it reaches 19800.
    // Levels[1] is left alone.
    const double lo = RoundD(static_cast<double>(total) * 0.01);
    const double hi = RoundD(static_cast<double>(total) * 0.99);
    int black = -1, white = -1;
    std::int64_t sum = 0;
    for (int v = 0; v < 256; ++v) {
        sum += h[v];
        if (black < 0 && sum >= lo) black = v;
        if (white < 0 && sum >= hi) white = v;
    }
    m_engine.Tone.Levels[0] = static_cast<std::int16_t>(black < 0 ? 0 : black);
    m_engine.Tone.Levels[2] = static_cast<std::int16_t>(white < 0 ? 255 : white);
}

void CPreviewPipeline::BuildEqualizeTable()
{
    const std::int32_t* h = Buffers.PreviewHistogram;
    float c[256];
    c[0] = static_cast<float>(h[0]);
    for (int i = 1; i < 256; ++i) c[i] = F32(static_cast<double>(c[i - 1]) + h[i]);
    std::uint8_t* table = m_engine.Tone.EqualizeTable;
    // Each value maps to its share of the running count. If 2500 of 10000 pixels are at or below
    // 40, then 40 becomes 2500 / 10000 x 255 = 63.75, rounded to 64. The counts never fall, so the
    // order of the greys is kept.
    for (int i = 0; i < 256; ++i)
        table[i] = c[255] > 0.0f ? static_cast<std::uint8_t>(RoundClamp(static_cast<double>(c[i]) / c[255] * 255.0, 0, 255))
                                 : static_cast<std::uint8_t>(i);   // an empty region changes nothing
}

}  // namespace nv2
