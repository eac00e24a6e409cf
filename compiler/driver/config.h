// The configuration file config.trm of the start directory.
#pragma once

#include "compiler/driver/context.h"

// Reads config.trm (creating it with the ten default lines when it cannot be
// opened), copies every line into the run log and applies its keys. False
// only when the file could be neither opened nor created.
bool READ_CONFIG(Ctx& c);

// Before the run log is written or anything is asked: an output base
// (PATHCMM) of config.trm on a drive that is not mapped ends the program with
// the fatal error its line would give. Writes the default config.trm when
// there is none, as READ_CONFIG would.
void CHECK_OUTPUT_DRIVES(Ctx& c);
