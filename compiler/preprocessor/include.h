// File inclusion: the passes that replace INCLUDE lines by the macro lines
// they call, and the expansion of one INCLUDE line.
#pragma once

#include <string_view>

#include "compiler/preprocessor/prep_state.h"

// Runs INCLUDE passes from the current buffer into the other one and back
// until a pass expands nothing or one fails. name: the source's name for the
// list of erroneous files; dir: the directory of the source.
void INCLUDEPASSES(PrepCtx& c, std::string_view name, std::string_view dir);

// Expands curline, an INCLUDE line, into the current buffer. dir: the
// directory of the source being read (no trailing "\"). Failure sets ferr.
void EXPINCLUDE(PrepCtx& c, std::string_view dir);
