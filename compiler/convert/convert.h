// Conversion of the monitor program into the command files.
#pragma once

#include <string_view>

#include "compiler/driver/context.h"

// Fills the converter table; called once, after the command line.
void SETCONVERTERS(Ctx& c);

// True when no error was recorded while converting; the command files are
// written only when the line pass found no error.
bool CONVERT(Ctx& c);

// Resets the 9-byte image for a new program: every command a HALT with zero
// operands, the file names and SETPROC names blank, the counters at 1. The
// write-string table and its counter are the monitor generation's.
void INITIMAGE(Ctx& c);

// Takes the first entry of the not-found list that contains path (upper-
// cased) off the list.
void DROPMISSING(Ctx& c, std::string_view path);
