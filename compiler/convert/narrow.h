// Narrowing: the 7-byte image made from the 9-byte one.
#pragma once

#include <cstdint>

#include "compiler/convert/convert_state.h"

// Fills the 7-byte image from the 9-byte image after the reference pass. A
// command that the 7-byte form cannot carry becomes a HALT, is reported on
// the screen with its number and sets ferr.
void NARROW(ConvCtx& c);
