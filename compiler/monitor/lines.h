// What the generation and the handlers of both passes share: the statement
// being processed, its entry in the command table, and the operations on the
// lines of the monitor program.
#pragma once

#include "compiler/lang/cmdtable.h"
#include "compiler/monitor/monitor_state.h"

// The statement being processed and its entry in the command table.
inline const ZUSR& CURSTMT(MonCtx& c) {
    int s = c.mon.curst;
    return c.usr.SR[(s >= 1 && s <= MAXU) ? s : 0];
}
inline const ZTC& CURCMD(MonCtx& c) {
    int p = CURSTMT(c).PTCMD;
    return tc[(p >= 1 && p <= NTC) ? p : 0];
}

// Lines: prepare line n for the statement, close it and move on; NOLINE
// undoes the move for a statement that makes no line.
void NEWLINE(MonCtx& c, int n);
void NEXTLINE(MonCtx& c);
void NOLINE(MonCtx& c);
void NOACTION(MonCtx& c);
