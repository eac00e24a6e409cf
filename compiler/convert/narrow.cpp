// Narrowing of the 9-byte commands into 7-byte ones, row by row of the
// narrowing table (compiler/lang/narrowing.h): the kind codes of OP4 fold
// into the code or into OP3, and a few rows pack two operands into one
// word. What the 7-byte form cannot say is refused, command by command.
#include "compiler/convert/narrow.h"

#include <algorithm>
#include <array>

#include "compiler/lang/format.h"
#include "compiler/lang/narrowing.h"

namespace {

using Row = NarrowRow;

uint8_t lo(int16_t v) { return static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF); }
uint8_t hi(int16_t v) { return static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8); }
int16_t word(uint8_t low, uint8_t high) { return static_cast<int16_t>(static_cast<uint16_t>(low | high << 8)); }

// OP3 of the 7-byte command: the kind of operand 1, then that of operand 2.
int16_t KINDS(uint16_t op4) { return word(op4 & 7, (op4 & 240) >> 4); }

bool IS_BYTE(int16_t v) { return v >= 0 && v <= 255; }

// A command the 7-byte form cannot carry becomes a HALT; every one is
// reported with its number.
void REFUSE(ConvCtx& c, COM& n, int i, bool load) {
    n.C = 99;
    c.job.ferr = true;
    c.dos.writeln(cat(load ? "ERROR in LOAD " : "ERROR in CMND ", DEC(i)));
}

// Command i: n holds the first seven bytes of m; false when it is refused.
bool NARROW_ONE(const COMN& m, COM& n) {
    uint8_t code = static_cast<uint8_t>(m.C);
    uint8_t A = static_cast<uint8_t>(m.OP4 & 0xFF);
    switch (NARROW_ROWS[code]) {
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
    case Row::op4: n.OP3 = static_cast<int16_t>(m.OP4); return true;
    case Row::text:
        n.OP1 = word(lo(m.OP1), lo(m.OP2));
        n.OP2 = m.OP3;
        n.OP3 = KINDS(m.OP4);
        return true;
    case Row::kinds: n.OP3 = KINDS(m.OP4); return true;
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

void NARROW(ConvCtx& c) {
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
