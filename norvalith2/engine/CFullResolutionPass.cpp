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

// The stages of one pass over bands of rows: the run's shape, its memory,
// and each stage as a procedure over a band (or a part of one) that the
// steps of RunStages call. Every stage computes each row exactly as it
// would alone over the file of the stage before, so the files are the
// same, byte for byte, however the bands are shared out.
class CFullResolutionPass::CBandedRun {
public:
    explicit CBandedRun(CFullResolutionPass& pass);
    CBandedRun(const CBandedRun&) = delete;
    CBandedRun& operator=(const CBandedRun&) = delete;

    std::int32_t FirstRow(std::int32_t band) const { return 1 + band * B; }
    std::int32_t LastRow(std::int32_t band) const { return std::min(H, (band + 1) * B); }

    // --- this thread: the files ---
    // The input rows band needs: into the grey plane, or with an unsharp
    // mask, toned, into the band's window (each row read as the grey stage
    // takes it, through the tone table). False on a read error.
    bool ReadInputBand(std::int32_t band);
    // The texture rows band's centres reach first, one period of each.
    void ReadTextureRows(std::int32_t band);
    // Band's rows of a plane into the stage file of entry. False on a write
    // error.
    bool WriteBand(int entry, const CBandRing& plane, std::int32_t band);
    // The simulation rows band finished into the simulation file.
    bool WriteSimulationBand(std::int32_t band);
    // The simulation rows band finishes: those the burn of its centres
    // leaves for good, after the band before's.
    void StartSimulationBand(std::int32_t band);
    // The last simulation row that no centre after band burns.
    std::int32_t FinishedBy(std::int32_t band) const;
    // The planes the stage files are written from.
    const CBandRing& GrayPlane() const { return m_grayRows; }
    const CBandRing& ScreenPlane() const { return m_screenRows; }
    const CBandRing& EngravedPlane() const { return m_engravedRows; }

    // --- the stages, on any thread ---
    // Grey mapping and edge enhancement of band's rows over columns x0 ..
    // x1: the unsharp mask of the toned rows, or the tone table alone.
    void RunGrayEnhanceStage(std::int32_t band, std::int32_t x0, std::int32_t x1);
    // The error diffusion of band's rows, after the band before's.
    void RunDiffusionStage(std::int32_t band);
    // The rotated pattern screen of band's rows, after the band before's.
    void RunPatternStage(std::int32_t band);
    // Mix and threshold of rows first .. last into the engraved plane.
    void RunMixThresholdStage(std::int32_t first, std::int32_t last);
    // The burn of band's centres on part of the width, and its columns of
    // the simulation rows they finish.
    void RunSimulationStage(std::int32_t band, std::int32_t part);

    CFullResolutionPass& m_pass;
    CEngineState& e;
    const WorkingValues& w;
    std::int32_t W, H;
    std::size_t stride;
    bool grayStage, screenStage, mixStage, simulationStage;
    bool gray, enhance, pattern;
    std::int32_t B, bands;
    std::int32_t k, h;       // the unsharp mask's kernel
    std::int32_t kb, kh;     // the burn's kernel
    std::int32_t parts;      // of the width, for the unsharp mask and the burn
    bool ok = true;

private:
    // The finished simulation rows of a band, as the file takes them.
    struct Finished {
        std::uint8_t* rows;
        std::int32_t first = 1, last = 0;
    };
    // The texture rows of a band, one period of each.
    struct Periods {
        std::int16_t* rows;
        std::int32_t first = 1, last = 0;   // the material rows they start
    };
    // The toned input rows the unsharp windows of a band reach.
    struct Window {
        std::uint8_t* rows;
        std::int32_t first = 1;
    };

