// Operand checks of a converted line against its command's operand pattern.
#pragma once

#include "common/str.h"
#include "compiler/convert/convert_state.h"

// Checks the numbers of command NCOM and the type letters of its monitor
// line against pattern; records every failure on the line's statement and
// changes no field.
void CHECKOPS(ConvCtx& c, const Str<3>& pattern);
