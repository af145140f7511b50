#include "CEngravingPipeline.h"

#include "CErrorDiffuser.h"
#include "CImageProcessor.h"
#include "CLevelTable.h"
#include "CMaterialImage.h"
#include "CParameterSet.h"
#include "CPatternImage.h"
#include "CPipelinePictures.h"
#include "CWorkerPool.h"
#include "ImageRowStreams.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace {

// A moment's pause in a wait for another thread.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// A lock for the short stretches of bookkeeping a run's threads share. A
// thread that finds it taken spins a few microseconds before it sleeps: a
// thread put to sleep on a lock and woken again costs far more than the
// stretch it waited for (on a virtual machine a hundred microseconds and
// more), and the holder is always about to let go.
class CBriefLock {
public:
    void lock()
    {
        for (int spins = 0; spins < kSpins; ++spins) {
            int expected = kFree;
            if (m_state.load(std::memory_order_relaxed) == kFree &&
                m_state.compare_exchange_weak(expected, kHeld, std::memory_order_acquire))
                return;
            CpuRelax();
        }
        // Marked as waited for, so the holder wakes a sleeper when it lets go.
        while (m_state.exchange(kWaited, std::memory_order_acquire) != kFree) m_state.wait(kWaited);
    }
    void unlock()
    {
        if (m_state.exchange(kFree, std::memory_order_release) == kWaited) m_state.notify_one();
    }

private:
    static constexpr int kFree = 0, kHeld = 1, kWaited = 2;
    static constexpr int kSpins = 200;
    std::atomic<int> m_state{kFree};
};

// What one run does, decided before its first row.
struct RunSetup {
    CPipelineImages* images = nullptr;
    CImageProcessor* processor = nullptr;
    const CPipelinePictures* pictures = nullptr;
    CPipelineImages::CPlan plan;
    int width = 0;
    int height = 0;
    bool tone = false;
    std::uint8_t toneMap[256] = {};
    bool mirror = false;
    bool enhance = false;
    int kernel = 1;               // fitted to the image
    float strength = 0.0f;
    bool screen = false;
    bool threshold = false;
    ImageStageValues values;
    int imageWeight = 0;          // held within range, as the row forms hold them
    int screenWeight = 0;
    CImageProcessor::BurnSetup burn;
    int threads = 1;
    int stripRows = 1;
    const std::function<bool()>* cancelled = nullptr;
    // The planes the images keep between runs (null: none): the stages of
    // those planes are made straight in them, and the kept ones are taken
    // as they are.
    std::uint8_t* stagePlane[CStagePlanes::kStageCount] = {};
    bool reuse[CStagePlanes::kStageCount] = {};
};

// The buffers of one run: one block of memory reserved for the most the run
// can have in work at once and handed out by kind (each kind one size),
// each buffer kept for reuse when given back. The block asks for large
// pages: the first touch of fresh memory is what a buffer costs most (on a
// virtual machine a fault per 4 KiB page costs tens of microseconds), and
// a large page takes one fault for 2 MiB. Only what is touched counts
// towards the process's memory. A small block (a preview's) is kept for the
// next run, so a preview after every slider step touches no fresh memory.
// Buffers hold whatever they held before.
class CStripBuffers {
public:
    enum Kind { kStrip, kMask, kOut, kScratch, kKinds };

    // The kept block when it is large enough, else a new one.
    static std::unique_ptr<CStripBuffers> Make(const std::size_t* bytes, const int* most)
    {
        std::size_t sizes[kKinds], total = 0;
        for (int k = 0; k < kKinds; ++k) {
            sizes[k] = (bytes[k] + 63) & ~std::size_t(63);
            total += sizes[k] * static_cast<std::size_t>(most[k]);
        }
        std::unique_ptr<CStripBuffers> buffers;
        {
            std::lock_guard<std::mutex> lock(KeptMutex());
            if (Kept() && Kept()->m_nCapacity >= total) buffers = std::move(Kept());
        }
        if (!buffers) buffers.reset(new CStripBuffers(total));
        buffers->Start(sizes, total);
        return buffers;
    }
    // Keeps a small block for the next run (one block at most).
    static void Keep(std::unique_ptr<CStripBuffers> buffers)
    {
        if (!buffers || buffers->m_nCapacity > kKeptBytes) return;
        std::lock_guard<std::mutex> lock(KeptMutex());
        if (!Kept() || Kept()->m_nCapacity < buffers->m_nCapacity) Kept() = std::move(buffers);
    }

    ~CStripBuffers()
    {
        if (m_pMapped) ::munmap(m_pMapped, m_nMapped);
    }
    CStripBuffers(const CStripBuffers&) = delete;
    CStripBuffers& operator=(const CStripBuffers&) = delete;

    // Under the run's lock. Throws std::bad_alloc when there is no memory.
    std::uint8_t* Take(Kind kind)
    {
        std::vector<std::uint8_t*>& spare = m_free[kind];
        if (!spare.empty()) {
            std::uint8_t* p = spare.back();
            spare.pop_back();
            return p;
        }
        spare.reserve(16);
        if (m_pNext && static_cast<std::size_t>(m_pEnd - m_pNext) >= m_anBytes[kind]) {
            std::uint8_t* p = m_pNext;
            m_pNext += m_anBytes[kind];
            return p;
        }
        m_extra.push_back(std::make_unique<std::uint8_t[]>(m_anBytes[kind]));
        return m_extra.back().get();
    }
    void Give(Kind kind, std::uint8_t*& buffer)
    {
        if (buffer) m_free[kind].push_back(buffer);
        buffer = nullptr;
    }

private:
    static constexpr std::size_t kKeptBytes = std::size_t(8) << 20;
    static constexpr std::size_t kLarge = std::size_t(2) << 20;

    static std::mutex& KeptMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::unique_ptr<CStripBuffers>& Kept()
    {
        static std::unique_ptr<CStripBuffers> kept;
        return kept;
    }

    explicit CStripBuffers(std::size_t capacity)
    {
        void* block = ::mmap(nullptr, capacity + kLarge, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (block == MAP_FAILED) return;   // every buffer comes from the heap then
        m_pMapped = static_cast<std::uint8_t*>(block);
        m_nMapped = capacity + kLarge;
        const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(m_pMapped) + kLarge - 1) & ~(kLarge - 1);
        m_pBase = reinterpret_cast<std::uint8_t*>(at);
        m_nCapacity = capacity;
        ::madvise(m_pBase, capacity, MADV_HUGEPAGE);
    }
    // A run's sizes; what an earlier run took is handed out again.
    void Start(const std::size_t* sizes, std::size_t total)
    {
        for (int k = 0; k < kKinds; ++k) {
            m_anBytes[k] = sizes[k];
            m_free[k].clear();
        }
        m_extra.clear();
        m_pNext = m_pBase;
        m_pEnd = m_pBase ? m_pBase + std::min(total, m_nCapacity) : nullptr;
    }

    std::size_t m_anBytes[kKinds] = {};
    std::uint8_t* m_pMapped = nullptr;
    std::size_t m_nMapped = 0;
    std::uint8_t* m_pBase = nullptr;
    std::size_t m_nCapacity = 0;
    std::uint8_t* m_pNext = nullptr;
    std::uint8_t* m_pEnd = nullptr;
    std::vector<std::uint8_t*> m_free[kKinds];
    std::vector<std::unique_ptr<std::uint8_t[]>> m_extra;   // beyond the block
};

