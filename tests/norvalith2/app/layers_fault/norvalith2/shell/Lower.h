// A shell header that reaches up into the windows: the layer check names it.
#pragma once
#include "Higher.h"
