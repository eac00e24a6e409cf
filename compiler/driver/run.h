// One run of usmc: start-up, the command line, the job loop and shutdown.
#pragma once

#include <string_view>

#include "compiler/driver/context.h"

// Start-up up to the configuration: tick count, run log (withLog), the heap
// tables, the operand patterns, the start directory and the two bases.
void START_UP(Ctx& c, bool withLog);

// Reads the configuration; says so on the screen when there is none.
void CONFIGURE(Ctx& c);

// The whole run for the parameters in c.loop (paramCount, param[1..2]);
// returns the exit status: 0 when everything asked for was compiled, 1 when
// the run ended without doing all of it (a file with errors, a wrong job
// directory, no job file, files or job lines left out, a full disk).
int RUN(Ctx& c);

// Makes the source and output directories of job item dir and checks them;
// false when one of them cannot be had.
bool PREPARE_JOB_DIRS(Ctx& c, std::string_view dir);

// One source e of the job item dir (its directories prepared): read,
// preprocessed and compiled with its instances, or entered in the list of
// files with errors with its preprocessing listing; its warnings and
// diagnostics written. False when the source could not be read at all.
// The language server compiles an open file through it too.
bool COMPILE_SOURCE(Ctx& c, std::string_view dir, const SearchRec& e);

// Search pattern of the source files for a job item's file mask.
Text SOURCE_MASK(Ctx& c, std::string_view mask);
