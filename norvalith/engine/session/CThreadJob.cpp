#include "CThreadJob.h"

#include "NvMessageBox.h"

#include <map>
#include <system_error>

const char* const kProgressMessageName = "WMU_PROGRESS";

unsigned NvRegisterWindowMessage(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, unsigned> numbers;
    if (name.empty()) return 0;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = numbers.find(name);
    if (it != numbers.end()) return it->second;
    const unsigned number = 0xC000u + static_cast<unsigned>(numbers.size());
    numbers.emplace(name, number);
    return number;
}

CThreadJob::CThreadJob() = default;

CThreadJob::~CThreadJob() { Wait(); }

bool CThreadJob::Start(CJobOwner* owner, unsigned message)
{
    std::lock_guard<std::mutex> lock(m_startMutex);
    if (m_bRunning.load()) return false;
    if (m_thread.joinable()) m_thread.join();   // an earlier run that has ended
    m_pOwner = owner;
    m_nMessage = message;
    m_bCancelled.store(0);
    m_bCancelRequested.store(0);
    m_bFailed.store(false);
    m_nResult = 0;
    m_bRunning.store(true);
    try {
        m_thread = std::thread(&CThreadJob::ThreadProc, this);
    } catch (const std::system_error&) {
        m_bRunning.store(false);
        return false;
    }
    return true;
}

void CThreadJob::ThreadProc(CThreadJob* job)
{
    int result = 0;
    try {
        result = job->Run();
    } catch (...) {
        // Nothing may escape the thread; the owner still hears the end.
        job->m_bFailed.store(true);
        result = kCancelled;
        if (job->m_pOwner && job->m_nMessage) job->m_pOwner->PostJobMessage(job->m_nMessage, kCancelled, 0);
    }
    job->m_nResult = result;
    job->m_bRunning.store(false);
}

void CThreadJob::Wait()
{
    std::lock_guard<std::mutex> lock(m_startMutex);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void CThreadJob::SetCancelled(int value) { m_bCancelled.store(value); }

void CThreadJob::RequestCancel(int value) { m_bCancelRequested.store(value); }

void CThreadJob::ReportProgress(int position, int value)
{
    if (m_bCancelRequested.load() && !m_bCancelled.load()) {
        // Only an owner can ask on the user-interface thread; the worker never
        // shows a box itself. Without one the request came from code, with
        // no one to confirm it: it counts as confirmed.
        const int answer = m_pOwner ? m_pOwner->AskJobQuestion(m_strConfirmCaption, m_strConfirmText) : IDYES;
        if (answer == IDYES) {
            if (m_pOwner) m_pOwner->SetJobOwnerText(m_strCancellingCaption);
            SetCancelled(1);
        } else {
            m_bCancelRequested.store(0);
        }
    }
    if (m_pOwner && m_nMessage) m_pOwner->PostJobMessage(m_nMessage, position, value);
}
