// The file of a listing: created in the source directory of the job item,
// written line by line through the buffered text writer, and the free space
// that decides which lines still go in.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/driver/context.h"

// Creates (replaces) source directory + "\" + name + ".LST". A listing that
// cannot be created ends the run with the fatal input/output error.
void OPEN_LISTING(Ctx& c, std::string_view name);

// Free bytes on the current drive, as they stand before the next line.
int64_t FREE_SPACE(Ctx& c);

// Writes one line of the listing (CR LF added).
void LISTING_LINE(Ctx& c, std::string_view text);

// Sends what is left and closes; a failed write is fatal and removes the
// partial listing.
void CLOSE_LISTING(Ctx& c);
