// Conditional sections: IFDEF, IFNDEF, ELSEIF and ENDIF lines, names built in
// angle brackets, base values in braces and the "?" mark.
#include "compiler/preprocessor/cond.h"

#include "compiler/driver/stats.h"
#include "compiler/preprocessor/baselookup.h"
#include "compiler/preprocessor/reader.h"

namespace {

// s begins with w: the first occurrence of w is at position 1.
bool begins(const Text& s, std::string_view w) { return s.view().substr(0, w.size()) == w; }

// A line holds at most 255 characters and so at most 127 bracket pairs; a
// name that brings in brackets of its own could otherwise rebuild them for
// ever ("<@>" standing for "<@>"). No real line comes near this bound.
constexpr int MAXROUNDS = 255;

}  // namespace

bool REPFIRSTF(Text& s, std::string_view old, std::string_view neu) {
    int p = s.pos(old);
    if (p == 0) return false;
    Text n(neu);  // neu may be a view into s
    s.del(p, static_cast<int>(old.size()));
    s.insert(n, p);
    return true;
}

void REPFIRST(Text& s, std::string_view old, std::string_view neu) { REPFIRSTF(s, old, neu); }

void CONDLINE(Ctx& c, Text& s, std::string_view at) {
    PhaseTimer timer(c, phAnalyze);
    PrepState& pp = c.pp;
    pp.condline = false;

    // Section keywords; they count only in column 1.
    if (s.pos("IF") > 0) {
        if (begins(s, "ENDIF")) {
            pp.incond = false;
            pp.condtrue = true;
        } else if (begins(s, "IFDEF") || begins(s, "IFNDEF")) {
            pp.incond = true;
            pp.condline = true;
            pp.condtrue = true;
        } else if (begins(s, "ELSEIF")) {
            pp.condtrue = !pp.condtrue;
        }
    }

    // Names in angle brackets: the brackets go, "@" inside becomes at.
    for (int round = 0; round < MAXROUNDS; ++round) {
        int pa = s.pos('<');
        int pb = s.pos('>');
        if (pa == 0 || pa >= CMTPOS(s) || pb <= pa) break;
        Text whole(s.copy(pa, pb - pa + 1));
        Text inner(s.copy(pa + 1, pb - pa - 1));
        REPFIRST(inner, "@", at);
        REPFIRST(s, whole, inner);
    }

    // Names in braces: replaced by their value in the parameter base.
    bool any = false;
    bool ok = true;
    for (int round = 0; ok && round < MAXROUNDS; ++round) {
        int pa = s.pos('{');
        int pb = s.pos('}');
        if (pa == 0 || pa >= CMTPOS(s) || pb <= pa) break;
        if (c.set.source2) PUTLINE(c, cat(";--->", s));
        any = true;
        Text whole(s.copy(pa, pb - pa + 1));
        Text inner(s.copy(pa + 1, pb - pa - 1));
        int q = inner.pos('@');
        if (q > 0) {
            // "@ATTR" is the name, '_' and ATTR: object and attribute part.
            if (inner.at(q + 1) != '_') inner.insert("_", q + 1);
            REPFIRST(inner, "@", at);
        }
        Str<4> v = LOOKBASE(c, BASEKEY(c, inner), 2);
        if (!v.empty()) {
            REPFIRST(s, whole, v);
        } else {
            ok = false;
            if (pp.condline) pp.condtrue = false;
        }
    }

    // The "?" mark keeps the rest of the line or makes it a comment.
    if (any) {
        int q = s.pos('?');
        if (q > 0 && q < CMTPOS(s)) REPFIRST(s, "?", ok ? " " : ";?");
    }

    // (Every section keyword begins with 'I' or 'E'.)
    if (s.at(1) == 'I' || s.at(1) == 'E') {
        if (begins(s, "IFNDEF")) pp.condtrue = !pp.condtrue;
        if (begins(s, "IFDEF") || begins(s, "IFNDEF") || begins(s, "ELSEIF") || begins(s, "ENDIF"))
            s.insert(";", 1);
    }
    if (pp.incond && !pp.condtrue && s.at(1) != ';') s.insert("; <false> ", 1);
}
