// The two passes of the monitor-program generation and the handlers of the
// first pass; the second-pass handlers are in handlers.h.
#pragma once

#include <cstdint>

#include "compiler/monitor/monitor_state.h"
#include "compiler/lang/cmdtable.h"

// The statement being processed and its entry in the command table.
inline const ZUSR& CURSTMT(MonCtx& c) {
    int s = c.mon.curst;
    return c.usr.SR[(s >= 1 && s <= MAXU) ? s : 0];
}
inline const ZTC& CURCMD(MonCtx& c) {
    int p = CURSTMT(c).PTCMD;
    return tc[(p >= 1 && p <= NTC) ? p : 0];
}

// Fill mntproc for the first and for the second pass.
void SETPASS1(MonCtx& c);
void SETPASS2(MonCtx& c);

// First pass.
void GETLABELS(MonCtx& c);  // every statement, before its handler
void DEFDATA(MonCtx& c);    // EQU
void DEFOPN(MonCtx& c);     // DW, NOP, DR
void MARKEQVIP(MonCtx& c);  // EQVIP

// Lines: prepare line n for the statement, close it and move on; NOLINE
// undoes the move for a statement that makes no line.
void NEWLINE(MonCtx& c, int n);
void NEXTLINE(MonCtx& c);
void NOLINE(MonCtx& c);
void NOACTION(MonCtx& c);