// One run of the pipeline over strips of rows. The calling thread runs the
// error diffusion strip after strip (and, without a screen or with one
// thread, takes its turn at the other work); up to threads - 1 helpers on
// the shared worker pool run the other stages of the strips as they become
// ready, lowest strip first. Only a window of strips past the first
// unfinished one is in work at a time, so memory does not grow with the
// image.
//
// The screen is the one serial stage, so the calling thread does nothing
// on its way that the helpers can do: while it diffuses it takes no lock
// and wakes no thread. It learns that a grey strip is ready from a counter
// (m_nGreyReady) and tells how far its rows are from another
// (m_nScreenRows); a helper waiting a moment for work watches that one and
// schedules the mix of the strips it finishes. Only when no helper waits,
// or when the next grey strip is not ready, does the calling thread take
// the lock: then it schedules, makes the grey strip it needs itself (the
// tone and grey work of the screen's next strip is kept for it: a helper
// can be slow to wake), takes any other task when there is no grey work,
// or sleeps until a helper has finished one.
class CStripRun {
public:
    // Rows in work ahead of the first unfinished strip at least, within
    // about a megabyte of 8-bit rows.
    static constexpr int kLookaheadRows = 256;
    static constexpr std::size_t kLookaheadBytes = std::size_t(1) << 20;

    explicit CStripRun(const RunSetup& setup);
    ~CStripRun();
    CStripRun(const CStripRun&) = delete;
    CStripRun& operator=(const CStripRun&) = delete;

    CEngravingPipeline::Outcome Run();

private:
    enum Kind { kToneTask, kGreyTask, kMixTask, kBurnTask };
    struct Task {
        Kind kind;
        int strip;
    };
    struct Strip {
        int y0 = 0;
        int y1 = 0;
        std::uint8_t* toned = nullptr;           // before the unsharp mask: the input tone-mapped and mirrored
        std::uint8_t* grey = nullptr;
        std::uint8_t* screen = nullptr;
        std::uint8_t* result = nullptr;
        bool toneQueued = false, toneDone = false;
        bool greyQueued = false, greyDone = false;
        bool mixQueued = false, resultDone = false;
        bool burnQueued = false, burnDone = false;
        bool resultKept = false;                 // the result waits for the burns that read it
        bool complete = false;
    };
    using Buffers = CStripBuffers;

    int StripOf(int y) const { return y / m_setup.stripRows; }
    std::uint8_t* Row(std::uint8_t* strip, int y0, int y) const
    {
        return strip + static_cast<std::size_t>(y - y0) * m_nStride;
    }

    // Under the lock.
    void Schedule();
    void PostHelpers();
    void WindowStrips(int strip, int& first, int& last) const;
    bool TonesReady(int strip) const;
    bool GreysDone(int strip) const;
    bool ResultsReady(int strip) const;
    bool BurnsDone(int strip) const;
    void Finished(const Task& task, bool ok);
    void Complete(int strip);
    void Queue(const Task& task)
    {
        m_queue.push_back(task);
        m_nPushed.fetch_add(1, std::memory_order_release);
    }
    bool ForTheScreen(const Task& task) const;
    // The lowest task; with lastStrip, only a tone or grey task of a strip
    // up to that one (what the screen waits for).
    bool PopTask(Task& task, int lastStrip = -1);
    void RunTask(std::unique_lock<CBriefLock>& lock, const Task& task);
    void Halt();
    void KeepOrGiveResult(Strip& s, std::uint8_t* result);
    // A strip's rows of a stage: in the stage's kept plane when there is
    // one, else a buffer of the run (under the lock); and back (a plane's
    // rows are not the run's to give).
    std::uint8_t* TakeStrip(CStagePlanes::Stage stage, int index);
    void GiveStrip(std::uint8_t*& rows);

    // Without the lock. A helper reaches its run through a link the run
    // cuts when it ends, so a helper the pool starts late does nothing.
    struct CRunLink {
        explicit CRunLink(CStripRun* r) : run(r) {}
        std::mutex mutex;
        CStripRun* run;
    };
    static void StartHelper(const std::shared_ptr<CRunLink>& link, int more);
    void Detach();
    void Helper();
    bool Execute(const Task& task);
    bool ToneStrip(int index);
    bool GreyStrip(int index);
    bool MixStrip(int index);
    bool BurnStrip(int index);
    void PrepareRows(std::uint8_t* rows, int count);
    // Zeroes the bytes past the pixels of rows of `pixelBytes` a pixel
    // (buffers hold what they held before; the files store whole rows).
    void ClearPadding(std::uint8_t* rows, int count, std::size_t stride, int pixelBytes) const;
    void DiffuseStrip(int index);
    // The screen on the calling thread while helpers do the rest: false
    // when the run failed or was cancelled on the way.
    bool DiffuseAlongside(int& reported, bool& cancelled);
    // Reports the strips finished since the last report and asks the
    // cancel test after each; without the lock.
    void ReportFinished(int& reported, bool& cancelled);

    RunSetup m_setup;
    CPipelineImages& m_images;
    std::size_t m_nStride = 0;
    int m_nStrips = 0;
    int m_nLookahead = 0;
    bool m_bTone = false;        // toned strips are made for the unsharp mask
    int m_nReach = 0;            // rows the unsharp mask reads beyond a strip, up and down
    int m_nToneAhead = 0;        // strips toned ahead of the grey strips that need them
    std::unique_ptr<CStripBuffers> m_pBuffers;
    std::shared_ptr<CRunLink> m_pLink;

    CBriefLock m_mutex;
    std::condition_variable_any m_changed;   // the calling thread waits on it
    std::vector<Strip> m_strips;
    std::vector<Task> m_queue;
    int m_nFirst = 0;            // the first unfinished strip
    int m_nFinished = 0;         // strips finished
    int m_nDiffuse = 0;          // the next strip of the error diffusion
    int m_nGreyContiguous = 0;   // strips 0 .. this - 1 have their grey strip
    int m_nScreenSeen = 0;       // the screen rows the last schedule saw
    bool m_bAlongside = false;   // the calling thread runs the screen while helpers do the rest
    int m_nHelpers = 0;          // helpers posted and not yet ended
    int m_nActive = 0;           // helpers started and not yet ended
    int m_nBusy = 0;             // tasks being run
    bool m_bStop = false;
    bool m_bFailed = false;
    // Read without the lock (the calling thread on its way through the
    // screen, a helper waiting for work):
    std::atomic<int> m_nPushed{0};       // tasks ever queued
    std::atomic<int> m_nGreyReady{0};    // m_nGreyContiguous, once the strips' buffers are set
    std::atomic<int> m_nScreenRows{0};   // screen rows finished
    std::atomic<int> m_nDone{0};         // m_nFinished
    std::atomic<bool> m_bSpinning{false};    // a helper waits for work (set under the lock)
    std::atomic<bool> m_bAsleep{false};      // that helper sleeps on m_nSignal
    std::atomic<bool> m_bHalted{false};      // m_bStop
    // Bumped when the screen finishes a strip and when the run halts; the
    // waiting helper sleeps on it.
    std::atomic<int> m_nSignal{0};
    std::atomic<int> m_nScreenStrips{0};         // strips the screen has finished
    std::atomic<std::int64_t> m_nLastStripNs{0};   // when the screen finished the last (NowNs)
    std::atomic<std::int64_t> m_nStripPaceNs{0};   // the time a strip takes it, averaged
    // A waiting helper spins for at most this long (a thread woken from
    // sleep takes tens of microseconds to run again on a virtual machine);
    // without the screen running, briefly.
    static constexpr std::int64_t kMaxSpinNs = 100000;
    static constexpr std::int64_t kShortSpinNs = 20000;
    static std::int64_t NowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    static constexpr int kScreenRing = 4;   // the most rows the screen finishes in one step
    std::uint8_t* ScreenRow(int y)
    {
        return m_screenRows.data() + static_cast<std::size_t>(y % kScreenRing) * m_nStride;
    }

