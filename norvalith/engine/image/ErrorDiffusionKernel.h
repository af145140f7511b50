// The error-diffusion row kernel: Floyd-Steinberg weights 7/16 to the right,
// 3/16, 5/16 and 1/16 to the row below, an error e = round-half-even(d x
// gain) for the difference d = level - output (one gain for d >= 0, another
// for d < 0), and each neighbour n becoming round-half-even(n + k e / 16)
// held within 0..255. A column is set (255) when its level is above its
// threshold; the first and last columns of a row are only thresholded.
//
// Both programs diffuse with these rules; what differs between them (where
// the thresholds come from, the last row) stays with their drivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The lookup tables of one set of gains and thresholds. For every
// difference d (-255..255) each share of e is an integer step s and a tie
// flag: a neighbour n becomes clamp(q + (tie and q odd), 0, 255) with
// q = n + s, which is round-half-even(n + k e / 16) exactly. A share is
// stored as 2 s + tie (s held within -512..512, beyond which every n
// saturates alike) and applied by one lookup (Settle). The right-hand
// share, on the row's critical path, is also kept per threshold t and level
// v, so the row loop needs no compare before its lookup.
struct ErrorDiffusionTables {
    std::int16_t shares[511][4];         // by d + 255: 7/16, 3/16, 5/16, 1/16
    int nLowThreshold = 0;               // thresholds covered: low .. high, within -1 .. 255
    int nHighThreshold = 0;
    std::vector<std::int16_t> right;     // [(t - low) x 256 + v]: the 7/16 share

    // Tables for the gains and the thresholds low .. high (thresholds below
    // -1 act as -1, above 255 as 255: levels 0..255 compare alike).
    void Build(float gainPositive, float gainNegative, int low, int high);
    // The threshold as the tables cover it.
    int Fit(int threshold) const { return threshold < nLowThreshold ? nLowThreshold : (threshold > nHighThreshold ? nHighThreshold : threshold); }
    // Neighbour n (0..255) after a stored share.
    static int Settle(int n, int share);
    // The settle table: index 2 n + share (from -1024 up).
    static const std::uint8_t* SettleTable();
};

// One row. cur holds the row being diffused with the errors it received,
// next the following row; both hold levels 0..255 (16- or 32-bit).
// thresholdAt(x) gives the threshold of 0-based column x, fitted to the
// tables (ErrorDiffusionTables::Fit).
template <typename Level, typename ThresholdAt>
void DiffuseErrorRowKernel(Level* cur, Level* next, const ErrorDiffusionTables& tables, int width,
                           std::uint8_t* out, ThresholdAt thresholdAt)
{
    if (width < 1) return;
    out[0] = cur[0] > thresholdAt(0) ? 255 : 0;
    if (width < 2) return;
    if (width > 2) {
        const std::int16_t(*shareOfDiff)[4] = tables.shares + 255;
        const std::int16_t* rightShares = tables.right.data();
        const std::ptrdiff_t low = tables.nLowThreshold;
        const std::uint8_t* settle = ErrorDiffusionTables::SettleTable();
        // The pixel in work and the two pending pixels of the next row stay
        // in registers: next[x - 1] is final after pixel x, next[x] still
        // takes 3/16 from pixel x + 1. They are word-sized, like the table
        // indexes they make, so the chain needs no widening.
        std::ptrdiff_t v = cur[1];
        std::ptrdiff_t below = next[0];
        std::ptrdiff_t belowRight = next[1];
        for (int x = 1; x < width - 1; ++x) {
            const std::ptrdiff_t t = thresholdAt(x);
            // The chain from one pixel to the next: two lookups and an add.
            const std::ptrdiff_t right =
                settle[2 * static_cast<std::ptrdiff_t>(cur[x + 1]) + rightShares[(t - low) * 256 + v]];
            // Off the chain: the output (without a branch: the screen's
            // outcome is as good as random) and the shares below.
            const std::ptrdiff_t white = (t - v) >> 63;   // -1 when v > t
            out[x] = static_cast<std::uint8_t>(white);
            const std::int16_t* share = shareOfDiff[v - (white & 255)];
            cur[x + 1] = static_cast<Level>(right);
            next[x - 1] = static_cast<Level>(settle[2 * below + share[1]]);
            below = settle[2 * belowRight + share[2]];
            belowRight = settle[2 * static_cast<std::ptrdiff_t>(next[x + 1]) + share[3]];
            v = right;
        }
        next[width - 2] = static_cast<Level>(below);
        next[width - 1] = static_cast<Level>(belowRight);
    }
    out[width - 1] = cur[width - 1] > thresholdAt(width - 1) ? 255 : 0;
}
