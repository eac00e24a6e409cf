// Statement parsing: the source text buffer into the statement table usr,
// EQVIP statements into the EQVIP table.
#pragma once

#include <string_view>

#include "compiler/parser/parse_state.h"

// True when no error was recorded for the file (ferr clear).
bool READSTMTS(ParseCtx& c);

// Fills EQVIP entry c.job.eqvip.N from the words of the EQVIP statement in
// slot i (the scanner's word table still holds them) and advances N. An
// entry whose prototype is looked for on disk is marked in c.job.stale: the
// compile sequence removes its old command files after the reading.
void EQVIPSTMT(ParseCtx& c, int i);

// True when the prototype's source file is known to exist: it is in the
// list of prototypes found, or it is found now and entered there.
bool PROTOKNOWN(ParseCtx& c, std::string_view name);
