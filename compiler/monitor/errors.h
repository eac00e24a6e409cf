// Error numbers 1..60 and their messages; recording an error on a statement.
#pragma once

#include <string_view>

#include "compiler/driver/context.h"

constexpr int NERRTEXT = 60;

// The code page 866 text of message n (1..NERRTEXT), as the listings print
// it; empty for any other number.
std::string_view ERRTEXT(int n);

// Records error err on statement stmt of usr (the first error of a statement
// stays) and sets ferr.
void SETERR(Ctx& c, int stmt, int err);
