/*
 * Holds one handler for the whole process behind a mutex and passes each question to it. The
 * button lists here also serve the fallback, which picks its answer from the same order.
 */
#include "NvMessageBox.h"

#include <mutex>

namespace {

std::mutex g_mutex;
NvMessageBoxHandler g_handler;

}  // namespace

NvMessageBoxHandler NvSetMessageBoxHandler(NvMessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    NvMessageBoxHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

int NvMessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    // The handler is copied under the lock and called after it is released, so it may itself ask a
    // question or install another handler without a deadlock.
    NvMessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        handler = g_handler;
    }
    if (!handler) return NvMessageBoxDefaultAnswer(type);
    return handler(text, caption, type);
}

int NvMessageBoxButtons(unsigned type, int ids[3])
{
    switch (type & NvMb::ButtonsMask) {
    case NvMb::OkCancel: ids[0] = IDOK; ids[1] = IDCANCEL; return 2;
    case NvMb::AbortRetryIgnore: ids[0] = IDABORT; ids[1] = IDRETRY; ids[2] = IDIGNORE; return 3;
    case NvMb::YesNoCancel: ids[0] = IDYES; ids[1] = IDNO; ids[2] = IDCANCEL; return 3;
    case NvMb::YesNo: ids[0] = IDYES; ids[1] = IDNO; return 2;
    case NvMb::RetryCancel: ids[0] = IDRETRY; ids[1] = IDCANCEL; return 2;
    default: ids[0] = IDOK; return 1;
    }
}

int NvMessageBoxDefaultAnswer(unsigned type)
{
    int ids[3] = {IDOK, IDOK, IDOK};
    int n = NvMessageBoxButtons(type, ids);
    // The shift turns the default-button bits into an index: YesNo with DefButton2 is 0x104, index
    // 1, IDNO. DefButton3 on YesNo gives index 2, past its two buttons, and falls back to IDYES.
    int index = static_cast<int>((type & NvMb::DefButtonMask) >> 8);
    if (index >= n) index = 0;
    return ids[index];
}
