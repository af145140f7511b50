// Helpers of the forms tests: the screen the windows are fitted to, help
// requests recorded instead of shown, and letting deferred deletions run.
#pragma once

#include "CHelpService.h"
#include "FormsScreen.h"

#include <QCoreApplication>
#include <QEvent>

#include <vector>

class CScopedScreen {
public:
    CScopedScreen(int width, int height, float tpp = 15.0f) : m_previous(FormsScreen())
    {
        CScreenFacts s;
        s.width = width;
        s.height = height;
        s.twipsPerPixelX = tpp;
        s.twipsPerPixelY = tpp;
        SetFormsScreen(s);
    }
    ~CScopedScreen() { SetFormsScreen(m_previous); }
    CScopedScreen(const CScopedScreen&) = delete;
    CScopedScreen& operator=(const CScopedScreen&) = delete;

private:
    CScreenFacts m_previous;
};

class CHelpRecorder {
public:
    CHelpRecorder()
    {
        m_previous = CHelpService::Instance().SetDisplay(
            [this](const CHelpCall& call, QWidget*) { calls.push_back(call); });
    }
    ~CHelpRecorder() { CHelpService::Instance().SetDisplay(std::move(m_previous)); }
    CHelpRecorder(const CHelpRecorder&) = delete;
    CHelpRecorder& operator=(const CHelpRecorder&) = delete;

    std::vector<CHelpCall> calls;

private:
    CHelpService::Display m_previous;
};

inline void RunDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
