// Conditional sections: IFDEF, IFNDEF, ELSEIF and ENDIF lines, names built in
// angle brackets, base values in braces and the "?" mark.
#include "compiler/preprocessor/cond.h"

#include <cstring>

#include "compiler/preprocessor/baselookup.h"
#include "compiler/preprocessor/reader.h"
#include "compiler/preprocessor/warnings.h"
#include "compiler/run/stats.h"

namespace {

// s begins with w: the first occurrence of w is at position 1.
bool begins(const Text& s, std::string_view w) {
    return s.len >= w.size() && std::memcmp(s.s, w.data(), w.size()) == 0;
}

// A line holds at most 255 characters and so at most 127 bracket pairs; a
// name that brings in brackets of its own could otherwise rebuild them for
// ever ("<@>" standing for "<@>"). No real line comes near this bound.
constexpr int MAXROUNDS = 255;

// Replaces the count characters of s from position p (all within s) by
// neu; the result is cut to 255 characters. neu may be a view into s.
void replace_at(Text& s, int p, int count, std::string_view neu) {
    char kept[Text::CAP];
    const int n = static_cast<int>(neu.size() < sizeof kept ? neu.size() : sizeof kept);
    const char* from = neu.data();
    if (s.overlaps(neu)) {  // kept before the move below changes it
        std::memcpy(kept, neu.data(), static_cast<size_t>(n));
        from = kept;
    }
    const int head = p - 1;
    const int put = n < Text::CAP - head ? n : Text::CAP - head;
    const int rest = s.len - head - count;
    const int tail = rest < Text::CAP - head - put ? rest : Text::CAP - head - put;
    std::memmove(s.s + head + put, s.s + head + count, static_cast<size_t>(tail));
    std::memcpy(s.s + head, from, static_cast<size_t>(put));
    s.len = static_cast<uint8_t>(head + put + tail);
}

// The key of the name in braces: "@ATTR" is the name, '_' and ATTR (object
// and attribute part).
const Str<12>& brace_key(PrepCtx& c, std::string_view inner, std::string_view at) {
    size_t q = inner.find('@');
    if (q == std::string_view::npos) return BASEKEY(c, inner);
    Text name(inner);
    int after = static_cast<int>(q) + 2;
    if (name.at(after) != '_') name.insert("_", after);
    REPFIRST(name, "@", at);
    return BASEKEY(c, name);
}

}  // namespace

bool REPFIRSTF(Text& s, std::string_view old, std::string_view neu) {
    int p = s.pos(old);
    if (p == 0) return false;
    replace_at(s, p, static_cast<int>(old.size()), neu);
    return true;
}

void REPFIRST(Text& s, std::string_view old, std::string_view neu) { REPFIRSTF(s, old, neu); }

void CONDLINE(PrepCtx& c, Text& s, std::string_view at) {
    PhaseTimer timer(c, phAnalyze);
    PrepState& pp = c.pp;
    pp.condline = false;

    // Section keywords; they count only in column 1. (They are looked for
    // when the line holds "IF"; each of them does.)
    if (s.at(1) == 'E' || s.at(1) == 'I') {
        WARN_KEYWORD(c, s);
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

    // Names in angle brackets: the brackets go, "@" inside becomes at. A
    // round works on the first '<' before the comment and the first '>'
    // after it; the bracketed text occurs first where that '<' stands.
    for (int round = 0; round < MAXROUNDS; ++round) {
        int pa = s.pos('<');
        if (pa == 0 || pa >= CMTPOS(s)) break;
        int pb = s.pos('>');
        if (pb <= pa) break;
        std::string_view inner = s.copy(pa + 1, pb - pa - 1);
        if (inner.find('@') == std::string_view::npos) {
            s.del(pb, 1);
            s.del(pa, 1);
            continue;
        }
        Text named(inner);
        REPFIRST(named, "@", at);
        replace_at(s, pa, pb - pa + 1, named);
    }

    // Names in braces: replaced by their value in the parameter base (the
    // rounds as above).
    bool any = false;
    bool ok = true;
    for (int round = 0; ok && round < MAXROUNDS; ++round) {
        int pa = s.pos('{');
        if (pa == 0 || pa >= CMTPOS(s)) break;
        int pb = s.pos('}');
        if (pb <= pa) break;
        if (c.set.source2) PUTLINE(c, cat(";--->", s));
        any = true;
        Str<4> v = LOOKBASE(c, brace_key(c, s.copy(pa + 1, pb - pa - 1), at), 2);
        if (!v.empty()) {
            replace_at(s, pa, pb - pa + 1, v);
        } else {
            ok = false;
            if (pp.condline) pp.condtrue = false;
        }
    }

    // The "?" mark keeps the rest of the line or makes it a comment.
    if (any) {
        int q = s.pos('?');
        if (q > 0 && q < CMTPOS(s)) replace_at(s, q, 1, ok ? " " : ";?");
    }

    // (Every section keyword begins with 'I' or 'E'.)
    if (s.at(1) == 'I' || s.at(1) == 'E') {
        if (begins(s, "IFNDEF")) pp.condtrue = !pp.condtrue;
        if (begins(s, "IFDEF") || begins(s, "IFNDEF") || begins(s, "ELSEIF") || begins(s, "ENDIF")) s.insert(";", 1);
    }
    if (pp.incond && !pp.condtrue && s.at(1) != ';') s.insert("; <false> ", 1);
}
