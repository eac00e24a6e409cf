// Statement line scanner: splits curline into labels, the command word and
// up to seven operand words.
#include "compiler/lang/scanner.h"

#include <array>
#include <cstring>

#include "common/str.h"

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

// A character of a word as the word keeps it (upper-cased: only a..z
// change), or 0 for one that ends the word: one table for both tests. (No
// word character upper-cases to 0: code 0 separates.)
constexpr std::array<char, 256> kWordChar = [] {
    std::array<char, 256> t{};
    for (int ch = 0; ch < 256; ++ch) t[ch] = kClass[ch] == WORDCH ? upcase(static_cast<char>(ch)) : '\0';
    return t;
}();
char word_char(char ch) { return kWordChar[static_cast<unsigned char>(ch)]; }

// The first character from p on that is not a blank: blanks are passed
// over eight at a time while eight stand in a row.
const char* skip_blanks(const char* p, const char* end) {
    // Most often none stands here: a scan starts at its first word, and many
    // words end at the line's end or at a separator other than a blank.
    if (p == end || *p != ' ') return p;
    constexpr uint64_t EIGHT_BLANKS = 0x2020202020202020ULL;
    uint64_t eight;
    while (end - p >= 8 && (std::memcpy(&eight, p, 8), eight == EIGHT_BLANKS)) p += 8;
    while (p < end && *p == ' ') ++p;
    return p;
}

// Word t := the word that begins at p, count := its length; returns where it
// ends. A quoted word runs to its closing quote or the line end and is taken
// unchanged; any other runs to the next separator and is upper-cased. The
// word keeps its first 80 characters; the count is all of them.
const char* take_word(Str<80>& t, int& count, const char* p, const char* end) {
    const char* keep = end - p > Str<80>::CAP ? p + Str<80>::CAP : end;
    const char* q = p;
    if (*p == '"') {
        const void* close = std::memchr(p + 1, '"', static_cast<size_t>(end - p - 1));
        q = close ? static_cast<const char*>(close) + 1 : end;
        const char* kept = q < keep ? q : keep;
        std::memcpy(t.s, p, static_cast<size_t>(kept - p));
        t.len = static_cast<uint8_t>(kept - p);
    } else {
        const size_t room = static_cast<size_t>(keep - p);
        size_t n = 0;
        for (char u; n < room && (u = word_char(p[n])) != '\0'; ++n) t.s[n] = u;
        t.len = static_cast<uint8_t>(n);
        q = p + n;
        if (q == keep)
            while (q < end && word_char(*q) != '\0') ++q;  // counted, not kept
    }
    count = static_cast<int>(q - p);
    return q;
}

// A ':' before the command word: the words so far are labels, the last
// written in word -1; a fourth one is lost.
void shift_labels(Words& pp) {
    for (int k = -3; k < 0; ++k) {
        pp.tok(k) = pp.tok(k + 1);
        pp.toklen(k) = pp.toklen(k + 1);
    }
    pp.tok(0).len = 0;
    pp.toklen(0) = 0;
}

}  // namespace

void SCANLINE(Words& pp, std::string_view line) {
    for (Str<80>& t : pp.tokw) t.len = 0;
    for (int& n : pp.toklenw) n = 0;
    pp.noword = true;

    int w = 0;
    bool first = true;
    bool runHasComma = false;  // the separator run since the last word holds a ','
    const char* p = line.data();
    const char* const end = p + line.size();
    for (;;) {
        p = skip_blanks(p, end);  // blanks run between most words
        if (p == end) return;
        switch (class_of(*p)) {
        case WORDCH:
            // A new word begins; the first one takes the current index.
            pp.noword = false;
            runHasComma = false;
            if (first) first = false;
            else ++w;
            if (w >= 8) return;  // an eighth operand and the rest are ignored
            p = take_word(pp.tok(w), pp.toklen(w), p, end);
            continue;
        case COMMENT: return;  // the rest is a comment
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
        case BLANK: break;
        }
        ++p;
    }
}
