// A plaque source that reaches across into the process window's folder.
#include "Higher.h"
#include "Beside.h"
