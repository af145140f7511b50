#include "CFullResolutionPass.h"

#include "Nv2Burn.h"
#include "Nv2Numbers.h"
#include "Nv2RowOps.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace nv2 {

namespace {

constexpr const char* kFailTitle = "Processing Not Completed";
constexpr std::int64_t kLargePass = 1000000;   // pixels above which the wait window shows

const char* const kStageFileNames[5] = {"", "TMP___01.TMP", "TMP___02.TMP", "TMP___03.TMP", "TMP___04.TMP"};

bool IsOn(std::int16_t flag) { return flag == -1; }

}  // namespace

// The progress of one stage: the percent at every step of Round(H / parts)
// rows (at least one row), held within 0..100.
class CFullResolutionPass::CProgress {
public:
    CProgress(IPassObserver& observer, std::int32_t height, int parts)
        : m_observer(observer), m_nHeight(height), m_nParts(parts),
          m_nStep(std::max(1, Round(static_cast<double>(height) / parts)))
    {
    }
    void At(std::int32_t r)
    {
        if (r % m_nStep == 0) m_observer.SetPercent(ProgressPercent(r, m_nHeight, m_nParts));
    }

private:
    IPassObserver& m_observer;
    std::int32_t m_nHeight;
    int m_nParts;
    std::int32_t m_nStep;
};

CFullResolutionPass::CFullResolutionPass(CEngineState& engine, IPassObserver* observer)
    : m_engine(engine), m_observer(observer ? *observer : m_quiet)
{
}

std::int32_t CFullResolutionPass::FittedKernel(std::int32_t k, std::int32_t width, std::int32_t height)
{
    std::int32_t m = std::min({k, width, height});
    if (m % 2 == 0) --m;
    return std::max(m, 1);
}

int CFullResolutionPass::ProgressPercent(std::int32_t r, std::int32_t height, int parts)
{
    const std::int32_t step = std::max(1, Round(static_cast<double>(height) / parts));
    const std::int64_t percent = static_cast<std::int64_t>(r / step) * (100 / parts);
    return static_cast<int>(std::clamp<std::int64_t>(percent, 0, 100));
}

std::int16_t CFullResolutionPass::FileOf(int entry) const
{
    return m_engine.Store.Slot(m_engine.StageSlots[entry]).FileNumber;
}

const ImageSlot& CFullResolutionPass::SlotOf(int entry) const { return m_engine.Store.Slot(m_engine.StageSlots[entry]); }

// --- working values ----------------------------------------------------------------------

