#include "CFullResolutionPass.h"

#include "Nv2Burn.h"
#include "Nv2Numbers.h"
#include "Nv2RowOps.h"
#include "Nv2ToneStage.h"

#include "CWorkerPool.h"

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

// The stages read and write their files in bands of about kBandBytes of
// rows (BandRows), each band's rows together in one transfer. The grey
// mapping and edge enhancement makes a band of kStageBand rows in chunks of
// kChunkRows rows on the worker pool: this thread reads the band and writes
// its results, the chunks are made by whichever threads are free.
constexpr std::size_t kBandBytes = std::size_t(256) << 10;
constexpr std::int32_t kStageBand = 64;
constexpr std::int32_t kChunkRows = 8;
// The burn simulation holds the material rows of kBurnBand centres at a
// time, and shares each band out in parts of the width of kBurnPartPixels
// pixels or so (a part's rows stay in a processor's cache), at least two a
// thread where the width allows.
constexpr std::int32_t kBurnBand = 8;
constexpr std::int32_t kBurnPartPixels = 768;
constexpr std::int32_t kBurnPartLeast = 192;

std::int32_t BandRows(std::size_t stride)
{
    return static_cast<std::int32_t>(std::clamp<std::size_t>(kBandBytes / std::max<std::size_t>(stride, 1), 8, 64));
}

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

// The rows of an image read in increasing order, a band of rows at a time
// (one transfer each); null for a row that could not be read.
class CFullResolutionPass::CBandReader {
public:
    CBandReader(CFullResolutionPass& pass, std::int16_t file, std::int32_t height, std::size_t stride)
        : m_pass(pass), m_file(file), m_nHeight(height), m_nStride(stride), m_nBand(BandRows(stride)),
          m_rows(static_cast<std::size_t>(m_nBand) * stride, 0)
    {
    }
    const std::uint8_t* Row(std::int32_t r)
    {
        if (r < m_nFirst || r >= m_nFirst + m_nCount) {
            m_nFirst = r;
            m_nCount = std::min(m_nBand, m_nHeight - r + 1);
            if (m_nCount < 1 || !m_pass.ReadRows(m_file, r, m_nCount, m_rows.data(), m_nStride)) {
                m_nCount = 0;
                return nullptr;
            }
        }
        return m_rows.data() + static_cast<std::size_t>(r - m_nFirst) * m_nStride;
    }

private:
    CFullResolutionPass& m_pass;
    std::int16_t m_file;
    std::int32_t m_nHeight;
    std::size_t m_nStride;
    std::int32_t m_nBand;
    std::vector<std::uint8_t> m_rows;
    std::int32_t m_nFirst = 0;
    std::int32_t m_nCount = 0;
};

