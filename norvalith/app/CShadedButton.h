// A CIconButton whose background is a generated shaded picture: SetShade
// makes an 8-bit picture of the button's size (NvShade.h) with a palette
// from the button shadow over the face to the highlight, tinted toward a
// colour, and a second copy lightened toward the highlight for hovering.
#pragma once

#include "CIconButton.h"
#include "CPackedDib.h"

class CShadedButton : public CIconButton {
    Q_OBJECT

public:
    // Effects of SetShade (see NvShade.h); any other value is plain noise.
    static constexpr int kShadeNoise = 0;
    static constexpr int kShadeDiagonal = 1;
    static constexpr int kShadeRows = 2;
    static constexpr int kShadeColumns = 3;
    static constexpr int kShadeRowBump = 4;
    static constexpr int kShadeColumnBump = 5;
    static constexpr int kShadeSoftBump = 6;
    static constexpr int kShadeBevel = 7;
    static constexpr int kShadeStrokes = 8;

    explicit CShadedButton(QWidget* parent = nullptr);
    ~CShadedButton() override;

    // Makes both pictures for the button's current size: effect, noise
    // granularity, percent of lightening for hovering, percent of tint
    // toward colour. Noise comes from the shared C run-time generator. A
    // button smaller than 2 x 2 gets no pictures (and draws its plain
    // background). Replaces earlier pictures; the owner repaints.
    void SetShade(int effect, int granularity = 8, int highlight = 10, int coloring = 0,
                  NvColorRef colour = 0);

    const CPackedDib& NormalPicture() const { return m_dNormal; }
    const CPackedDib& OverPicture() const { return m_dOver; }

protected:
    void PaintBackground(QPainter& dc, const QRect& rect) override;
    void PaintBorder(QPainter& dc, const QRect& rect) override;

private:
    CPackedDib m_dNormal;
    CPackedDib m_dOver;
};
