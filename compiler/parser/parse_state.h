// The context of the statement reader: the preprocessor's, with the
// statement table usr it fills on top; and the recording of an error on a
// statement, which the later stages use as well.
#pragma once

#include <cstdint>

#include "common/values.h"
#include "compiler/preprocessor/prep_state.h"

struct ParseCtx : PrepCtx {
    using PrepCtx::PrepCtx;
    MUSR usr;  // the statements of the file
};

// Records error err on statement stmt of usr (the first error of a statement
// stays) and sets ferr: a statement number outside the table records nothing
// on a statement, but the file still fails.
inline void SETERR(ParseCtx& c, int stmt, int err) {
    if (stmt >= 1 && stmt <= MAXU && c.usr.SR[stmt].ERR == 0) c.usr.SR[stmt].ERR = static_cast<uint8_t>(err);
    c.job.ferr = true;
}