    // The centres of band: those with kh rows above and below.
    void Centres(std::int32_t band, std::int32_t& c0, std::int32_t& c1) const
    {
        c0 = std::max(FirstRow(band), kh + 1);
        c1 = std::min(LastRow(band), H - kh);
    }
    // Material row m in slot (m - 1) mod R + 1 of a ring that holds the rows
    // a band of centres burns: centres c0 .. c1 reach rows c0 - kh .. c1 + kh.
    std::int16_t* MaterialRow(std::int32_t m) const
    {
        return m_pMaterialRows + static_cast<std::size_t>((m - 1) % R) * 3 * static_cast<std::size_t>(W);
    }
    // Columns x0 .. x1 of a colour row as simulation row n of f.
    void PutSimulationRow(const Finished& f, std::int32_t n, const std::int16_t* row, std::int32_t x0,
                          std::int32_t x1) const;
    // Finished material row n (F) as simulation row n, columns x0 .. x1. In
    // reverse polarity the simulation has a frame kb - 1 pixels wide in the
    // pad colour on all four sides: F's first and last kb - 1 pixels take
    // it, and the first kb - 1 rows are pad rows (each written as its
    // finished row comes, so a photo of fewer than 2 kb - 1 rows has them
    // too).
    void WriteSimulationRow(const Finished& f, std::int32_t n, std::int16_t* F, std::int32_t x0,
                            std::int32_t x1) const;
    // The pad row as the next four rows after row n; n advances by 4.
    void WritePadRows4(const Finished& f, std::int32_t& n, std::int32_t x0, std::int32_t x1) const;
    // The last ring rows, material rows n + 1 .. n + 4 (or n + 2) in image
    // order, as the next rows; n advances by 4 (or 2).
    void WriteLastRingRows4(const Finished& f, std::int32_t& n, std::int16_t* const rows[4], std::int32_t x0,
                            std::int32_t x1) const;
    void WriteLastRingRows2(const Finished& f, std::int32_t& n, std::int16_t* const rows[2], std::int32_t x0,
                            std::int32_t x1) const;

    // The burn kernel of the laser model, cut to the image's height; its size.
    std::int32_t FittedBurnKernel();
    // The run's memory: the planes, the unsharp windows, the burn's rows.
    CRunMemory MapMemory() const;

    std::int16_t m_source;
    const char* m_firstFile;
    std::int32_t R;                        // the material ring's rows
    std::int32_t m_period;                 // of the texture
    std::size_t m_outStride;               // the simulation's row bytes
    CRunMemory m_memory;
    // The grey plane (the input as it is when no grey stage runs), the
    // screen, the engraved image; a stage that does not run reads the
    // plane its entry names.
    CBandRing m_grayRows, m_screenRows, m_engravedRows;
    CBandRing* m_screenPlane;
    CBandRing* m_engravedPlane;
    CBandRing* m_singlePlane;              // the mix's one source
    std::uint8_t m_tone[256];
    Window m_windows[2];
    float m_strength;
    std::optional<CDiffusionRows> m_diffusion;
    std::optional<PatternLattice> m_lattice;
    std::int16_t m_mode;                   // 1 threshold, 0 mix only
    bool m_twoSources;
    // The burn.
    ColorTable m_palette;
    std::int16_t m_colorMode;
    std::optional<CKernelRows> m_kernel;
    std::uint8_t m_polarity;
    std::int16_t m_pad[3] = {0, 0, 0};
    std::vector<std::int16_t> m_padRow;
    std::int32_t m_frame;
    std::int16_t* m_pMaterialRows;
    Periods m_periods[2];
    Finished m_finished[2];
    std::int32_t m_loaded = 0;             // material rows decoded
    std::int16_t m_textureStatus = kImageDone;
};

