#include "CErrorDiffuser.h"

#include "BmpFormat.h"
#include "CPatternImage.h"
#include "NvRound.h"

#include <algorithm>
#include <cstring>

namespace {
const char* const kPatternFallbackText =
    "FILE ERROR: The noise pattern could not be read; the screen uses the plain threshold 127.";
}  // namespace

CErrorDiffuser::CErrorDiffuser() = default;

CErrorDiffuser::~CErrorDiffuser() = default;

void CErrorDiffuser::Start(int width, int height, float gainPositive, float gainNegative, float noise,
                           const CPatternImage* pattern, std::function<std::uint8_t*(int)> outputRow)
{
    m_nWidth = width;
    m_nHeight = height;
    m_nFed = m_nDone = 0;
    m_outputRow = std::move(outputRow);
    m_bFallback = false;
    m_pPattern = nullptr;

    // The threshold: plain 127, or modulated by the noise pattern.
    if (static_cast<double>(noise) >= 0.01) {
        m_pPattern = pattern;
        if (!pattern) {
            m_bFallback = true;
            ReportBmpFileError(kPatternFallbackText);
        } else {
            // T = round-half-away(P x U / 128) + V, held within -1 .. 255
            // (every level compares the same with a threshold beyond those).
            const double u = RoundHalfAwayD(128.0 * noise);
            const double v = RoundHalfAwayD(128.0 * (1.0 - noise));
            for (int p = 0; p < 256; ++p)
                m_anLevelThreshold[p] = TruncToInt(std::clamp(RoundHalfAwayD(p * u / 128.0) + v, -1.0, 255.0));
        }
    }
    // The shares of the weighted, rounded error of every difference, for
    // the thresholds this run uses.
    m_pTables = std::make_unique<CImageProcessor::DiffusionTables>();
    if (m_pPattern)
        m_pTables->Build(gainPositive, gainNegative,
                         *std::min_element(m_anLevelThreshold, m_anLevelThreshold + 256),
                         *std::max_element(m_anLevelThreshold, m_anLevelThreshold + 256));
    else
        m_pTables->Build(gainPositive, gainNegative, 127, 127);
    // The thresholds by key: the pattern's value at the pixel, or the one
    // key 0 of the plain threshold.
    int thresholds[256];
    for (int p = 0; p < 256; ++p) thresholds[p] = m_pPattern ? m_anLevelThreshold[p] : 127;
    m_pKeys = std::make_unique<CImageProcessor::DiffusionKeys>();
    m_pKeys->Prepare(thresholds, *m_pTables);
    for (std::vector<std::uint8_t>& row : m_rows) row.assign(static_cast<std::size_t>(width), 0);
}

CImageProcessor::DiffusionRow CErrorDiffuser::Thresholds(int y) const
{
    // Pattern row y mod 256, tiled across the width.
    static const std::uint8_t kPlain[256] = {};
    return {m_pPattern ? m_pPattern->Row(y & (CPatternImage::kSize - 1)) : kPlain, m_pKeys.get()};
}

int CErrorDiffuser::LastThreshold() const
{
    // One threshold for the last row: with the noise, that of the last pixel
    // of the row before (row 0 for a one-row image).
    if (!m_pPattern) return 127;
    const std::uint8_t* p = m_pPattern->Row(std::max(m_nHeight - 2, 0) & (CPatternImage::kSize - 1));
    return m_pTables->Fit(m_anLevelThreshold[p[(m_nWidth - 1) & (CPatternImage::kSize - 1)]]);
}

void CErrorDiffuser::Feed(const std::uint8_t* row)
{
    if (m_nFed >= m_nHeight) return;
    std::memcpy(Work(m_nFed), row, static_cast<std::size_t>(m_nWidth));
    ++m_nFed;
    // Two rows are diffused once the row after them is in.
    if (m_nFed - m_nDone == 3) {
        const int y = m_nDone;
        CImageProcessor::DiffuseRowPair(Work(y), Work(y + 1), Work(y + 2), Thresholds(y), Thresholds(y + 1),
                                        *m_pTables, m_nWidth,
                                        m_outputRow(y), m_outputRow(y + 1));
        m_nDone += 2;
    }
    if (m_nFed == m_nHeight) Finish();
}

void CErrorDiffuser::Finish()
{
    if (m_nFed - m_nDone == 2) {
        const int y = m_nDone;
        CImageProcessor::DiffuseRow(Work(y), Work(y + 1), Thresholds(y), *m_pTables, m_nWidth,
                                    m_outputRow(y));
        ++m_nDone;
    }
    // The last row: thresholded, not diffused.
    const int last = LastThreshold();
    const std::uint8_t* cur = Work(m_nDone);
    std::uint8_t* out = m_outputRow(m_nDone);
    for (int x = 0; x < m_nWidth; ++x) out[x] = cur[x] > last ? 255 : 0;
    ++m_nDone;
}
