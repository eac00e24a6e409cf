// Preprocessor state: the two buffers, the line being worked on, the word
// table of the scanner and the conditional state, and the context of the
// preprocessor (the run's, with these on top), so that everything the
// preprocessor works with is allocated once per run.
#pragma once

#include <cstdint>

#include "common/str.h"
#include "common/values.h"
#include "compiler/lang/scanner.h"
#include "compiler/run/context.h"
#include "platform/files.h"

// Where each buffer line came from (compiler/preprocessor/origin.h says how
// they are kept). Files of one source: 1 is the source itself, the others macro files in
// the order they were first opened. A macro file found when the table is
// full gets no entry: its lines then name only the INCLUDE line.
constexpr int MAXORIGINFILE = 32;

struct LineOrigin {
    int32_t line = 0;  // line of that file, 0 when unknown
    int32_t call = 0;  // for a macro line: the source line of the INCLUDE that called it
    uint8_t file = 0;  // index in the file table, 0 when unknown
    char macro = 0;    // for a macro line: the identifier of its macro
};

struct Origins {
    LineOrigin of1[MAXU + 1];  // lines of the source text buffer
    LineOrigin of2[MAXU + 1];  // lines of the second buffer
    int nfiles = 0;
    Text file[MAXORIGINFILE + 1];  // DOS paths, 1..nfiles
    LineOrigin next;               // what PUTLINE stamps on the lines it appends
    int32_t srcLine = 0;           // lines read so far from the source
    LineOrigin include;            // the INCLUDE line being expanded
    uint8_t macroFile = 0;         // its macro file, 0 when the table was full
    int32_t macroLine = 0;         // lines read so far from the macro file
};

// Source text buffer: 350 lines of string[80] and a line count. While the
// INCLUDE passes alternate between the two buffers, N of a buffer is the
// count it had when the pass that filled it ended. plain marks the lines
// known to be no INCLUDE line (tested, or read and left as they stood); the
// INCLUDE passes test only the others.
struct TextBuf {
    int16_t N = 0;
    Str<80> L[MAXU + 1];  // lines 1..MAXU
    bool plain[MAXU + 1] = {};
};

// The entries the halving search found in a base, by key (a key of 12
// characters as two numbers), for one filling of the base (its loads and
// count): a key looked up again is found again at once. Table 0 is the
// parameter base's, 1 the mnemonic base's.
struct BaseCache {
    static constexpr int BITS = 12;
    struct Slot {
        uint64_t hi = 0;
        uint32_t lo = 0;
        int32_t found = 0;  // 0: empty
    };
    struct Table {
        uint32_t loads = 0;
        int count = -1;  // -1: filled for no base yet
        Slot slot[1 << BITS];
    };
    Table of[2];
};

// A warning recorded while a source is preprocessed (its kind is a
// WarningKind of compiler/preprocessor/warnings.h).
enum class WarningKind : uint8_t;
struct PrepWarning {
    LineOrigin at;
    WarningKind kind;
};
constexpr int MAXWARN = 16;

// The scanner's word table (compiler/lang/scanner.h) is part of the
// preprocessor's state: INCLUDE lines are scanned into it, and then the
// statement reader's lines.
struct PrepState : Words {
    TextBuf* cur = nullptr;    // buffer PUTLINE appends to
    int16_t linecnt = 0;       // lines in the current buffer
    Text curline;              // the line being worked on
    int cmtpos = 81;           // first ';' of curline, or 81
    int keypos = 0;            // where the last HASKEY("INCLUDE") found the word
    int macrocnt = 0;          // macro files opened for this source file
    bool incond = false;       // a conditional section is open
    bool condtrue = true;      // the lines of the open section are active
    bool condline = false;     // the line being processed is IFDEF/IFNDEF
    Str<40> mpar[MAXPAR + 1];  // operand words 1..8 of the INCLUDE line

    Str<12> key;       // work string of BASEKEY and INSTKEY
    TextIn macroFile;  // the macro file being expanded

    // Warnings of the source being preprocessed (compiler/preprocessor/warnings.h).
    PrepWarning warn[MAXWARN];
    int nwarn = 0;
    LineOrigin condOpened;  // the IFDEF or IFNDEF line of the open section
    enum class Utf8 : uint8_t { none, all8, not8 };
    Utf8 utf8 = Utf8::none;  // no non-ASCII byte yet, all read as UTF-8, some do not
    LineOrigin utf8At;       // the first line with a non-ASCII byte

    Origins org;          // where each buffer line came from
    BaseCache baseCache;  // keys found by LOOKBASE
};

struct PrepCtx : RunCtx {
    using RunCtx::RunCtx;
    TextBuf text;   // source text buffer
    TextBuf text2;  // second source text buffer
    PrepState pp;
    TextIn src;  // the source file being read
};
