// What the generation and the handlers of both passes share: the statement
// being processed, its entry in the command table, and the operations on the
// lines of the monitor program.
#pragma once

#include "compiler/lang/cmdtable.h"
#include "compiler/lang/errors.h"
#include "compiler/lang/format.h"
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
// (Inline: every statement passes here once or twice.)
inline void NEWLINE(MonCtx& c, int n) {
    ZNTM& l = (n >= 1 && n <= MAXCMD) ? c.mnt.TR[n] : c.mon.spare;
    l.NLN = PAD3(static_cast<int16_t>(n));
    l.STRK = c.mon.curst;
}
// mnt.N = MAXCMD + 1 means that every line is in use.
inline void NEXTLINE(MonCtx& c) {
    if (c.mnt.N < MAXCMD + 1) ++c.mnt.N;
    else SETERR(c, c.mon.curst, ERR_TOO_MANY_COMMANDS);
}
inline void NOLINE(MonCtx& c) {
    if (c.mnt.N > 0) --c.mnt.N;
}
void NOACTION(MonCtx& c);
