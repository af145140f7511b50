// The error-diffusion screen of one image, fed its source rows in stored
// order: the tables of the gains and the thresholds (plain 127, or
// modulated by the noise pattern) are made once, then each source row is
// taken into the diffusion as it comes, and each output row (0 and 255) is
// handed out as soon as the rows after it allow. Rows are diffused two at a
// time (CImageProcessor::DiffuseRowPair), so an output row is finished up
// to two source rows after its own; the last row is thresholded against
// one threshold without diffusion. The values are those of
// CImageProcessor::DiffuseRows, which runs on this class.
//
// One diffuser belongs to one thread; it keeps three rows of levels, a byte
// a pixel (the levels stay within 0..255), so a wide image's rows in work
// stay in the processor's first-level cache.
#pragma once

#include "CImageProcessor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CPatternImage;

class CErrorDiffuser {
public:
    CErrorDiffuser();
    ~CErrorDiffuser();
    CErrorDiffuser(const CErrorDiffuser&) = delete;
    CErrorDiffuser& operator=(const CErrorDiffuser&) = delete;

    // Starts a screen of width x height (both at least 1) with the gains
    // for errors >= 0 and < 0 and the noise gain of the threshold (0.01
    // and below: the plain threshold 127). pattern is the loaded noise
    // pattern; null with the noise on falls back to the plain threshold,
    // reported on the standard error stream (UsedPlainThreshold).
    // outputRow(y) gives where finished output row y goes (width bytes).
    void Start(int width, int height, float gainPositive, float gainNegative, float noise,
               const CPatternImage* pattern, std::function<std::uint8_t*(int)> outputRow);
    bool UsedPlainThreshold() const { return m_bFallback; }

    // Takes the next source row (width bytes): rows 0, 1, .. height - 1 in
    // turn. After the last one every output row is finished.
    void Feed(const std::uint8_t* row);
    // Source rows taken, and output rows finished (0 .. height).
    int RowsFed() const { return m_nFed; }
    int RowsDone() const { return m_nDone; }

private:
    // The integer row holding row y (the rows in work take turns).
    std::uint8_t* Work(int y) { return m_rows[static_cast<std::size_t>(y % 3)].data(); }
    // Row y's keys with the run's thresholds.
    CImageProcessor::DiffusionRow Thresholds(int y) const;
    int LastThreshold() const;
    void Finish();

    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nFed = 0;
    int m_nDone = 0;
    bool m_bFallback = false;
    const CPatternImage* m_pPattern = nullptr;
    int m_anLevelThreshold[256] = {};
    std::unique_ptr<CImageProcessor::DiffusionTables> m_pTables;
    std::unique_ptr<CImageProcessor::DiffusionKeys> m_pKeys;   // the run's thresholds by key
    std::vector<std::uint8_t> m_rows[3];
    std::function<std::uint8_t*(int)> m_outputRow;
};
