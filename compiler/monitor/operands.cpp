// Operand analysis: numbers, parameters of the bases and of an EQVIP
// instance, named values, names of data lines, labels and monitor cells,
// each turned into the value text of the monitor line with its type letter
// and kind code; and the line targets of jumps, by label or relative to the
// current line.
#include "compiler/monitor/operands.h"

#include <cstring>

#include "common/number.h"

#include "compiler/lang/errors.h"
#include "compiler/lang/format.h"
#include "compiler/monitor/names.h"
#include "compiler/preprocessor/baselookup.h"

namespace {

constexpr int MAXOPERAND = 32032;  // the largest number an operand may be

// Kind codes ORed into OP4, four bits per operand.
constexpr uint16_t KIND_NAME = 1;  // data-line name or label
constexpr uint16_t KIND_M = 2;
constexpr uint16_t KIND_G = 3;

void fault(MonCtx& c, int err) { SETERR(c, c.mon.curst, err); }

void letter(MonCtx& c, char t) { CURLINE(c).TYPES.append(t); }

void kind(MonCtx& c, int k, uint16_t code) {
    ZNTM& l = CURLINE(c);
    l.OP4 = static_cast<uint16_t>(l.OP4 | code << (4 * (k - 1)));
}

bool begins(std::string_view s, std::string_view w) { return s.substr(0, w.size()) == w; }

// Data-table names are kept to 8 characters; a longer name in an operand
// means the entry it was stored as.
std::string_view data_key(std::string_view x) { return x.substr(0, 8); }

// A value found in a base: nothing found, or a value that marks a parameter
// never set, is a fault of the statement.
void check_base_value(MonCtx& c, const Text& t) {
    if (t.empty()) fault(c, ERR_NOT_IN_BASE);
    else if (t == "0000" || t == "9999") fault(c, ERR_VALUE_NEVER_GIVEN);
}

// The number of a parameter's value; a value that is not a number would
// otherwise compile as 0 without a word.
void base_number(MonCtx& c, const Text& t, int16_t& number) {
    if (!to_number(t, number) && !t.empty()) fault(c, ERR_NOT_A_NUMBER);
}

// The result text of an operand value. A number below -9999 keeps all six
// characters: cut to the five of NUM5 it would read back as another number.
[[gnu::noinline]] ValueText RESULT_OTHER(int16_t v) {
    if (v < -9999) return ValueText(DEC(v));
    return ValueText(NUM5(v));
}

// 0..999, nearly every value, is NUM5's blank and three digits, taken from
// its table in place.
ValueText result_text(int16_t v) {
    if (v >= 0 && v <= 999) return TABLE_TEXT<ValueText::CAP>(v, 0, 4);
    return RESULT_OTHER(v);
}

// OPTYPE for an operand that is not a number: a parameter or named value, a
// data line, a label, a monitor cell. Kept out of line, so that a number,
// the most common operand, needs none of its work space.
[[gnu::noinline]] ValueText NAMED_OPERAND(MonCtx& c, std::string_view s, int k, int sel) {
    // Names are looked up without a comment that follows them.
    Text t(s.substr(0, s.find(';')));
    int16_t number = 0;
    if (FINDPAR(c, t, number, sel)) {
        letter(c, 'n');
    } else if (OPNNUM(c, t, k, number) || LABNUM(c, t, k, number) || CELLREF(c, t, k, number)) {
        // each applied step gave its own letter and kind code
    } else {
        fault(c, ERR_OPERAND1_UNKNOWN - 1 + k);  // 43, 44, 45
        return {};
    }
    return result_text(number);
}

}  // namespace

const ZEQVIP& INSTANCE(MonCtx& c) {
    int k = c.job.instance;
    return c.job.eqvip.ZE[(k >= 1 && k <= MAXU) ? k : 0];
}

Str<4> FINDBASE(MonCtx& c, std::string_view key, int sel) {
    // The scan gives a value as it stands; the operand takes it in the form
    // the halving search gives, so " 000" is unset whichever search ran.
    return c.set.SORT ? LOOKBASE(c, key, sel) : ZEROLEAD(SCANBASE(c, key, sel));
}

ValueText OPTYPE(MonCtx& c, std::string_view s, int k, int sel) {
    // A number: the whole operand, 0..32032.
    if (!s.empty() && s[0] >= '0' && s[0] <= '9') {
        int v = DIGITS_VALUE(s);
        if (v < 0 || v > MAXOPERAND) {
            fault(c, ERR_NOT_A_NUMBER);
            return {};
        }
        letter(c, 'n');
        return result_text(static_cast<int16_t>(v));
    }
    return NAMED_OPERAND(c, s, k, sel);
}