CFullResolutionPass::CBandedRun::CBandedRun(CFullResolutionPass& pass)
    : m_pass(pass), e(pass.m_engine), w(e.Work),
      W(e.Store.Slot(e.Input.InputSlot).Width), H(e.Store.Slot(e.Input.InputSlot).Height),
      stride(static_cast<std::size_t>(e.Store.Slot(e.Input.InputSlot).RowStride)),
      grayStage(e.StageSlots[kStageGrayEdge] != e.StageSlots[kStageOriginal]),
      screenStage(e.StageSlots[kStageScreen] != e.StageSlots[kStageGrayEdge]),
      mixStage(e.StageSlots[kStageEngraved] != e.StageSlots[kStageScreen] &&
               e.StageSlots[kStageEngraved] != e.StageSlots[kStageGrayEdge]),
      simulationStage(e.StageSlots[kStageSimulation] != e.StageSlots[kStageEngraved]),
      gray(grayStage && IsOn(w.GrayStageOn)), enhance(grayStage && IsOn(w.EnhanceStageOn)),
      // With both screens asked for, the pattern is the screen (the
      // diffusion would only be written over).
      pattern(screenStage && IsOn(w.PatternStageOn)), B(BandRows(stride)), bands((H + B - 1) / B),
      // An image smaller than the kernel takes the largest odd kernel that fits.
      k(enhance ? FittedKernel(2 * Fix(w.EdgeKernelSize / 2.0) + 1, W, H) : 1), h(k / 2),
      kb(simulationStage ? FittedBurnKernel() : 1), kh(kb / 2),
      parts(std::max({1, std::min<std::int32_t>(2 * CWorkerPool::DefaultThreads(), W / kBurnPartLeast),
                      W / kBurnPartPixels})),
      m_source(e.Input.InputFileNumber),
      m_firstFile(kStageFileNames[grayStage ? 1 : (screenStage ? 2 : (mixStage ? 3 : 4))]),
      // The material rows a band of centres burns, the texture's period and
      // the simulation's row bytes.
      R(B + kb - 1), m_period(simulationStage ? std::min(W, std::max(1, e.Material.TextureWidth())) : 1),
      m_outStride(simulationStage ? static_cast<std::size_t>(pass.SlotOf(kStageSimulation).RowStride) : 1),
      m_memory(MapMemory()),
      m_grayRows(m_memory.Piece<std::uint8_t>(0), B, stride), m_screenRows(m_memory.Piece<std::uint8_t>(1), B, stride),
      m_engravedRows(m_memory.Piece<std::uint8_t>(2), B, stride),
      m_windows {{m_memory.Piece<std::uint8_t>(3)}, {m_memory.Piece<std::uint8_t>(4)}},
      m_pMaterialRows(m_memory.Piece<std::int16_t>(5)),
      m_periods {{m_memory.Piece<std::int16_t>(6)}, {m_memory.Piece<std::int16_t>(7)}},
      m_finished {{m_memory.Piece<std::uint8_t>(8)}, {m_memory.Piece<std::uint8_t>(9)}}
{
    m_screenPlane = screenStage ? &m_screenRows : &m_grayRows;
    m_engravedPlane =
        mixStage ? &m_engravedRows : ((w.ScreenStageOn == 0 || w.ScreenWeight == 0) ? &m_grayRows : m_screenPlane);

    // Grey mapping: equalisation first, the levels after it.
    for (int v = 0; v < 256; ++v) m_tone[v] = static_cast<std::uint8_t>(v);
    if (gray) {
        BuildLevelsLUT(e.Tone.Levels, m_tone);
        if (e.Tone.HistEqFlag == -1) {
            std::uint8_t levels[256];
            std::copy(m_tone, m_tone + 256, levels);
            for (int v = 0; v < 256; ++v) m_tone[v] = levels[e.Tone.EqualizeTable[v]];
        }
    }
    m_strength = w.EdgeStrength;

    // The screen.
    if (screenStage && !pattern) {
        std::int16_t wn = 0, wb = 0;
        NoiseWeights(w.NoiseGainFactor, wn, wb);
        m_diffusion.emplace(W, NoiseThresholdOn(w.NoiseGainFactor) ? &e.Screens.NoisePattern : nullptr, wn, wb,
                            w.EDGainPositive, w.EDGainNegative);
    }
    // Screen periods per image pixel; an image without a resolution counts
    // as 1 dpi rather than dividing by 0.
    if (pattern)
        m_lattice.emplace(F32(w.PatternScreenDpi / static_cast<double>(std::max(1, e.Input.ImageDpi))),
                          e.Screens.PatternAngle, w.PatternParams[3], W, H);

    // Mix and threshold.
    m_mode = IsOn(w.ThresholdStageOn) ? 1 : 0;
    m_twoSources = w.ScreenWeight != 0 && w.ImageWeight != 0 && w.ScreenStageOn != 0;
    m_singlePlane = (w.ScreenStageOn != 0 && w.ImageWeight == 0) ? m_screenPlane : &m_grayRows;

    // The burn. A kernel taller than the image is cut to the largest odd
    // size that fits, so the image has centre rows (kb above). Its width
    // does not matter: a centre row's first and last kh pixels never burn,
    // so an image no wider than 2 kh burns nothing rather than under a
    // smaller kernel.
    CMaterialPicture& material = e.Material;
    const MaterialRecord& record = e.Session.CurrentMaterial;
    m_polarity = w.PolarityByte;
    if (simulationStage && material.SampleSlot != 0) e.Store.GetImagePalette(material.SampleFileNumber, m_palette);
    m_colorMode = record.ColorMode;
    m_kernel.emplace(e.Laser, record, kb);
    // The pad colour of the frame in reverse polarity.
    if (m_colorMode == 2)
        for (int c = 1; c <= 3; ++c) m_pad[c - 1] = record.BurnColors(c, 1);
    m_padRow.assign(simulationStage ? 3 * static_cast<std::size_t>(W) : 0, 0);
    for (std::size_t x = 0; x < m_padRow.size(); x += 3)
        std::copy(m_pad, m_pad + 3, m_padRow.begin() + static_cast<std::ptrdiff_t>(x));
    m_frame = std::min(kb - 1, W);
}

