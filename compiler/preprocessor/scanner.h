// Statement line scanner: curline into the word table c.pp.tok(-3..8) with
// the counts c.pp.toklen(-3..8) and the no-word flag c.pp.noword.
//   words -3..-1  labels (-1 the one written last)
//   word 0        the command word
//   words 1..7    the operand words; word 8 is never filled
// toklen counts every character scanned into a word, also those beyond the
// 80 the word keeps, and not a ':' appended to a word.
#pragma once

#include <string_view>

#include "compiler/driver/context.h"

void SCANLINE(Ctx& c);
// The same for a line that stands elsewhere (never one of the words): the
// statement reader scans each line of the text buffer where it stands
// instead of copying it into curline first.
void SCANLINE(Ctx& c, std::string_view line);