    CErrorDiffuser m_diffuser;   // the calling thread's
    std::vector<std::uint8_t> m_screenRows;
};

CStripRun::CStripRun(const RunSetup& setup)
    : m_setup(setup), m_images(*setup.images), m_pLink(std::make_shared<CRunLink>(this))
{
    const int w = setup.width, h = setup.height, rows = setup.stripRows;
    m_nStride = CImageProcessor::PlaneStride(w);
    m_nStrips = (h + rows - 1) / rows;
    // The strips in work: enough ahead of the first unfinished one for the
    // helpers and the burn's rows below (and, with short strips of a narrow
    // image, enough rows for the grey work to run well ahead of the screen
    // while the burns trail behind it), and the toned strips the unsharp
    // windows of those reach.
    m_bTone = setup.enhance && !setup.reuse[CStagePlanes::kGrey];
    m_nReach = m_bTone ? (setup.kernel - 1) / 2 : 0;
    m_nToneAhead = (m_nReach + rows - 1) / rows;
    const int aheadRows = static_cast<int>(std::clamp<std::size_t>(kLookaheadBytes / m_nStride, 1, kLookaheadRows));
    m_nLookahead = std::max({6, setup.threads + 3, (aheadRows + rows - 1) / rows});
    m_strips.resize(static_cast<std::size_t>(m_nStrips));
    for (int i = 0; i < m_nStrips; ++i) {
        m_strips[i].y0 = i * rows;
        m_strips[i].y1 = std::min(h, (i + 1) * rows);
    }
    // The buffers: four a strip in work (toned, grey, screen, result; a
    // toned strip waits for the unsharp windows that reach it, a result a
    // strip or two after its strip for the burns below it), and one of each
    // task's own for every thread.
    const std::size_t width = static_cast<std::size_t>(w);
    const int c = setup.burn.c;
    std::size_t bytes[Buffers::kKinds];
    bytes[Buffers::kStrip] = m_nStride * static_cast<std::size_t>(rows);
    bytes[Buffers::kMask] =
        setup.plan.bSimulated
            ? CImageProcessor::BurnMaskStride(w) * sizeof(std::uint16_t) * static_cast<std::size_t>(rows + 2 * c)
            : 0;
    std::size_t directStride = 0;
    const bool direct = m_images.SimulatedRows(0, directStride) != nullptr;
    bytes[Buffers::kOut] = setup.plan.bSimulated && !direct
                               ? static_cast<std::size_t>(RowStride(w, 8 * m_images.SimulatedPixelBytes())) *
                                     static_cast<std::size_t>(rows)
                               : 0;
    bytes[Buffers::kScratch] = setup.enhance ? 2 * width * sizeof(std::int32_t) : 0;
    int most[Buffers::kKinds];
    most[Buffers::kStrip] = 4 * (m_nLookahead + 2 * m_nToneAhead + 3);
    for (int k = Buffers::kMask; k < Buffers::kKinds; ++k) most[k] = setup.threads + 1;
    m_pBuffers = CStripBuffers::Make(bytes, most);
}

CStripRun::~CStripRun()
{
    // The helpers use this object: those that started end first, however
    // the run ends; those still queued find it gone.
    Detach();
    std::unique_lock<CBriefLock> lock(m_mutex);
    Halt();
    m_changed.wait(lock, [this] { return m_nActive == 0; });
    CStripBuffers::Keep(std::move(m_pBuffers));
}

void CStripRun::Detach()
{
    std::lock_guard<std::mutex> lock(m_pLink->mutex);
    m_pLink->run = nullptr;
}

void CStripRun::StartHelper(const std::shared_ptr<CRunLink>& link, int more)
{
    CStripRun* run;
    {
        std::lock_guard<std::mutex> lock(link->mutex);
        run = link->run;
        if (!run) return;   // the run is over
        std::lock_guard<CBriefLock> started(run->m_mutex);
        ++run->m_nActive;
    }
    // The helpers posted with this one are started from here: waking
    // sleeping threads is a system call whose cost grows with their number
    // (on a virtual machine tens of microseconds each), and the thread that
    // posted this one may be the screen's.
    if (more > 0) CWorkerPool::Shared().Post([link] { StartHelper(link, 0); }, more);
    run->Helper();
}

bool CStripRun::ResultsReady(int strip) const
{
    const int c = m_setup.burn.c;
    const int first = StripOf(std::max(m_strips[strip].y0 - c, 0));
    const int last = StripOf(std::min(m_strips[strip].y1 - 1 + c, m_setup.height - 1));
    for (int j = first; j <= last; ++j)
        if (!m_strips[j].resultDone) return false;
    return true;
}

void CStripRun::WindowStrips(int strip, int& first, int& last) const
{
    // The strips holding the rows the unsharp windows of this strip's rows
    // read.
    first = StripOf(std::max(m_strips[strip].y0 - m_nReach, 0));
    last = StripOf(std::min(m_strips[strip].y1 - 1 + m_nReach, m_setup.height - 1));
}

bool CStripRun::TonesReady(int strip) const
{
    int first, last;
    WindowStrips(strip, first, last);
    for (int j = first; j <= last; ++j)
        if (!m_strips[j].toneDone) return false;
    return true;
}

bool CStripRun::GreysDone(int strip) const
{
    // The grey strips whose windows read this strip's toned rows.
    int first, last;
    WindowStrips(strip, first, last);
    for (int j = first; j <= last; ++j)
        if (!m_strips[j].greyDone) return false;
    return true;
}

bool CStripRun::BurnsDone(int strip) const
{
    // The burns that read this strip's results: those of the strips within
    // c rows of it.
    const int c = m_setup.burn.c;
    const int first = StripOf(std::max(m_strips[strip].y0 - c, 0));
    const int last = StripOf(std::min(m_strips[strip].y1 - 1 + c, m_setup.height - 1));
    for (int j = first; j <= last; ++j)
        if (!m_strips[j].burnDone) return false;
    return true;
}