void CFullResolutionPass::SetEngraveParams()
{
    ParameterRecord& p = m_engine.Session.CurrentParams;
    WorkingValues& w = m_engine.Work;
    ToneState& tone = m_engine.Tone;

    w.GrayStageOn = p.GrayOn;
    w.EnhanceStageOn = p.SharpOn;
    w.DitherStageOn = p.DitherOn;
    w.PatternStageOn = p.PatternOn;
    w.ScreenStageOn = p.ScreenOn;
    w.ThresholdStageOn = p.ThreshOn;
    w.SimulationStageOn = p.EngraveOn;
    w.SynchViews = p.SynchOn;
    w.BigPics = p.BigPicsOn;
    w.BigQuality = p.BigQualityOn;
    tone.HistEqFlag = p.HistEqOn;
    m_engine.Material.ColorAdjustedFlag = p.ColorAdjusted;

    // Levels: from the input image when the record asks for image levels;
    // the record keeps what was computed.
    if (p.Levels(1) < 0) {
        const InputImage& in = m_engine.Input;
        AutoLevels(m_engine.Store, in.InputFileNumber, in.ImageWidth, in.ImageHeight, tone);
        if (tone.HistEqFlag == -1) {
            tone.Levels[0] = 0;
            tone.Levels[2] = 255;
        }
        tone.Levels[1] = GrayFromGamma(tone.Levels, p.Gamma);
        for (int k = 1; k <= 3; ++k) p.Levels(k) = tone.Levels[k - 1];
    } else {
        for (int k = 1; k <= 3; ++k) tone.Levels[k - 1] = p.Levels(k);
    }

    w.EdgeKernelSize = Round(p.SmoothExtent / 100.0 * 126.0 + 1.0);
    w.EdgeStrength = F32(p.SharpStrength / 20.0);
    if (!(2 * Fix(w.EdgeKernelSize / 2.0) + 1 > 1 && w.EdgeStrength != 0.0f)) w.EnhanceStageOn = 0;

    w.NoiseGainFactor = NoiseGainFactorOf(p.NoiseGain);
    DiffusionGains(p.EDdensity, w.EDGainPositive, w.EDGainNegative);
    w.PatternScreenDpi = p.PatternDpi;
    for (int k = 1; k <= 6; ++k) w.PatternParams[k - 1] = p.PatternParams(k);
    w.ScreenWeight = ScreenWeightOf(p.ScreenPercent);
    w.ImageWeight = static_cast<std::int16_t>(128 - w.ScreenWeight);
    w.OutputThreshold = p.ThreshLevel;

    EngraverSettings& e = m_engine.Laser.Engraver;
    e.EngraverPower = p.PowerPercent;
    e.EngraverSpeed = p.SpeedPercent;
    e.EngraverLens = p.LensSpot;
    e.EngraverFocusX = p.FocusX;
    e.EngraverFocusY = p.FocusY;
    e.EngraverDpi = p.EngraveDpi;
    w.MirrorFlag = p.MirrorOn;
    w.PolarityByte = static_cast<std::uint8_t>(-p.Polarity);
    w.CurrentPanel = p.SelectedPanel;
    // The pattern screen of these parameters.
    BuildScreenCell(w.PatternParams, m_engine.Screens.Cell, m_engine.Screens.PatternAngle);
}

// --- stage files ----------------------------------------------------------------------------

bool CFullResolutionPass::MakeStageFile(int entry)
{
    CImageSlotStore& store = m_engine.Store;
    m_failedFile = kStageFileNames[entry];
    std::error_code ec;
    std::filesystem::create_directories(store.Folders().TempFolder(), ec);
    std::int16_t slot = 0, status = kImageDone;
    store.OpenImage(slot, store.TempPath(kStageFileNames[entry]), kOpenCreate, status);
    if (status != kImageDone || slot == 0) return false;
    m_engine.StageSlots[entry] = slot;
    if (entry == kStageSimulation) {
        CImageSlotStore::GrayPalette(store.AppPalette);
        const InputImage& in = m_engine.Input;
        return store.WriteImageHeader(m_engine.Material.SampleSlot, slot, in.ImageWidth, in.ImageHeight, 24,
                                      store.AppPalette, store.BinaryPalette, in.ImageDpi);
    }
    return store.CopyImageHeader(m_engine.Input.InputSlot, slot);
}

void CFullResolutionPass::ReleaseStageFiles()
{
    CImageSlotStore& store = m_engine.Store;
    for (int entry = kStageGrayEdge; entry <= kStageSimulation; ++entry) {
        std::int16_t slot = m_engine.StageSlots[entry];
        m_engine.StageSlots[entry] = 0;
        // Only a slot that still holds this entry's own file: an entry that
        // names the input or an earlier entry's image, or a slot reused
        // since, is left alone.
        if (slot < 1 || slot > kImageSlotCount || store.Slot(slot).FileNumber == 0) continue;
        const std::string path = store.Slot(slot).FilePath;
        if (path != store.TempPath(kStageFileNames[entry])) continue;
        store.CloseImage(slot);
        ::unlink(path.c_str());
    }
}

