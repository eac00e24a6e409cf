// The converters of the monitor-program lines, one per group of command
// codes. Each works on monitor line NCOM and command NCOM of the 9-byte
// image (the line pass keeps NCOM within the program), records its errors
// against the line's statement and leaves every field it does not set 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/convert/convert_state.h"

void CNVNUM(ConvCtx& c);    // numeric operands
void CNVSTR(ConvCtx& c);    // MOVS2V, MOVV2S, WRITE, DS: two numbers and a write string
void CNVLEN(ConvCtx& c);    // LENGTH: a MOV of a text length
void CNVVAR(ConvCtx& c);    // SETPROC: a name into the name table
void CNVFILE(ConvCtx& c);   // file commands: a name into the file-name table
void CNVSTART(ConvCtx& c);  // START: a number and a file name
void CNVSTOP(ConvCtx& c);   // a code without a converter