std::int32_t CFullResolutionPass::CBandedRun::FittedBurnKernel()
{
    e.Laser.BuildBurnKernel(e.LaserRecords());
    return FittedKernel(e.Laser.KernelSize, e.Laser.KernelSize, H);
}

CRunMemory CFullResolutionPass::CBandedRun::MapMemory() const
{
    const std::size_t ringBytes = CBandRing::Bytes(B, stride);
    const std::size_t windowBytes = k > 1 ? static_cast<std::size_t>(B + k - 1) * stride : 0;
    const std::size_t materialBytes = simulationStage ? static_cast<std::size_t>(R) * 3 * W * sizeof(std::int16_t) : 0;
    const std::size_t periodBytes =
        simulationStage ? static_cast<std::size_t>(R + 1) * 3 * m_period * sizeof(std::int16_t) : 0;
    const std::size_t finishedBytes = simulationStage ? static_cast<std::size_t>(B + kb) * m_outStride : 0;
    return CRunMemory {ringBytes,     screenStage ? ringBytes : 0, mixStage ? ringBytes : 0, windowBytes,
                       windowBytes,   materialBytes,               periodBytes,                periodBytes,
                       finishedBytes, finishedBytes};
}

// --- reading and writing (this thread) -----------------------------------------------------

bool CFullResolutionPass::CBandedRun::ReadInputBand(std::int32_t band)
{
    std::int32_t first = FirstRow(band), last = LastRow(band), unused;
    std::uint8_t* rows = m_grayRows.Row(first);
    if (k > 1) {
        EdgeWindow(first, h, H, first, unused);
        EdgeWindow(LastRow(band), h, H, unused, last);
        m_windows[band % 2].first = first;
        rows = m_windows[band % 2].rows;
    }
    if (!m_pass.ReadRows(m_source, first, last - first + 1, rows, stride)) {
        m_pass.m_failedFile = m_firstFile;
        return ok = false;
    }
    if (gray && k > 1)
        for (std::int32_t r = first; r <= last; ++r) {
            std::uint8_t* row = rows + static_cast<std::size_t>(r - first) * stride;
            ApplyToneLUTRow(row, row, m_tone, W);
        }
    return true;
}

void CFullResolutionPass::CBandedRun::ReadTextureRows(std::int32_t band)
{
    std::int32_t c0, c1;
    Centres(band, c0, c1);
    Periods& p = m_periods[band % 2];
    p.first = m_loaded + 1;
    p.last = c0 <= c1 ? std::min(H, c1 + kh) : m_loaded;
    for (; m_loaded < p.last; ++m_loaded)
        e.Material.GetTextureRow(m_loaded + 1,
                                 p.rows + static_cast<std::size_t>(m_loaded + 1 - p.first) * 3 * m_period, m_period,
                                 m_palette, m_textureStatus);
}

