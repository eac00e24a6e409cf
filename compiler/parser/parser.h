// Statement parsing: the source text buffer into the statement table usr,
// EQVIP statements into the EQVIP table.
#pragma once

#include "compiler/driver/context.h"

// True when no error was recorded for the file (ferr clear).
bool READSTMTS(Ctx& c);
