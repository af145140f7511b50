// The separable triangle-filter resampler every change of image size uses.
//
// Pixels are 32-bit (blue, green, red, unused) without row padding, width x 4
// bytes a row, rows bottom-up like the images. Output sample 0 sits on source
// sample 0 (no half-sample offset); weights are single precision; each
// channel sum is rounded half to even.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// For each output sample: the first and last source index and the weights of
// the source samples first..last, in slots of 2 x ceil(radius) + 1.
struct FilterWeightList {
    int count = 0;                    // output samples
    int taps = 0;                     // weight slots (taps) per sample
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> last;
    std::vector<float> weights;       // count x taps; sample j's weights start at j x taps

    const float* Weights(int j) const { return weights.data() + static_cast<std::size_t>(j) * taps; }
};

// Builds the weights of count output samples over n source samples at the
// given scale (output size / source size, single precision). Shrinking
// (scale < 1) widens the triangle to radius 1 / scale with height scale.
void BuildFilterWeights(int count, int n, float scale, FilterWeightList& out);

// Supplies source row s as 32-bit pixels (sw x 4 bytes): either fills
// scratch (sw x 4 bytes, owned by the resampler) and returns it, or returns a
// pointer to a row of its own, which must stay valid until resampling ends.
// Null means the row cannot be had: resampling stops.
using ResampleRowSource = std::function<const std::uint8_t*(int row, std::uint8_t* scratch)>;

// Resamples a source of sw x sh pixels, fetched row by row, into dst (dw x
// dh). Rows are asked for in rising order, each once (rows no output
// needs are skipped): the resampler keeps either the rows of one filter
// window or one row of sums per output row being made, whichever needs less
// (ResampleWorkingBytes), so a source streamed from a file needs memory for
// that alone. Returns dst, or null when a size is below 1, dst is null, the
// working memory would pass 2 GiB or the source fails.
std::uint8_t* ResampleRows(int sw, int sh, int dw, int dh, const ResampleRowSource& source, std::uint8_t* dst);

// The working memory, in bytes, that ResampleRows takes for these sizes
// (source row buffers, sums and weights; not the output), or 0 when it
// would refuse them (beyond 2 GiB). It follows the output and a few source
// rows, never the source height: a shrinking window as tall as thousands
// of rows keeps one row of sums per output row it feeds, not its rows.
std::uint64_t ResampleWorkingBytes(int sw, int sh, int dw, int dh);

// Resamples src (sw x sh) into dst (dw x dh) and returns dst; equal sizes
// copy the pixels unchanged (fourth bytes included), otherwise the fourth
// byte of every output pixel is 0. Returns null, writing nothing, for a null
// buffer or a size below 1.
std::uint8_t* ResamplePixels(const std::uint8_t* src, int sw, int sh, std::uint8_t* dst, int dw, int dh);
