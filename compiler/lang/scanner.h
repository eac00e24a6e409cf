// Statement line scanner: a line into the word table tok(-3..8) with the
// counts toklen(-3..8) and the no-word flag noword.
//   words -3..-1  labels (-1 the one written last)
//   word 0        the command word
//   words 1..7    the operand words; word 8 is never filled
// toklen counts every character scanned into a word, also those beyond the
// 80 the word keeps, and not a ':' appended to a word.
#pragma once

#include <string_view>

#include "common/str.h"

// The word table: words -3..8, reached through tok(w) / toklen(w).
struct Words {
    static constexpr int TOK0 = 3;
    Str<80> tokw[12];
    int toklenw[12] = {};
    bool noword = true;  // the line holds no word at all
    Str<80>& tok(int w) { return tokw[w + TOK0]; }
    int& toklen(int w) { return toklenw[w + TOK0]; }
};

// Scans line into words. The line stands elsewhere (never in one of the
// words): the statement reader scans each line of the text buffer where it
// stands.
void SCANLINE(Words& words, std::string_view line);
