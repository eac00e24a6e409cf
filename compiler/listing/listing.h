// Listings: the monitor-program listing, the error listing and the
// preprocessing-error listing of the file being compiled.
#pragma once

#include <string_view>

#include "compiler/listing/listing_state.h"

// Both return true while the disk still has room (DISK_SPACE_OK).
bool LIST_MONITOR(ListCtx& c);
bool LIST_ERRORS(ListCtx& c);

// The source text buffer as the preprocessor left it, for a file whose
// preprocessing failed; written only with the source-trace flag.
void LIST_PREPROCESS(ListCtx& c, std::string_view name);
