// Listings: the monitor-program listing, the error listing and the
// preprocessing-error listing of the file being compiled.
#pragma once

#include <string_view>

#include "compiler/driver/context.h"

// Both return true while the disk still has room (DISK_SPACE_OK).
bool LIST_MONITOR(Ctx& c);
bool LIST_ERRORS(Ctx& c);

// The source text buffer as the preprocessor left it, for a file whose
// preprocessing failed; written only with the source-trace flag.
void LIST_PREPROCESS(Ctx& c, std::string_view name);
