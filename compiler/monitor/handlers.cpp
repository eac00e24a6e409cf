// Monitor-program line handlers: one per operand shape of the commands.
// Values go through OPTYPE, line targets through LABREF; the replacement
// codes (RP as MOV, CNTCLA as CNTCLR, the conditional jumps as JB with the
// condition in the operands), the quoted texts of the WRITE group, the
// SETPROC name pair and the file names of the file commands are made here.
#include "compiler/monitor/handlers.h"

#include <cstddef>
#include <cstring>

#include "compiler/lang/errors.h"
#include "compiler/lang/format.h"
#include "compiler/monitor/lines.h"
#include "compiler/monitor/operands.h"
#include "compiler/run/stats.h"

namespace {

constexpr uint8_t MOV = 0x59, CNTCLR = 0x5a, JB = 0x6c;

// Everything a handler works on: the statement, its command code and the
// line being filled.
struct Job {
    MonCtx& c;
    const ZUSR& s;
    uint8_t code;
    ZNTM& l;
    explicit Job(MonCtx& ctx) : c(ctx), s(CURSTMT(ctx)), code(CURCMD(ctx).code), l(CURLINE(ctx)) {}

    std::string_view op(int n) const { return n == 1 ? s.OP1.view() : n == 2 ? s.OP2.view() : s.OP3.view(); }
    // Operand n analysed as operand number n with selector sel.
    ValueText V(int n, int sel) { return OPTYPE(c, op(n), n, sel); }
    // Operand n as a line.
    Str<4> L(int n) { return LABREF(c, op(n)); }
    void cmd(uint8_t code_) { l.CMD = static_cast<char>(code_); }
};

// A value text into a field of the line: its length and its 7 characters
// in one copy of 8 bytes (the characters past its length are never read).
template <int N>
void put(Str<N>& field, const ValueText& value) {
    static_assert(N >= ValueText::CAP, "a field that holds every value text");
    static_assert(offsetof(Str<N>, s) == offsetof(ValueText, s), "the length, then the characters");
    std::memcpy(static_cast<void*>(&field), &value, sizeof value);
}

bool one_of(uint8_t code, std::initializer_list<uint8_t> codes) {
    for (uint8_t k : codes)
        if (k == code) return true;
    return false;
}

// The counter commands take their first operand as a base entry's digit.
bool counter(uint8_t code) { return one_of(code, {0x53, 0x55, 0x5a}); }

// Every "@" of t becomes the instance's title, left to right; the title's
// own "@" are not replaced again.
void put_title(Text& t, std::string_view title) {
    for (int i = 1; i <= t.length(); ++i) {
        if (t.at(i) != '@') continue;
        t.del(i, 1);
        t.insert(title, i);
        i += static_cast<int>(title.size()) - 1;
    }
}

// One of the two SETPROC names over its 8 characters of OP2; false (error
// 20) when it is longer.
bool put_name(Job& j, std::string_view name, int from) {
    if (name.size() > 8) {
        SETERR(j.c, j.c.mon.curst, ERR_SETPROC_NAME_TOO_LONG);
        j.l.OP3 = "";
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) j.l.OP2.set(from + static_cast<int>(i), name[i]);
    return true;
}

// The directory M<d> of a mechanism number: its last two characters, or
// "0" and the number when it has fewer.
Str<2> mechanism_dir(const Str<8>& number) {
    if (number.length() < 2) return Str<2>(cat("0", number));
    return Str<2>(number.from(number.length() - 1));
}

}  // namespace

void GENNONE(MonCtx& c) {
    Job j(c);
    j.cmd(j.code);
    j.l.OP1 = "000";
    j.l.OP2 = one_of(j.code, {0x78, 0x7a}) ? "001" : "000";  // IBOFFA, ICOFFA
    j.l.OP3 = "000";
}

void GENVAL1(MonCtx& c) {
    Job j(c);
    j.cmd(j.code);
    put(j.l.OP1, j.V(1, one_of(j.code, {0x67, 0x69, 0xf8}) ? 1 : 2));  // RPP, RPD, DR: the digit
    j.l.OP2 = "000";
    j.l.OP3 = "000";
}

void GENVALLAB(MonCtx& c) {
    Job j(c);
    j.cmd(j.code);
    put(j.l.OP1, j.V(1, 2));
    j.l.OP2 = j.L(2);
    j.l.OP3 = "";
}