bool CFullResolutionPass::CBandedRun::WriteBand(int entry, const CBandRing& plane, std::int32_t band)
{
    const std::int32_t first = FirstRow(band);
    if (ok && !m_pass.WriteRows(m_pass.FileOf(entry), first, LastRow(band) - first + 1, plane.Row(first), stride)) {
        m_pass.m_failedFile = kStageFileNames[entry];
        ok = false;
    }
    return ok;
}

std::int32_t CFullResolutionPass::CBandedRun::FinishedBy(std::int32_t band) const
{
    // Up to the last centre's first row; every row after the last band.
    if (band < 0) return 0;
    if (band == bands - 1) return H;
    std::int32_t c0, c1;
    Centres(band, c0, c1);
    return c1 - kh;
}

void CFullResolutionPass::CBandedRun::StartSimulationBand(std::int32_t band)
{
    Finished& f = m_finished[band % 2];
    f.first = FinishedBy(band - 1) + 1;
    f.last = FinishedBy(band);
}

bool CFullResolutionPass::CBandedRun::WriteSimulationBand(std::int32_t band)
{
    const Finished& f = m_finished[band % 2];
    if (ok && f.first <= f.last &&
        !m_pass.WriteRows(m_pass.FileOf(kStageSimulation), f.first, f.last - f.first + 1, f.rows, m_outStride)) {
        m_pass.m_failedFile = kStageFileNames[kStageSimulation];
        ok = false;
    }
    return ok;
}

// --- the stages ------------------------------------------------------------------------------

void CFullResolutionPass::CBandedRun::RunGrayEnhanceStage(std::int32_t band, std::int32_t x0, std::int32_t x1)
{
    const std::int32_t ca = FirstRow(band), cb = LastRow(band), n = x1 - x0 + 1;
    if (k == 1) {
        // Grey mapping alone: the tone table on the rows as read.
        for (std::int32_t r = ca; r <= cb; ++r) {
            std::uint8_t* row = m_grayRows.Row(r) + (x0 - 1);
            ApplyToneLUTRow(row, row, m_tone, n);
        }
        return;
    }
    // The unsharp mask: each input row's box sums made once into a ring,
    // the column sums of the first row's window added afresh and slid down
    // the band (the sums are integers, so every pixel's are the same
    // however the band is cut).
    const Window& window = m_windows[band % 2];
    const auto in = [&](std::int32_t r) { return window.rows + static_cast<std::size_t>(r - window.first) * stride; };
    const std::int32_t slots = k + 2;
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
    std::int32_t lo, hi;
    EdgeWindow(ca, h, H, lo, hi);
    for (std::int32_t r = lo; r <= hi; ++r) add(r);
    for (std::int32_t c = ca;; ++c) {
        UnsharpMaskRow(m_grayRows.Row(c) + (x0 - 1), in(c) + (x0 - 1), columns.data(), (hi - lo + 1) * k, m_strength,
                       n);
        if (c == cb) break;
        std::int32_t nextLo, nextHi;
        EdgeWindow(c + 1, h, H, nextLo, nextHi);
        for (std::int32_t r = hi + 1; r <= nextHi; ++r) add(r);
        for (std::int32_t r = lo; r < nextLo; ++r) drop(r);
        lo = nextLo;
        hi = nextHi;
    }
}

void CFullResolutionPass::CBandedRun::RunDiffusionStage(std::int32_t band)
{
    // The screen's row i - 1 is made when row i comes in, two rows at a
    // time where the band has two left (the pair's chains of lookups
    // overlap), else one; the last row keeps the error it received,
    // thresholded at 127.
    if (band == 0) m_diffusion->First(m_grayRows.Row(1));
    for (std::int32_t i = std::max(2, FirstRow(band)); i <= LastRow(band);) {
        const bool pair = i + 1 <= LastRow(band);
        m_diffusion->Rows(i, m_grayRows.Row(i), pair ? m_grayRows.Row(i + 1) : nullptr, m_screenRows.Row(i - 1),
                          pair ? m_screenRows.Row(i) : nullptr);
        i += pair ? 2 : 1;
    }
    if (band == bands - 1) m_diffusion->Last(m_screenRows.Row(H));
}

