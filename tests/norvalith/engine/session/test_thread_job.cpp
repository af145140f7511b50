/*
 * Drives a thread job through complete runs and checks what its owner gets to hear: positions
 * posted, questions asked, caption texts set. A test makes an owner that writes these down and a
 * small job, starts the job on a message number, waits for the worker and only then reads the
 * lists. A job can be held before its first report, which lets a test act while the worker is
 * certainly alive. The last test covers the numbers given out for message names.
 */
#include "CThreadJob.h"
#include "NvMessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Records what the worker sends, on whatever thread it comes.
class CRecordingOwner : public CJobOwner {
public:
    void PostJobMessage(unsigned message, int position, int value) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posts.push_back({message, position, value});
    }
    int AskJobQuestion(const std::string& caption, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_questions.push_back(caption + "|" + text);
        return m_answer;
    }
    void SetJobOwnerText(const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_texts.push_back(text);
    }

    struct Post {
        unsigned message;
        int position;
        int value;
    };
    // Guards the lists while the worker writes them. The tests read them without the lock, which
    // holds only because they do so after Wait has returned.
    std::mutex m_mutex;
    std::vector<Post> m_posts;
    std::vector<std::string> m_questions;
    std::vector<std::string> m_texts;
    // A test that wants a cancel to go through has to set IDYES before Start.
    int m_answer = IDNO;
};

// Reports the given positions, stopping when a cancel is confirmed, and
// reports the end as a job does.
class CStepJob : public CThreadJob {
public:
    explicit CStepJob(std::vector<int> positions) : m_positions(std::move(positions)) {}
    // Joins here, not in a base destructor: Run uses this class's vector, mutex and condition
    // variable, and these are gone by the time the base part is destroyed.
    ~CStepJob() override { Wait(); }
    int Run() override
    {
        m_worker = std::this_thread::get_id();
        for (int p : m_positions) {
            // Read by the worker without a lock, so it must be set before Start. Once m_release is
            // true it stays true, so one Release lets all remaining positions through.
            if (m_hold) {
                std::unique_lock<std::mutex> lock(m_releaseMutex);
                m_released.wait(lock, [this] { return m_release; });
            }
            ReportProgress(p);
            // Tested after the report because the report is where a waiting request gets decided.
            // The position in hand is therefore still posted before the loop ends.
            if (IsCancelled()) break;
        }
        ReportProgress(IsCancelled() ? kCancelled : kFinished, 7);
        return 42;
    }
    std::vector<int> m_positions;
    std::thread::id m_worker;
    bool m_hold = false;
    // Lets a held worker go on.
    void Release()
    {
        {
            // Set under the lock so that the worker cannot test the flag, miss the notification
            // and then sleep for good.
            std::lock_guard<std::mutex> lock(m_releaseMutex);
            m_release = true;
        }
        m_released.notify_all();
    }

private:
    std::mutex m_releaseMutex;
    std::condition_variable m_released;
    bool m_release = false;
};

class CThrowingJob : public CThreadJob {
public:
    ~CThrowingJob() override { Wait(); }
    int Run() override { throw std::runtime_error("disk gone"); }
};

}  // namespace

TEST(ThreadJob, RunsOnItsOwnThreadAndPostsEveryReport)
{
    // Declared before the job, so it is destroyed after it; the worker may post to the owner until
    // the job's destructor has waited.
    CRecordingOwner owner;
    CStepJob job({0, 250, 1000});
    EXPECT_FALSE(job.IsRunning());
    ASSERT_TRUE(job.Start(&owner, 0xC123));
    job.Wait();
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(job.GetResult(), 42);
    EXPECT_NE(job.m_worker, std::this_thread::get_id());
    ASSERT_EQ(owner.m_posts.size(), 4u);
    const int expected[] = {0, 250, 1000, CThreadJob::kFinished};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(owner.m_posts[i].message, 0xC123u);
        EXPECT_EQ(owner.m_posts[i].position, expected[i]);
    }
    EXPECT_EQ(owner.m_posts[3].value, 7);
    EXPECT_TRUE(owner.m_questions.empty());

    // Message 0, or no owner: nothing is posted. The job can run again.
    CRecordingOwner silent;
    ASSERT_TRUE(job.Start(&silent, 0));
    job.Wait();
    EXPECT_TRUE(silent.m_posts.empty());
    ASSERT_TRUE(job.Start(nullptr, 0xC123));
    job.Wait();
    EXPECT_EQ(job.GetResult(), 42);
}

// The hold keeps the first run from ending before the second Start is tried. Three posts (1, 2 and
// the end) show that the refused call added no run of its own.
TEST(ThreadJob, RefusesASecondStartWhileRunning)
{
    CRecordingOwner owner;
    CStepJob job({1, 2});
    job.m_hold = true;
    ASSERT_TRUE(job.Start(&owner, 1));
    EXPECT_TRUE(job.IsRunning());
    EXPECT_FALSE(job.Start(&owner, 1));
    job.Release();
    job.Wait();
    EXPECT_EQ(owner.m_posts.size(), 3u);
}

