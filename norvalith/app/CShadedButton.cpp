/*
 * Builds two pictures that share one pixel pattern and differ in their palettes, then paints the
 * one that fits the mouse state. PaintBackground relies on SetShade having run; until then the
 * normal picture is empty and the base class draws.
 */
#include "CShadedButton.h"

#include "NvRand.h"
#include "NvShade.h"

#include <QPainter>

CShadedButton::CShadedButton(QWidget* parent) : CIconButton(parent) {}

CShadedButton::~CShadedButton() = default;

void CShadedButton::SetShade(int effect, int granularity, int highlight, int coloring, NvColorRef colour)
{
    const int w = width(), h = height();
    // Both are dropped before the size test, so a button that has become too small falls back to
    // the plain background.
    m_dNormal.Destroy();
    m_dOver.Destroy();
    if (w < 2 || h < 2) return;
    if (!m_dNormal.Create(w, h, 8)) return;
    const NvColorRef light = NvSysColor::ButtonHighlight();
    NvShadePalette(m_dNormal, NvSysColor::ButtonShadow(), NvSysColor::ButtonFace(), light);
    m_dNormal.BlendPalette(colour, coloring);
    NvShadePixels(m_dNormal, effect, granularity, NvRandGenerator());
    // Copied only after tint and pixels are done, so hovering changes the brightness but not the
    // pattern.
    m_dOver.Copy(m_dNormal);
    m_dOver.BlendPalette(light, highlight);
}

void CShadedButton::PaintBackground(QPainter& dc, const QRect& rect)
{
    if (m_dNormal.IsEmpty()) {
        CIconButton::PaintBackground(dc, rect);
        return;
    }
    // Tested before the pressed state: a button held down with the mouse moved off it shows the
    // normal picture, unshifted.
    if (!m_bMouseOnButton) {
        m_dNormal.Draw(&dc, 0, 0);
    } else if (m_bIsPressed) {
        // The picture moves with the pushed caption; the uncovered edge
        // keeps the face colour.
        dc.fillRect(rect, NvToQColor(NvSysColor::ButtonFace()));
        m_dOver.Draw(&dc, 1, 1);
    } else {
        m_dOver.Draw(&dc, 0, 0);
    }
}

void CShadedButton::PaintBorder(QPainter& dc, const QRect& rect) { CIconButton::PaintBorder(dc, rect); }