// The rows of an image written in increasing order: each made in the band
// (Row), then marked done; a full band, or the last row, is written in one
// transfer. The bytes of a row past what its maker writes stay 0.
class CFullResolutionPass::CBandWriter {
public:
    CBandWriter(CFullResolutionPass& pass, std::int16_t file, std::int32_t height, std::size_t stride)
        : m_pass(pass), m_file(file), m_nHeight(height), m_nStride(stride), m_nBand(BandRows(stride)),
          m_rows(static_cast<std::size_t>(m_nBand) * stride, 0)
    {
    }
    std::uint8_t* Row(std::int32_t r)
    {
        if (m_nCount == 0) m_nFirst = r;
        return m_rows.data() + static_cast<std::size_t>(r - m_nFirst) * m_nStride;
    }
    // False when a band could not be written.
    bool Done(std::int32_t r)
    {
        ++m_nCount;
        if (m_nCount < m_nBand && r < m_nHeight) return true;
        const bool ok = m_pass.WriteRows(m_file, m_nFirst, m_nCount, m_rows.data(), m_nStride);
        m_nCount = 0;
        return ok;
    }

private:
    CFullResolutionPass& m_pass;
    std::int16_t m_file;
    std::int32_t m_nHeight;
    std::size_t m_nStride;
    std::int32_t m_nBand;
    std::vector<std::uint8_t> m_rows;
    std::int32_t m_nFirst = 0;
    std::int32_t m_nCount = 0;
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

bool CFullResolutionPass::ReadRows(std::int16_t file, std::int32_t first, std::int32_t count, std::uint8_t* rows,
                                   std::size_t stride)
{
    CImageSlotStore& store = m_engine.Store;
    std::int16_t status = kImageDone;
    const std::int16_t slot = store.FindImageSlot(file);
    if (slot != 0 && static_cast<std::size_t>(store.Slot(slot).RowStride) == stride) {
        store.GetImageRows(file, first, count, std::span<std::uint8_t>(rows, static_cast<std::size_t>(count) * stride),
                           status);
        return status == kImageDone;
    }
    // Rows of another stride: one at a time, as much of each as fits.
    for (std::int32_t i = 0; i < count && status == kImageDone; ++i)
        store.GetImageRow(file, first + i, std::span<std::uint8_t>(rows + static_cast<std::size_t>(i) * stride, stride),
                          status);
    return status == kImageDone;
}

bool CFullResolutionPass::WriteRows(std::int16_t file, std::int32_t first, std::int32_t count, const std::uint8_t* rows,
                                    std::size_t stride)
{
    CImageSlotStore& store = m_engine.Store;
    const std::int16_t slot = store.FindImageSlot(file);
    if (slot != 0 && static_cast<std::size_t>(store.Slot(slot).RowStride) == stride) {
        store.PutImageRows(file, first, count,
                           std::span<const std::uint8_t>(rows, static_cast<std::size_t>(count) * stride));
        return store.ImageStatus == kImageDone;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        store.PutImageRow(file, first + i,
                          std::span<const std::uint8_t>(rows + static_cast<std::size_t>(i) * stride, stride));
        if (store.ImageStatus != kImageDone) return false;
    }
    return true;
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
    const WorkingValues& w = m_engine.Work;
    const ImageSlot& s = SlotOf(kStageGrayEdge);
    const std::int32_t W = s.Width, H = s.Height;
    const std::size_t stride = static_cast<std::size_t>(s.RowStride);
    const std::int16_t source = m_engine.Input.InputFileNumber, target = FileOf(kStageGrayEdge);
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
    bool ok = true;
    // Rows first .. last of the input, toned, into rows stride bytes apart.
    const auto read = [&](std::int32_t first, std::int32_t last, std::uint8_t* rows) {
        ok = ok && ReadRows(source, first, last - first + 1, rows, stride);
        if (ok && gray)
            for (std::int32_t r = first; r <= last; ++r) {
                std::uint8_t* row = rows + static_cast<std::size_t>(r - first) * stride;
                ApplyToneLUTRow(row, row, table, std::min<std::int32_t>(W, static_cast<std::int32_t>(stride)));
            }
    };
    const auto write = [&](std::int32_t first, std::int32_t last, const std::uint8_t* rows) {
        ok = ok && WriteRows(target, first, last - first + 1, rows, stride);
    };

    // An image smaller than the kernel takes the largest odd kernel that fits.
    const std::int32_t k = enhance ? FittedKernel(2 * Fix(w.EdgeKernelSize / 2.0) + 1, W, H) : 1;
    if (k == 1) {
        CProgress progress(m_observer, H, 5);
        const std::int32_t band = BandRows(stride);
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(band) * stride, 0);
        for (std::int32_t r0 = 1; r0 <= H && ok; r0 += band) {
            const std::int32_t r1 = std::min(H, r0 + band - 1);
            read(r0, r1, rows.data());
            write(r0, r1, rows.data());
            for (std::int32_t r = r0; r <= r1 && ok; ++r) progress.At(r);
        }
    } else {
        // Output row c's window: rows lo .. hi around it, shrunk
        // symmetrically at the first and last rows (rows 1 .. 2c - 1 at the
        // top, 2c - H .. H at the bottom); its area is (hi - lo + 1) x k.
        const std::int32_t h = k / 2;
        const auto window = [h, H](std::int32_t c, std::int32_t& lo, std::int32_t& hi) {
            if (c <= h) {
                lo = 1;
                hi = 2 * c - 1;
            } else if (c <= H - h) {
                lo = c - h;
                hi = c + h;
            } else {
                lo = 2 * c - H;
                hi = H;
            }
        };
        const float strength = w.EdgeStrength;
        // Bands of output rows: this thread reads the toned rows their
        // windows need and writes the band; the rows are made in chunks on
        // the worker pool, each chunk summing its first window afresh and
        // sliding it (the sums are integers, so every row's are the same
        // however the rows are shared out).
        const std::int32_t band = kStageBand;
        const int threads = CWorkerPool::DefaultThreads();
        std::vector<std::uint8_t> in(static_cast<std::size_t>(band + k - 1) * stride, 0);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(band) * stride, 0);
        CProgress progress(m_observer, H, 10);
        for (std::int32_t c0 = 1; c0 <= H && ok; c0 += band) {
            const std::int32_t c1 = std::min(H, c0 + band - 1);
            std::int32_t first, last, unused;
            window(c0, first, unused);
            window(c1, unused, last);
            read(first, last, in.data());
            if (!ok) break;
            const auto rowOf = [&](std::int32_t r) { return in.data() + static_cast<std::size_t>(r - first) * stride; };
            const std::int32_t chunks = (c1 - c0 + kChunkRows) / kChunkRows;
            CWorkerPool::Shared().ForEach(chunks, threads, [&](int chunk) {
                const std::int32_t ca = c0 + chunk * kChunkRows, cb = std::min(c1, ca + kChunkRows - 1);
                ShortImage sums(W, 1);
                std::vector<std::int32_t> columns(static_cast<std::size_t>(W), 0);
                const auto add = [&](std::int32_t r, std::int32_t mode) {
                    RowBoxSums(sums, 1, rowOf(r), k, W);
                    ColumnBoxSums(columns.data(), sums, 1, 0, W, mode);
                };
                std::int32_t lo, hi;
                window(ca, lo, hi);
                for (std::int32_t r = lo; r <= hi; ++r) add(r, 0);
                for (std::int32_t c = ca;; ++c) {
                    UnsharpMaskRow(out.data() + static_cast<std::size_t>(c - c0) * stride, rowOf(c), columns.data(),
                                   (hi - lo + 1) * k, strength, W);
                    if (c == cb) break;
                    std::int32_t nextLo, nextHi;
                    window(c + 1, nextLo, nextHi);
                    for (std::int32_t r = hi + 1; r <= nextHi; ++r) add(r, 0);
                    for (std::int32_t r = lo; r < nextLo; ++r) add(r, 2);
                    lo = nextLo;
                    hi = nextHi;
                }
            });
            write(c0, c1, out.data());
            for (std::int32_t c = c0; c <= c1 && ok; ++c)
                if (c > h && c <= H - h) progress.At(c);
        }
    }
    m_observer.SetCaption("");
    m_observer.SetPercent(0);
    return ok;
}

