// The second-pass handlers: each fills the monitor line just prepared for
// the current statement (command code, the three operand texts, type
// letters, kind codes and write-string number).
#pragma once

#include <cstdint>

#include "compiler/monitor/monitor_state.h"

void GENNONE(MonCtx& c);
void GENVAL1(MonCtx& c);
void GENVALLAB(MonCtx& c);
void GENVAL2(MonCtx& c);
void GENCNTCLA(MonCtx& c);
void GENVAL3(MonCtx& c);
void GENCHK(MonCtx& c);
void GENDEF(MonCtx& c);
void GENJMP(MonCtx& c);
void GENJCC(MonCtx& c);
void GENLOAD(MonCtx& c);
void GENWRITE(MonCtx& c);
void GENSETPROC(MonCtx& c);
void GENFILE(MonCtx& c);
void GENSTART(MonCtx& c);
void GENCALLM(MonCtx& c);

// The second-pass handler of a command code: NOLINE for EQU, VAR and
// EQVIP, NOACTION for a code that no command uses.
MntProc HANDLER_OF(uint8_t code);
