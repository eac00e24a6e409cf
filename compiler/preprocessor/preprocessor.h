// The preprocessor: a source file (or a prototype being instantiated) into
// the source text buffer, with conditional sections applied, INCLUDE lines
// expanded from macro files and lone labels joined to the next line.
// These routines run the steps in their order (preprocessor.cpp, usmc -E in
// dump.cpp); the steps themselves (reader.h, cond.h, include.h, macro.h,
// warnings.h) lie below them and never call back up.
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

// Reads the already opened source file c.src. name: how the file is named in
// messages and the text "@" stands for; dir: the directory the own-directory
// INCLUDE form refers to (no trailing "\"). Leaves the text in c.text.
void PREPFILE(PrepCtx& c, std::string_view name, std::string_view dir);

// Opens the source file path (its absence is the fatal input/output error),
// reads it with PREPFILE and, when that succeeded, joins the lone labels.
void READSOURCE(PrepCtx& c, std::string_view path, std::string_view name, std::string_view dir);

// The same for a source that the search found or a prototype: one that
// cannot be opened or read is reported on the screen ("PATH: cannot read:
// REASON"), sets ferr and gives false; the run goes on.
bool READFOUND(PrepCtx& c, std::string_view path, std::string_view name, std::string_view dir);

// usmc -E: preprocesses file (a DOS path) as a source of its own directory
// and writes the resulting text buffer to standard output, one line per
// buffer line ending in LF. Returns the exit code: 0 when the preprocessing
// succeeded, 1 when it failed.
int PREPROCESS_ONLY(PrepCtx& c, std::string_view file);
