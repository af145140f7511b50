// A shell test that reaches up into the windows: the layer check names it too.
#include "Lower.h"
#include "Higher.h"
