// Preprocessor state: the two buffers, the line being worked on, the word
// table of the scanner and the conditional state. Part of the run context.
#pragma once

#include <cstdint>

#include "common/str.h"
#include "common/values.h"
#include "platform/files.h"

// Source text buffer: 350 lines of string[80] and a line count.
struct TextBuf {
    int16_t N = 0;
    Str<80> L[MAXU + 1];  // lines 1..MAXU
};

struct PrepState {
    TextBuf* cur = nullptr;        // buffer PUTLINE appends to
    int16_t linecnt = 0;
    int16_t savedCount[2] = {};    // count of each buffer when its pass ended
    Text curline;
    int cmtpos = 81;
    int keypos = 0;
    int macrocnt = 0;
    bool incond = false;
    bool condtrue = true;
    bool condline = false;
    Str<40> mpar[MAXPAR + 1];      // 1..MAXPAR
    // Scanner word table: words -3..8 at tok[w + TOK0].
    static constexpr int TOK0 = 3;
    Str<80> tokw[12];
    int toklenw[12] = {};
    bool noword = true;
    Str<80>& tok(int w) { return tokw[w + TOK0]; }
    int& toklen(int w) { return toklenw[w + TOK0]; }
    Str<12> key;                   // work string of BASEKEY and INSTKEY
    TextIn macroFile;              // the macro file being expanded
};

