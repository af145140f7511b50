/*
 * Gives the abstract host's virtual destructor its single out-of-line definition.
 */
#include "CPrintHost.h"

CPrintHost::~CPrintHost() = default;
