// The converters of the monitor-program lines, one per group of command
// codes. Each works on monitor line NCOM and command NCOM of the 9-byte
// image (the line pass keeps NCOM within the program), records its errors
// against the line's statement and leaves every field it does not set 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/driver/context.h"

// The line being converted and its command.
inline ZNTM& CNVLINE(Ctx& c) { return c.mnt.TR[c.cnv.pgmn.T.NCOM]; }
inline COMN& CNVCMD(Ctx& c) { return c.cnv.pgmn.PGMS[c.cnv.pgmn.T.NCOM]; }

void CNVNUM(Ctx& c);    // numeric operands
void CNVSTR(Ctx& c);    // MOVS2V, MOVV2S, WRITE, DS: two numbers and a write string
void CNVLEN(Ctx& c);    // LENGTH: a MOV of a text length
void CNVVAR(Ctx& c);    // SETPROC: a name into the name table
void CNVFILE(Ctx& c);   // file commands: a name into the file-name table
void CNVSTART(Ctx& c);  // START: a number and a file name
void CNVSTOP(Ctx& c);   // a code without a converter
