// What counts as a change of the processing parameters in the interactive
// process window: every field from the stage switches through the polarity,
// floats compared exactly, but not the selected panel nor the machine and
// image figures the loaders keep up to date (ImageDpi, Spare, LaserWatts,
// MaxSpeed), nor the material code and colour adjustment the window never
// sets.
#pragma once

#include "ParameterRecord.h"

// True when a compared field of current differs from snapshot.
bool ParamsDiffer(const nv2::ParameterRecord& current, const nv2::ParameterRecord& snapshot);