bool CFullResolutionPass::Fail(const std::string& file)
{
    ReleaseStageFiles();
    m_engine.Results = PassResults();
    m_observer.SetCaption("");
    m_observer.SetPercent(0);
    m_observer.ShowProgress(false);
    // file: the stage file that could not be read or written; "" when no
    // input image is open to process.
    m_observer.ReportError(file.empty() ? std::string("There is no 8-bit input image open to process.  "
                                                      "The image was not processed.")
                                        : "Norvalith could not read or write the work file " + file +
                                              " of the processing.  The disk may be full or the TEMP folder "
                                              "unreachable.  The image was not processed.",
                           kFailTitle);
    m_engine.BusyFlag = 0;
    return false;
}

// --- the pass --------------------------------------------------------------------------------

bool CFullResolutionPass::Run()
{
    SetEngraveParams();
    std::array<std::uint8_t, 3> colour {};
    m_engine.Material.AverageMaterialColor(colour);
    m_engine.Input.EffectiveDpi = m_engine.Input.ImageDpi;
    return ProcessFullImage();
}

bool CFullResolutionPass::ProcessFullImage()
{
    CEngineState& e = m_engine;
    const WorkingValues& w = e.Work;
    auto& stage = e.StageSlots;
    const auto start = std::chrono::steady_clock::now();

    ReleaseStageFiles();   // files an earlier pass left open
    e.Results = PassResults();
    e.BusyFlag = -1;
    m_observer.ShowProgress(false);

    const std::int16_t input = e.Input.InputSlot;
    if (input < 1 || input > kImageSlotCount || e.Store.Slot(input).FileNumber == 0 ||
        e.Store.Slot(input).BitCount != 8 || e.Store.Slot(input).RowStride <= 0)
        return Fail("");
    stage[kStageOriginal] = input;
    const std::int32_t W = e.Input.ImageWidth, H = e.Input.ImageHeight;

    m_observer.ShowImage(PassImage::Original, input);
    e.Results.ZoomedFlag = 0;
    m_observer.ShowProgress(true);

    // Grey mapping and edge enhancement.
    if (IsOn(w.GrayStageOn) || IsOn(w.EnhanceStageOn)) {
        if (!MakeStageFile(kStageGrayEdge) || !RunGrayEnhanceStage()) return Fail(m_failedFile);
    } else {
        stage[kStageGrayEdge] = input;
    }
    // The screen (the screen switch does not take part in this decision).
    if (IsOn(w.DitherStageOn) || IsOn(w.PatternStageOn)) {
        if (!MakeStageFile(kStageScreen)) return Fail(m_failedFile);
        if (IsOn(w.DitherStageOn) && !RunDiffusionStage()) return Fail(m_failedFile);
        if (IsOn(w.PatternStageOn) && !RunPatternStage()) return Fail(m_failedFile);
    } else {
        stage[kStageScreen] = stage[kStageGrayEdge];
    }
    // The engraved image.
    const bool mix = w.ThresholdStageOn != 0 ||
                     !(w.ScreenStageOn == 0 || w.ScreenWeight == 0 || w.ImageWeight == 0);
    if (mix) {
        if (!MakeStageFile(kStageEngraved) || !RunMixThresholdStage()) return Fail(m_failedFile);
    } else if (w.ScreenStageOn == 0 || w.ScreenWeight == 0) {
        stage[kStageEngraved] = stage[kStageGrayEdge];
    } else {
        stage[kStageEngraved] = stage[kStageScreen];
    }
    // The burn simulation.
    const CSessionState& session = e.Session;
    if (IsOn(w.SimulationStageOn) && IsOn(session.SimulationOption)) {
        if (!MakeStageFile(kStageSimulation) || !RunSimulationStage()) return Fail(m_failedFile);
    } else {
        stage[kStageSimulation] = stage[kStageEngraved];
    }

    m_observer.ShowProgress(false);
    const bool large = static_cast<std::int64_t>(W) * H > kLargePass;
    if (large) m_observer.ShowWaitWindow(true, kPreparingDisplay);
    e.Results.EngravedState = 1;
    m_observer.ShowImage(PassImage::Engraved, stage[kStageEngraved]);
    e.Results.ImageCount = 2;
    e.Results.ShownImage = 1;
    if (stage[kStageSimulation] != stage[kStageEngraved]) {
        e.Results.SimState = 1;
        m_observer.ShowImage(PassImage::Simulation, stage[kStageSimulation]);
        e.Results.ImageCount = 3;
        e.Results.ShownImage = 3;
    }

    if (IsOn(session.TimeEstimateOption) && IsOn(w.ThresholdStageOn)) {
        if (large) m_observer.ShowWaitWindow(true, kCalculatingEstimate);
        const EngraverSettings& eng = e.Laser.Engraver;
        EstimateEngravingTime(e.Store, FileOf(kStageEngraved), W, H, w.PolarityByte, e.Input.ImageDpi,
                              eng.EngraverDpi, eng.EngraverSpeed, session.CurrentMachine, e.Results.Estimate);
    }
    if (large) m_observer.ShowWaitWindow(false, "");

    e.Results.PlaqueEnabled = IsOn(w.ThresholdStageOn) && IsOn(session.SimulationOption);
    // A monotonic clock: a pass across midnight needs no special case.
    e.Results.ProcessTime =
        F32(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    e.Results.Completed = true;
    e.BusyFlag = 0;
    m_observer.Beep();
    m_observer.Beep();
    m_observer.Finished(e.Results);
    return true;
}

// --- grey mapping and edge enhancement --------------------------------------------------------------

bool CFullResolutionPass::RunGrayEnhanceStage()
{
    CImageSlotStore& store = m_engine.Store;
    const WorkingValues& w = m_engine.Work;
    const ImageSlot& s = SlotOf(kStageGrayEdge);
    const std::int32_t W = s.Width, H = s.Height;
    const std::size_t stride = static_cast<std::size_t>(s.RowStride);
    const std::int16_t in = m_engine.Input.InputFileNumber, out = FileOf(kStageGrayEdge);
    const bool gray = IsOn(w.GrayStageOn), enhance = IsOn(w.EnhanceStageOn);
    m_observer.SetCaption(gray && enhance ? kGrayAndEdges : (gray ? kGrayOnly : kEdgesOnly));
    m_failedFile = kStageFileNames[kStageGrayEdge];

    // Equalisation first, the levels after it.
    std::uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(v);
    if (gray) {
        BuildLevelsLUT(m_engine.Tone.Levels, table);
        if (m_engine.Tone.HistEqFlag == -1) {
            std::uint8_t levels[256];
            std::copy(table, table + 256, levels);
            for (int v = 0; v < 256; ++v) table[v] = levels[m_engine.Tone.EqualizeTable[v]];
        }
    }
    std::vector<std::uint8_t> row(stride, 0), result(stride, 0);
    bool ok = true;
    const auto read = [&](std::int32_t r, std::vector<std::uint8_t>& buffer) {
        std::int16_t status = kImageDone;
        store.GetImageRowToned(in, r, buffer, table, W, gray, status);
        ok = ok && status == kImageDone;
    };
    const auto write = [&](std::int32_t r, const std::vector<std::uint8_t>& buffer) {
        store.PutImageRow(out, r, buffer);
        ok = ok && store.ImageStatus == kImageDone;
    };

    // An image smaller than the kernel takes the largest odd kernel that fits.
    const std::int32_t k = enhance ? FittedKernel(2 * Fix(w.EdgeKernelSize / 2.0) + 1, W, H) : 1;
    if (k == 1) {
        CProgress progress(m_observer, H, 5);
        for (std::int32_t r = 1; r <= H && ok; ++r) {
            read(r, row);
            write(r, row);
            progress.At(r);
        }
    } else {
        const std::int32_t h = k / 2;
        const float strength = w.EdgeStrength;
        ShortImage sums(W, 2);
        std::vector<std::int32_t> columns(static_cast<std::size_t>(W), 0);
        const auto rowSums = [&](std::int32_t r, std::int32_t slot) {
            read(r, row);
            RowBoxSums(sums, slot, row.data(), k, W);
        };
        const auto unsharp = [&](std::int32_t c, std::int32_t area) {
            read(c, row);
            UnsharpMaskRow(result.data(), row.data(), columns.data(), area, strength, W);
            write(c, result);
        };
        // Top: row c over the 2c - 1 rows 1 .. 2c - 1 centred on it.
        std::int32_t c = 0;
        for (std::int32_t i = 1; i <= k && ok; ++i) {
            rowSums(i, 1);
            ColumnBoxSums(columns.data(), sums, 1, 0, W, 0);
            if (i % 2 == 1 && i < k) unsharp(++c, i * k);
        }
        // Middle: the full window slides down; the row leaving it is read
        // again rather than kept.
        CProgress progress(m_observer, H, 10);
        std::int32_t first = 1, last = k;
        for (c = h + 1; c <= H - h && ok; ++c) {
            unsharp(c, k * k);
            if (c < H - h) {
                rowSums(++last, 2);
                rowSums(first++, 1);
                ColumnBoxSums(columns.data(), sums, 1, 2, W, 1);
            }
            progress.At(c);
        }
        // Bottom: the window shrinks symmetrically down to the last row alone.
        std::int32_t area = k * k;
        for (c = H - h + 1; c <= H && ok; ++c) {
            for (int twice = 0; twice < 2; ++twice) {
                rowSums(first++, 1);
                ColumnBoxSums(columns.data(), sums, 1, 0, W, 2);
            }
            area -= 2 * k;
            unsharp(c, area);
        }
    }
    m_observer.SetCaption("");
    m_observer.SetPercent(0);
    return ok;
}

// --- screens -------------------------------------------------------------------------------------

bool CFullResolutionPass::RunDiffusionStage()
{
    CImageSlotStore& store = m_engine.Store;
    const WorkingValues& w = m_engine.Work;
    const ImageSlot& s = SlotOf(kStageScreen);
    const std::int32_t W = s.Width, H = s.Height;
    const std::int16_t in = FileOf(kStageGrayEdge), out = FileOf(kStageScreen);
    m_observer.SetCaption(kDiffusion);
    m_failedFile = kStageFileNames[kStageScreen];

    std::int16_t wn = 0, wb = 0;
    NoiseWeights(w.NoiseGainFactor, wn, wb);
    const bool noisy = NoiseThresholdOn(w.NoiseGainFactor);
    ShortImage ring(W, 2);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(s.RowStride), 0);
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(W), 0);
    bool ok = true;
    std::int16_t status = kImageDone;
    std::int32_t cur = 1, next = 2;
    store.GetImageRow2D(in, 1, ring, cur, W, status);
    ok = status == kImageDone;
    CProgress progress(m_observer, H, 10);
    for (std::int32_t i = 2; i <= H && ok; ++i) {
        store.GetImageRow2D(in, i, ring, next, W, status);
        ok = status == kImageDone;
        if (!noisy) {
            DiffuseErrorRow(row.data(), W, 127, ring, cur, next, w.EDGainPositive, w.EDGainNegative);
        } else {
            TilePatternRow(i - 1, m_engine.Screens.NoisePattern, noise.data(), W, status);
            DiffuseScreenRow(row.data(), W, ring, cur, next, noise.data(), wn, wb, w.EDGainPositive, w.EDGainNegative);
        }
        store.PutImageRow(out, i - 1, row);
        ok = ok && store.ImageStatus == kImageDone;
        std::swap(cur, next);
        progress.At(i);
    }
    // The last row holds the error it received: thresholded at 127.
    if (ok) {
        const std::int16_t* last = ring.Row(cur);
        for (std::int32_t j = 0; j < W; ++j) row[static_cast<std::size_t>(j)] = last[j] > 127 ? 255 : 0;
        store.PutImageRow(out, H, row);
        ok = store.ImageStatus == kImageDone;
    }
    m_observer.SetCaption("");
    m_observer.SetPercent(0);
    return ok;
}

