// EQVIP statements: the entry of the EQVIP table that each one fills, and
// the check that its prototype source exists in the TYPMEX directory, which
// is made once per prototype and run.
#include "compiler/lang/errors.h"
#include "compiler/lang/format.h"
#include "compiler/parser/parser.h"
#include "compiler/run/stats.h"

namespace {

// Instance numbers run from 1 to 21.
constexpr long MINPS = 1;
constexpr long MAXPS = 21;

// An optionally signed decimal integer, nothing else. Digits after the
// value has passed a million only keep it out of range, so no length of
// digits can overflow.
bool decimal(std::string_view s, long& v) {
    size_t p = 0;
    bool neg = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) neg = s[p++] == '-';
    if (p == s.size()) return false;
    long r = 0;
    for (; p < s.size(); ++p) {
        if (s[p] < '0' || s[p] > '9') return false;
        if (r < 1000000) r = r * 10 + (s[p] - '0');
    }
    v = neg ? -r : r;
    return true;
}

// Number word k of the statement in slot i: error 14 unless it is an
// integer in 1..21.
void instance_number(ParseCtx& c, int i, int k, uint8_t& out) {
    long v = 0;
    if (!decimal(c.pp.tok(k), v) || v < MINPS || v > MAXPS) {
        SETERR(c, i, ERR_BAD_CELL_INDEX);
        return;
    }
    out = static_cast<uint8_t>(v);
}

// Looks for the prototype's source in the TYPMEX directory (a missing one
// goes into the not-found list) and marks the entry being filled, whose old
// command files the compile sequence removes once the statements are read.
bool prototype_present(ParseCtx& c, std::string_view name) {
    JobState& j = c.job;
    const int k = j.eqvip.N;
    const bool marked = j.staleCount > 0 && j.stale[j.staleCount - 1] == k;
    if (k >= 1 && k <= MAXU && !marked && j.staleCount <= MAXU) j.stale[j.staleCount++] = static_cast<int16_t>(k);
    return CHECK_FOUND(c, cat(STRIP_SLASH(c.set.sourceBase), "\\", "TYPMEX", "\\", name, ".usm"));
}

}  // namespace

// EQVIP prototype, instance, number, "title"[, second number]. Every field
// is tried; each failing one records its own error.
void EQVIPSTMT(ParseCtx& c, int i) {
    JobState& j = c.job;
    PrepState& pp = c.pp;
    ZEQVIP spare;
    ZEQVIP& e = (j.eqvip.N >= 1 && j.eqvip.N <= MAXU) ? j.eqvip.ZE[j.eqvip.N] : spare;
    // Nothing of an entry filled for an earlier file may stay.
    e = ZEQVIP{};

    if (pp.tok(1).empty()) SETERR(c, i, ERR_NO_PROTOTYPE_NAME);
    else e.FN = pp.tok(1);
    if (pp.tok(2).empty()) SETERR(c, i, ERR_EQVIP_INCOMPLETE);
    else e.IMF = pp.tok(2);

    if (!PROTOKNOWN(c, e.FN) && !prototype_present(c, e.FN)) SETERR(c, i, ERR_NO_PROTOTYPE_FILE);

    if (pp.tok(3).empty()) SETERR(c, i, ERR_EQVIP_INCOMPLETE);
    else instance_number(c, i, 3, e.PS);

    // The title: the text between its quotes, by the scanned count.
    int n = pp.toklen(4);
    const Str<80>& title = pp.tok(4);
    if (title.empty()) SETERR(c, i, ERR_EQVIP_INCOMPLETE);
    else if (n < 2 || n > Str<80>::CAP || title.at(1) != '"' || title.at(n) != '"') SETERR(c, i, ERR_TITLE_NOT_QUOTED);
    else e.NM = title.copy(2, n - 2);

    if (pp.tok(5).empty()) e.PS2 = 0;
    else instance_number(c, i, 5, e.PS2);

    if (j.eqvip.N <= MAXU) ++j.eqvip.N;
}

bool PROTOKNOWN(ParseCtx& c, std::string_view name) {
    TFL& t = c.job.protoKnown;
    for (int k = 1; k <= t.N && k <= MXZFL; ++k)
        if (t.FL[k].view() == name) return true;
    if (t.N >= MXZFL) return false;
    if (!prototype_present(c, name)) return false;
    t.FL[++t.N] = name;
    return true;
}
