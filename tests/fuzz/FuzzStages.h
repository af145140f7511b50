// Runs a parameter set read from outside through every computation the
// stages make of it: the stage values, the levels and tone curve, the whole
// preview pipeline on a small picture (tone, mirror, unsharp mask, screen,
// mix and threshold, burn simulation), the burn intensity and the power and
// speed fit. A value that overflows any of them is a finding.
#pragma once

class CParameterSet;

void NvFuzzRunStages(const CParameterSet& params);