bool CFullResolutionPass::RunPatternStage()
{
    CImageSlotStore& store = m_engine.Store;
    const WorkingValues& w = m_engine.Work;
    const ImageSlot& s = SlotOf(kStageScreen);
    const std::int32_t W = s.Width, H = s.Height;
    const std::int16_t out = FileOf(kStageScreen);
    m_observer.SetCaption(kPattern);
    m_failedFile = kStageFileNames[kStageScreen];

    // Screen periods per image pixel; an image without a resolution counts
    // as 1 dpi rather than dividing by 0.
    const std::int32_t dpi = std::max(1, m_engine.Input.ImageDpi);
    const float step = F32(w.PatternScreenDpi / static_cast<double>(dpi));
    PatternLattice lattice(step, m_engine.Screens.PatternAngle, w.PatternParams[3], W, H);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(s.RowStride), 0);
    bool ok = true;
    CProgress progress(m_observer, H, 10);
    for (std::int32_t r = 1; r <= H && ok; ++r) {
        lattice.SampleRow(row.data(), m_engine.Screens.Cell, W);
        store.PutImageRow(out, r, row);
        ok = store.ImageStatus == kImageDone;
        progress.At(r);
    }
    m_observer.SetCaption("");
    m_observer.SetPercent(0);
    return ok;
}

