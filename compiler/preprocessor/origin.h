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

#include "compiler/preprocessor/prep_state.h"

// (The records, LineOrigin and Origins, are part of the preprocessor state,
// compiler/preprocessor/prep_state.h.)

// The origins of the lines of buffer b (the source text buffer or the second one).
inline LineOrigin* ORIGINS(PrepCtx& c, const TextBuf* b) { return b == &c.text2 ? c.pp.org.of2 : c.pp.org.of1; }
const LineOrigin& ORIGIN_OF(const PrepCtx& c, int line);  // line 1..MAXU of the source text buffer

// The source line an origin belongs to: the INCLUDE line for a macro line.
inline int32_t ORIGIN_SITE(const LineOrigin& o) {
    if (o.call != 0) return o.call;
    return o.file == 1 ? o.line : 0;
}

// A new source: the file table holds only path.
void ORIGIN_START(PrepCtx& c, std::string_view path);
// The next line of the source has been read.
inline void ORIGIN_READ(PrepCtx& c) {
    Origins& o = c.pp.org;
    ++o.srcLine;
    o.next = LineOrigin{o.srcLine, 0, 1, 0};
}
// Stamps line of the current buffer (1..MAXU) with the origin in force.
inline void ORIGIN_PUT(PrepCtx& c, int line) {
    if (line >= 1 && line <= MAXU) ORIGINS(c, c.pp.cur)[line] = c.pp.org.next;
}
// Line of the source text buffer comes from the next source line not yet
// read (the line that did not fit).
void ORIGIN_UNREAD(PrepCtx& c, int line);
// Line k of buffer b is being copied by an INCLUDE pass.
void ORIGIN_COPY(PrepCtx& c, const TextBuf* b, int k);
// Lines k..k+n-1 of buffer b are copied by an INCLUDE pass to lines at..
// of the current buffer (all within 1..MAXU); the origin of the last one is
// then in force, as after ORIGIN_COPY and ORIGIN_PUT line by line.
void ORIGIN_COPY_LINES(PrepCtx& c, const TextBuf* b, int k, int n, int at);
// Copies the origins of the second buffer's lines 1..n to the source text buffer's.
void ORIGIN_FINISH(PrepCtx& c, int n);

// The macro file path is being read for the INCLUDE line in force.
void ORIGIN_MACRO(PrepCtx& c, std::string_view path);
// The next line of the macro file has been read.
inline void ORIGIN_MACRO_LINE(PrepCtx& c) {
    Origins& o = c.pp.org;
    ++o.macroLine;
    int32_t line = o.macroFile != 0 ? o.macroLine : 0;
    o.next = LineOrigin{line, ORIGIN_SITE(o.include), o.macroFile, 0};
}
// That line was selected for the macro with identifier id.
void ORIGIN_MACRO_ID(PrepCtx& c, char id);
// The macro file has been read: the INCLUDE line is in force again.
void ORIGIN_MACRO_END(PrepCtx& c);
