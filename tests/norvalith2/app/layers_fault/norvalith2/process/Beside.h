// A process header.
#pragma once
#include "Higher.h"
