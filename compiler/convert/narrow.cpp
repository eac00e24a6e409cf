// Narrowing of the 9-byte commands into 7-byte ones: the kind codes of OP4
// fold into the code or into OP3, and a few rows pack two operands into one
// word. What the 7-byte form cannot say is refused, command by command.
#include "compiler/convert/narrow.h"

#include <algorithm>
#include <array>

#include "compiler/driver/format.h"

namespace {

// The rows of the narrowing table, by the 9-byte code.
enum class Row {
    asis,     // the seven bytes as they are
    load,     // LOAD: the code by the kind of operand 1
    repln,    // REPLN: the same
    cell100,  // a number or an M[x] cell, the cell as code + 100
    getpk,    // GETPK: a cell as 138
    mix34,    // two cells as code + 100
    menu,     // SETMENU: numbers only
    op4,      // OP3 := OP4
    text,     // write-string commands: the operand bytes rearranged
    kinds,    // OP3 := the kinds of operands 1 and 2
    packed,   // OP2 := OP3 x 256 + OP2, OP3 := the kinds
};

constexpr Row ROW(uint8_t code) {
    switch (code) {
        case 43: return Row::load;
        case 75: return Row::repln;
        case 47: case 64: case 68: case 71: case 72: case 84: case 88: case 101:
        case 103: case 105: case 109: case 110: case 118:
            return Row::cell100;
        case 38: return Row::getpk;
        case 60: case 62: case 63: return Row::mix34;
        case 80: return Row::menu;
        case 13: case 25: case 26: case 42: case 48: case 69: case 82: case 86:
        case 102: case 115: case 116: case 117: case 121:
            return Row::op4;
        case 17: case 18: case 119: return Row::text;
        case 40: case 41: case 49: case 50: case 52: case 53: case 77: case 83:
        case 85: case 89: case 90: case 92: case 93: case 97: case 107: case 123:
            return Row::kinds;
        case 10: case 11: case 12: case 14: case 20: case 21: case 22: case 23:
        case 24: case 27: case 91: case 125:
            return Row::packed;
        default: return Row::asis;
    }
}

// The row of every code, looked up in one step.
constexpr std::array<Row, 256> ROWS = [] {
    std::array<Row, 256> t{};
    for (int code = 0; code < 256; ++code) t[code] = ROW(static_cast<uint8_t>(code));
    return t;
}();

// Codes of LOAD and REPLN by the kind of their first operand (0..3).
constexpr uint8_t LOAD_CODE[4] = {43, 37, 143, 137};
constexpr uint8_t REPLN_CODE[4] = {75, 36, 175, 136};

uint8_t lo(int16_t v) { return static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF); }
uint8_t hi(int16_t v) { return static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8); }
int16_t word(uint8_t low, uint8_t high) { return static_cast<int16_t>(static_cast<uint16_t>(low | high << 8)); }

// OP3 of the 7-byte command: the kind of operand 1, then that of operand 2.
int16_t KINDS(uint16_t op4) { return word(op4 & 7, (op4 & 240) >> 4); }

bool IS_BYTE(int16_t v) { return v >= 0 && v <= 255; }

// A command the 7-byte form cannot carry becomes a HALT; every one is
// reported with its number.
void REFUSE(Ctx& c, COM& n, int i, bool load) {
    n.C = 99;
    c.job.ferr = true;
    c.dos.writeln(cat(load ? "ERROR in LOAD " : "ERROR in CMND ", DEC(i)));
}

// Command i: n holds the first seven bytes of m; false when it is refused.
bool NARROW_ONE(const COMN& m, COM& n) {
    uint8_t code = static_cast<uint8_t>(m.C);
    uint8_t A = static_cast<uint8_t>(m.OP4 & 0xFF);
    switch (ROWS[code]) {
        case Row::asis: return true;
        case Row::load:
            if (A > 3) return false;
            n.C = static_cast<char>(LOAD_CODE[A]);
            return true;
        case Row::repln:
            if (A > 3) return false;
            n.C = static_cast<char>(REPLN_CODE[A]);
            return true;
        case Row::cell100:
            if (A == 0) return true;
            if (A != 2) return false;
            n.C = static_cast<char>(code + 100);
            n.OP3 = word(2, hi(n.OP3));
            return true;
        case Row::getpk:
            if (A == 0 || A == 1) return true;
            if (A != 2) return false;
            n.C = static_cast<char>(138);
            return true;
        case Row::mix34:
            if (A == 0) return true;
            if (A != 34) return false;
            n.C = static_cast<char>(code + 100);
            return true;
        case Row::menu:
            // The 7-byte form cannot tell a cell from a number here.
            return A == 0;
        case Row::op4:
            n.OP3 = static_cast<int16_t>(m.OP4);
            return true;
        case Row::text:
            n.OP1 = word(lo(m.OP1), lo(m.OP2));
            n.OP2 = m.OP3;
            n.OP3 = KINDS(m.OP4);
            return true;
        case Row::kinds:
            n.OP3 = KINDS(m.OP4);
            return true;
        case Row::packed:
            // Both operands share one word, a byte each.
            if (!IS_BYTE(m.OP2) || !IS_BYTE(m.OP3)) return false;
            n.OP2 = word(lo(m.OP2), lo(m.OP3));
            n.OP3 = KINDS(m.OP4);
            return true;
    }
    return true;
}

}  // namespace

void NARROW(Ctx& c) {
    const PGMN& w = c.cnv.pgmn;
    PGM& n = c.cnv.pgm;
    n.T = w.T;
    int ncom = std::min<int>(w.T.NCOM, MAXCMD);
    for (int i = 1; i <= ncom; ++i) {
        const COMN& m = w.PGMS[i];
        n.PGMS[i] = COM{m.C, m.OP1, m.OP2, m.OP3};
        if (!NARROW_ONE(m, n.PGMS[i])) REFUSE(c, n.PGMS[i], i, static_cast<uint8_t>(m.C) == 43);
    }
    int nw = std::min<int>(w.T.NWSTR + 3, MAXWRITE);
    for (int k = 1; k <= nw; ++k) n.WSTR[k] = w.WSTR[k];
    for (int k = 1; k <= w.T.NSTRF && k <= MAXFILECOM; ++k) n.STRFILE[k] = w.STRFILE[k];
    for (int k = 1; k <= w.T.NSVAR && k <= STRVAR_CAP; ++k) n.STRVAR[k] = w.STRVAR[k];
}

bool NARROWS_TO(uint8_t code9, uint8_t code7) {
    switch (ROW(code9)) {
        case Row::load:
            for (uint8_t k : LOAD_CODE) if (k == code7) return true;
            return false;
        case Row::repln:
            for (uint8_t k : REPLN_CODE) if (k == code7) return true;
            return false;
        case Row::cell100:
        case Row::mix34: return code7 == code9 || code7 == code9 + 100;
        case Row::getpk: return code7 == code9 || code7 == 138;
        default: return code7 == code9;
    }
}
