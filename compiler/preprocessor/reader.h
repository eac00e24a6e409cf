// Source line reader: the lines of a text file one at a time, the line
// tests that decide which lines the preprocessor works on, the lines
// appended to the current buffer and the joining of labels that stand alone
// on a line. The conditional sections, the INCLUDE passes, the macro files
// and the warnings use these; the first pass over a source, which calls
// them all, is the preprocessor's (compiler/preprocessor/preprocessor.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "compiler/preprocessor/origin.h"
#include "compiler/preprocessor/prep_state.h"
#include "platform/files.h"

// Takes the next line off the bytes rest of a text file (which end where a
// Ctrl-Z would): the line is ended by LF, CR LF or the end of the bytes, a
// lone CR is a character of it, and it is cut at 255 characters; the lines
// TextIn::readLine gives from the same file. (Here, so that the walks over
// the lines of a file do not make a call per line.)
inline std::string_view NEXT_LINE(std::string_view& rest) {
    if (rest.empty()) return {};
    const char* b = rest.data();
    const auto* lf = static_cast<const char*>(std::memchr(b, '\n', rest.size()));
    size_t len = lf ? static_cast<size_t>(lf - b) : rest.size();
    rest.remove_prefix(lf ? len + 1 : len);
    if (lf && len > 0 && b[len - 1] == '\r') --len;  // CR LF ends the line
    return std::string_view(b, len < static_cast<size_t>(Text::CAP) ? len : static_cast<size_t>(Text::CAP));
}

// The lines of an open text file: walked in place when the rest of the file
// lies in its buffer, else read one by one into the work line w.
class TextLines {
public:
    TextLines(TextIn& file, Text& w) : file_(file), w_(w), inPlace_(file.bufferedRest(rest_)) {}
    bool atEnd() { return inPlace_ ? rest_.empty() : file_.eof(); }
    // The next line; a view into the file's buffer or into w.
    std::string_view next() {
        if (inPlace_) return NEXT_LINE(rest_);
        file_.readLine(w_);
        return w_.view();
    }

private:
    TextIn& file_;
    Text& w_;
    std::string_view rest_;
    bool inPlace_;
};

// Leaves the text of the current buffer in the source text buffer (the
// finish of PREPFILE, after the INCLUDE passes).
void PREPFINISH(PrepCtx& c);

// The tests that make curline a line the first pass hands to CONDLINE, in
// their order, stopping at the first success: HASKEY("INCLUDE"),
// HASKEY("IF"), HASPAIR("<>"), HASPAIR("{}") and whether a conditional
// section is open; their effects on curline and keypos included. They are
// made from one walk over the line before its comment. include: the first
// test succeeded. Sets cmtpos to that of curline.
bool LINE_OF_INTEREST(PrepCtx& c, bool& include);

// PUTLINE on a full buffer: the generation message takes line 350. (Out of
// line, so that PUTLINE stays small where it is inlined.)
bool buffer_full(PrepCtx& c);

// Appends s (cut to 80) to the current buffer; true when the buffer was
// already full (the overflow message then stands in line 350 and ferr is set).
// (Inline, as the first pass over a source calls it for every line.)
inline bool PUTLINE(PrepCtx& c, const Text& s) {
    PrepState& pp = c.pp;
    if (pp.cur == nullptr) pp.cur = &c.text;
    if (pp.linecnt >= MAXU) return buffer_full(c);
    // The slot takes the first 80 characters in one fixed copy: s has room
    // for that many whatever its length.
    Str<80>& l = pp.cur->L[++pp.linecnt];
    std::memcpy(l.s, s.s, sizeof l.s);
    l.len = s.len < sizeof l.s ? s.len : static_cast<uint8_t>(sizeof l.s);
    pp.cur->plain[pp.linecnt] = false;
    ORIGIN_PUT(c, pp.linecnt);
    return false;
}

// Appends lines k..k+n-1 of buffer from with their origins, as PUTLINE
// would one by one: true when the buffer became full on the way (the
// overflow message then stands in line 350 and ferr is set). The lines are
// ones just found to be no INCLUDE line: they are marked plain.
bool PUTLINES(PrepCtx& c, const TextBuf& from, int k, int n);

// Keyword test on curline: kw anywhere before the comment, in any case;
// finding it rewrites curline upper-cased with control characters as blanks.
bool HASKEY(PrepCtx& c, std::string_view kw);
// Where HASKEY finds kw in line (blanks, control characters and the case of
// Latin letters as it sees them), 0 when not; the line is not changed.
int KEYPOS(std::string_view line, std::string_view kw);

// line holds INCLUDE before its comment, as HASKEY sees it: the test that
// makes a line an INCLUDE line. The line is not changed.
bool INCLUDE_LINE(std::string_view line);

// pair holds two characters a and b: true when the first a and the first b
// of curline stand in that order before the comment.
bool HASPAIR(PrepCtx& c, std::string_view pair);

// Carries labels that stand alone on a line onto the next line with content.
void JOINLABELS(PrepCtx& c);

// The name under which the file being read goes into the wrong-file list:
// the job loop's name of the source or the instance's IMF (c.job.wrongName),
// or name when nothing is being compiled (usmc -E).
std::string_view WRONG_NAME(const PrepCtx& c, std::string_view name);

// The first ';' of s, or 81 when it has none.
inline int CMTPOS(std::string_view s) {
    size_t p = s.find(';');
    return p == std::string_view::npos ? 81 : static_cast<int>(p) + 1;
}
