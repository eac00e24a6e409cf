// Narrowing: the 7-byte image made from the 9-byte one.
#pragma once

#include <cstdint>

#include "compiler/driver/context.h"

// Fills the 7-byte image from the 9-byte image after the reference pass. A
// command that the 7-byte form cannot carry becomes a HALT, is reported on
// the screen with its number and sets ferr.
void NARROW(Ctx& c);

// True when a 9-byte command of code code9 can become a 7-byte command of
// code code7 (code9 itself included, when narrowing can keep it).
bool NARROWS_TO(uint8_t code9, uint8_t code7);
