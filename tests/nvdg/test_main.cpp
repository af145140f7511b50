// The one QApplication of the dialog tests.
#include "NvQtTestApp.h"
