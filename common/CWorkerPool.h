// A small pool of worker threads for work that splits into independent
// pieces (the image pipelines' row strips). Tasks are run in the order they
// were posted by whichever worker is free; a task must not throw. The pool
// knows nothing of the work: the caller keeps its own count of what is
// still running and waits for it.
//
// One pool serves the whole process (Shared), so a preview after every
// slider step starts no threads. It only grows: Reserve adds workers when a
// caller wants more than there are.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CWorkerPool {
public:
    CWorkerPool();
    // Runs the tasks still queued, then ends the workers.
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // The process's pool, made on first use with no workers.
    static CWorkerPool& Shared();
    // How many threads parallel work uses unless told otherwise: the
    // environment variable NV_THREADS when it holds a number from 1 to 256
    // (NV_THREADS=1 runs everything on the calling thread), else the
    // machine's logical processors.
    static int DefaultThreads();

    // Makes sure there are at least count workers; returns how many there
    // are (fewer than asked when the system refuses a thread).
    int Reserve(int count);
    int Workers() const;
    // Queues a task for the next free worker. Without workers nothing ever
    // runs it: callers reserve first.
    void Post(std::function<void()> task);
    // Queues `copies` runs of the same task with one wake-up of the sleeping
    // workers (waking a thread is a system call; one call for all of them
    // starts a run's helpers sooner than one call each).
    void Post(const std::function<void()>& task, int copies);
    // Runs body(0) .. body(count - 1), each once, on the calling thread and
    // up to threads - 1 of the pool's workers (the pool grows to them), and
    // returns when every one has run. Indexes are taken in order by
    // whichever thread is free; a worker that starts after the last was
    // taken does nothing, so a pool busy with other work only leaves more of
    // them to the calling thread. body must not throw.
    void ForEach(int count, int threads, const std::function<void(int)>& body);

private:
    void WorkerLoop();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    bool m_bStop = false;
};