bool FINDPAR(MonCtx& c, Text& t, int16_t& number, int sel) {
    if (t.at(1) == '&') {
        t = FINDBASE(c, BASEKEY(c, t.from(2)), sel);
        check_base_value(c, t);
        base_number(c, t, number);
        return true;
    }
    if (t.at(1) == '@' && c.job.instanceMode) {
        const ZEQVIP& e = INSTANCE(c);
        if (c.mon.subst && t == "@") t = DEC(e.PS);
        else if (c.mon.subst && t == "@@") t = DEC(e.PS2);
        else t = FINDBASE(c, INSTKEY(c, t.from(2)), sel);
        check_base_value(c, t);
        base_number(c, t, number);
        return true;
    }
    const VDAT& d = c.mon.data;
    int i = FINDNAME(c.mon.dataNames, d, d.N, data_key(t));
    if (i == 0) return false;
    t = d.DT[i].STRKS;
    number = d.DT[i].WW;
    return true;
}

bool OPNNUM(MonCtx& c, std::string_view t, int k, int16_t& number) {
    const VMET& o = c.mon.opnames;
    int i = FINDNAME(c.mon.opnameNames, o, o.N, t);
    if (i == 0) return false;
    letter(c, 'v');
    kind(c, k, KIND_NAME);
    number = o.MT[i].STRKI;
    return true;
}

bool LABNUM(MonCtx& c, std::string_view t, int k, int16_t& number) {
    const VMET& l = c.mon.labels;
    int i = FINDNAME(c.mon.labelNames, l, l.N, t);
    if (i == 0) return false;
    kind(c, k, KIND_NAME);
    letter(c, 'l');
    number = l.MT[i].STRKI;
    return true;
}

bool CELLREF(MonCtx& c, std::string_view t, int k, int16_t& number) {
    number = 0;
    char cell = begins(t, "M[") ? 'm' : begins(t, "G[") ? 'g' : 0;
    if (cell == 0) {
        // A closing bracket before any blank, without a cell before it.
        size_t p = 0;
        while (p < t.size() && t[p] != ']' && t[p] != ' ') ++p;
        if (p < t.size() && t[p] == ']') {
            fault(c, ERR_BRACKET_OUTSIDE_CELL);
            return true;
        }
        return false;
    }

    letter(c, cell);
    std::string_view x = t.substr(2);
    if (x.empty() || x.back() != ']') {
        fault(c, ERR_CELL_NOT_CLOSED);
        return true;
    }
    x.remove_suffix(1);
    kind(c, k, cell == 'm' ? KIND_M : KIND_G);
    if (to_number(x, number)) return true;
    if (!to_number(IDXPAR(c, x, 2), number)) fault(c, ERR_BAD_CELL_INDEX);
    return true;
}

Text IDXPAR(MonCtx& c, std::string_view x, int sel) {
    Text t;
    if (begins(x, "&")) {
        t = FINDBASE(c, BASEKEY(c, x.substr(1)), sel);
        check_base_value(c, t);
        return t;
    }
    if (begins(x, "@") && c.job.instanceMode) {
        if (c.mon.subst && x == "@") return Text(DEC(INSTANCE(c).PS));
        t = FINDBASE(c, INSTKEY(c, x.substr(1)), sel);
        check_base_value(c, t);
        return t;
    }
    return Text(DATVAL(c, x));
}

Str<5> DATVAL(MonCtx& c, std::string_view x) {
    const VDAT& d = c.mon.data;
    if (int i = FINDNAME(c.mon.dataNames, d, d.N, data_key(x)); i != 0) return d.DT[i].STRKS;
    fault(c, ERR_BAD_CELL_INDEX);
    return {};
}

Str<4> LABREF(MonCtx& c, std::string_view s) {
    if (begins(s, "*")) {
        // *+1, *-2, *12, *00: at least two characters after the star, and
        // a line of the program.
        int16_t d = 0;
        if (s.size() >= 3 && to_number(s.substr(1), d)) {
            int line = c.mnt.N + d;
            if (line >= 1 && line <= c.mon.lines) return NUM4(static_cast<int16_t>(line));
        }
    } else {
        const VMET& l = c.mon.labels;
        if (int i = FINDNAME(c.mon.labelNames, l, l.N, s); i != 0) return NUM4(l.MT[i].STRKI);
    }
    fault(c, ERR_NO_SUCH_LABEL);
    return Str<4>("000");
}
