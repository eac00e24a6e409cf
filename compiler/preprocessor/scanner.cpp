// Statement line scanner: splits curline into labels, the command word and
// up to seven operand words.
#include "compiler/preprocessor/scanner.h"

#include <array>
#include <cstring>

#include "compiler/driver/stats.h"

namespace {

// What a character does outside a quoted word. , ( ) : ; blank and the
// codes 0..10 separate words; every other character belongs to a word.
enum CharClass : uint8_t { WORDCH, BLANK, COLON, COMMA, COMMENT };

constexpr std::array<uint8_t, 256> kClass = [] {
    std::array<uint8_t, 256> t{};
    for (int ch = 0; ch <= 10; ++ch) t[ch] = BLANK;
    t[' '] = BLANK;
    t['('] = BLANK;
    t[')'] = BLANK;
    t[':'] = COLON;
    t[','] = COMMA;
    t[';'] = COMMENT;
    return t;
}();

CharClass class_of(char ch) { return static_cast<CharClass>(kClass[static_cast<unsigned char>(ch)]); }

// Word w := the n characters at p, upper-cased unless the word is quoted.
// The word keeps its first 80; the count is all n.
void put_word(PrepState& pp, int w, const char* p, int n, bool quoted) {
    Str<80>& t = pp.tok(w);
    int keep = n < Str<80>::CAP ? n : Str<80>::CAP;
    if (quoted) {
        std::memcpy(t.s, p, static_cast<size_t>(keep));
    } else {
        for (int k = 0; k < keep; ++k) t.s[k] = upcase(p[k]);
    }
    t.len = static_cast<uint8_t>(keep);
    pp.toklen(w) = n;
}

// A ':' before the command word: the words so far are labels, the last
// written in word -1; a fourth one is lost.
void shift_labels(PrepState& pp) {
    for (int k = -3; k < 0; ++k) {
        pp.tok(k) = pp.tok(k + 1);
        pp.toklen(k) = pp.toklen(k + 1);
    }
    pp.tok(0).len = 0;
    pp.toklen(0) = 0;
}

// Where the word that begins at i ends (one past its last character): a
// quoted word at its closing quote or the line end, any other before the
// next separator.
int word_end(const char* line, int n, int i) {
    if (line[i] == '"') {
        const void* q = std::memchr(line + i + 1, '"', static_cast<size_t>(n - i - 1));
        return q ? static_cast<int>(static_cast<const char*>(q) - line) + 1 : n;
    }
    int j = i + 1;
    while (j < n && class_of(line[j]) == WORDCH) ++j;
    return j;
}

}  // namespace

void SCANLINE(Ctx& c) {
    PhaseTimer timer(c, phScaner);
    PrepState& pp = c.pp;
    for (Str<80>& t : pp.tokw) t.len = 0;
    for (int& n : pp.toklenw) n = 0;
    pp.noword = true;

    int w = 0;
    bool first = true;
    bool runHasComma = false;  // the separator run since the last word holds a ','
    const char* line = pp.curline.s;
    const int n = pp.curline.length();
    int i = 0;
    while (i < n) {
        CharClass k = class_of(line[i]);
        if (k == BLANK) {  // blanks run between most words: passed over first
            ++i;
            continue;
        }
        switch (k) {
        case WORDCH: {
            // A new word begins; the first one takes the current index.
            pp.noword = false;
            runHasComma = false;
            if (first) first = false;
            else ++w;
            if (w >= 8) return;  // an eighth operand and the rest are ignored
            int end = word_end(line, n, i);
            put_word(pp, w, line + i, end - i, line[i] == '"');
            i = end;
            continue;
        }
        case COMMENT:
            return;  // the rest is a comment
        case COLON:
            if (w == 0) {
                shift_labels(pp);
                w = -1;
            } else {
                pp.tok(w).append(':');
            }
            break;
        case COMMA:
            // Two commas with no word between them: an empty operand.
            if (runHasComma && ++w >= 8) return;
            runHasComma = true;
            break;
        case BLANK:
            break;
        }
        ++i;
    }
}
