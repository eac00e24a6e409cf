// The second-pass handlers: each fills the monitor line just prepared for
// the current statement (command code, the three operand texts, type
// letters, kind codes and write-string number).
#pragma once

#include <cstdint>

#include "compiler/driver/context.h"
#include "compiler/monitor/monitor_state.h"

void GENNONE(Ctx& c);
void GENVAL1(Ctx& c);
void GENVALLAB(Ctx& c);
void GENVAL2(Ctx& c);
void GENCNTCLA(Ctx& c);
void GENVAL3(Ctx& c);
void GENCHK(Ctx& c);
void GENDEF(Ctx& c);
void GENJMP(Ctx& c);
void GENJCC(Ctx& c);
void GENLOAD(Ctx& c);
void GENWRITE(Ctx& c);
void GENSETPROC(Ctx& c);
void GENFILE(Ctx& c);
void GENSTART(Ctx& c);
void GENCALLM(Ctx& c);

// The second-pass handler of a command code: NOLINE for EQU, VAR and
// EQVIP, NOACTION for a code that no command uses.
MntProc HANDLER_OF(uint8_t code);