// --- mix and threshold ----------------------------------------------------------------------------------

bool CFullResolutionPass::RunMixThresholdStage()
{
    CImageSlotStore& store = m_engine.Store;
    const WorkingValues& w = m_engine.Work;
    const ImageSlot& s = SlotOf(kStageScreen);
    const std::int32_t W = s.Width, H = s.Height;
    const std::size_t stride = static_cast<std::size_t>(s.RowStride);
    const std::int16_t out = FileOf(kStageEngraved);
    m_observer.SetCaption(kMixThreshold);
    m_failedFile = kStageFileNames[kStageEngraved];

    const std::int16_t mode = IsOn(w.ThresholdStageOn) ? 1 : 0;
    const bool two = w.ScreenWeight != 0 && w.ImageWeight != 0 && w.ScreenStageOn != 0;
    const std::int16_t a = FileOf(kStageGrayEdge);
    const std::int16_t b = (w.ScreenStageOn != 0 && w.ImageWeight == 0) ? FileOf(kStageScreen) : a;
    std::vector<std::uint8_t> image(stride, 0), screen(stride, 0), result(stride, 0);
    bool ok = true;
    CProgress progress(m_observer, H, 10);
    for (std::int32_t r = 1; r <= H && ok; ++r) {
        std::int16_t status = kImageDone;
        if (two) {
            store.GetImageRow(a, r, image, status);
            ok = status == kImageDone;
            store.GetImageRow(FileOf(kStageScreen), r, screen, status);
            ok = ok && status == kImageDone;
            BlendScreenRow(result.data(), W, image.data(), w.ImageWeight, screen.data(), w.ScreenWeight, mode,
                           w.OutputThreshold);
        } else {
            store.GetImageRow(b, r, image, status);
            ok = status == kImageDone;
            ThresholdRow(result.data(), W, image.data(), mode, w.OutputThreshold);
        }
        store.PutImageRow(out, r, result);
        ok = ok && store.ImageStatus == kImageDone;
        progress.At(r);
    }
    m_observer.SetCaption("");
    m_observer.SetPercent(0);
    return ok;
}

