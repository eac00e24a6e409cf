// The preprocessor: a source file (or a prototype being instantiated) into
// the source text buffer, with conditional sections applied, INCLUDE lines
// expanded from macro files and lone labels joined to the next line.
#pragma once

#include <string_view>

#include "compiler/preprocessor/prep_state.h"

// A job source: dir is the job's source directory (no trailing "\"), entry
// the directory entry the search found. Failure is left in ferr; the result
// is false when the file could not be opened or read at all (reported on
// the screen).
bool OPENUSM(PrepCtx& c, std::string_view dir, const SearchRec& entry);

// A prototype source for one EQVIP instance: path of the prototype file and
// the instance name. Failure is left in ferr; false as for OPENUSM.
bool OPENPROTO(PrepCtx& c, std::string_view path, std::string_view inst);

// usmc -E: preprocesses file (a DOS path) as a source of its own directory
// and writes the resulting text buffer to standard output, one line per
// buffer line ending in LF. Returns the exit code: 0 when the preprocessing
// succeeded, 1 when it failed.
int PREPROCESS_ONLY(PrepCtx& c, std::string_view file);
