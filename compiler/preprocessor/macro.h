// Macro files: the lines of the macros an INCLUDE line asks for, with their
// label suffix and arguments filled in.
#pragma once

#include <string_view>

#include "compiler/driver/context.h"

// Reads the open macro file c.pp.macroFile for the INCLUDE line whose
// operand words are in c.pp.mpar, appending the selected lines to the
// current buffer. No selected line is a failure (ferr).
void READMACRO(Ctx& c);

// Takes the next line off the bytes rest of a text file (which end where a
// Ctrl-Z would): the line is ended by LF, CR LF or the end of the bytes, a
// lone CR is a character of it, and it is cut at 255 characters; the lines
// TextIn::readLine gives from the same file.
std::string_view NEXT_LINE(std::string_view& rest);
