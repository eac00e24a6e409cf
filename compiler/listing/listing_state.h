// What the listings keep between their lines: the file being written, reused
// for every listing of the run, and the free space of the current drive as
// last asked.
#pragma once

#include <cstdint>

#include "platform/files.h"

struct ListingState {
    TextOut file;
    int64_t free = 0;     // free bytes when last asked
    int64_t written = 0;  // bytes handed to the file since then
};
