// The job file and the two reference bases, read when their configuration
// keys are read.
#pragma once

#include <string_view>

#include "compiler/driver/context.h"

// Reads the job items of a job file into the job table (at most MAXJOB; the
// lines after the last one that fits are read and ignored). A file that
// cannot be opened leaves everything as it was, without a message.
void READ_JOB(Ctx& c, std::string_view name);

// Load the parameter base and the mnemonic base as one block of 19-byte
// records each. A file that cannot be opened or is larger than 65531 bytes
// is not used, without a message.
void LOAD_BASE(Ctx& c, std::string_view name);
void LOAD_MNEM(Ctx& c, std::string_view name);
