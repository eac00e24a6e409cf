// Operand checks by pattern: value ranges of numbers, cells and data-line
// names, and the operand kinds each pattern accepts. The order of the checks
// of a pattern decides which error a statement keeps (the first one).
#include "compiler/convert/checkops.h"

#include "compiler/lang/errors.h"

namespace {

// Largest index of a monitor cell M[x] and G[x].
constexpr int MAXCELL_M = 250;
constexpr int MAXCELL_G = 250;
// Largest data-line number.
constexpr int MAXLINE_V = MAXCMD;

// The line's operands as the checks see them: kind letters (a blank beyond
// the letters given), their count and the values of the command.
struct Ops {
    char T[4];
    int TL;
    int V[4];
    uint8_t C;
};

Ops OPERANDS(ConvCtx& c) {
    const ZNTM& l = CNVLINE(c);
    const COMN& m = CNVCMD(c);
    Ops o{};
    o.TL = l.TYPES.length();
    for (int k = 1; k <= 3; ++k) o.T[k] = k <= o.TL ? l.TYPES.at(k) : ' ';
    o.V[1] = m.OP1;
    o.V[2] = m.OP2;
    o.V[3] = m.OP3;
    o.C = static_cast<uint8_t>(m.C);
    return o;
}

// The range of a data-line name or a cell; any other kind is in range.
bool IN_RANGE(char t, int v) {
    switch (t) {
    case 'v': return v >= 1 && v <= MAXLINE_V;
    case 'm': return v >= 1 && v <= MAXCELL_M;
    case 'g': return v >= 1 && v <= MAXCELL_G;
    default: return true;
    }
}

bool IS_CELL(char t) { return t == 'm' || t == 'g'; }
bool IS_VALUE(char t) { return t == 'v' || t == 'm' || t == 'g'; }
bool NUM_OR_M(char t) { return t == 'n' || t == 'm'; }

// Operand k out of range: its kind's range, and lo..hi for a number.
bool OUT(const Ops& o, int k, int lo, int hi) {
    if (o.T[k] == 'n') return o.V[k] < lo || o.V[k] > hi;
    return !IN_RANGE(o.T[k], o.V[k]);
}

// A cell operand k outside its range.
bool BAD_CELL(const Ops& o, int k) { return IS_CELL(o.T[k]) && !IN_RANGE(o.T[k], o.V[k]); }
// A data-line name or cell operand k outside its range.
bool BAD_VALUE(const Ops& o, int k) { return IS_VALUE(o.T[k]) && !IN_RANGE(o.T[k], o.V[k]); }

bool MIXED(const Ops& o) { return (o.T[1] == 'n' && o.T[2] == 'm') || (o.T[1] == 'm' && o.T[2] == 'n'); }

// The code of line j of the program; a line outside it has none.
int LINE_CODE(ConvCtx& c, int j) {
    if (j < 1 || j > c.mnt.N || j > MAXCMD) return -1;
    return static_cast<uint8_t>(c.mnt.TR[j].CMD);
}

// A pattern as one number, its length and its characters: the patterns are
// told apart by one switch instead of a comparison with each in turn. "uu"
// and "uu " stay different.
constexpr uint32_t PAT(std::string_view p) {
    uint32_t k = static_cast<uint32_t>(p.size());
    for (size_t i = 0; i < p.size() && i < 3; ++i)
        k |= static_cast<uint32_t>(static_cast<uint8_t>(p[i])) << (8 * (i + 1));
    return k;
}

}  // namespace

