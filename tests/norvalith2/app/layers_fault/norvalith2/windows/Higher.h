// A windows header; the windows may include the shell below them.
#pragma once
#include "Lower.h"
