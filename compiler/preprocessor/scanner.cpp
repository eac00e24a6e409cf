// Statement line scanner: splits curline into labels, the command word and
// up to seven operand words.
#include "compiler/preprocessor/scanner.h"

#include "compiler/driver/stats.h"

namespace {

// Outside a quoted word: , ( ) : ; blank and the codes 0..10 separate words.
bool is_separator(unsigned char ch) {
    return ch <= 10 || ch == ' ' || ch == ',' || ch == '(' || ch == ')' || ch == ':' || ch == ';';
}

}  // namespace

void SCANLINE(Ctx& c) {
    PhaseTimer timer(c, phScaner);
    PrepState& pp = c.pp;
    for (int w = -3; w <= 8; ++w) {
        pp.tok(w) = "";
        pp.toklen(w) = 0;
    }
    int w = 0;
    bool inword = false, inquote = false, first = true;
    bool runHasComma = false;  // the separator run since the last word holds a ','
    pp.noword = true;

    const Text& line = pp.curline;
    for (int i = 1; i <= line.length(); ++i) {
        char ch = line.at(i);
        unsigned char u = static_cast<unsigned char>(ch);
        if (inquote) {
            pp.tok(w).append(ch);
            ++pp.toklen(w);
            if (ch == '"') inword = inquote = false;
            continue;
        }
        if (ch == ';') break;  // the rest is a comment
        if (is_separator(u)) {
            if (ch == ':' && w == 0) {
                // The words before it are labels; a fourth one is lost.
                for (int k = -3; k < 0; ++k) {
                    pp.tok(k) = pp.tok(k + 1);
                    pp.toklen(k) = pp.toklen(k + 1);
                }
                pp.tok(0) = "";
                pp.toklen(0) = 0;
                w = -1;
            } else if (ch == ':') {
                pp.tok(w).append(':');
            } else if (ch == ',' && !inword && runHasComma) {
                // Two commas with no word between them: an empty operand.
                if (++w >= 8) break;
            }
            if (ch == ',') runHasComma = true;
            inword = false;
            continue;
        }
        if (inword) {
            pp.tok(w).append(upcase(ch));
            ++pp.toklen(w);
            continue;
        }
        // A new word begins; the first one takes the current index.
        inword = true;
        runHasComma = false;
        pp.noword = false;
        if (first) first = false;
        else ++w;
        if (w >= 8) break;  // an eighth operand and the rest are ignored
        pp.tok(w) = "";
        pp.tok(w).append(upcase(ch));
        pp.toklen(w) = 1;
        if (ch == '"') inquote = true;
    }
}
