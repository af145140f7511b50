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
#include <atomic>
#include <functional>
#include <initializer_list>
#include <latch>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace nv2 {

namespace {

constexpr const char* kFailTitle = "Processing Not Completed";
constexpr std::int64_t kLargePass = 1000000;   // pixels above which the wait window shows

const char* const kStageFileNames[5] = {"", "TMP___01.TMP", "TMP___02.TMP", "TMP___03.TMP", "TMP___04.TMP"};

// The stages run over bands of about kBandBytes of 8-bit rows (BandRows),
// each band written in one transfer. Within a band the mix and threshold
// are shared out in chunks of kChunkRows rows, and the unsharp mask and the
// burn simulation in parts of the width of kBurnPartPixels pixels or so (a
// part's rows stay in a processor's cache), at least two a thread where
// the width allows.
constexpr std::size_t kBandBytes = std::size_t(256) << 10;
constexpr std::int32_t kChunkRows = 8;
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

    // The files of the stages that run; a stage that does not run names
    // the image before it. The screen switch does not take part in whether
    // a screen is made.
    const bool grayStage = IsOn(w.GrayStageOn) || IsOn(w.EnhanceStageOn);
    const bool screenStage = IsOn(w.DitherStageOn) || IsOn(w.PatternStageOn);
    const bool mixStage = w.ThresholdStageOn != 0 ||
                          !(w.ScreenStageOn == 0 || w.ScreenWeight == 0 || w.ImageWeight == 0);
    const CSessionState& session = e.Session;
    const bool simulationStage = IsOn(w.SimulationStageOn) && IsOn(session.SimulationOption);
    if (grayStage) {
        if (!MakeStageFile(kStageGrayEdge)) return Fail(m_failedFile);
    } else {
        stage[kStageGrayEdge] = input;
    }
    if (screenStage) {
        if (!MakeStageFile(kStageScreen)) return Fail(m_failedFile);
    } else {
        stage[kStageScreen] = stage[kStageGrayEdge];
    }
    if (mixStage) {
        if (!MakeStageFile(kStageEngraved)) return Fail(m_failedFile);
    } else if (w.ScreenStageOn == 0 || w.ScreenWeight == 0) {
        stage[kStageEngraved] = stage[kStageGrayEdge];
    } else {
        stage[kStageEngraved] = stage[kStageScreen];
    }
    if (simulationStage) {
        if (!MakeStageFile(kStageSimulation)) return Fail(m_failedFile);
    } else {
        stage[kStageSimulation] = stage[kStageEngraved];
    }
    if (!RunStages()) return Fail(m_failedFile);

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

// --- the stages ------------------------------------------------------------------------------------

namespace {

// Output row c's unsharp window for a kernel of 2h + 1 rows on an image of
// H rows: rows lo .. hi around it, shrunk symmetrically at the first and
// last rows (rows 1 .. 2c - 1 at the top, 2c - H .. H at the bottom).
void EdgeWindow(std::int32_t c, std::int32_t h, std::int32_t H, std::int32_t& lo, std::int32_t& hi)
{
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
}

// Bands of rows in flight at once in each plane of the run: a band is made
// in one step and read or written up to five steps later.
constexpr std::int32_t kRingBands = 6;

// The zeroed memory of a run, in pieces of given sizes (each aligned to a
// cache line), mapped with its pages present. A page's first touch is a
// trap of its own, and on a virtual machine a costly one: for the few
// megabytes of a run's bands that came to more than a tenth of the run.
class CRunMemory {
public:
    explicit CRunMemory(std::initializer_list<std::size_t> sizes)
    {
        for (std::size_t size : sizes) {
            m_offsets.push_back(m_nBytes);
            m_nBytes += (size + 63) / 64 * 64;
        }
        if (m_nBytes == 0) return;
        void* mapped = ::mmap(nullptr, m_nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (mapped != MAP_FAILED) {
            m_pBase = static_cast<std::uint8_t*>(mapped);
        } else {
            m_fallback.assign(m_nBytes + 64, 0);
            m_pBase = m_fallback.data() + (64 - reinterpret_cast<std::uintptr_t>(m_fallback.data()) % 64) % 64;
        }
    }
    ~CRunMemory()
    {
        if (m_pBase && m_fallback.empty()) ::munmap(m_pBase, m_nBytes);
    }
    CRunMemory(const CRunMemory&) = delete;
    CRunMemory& operator=(const CRunMemory&) = delete;
    template <typename T>
    T* Piece(std::size_t i) const
    {
        return reinterpret_cast<T*>(m_pBase + m_offsets[i]);
    }

private:
    std::vector<std::size_t> m_offsets;
    std::size_t m_nBytes = 0;
    std::uint8_t* m_pBase = nullptr;
    std::vector<std::uint8_t> m_fallback;
};

// One 8-bit plane of the run: the rows of the last kRingBands bands.
class CBandRing {
public:
    static std::size_t Bytes(std::int32_t bandRows, std::size_t stride)
    {
        return static_cast<std::size_t>(kRingBands) * bandRows * stride;
    }
    CBandRing(std::uint8_t* rows, std::int32_t bandRows, std::size_t stride)
        : m_pRows(rows), m_nBand(bandRows), m_nStride(stride)
    {
    }
    std::uint8_t* Row(std::int32_t r) const
    {
        const std::int32_t band = (r - 1) / m_nBand;
        return m_pRows + (static_cast<std::size_t>(band % kRingBands) * m_nBand + (r - 1) % m_nBand) * m_nStride;
    }

private:
    std::uint8_t* m_pRows;
    std::int32_t m_nBand;
    std::size_t m_nStride;
};

// The shared-out work of one step: body(0 .. count - 1), each once, taken
// in order by up to `helpers` workers of the pool and, once it has done its
// own work, by the thread that runs the step (Join).
class CStepWork {
public:
    CStepWork(CWorkerPool& pool, int helpers, int count, std::function<void(int)> body)
        : m_nCount(count), m_body(std::move(body)), m_done(std::min(helpers, count))
    {
        if (std::min(helpers, count) > 0)
            pool.Post(
                [this] {
                    Take();
                    m_done.count_down();
                },
                std::min(helpers, count));
    }
    CStepWork(const CStepWork&) = delete;
    CStepWork& operator=(const CStepWork&) = delete;
    // Takes what is left, then waits for the helpers.
    void Join()
    {
        Take();
        m_done.wait();
    }

private:
    void Take()
    {
        for (int i = m_nNext.fetch_add(1); i < m_nCount; i = m_nNext.fetch_add(1)) m_body(i);
    }

