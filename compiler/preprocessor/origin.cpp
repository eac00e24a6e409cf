// Origins of the buffer lines: the reader stamps each source line with its
// line number, the INCLUDE passes carry a line's origin along when they copy
// it, and the macro expansion stamps each macro line with its file, its line
// and the source line of the INCLUDE that called it. Lines the preprocessor
// adds (echo lines, the commented INCLUDE line, its messages) take the
// origin of the line they stand for.
#include "compiler/preprocessor/origin.h"

#include <algorithm>
#include <cstring>

#include "compiler/preprocessor/prep_state.h"

namespace {

bool in_buffer(int line) { return line >= 1 && line <= MAXU; }

// a and b are the same path. The paths of one source's files differ mostly
// in their last characters (the file names): those are compared first.
bool same_path(const Text& a, std::string_view b) {
    if (a.length() != static_cast<int>(b.size())) return false;
    if (b.size() >= 8 && std::memcmp(a.s + b.size() - 8, b.data() + b.size() - 8, 8) != 0) return false;
    return a.view() == b;
}

// The file table index of path, entered when it is new; 0 when the table
// is full.
uint8_t file_index(Origins& o, std::string_view path) {
    for (int i = 1; i <= o.nfiles; ++i)
        if (same_path(o.file[i], path)) return static_cast<uint8_t>(i);
    if (o.nfiles == MAXORIGINFILE) return 0;
    o.file[++o.nfiles] = path;
    return static_cast<uint8_t>(o.nfiles);
}

}  // namespace

const LineOrigin& ORIGIN_OF(const PrepCtx& c, int line) {
    static const LineOrigin none;
    return in_buffer(line) ? c.pp.org.of1[line] : none;
}

void ORIGIN_START(PrepCtx& c, std::string_view path) {
    Origins& o = c.pp.org;
    o.nfiles = 0;
    file_index(o, path);
    o.next = LineOrigin{};
    o.include = LineOrigin{};
    o.srcLine = 0;
    o.macroFile = 0;
    o.macroLine = 0;
}

void ORIGIN_UNREAD(PrepCtx& c, int line) {
    Origins& o = c.pp.org;
    if (in_buffer(line)) ORIGINS(c, c.pp.cur)[line] = LineOrigin{o.srcLine + 1, 0, 1, 0};
}

void ORIGIN_COPY(PrepCtx& c, const TextBuf* b, int k) {
    if (in_buffer(k)) c.pp.org.next = ORIGINS(c, b)[k];
}

void ORIGIN_COPY_LINES(PrepCtx& c, const TextBuf* b, int k, int n, int at) {
    if (n <= 0 || !in_buffer(k) || !in_buffer(k + n - 1) || !in_buffer(at) || !in_buffer(at + n - 1)) return;
    const LineOrigin* from = ORIGINS(c, b) + k;
    std::copy(from, from + n, ORIGINS(c, c.pp.cur) + at);
    c.pp.org.next = from[n - 1];
}

void ORIGIN_FINISH(PrepCtx& c, int n) {
    Origins& o = c.pp.org;
    if (n > MAXU) n = MAXU;
    if (n > 0) std::copy(o.of2 + 1, o.of2 + 1 + n, o.of1 + 1);
}

void ORIGIN_MACRO(PrepCtx& c, std::string_view path) {
    Origins& o = c.pp.org;
    o.include = o.next;
    o.macroFile = file_index(o, path);
    o.macroLine = 0;
}

void ORIGIN_MACRO_ID(PrepCtx& c, char id) { c.pp.org.next.macro = id; }

void ORIGIN_MACRO_END(PrepCtx& c) {
    Origins& o = c.pp.org;
    o.next = o.include;
}
