// Conversion of the monitor program into the command files.
#pragma once

#include <string_view>

#include "compiler/convert/convert_state.h"

// Fills the converter table; called once, after the command line.
void SETCONVERTERS(ConvCtx& c);

// True when no error was recorded while converting; the command files are
// written only when the line pass found no error.
bool CONVERT(ConvCtx& c);

// Resets the 9-byte image for a new program: every command a HALT with zero
// operands, the file names and SETPROC names blank, the counters at 1. The
// write-string table and its counter are the monitor generation's.
void INITIMAGE(ConvCtx& c);

// Takes the first entry of the not-found list that contains path (upper-
// cased) off the list.
void DROPMISSING(ConvCtx& c, std::string_view path);
