// Where each line of the two text buffers came from: the file and line it
// was read from, and for a line of a macro the source line of the INCLUDE
// statement that called it. The diagnostics name these places, since the
// buffer line numbers of the listings shift with every INCLUDE expansion.
//
// Everything is fixed in size: one record per buffer line, beside the
// buffers, and a small table of the files in play. PUTLINE stamps every
// line it appends with the origin in force (next); the reader, the INCLUDE
// passes and the macro expansion set it as they go.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/str.h"
#include "common/values.h"

struct Ctx;
struct TextBuf;

// Files of one source: 1 is the source itself, the others macro files in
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
    LineOrigin of1[MAXU + 1];      // lines of the source text buffer
    LineOrigin of2[MAXU + 1];      // lines of the second buffer
    int nfiles = 0;
    Text file[MAXORIGINFILE + 1];  // DOS paths, 1..nfiles
    LineOrigin next;               // what PUTLINE stamps on the lines it appends
    int32_t srcLine = 0;           // lines read so far from the source
    LineOrigin include;            // the INCLUDE line being expanded
    uint8_t macroFile = 0;         // its macro file, 0 when the table was full
    int32_t macroLine = 0;         // lines read so far from the macro file
};

// The origins of the lines of buffer b (the source text buffer or the second one).
LineOrigin* ORIGINS(Ctx& c, const TextBuf* b);
const LineOrigin& ORIGIN_OF(const Ctx& c, int line);  // line 1..MAXU of the source text buffer

// The source line an origin belongs to: the INCLUDE line for a macro line.
int32_t ORIGIN_SITE(const LineOrigin& o);

// A new source: the file table holds only path.
void ORIGIN_START(Ctx& c, std::string_view path);
// The next line of the source has been read.
void ORIGIN_READ(Ctx& c);
// Stamps line of the current buffer (1..MAXU) with the origin in force.
void ORIGIN_PUT(Ctx& c, int line);
// Line of the source text buffer comes from the next source line not yet
// read (the line that did not fit).
void ORIGIN_UNREAD(Ctx& c, int line);
// Line k of buffer b is being copied by an INCLUDE pass.
void ORIGIN_COPY(Ctx& c, const TextBuf* b, int k);
// Lines k..k+n-1 of buffer b are copied by an INCLUDE pass to lines at..
// of the current buffer (all within 1..MAXU); the origin of the last one is
// then in force, as after ORIGIN_COPY and ORIGIN_PUT line by line.
void ORIGIN_COPY_LINES(Ctx& c, const TextBuf* b, int k, int n, int at);
// Copies the origins of the second buffer's lines 1..n to the source text buffer's.
void ORIGIN_FINISH(Ctx& c, int n);

// The macro file path is being read for the INCLUDE line in force.
void ORIGIN_MACRO(Ctx& c, std::string_view path);
// The next line of the macro file has been read.
void ORIGIN_MACRO_LINE(Ctx& c);
// That line was selected for the macro with identifier id.
void ORIGIN_MACRO_ID(Ctx& c, char id);
// The macro file has been read: the INCLUDE line is in force again.
void ORIGIN_MACRO_END(Ctx& c);
