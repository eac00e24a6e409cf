// The configuration file config.trm of the start directory.
#pragma once

#include "compiler/driver/context.h"

// Reads config.trm (creating it with the ten default lines when it cannot be
// opened), copies every line into the run log and applies its keys. False
// only when the file could be neither opened nor created.
bool READ_CONFIG(Ctx& c);
