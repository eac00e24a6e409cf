// The two passes of the monitor-program generation and the handlers of the
// first pass; the second-pass handlers are in handlers.h.
#pragma once

#include <cstdint>

#include "compiler/driver/context.h"
#include "compiler/monitor/cmdtable.h"

// The statement being processed and its entry in the command table.
inline const ZUSR& CURSTMT(Ctx& c) {
    int s = c.mon.curst;
    return c.usr.SR[(s >= 1 && s <= MAXU) ? s : 0];
}
inline const ZTC& CURCMD(Ctx& c) {
    int p = CURSTMT(c).PTCMD;
    return tc[(p >= 1 && p <= NTC) ? p : 0];
}

// Fill mntproc for the first and for the second pass.
void SETPASS1(Ctx& c);
void SETPASS2(Ctx& c);

// First pass.
void GETLABELS(Ctx& c);  // every statement, before its handler
void DEFDATA(Ctx& c);    // EQU
void DEFOPN(Ctx& c);     // DW, NOP, DR
void MARKEQVIP(Ctx& c);  // EQVIP

// Lines: prepare line n for the statement, close it and move on; NOLINE
// undoes the move for a statement that makes no line.
void NEWLINE(Ctx& c, int n);
void NEXTLINE(Ctx& c);
void NOLINE(Ctx& c);
void NOACTION(Ctx& c);
