#include "ErrorDiffusionKernel.h"

#include "NvRound.h"

#include <algorithm>

namespace {

// clamp(q + (q & tie), 0, 255) for every index 2 q + tie, q = n + s with n
// in 0..255 and s in -512..512.
constexpr int kSettleBias = 1024;
struct SettleTable {
    std::uint8_t value[2 * (255 + 512) + 2 + kSettleBias];
    SettleTable()
    {
        for (int i = -kSettleBias; i < 2 * (255 + 512) + 2; ++i) {
            const int tie = i & 1;
            int q = (i - tie) / 2;
            q += q & tie;   // a tie on an odd sum goes up to the even one
            value[i + kSettleBias] = static_cast<std::uint8_t>(ClampInt(q, 0, 255));
        }
    }
};
const SettleTable kSettle;

}  // namespace

const std::uint8_t* ErrorDiffusionTables::SettleTable() { return kSettle.value + kSettleBias; }

int ErrorDiffusionTables::Settle(int n, int share) { return kSettle.value[2 * n + share + kSettleBias]; }

void ErrorDiffusionTables::Build(float gainPositive, float gainNegative, int low, int high)
{
    static const int kSixteenths[4] = {7, 3, 5, 1};
    for (int d = -255; d <= 255; ++d) {
        // The difference is exact in single precision; the product is rounded once.
        const double g = d >= 0 ? gainPositive : gainNegative;
        const int e = ClampInt(RoundHalfEven(d * g), -8192, 8192);
        for (int k = 0; k < 4; ++k) {
            // n + k e / 16 for an integer n: floor part k e >> 4, remainder
            // r = k e & 15 sixteenths: r > 8 rounds up, r = 8 is a tie that
            // goes to the even neighbour.
            const int ke = kSixteenths[k] * e;
            const int r = ke & 15;
            const int step = ClampInt((ke >> 4) + (r > 8 ? 1 : 0), -512, 512);
            shares[d + 255][k] = static_cast<std::int16_t>(2 * step + (r == 8 ? 1 : 0));
        }
    }
    nLowThreshold = ClampInt(std::min(low, high), -1, 255);
    nHighThreshold = ClampInt(std::max(low, high), -1, 255);
    right.assign(static_cast<std::size_t>(nHighThreshold - nLowThreshold + 1) * 256, 0);
    for (int t = nLowThreshold; t <= nHighThreshold; ++t)
        for (int v = 0; v < 256; ++v)
            right[static_cast<std::size_t>(t - nLowThreshold) * 256 + v] = shares[v - (v > t ? 255 : 0) + 255][0];
}
