// The gamma of the gray levels as the windows show it: "#0.00", and 1.00
// for a gamma within 0.02 of 1. Whole mid levels rarely give a gamma of
// exactly 1 (black 3 and white 250 put the mid for gamma 1 at 126, which
// reads back as 0.99), so the process window's gamma field and the
// information report show the figure the user chose, and the same one.
#pragma once

#include <string>

std::string GammaText(float gamma);
