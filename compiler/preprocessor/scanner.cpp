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

// Upper-casing by table: only a..z change.
constexpr std::array<char, 256> kUpper = [] {
    std::array<char, 256> t{};
    for (int ch = 0; ch < 256; ++ch) t[ch] = upcase(static_cast<char>(ch));
    return t;
}();

// The first blank after i that is not followed by another: blanks are
// passed over eight at a time while eight stand in a row.
int skip_blanks(const char* line, int n, int i) {
    constexpr uint64_t EIGHT_BLANKS = 0x2020202020202020ULL;
    uint64_t eight;
    while (i + 8 <= n && (std::memcpy(&eight, line + i, 8), eight == EIGHT_BLANKS)) i += 8;
    while (i < n && line[i] == ' ') ++i;
    return i;
}

// Word w := the word that begins at line[i]; returns where it ends (one
// past its last character). A quoted word runs to its closing quote or the
// line end and is taken unchanged; any other runs to the next separator and
// is upper-cased. The word keeps its first 80 characters; the count is all.
int take_word(PrepState& pp, int w, const char* line, int n, int i) {
    Str<80>& t = pp.tok(w);
    const int keepEnd = n - i > Str<80>::CAP ? i + Str<80>::CAP : n;
    int j = i;
    if (line[i] == '"') {
        const void* q = std::memchr(line + i + 1, '"', static_cast<size_t>(n - i - 1));
        j = q ? static_cast<int>(static_cast<const char*>(q) - line) + 1 : n;
        std::memcpy(t.s, line + i, static_cast<size_t>((j < keepEnd ? j : keepEnd) - i));
        t.len = static_cast<uint8_t>((j < keepEnd ? j : keepEnd) - i);
    } else {
        const char* p = line + i;
        const char* keep = line + keepEnd;
        char* out = t.s;
        while (p < keep && class_of(*p) == WORDCH) *out++ = kUpper[static_cast<unsigned char>(*p++)];
        j = static_cast<int>(p - line);
        t.len = static_cast<uint8_t>(j - i);
        while (j < n && class_of(line[j]) == WORDCH) ++j;  // counted, not kept
    }
    pp.toklen(w) = j - i;
    return j;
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
    for (;;) {
        i = skip_blanks(line, n, i);  // blanks run between most words
        if (i >= n) return;
        switch (class_of(line[i])) {
        case WORDCH:
            // A new word begins; the first one takes the current index.
            pp.noword = false;
            runHasComma = false;
            if (first) first = false;
            else ++w;
            if (w >= 8) return;  // an eighth operand and the rest are ignored
            i = take_word(pp, w, line, n, i);
            continue;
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
