// What the listings keep between their lines: the file being written, reused
// for every listing of the run, and the free space of the current drive as
// last asked; what the diagnostics on standard error keep; and the context
// of the listings, the conversion's with these on top.
#pragma once

#include <cstdint>

#include <string>

#include "compiler/convert/convert_state.h"
#include "platform/files.h"

struct ListingState {
    TextOut file;
    int64_t free = 0;     // free bytes when last asked
    int64_t written = 0;  // bytes handed to the file since then
};

// The diagnostics of usmc --diagnostics (compiler/listing/diagnostics.h).
struct Diagnostics {
    bool on = false;           // --diagnostics was given
    int fd = 2;                // where the lines go
    bool raw = false;          // texts as code page 866 bytes (USMC_CONSOLE=cp866)
    std::string cwd;           // host working directory with a trailing '/'
    std::string host;          // host path being formed
    std::string hostOf;        // the DOS path host was formed from
    bool hostKnown = false;    // host holds the path of hostOf
    std::string line;          // diagnostic being formed
    bool braceSaid[351] = {};  // text lines whose name left in braces was reported
};

struct ListCtx : ConvCtx {
    using ConvCtx::ConvCtx;
    ListingState lst;  // the listing being written
    Diagnostics diag;  // usmc --diagnostics
};
