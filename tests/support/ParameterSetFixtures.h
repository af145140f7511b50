// Parameter sets for tests: FilledSet(k) gives every field a value that
// depends on k, so two sets made with different k (up to 50) differ in
// every field. The values the interactive panel edits lie within its
// ranges, as every reader of a set from a file leaves them.
#pragma once

#include "CParameterSet.h"

#include <cstdint>
#include <vector>

// Builds parameter sets whose contents depend on k alone, and turns a set into raw bytes so that
// two sets can be compared whole. FilledSet works in two passes over one local set: a running
// counter first gives numbers to the fields, then fixed formulas in k replace those that must stay
// within a range. The second pass must come last, or the counter's large numbers would remain in
// those fields.
inline CParameterSet FilledSet(int k)
{
    CParameterSet s;
    int n = 1000 * k;
    // Both lambdas step the same n, so a field's value depends on its place in the sequence: with
    // k = 1, m_fGamma first gets 1001.25, m_nBlack 1002 and m_nPatternDpi 1009. A step added
    // midway shifts the values after it.
    auto next = [&n] { return ++n; };
    auto nextf = [&n] { return static_cast<float>(++n) + 0.25f; };
    s.m_fGamma = nextf();
    s.m_nBlack = next(); s.m_nMid = next(); s.m_nWhite = next();
    s.m_nExtent = next(); s.m_nStrength = next(); s.m_nNoiseGain = next(); s.m_nEdDensity = next();
    s.m_nPatternDpi = next();
    for (auto& v : s.m_nPatternParams) v = next();
    s.m_nScreenMix = next(); s.m_nThreshold = next();
    s.m_fMachineDpi = nextf(); s.m_fImageDpi = nextf(); s.m_fReserved76 = nextf(); s.m_fReserved80 = nextf();
    s.m_nFocusX = next(); s.m_nFocusY = next(); s.m_nReversePolarity = next(); s.m_bColorAdjusted = next();
    s.m_nBrightness = next(); s.m_nContrast = next(); s.m_nRedTint = next(); s.m_nGreenTint = next();
    s.m_nBlueTint = next();
    s.m_fPowerPercent = nextf(); s.m_fSpeedPercent = nextf(); s.m_fSpotSize = nextf();
    s.m_fMaxSpeed = nextf(); s.m_fLaserPower = nextf(); s.m_fReserved140 = nextf();
    s.m_bGrayAdjust = next(); s.m_bEnhanceEdges = next(); s.m_bImageScreenMix = next();
    s.m_bApplyScreen = next(); s.m_bApplyThreshold = next(); s.m_bMirror = next(); s.m_bSimulation = next();
    s.m_bShowSpot = next(); s.m_bPatternScreen = next(); s.m_bEngraveStage = next();
    s.m_bHistogramEqualize = next(); s.m_bSynchronizeViews = next(); s.m_nBurnModel = next();
    s.m_nReserved196 = next();
    // The cast keeps the low eight bits, so a count of 1050 is stored as 26.
    for (auto& v : s.m_rgbBurnColor) v = static_cast<std::uint8_t>(next());
    for (auto& v : s.m_byReserved203) v = static_cast<std::uint8_t>(next());
    // Both bytes take k itself and leave the counter where it was.
    s.m_byPadding230[0] = s.m_byPadding230[1] = static_cast<std::uint8_t>(k);
    s.m_nCalibCount = next(); s.m_fCalibBase = nextf();
    for (auto& v : s.m_fCalibPairs) v = nextf();
    s.m_nCalib2Count = next();
    for (auto& v : s.m_fCalib2) v = nextf();
    s.m_nTextureMode = next(); s.m_nReserved332 = next();
    for (auto& v : s.m_fTextureColor) v = nextf();
    for (auto& v : s.m_fReserved376) v = nextf();
    s.m_fCalibSpotSize = nextf(); s.m_fCalibScale = nextf(); s.m_fCalibDivisorA = nextf();
    s.m_fReserved428 = nextf(); s.m_fCalibDivisorB = nextf(); s.m_fReserved436 = nextf();
    s.m_fReserved440 = nextf();
    // Steps of 0.125 are exact in a float; k = 4 gives 1.0.
    s.m_fGamma = 0.5f + 0.125f * static_cast<float>(k);
    // Black, mid and white keep their order for every k: k = 50 gives 60, 150 and 250.
    s.m_nBlack = 10 + k;
    s.m_nMid = 100 + k;
    s.m_nWhite = 200 + k;
    s.m_nExtent = 10 + k;
    s.m_nStrength = -50 + k;
    s.m_nNoiseGain = 20 + k;
    s.m_nEdDensity = 30 + k;
    s.m_nScreenMix = 40 + k;
    s.m_nThreshold = 100 + k;
    s.m_fPowerPercent = 10.25f + static_cast<float>(k);
    s.m_fSpeedPercent = 20.25f + static_cast<float>(k);
    return s;
}

// The record's 444 bytes, for byte-for-byte comparisons.
inline std::vector<std::uint8_t> Bytes(const CParameterSet& s)
{
    // ToBytes receives only a pointer, so the vector must have its full size beforehand.
    std::vector<std::uint8_t> b(CParameterSet::kSize);
    s.ToBytes(b.data());
    return b;
}
