// The state of the about box's laser animation: a head sweeps back and forth
// over a picture W x H, band by band from the top, and each painted frame
// shows the engraved picture above the band and, inside the band, on the
// side the head has passed. Kept apart from the widget so sweeps, bands,
// the stop and the burn rules can be checked tick by tick. Every rectangle
// it gives lies inside the picture, also after a resume past the end, when
// the bands go on below the picture.
#pragma once

#include <functional>

struct CPictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool operator==(const CPictureRect& o) const = default;
};

// One spark: a line from the beam's point to an end point, drawn with the
// pen at position pen of the list red, white, red, yellow, red.
struct CSpark {
    int pen = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class CMyPictureState {
public:
    static constexpr int kStartX = 30;
    static constexpr int kMargin = 30;
    static constexpr int kStep = 5;
    static constexpr int kStartBandY = 81;
    static constexpr int kBandHeight = 8;
    static constexpr int kLastSweep = 25;
    static constexpr int kHeadY = 40;          // the head's centre and the beam's top
    static constexpr int kSparkCount = 10;

    // The start values for a picture of width x height pixels.
    void Reset(int width, int height);

    // One timer tick: moves the head, turns it at the bounds, moves the band
    // down when a sweep begins and stops in the middle of sweep 25 (unless
    // the animation was resumed after that stop). Returns false when the
    // tick stopped the timer. A tick during a paint does nothing.
    bool Tick();
    // A click: a running animation pauses, a paused or finished one runs.
    void ToggleTimer() { m_bRunning = !m_bRunning; }

    // How far the band moves down when sweep s begins.
    static int BandMove(int sweep);

    // Painting: the part of the engraved picture above the band, and the
    // part of the band that has been engraved (left edge to the head for
    // fill side 1, head to the right edge for fill side 0), both clipped to
    // the picture.
    CPictureRect AboveBand() const;
    CPictureRect EngravedBandPart() const;
    // The canvas pixels the burn test looks at: columns x - 2 to x + 2 and
    // rows y to y + 7, clipped to the picture.
    CPictureRect BurnTestArea() const;
    // The positions where the pictures used make the beam burn whatever
    // the canvas shows.
    static bool FixedBurn(int x, int y);
    // The beam burns at a fixed position or where any pixel of the test
    // area is pure black (isBlack(x, y) is asked only inside the picture).
    bool DecideBurn(const std::function<bool(int, int)>& isBlack) const;
    // Ten sparks from (x, y), three random numbers each (pen, x, y).
    static void MakeSparks(int x, int y, const std::function<int()>& rand, CSpark out[kSparkCount]);

    int m_nWidth = 0, m_nHeight = 0;
    int m_nBeamX = kStartX;
    int m_nLeftBound = kStartX, m_nRightBound = 0;
    int m_nStep = kStep;
    int m_nBandY = kStartBandY;
    int m_nBandHeight = kBandHeight;
    int m_nSweep = 1;
    bool m_bNewSweep = true;
    int m_nFillSide = 0;
    bool m_bRunning = false;
    bool m_bPainting = false;
    bool m_bBurning = false;
    // Set when the animation stopped at the end; a resume then runs on.
    bool m_bEnded = false;
};
