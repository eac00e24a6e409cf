// The two passes of the monitor-program generation and the handlers of the
// first pass; the second-pass handlers are in handlers.h, the line
// operations both use in lines.h.
#pragma once

#include <cstdint>

#include "compiler/monitor/monitor_state.h"

// Fill mntproc for the first and for the second pass.
void SETPASS1(MonCtx& c);
void SETPASS2(MonCtx& c);

// First pass.
void GETLABELS(MonCtx& c);  // every statement, before its handler
void DEFDATA(MonCtx& c);    // EQU
void DEFOPN(MonCtx& c);     // DW, NOP, DR
void MARKEQVIP(MonCtx& c);  // EQVIP
