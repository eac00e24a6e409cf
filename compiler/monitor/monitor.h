// Operand analysis and the monitor program: the command table and the
// two-pass generation of the monitor program mnt.
#pragma once

#include "compiler/monitor/monitor_state.h"

// Operand patterns by command code: every entry of tpat empty, then the
// pattern of each command of tc in table order. Called once at start-up.
void FILL_TPAT(MonCtx& c);

// True when no error was recorded for the file.
bool GENMNT(MonCtx& c);
