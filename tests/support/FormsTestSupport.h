// Helpers of the forms tests: the screen the windows are fitted to, help
// requests recorded instead of shown, letting deferred deletions run, and
// where a scroll bar draws its arrows, track and thumb.
#pragma once

#include "CHelpService.h"
#include "FormsScreen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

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

// Where the bar's style draws a part of it (the arrows SC_ScrollBarSubLine
// at the top or left and SC_ScrollBarAddLine at the other end, the thumb
// SC_ScrollBarSlider, the track either side of it), in the bar's pixels.
inline QRect ScrollBarPart(const QScrollBar* bar, QStyle::SubControl part)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}
