/*
 * Runs queued tasks on a growing set of threads that sleep on m_wake until work or the stop flag
 * arrives. The queue and the flag are read and changed under m_mutex, which a worker lets go while
 * its task runs. ForEach builds on this: it reserves helpers, posts one index-claiming loop to
 * them, runs the same loop itself and sleeps until the last index has run.
 */
#include "CWorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <system_error>

CWorkerPool::CWorkerPool() = default;

CWorkerPool::~CWorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    // A worker leaves only once the queue is empty, so these joins also wait for tasks still
    // queued.
    for (std::thread& t : m_threads) t.join();
}

CWorkerPool& CWorkerPool::Shared()
{
    static CWorkerPool pool;
    return pool;
}

int CWorkerPool::DefaultThreads()
{
    if (const char* text = std::getenv("NV_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        // The whole text must be a number in range: "8" gives 8, while "8x", "0" or "300" falls
        // through to the machine's count.
        if (end != text && *end == '\0' && n >= 1 && n <= 256) return static_cast<int>(n);
    }
    const unsigned machine = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown; one thread is used then.
    return machine >= 1 ? static_cast<int>(machine > 256 ? 256 : machine) : 1;
}

int CWorkerPool::Reserve(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    while (static_cast<int>(m_threads.size()) < count && !m_bStop) {
        try {
            m_threads.emplace_back([this] { WorkerLoop(); });
        } catch (const std::system_error&) {
            break;   // no more threads: the work runs on those there are
        }
    }
    return static_cast<int>(m_threads.size());
}

int CWorkerPool::Workers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_threads.size());
}

void CWorkerPool::Post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void CWorkerPool::Post(const std::function<void()>& task, int copies)
{
    if (copies < 1) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int i = 0; i < copies; ++i) m_tasks.push_back(task);
    }
    if (copies == 1)
        m_wake.notify_one();
    else
        m_wake.notify_all();
}

void CWorkerPool::ForEach(int count, int threads, const std::function<void(int)>& body)
{
    if (count < 1) return;
    // The indexes and the count of those run; the workers hold it, so one
    // that starts late finds every index taken and leaves.
    struct Shared {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        int count = 0;
        const std::function<void(int)>* body = nullptr;
        std::mutex mutex;
        std::condition_variable finished;
    };
    auto shared = std::make_shared<Shared>();
    shared->count = count;
    shared->body = &body;
    auto work = [](Shared& s) {
        // body belongs to the caller and is reached only through an index below count, which
        // ForEach still waits for. A late helper gets count or more and never touches it.
        for (int i = s.next.fetch_add(1); i < s.count; i = s.next.fetch_add(1)) {
            (*s.body)(i);
            if (s.done.fetch_add(1) + 1 == s.count) {
                // Taking the mutex keeps this wake-up from falling between the caller's check of
                // done and its going to sleep, where it would be lost.
                std::lock_guard<std::mutex> lock(s.mutex);
                s.finished.notify_all();
            }
        }
    };
    // The calling thread takes a share itself: 8 threads for 3 indexes ask for 2 helpers, and 1
    // thread asks for none.
    const int helpers = std::min(threads, count) - 1;
    if (helpers > 0 && Reserve(helpers) > 0) Post([shared, work] { work(*shared); }, helpers);
    work(*shared);
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done.load() == count; });
}

void CWorkerPool::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStop || !m_tasks.empty(); });
        if (m_tasks.empty()) return;   // stopping, and nothing left to run
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}