void CFullResolutionPass::CBandedRun::RunPatternStage(std::int32_t band)
{
    for (std::int32_t r = FirstRow(band); r <= LastRow(band); ++r)
        m_lattice->SampleRow(m_screenRows.Row(r), e.Screens.Cell, W);
}

void CFullResolutionPass::CBandedRun::RunMixThresholdStage(std::int32_t first, std::int32_t last)
{
    for (std::int32_t r = first; r <= last; ++r) {
        if (m_twoSources)
            BlendScreenRow(m_engravedRows.Row(r), W, m_grayRows.Row(r), w.ImageWeight, m_screenPlane->Row(r),
                           w.ScreenWeight, m_mode, w.OutputThreshold);
        else
            ThresholdRow(m_engravedRows.Row(r), W, m_singlePlane->Row(r), m_mode, w.OutputThreshold);
    }
}

// A part of the burn lays the texture of the band's new material rows over
// its columns, takes every centre of the band in turn (a pixel's updates
// come in the same order whatever part makes it) and writes its columns of
// the rows that are finished: up to the last centre's first row one by
// one, then after the last centre the rows below it (the pad rows in
// reverse polarity, else the last rows of the ring).
void CFullResolutionPass::CBandedRun::RunSimulationStage(std::int32_t band, std::int32_t part)
{
    const std::int32_t x0 = 1 + static_cast<std::int32_t>(static_cast<std::int64_t>(W) * part / parts);
    const std::int32_t x1 = static_cast<std::int32_t>(static_cast<std::int64_t>(W) * (part + 1) / parts);
    const Periods& p = m_periods[band % 2];
    for (std::int32_t m = p.first; m <= p.last; ++m) {
        const std::int16_t* from = p.rows + static_cast<std::size_t>(m - p.first) * 3 * m_period;
        std::int16_t* to = MaterialRow(m);
        for (std::int32_t x = x0 - 1; x < x1;) {
            const std::int32_t at = x % m_period, run = std::min(x1 - x, m_period - at);
            std::copy_n(from + 3 * static_cast<std::ptrdiff_t>(at), 3 * run, to + 3 * static_cast<std::ptrdiff_t>(x));
            x += run;
        }
    }
    std::int32_t c0, c1;
    Centres(band, c0, c1);
    const std::int16_t* const* K = m_kernel->Rows();
    const std::int16_t* const* T = m_colorMode == 1 ? nullptr : m_kernel->ColourTerms();
    std::int16_t* rows[5];
    for (std::int32_t c = c0; c <= c1; ++c) {
        for (std::int32_t y = 0; y < kb; ++y) rows[y] = MaterialRow(c - kh + y);
        BurnRowsPart(kb, m_engravedPlane->Row(c), rows, K, W, m_polarity, T, x0, x1);
    }

    const Finished& f = m_finished[band % 2];
    std::int32_t n = f.first - 1;
    while (n < std::min(f.last, H - kb + 1)) {
        ++n;
        WriteSimulationRow(f, n, MaterialRow(n), x0, x1);
    }
    if (f.last < H || kb == 1) return;
    // After the last centre, H - kh: rows H - kb + 2 .. H.
    if (m_polarity != 0) {
        if (kb == 5)
            WritePadRows4(f, n, x0, x1);
        else
            for (std::int32_t i = 1; i < kb; ++i) PutSimulationRow(f, ++n, m_padRow.data(), x0, x1);
    } else {
        for (std::int32_t y = 0; y < kb - 1; ++y) rows[y] = MaterialRow(n + 1 + y);
        if (kb == 5)
            WriteLastRingRows4(f, n, rows, x0, x1);
        else
            WriteLastRingRows2(f, n, rows, x0, x1);
    }
}

// --- the simulation's rows ----------------------------------------------------------------------