void CStripRun::Schedule()
{
    m_nScreenSeen = m_nScreenRows.load();
    if (m_bStop) return;
    while (m_nFirst < m_nStrips && m_strips[m_nFirst].complete) ++m_nFirst;
    const int end = std::min(m_nStrips, m_nFirst + m_nLookahead);
    if (m_bTone) {
        for (int i = m_nFirst; i < std::min(m_nStrips, end + m_nToneAhead); ++i)
            if (!m_strips[i].toneQueued) {
                m_strips[i].toneQueued = true;
                Queue({kToneTask, i});
            }
    }
    for (int i = m_nFirst; i < end; ++i) {
        Strip& s = m_strips[i];
        if (!s.greyQueued && (!m_bTone || TonesReady(i))) {
            s.greyQueued = true;
            Queue({kGreyTask, i});
        }
        if (m_setup.screen && s.greyDone && s.y1 <= m_nScreenSeen && !s.mixQueued) {
            s.mixQueued = true;
            Queue({kMixTask, i});
        }
        // A strip's input rows are read only by its own first task, so
        // when the burn writes over the input (the preview), the rows it
        // writes have long been read.
        if (m_setup.plan.bSimulated && !s.burnQueued && ResultsReady(i)) {
            s.burnQueued = true;
            Queue({kBurnTask, i});
        }
    }
    PostHelpers();
}

void CStripRun::PostHelpers()
{
    // A helper for every task no running helper is free to take, up to
    // threads - 1 of them: one is woken here, and it wakes the others
    // (StartHelper); a helper asleep waiting for the screen is woken when
    // no other can be had.
    const int idle = m_nHelpers - m_nBusy - (m_bSpinning.load(std::memory_order_relaxed) ? 1 : 0);
    const int open = static_cast<int>(
        std::count_if(m_queue.begin(), m_queue.end(), [this](const Task& t) { return !ForTheScreen(t); }));
    const int wanted = std::min(m_setup.threads - 1 - m_nHelpers, open - idle);
    if (wanted < 1) {
        if (open > idle && m_bAsleep.load()) {
            m_nSignal.fetch_add(1);
            m_nSignal.notify_one();
        }
        return;
    }
    m_nHelpers += wanted;
    CWorkerPool::Shared().Post([link = m_pLink, more = wanted - 1] { StartHelper(link, more); });
}

bool CStripRun::ForTheScreen(const Task& task) const
{
    // While the calling thread runs the screen, the grey strip it is to
    // diffuse next and the toned strips that one reads are its own to make
    // once it is at that strip: it would otherwise wait for a helper, and a
    // helper can be slow to wake. The grey strips further on are the
    // helpers' (reserved too, the first strip not yet made would wait for
    // the screen to reach it and then be made on the screen's time).
    return m_bAlongside && m_nGreyContiguous < m_nStrips && task.kind <= kGreyTask &&
           task.strip <= m_nScreenStrips.load(std::memory_order_relaxed) + (task.kind == kToneTask ? m_nToneAhead : 0);
}

bool CStripRun::PopTask(Task& task, int lastStrip)
{
    if (m_queue.empty() || m_bStop) return false;
    // The calling thread, waiting for the screen's next grey strip, takes
    // the tone and grey work up to lastStrip. Helpers take the rest: first
    // the tone and grey work of the screen's next strips, which the whole
    // run waits for; then the lowest strip first: it frees memory and feeds
    // the screen.
    const int urgent = m_setup.screen ? m_nGreyContiguous + m_nToneAhead + 2 : -1;
    auto lower = [urgent](const Task& a, const Task& b) {
        const bool ua = a.kind <= kGreyTask && a.strip <= urgent, ub = b.kind <= kGreyTask && b.strip <= urgent;
        if (ua != ub) return ua;
        return a.strip != b.strip ? a.strip < b.strip : a.kind < b.kind;
    };
    auto best = m_queue.end();
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (lastStrip >= 0 ? it->kind > kGreyTask || it->strip > lastStrip : ForTheScreen(*it)) continue;
        if (best == m_queue.end() || lower(*it, *best)) best = it;
    }
    if (best == m_queue.end()) return false;
    task = *best;
    m_queue.erase(best);
    return true;
}

void CStripRun::Complete(int strip)
{
    m_strips[strip].complete = true;
    ++m_nFinished;
    m_nDone.store(m_nFinished, std::memory_order_release);
}

void CStripRun::Halt()
{
    m_bStop = true;
    m_bHalted.store(true);
    m_nSignal.fetch_add(1);
    m_nSignal.notify_all();
}

// Runs a popped task without the lock and books it.
void CStripRun::RunTask(std::unique_lock<CBriefLock>& lock, const Task& task)
{
    ++m_nBusy;
    lock.unlock();
    const bool ok = Execute(task);
    lock.lock();
    --m_nBusy;
    Finished(task, ok);
}

void CStripRun::Finished(const Task& task, bool ok)
{
    if (!ok) {
        m_bFailed = true;
        Halt();
        return;
    }
    Strip& s = m_strips[task.strip];
    const bool simulate = m_setup.plan.bSimulated;
    switch (task.kind) {
    case kToneTask:
        s.toneDone = true;
        break;
    case kGreyTask: {
        s.greyDone = true;
        // The screen takes the strips in order.
        while (m_nGreyContiguous < m_nStrips && m_strips[m_nGreyContiguous].greyDone) ++m_nGreyContiguous;
        m_nGreyReady.store(m_nGreyContiguous, std::memory_order_release);
        // Toned strips no window needs any more go back.
        int first, last;
        WindowStrips(task.strip, first, last);
        for (int j = first; j <= last; ++j)
            if (m_strips[j].toned && GreysDone(j)) GiveStrip(m_strips[j].toned);
        if (!m_setup.screen) {
            // The grey task stored the grey output or the thresholded result.
            s.resultDone = true;
            if (!simulate) Complete(task.strip);
        }
        break;
    }
    case kMixTask:
        s.resultDone = true;
        if (!simulate) Complete(task.strip);
        break;
    case kBurnTask: {
        s.burnDone = true;
        Complete(task.strip);
        // Results no burn needs any more go back.
        const int c = m_setup.burn.c;
        const int first = StripOf(std::max(s.y0 - c, 0));
        const int last = StripOf(std::min(s.y1 - 1 + c, m_setup.height - 1));
        for (int j = first; j <= last; ++j)
            if (m_strips[j].resultKept && BurnsDone(j)) {
                m_strips[j].resultKept = false;
                GiveStrip(m_strips[j].result);
            }
        break;
    }
    }
    Schedule();
}

