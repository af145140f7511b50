// The splash window: borderless, topmost, shaped like its first bitmap
// (pixels of the transparent colour are cut away). It fades in, lays the
// first bitmap over the second in bands (CSplashReveal), shows the caller's
// main window after the delay, waits the display time and hides: it fades
// out, shows the main window in front and ends the running splash
// (CSplashClass). A click or a key hides it at once; so does a close, which
// the program asks for when a window of its own must not be covered (then
// without fading).
//
// Everything runs on the user-interface thread, driven by timers: step
// (timer 2), display (timer 3) and delay (timer 4).
#pragma once

#include "CSplashReveal.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <cstdint>
#include <string>


class CSplashScreenEx : public QWidget {
    Q_OBJECT

public:
    enum : int {
        kFadeIn = 0x01,
        kFadeOut = 0x02,
        kDropShadow = 0x04,
        kCenterScreen = 0x08,
        kCenterOwner = 0x10,
    };
    static constexpr int kFadeInMs = 500;
    static constexpr int kFadeOutMs = 200;
    // Bitmaps larger than this on either side are refused.
    static constexpr int kMaxBitmapSide = 4096;

    CSplashScreenEx();
    ~CSplashScreenEx() override;

    // Sets the options and timings and, when a path is given, loads the
    // bitmaps (path and path + "2") with the transparent colour. Negative
    // times count as 0.
    void Create(QWidget* owner, int options, int stepMs, int displayMs, int delayMs, const std::string& bitmapPath,
                std::uint32_t transparentColorRef);
    // Loads both bitmaps; on failure the window keeps no picture, size or
    // shape (and is never shown), and the timers still run.
    bool LoadBitmaps(const std::string& path, std::uint32_t transparentColorRef);
    // Places the window, fades it in (or shows it), takes the focus and
    // starts the step and delay timers.
    void ShowSplash();
    // Stops the timers, fades out (or hides), then ends the splash: the main
    // window is shown in front and the running splash is cleared.
    void HideSplash();
    // Hides at once, without fading (a new splash replaces this one, or the
    // program closes it).
    void HideNow();
    // Whether the window system can fade windows.
    static bool FadingAvailable();

    const QImage& Bitmap1() const { return m_bitmap1; }
    const QImage& Bitmap2() const { return m_bitmap2; }
    const QRegion& Region() const { return m_region; }
    const CSplashReveal& Reveal() const { return m_reveal; }
    bool HasPicture() const { return !m_bitmap1.isNull(); }
    bool IsStepTimerActive() const { return m_stepTimer.isActive(); }
    bool IsDisplayTimerActive() const { return m_displayTimer.isActive(); }
    bool IsDelayTimerActive() const { return m_delayTimer.isActive(); }
    bool IsHiding() const { return m_bHiding; }
    // The picture as painted now.
    QImage Compose() const;

signals:
    // The step timer moved the reveal on (or, at its end, started the
    // display time).
    void stepped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnStepTimer();
    void OnDisplayTimer();
    void OnDelayTimer();
    void FinishHide();

    int m_nOptions = 0;
    int m_nStepMs = 10;
    int m_nDisplayMs = 2000;
    int m_nDelayMs = 3000;
    QPointer<QWidget> m_pOwner;
    QImage m_bitmap1;
    QImage m_bitmap2;
    QRegion m_region;
    CSplashReveal m_reveal;
    QTimer m_stepTimer;
    QTimer m_displayTimer;
    QTimer m_delayTimer;
    QPointer<QVariantAnimation> m_pFade;
    bool m_bHiding = false;
    bool m_bFinished = false;
};
