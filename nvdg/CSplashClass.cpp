/*
 * Keeps the one running splash in three file-level variables: the record copy, the path buffer and
 * the splash object. Start fills them and hands the path to a new CSplashScreenEx; EndSplash,
 * which that window calls once it has hidden, clears them together. The window is not owned here:
 * the splash object holds a guarded pointer to it, and the window deletes itself.
 */
#include "CSplashClass.h"

#include "CSplashScreenEx.h"

#include <QApplication>
#include <QThread>

#include <cstring>
#include <new>

namespace {

// The library's splash variables.
NVSPLASHINFO* g_pSplashInfo = nullptr;
char g_szSplashPath[NVDG_TEXT_PATH] = {};
CSplashClass* g_pSplash = nullptr;

}  // namespace

const int CSplashClass::kDefaultOptions = CSplashScreenEx::kFadeIn | CSplashScreenEx::kFadeOut
                                          | CSplashScreenEx::kDropShadow | CSplashScreenEx::kCenterScreen;

CSplashClass::CSplashClass(QWidget* mainWnd) : m_pMainWnd(mainWnd) {}

CSplashClass::~CSplashClass() = default;

CSplashClass* CSplashClass::Current()
{
    return g_pSplash;
}

const NVSPLASHINFO* CSplashClass::CurrentInfo()
{
    return g_pSplashInfo;
}

bool CSplashClass::CopyBounded(const char* text, char* buffer, std::size_t size)
{
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    if (!text) return false;
    // The scan stops at size, so an unterminated text is not read further. With size 512, 511
    // characters fit with their NUL; 512 give n == size and are refused.
    const std::size_t n = strnlen(text, size);
    if (n >= size) return false;
    std::memcpy(buffer, text, n + 1);
    return true;
}

CSplashClass* CSplashClass::Start(const NVSPLASHINFO& info, int options)
{
    QWidget* mainWnd = static_cast<QWidget*>(info.hMainWnd);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        // Widgets can only be made on the application's own thread; the main
        // window is left visible (shown through its own thread's queue).
        if (mainWnd && app) QMetaObject::invokeMethod(mainWnd, "show", Qt::QueuedConnection);
        return nullptr;
    }

    // The program starts one splash; a second one ends the first.
    if (g_pSplash) {
        // HideNow normally reaches EndSplash through the window, leaving g_pSplash null. The
        // second test covers a splash whose window is already gone.
        if (CSplashScreenEx* old = g_pSplash->Window()) old->HideNow();
        if (g_pSplash) EndSplash();
    }

    auto* copy = new (std::nothrow) NVSPLASHINFO(info);
    if (!copy) {
        if (mainWnd) mainWnd->show();
        return nullptr;
    }
    CopyBounded(info.pszBitmapPath, g_szSplashPath, sizeof g_szSplashPath);
    // The copied record still points at the caller's text; from here it uses the buffer that lives
    // as long as the process.
    copy->pszBitmapPath = g_szSplashPath;
    g_pSplashInfo = copy;

    if (mainWnd) mainWnd->hide();

    g_pSplash = new (std::nothrow) CSplashClass(mainWnd);
    CSplashScreenEx* wnd = g_pSplash ? new (std::nothrow) CSplashScreenEx : nullptr;
    if (!wnd) {
        // No splash: the main window must not stay hidden.
        delete g_pSplash;
        g_pSplash = nullptr;
        delete g_pSplashInfo;
        g_pSplashInfo = nullptr;
        if (mainWnd) mainWnd->show();
        return nullptr;
    }
    // Must be set before the window can hide: it calls EndSplash only when Window() is itself.
    g_pSplash->m_pWnd = wnd;
    wnd->Create(nullptr, options, copy->nStepMs, copy->nDisplayMs, copy->nDelayMs, g_szSplashPath,
                copy->crTransparent);
    wnd->ShowSplash();
    return g_pSplash;
}

void CSplashClass::EndSplash()
{
    if (g_pSplash) {
        // The guarded pointer is null once the main window is destroyed; the record's raw hMainWnd
        // is only tested, not followed.
        if (QWidget* mainWnd = g_pSplash->MainWindow(); mainWnd && g_pSplashInfo && g_pSplashInfo->hMainWnd) {
            mainWnd->show();
            mainWnd->raise();
            mainWnd->activateWindow();
        }
        delete g_pSplash;
        g_pSplash = nullptr;
    }
    delete g_pSplashInfo;
    g_pSplashInfo = nullptr;
    g_szSplashPath[0] = '\0';
}

CSplashScreenEx* CSplashClass::Window() const
{
    return m_pWnd.data();
}