void CStripRun::Helper()
{
    std::unique_lock<CBriefLock> lock(m_mutex);
    Task task;
    while (!m_bStop) {
        if (PopTask(task)) {
            RunTask(lock, task);
            m_changed.notify_one();
            continue;
        }
        if (m_nScreenRows.load() != m_nScreenSeen) {
            Schedule();   // the screen has finished rows since
            continue;
        }
        // One helper at a time waits for the next task before it ends, so
        // the calling thread need not schedule the mixes of the strips the
        // screen finishes: the waiter wakes at each (m_nSignal). It spins
        // only while the next strip is due sooner than a sleeping thread
        // could be woken (a preview's narrow strips); otherwise, and after
        // the spin, it sleeps until the screen signals. Without the screen
        // running it waits briefly for the tasks other helpers make, then
        // ends.
        if (m_bStop || m_nFinished == m_nStrips || m_bSpinning.load(std::memory_order_relaxed)) break;
        m_bSpinning.store(true);
        const int pushed = m_nPushed.load(std::memory_order_relaxed);
        const int signal = m_nSignal.load();
        const bool screenRunning = m_bAlongside;
        lock.unlock();
        auto changed = [&] {
            return m_nPushed.load(std::memory_order_acquire) != pushed || m_nSignal.load() != signal ||
                   m_bHalted.load(std::memory_order_relaxed);
        };
        const std::int64_t now = NowNs();
        std::int64_t spin = kShortSpinNs;
        if (screenRunning) {
            // When the next strip is due, from the screen's pace so far.
            const std::int64_t last = m_nLastStripNs.load(std::memory_order_relaxed);
            const std::int64_t pace = m_nStripPaceNs.load(std::memory_order_relaxed);
            const std::int64_t due = pace > 0 ? last + pace - now : kMaxSpinNs;
            spin = due <= kMaxSpinNs ? std::clamp<std::int64_t>(due + due / 4, kShortSpinNs, kMaxSpinNs) : 0;
        }
        for (int spins = 0; spin > 0 && !changed(); ++spins) {
            if ((spins & 63) == 63 && NowNs() - now >= spin) break;
            CpuRelax();
        }
        if (screenRunning && !changed()) {
            // Asleep until the screen finishes a strip (or the run halts);
            // the screen wakes a sleeper only (m_bAsleep), and not once it
            // has diffused its last strip.
            m_bAsleep.store(true);
            if (m_nScreenStrips.load() < m_nStrips && m_nSignal.load() == signal) m_nSignal.wait(signal);
            m_bAsleep.store(false);
        }
        lock.lock();
        // Cleared before the last look at the signal: the calling thread
        // schedules for itself once it sees no helper waiting, and between
        // the two one of them sees the other's strip.
        m_bSpinning.store(false);
        if (!changed() && m_nScreenRows.load() == m_nScreenSeen) break;
    }
    --m_nHelpers;
    --m_nActive;
    m_changed.notify_one();
}