// --- simulation ------------------------------------------------------------------------------------------

bool CFullResolutionPass::RunSimulationStage()
{
    CEngineState& e = m_engine;
    CImageSlotStore& store = e.Store;
    CMaterialPicture& material = e.Material;
    const MaterialRecord& record = e.Session.CurrentMaterial;
    const ImageSlot& s = SlotOf(kStageEngraved);
    const std::int32_t W = s.Width, H = s.Height;
    const std::int16_t engraved = FileOf(kStageEngraved), out = FileOf(kStageSimulation);
    const std::size_t outStride = static_cast<std::size_t>(SlotOf(kStageSimulation).RowStride);
    const std::uint8_t polarity = e.Work.PolarityByte;
    m_observer.SetCaption(kEngraving);
    m_failedFile = kStageFileNames[kStageSimulation];

    ColorTable palette;
    if (material.SampleSlot != 0) store.GetImagePalette(material.SampleFileNumber, palette);

    e.Laser.BuildBurnKernel(e.LaserRecords());
    // A kernel taller than the image is cut to the largest odd size that
    // fits, so the image has centre rows. Its width does not matter: a
    // centre row's first and last h pixels never burn, so an image no wider
    // than 2h burns nothing rather than under a smaller kernel.
    const std::int32_t k = FittedKernel(e.Laser.KernelSize, e.Laser.KernelSize, H);
    const std::int32_t h = k / 2;
    const std::int16_t mode = record.ColorMode;
    const CKernelRows kernel(e.Laser, record, k);
    const std::int16_t* const* K = kernel.Rows();
    const std::int16_t* const* T = kernel.ColourTerms();

    // The pad colour of the frame in reverse polarity.
    std::int16_t pad[3] = {0, 0, 0};
    if (mode == 2)
        for (int c = 1; c <= 3; ++c) pad[c - 1] = record.BurnColors(c, 1);
    std::vector<std::int16_t> padRow(3 * static_cast<std::size_t>(W), 0);
    for (std::int32_t x = 0; x < W; ++x) std::copy(pad, pad + 3, padRow.begin() + 3 * static_cast<std::ptrdiff_t>(x));

    ShortImage3 ring(W, k);   // material row m in slot (m - 1) mod k + 1
    const auto slotOf = [k](std::int32_t m) { return (m - 1) % k + 1; };
    std::vector<std::uint8_t> engravedRow(static_cast<std::size_t>(s.RowStride), 0), bytes(outStride, 0);
    bool ok = true;
    std::int16_t status = kImageDone;

    // Row n of the simulation, finished: in reverse polarity a frame k - 1
    // pixels wide in the pad colour on all four sides.
    const auto writeRow = [&](std::int32_t n, std::int16_t* finished) {
        const std::int16_t* source = finished;
        if (polarity != 0) {
            if (n < k || n > H - k + 1) {
                source = padRow.data();
            } else {
                const std::int32_t frame = std::min(k - 1, W);
                for (std::int32_t x = 0; x < frame; ++x) {
                    std::copy(pad, pad + 3, finished + 3 * static_cast<std::ptrdiff_t>(x));
                    std::copy(pad, pad + 3, finished + 3 * static_cast<std::ptrdiff_t>(W - 1 - x));
                }
            }
        }
        IntRgbToBgrRow(source, bytes.data(), W);
        store.PutImageRow(out, n, bytes);
        ok = ok && store.ImageStatus == kImageDone;
    };

    for (std::int32_t m = 1; m <= k - 1; ++m) material.GetTextureRow(m, ring.Row(slotOf(m)), W, palette, status);
    CProgress progress(m_observer, H, 10);
    std::int16_t* rows[5];
    for (std::int32_t c = h + 1; c <= H - h && ok; ++c) {
        store.GetImageRow(engraved, c, engravedRow, status);
        ok = status == kImageDone;
        material.GetTextureRow(c + h, ring.Row(slotOf(c + h)), W, palette, status);
        for (std::int32_t y = 0; y < k; ++y) rows[y] = ring.Row(slotOf(c - h + y));
        BurnRows(k, engravedRow.data(), rows, K, W, polarity, mode == 1 ? nullptr : T);
        // Material row c - h takes no further burn.
        writeRow(c - h, rows[0]);
        progress.At(c);
    }
    // The rows below the last centre.
    for (std::int32_t m = H - k + 2; m <= H && ok; ++m) writeRow(m, ring.Row(slotOf(m)));
    m_observer.SetCaption("");
    m_observer.SetPercent(0);
    return ok;
}

}  // namespace nv2