// --- screens -------------------------------------------------------------------------------------

bool CFullResolutionPass::RunDiffusionStage()
{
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
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(W), 0);
    bool ok = true;
    std::int16_t status = kImageDone;
    // The rows in and out go through bands of rows, each band one transfer.
    const std::size_t stride = static_cast<std::size_t>(s.RowStride);
    CBandReader input(*this, in, H, stride);
    CBandWriter output(*this, out, H, stride);
    const auto take = [&](std::int32_t r, std::int32_t slot) {
        const std::uint8_t* row = input.Row(r);
        ok = ok && row != nullptr;
        if (ok) CopyRowInto2D(ring, slot, row, 1, std::min<std::int32_t>(W, static_cast<std::int32_t>(stride)));
    };
    std::int32_t cur = 1, next = 2;
    take(1, cur);
    CProgress progress(m_observer, H, 10);
    for (std::int32_t i = 2; i <= H && ok; ++i) {
        take(i, next);
        if (!ok) break;
        std::uint8_t* row = output.Row(i - 1);
        if (!noisy) {
            DiffuseErrorRow(row, W, 127, ring, cur, next, w.EDGainPositive, w.EDGainNegative);
        } else {
            TilePatternRow(i - 1, m_engine.Screens.NoisePattern, noise.data(), W, status);
            DiffuseScreenRow(row, W, ring, cur, next, noise.data(), wn, wb, w.EDGainPositive, w.EDGainNegative);
        }
        ok = output.Done(i - 1);
        std::swap(cur, next);
        progress.At(i);
    }
    // The last row holds the error it received: thresholded at 127.
    if (ok) {
        const std::int16_t* last = ring.Row(cur);
        std::uint8_t* row = output.Row(H);
        for (std::int32_t j = 0; j < W; ++j) row[j] = last[j] > 127 ? 255 : 0;
        ok = output.Done(H);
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
    CBandReader image(*this, two ? a : b, H, stride), screen(*this, FileOf(kStageScreen), H, stride);
    CBandWriter result(*this, out, H, stride);
    bool ok = true;
    CProgress progress(m_observer, H, 10);
    for (std::int32_t r = 1; r <= H && ok; ++r) {
        const std::uint8_t* in = image.Row(r);
        const std::uint8_t* dots = two ? screen.Row(r) : nullptr;
        ok = in && (!two || dots);
        if (!ok) break;
        if (two)
            BlendScreenRow(result.Row(r), W, in, w.ImageWeight, dots, w.ScreenWeight, mode, w.OutputThreshold);
        else
            ThresholdRow(result.Row(r), W, in, mode, w.OutputThreshold);
        ok = result.Done(r);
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

    // Material row m in slot (m - 1) mod R + 1 of a ring that holds the rows
    // a band of centres burns: centres c0 .. c1 reach rows c0 - h .. c1 + h.
    const std::int32_t R = kBurnBand + k - 1;
    ShortImage3 ring(W, R);
    const auto slotOf = [R](std::int32_t m) { return (m - 1) % R + 1; };
    const std::size_t engravedStride = static_cast<std::size_t>(s.RowStride);
    std::vector<std::uint8_t> engravedRows(static_cast<std::size_t>(kBurnBand) * engravedStride, 0);
    CBandWriter output(*this, out, H, outStride);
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
        IntRgbToBgrRow(source, output.Row(n), W);
        ok = ok && output.Done(n);
    };

    // The burn of a band of centres runs on the worker pool in parts of the
    // width: each part takes every centre of the band in turn, and a pixel's
    // updates come in the same order whatever part makes it.
    const int threads = CWorkerPool::DefaultThreads();
    const std::int32_t parts = std::max({1, std::min<std::int32_t>(2 * threads, W / kBurnPartLeast), W / kBurnPartPixels});
    for (std::int32_t m = 1; m <= k - 1; ++m) material.GetTextureRow(m, ring.Row(slotOf(m)), W, palette, status);
    CProgress progress(m_observer, H, 10);
    for (std::int32_t c0 = h + 1; c0 <= H - h && ok; c0 += kBurnBand) {
        const std::int32_t c1 = std::min(H - h, c0 + kBurnBand - 1);
        ok = ReadRows(engraved, c0, c1 - c0 + 1, engravedRows.data(), engravedStride);
        if (!ok) break;
        for (std::int32_t c = c0; c <= c1; ++c) material.GetTextureRow(c + h, ring.Row(slotOf(c + h)), W, palette, status);
        CWorkerPool::Shared().ForEach(parts, threads, [&](int part) {
            const std::int32_t first = 1 + static_cast<std::int32_t>(static_cast<std::int64_t>(W) * part / parts);
            const std::int32_t last = static_cast<std::int32_t>(static_cast<std::int64_t>(W) * (part + 1) / parts);
            std::int16_t* rows[5];
            for (std::int32_t c = c0; c <= c1; ++c) {
                for (std::int32_t y = 0; y < k; ++y) rows[y] = ring.Row(slotOf(c - h + y));
                BurnRowsPart(k, engravedRows.data() + static_cast<std::size_t>(c - c0) * engravedStride, rows, K, W,
                             polarity, mode == 1 ? nullptr : T, first, last);
            }
        });
        // Material rows c0 - h .. c1 - h take no further burn.
        for (std::int32_t c = c0; c <= c1 && ok; ++c) {
            writeRow(c - h, ring.Row(slotOf(c - h)));
            progress.At(c);
        }
    }
    // The rows below the last centre.
    for (std::int32_t m = H - k + 2; m <= H && ok; ++m) writeRow(m, ring.Row(slotOf(m)));
    m_observer.SetCaption("");
    m_observer.SetPercent(0);
    return ok;
}

}  // namespace nv2