void CHECKOPS(ConvCtx& c, const Str<3>& pattern) {
    if (pattern.empty()) return;  // the commands without operand checks (DW, MAIN, PAUSE ...)
    const Ops o = OPERANDS(c);
    const char* T = o.T;
    const int* V = o.V;
    auto rec = [&](int e) { SETERR(c, CNVLINE(c).STRK, e); };
    switch (PAT(pattern.view())) {
    case PAT("uus"): {
        // DS carries no operand numbers of its own.
        if (o.C == 237) return;
        if (OUT(o, 1, 1, 21)) rec(ERR_OPERAND1_OUT_OF_BOUNDS);
        if (OUT(o, 2, 0, 55)) rec(ERR_OPERAND2_OUT_OF_BOUNDS);
        break;
    }
    case PAT("pn"): {
        if (T[1] == 'm' && !IN_RANGE('m', V[1])) rec(ERR_OPERAND1_OUT_OF_BOUNDS);
        if (o.TL != 2) return rec(ERR_OPERANDS_DO_NOT_FIT);
        if (!NUM_OR_M(T[1])) rec(ERR_OPERAND_KIND_NOT_TAKEN);
        if (T[2] != 'n') rec(ERR_OPERAND_KIND_NOT_TAKEN);
        break;
    }
    case PAT("pln"): {
        if (BAD_CELL(o, 1)) rec(ERR_OPERAND1_OUT_OF_BOUNDS);
        if (o.TL != 3) return rec(ERR_OPERANDS_DO_NOT_FIT);
        if (!NUM_OR_M(T[1])) rec(ERR_OPERAND_KIND_NOT_TAKEN);
        if (T[2] != 'l') rec(ERR_OPERANDS_DO_NOT_FIT);
        if (T[3] != 'n') rec(ERR_OPERAND_KIND_NOT_TAKEN);
        break;
    }
    case PAT("uln"): {
        if (BAD_CELL(o, 1)) rec(ERR_OPERAND1_OUT_OF_BOUNDS);
        if (o.C != 75 && (V[3] < 0 || V[3] > 3)) rec(ERR_LOAD_MODE_RANGE);
        if (o.TL != 3) {
            rec(ERR_OPERANDS_DO_NOT_FIT);
        } else {
            if (T[1] == 'l') rec(ERR_OPERANDS_DO_NOT_FIT);
            if (T[2] != 'l') rec(ERR_OPERANDS_DO_NOT_FIT);
            if (T[3] != 'n') rec(ERR_OPERAND_KIND_NOT_TAKEN);
        }
        if (o.C == 75) {
            int code = LINE_CODE(c, V[2]);
            if (code != 119 && code != 237) rec(ERR_REPLN_NOT_A_TEXT_LINE);
        }
        break;
    }
    case PAT("a"): {
        if (BAD_VALUE(o, 1)) rec(ERR_OPERAND1_OUT_OF_BOUNDS);
        if (o.TL != 1) return rec(ERR_OPERANDS_DO_NOT_FIT);
        if (T[1] == 'n' || T[1] == 'l') rec(ERR_OPERANDS_DO_NOT_FIT);
        break;
    }
    case PAT("ppl"): {
        if (BAD_CELL(o, 1)) rec(ERR_OPERAND1_OUT_OF_BOUNDS);
        if (BAD_CELL(o, 2)) rec(ERR_OPERAND2_OUT_OF_BOUNDS);
        if (MIXED(o)) rec(ERR_NUMBER_AND_CELL_MIXED);
        if (o.TL != 3) rec(ERR_OPERANDS_DO_NOT_FIT);
        if (!NUM_OR_M(T[1]) && !NUM_OR_M(T[2])) rec(ERR_OPERAND_KIND_NOT_TAKEN);
        if (T[3] != 'l') rec(ERR_OPERANDS_DO_NOT_FIT);
        break;
    }
    case PAT("ppn"): {
        if (BAD_CELL(o, 1)) rec(ERR_OPERAND1_OUT_OF_BOUNDS);
        if (BAD_CELL(o, 2)) rec(ERR_OPERAND2_OUT_OF_BOUNDS);
        if (MIXED(o)) rec(ERR_NUMBER_AND_CELL_MIXED);
        if (!NUM_OR_M(T[1]) && !NUM_OR_M(T[2])) rec(ERR_OPERAND_KIND_NOT_TAKEN);
        if (T[3] != 'n') rec(ERR_OPERAND_KIND_NOT_TAKEN);
        break;
    }
    case PAT("pnn"): {
        if (BAD_CELL(o, 1)) rec(ERR_OPERAND1_OUT_OF_BOUNDS);
        if (o.TL != 3) rec(ERR_OPERANDS_DO_NOT_FIT);
        if (T[1] == 'n' || T[1] == 'g') rec(ERR_OPERAND_KIND_NOT_TAKEN);
        if (T[2] != 'n') rec(ERR_OPERAND_KIND_NOT_TAKEN);
        if (T[3] != 'n') rec(ERR_OPERAND_KIND_NOT_TAKEN);
        break;
    }
    case PAT("au"): {
        if (BAD_VALUE(o, 1)) rec(ERR_OPERAND1_OUT_OF_BOUNDS);
        if (BAD_VALUE(o, 2)) rec(ERR_OPERAND2_OUT_OF_BOUNDS);
        if (T[1] == 'n' || T[1] == 'l') rec(ERR_OPERANDS_DO_NOT_FIT);
        break;
    }
    case PAT("uu"): {
        if (BAD_VALUE(o, 1)) rec(ERR_OPERAND1_OUT_OF_BOUNDS);
        if (BAD_VALUE(o, 2)) rec(ERR_OPERAND2_OUT_OF_BOUNDS);
        if (T[1] == 'l') rec(ERR_OPERANDS_DO_NOT_FIT);
        break;
    }
    case PAT("p"):
    case PAT("pl"): {
        int lo = o.C == 47 ? 0 : 1;
        if (T[1] == 'n' && (V[1] < lo || V[1] > MAXINDICATE)) rec(ERR_OPERAND1_OUT_OF_BOUNDS);
        if (T[1] == 'm' && (V[1] < lo || V[1] > MAXCELL_M)) rec(ERR_OPERAND1_OUT_OF_BOUNDS);
        if (!NUM_OR_M(T[1])) rec(ERR_OPERAND_KIND_NOT_TAKEN);
        break;
    }
    default:  // every other pattern has no checks
        break;
    }
}
