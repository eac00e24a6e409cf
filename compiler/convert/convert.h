// Conversion of the monitor program into the command files.
#pragma once

#include "compiler/driver/context.h"

// Fills the converter table; called once, after the command line.
void SETCONVERTERS(Ctx& c);

// True when no error was recorded while converting; the command files are
// written only when the line pass found no error.
bool CONVERT(Ctx& c);