void CFullResolutionPass::CBandedRun::PutSimulationRow(const Finished& f, std::int32_t n, const std::int16_t* row,
                                                       std::int32_t x0, std::int32_t x1) const
{
    IntRgbToBgrRow(row + 3 * static_cast<std::ptrdiff_t>(x0 - 1),
                   f.rows + static_cast<std::size_t>(n - f.first) * m_outStride + 3 * static_cast<std::size_t>(x0 - 1),
                   x1 - x0 + 1);
}

void CFullResolutionPass::CBandedRun::WriteSimulationRow(const Finished& f, std::int32_t n, std::int16_t* F,
                                                         std::int32_t x0, std::int32_t x1) const
{
    if (m_polarity != 0) {
        if (n < kb) {
            PutSimulationRow(f, n, m_padRow.data(), x0, x1);
            return;
        }
        for (std::int32_t x = x0 - 1; x < x1; ++x)
            if (x < m_frame || x >= W - m_frame) std::copy(m_pad, m_pad + 3, F + 3 * static_cast<std::ptrdiff_t>(x));
    }
    PutSimulationRow(f, n, F, x0, x1);
}

void CFullResolutionPass::CBandedRun::WritePadRows4(const Finished& f, std::int32_t& n, std::int32_t x0,
                                                    std::int32_t x1) const
{
    for (int i = 0; i < 4; ++i) PutSimulationRow(f, ++n, m_padRow.data(), x0, x1);
}

void CFullResolutionPass::CBandedRun::WriteLastRingRows4(const Finished& f, std::int32_t& n,
                                                         std::int16_t* const rows[4], std::int32_t x0,
                                                         std::int32_t x1) const
{
    for (int i = 0; i < 4; ++i) PutSimulationRow(f, ++n, rows[i], x0, x1);
}

void CFullResolutionPass::CBandedRun::WriteLastRingRows2(const Finished& f, std::int32_t& n,
                                                         std::int16_t* const rows[2], std::int32_t x0,
                                                         std::int32_t x1) const
{
    for (int i = 0; i < 2; ++i) PutSimulationRow(f, ++n, rows[i], x0, x1);
}

// --- the steps -----------------------------------------------------------------------------------