// A cancel request is confirmed or dropped at the worker's next report.
TEST(ThreadJob, AsksToConfirmACancelRequestAtTheNextReport)
{
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        CRecordingOwner owner;
        owner.m_answer = answer;
        CStepJob job({10, 20, 30});
        job.m_strConfirmCaption = "Aborting Job...";
        job.m_strConfirmText = "Are you sure you would want to ABORT this job?";
        job.m_strCancellingCaption = "Cancelling Job...Please Wait";
        // Holding the worker puts the request ahead of the first report, so the question falls at
        // position 10 in both rounds.
        job.m_hold = true;
        ASSERT_TRUE(job.Start(&owner, 5));
        job.RequestCancel(1);
        EXPECT_TRUE(job.IsCancelRequestPending());
        job.Release();
        job.Wait();
        ASSERT_EQ(owner.m_questions.size(), 1u);
        EXPECT_EQ(owner.m_questions[0], "Aborting Job...|Are you sure you would want to ABORT this job?");
        // Only the No round tests the flag here; for Yes the second half is false and the check
        // passes either way.
        EXPECT_FALSE(job.IsCancelRequestPending() && answer == IDNO);
        if (answer == IDYES) {
            EXPECT_TRUE(job.IsCancelled());
            EXPECT_TRUE(job.IsCancelRequested());   // what the image operations test
            EXPECT_EQ(owner.m_texts, (std::vector<std::string>{"Cancelling Job...Please Wait"}));
            EXPECT_EQ(owner.m_posts.back().position, CThreadJob::kCancelled);
            EXPECT_EQ(owner.m_posts.size(), 2u);   // 10, then the end
        } else {
            EXPECT_FALSE(job.IsCancelled());
            EXPECT_TRUE(owner.m_texts.empty());
            EXPECT_EQ(owner.m_posts.back().position, CThreadJob::kFinished);
            // The dropped request leaves the run whole: 10, 20, 30 and the end.
            EXPECT_EQ(owner.m_posts.size(), 4u);
        }
    }
    // A new start clears what the last run left.
    CRecordingOwner owner;
    owner.m_answer = IDYES;
    CStepJob job({1});
    // Made before Start, so it must be forgotten. If it survived, the owner's Yes would cancel the
    // run at its single report.
    job.RequestCancel(1);
    ASSERT_TRUE(job.Start(&owner, 5));
    job.Wait();
    EXPECT_FALSE(job.IsCancelled());
    EXPECT_TRUE(owner.m_questions.empty());
}

// Without an owner the worker asks no one (no box from the worker thread):
// the request counts as confirmed at the next report.
TEST(ThreadJob, WithoutAnOwnerACancelRequestIsTakenWithoutAQuestion)
{
    int boxes = 0;
    // Catches message boxes for the length of this test. Its No would also drop the request, so a
    // box would show up in both checks at the end.
    CScopedMessageBoxHandler handler([&](const std::string&, const std::string&, unsigned) {
        ++boxes;
        return IDNO;
    });
    CStepJob job({1, 2, 3});
    job.m_strConfirmCaption = "C";
    job.m_strConfirmText = "T";
    job.m_hold = true;
    ASSERT_TRUE(job.Start(nullptr, 0));
    job.RequestCancel(1);
    job.Release();
    job.Wait();
    EXPECT_EQ(boxes, 0);
    EXPECT_TRUE(job.IsCancelled());
}

// An exception in Run does not take the program down: the owner hears a
// cancelled end and the job says it failed.
TEST(ThreadJob, ReportsAFailedRunAsCancelled)
{
    CRecordingOwner owner;
    CThrowingJob job;
    ASSERT_TRUE(job.Start(&owner, 9));
    job.Wait();
    EXPECT_TRUE(job.Failed());
    EXPECT_FALSE(job.IsRunning());
    // Run throws before it reports anything, so the one post is the end that the base class sends
    // for it.
    ASSERT_EQ(owner.m_posts.size(), 1u);
    EXPECT_EQ(owner.m_posts[0].position, CThreadJob::kCancelled);
}

// The same text gives the same number and different texts differ, all from 0xC000 up. An empty
// name gives 0, the number with which a job posts nothing.
TEST(ThreadJob, RegistersMessageNumbersByName)
{
    const unsigned a = NvRegisterWindowMessage(kProgressMessageName);
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(NvRegisterWindowMessage("WMU_PROGRESS"), a);
    const unsigned b = NvRegisterWindowMessage("WMU_SOMETHING_ELSE");
    EXPECT_NE(a, b);
    EXPECT_GE(b, 0xC000u);
    EXPECT_EQ(NvRegisterWindowMessage(""), 0u);
}
