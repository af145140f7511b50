/*
 * Runs the splash window with three timers and an optional opacity animation. Create stores
 * options and timings and loads the pictures, so it must come before ShowSplash, which starts the
 * step and delay timers. Step timeouts advance the reveal and repaint; when the reveal ends, the
 * display timer starts, and its timeout hides the window. Clicks, keys and closes join the same
 * hiding path, which ends in FinishHide, where the splash is ended and the window's deletion
 * scheduled. The flags m_bHiding and m_bFinished keep repeated requests from running that path
 * twice.
 */
#include "CSplashScreenEx.h"

#include "CSplashBitmap.h"
#include "CSplashClass.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>

#include <algorithm>

bool CSplashScreenEx::FadingAvailable()
{
    // Window opacity is a feature of the window system; the platforms that
    // have it fade, the others (Wayland, off-screen, frame buffers) show and
    // hide plainly.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("windows")
           || platform == QLatin1String("cocoa");
}

CSplashScreenEx::CSplashScreenEx()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashScreenClass"));
    setAttribute(Qt::WA_OpaquePaintEvent);      // erasing the background does nothing
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
    for (QTimer* t : {&m_stepTimer, &m_displayTimer, &m_delayTimer}) t->setTimerType(Qt::PreciseTimer);
    // Display and delay fire once per start; the step timer repeats until OnStepTimer or a hide
    // stops it.
    m_displayTimer.setSingleShot(true);
    m_delayTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, &CSplashScreenEx::OnStepTimer);
    connect(&m_displayTimer, &QTimer::timeout, this, &CSplashScreenEx::OnDisplayTimer);
    connect(&m_delayTimer, &QTimer::timeout, this, &CSplashScreenEx::OnDelayTimer);
}

CSplashScreenEx::~CSplashScreenEx() = default;

void CSplashScreenEx::Create(QWidget* owner, int options, int stepMs, int displayMs, int delayMs,
                             const std::string& bitmapPath, std::uint32_t transparentColorRef)
{
    m_pOwner = owner;
    m_nOptions = options;
    m_nStepMs = std::max(stepMs, 0);
    m_nDisplayMs = std::max(displayMs, 0);
    m_nDelayMs = std::max(delayMs, 0);
    if (!bitmapPath.empty()) LoadBitmaps(bitmapPath, transparentColorRef);
}

bool CSplashScreenEx::LoadBitmaps(const std::string& path, std::uint32_t transparentColorRef)
{
    m_bitmap1 = QImage();
    m_bitmap2 = QImage();
    m_region = QRegion();
    m_reveal.Reset(0, 0);
    QImage first = CSplashBitmap::Read(path, kMaxBitmapSide);
    if (first.isNull()) return false;
    // The suffix goes after the whole name: "a.bmp" is paired with "a.bmp2".
    QImage second = CSplashBitmap::Read(path + "2", kMaxBitmapSide);
    if (second.isNull()) return false;
    // Stored only once both have loaded: HasPicture tests the first bitmap alone, and Compose
    // relies on the second being there too.
    m_bitmap1 = std::move(first);
    m_bitmap2 = std::move(second);
    m_reveal.Reset(m_bitmap1.width(), m_bitmap1.height());
    resize(m_bitmap1.size());
    QPoint pos(0, 0);
    // Centring on the screen wins when both centre options are set. A 600-pixel bitmap on a
    // 1920-pixel screen starts 660 pixels from its left edge. With neither option, or no owner,
    // the window goes to 0, 0.
    if (m_nOptions & kCenterScreen) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect full = screen->geometry();
            pos = QPoint(full.x() + (full.width() - m_bitmap1.width()) / 2,
                         full.y() + (full.height() - m_bitmap1.height()) / 2);
        }
    } else if ((m_nOptions & kCenterOwner) && m_pOwner) {
        const QRect owner = m_pOwner->frameGeometry();
        pos = QPoint(owner.x() + (owner.width() - m_bitmap1.width()) / 2,
                     owner.y() + (owner.height() - m_bitmap1.height()) / 2);
    }
    move(pos);
    for (const QRect& r : CSplashReveal::RegionRects(m_bitmap1, CSplashReveal::FromColorRef(transparentColorRef)))
        m_region += r;
    if (!m_region.isEmpty()) setMask(m_region);
    return true;
}

void CSplashScreenEx::ShowSplash()
{
    // Without this the first step timeout would find no animation and go straight to the display
    // time.
    m_reveal.Start();
    // A window without picture or without any opaque pixel shows nothing
    // (an empty shape would mean no shape at all to the window system), but
    // its timers run all the same.
    if (HasPicture() && !m_region.isEmpty()) {
        if ((m_nOptions & kFadeIn) && FadingAvailable()) {
            // Made transparent before show(), so the window does not flash at full strength before
            // the fade begins.
            setWindowOpacity(0.0);
            m_pFade = new QVariantAnimation(this);
            m_pFade->setStartValue(0.0);
            m_pFade->setEndValue(1.0);
            m_pFade->setDuration(kFadeInMs);
            connect(m_pFade, &QVariantAnimation::valueChanged, this,
                    [this](const QVariant& v) { setWindowOpacity(v.toDouble()); });
            show();
            // The animation deletes itself when it stops; m_pFade is a QPointer, so it then
            // becomes null and a later hide does not touch a dead object.
            m_pFade->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            show();
        }
        activateWindow();
        setFocus();
        update();
    }
    // A 600-pixel width takes 121 steps each way, 242 in all, or about 2.4 seconds at 10 ms. The
    // delay runs independently, so the main window may appear while the reveal is still going on.
    m_stepTimer.start(m_nStepMs);
    m_delayTimer.start(m_nDelayMs);
}