// The stages run together over bands of rows, as a pipeline in steps. At
// step t one worker makes the screen of band t - 1 (the diffusion, in which
// every row needs the one before, runs band after band), the others make
// the grey rows of band t, mix and threshold band t - 3 and burn the
// centres of band t - 4, and this thread, which alone reads and writes the
// files and talks to the observer, meanwhile writes what the step before
// finished and reads what the next one needs, then joins the others.
//
// The progress panel shows the first stage still at work: its caption and
// how far its rows are written.
bool CFullResolutionPass::RunStages()
{
    CBandedRun run(*this);
    if (!run.grayStage && !run.screenStage && !run.mixStage && !run.simulationStage) return true;
    const std::int32_t H = run.H, bands = run.bands, k = run.k, h = run.h, kh = run.kh, parts = run.parts;
    const bool grayWork = run.grayStage && (k > 1 || run.gray);

    // --- progress: the stages that run, in order.
    struct Shown {
        const char* caption;
        std::int32_t from, to;   // the rows whose progress is shown
        int parts;
        std::int32_t written = 0, reported = 0;
    };
    std::vector<Shown> shown;
    if (run.grayStage)
        shown.push_back({run.gray && run.enhance ? kGrayAndEdges : (run.gray ? kGrayOnly : kEdgesOnly),
                         k > 1 ? h + 1 : 1, k > 1 ? H - h : H, k > 1 ? 10 : 5});
    if (run.screenStage) shown.push_back({run.pattern ? kPattern : kDiffusion, run.pattern ? 1 : 2, H, 10});
    if (run.mixStage) shown.push_back({kMixThreshold, 1, H, 10});
    if (run.simulationStage) shown.push_back({kEngraving, kh + 1, H - kh, 10});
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

    CWorkerPool& pool = CWorkerPool::Shared();
    // The workers this run may use: as many as the pool has up to threads -
    // 1 (fewer when the system refuses a thread; with none, everything runs
    // on this thread).
    const int threads = CWorkerPool::DefaultThreads();
    const int workers = threads > 1 ? std::min(threads - 1, pool.Reserve(threads - 1)) : 0;
    const auto inStep = [](std::int32_t band, std::int32_t count) { return band >= 0 && band < count; };
    const auto screen = [&run](std::int32_t band) {
        if (run.pattern)
            run.RunPatternStage(band);
        else
            run.RunDiffusionStage(band);
    };
    run.ReadInputBand(0);
    for (std::int32_t t = 0; t <= bands + 4 && run.ok; ++t) {
        const std::int32_t grayBand = grayWork && t < bands ? t : -1;
        const std::int32_t screenBand = run.screenStage && inStep(t - 1, bands) ? t - 1 : -1;
        const std::int32_t mixBand = run.mixStage && inStep(t - 3, bands) ? t - 3 : -1;
        const std::int32_t burnBand = run.simulationStage && inStep(t - 4, bands) ? t - 4 : -1;
        if (burnBand >= 0) run.StartSimulationBand(burnBand);

        // The screen on a worker of its own, the rest shared out meanwhile.
        std::latch screenDone(1);
        const bool screenApart = screenBand >= 0 && workers > 0;
        if (screenApart)
            pool.Post([&, screenBand] {
                screen(screenBand);
                screenDone.count_down();
            });
        else if (screenBand >= 0)
            screen(screenBand);
        const std::int32_t grayParts = grayBand >= 0 ? parts : 0;
        const std::int32_t mixChunks =
            mixBand >= 0 ? (run.LastRow(mixBand) - run.FirstRow(mixBand) + kChunkRows) / kChunkRows : 0;
        const std::int32_t burnParts = burnBand >= 0 ? parts : 0;
        CStepWork work(pool, workers - (screenApart ? 1 : 0), grayParts + mixChunks + burnParts, [&](int item) {
            if (item < grayParts) {
                run.RunGrayEnhanceStage(grayBand,
                                        1 + static_cast<std::int32_t>(static_cast<std::int64_t>(run.W) * item / parts),
                                        static_cast<std::int32_t>(static_cast<std::int64_t>(run.W) * (item + 1) / parts));
            } else if (item < grayParts + mixChunks) {
                const std::int32_t ra = run.FirstRow(mixBand) + (item - grayParts) * kChunkRows;
                run.RunMixThresholdStage(ra, std::min(run.LastRow(mixBand), ra + kChunkRows - 1));
            } else {
                run.RunSimulationStage(burnBand, item - grayParts - mixChunks);
            }
        });

        // This thread, meanwhile: what the step before finished to the
        // files, and what the next step needs from them.
        index = 0;
        if (run.grayStage && inStep(t - 1, bands)) run.WriteBand(kStageGrayEdge, run.GrayPlane(), t - 1);
        written(run.grayStage, t >= 1 ? run.LastRow(std::min(t - 1, bands - 1)) : 0);
        if (run.screenStage && inStep(t - 4, bands)) run.WriteBand(kStageScreen, run.ScreenPlane(), t - 4);
        written(run.screenStage, t >= 4 ? run.LastRow(std::min(t - 4, bands - 1)) : 0);
        if (run.mixStage && inStep(t - 4, bands)) run.WriteBand(kStageEngraved, run.EngravedPlane(), t - 4);
        written(run.mixStage, t >= 4 ? run.LastRow(std::min(t - 4, bands - 1)) : 0);
        if (run.simulationStage && inStep(t - 5, bands)) run.WriteSimulationBand(t - 5);
        written(run.simulationStage, t >= 5 ? run.FinishedBy(std::min(t - 5, bands - 1)) : 0);
        if (run.ok && t + 1 < bands) run.ReadInputBand(t + 1);
        if (run.simulationStage && inStep(t - 3, bands)) run.ReadTextureRows(t - 3);
        if (run.ok) report();

        work.Join();
        if (screenApart) screenDone.wait();
    }
    return run.ok;
}

}  // namespace nv2