void GENVAL2(MonCtx& c) {
    Job j(c);
    if (j.code == 0xee) {  // RP: a MOV of two base digits
        j.cmd(MOV);
        put(j.l.OP1, j.V(1, 1));
        put(j.l.OP2, j.V(2, 1));
        j.l.OP3 = "";
        return;
    }
    c.mon.subst = c.job.instanceMode;
    j.cmd(j.code);
    put(j.l.OP1, j.V(1, counter(j.code) ? 1 : 2));
    put(j.l.OP2, j.V(2, 2));
    j.l.OP3 = "";
    c.mon.subst = false;
}

void GENCNTCLA(MonCtx& c) {
    Job j(c);
    j.cmd(CNTCLR);
    j.l.OP1 = " 000";
    j.l.OP2 = "";
    j.l.OP3 = "";
    j.l.OP4 = 0;
}

void GENVAL3(MonCtx& c) {
    Job j(c);
    j.cmd(j.code);
    put(j.l.OP1, j.V(1, one_of(j.code, {0x3e, 0x50}) ? 1 : 2));  // SETDAT, SETMENU
    put(j.l.OP2, j.V(2, j.code == 0x26 ? 1 : 2));                // GETPK
    put(j.l.OP3, j.V(3, 2));
    // CHKTM0, CHKTM1: only the first operand's kind code is kept.
    if (one_of(j.code, {0x58, 0x65})) j.l.OP4 &= 3;
}

void GENCHK(MonCtx& c) {
    Job j(c);
    j.cmd(j.code);
    put(j.l.OP1, j.V(1, 1));
    put(j.l.OP2, j.V(2, 2));
    j.l.OP3 = j.L(3);
    j.l.TYPES.append('l');
}

void GENDEF(MonCtx& c) {
    Job j(c);
    j.cmd(j.code);
    put(j.l.OP1, j.V(1, 2));
    j.l.OP2 = CURCMD(c).cls == '0' ? "000" : "999";  // DEFON, DEFOFF
    j.l.OP3 = "";
}

void GENJMP(MonCtx& c) {
    Job j(c);
    j.cmd(j.code);
    j.l.OP1 = j.L(1);
    j.l.OP2 = "";
    j.l.OP3 = "";
}

void GENJCC(MonCtx& c) {
    // Negation and relation of each conditional jump.
    struct Cond {
        uint8_t code;
        const char* neg;
        const char* rel;
    };
    static constexpr Cond conds[] = {
        {0x4e, "000", "000"},  // JE
        {0x6c, "000", "001"},  // JB
        {0x4c, "000", "002"},  // JA
        {0xfb, "001", "000"},  // JNE
        {0xfc, "001", "001"},  // JNB
        {0xfa, "001", "002"},  // JNA
    };
    Job j(c);
    j.cmd(JB);
    j.l.OP1 = j.L(1);
    j.l.OP2 = "";
    j.l.OP3 = "";
    for (const Cond& k : conds) {
        if (k.code == j.code) {
            j.l.OP2 = k.neg;
            j.l.OP3 = k.rel;
        }
    }
}

void GENLOAD(MonCtx& c) {
    Job j(c);
    c.mon.subst = c.job.instanceMode;
    j.cmd(j.code);
    put(j.l.OP1, j.V(1, 2));
    j.l.OP2 = j.L(2);
    j.l.TYPES.append('l');
    put(j.l.OP3, j.V(3, 2));
    c.mon.subst = false;
}

void GENWRITE(MonCtx& c) {
    Job j(c);
    MonState& m = c.mon;
    m.subst = c.job.instanceMode;
    j.cmd(j.code);
    put(j.l.OP1, j.V(1, 2));
    put(j.l.OP2, j.V(2, 2));
    if (j.s.OP3.at(1) == '"') {
        // A text written in the statement, kept in the next write string.
        Text t(j.s.OP3);
        if (m.subst) put_title(t, INSTANCE(c).NM);
        j.l.OP3 = t;
        if (m.NWSTR > MAXWRITECH) {
            SETERR(c, m.curst, ERR_TOO_MANY_WRITE_TEXTS);
        } else {
            // The characters inside the quotes; the last one is the closing
            // quote or the end mark.
            j.l.NW = m.NWSTR;
            std::string_view inner = t.length() >= 3 ? t.copy(2, t.length() - 2) : std::string_view();
            Str<56>& w = m.WSTR[m.NWSTR];
            for (size_t i = 0; i < inner.size() && i < 56; ++i) w.set(static_cast<int>(i) + 1, inner[i]);
            ++m.NWSTR;
        }
    } else {
        // Another line, whose write string the converter takes.
        j.l.OP3 = j.L(3);
        j.l.NW = 0;
    }
    m.subst = false;
}

