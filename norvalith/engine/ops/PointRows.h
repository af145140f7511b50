// The one row driver of the point operations (tone table, threshold, mix,
// mix and threshold, inversion, mirror, the 8-bit copy of a one-bit
// result): every output row is a function of the rows of the same index of
// one or two sources, whether they are planes in memory or rows of files.
// The row function is a plain loop over bytes, called once per row; a row
// that cannot be read or written ends the run.
#pragma once

#include "ImageRowStreams.h"

#include <cstdint>

// Runs rows 0 .. height - 1: row(in, second, out) with in the row of first,
// second the row of the second source (null without one) and out the
// sink's buffer for the row; then step() (progress). False when a row
// cannot be read or written.
template <class RowFn, class StepFn>
bool DrivePointRows(int height, CRowSource& first, CRowSource* second, CRowSink& sink, RowFn&& row, StepFn&& step)
{
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* a = first.Row(y);
        if (!a) return false;
        const std::uint8_t* b = nullptr;
        if (second && !(b = second->Row(y))) return false;
        row(a, b, sink.Begin(y));
        if (!sink.End(y)) return false;
        step();
    }
    return true;
}
