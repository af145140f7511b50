// What the splash window computes: its shape from the first bitmap and the
// transparent colour, and how far the first bitmap has been laid over the
// second. The first bitmap's top rows show at once; then a band (240 rows
// from row 83) is revealed from left to right and the rest of the picture
// from right to left, 5 pixels a step. Every rectangle it gives lies inside
// the bitmap, also for a bitmap shorter than the bands.
#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <vector>

class CSplashReveal {
public:
    static constexpr int kFirstBandTop = 83;
    static constexpr int kFirstBandHeight = 240;
    static constexpr int kStep = 5;

    explicit CSplashReveal(int width = 0, int height = 0) { Reset(width, height); }
    void Reset(int width, int height);

    // The reveal starts (the window is shown).
    void Start() { m_bAnimating = true; }
    // One step of the animation timer: moves the reveal position and, at
    // the end of a band, starts the next one or ends the animation.
    void Tick();
    bool IsAnimating() const { return m_bAnimating; }
    // The animation ran to its end (the whole first bitmap shows).
    bool IsFinished() const { return m_bFinished; }

    // Rows of the first bitmap shown whole (from row 0), and the part of
    // the current band shown, both clipped to the bitmap.
    QRect TopRows() const;
    QRect BandPart() const;

    // The window's shape: one rectangle one pixel high for every maximal
    // run of pixels of a row whose colour differs from the transparent one.
    static std::vector<QRect> RegionRects(const QImage& bitmap, QRgb transparent);
    // The colour of a COLORREF (red, green, blue in the low three bytes).
    static QRgb FromColorRef(std::uint32_t colorRef);

    int m_nWidth = 0, m_nHeight = 0;
    int m_nBandTop = kFirstBandTop;
    int m_nBandHeight = kFirstBandHeight;
    int m_nPos = 0;
    int m_nStep = kStep;

private:
    bool m_bAnimating = false;
    bool m_bFinished = false;
};