void GENSETPROC(MonCtx& c) {
    Job j(c);
    j.cmd(j.code);
    put(j.l.OP1, j.V(1, 2));
    j.l.OP2 = "                ";

    // op2 is "first*SECOND": the first name as written, the second up to a
    // blank and upper-cased.
    std::string_view op = j.op(2);
    size_t p = 0;
    while (p < op.size() && op[p] == ' ') ++p;
    size_t star = op.find('*', p);
    if (star == std::string_view::npos) star = op.size();
    if (!put_name(j, op.substr(p, star - p), 1)) return;

    p = star + 1 < op.size() ? star + 1 : op.size();
    while (p < op.size() && op[p] == ' ') ++p;
    size_t end = p;
    while (end < op.size() && op[end] != ' ') ++end;
    if (!put_name(j, upcased(op.substr(p, end - p)), 9)) return;
    j.l.OP3 = "";
}

void GENFILE(MonCtx& c) {
    Job j(c);
    j.cmd(j.code);
    j.l.OP1 = STRIP_EXT(j.op(1));
    j.l.OP2 = "";
    j.l.OP3 = "";
    CHECK_FOUND(c, cat(c.job.outputDir, "\\", j.l.OP1, ".cm*"));
}

void GENSTART(MonCtx& c) {
    Job j(c);
    j.cmd(j.code);
    put(j.l.OP1, j.V(1, 2));
    j.l.OP2 = STRIP_EXT(j.op(2));
    j.l.OP3 = "";
    CHECK_FOUND(c, cat(c.set.outputBase, "\\M", mechanism_dir(j.l.OP1), "\\", j.l.OP2, ".cm*"));
}

void GENCALLM(MonCtx& c) {
    Job j(c);
    j.cmd(j.code);
    j.l.OP1 = STRIP_EXT(j.op(1));
    j.l.OP2 = "";
    j.l.OP3 = "";
    CHECK_FOUND(c, cat(STRIP_SLASH(c.set.outputBase), "\\", "mex", "\\", j.l.OP1, ".cm*"));
}

MntProc HANDLER_OF(uint8_t code) {
    // clang-format off
    switch (code) {
    case 0x00: case 0x21: case 0x37: case 0x4a: case 0x5e: case 0x62:
    case 0x63: case 0x64: case 0x70: case 0x78: case 0x7a:
        return GENNONE;
    case 0x0d: case 0x19: case 0x1a: case 0x2f: case 0x45: case 0x52: case 0x66: case 0x67:
    case 0x69: case 0x6d: case 0x6e: case 0x72: case 0x73: case 0x75: case 0x76: case 0xf8:
        return GENVAL1;
    case 0x40: case 0x47: case 0x54: case 0x56:
        return GENVALLAB;
    case 0x28: case 0x29: case 0x2a: case 0x31: case 0x32: case 0x34: case 0x35: case 0x4d:
    case 0x59: case 0x5c: case 0x5d: case 0x61: case 0x6b: case 0x74: case 0x79: case 0x7b:
    case 0x53: case 0x55: case 0x5a: case 0xee:
        return GENVAL2;
    case 0xfd:
        return GENCNTCLA;
    case 0x0a: case 0x0b: case 0x0c: case 0x0e: case 0x14: case 0x15: case 0x16: case 0x17:
    case 0x18: case 0x1b: case 0x51: case 0x58: case 0x5b: case 0x65: case 0x7d:
    case 0x3e: case 0x50: case 0x26:
        return GENVAL3;
    case 0x3c: case 0x3f:
        return GENCHK;
    case 0x44:
        return GENDEF;
    case 0x43: case 0x68: case 0x6a:
        return GENJMP;
    case 0x4c: case 0x4e: case 0x6c: case 0xfa: case 0xfb: case 0xfc:
        return GENJCC;
    case 0x2b: case 0x48: case 0x4b: case 0xef:
        return GENLOAD;
    case 0x11: case 0x12: case 0x77: case 0xed:
        return GENWRITE;
    case 0x46:
        return GENSETPROC;
    case 0x23: case 0x3a: case 0x3d: case 0x6f: case 0x71: case 0x7e:
        return GENFILE;
    case 0x30:
        return GENSTART;
    case 0x4f:
        return GENCALLM;
    case 0xf9: case 0x01: case 0xfe:  // EQU, VAR, EQVIP
        return NOLINE;
    default:
        return NOACTION;
    }
    // clang-format on
}
