/*
 * Snaps first, then formats: 0.99 gives 1.00, 0.97 stays 0.97.
 */
#include "GammaFigure.h"

#include "FormsNumberText.h"

#include <cmath>

std::string GammaText(float gamma)
{
    if (std::fabs(static_cast<double>(gamma) - 1.0) < 0.02) gamma = 1.0f;
    return FormatNumber(gamma, "#0.00");
}