    std::atomic<int> m_nNext {0};
    int m_nCount;
    std::function<void(int)> m_body;
    std::latch m_done;
};

}  // namespace

// The stages run together over bands of rows, as a pipeline in steps. At
// step t one worker makes the screen of band t - 1 (the diffusion, in which
// every row needs the one before, runs band after band), the others make
// the grey rows of band t, mix and threshold band t - 3 and burn the
// centres of band t - 4, and this thread, which alone reads and writes the
// files and talks to the observer, meanwhile writes what the step before
// finished and reads what the next one needs, then joins the others. Every
// stage computes each row exactly as it would alone, so the files are the
// same, byte for byte, whatever the number of threads.
//
// The progress panel shows the first stage still at work: its caption and
// how far its rows are written.
bool CFullResolutionPass::RunStages()
{
    CEngineState& e = m_engine;
    const WorkingValues& w = e.Work;
    const auto& stage = e.StageSlots;
    const ImageSlot& inputSlot = e.Store.Slot(e.Input.InputSlot);
    const std::int32_t W = inputSlot.Width, H = inputSlot.Height;
    const std::size_t stride = static_cast<std::size_t>(inputSlot.RowStride);
    const std::int16_t source = e.Input.InputFileNumber;

    const bool grayStage = stage[kStageGrayEdge] != stage[kStageOriginal];
    const bool screenStage = stage[kStageScreen] != stage[kStageGrayEdge];
    const bool mixStage = stage[kStageEngraved] != stage[kStageScreen] && stage[kStageEngraved] != stage[kStageGrayEdge];
    const bool simulationStage = stage[kStageSimulation] != stage[kStageEngraved];
    if (!grayStage && !screenStage && !mixStage && !simulationStage) return true;
    const bool gray = grayStage && IsOn(w.GrayStageOn), enhance = grayStage && IsOn(w.EnhanceStageOn);
    // With both screens asked for, the pattern is the screen (the diffusion
    // would only be written over).
    const bool pattern = screenStage && IsOn(w.PatternStageOn);

    const std::int32_t B = BandRows(stride);
    const std::int32_t bands = (H + B - 1) / B;
    const auto firstRow = [B](std::int32_t band) { return 1 + band * B; };
    const auto lastRow = [B, H](std::int32_t band) { return std::min(H, (band + 1) * B); };

    // An image smaller than the kernel takes the largest odd kernel that fits.
    const std::int32_t k = enhance ? FittedKernel(2 * Fix(w.EdgeKernelSize / 2.0) + 1, W, H) : 1;
    const std::int32_t h = k / 2;
    // The burn's kernel, cut the same way to the image's height (below).
    if (simulationStage) e.Laser.BuildBurnKernel(e.LaserRecords());
    const std::int32_t kb = simulationStage ? FittedKernel(e.Laser.KernelSize, e.Laser.KernelSize, H) : 1;
    const std::int32_t kh = kb / 2;
    // The material rows a band of centres burns, the texture's period and
    // the simulation's row bytes.
    const std::int32_t R = B + kb - 1;
    const std::int32_t period = simulationStage ? std::min(W, std::max(1, e.Material.TextureWidth())) : 1;
    const std::size_t outStride = simulationStage ? static_cast<std::size_t>(SlotOf(kStageSimulation).RowStride) : 1;

    const std::size_t ringBytes = CBandRing::Bytes(B, stride);
    const std::size_t windowBytes = k > 1 ? static_cast<std::size_t>(B + k - 1) * stride : 0;
    const std::size_t materialBytes = simulationStage ? static_cast<std::size_t>(R) * 3 * W * sizeof(std::int16_t) : 0;
    const std::size_t periodBytes =
        simulationStage ? static_cast<std::size_t>(R + 1) * 3 * period * sizeof(std::int16_t) : 0;
    const std::size_t finishedBytes = simulationStage ? static_cast<std::size_t>(B + kb) * outStride : 0;
    const CRunMemory memory {ringBytes,  screenStage ? ringBytes : 0, mixStage ? ringBytes : 0, windowBytes,
                             windowBytes, materialBytes, periodBytes, periodBytes, finishedBytes, finishedBytes};

    // The grey plane (the input as it is when no grey stage runs), the
    // screen, the engraved image; a stage that does not run reads the
    // plane its entry names.
    CBandRing grayRows(memory.Piece<std::uint8_t>(0), B, stride), screenRows(memory.Piece<std::uint8_t>(1), B, stride),
        engravedRows(memory.Piece<std::uint8_t>(2), B, stride);
    CBandRing& screenPlane = screenStage ? screenRows : grayRows;
    CBandRing& engravedPlane = mixStage ? engravedRows
                                        : ((w.ScreenStageOn == 0 || w.ScreenWeight == 0) ? grayRows : screenPlane);
    bool ok = true;
    const char* const firstFile = kStageFileNames[grayStage ? 1 : (screenStage ? 2 : (mixStage ? 3 : 4))];

    // --- grey mapping and edge enhancement: equalisation first, the levels after it.
    std::uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(v);
    if (gray) {
        BuildLevelsLUT(e.Tone.Levels, table);
        if (e.Tone.HistEqFlag == -1) {
            std::uint8_t levels[256];
            std::copy(table, table + 256, levels);
            for (int v = 0; v < 256; ++v) table[v] = levels[e.Tone.EqualizeTable[v]];
        }
    }
    // The toned input rows the unsharp windows of a band reach, for two
    // bands: the one in work and the next, read meanwhile.
    struct Window {
        std::uint8_t* rows;
        std::int32_t first = 1;
    };
    Window windows[2] = {{memory.Piece<std::uint8_t>(3)}, {memory.Piece<std::uint8_t>(4)}};
    // Reads and tones the input rows band needs: into the grey plane, or
    // with an unsharp mask into its window.
    const auto readBand = [&](std::int32_t band) {
        std::int32_t first = firstRow(band), last = lastRow(band), unused;
        std::uint8_t* rows = grayRows.Row(first);
        if (k > 1) {
            EdgeWindow(first, h, H, first, unused);
            EdgeWindow(lastRow(band), h, H, unused, last);
            windows[band % 2].first = first;
            rows = windows[band % 2].rows;
        }
        if (!ReadRows(source, first, last - first + 1, rows, stride)) {
            m_failedFile = firstFile;
            ok = false;
            return;
        }
        if (gray)
            for (std::int32_t r = first; r <= last; ++r) {
                std::uint8_t* row = rows + static_cast<std::size_t>(r - first) * stride;
                ApplyToneLUTRow(row, row, table, std::min<std::int32_t>(W, static_cast<std::int32_t>(stride)));
            }
    };
    // The unsharp mask of band's output rows over columns x0 .. x1: each
    // input row's box sums made once into a ring, the column sums of the
    // first row's window added afresh and slid down the band (the sums are
    // integers, so every pixel's are the same however the band is cut).
    const float strength = w.EdgeStrength;
    const auto sharpen = [&](std::int32_t band, std::int32_t x0, std::int32_t x1) {
        const Window& window = windows[band % 2];
        const auto in = [&](std::int32_t r) {
            return window.rows + static_cast<std::size_t>(r - window.first) * stride;
        };
        const std::int32_t n = x1 - x0 + 1, slots = k + 2;
        // Scratch kept by the thread from one band to the next.
        thread_local std::vector<std::int16_t> sums;
        thread_local std::vector<std::int32_t> columns;
        sums.resize(static_cast<std::size_t>(slots) * n);
        columns.assign(static_cast<std::size_t>(n), 0);
        const auto sumsOf = [&](std::int32_t r) { return sums.data() + static_cast<std::size_t>(r % slots) * n; };
        const auto add = [&](std::int32_t r) {
            std::int16_t* row = sumsOf(r);
            RowBoxSumsPart(row, in(r), k, W, x0, x1);
            for (std::int32_t i = 0; i < n; ++i) columns[i] += row[i];
        };
        const auto drop = [&](std::int32_t r) {
            const std::int16_t* row = sumsOf(r);
            for (std::int32_t i = 0; i < n; ++i) columns[i] -= row[i];
        };
        const std::int32_t ca = firstRow(band), cb = lastRow(band);
        std::int32_t lo, hi;
        EdgeWindow(ca, h, H, lo, hi);
        for (std::int32_t r = lo; r <= hi; ++r) add(r);
        for (std::int32_t c = ca;; ++c) {
            UnsharpMaskRow(grayRows.Row(c) + (x0 - 1), in(c) + (x0 - 1), columns.data(), (hi - lo + 1) * k, strength, n);
            if (c == cb) break;
            std::int32_t nextLo, nextHi;
            EdgeWindow(c + 1, h, H, nextLo, nextHi);
            for (std::int32_t r = hi + 1; r <= nextHi; ++r) add(r);
            for (std::int32_t r = lo; r < nextLo; ++r) drop(r);
            lo = nextLo;
            hi = nextHi;
        }
    };

    // --- the screen: a band after the one before it.
    std::optional<CDiffusionRows> diffusion;
    if (screenStage && !pattern) {
        std::int16_t wn = 0, wb = 0;
        NoiseWeights(w.NoiseGainFactor, wn, wb);
        diffusion.emplace(W, NoiseThresholdOn(w.NoiseGainFactor) ? &e.Screens.NoisePattern : nullptr, wn, wb,
                          w.EDGainPositive, w.EDGainNegative);
    }
    // Screen periods per image pixel; an image without a resolution counts
    // as 1 dpi rather than dividing by 0.
    std::optional<PatternLattice> lattice;
    if (pattern)
        lattice.emplace(F32(w.PatternScreenDpi / static_cast<double>(std::max(1, e.Input.ImageDpi))),
                        e.Screens.PatternAngle, w.PatternParams[3], W, H);
    // The screen of band's rows. The diffusion's row i - 1 is made when row
    // i comes in; the last row keeps the error it received, thresholded at
    // 127.
    const auto screenBand = [&](std::int32_t band) {
        if (pattern) {
            for (std::int32_t r = firstRow(band); r <= lastRow(band); ++r)
                lattice->SampleRow(screenRows.Row(r), e.Screens.Cell, W);
            return;
        }
        // Rows go two at a time where the band has two left (the pair's
        // chains of lookups overlap), else one.
        if (band == 0) diffusion->First(grayRows.Row(1));
        for (std::int32_t i = std::max(2, firstRow(band)); i <= lastRow(band);) {
            const bool pair = i + 1 <= lastRow(band);
            diffusion->Rows(i, grayRows.Row(i), pair ? grayRows.Row(i + 1) : nullptr, screenRows.Row(i - 1),
                            pair ? screenRows.Row(i) : nullptr);
            i += pair ? 2 : 1;
        }
        if (band == bands - 1) diffusion->Last(screenRows.Row(H));
    };

    // --- mix and threshold.
    const std::int16_t mode = IsOn(w.ThresholdStageOn) ? 1 : 0;
    const bool two = w.ScreenWeight != 0 && w.ImageWeight != 0 && w.ScreenStageOn != 0;
    CBandRing& single = (w.ScreenStageOn != 0 && w.ImageWeight == 0) ? screenPlane : grayRows;
    const auto mixRows = [&](std::int32_t first, std::int32_t last) {
        for (std::int32_t r = first; r <= last; ++r) {
            if (two)
                BlendScreenRow(engravedRows.Row(r), W, grayRows.Row(r), w.ImageWeight, screenPlane.Row(r),
                               w.ScreenWeight, mode, w.OutputThreshold);
            else
                ThresholdRow(engravedRows.Row(r), W, single.Row(r), mode, w.OutputThreshold);
        }
    };

    // --- the burn simulation.
    CMaterialPicture& material = e.Material;
    const MaterialRecord& record = e.Session.CurrentMaterial;
    const std::uint8_t polarity = w.PolarityByte;
    ColorTable palette;
    if (simulationStage && material.SampleSlot != 0) e.Store.GetImagePalette(material.SampleFileNumber, palette);
    // A kernel taller than the image is cut to the largest odd size that
    // fits, so the image has centre rows (kb above). Its width does not
    // matter: a centre row's first and last kh pixels never burn, so an
    // image no wider than 2 kh burns nothing rather than under a smaller
    // kernel.
    const std::int16_t colorMode = record.ColorMode;
    const CKernelRows kernel(e.Laser, record, kb);
    const std::int16_t* const* K = kernel.Rows();
    const std::int16_t* const* T = kernel.ColourTerms();
    // The pad colour of the frame in reverse polarity.
    std::int16_t pad[3] = {0, 0, 0};
    if (colorMode == 2)
        for (int c = 1; c <= 3; ++c) pad[c - 1] = record.BurnColors(c, 1);
    std::vector<std::int16_t> padRow(simulationStage ? 3 * static_cast<std::size_t>(W) : 0, 0);
    for (std::size_t x = 0; x < padRow.size(); x += 3)
        std::copy(pad, pad + 3, padRow.begin() + static_cast<std::ptrdiff_t>(x));
    const std::int32_t frame = std::min(kb - 1, W);
    // Material row m in slot (m - 1) mod R + 1 of a ring that holds the rows
    // a band of centres burns: centres c0 .. c1 reach rows c0 - kh .. c1 + kh.
    std::int16_t* const materialRows = memory.Piece<std::int16_t>(5);
    const auto materialRow = [&](std::int32_t m) {
        return materialRows + static_cast<std::size_t>((m - 1) % R) * 3 * static_cast<std::size_t>(W);
    };
    // A texture row is its first period repeated: this thread decodes the
    // periods of the rows a band's centres reach first, the burn's parts
    // spread them over their columns.
    struct Periods {
        std::int16_t* rows;
        std::int32_t first = 1, last = 0;   // the material rows they start
    };
    Periods periods[2] = {{memory.Piece<std::int16_t>(6)}, {memory.Piece<std::int16_t>(7)}};
    // The simulation's finished rows of a band, as written, for two bands:
    // the one the burn makes and the one written meanwhile.
    struct Finished {
        std::uint8_t* rows;
        std::int32_t first = 1, last = 0;
    };
    Finished finished[2] = {{memory.Piece<std::uint8_t>(8)}, {memory.Piece<std::uint8_t>(9)}};
    std::int32_t loaded = 0;   // material rows decoded
    std::int16_t textureStatus = kImageDone;
    // The centres of band: those with kh rows above and below.
    const auto centres = [&](std::int32_t band, std::int32_t& c0, std::int32_t& c1) {
        c0 = std::max(firstRow(band), kh + 1);
        c1 = std::min(lastRow(band), H - kh);
    };
    // The material rows that take no further burn once band's centres are
    // burnt: up to the last centre's first row, every row after the last.
    const auto finishedBy = [&](std::int32_t band) {
        if (band < 0) return 0;
        if (band == bands - 1) return H;
        std::int32_t c0, c1;
        centres(band, c0, c1);
        return c1 - kh;
    };
    const auto decodePeriods = [&](std::int32_t band) {
        std::int32_t c0, c1;
        centres(band, c0, c1);
        Periods& p = periods[band % 2];
        p.first = loaded + 1;
        p.last = c0 <= c1 ? std::min(H, c1 + kh) : loaded;
        for (; loaded < p.last; ++loaded)
            material.GetTextureRow(loaded + 1, p.rows + static_cast<std::size_t>(loaded + 1 - p.first) * 3 * period,
                                   period, palette, textureStatus);
    };
    // The unsharp mask and the burn run in parts of the width. A part of the
    // burn lays the texture of the band's new material rows over its
    // columns, takes every centre of the band in turn (a pixel's updates
    // come in the same order whatever part makes it) and writes its columns
    // of the rows that are finished, in reverse polarity with a frame kb - 1
    // pixels wide in the pad colour on all four sides.
    const int threads = CWorkerPool::DefaultThreads();
    const std::int32_t parts =
        std::max({1, std::min<std::int32_t>(2 * threads, W / kBurnPartLeast), W / kBurnPartPixels});
    const auto burnPart = [&](std::int32_t band, std::int32_t part) {
        const std::int32_t first = 1 + static_cast<std::int32_t>(static_cast<std::int64_t>(W) * part / parts);
        const std::int32_t last = static_cast<std::int32_t>(static_cast<std::int64_t>(W) * (part + 1) / parts);
        const Periods& p = periods[band % 2];
        for (std::int32_t m = p.first; m <= p.last; ++m) {
            const std::int16_t* from = p.rows + static_cast<std::size_t>(m - p.first) * 3 * period;
            std::int16_t* to = materialRow(m);
            for (std::int32_t x = first - 1; x < last;) {
                const std::int32_t at = x % period, run = std::min(last - x, period - at);
                std::copy_n(from + 3 * static_cast<std::ptrdiff_t>(at), 3 * run, to + 3 * static_cast<std::ptrdiff_t>(x));
                x += run;
            }
        }
        std::int32_t c0, c1;
        centres(band, c0, c1);
        std::int16_t* rows[5];
        for (std::int32_t c = c0; c <= c1; ++c) {
            for (std::int32_t y = 0; y < kb; ++y) rows[y] = materialRow(c - kh + y);
            BurnRowsPart(kb, engravedPlane.Row(c), rows, K, W, polarity, colorMode == 1 ? nullptr : T, first, last);
        }
        Finished& f = finished[band % 2];
        for (std::int32_t n = f.first; n <= f.last; ++n) {
            std::int16_t* row = materialRow(n);
            const std::int16_t* from = row;
            if (polarity != 0) {
                if (n < kb || n > H - kb + 1) {
                    from = padRow.data();
                } else {
                    for (std::int32_t x = first - 1; x < last; ++x)
                        if (x < frame || x >= W - frame) std::copy(pad, pad + 3, row + 3 * static_cast<std::ptrdiff_t>(x));
                }
            }
            IntRgbToBgrRow(from + 3 * static_cast<std::ptrdiff_t>(first - 1),
                           f.rows + static_cast<std::size_t>(n - f.first) * outStride +
                               3 * static_cast<std::size_t>(first - 1),
                           last - first + 1);
        }
    };

    // --- progress: the stages that run, in order.
    struct Shown {
        const char* caption;
        std::int32_t from, to;   // the rows whose progress is shown
        int parts;
        std::int32_t written = 0, reported = 0;
    };
    std::vector<Shown> shown;
    if (grayStage)
        shown.push_back({gray && enhance ? kGrayAndEdges : (gray ? kGrayOnly : kEdgesOnly), k > 1 ? h + 1 : 1,
                         k > 1 ? H - h : H, k > 1 ? 10 : 5});
    if (screenStage) shown.push_back({pattern ? kPattern : kDiffusion, pattern ? 1 : 2, H, 10});
    if (mixStage) shown.push_back({kMixThreshold, 1, H, 10});
    if (simulationStage) shown.push_back({kEngraving, kh + 1, H - kh, 10});
    std::vector<CProgress> progress;
    for (const Shown& s : shown) progress.emplace_back(m_observer, H, s.parts);
    std::size_t showing = 0;
    m_observer.SetCaption(shown[0].caption);
    const auto report = [&]() {
        while (showing < shown.size()) {
            Shown& s = shown[showing];
            for (; s.reported < std::min(s.written, s.to); ++s.reported)
                if (s.reported + 1 >= s.from) progress[showing].At(s.reported + 1);
            if (s.written < H) return;
            m_observer.SetCaption("");
            m_observer.SetPercent(0);
            if (++showing < shown.size()) m_observer.SetCaption(shown[showing].caption);
        }
    };
    std::size_t index = 0;
    const auto written = [&](bool on, std::int32_t rows) {
        if (on) shown[index++].written = rows;
    };

    // --- the steps.
    CWorkerPool& pool = CWorkerPool::Shared();
    // The workers this run may use: as many as the pool has up to threads -
    // 1 (fewer when the system refuses a thread; with none, everything runs
    // on this thread).
    const int workers = threads > 1 ? std::min(threads - 1, pool.Reserve(threads - 1)) : 0;
    const auto writeBand = [&](int entry, CBandRing& plane, std::int32_t band) {
        const std::int32_t first = firstRow(band);
        if (ok && !WriteRows(FileOf(entry), first, lastRow(band) - first + 1, plane.Row(first), stride)) {
            m_failedFile = kStageFileNames[entry];
            ok = false;
        }
    };
    const auto inStep = [](std::int32_t band, std::int32_t count) { return band >= 0 && band < count; };
    readBand(0);
    for (std::int32_t t = 0; t <= bands + 4 && ok; ++t) {
        const std::int32_t sharpBand = k > 1 && t < bands ? t : -1;
        const std::int32_t screenNow = screenStage && inStep(t - 1, bands) ? t - 1 : -1;
        const std::int32_t mixBand = mixStage && inStep(t - 3, bands) ? t - 3 : -1;
        const std::int32_t burnBand = simulationStage && inStep(t - 4, bands) ? t - 4 : -1;
        if (burnBand >= 0) {
            Finished& f = finished[burnBand % 2];
            f.first = finishedBy(burnBand - 1) + 1;
            f.last = finishedBy(burnBand);
        }

        // The screen on a worker of its own, the rest shared out meanwhile.
        std::latch screenDone(1);
        const bool screenApart = screenNow >= 0 && workers > 0;
        if (screenApart)
            pool.Post([&, screenNow] {
                screenBand(screenNow);
                screenDone.count_down();
            });
        else if (screenNow >= 0)
            screenBand(screenNow);
        const std::int32_t sharpChunks = sharpBand >= 0 ? parts : 0;
        const std::int32_t mixChunks = mixBand >= 0 ? (lastRow(mixBand) - firstRow(mixBand) + kChunkRows) / kChunkRows : 0;
        const std::int32_t burnParts = burnBand >= 0 ? parts : 0;
        CStepWork work(pool, workers - (screenApart ? 1 : 0), sharpChunks + mixChunks + burnParts, [&](int item) {
            if (item < sharpChunks) {
                sharpen(sharpBand, 1 + static_cast<std::int32_t>(static_cast<std::int64_t>(W) * item / parts),
                        static_cast<std::int32_t>(static_cast<std::int64_t>(W) * (item + 1) / parts));
            } else if (item < sharpChunks + mixChunks) {
                const std::int32_t ra = firstRow(mixBand) + (item - sharpChunks) * kChunkRows;
                mixRows(ra, std::min(lastRow(mixBand), ra + kChunkRows - 1));
            } else {
                burnPart(burnBand, item - sharpChunks - mixChunks);
            }
        });

        // This thread, meanwhile: what the step before finished to the
        // files, and what the next step needs from them.
        index = 0;
        if (grayStage && inStep(t - 1, bands)) writeBand(kStageGrayEdge, grayRows, t - 1);
        written(grayStage, t >= 1 ? lastRow(std::min(t - 1, bands - 1)) : 0);
        if (screenStage && inStep(t - 4, bands)) writeBand(kStageScreen, screenRows, t - 4);
        written(screenStage, t >= 4 ? lastRow(std::min(t - 4, bands - 1)) : 0);
        if (mixStage && inStep(t - 4, bands)) writeBand(kStageEngraved, engravedRows, t - 4);
        written(mixStage, t >= 4 ? lastRow(std::min(t - 4, bands - 1)) : 0);
        if (simulationStage && inStep(t - 5, bands)) {
            const Finished& f = finished[(t - 5) % 2];
            if (ok && f.first <= f.last &&
                !WriteRows(FileOf(kStageSimulation), f.first, f.last - f.first + 1, f.rows, outStride)) {
                m_failedFile = kStageFileNames[kStageSimulation];
                ok = false;
            }
        }
        written(simulationStage, t >= 5 ? finishedBy(std::min(t - 5, bands - 1)) : 0);
        if (ok && t + 1 < bands) readBand(t + 1);
        if (simulationStage && inStep(t - 3, bands)) decodePeriods(t - 3);
        if (ok) report();

        work.Join();
        if (screenApart) screenDone.wait();
    }
    return ok;
}

}  // namespace nv2
