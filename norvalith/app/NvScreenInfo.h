// The screen facts of the primary screen for CAppEnvironment::Init: size,
// colour depth, logical pixels per inch and the desktop panel's rectangle.
#pragma once

#include "CScreenInfo.h"

CScreenInfo NvQueryScreenInfo();
