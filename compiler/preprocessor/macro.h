// Macro files: the lines of the macros an INCLUDE line asks for, with their
// label suffix and arguments filled in.
#pragma once

#include "compiler/preprocessor/prep_state.h"

// Reads the open macro file c.pp.macroFile for the INCLUDE line whose
// operand words are in c.pp.mpar, appending the selected lines to the
// current buffer. No selected line is a failure (ferr).
void READMACRO(PrepCtx& c);