bool CStripRun::Execute(const Task& task)
{
    // Memory for a strip that cannot be had fails the run like a file error.
    try {
        switch (task.kind) {
        case kToneTask: return ToneStrip(task.strip);
        case kGreyTask: return GreyStrip(task.strip);
        case kMixTask: return MixStrip(task.strip);
        case kBurnTask: return BurnStrip(task.strip);
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    ReportBmpFileError("FILE ERROR: Not enough memory for the image rows.");
    return false;
}

void CStripRun::PrepareRows(std::uint8_t* rows, int count)
{
    if (!m_setup.tone && !m_setup.mirror) return;
    const int w = m_setup.width;
    for (int i = 0; i < count; ++i) {
        std::uint8_t* row = rows + static_cast<std::size_t>(i) * m_nStride;
        if (m_setup.tone)
            for (int x = 0; x < w; ++x) row[x] = m_setup.toneMap[row[x]];
        if (m_setup.mirror) std::reverse(row, row + w);
    }
}

void CStripRun::ClearPadding(std::uint8_t* rows, int count, std::size_t stride, int pixelBytes) const
{
    const std::size_t used = static_cast<std::size_t>(m_setup.width) * static_cast<std::size_t>(pixelBytes);
    if (stride <= used) return;
    for (int i = 0; i < count; ++i) std::memset(rows + static_cast<std::size_t>(i) * stride + used, 0, stride - used);
}

bool CStripRun::ToneStrip(int index)
{
    const int y0 = m_strips[index].y0, n = m_strips[index].y1 - y0;
    std::uint8_t* toned;
    {
        std::lock_guard<CBriefLock> lock(m_mutex);
        toned = m_pBuffers->Take(Buffers::kStrip);
    }
    const bool ok = m_images.ReadInput(y0, n, toned, m_nStride);
    if (ok) PrepareRows(toned, n);
    std::lock_guard<CBriefLock> lock(m_mutex);
    m_strips[index].toned = toned;
    return ok;
}

std::uint8_t* CStripRun::TakeStrip(CStagePlanes::Stage stage, int index)
{
    if (std::uint8_t* plane = m_setup.stagePlane[stage])
        return plane + static_cast<std::size_t>(m_strips[index].y0) * m_nStride;
    return m_pBuffers->Take(Buffers::kStrip);
}

void CStripRun::GiveStrip(std::uint8_t*& rows)
{
    const std::size_t planeBytes = m_nStride * static_cast<std::size_t>(m_setup.height);
    for (std::uint8_t* plane : m_setup.stagePlane)
        if (plane && rows >= plane && rows < plane + planeBytes) {
            rows = nullptr;
            return;
        }
    m_pBuffers->Give(Buffers::kStrip, rows);
}

bool CStripRun::GreyStrip(int index)
{
    const int y0 = m_strips[index].y0, y1 = m_strips[index].y1, n = y1 - y0;
    const bool made = !m_setup.reuse[CStagePlanes::kGrey];
    const bool threshold = !m_setup.screen && m_setup.plan.nResultBits;
    std::uint8_t* grey;
    std::uint8_t* scratch = nullptr;
    std::uint8_t* result = nullptr;
    std::vector<const std::uint8_t*> window;
    int lo = 0;
    {
        std::lock_guard<CBriefLock> lock(m_mutex);
        grey = TakeStrip(CStagePlanes::kGrey, index);
        if (made && m_setup.enhance) {
            scratch = m_pBuffers->Take(Buffers::kScratch);
            // The toned rows of every output row's window.
            int hi, unused;
            CImageProcessor::UnsharpWindow(y0, m_setup.kernel, m_setup.height, lo, unused);
            CImageProcessor::UnsharpWindow(y1 - 1, m_setup.kernel, m_setup.height, unused, hi);
            for (int r = lo; r <= hi; ++r) {
                const Strip& from = m_strips[StripOf(r)];
                window.push_back(Row(from.toned, from.y0, r));
            }
        }
        if (threshold) result = TakeStrip(CStagePlanes::kResult, index);
        // The screen's rows of the strip: set before the screen learns the
        // strip is ready, so it takes no lock.
        if (m_setup.screen && !m_strips[index].screen) m_strips[index].screen = TakeStrip(CStagePlanes::kScreen, index);
    }
    bool ok = true;
    if (!made) {
        // The kept grey stage.
    } else if (m_setup.enhance) {
        CImageProcessor::UnsharpStrip(window.data(), lo, m_setup.width, m_setup.height, m_setup.kernel,
                                      m_setup.strength, y0, y1, grey, m_nStride,
                                      reinterpret_cast<std::int32_t*>(scratch));
    } else {
        ok = m_images.ReadInput(y0, n, grey, m_nStride);
        if (ok) PrepareRows(grey, n);
    }
    if (ok && !m_setup.screen) {
        if (threshold) {
            if (!m_setup.reuse[CStagePlanes::kResult]) {
                for (int y = y0; y < y1; ++y)
                    CImageProcessor::ThresholdRow(Row(grey, y0, y), m_setup.values.nThreshold, m_setup.width,
                                                  Row(result, y0, y));
                ClearPadding(result, n, m_nStride, 1);
            }
            ok = m_images.Store(static_cast<CPipelineImages::Slot>(m_setup.plan.nResultSlot), y0, n, result,
                                m_nStride);
        } else {
            if (made) ClearPadding(grey, n, m_nStride, 1);
            ok = m_images.Store(static_cast<CPipelineImages::Slot>(m_setup.plan.nGreySlot), y0, n, grey, m_nStride);
        }
    }

    std::lock_guard<CBriefLock> lock(m_mutex);
    m_pBuffers->Give(Buffers::kScratch, scratch);
    Strip& s = m_strips[index];
    if (m_setup.screen) {
        s.grey = grey;   // for the screen and the mix
    } else {
        GiveStrip(grey);
        KeepOrGiveResult(s, result);
    }
    return ok;
}

bool CStripRun::MixStrip(int index)
{
    std::uint8_t* result;
    std::uint8_t* grey;
    std::uint8_t* screen;
    {
        std::lock_guard<CBriefLock> lock(m_mutex);
        result = TakeStrip(CStagePlanes::kResult, index);
        grey = m_strips[index].grey;
        screen = m_strips[index].screen;
    }
    const int y0 = m_strips[index].y0, y1 = m_strips[index].y1, w = m_setup.width;
    const int a = m_setup.imageWeight, b = m_setup.screenWeight;
    if (!m_setup.reuse[CStagePlanes::kResult]) {
        for (int y = y0; y < y1; ++y) {
            const std::size_t at = static_cast<std::size_t>(y - y0) * m_nStride;
            if (m_setup.threshold)
                CImageProcessor::MixThresholdRow(grey + at, screen + at, a, b, m_setup.values.nThreshold, w,
                                                 result + at);
            else
                CImageProcessor::MixRow(grey + at, screen + at, a, b, w, result + at);
        }
        ClearPadding(result, y1 - y0, m_nStride, 1);
    }
    const bool ok = m_images.Store(static_cast<CPipelineImages::Slot>(m_setup.plan.nResultSlot), y0, y1 - y0, result,
                                   m_nStride);

    std::lock_guard<CBriefLock> lock(m_mutex);
    Strip& s = m_strips[index];
    GiveStrip(s.grey);
    GiveStrip(s.screen);
    KeepOrGiveResult(s, result);
    return ok;
}

// A finished strip's result waits for the burns that read it when the run
// simulates; otherwise its buffer goes back at once.
void CStripRun::KeepOrGiveResult(Strip& s, std::uint8_t* result)
{
    if (m_setup.plan.bSimulated) {
        s.result = result;
        s.resultKept = true;
    } else {
        GiveStrip(result);
    }
}

bool CStripRun::BurnStrip(int index)
{
    const CImageProcessor::BurnSetup& burn = m_setup.burn;
    const int w = m_setup.width, h = m_setup.height, c = burn.c;
    const int y0 = m_strips[index].y0, y1 = m_strips[index].y1, n = y1 - y0;
    const int lowest = y0 - c;   // the source row of the first mask row
    std::uint16_t* masks;
    std::uint8_t* out = nullptr;
    // The result rows within c rows of the strip, from their strips.
    std::vector<const std::uint8_t*> results(static_cast<std::size_t>(n + 2 * c), nullptr);
    std::size_t outStride = 0;
    std::uint8_t* direct = m_images.SimulatedRows(y0, outStride);
    {
        std::lock_guard<CBriefLock> lock(m_mutex);
        masks = reinterpret_cast<std::uint16_t*>(m_pBuffers->Take(Buffers::kMask));
        if (!direct) out = m_pBuffers->Take(Buffers::kOut);
        for (int s = std::max(lowest, 0); s <= std::min(y1 - 1 + c, h - 1); ++s) {
            Strip& from = m_strips[StripOf(s)];
            results[static_cast<std::size_t>(s - lowest)] = Row(from.result, from.y0, s);
        }
    }
    const int pixelBytes = m_images.SimulatedPixelBytes();
    if (!direct) outStride = static_cast<std::size_t>(RowStride(w, 8 * pixelBytes));

    // The burn masks of the rows that burn, each between zero bytes.
    const bool burns = burn.Burns(h);
    const int top = burn.TopBurnRow(h), bottom = burn.BottomBurnRow();
    const std::size_t maskStride = CImageProcessor::BurnMaskStride(w);
    std::vector<const std::uint16_t*> maskOf(results.size(), nullptr);
    for (int s = lowest; s <= y1 - 1 + c; ++s) {
        if (!burns || s < bottom || s > top) continue;
        std::uint16_t* row = masks + static_cast<std::size_t>(s - lowest) * maskStride;
        std::uint16_t* mask = row + CImageProcessor::kBurnMaskPad;
        std::fill(row, mask, 0);
        std::fill(mask + w, row + maskStride, 0);
        if (CImageProcessor::MakeBurnMask(results[static_cast<std::size_t>(s - lowest)], 8, w, burn, mask))
            maskOf[static_cast<std::size_t>(s - lowest)] = mask;
    }
    // The burn writes the output rows: in place, or into the strip's rows
    // of the file.
    std::size_t fourthStride = 0;
    const std::uint8_t* fourth = direct ? m_images.SimulatedFourthBytes(y0, fourthStride) : nullptr;
    m_setup.processor->BurnOutputRows(burn, y0, y1, w, h, maskOf.data(), direct ? direct : out, outStride,
                                      pixelBytes, fourth, fourthStride);
    if (!direct) ClearPadding(out, n, outStride, pixelBytes);
    const bool ok = direct || m_images.Store(CPipelineImages::kSimulated, y0, n, out, outStride);

    std::lock_guard<CBriefLock> lock(m_mutex);
    std::uint8_t* maskBytes = reinterpret_cast<std::uint8_t*>(masks);
    m_pBuffers->Give(Buffers::kMask, maskBytes);
    m_pBuffers->Give(Buffers::kOut, out);
    return ok;
}

void CStripRun::DiffuseStrip(int index)
{
    // The strip's grey rows and its screen rows were set before its grey
    // strip was counted ready, and stay until the screen has passed them
    // (the grey task takes both buffers, so the screen itself needs no
    // memory and cannot fail).
    const std::uint8_t* grey = m_strips[index].grey;
    const int y0 = m_strips[index].y0, y1 = m_strips[index].y1;
    int published = m_nScreenRows.load(std::memory_order_relaxed);
    for (int y = y0; y < y1; ++y) {
        m_diffuser.Feed(grey + static_cast<std::size_t>(y - y0) * m_nStride);
        if (m_diffuser.RowsDone() == published) continue;
        for (; published < m_diffuser.RowsDone(); ++published) {
            const Strip& s = m_strips[StripOf(published)];
            std::memcpy(Row(s.screen, s.y0, published), ScreenRow(published), m_nStride);
        }
        m_nScreenRows.store(published);
    }
}

void CStripRun::ReportFinished(int& reported, bool& cancelled)
{
    const int finished = m_nDone.load(std::memory_order_acquire);
    CImageProcessor& processor = *m_setup.processor;
    const long long range = processor.ProgressRange();
    while (reported < finished && !cancelled) {
        ++reported;
        processor.ReportPosition(static_cast<int>(1 + (range - 1) * reported / m_nStrips));
        cancelled = *m_setup.cancelled && (*m_setup.cancelled)();
    }
}

bool CStripRun::DiffuseAlongside(int& reported, bool& cancelled)
{
    Task task;
    for (int index = 0; index < m_nStrips; ++index) {
        // The grey strip: made by a helper, or by this thread when it is
        // next in line (the helpers may still be waking). With no grey work
        // to do, this thread takes any other task rather than wait: when the
        // pool's workers are all busy elsewhere, the strips behind the
        // screen must still finish for the strips ahead to be scheduled.
        while (m_nGreyReady.load(std::memory_order_acquire) <= index) {
            std::unique_lock<CBriefLock> lock(m_mutex);
            if (m_bStop) return false;
            Schedule();
            if (m_nGreyContiguous > index) break;
            if (PopTask(task, index + m_nToneAhead) || PopTask(task)) {
                RunTask(lock, task);
                continue;
            }
            m_changed.wait(lock);
        }
        if (m_bHalted.load()) return false;
        DiffuseStrip(index);
        m_nDiffuse = index + 1;
        // The strip's pace, and the signal to a helper waiting for it.
        const std::int64_t now = NowNs();
        const std::int64_t last = m_nLastStripNs.load(std::memory_order_relaxed);
        if (index > 0) {
            const std::int64_t pace = m_nStripPaceNs.load(std::memory_order_relaxed);
            m_nStripPaceNs.store(pace > 0 ? (3 * pace + (now - last)) / 4 : now - last, std::memory_order_relaxed);
        }
        m_nLastStripNs.store(now, std::memory_order_relaxed);
        m_nScreenStrips.store(index + 1);
        m_nSignal.fetch_add(1);
        if (m_bAsleep.load()) m_nSignal.notify_one();
        ReportFinished(reported, cancelled);
        if (!cancelled) cancelled = *m_setup.cancelled && (*m_setup.cancelled)();
        if (cancelled) return false;
        // A helper waiting for work schedules the mix of the rows just
        // finished; with none waiting, this thread does.
        if (!m_bSpinning.load()) {
            std::lock_guard<CBriefLock> lock(m_mutex);
            Schedule();
        }
    }
    return true;
}

CEngravingPipeline::Outcome CStripRun::Run()
{
    const ImageStageValues& v = m_setup.values;
    if (m_setup.screen && m_setup.reuse[CStagePlanes::kScreen]) {
        // The kept screen: every row of it is there.
        m_nScreenRows.store(m_setup.height);
        m_nDiffuse = m_nStrips;
    } else if (m_setup.screen) {
        // The screen writes its rows into a few rows of its own, which stay
        // in this thread's cache, and copies each finished row out to its
        // strip: written in place, every row would first have to be fetched
        // from the cache of the helper that used the buffer last, one line
        // at a time in the middle of the serial loop.
        m_screenRows.assign(kScreenRing * m_nStride, 0);
        m_diffuser.Start(m_setup.width, m_setup.height, v.fGainPositive, v.fGainNegative, v.fNoise,
                         m_setup.pictures->Pattern(), [this](int y) { return ScreenRow(y); });
    }
    // One sweep: from 1 to the range as the strips finish.
    bool cancelled = false;
    int reported = 0;
    // With a screen and helpers, the calling thread runs the screen alone,
    // then joins the helpers for what is left; otherwise it works through
    // the queue with them from the start (with one thread: between the
    // strips of the screen).
    if (m_setup.screen && m_nDiffuse < m_nStrips && m_setup.threads > 1) {
        {
            std::lock_guard<CBriefLock> lock(m_mutex);
            m_bAlongside = true;
        }
        DiffuseAlongside(reported, cancelled);
        std::lock_guard<CBriefLock> lock(m_mutex);
        m_bAlongside = false;
    }

    std::unique_lock<CBriefLock> lock(m_mutex);
    Schedule();
    while (!m_bFailed && !cancelled && !m_bStop) {
        if (reported < m_nFinished) {
            lock.unlock();
            ReportFinished(reported, cancelled);
            lock.lock();
            continue;
        }
        if (m_nFinished == m_nStrips) break;
        if (m_setup.screen && m_nDiffuse < m_nStrips && m_strips[m_nDiffuse].greyDone) {
            const int index = m_nDiffuse++;
            lock.unlock();
            DiffuseStrip(index);
            cancelled = *m_setup.cancelled && (*m_setup.cancelled)();
            lock.lock();
            Schedule();
            continue;
        }
        Task task;
        if (PopTask(task)) {
            RunTask(lock, task);
            continue;
        }
        m_changed.wait(lock);
    }
    // Nothing new starts; the tasks in work end before the run does. A
    // helper still queued behind other work in the pool is not waited for.
    Halt();
    lock.unlock();
    Detach();
    lock.lock();
    m_changed.wait(lock, [this] { return m_nActive == 0 && m_nBusy == 0; });
    if (m_bFailed) return CEngravingPipeline::kFailed;
    if (cancelled) return CEngravingPipeline::kCancelled;
    return CEngravingPipeline::kDone;
}

// The threads a run can use. With the screen, the one serial stage, the
// helpers need only keep pace with it: the other stages' work per pixel,
// as a share of the screen's (from an instruction profile of the Final
// Process: tone map and mirror 0.15, unsharp mask 0.65, mix and threshold
// 0.2, each burn step of the kernel 0.05 with its mask, reading and writing
// files 0.3), a quarter more for the waits between them, and the calling
// thread; more would only wake threads that then wait, and take turns on
// the processors from the screen. Without the screen every stage runs on
// all threads, up to one for two strips.
int ThreadsFor(const RunSetup& setup)
{
    const int strips = (setup.height + setup.stripRows - 1) / setup.stripRows;
    if (!setup.screen || setup.reuse[CStagePlanes::kScreen]) return std::max(1, strips / 2);
    double work = 0.2;   // the mix
    if (!setup.reuse[CStagePlanes::kGrey]) {
        if (setup.tone || setup.mirror) work += 0.15;
        if (setup.enhance) work += 0.65;
    }
    if (setup.plan.bSimulated) {
        int steps = 0;
        for (int r = 0; r <= 2 * setup.burn.c; ++r) steps += setup.burn.stepCount[r];
        work += 0.05 * (steps + 1);
    }
    if (!setup.stagePlane[CStagePlanes::kGrey]) work += 0.3;   // files, not planes
    return 1 + static_cast<int>(std::ceil(1.25 * work));
}

// Appends the bytes of a value to a key.
template <class T>
void Append(std::vector<std::uint8_t>& key, const T& value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    key.insert(key.end(), bytes, bytes + sizeof value);
}

// The keys of the stages a run of the set-up makes (CStagePlanes): each
// holds every value its stage and the stages before it depend on, besides
// the input (the images forget their planes when it changes).
void StageKeys(const RunSetup& setup, std::vector<std::uint8_t>* keys)
{
    std::vector<std::uint8_t>& grey = keys[CStagePlanes::kGrey];
    grey.clear();
    Append(grey, setup.width);
    Append(grey, setup.height);
    Append(grey, setup.tone);
    if (setup.tone) Append(grey, setup.toneMap);
    Append(grey, setup.mirror);
    Append(grey, setup.enhance);
    if (setup.enhance) {
        Append(grey, setup.kernel);
        Append(grey, setup.strength);
    }
    std::vector<std::uint8_t>& screen = keys[CStagePlanes::kScreen];
    screen = grey;
    const ImageStageValues& v = setup.values;
    Append(screen, v.fGainPositive);
    Append(screen, v.fGainNegative);
    Append(screen, v.fNoise);
    const CPatternImage* pattern = setup.pictures->Pattern();
    Append(screen, pattern != nullptr);
    if (pattern) screen.insert(screen.end(), pattern->Row(0), pattern->Row(0) + CPatternImage::kPixelBytes);
    std::vector<std::uint8_t>& result = keys[CStagePlanes::kResult];
    result = setup.screen ? screen : grey;
    Append(result, setup.screen);
    Append(result, setup.threshold);
    Append(result, setup.imageWeight);
    Append(result, setup.screenWeight);
    Append(result, v.nThreshold);
}

}  // namespace

CEngravingPipeline::CEngravingPipeline(CImageProcessor& processor, const CParameterSet& params,
                                       CLevelTable& toneTable, const CPipelinePictures& pictures)
    : m_processor(processor), m_params(params), m_toneTable(toneTable), m_pictures(pictures)
{
}

CEngravingPipeline::~CEngravingPipeline() = default;

int CEngravingPipeline::StripRows(int width, int height, int threads)
{
    const std::size_t stride = CImageProcessor::PlaneStride(std::max(width, 1));
    int rows = static_cast<int>(std::clamp<std::size_t>((64u << 10) / stride, 8, 64));
    const int perThread = (height + 4 * std::max(threads, 1) - 1) / (4 * std::max(threads, 1));
    return std::max(1, std::min(rows, perThread));
}

CEngravingPipeline::Outcome CEngravingPipeline::Run(CPipelineImages& images)
{
    using S = CPipelineImages;
    m_made = CMade();
    const int w = images.Width(), h = images.Height();
    if (w < 1 || h < 1) return kFailed;

    // Enhance Edges without effect counts as off, for this run only.
    CParameterSet p = m_params;
    p.CheckEdgeStep();

    RunSetup setup;
    setup.images = &images;
    setup.processor = &m_processor;
    setup.pictures = &m_pictures;
    setup.width = w;
    setup.height = h;
    setup.values = CImageProcessor::GetStageValues(p);
    setup.tone = p.m_bGrayAdjust != 0;
    setup.enhance = p.m_bEnhanceEdges != 0;
    setup.screen = p.m_bApplyScreen != 0;
    setup.threshold = p.m_bApplyThreshold != 0;
    setup.mirror = m_bMirror && (setup.enhance || setup.screen || setup.threshold);
    setup.kernel = CImageProcessor::FitKernelSize(setup.values.nKernel, w, h);
    setup.strength = setup.values.fStrength;
    setup.imageWeight = CImageProcessor::ClampWeight(setup.values.nImageWeight);
    setup.screenWeight = CImageProcessor::ClampWeight(setup.values.nScreenWeight);
    setup.cancelled = &m_cancelled;
    if (setup.tone) {
        const std::int32_t levels[3] = {p.m_nBlack, p.m_nMid, p.m_nWhite};
        m_toneTable.BuildToneCurve(0, 255, levels);
        for (int i = 0; i < 256; ++i) setup.toneMap[i] = static_cast<std::uint8_t>(m_toneTable.m_anEntry[i] & 0xFF);
    }

    // The plan: what the run makes and where it goes.
    S::CPlan& plan = setup.plan;
    plan.bToned = setup.tone;
    plan.bEnhanced = setup.enhance;
    if (setup.screen) {
        plan.nResultBits = setup.threshold ? 1 : 8;
        // The thresholded result has a role of its own; the mix goes over
        // the screen's image (the work image after the unsharp mask).
        plan.nResultSlot = setup.threshold ? S::kResult : setup.enhance ? S::kWork : S::kSecond;
    } else if (setup.threshold) {
        plan.nResultBits = 1;
        plan.nResultSlot = S::kResult;
    }
    plan.bGrey = plan.nResultBits == 0;
    plan.nGreySlot = setup.enhance ? S::kSecond : S::kWork;
    plan.bSimulated = m_bSimulate && p.m_bSimulation && plan.nResultBits != 0;

    setup.threads = std::max(1, m_nThreads > 0 ? m_nThreads : CWorkerPool::DefaultThreads());
    setup.stripRows = std::clamp(m_nStripRows > 0 ? m_nStripRows : StripRows(w, h, setup.threads), 1, h);

    Outcome outcome = kFailed;
    CStagePlanes* stages = nullptr;
    std::vector<std::uint8_t> keys[CStagePlanes::kStageCount];
    const bool guarded = Guarded([&] {
        if (!images.Begin(plan)) return false;
        const std::uint8_t* texture = nullptr;
        stages = images.StagePlanes();
        if (stages) {
            StageKeys(setup, keys);
            using K = CStagePlanes;
            setup.reuse[K::kGrey] = stages->Holds(K::kGrey, keys[K::kGrey]) && images.SameInputAsKept();
            setup.reuse[K::kScreen] = setup.screen && setup.reuse[K::kGrey] && stages->Holds(K::kScreen, keys[K::kScreen]);
            setup.reuse[K::kResult] = plan.nResultBits && setup.reuse[setup.screen ? K::kScreen : K::kGrey] &&
                                      stages->Holds(K::kResult, keys[K::kResult]);
            for (int k = 0; k < K::kStageCount; ++k) {
                setup.stagePlane[k] = stages->Plane(static_cast<K::Stage>(k));
                if (!setup.reuse[k]) stages->Forget(static_cast<K::Stage>(k));
            }
            if (plan.bSimulated && m_pictures.Material()) texture = stages->Texture(p, *m_pictures.Material());
        }
        if (plan.bSimulated) m_processor.PrepareSimulation(p, m_pictures.Material(), setup.burn, texture);
        if (m_nThreads <= 0) setup.threads = std::min(setup.threads, ThreadsFor(setup));
        if (setup.threads > 1) setup.threads = std::min(setup.threads, CWorkerPool::Shared().Reserve(setup.threads - 1) + 1);
        {
            CStripRun run(setup);
            outcome = run.Run();
        }
        return true;
    });
    if (!guarded) {
        images.End(false);
        return kFailed;
    }
    if (!images.End(outcome == kDone) && outcome == kDone) outcome = kFailed;
    if (outcome != kDone) return outcome;
    if (stages) {
        // What this run made, for the next.
        stages->Keep(CStagePlanes::kGrey, std::move(keys[CStagePlanes::kGrey]));
        if (setup.screen) stages->Keep(CStagePlanes::kScreen, std::move(keys[CStagePlanes::kScreen]));
        if (plan.nResultBits) stages->Keep(CStagePlanes::kResult, std::move(keys[CStagePlanes::kResult]));
    }
    m_made.nResult = plan.nResultBits ? plan.nResultSlot : -1;
    m_made.bGrayAdjusted = setup.tone;
    m_made.bEnhanced = setup.enhance;
    m_made.bSimulated = plan.bSimulated;
    return kDone;
}
