// One QApplication for the whole test program (widgets need it).
#include "NvQtTestApp.h"
