#include "CWorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Every posted task runs once, on the workers and on as many of them as
// were reserved; the pool only grows.
TEST(WorkerPool, RunsEveryTaskOnTheReservedWorkers)
{
    CWorkerPool pool;
    EXPECT_EQ(pool.Workers(), 0);
    EXPECT_EQ(pool.Reserve(3), 3);
    EXPECT_EQ(pool.Reserve(1), 3);
    std::atomic<int> done{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    auto task = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        ++done;
    };
    for (int i = 0; i < 200; ++i) pool.Post(task);
    // A batch runs its task as many times as asked; none runs nothing.
    pool.Post(task, 7);
    pool.Post(task, 0);
    while (done.load() < 207) std::this_thread::yield();
    EXPECT_LE(threads.size(), 3u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

// The tasks still queued when the pool goes run before it is gone.
TEST(WorkerPool, FinishesItsQueueBeforeItEnds)
{
    std::atomic<int> done{0};
    {
        CWorkerPool pool;
        pool.Reserve(1);
        for (int i = 0; i < 50; ++i) pool.Post([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 50);
}

// NV_THREADS pins the default thread count; anything but a number from 1 to
// 256 leaves it to the machine.
TEST(WorkerPool, DefaultThreadsFromTheEnvironment)
{
    const char* before = std::getenv("NV_THREADS");
    const std::string saved = before ? before : "";
    ::unsetenv("NV_THREADS");
    const int machine = CWorkerPool::DefaultThreads();
    EXPECT_GE(machine, 1);
    const struct { const char* value; int threads; } cases[] = {
        {"1", 1}, {"3", 3}, {"256", 256}, {"0", machine}, {"257", machine}, {"-2", machine}, {"4x", machine},
        {"", machine},
    };
    for (const auto& c : cases) {
        ::setenv("NV_THREADS", c.value, 1);
        EXPECT_EQ(CWorkerPool::DefaultThreads(), c.threads) << '"' << c.value << '"';
    }
    if (before) ::setenv("NV_THREADS", saved.c_str(), 1);
    else ::unsetenv("NV_THREADS");
}

// ForEach runs every index once and returns only when all have run, on the
// calling thread and the workers; with every worker held by other work it
// runs them all on the calling thread and still returns, and a worker that
// comes to it afterwards finds nothing left to run.
TEST(WorkerPool, ForEachRunsEveryIndexOnceEvenWhenThePoolIsBusy)
{
    CWorkerPool pool;
    for (int threads : {1, 2, 8}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> runs(100);
        std::mutex mutex;
        std::set<std::thread::id> ran;
        pool.ForEach(100, threads, [&](int i) {
            runs[static_cast<std::size_t>(i)].fetch_add(1);
            std::lock_guard<std::mutex> lock(mutex);
            ran.insert(std::this_thread::get_id());
        });
        for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
        EXPECT_LE(ran.size(), static_cast<std::size_t>(threads));
    }

    // Every worker blocked until the caller's indexes are done.
    const int workers = pool.Reserve(2);
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    for (int i = 0; i < workers; ++i)
        pool.Post([&] {
            std::unique_lock<std::mutex> lock(gate);
            opened.wait(lock, [&] { return open; });
        });
    std::vector<int> order;
    pool.ForEach(5, workers + 1, [&](int i) { order.push_back(i); });   // only the caller can run them
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    {
        std::lock_guard<std::mutex> lock(gate);
        open = true;
    }
    opened.notify_all();
}
