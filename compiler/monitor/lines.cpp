// The lines of the monitor program: each statement that makes a line
// prepares it, fills it and moves on to the next.
#include "compiler/monitor/lines.h"

#include "compiler/lang/errors.h"
#include "compiler/lang/format.h"

void NEWLINE(MonCtx& c, int n) {
    ZNTM& l = (n >= 1 && n <= MAXCMD) ? c.mnt.TR[n] : c.mon.spare;
    l.NLN = PAD3(static_cast<int16_t>(n));
    l.STRK = c.mon.curst;
}

// mnt.N = MAXCMD + 1 means that every line is in use.
void NEXTLINE(MonCtx& c) {
    if (c.mnt.N < MAXCMD + 1) ++c.mnt.N;
    else SETERR(c, c.mon.curst, ERR_TOO_MANY_COMMANDS);
}

void NOLINE(MonCtx& c) {
    if (c.mnt.N > 0) --c.mnt.N;
}

void NOACTION(MonCtx&) {}