void CSplashScreenEx::OnStepTimer()
{
    if (m_reveal.IsAnimating()) {
        m_reveal.Tick();
        update();
    }
    // Tested again after Tick, so the step that completes the reveal also starts the display time.
    if (!m_reveal.IsAnimating()) {
        m_stepTimer.stop();
        m_reveal.m_nPos = 0;
        m_displayTimer.start(m_nDisplayMs);
    }
    emit stepped();
}

void CSplashScreenEx::OnDisplayTimer()
{
    m_displayTimer.stop();
    HideSplash();
}

void CSplashScreenEx::OnDelayTimer()
{
    m_delayTimer.stop();
    CSplashClass* splash = CSplashClass::Current();
    const NVSPLASHINFO* info = CSplashClass::CurrentInfo();
    // Only the window of the running splash may bring up the main window, and only if that window
    // still exists.
    if (splash && splash->Window() == this && info && info->hMainWnd) {
        if (QWidget* mainWnd = splash->MainWindow()) mainWnd->show();
    }
}

void CSplashScreenEx::HideSplash()
{
    // A second click or key during the fade-out stops here, so the fade is not restarted.
    if (m_bHiding || m_bFinished) return;
    m_bHiding = true;
    m_stepTimer.stop();
    m_displayTimer.stop();
    m_delayTimer.stop();
    if (m_pFade) {
        m_pFade->stop();
        // Cleared by hand because the stopped animation is deleted later, from the event loop, and
        // the pointer would stay set until then.
        m_pFade = nullptr;
    }
    if ((m_nOptions & kFadeOut) && FadingAvailable() && isVisible()) {
        m_pFade = new QVariantAnimation(this);
        // Starts at the present opacity: a fade-in interrupted at 0.5 fades from 0.5 to 0, without
        // a jump to full.
        m_pFade->setStartValue(windowOpacity());
        m_pFade->setEndValue(0.0);
        m_pFade->setDuration(kFadeOutMs);
        connect(m_pFade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setWindowOpacity(v.toDouble()); });
        connect(m_pFade, &QVariantAnimation::finished, this, &CSplashScreenEx::FinishHide);
        m_pFade->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    FinishHide();
}

void CSplashScreenEx::HideNow()
{
    // Unlike HideSplash, this does not return when hiding is already under way, so it can cut
    // short a running fade-out.
    m_bHiding = true;
    m_stepTimer.stop();
    m_displayTimer.stop();
    m_delayTimer.stop();
    if (m_pFade) {
        // The link is cut before stopping, so the direct call below is what finishes the window.
        disconnect(m_pFade, &QVariantAnimation::finished, this, &CSplashScreenEx::FinishHide);
        m_pFade->stop();
        m_pFade = nullptr;
    }
    FinishHide();
}

void CSplashScreenEx::FinishHide()
{
    if (m_bFinished) return;
    // Set before hide() and EndSplash, so a call that comes back in during either returns at once.
    m_bFinished = true;
    hide();
    // A window that is not the current splash's must not end the one that is. EndSplash deletes
    // the splash object but not this window.
    if (CSplashClass* splash = CSplashClass::Current(); splash && splash->Window() == this)
        CSplashClass::EndSplash();
    // Deferred because this can run inside the window's own event handlers or the animation's
    // signal.
    deleteLater();
}

QImage CSplashScreenEx::Compose() const
{
    if (!HasPicture()) return QImage();
    QImage canvas(m_bitmap1.size(), QImage::Format_RGB32);
    // Black shows wherever the second bitmap is smaller than the first, which sets the canvas
    // size.
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    p.drawImage(QPoint(0, 0), m_bitmap2);
    // Source and target positions are the same, so the pixels line up. For 600 by 400 at position
    // 100 in the first pass, this draws rows 0 to 82 whole and columns 0 to 99 of rows 83 to 322.
    // After the last step TopRows covers the whole picture.
    for (const QRect& r : {m_reveal.TopRows(), m_reveal.BandPart()})
        if (!r.isEmpty()) p.drawImage(r.topLeft(), m_bitmap1, r);
    return canvas;
}

void CSplashScreenEx::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QImage canvas = Compose();
    // The window is marked as painting all its pixels itself, so it must be filled even without a
    // picture.
    if (canvas.isNull()) p.fillRect(rect(), palette().window());
    else p.drawImage(QPoint(0, 0), canvas);
}

void CSplashScreenEx::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are accepted but do not hide the splash.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton
        || event->button() == Qt::MiddleButton)
        HideSplash();
    event->accept();
}

void CSplashScreenEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    HideSplash();
    event->accept();
}

void CSplashScreenEx::keyPressEvent(QKeyEvent* event)
{
    HideSplash();
    event->accept();
}

void CSplashScreenEx::closeEvent(QCloseEvent* event)
{
    // Keeps Qt from hiding the window itself, which would leave nothing to fade; the hiding path
    // below does it instead.
    event->ignore();
    // The program closes it for a window that must not be covered (a
    // progress window, a message box, a dialog): it goes at once. The window system's close fades
    // it out as a click does.
    if (event->spontaneous()) HideSplash();
    else HideNow();
}
