/*
 * Cuts words out of a line by moving a 1-based position, which the reading calls hand back to the
 * caller on the character that stopped them.
 */
#include "compiler/driver/words.h"

// Without the unsigned cast, letters above code 127 could turn negative and count as blanks.
static bool visible(char c) { return static_cast<unsigned char>(c) >= 33; }

// Positions before the first character are read as position 1.
int SKIP_BLANKS(std::string_view s, int p) {
    if (p < 1) p = 1;
    int n = static_cast<int>(s.size());
    while (p <= n && !visible(s[p - 1])) ++p;
    return p;
}

void READ_WORD(std::string_view s, char d, Text& w, int& p) {
    w = "";
    if (p < 1) p = 1;
    int n = static_cast<int>(s.size());
    while (p <= n && visible(s[p - 1]) && s[p - 1] != d) {
        w.append(upcase(s[p - 1]));
        ++p;
    }
}

void FIRST_WORD(std::string_view s, Text& w, int& c) {
    // On a blank line c stays 0 and w keeps its old value, so test c first.
    c = 0;
    int p = SKIP_BLANKS(s, 1);
    if (p <= static_cast<int>(s.size())) {
        READ_WORD(s, ' ', w, p);
        c = 1;
    }
}

void READ_UNTIL(std::string_view s, char d, Text& w, int& p) {
    w = "";
    if (p < 1) p = 1;
    int n = static_cast<int>(s.size());
    while (p <= n && s[p - 1] != d) {
        // Unlike READ_WORD, this keeps blanks and letter case.
        w.append(s[p - 1]);
        ++p;
    }
}
