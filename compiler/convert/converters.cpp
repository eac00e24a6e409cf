// The converters: operand texts of a monitor line into the numbers of its
// command, write strings, file names and SETPROC names into their tables.
#include "compiler/convert/converters.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "common/number.h"

#include "common/cp866.h"
#include "compiler/convert/checkops.h"
#include "compiler/lang/errors.h"
#include "compiler/lang/format.h"

namespace {

void RECORD(ConvCtx& c, int err) { SETERR(c, CNVLINE(c).STRK, err); }

// A line operand names line j of the program: 1..L, L the number of lines.
bool IS_LINE(ConvCtx& c, int j) { return j >= 1 && j <= c.mnt.N && j <= MAXCMD; }

// Three digits, alone or after one blank: the operand text of nearly every
// line (NUM5 of 0..999, the constants "000" to "999"). The four bytes are
// tested at once, each digit's high half 3 and its low half at most 9; the
// number is the one to_number gives.
template <int N>
bool THREE_DIGITS(const Str<N>& text, int16_t& field) {
    static_assert(N >= 4, "room for four bytes");
    if constexpr (std::endian::native != std::endian::little) return false;
    uint32_t x;
    std::memcpy(&x, text.s, sizeof x);
    if (text.len == 3) x <<= 8;  // the digits into bytes 1..3
    else if (text.len != 4 || (x & 0xFF) != ' ') return false;
    if ((x & 0xF0F0F000U) != 0x30303000U || ((x + 0x06060600U) & 0xF0F0F000U) != 0x30303000U) return false;
    field = static_cast<int16_t>((x >> 8 & 15) * 100 + (x >> 16 & 15) * 10 + (x >> 24 & 15));
    return true;
}

// The number of a text into a command field; error 21 when it fails. Put in
// place at each of its calls (three a line): the call cost as much as the
// reading of three digits.
template <int N>
[[gnu::always_inline]] inline void TAKE_NUMBER(ConvCtx& c, const Str<N>& text, int16_t& field) {
    // "000", nearly every operand a command leaves unused: the length byte
    // and the three characters compared as one number.
    static_assert(offsetof(Str<N>, s) == 1, "the length byte, then the characters");
    uint32_t head;
    std::memcpy(&head, static_cast<const void*>(&text), sizeof head);
    if (std::endian::native == std::endian::little && head == 0x30303003U) {
        field = 0;
        return;
    }
    if (!THREE_DIGITS(text, field) && !to_number(text, field)) RECORD(c, ERR_NOT_A_NUMBER_WHEN_CONVERTED);
}

// Compares name with the file-name entries in use; the entry number, or 0.
int FIND_FILE(const PGMN& p, std::string_view name) {
    for (int k = 1; k < p.T.NSTRF && k <= MAXFILECOM; ++k)
        if (p.STRFILE[k].view() == name) return k;
    return 0;
}

// Entry number of name in the file-name table, stored in the next free
// entry when it is new.
int16_t FILE_ENTRY(PGMN& p, std::string_view name) {
    int k = FIND_FILE(p, name);
    if (k > 0) return static_cast<int16_t>(k);
    k = p.T.NSTRF++;
    p.STRFILE[k] = name.substr(0, 8);
    return static_cast<int16_t>(k);
}

template <int N>
void PAD_TO(Str<N>& s, int width) {
    while (s.length() < width) s.append(' ');
}

}  // namespace

void CNVNUM(ConvCtx& c) {
    ZNTM& l = CNVLINE(c);
    COMN& m = CNVCMD(c);
    if (!l.OP1.empty()) TAKE_NUMBER(c, l.OP1, m.OP1);
    if (!l.OP2.empty()) TAKE_NUMBER(c, l.OP2, m.OP2);
    if (!l.OP3.empty()) TAKE_NUMBER(c, l.OP3, m.OP3);
    m.OP4 = l.OP4;
    CHECKOPS(c, c.tpat[static_cast<uint8_t>(l.CMD)]);
    // MKPROC and REPLN name a line whose operand the reference pass takes.
    uint8_t code = static_cast<uint8_t>(m.C);
    if ((code == 71 || code == 75) && !IS_LINE(c, m.OP2)) RECORD(c, ERR_NO_SUCH_LABEL);
}

void CNVSTR(ConvCtx& c) {
    ZNTM& l = CNVLINE(c);
    COMN& m = CNVCMD(c);
    TAKE_NUMBER(c, l.OP1, m.OP1);
    TAKE_NUMBER(c, l.OP2, m.OP2);
    if (l.OP3.at(1) == '"') {
        // The line's own text: the write string stored for it.
        m.OP3 = l.NW;
        if (l.NW == 0) RECORD(c, ERR_NOT_A_NUMBER);
    } else {
        // Another line's text: that line's write string.
        int16_t j = 0;
        TAKE_NUMBER(c, l.OP3, j);
        if (IS_LINE(c, j)) m.OP3 = c.mnt.TR[j].NW;
        else RECORD(c, ERR_NO_SUCH_LABEL);
    }
    if (m.OP3 == 0) RECORD(c, ERR_NOT_A_NUMBER);
    m.OP4 = l.OP4;
    CHECKOPS(c, c.tpat[static_cast<uint8_t>(l.CMD)]);
}

void CNVLEN(ConvCtx& c) {
    ZNTM& l = CNVLINE(c);
    COMN& m = CNVCMD(c);
    l.CMD = 89;
    m.C = 89;
    to_number(l.OP1, m.OP1);
    to_number(l.OP2, m.OP2);
    to_number(l.OP3, m.OP3);

    // The text whose length is taken: operand OP3 of line OP2.
    Str<58> t = l.OP2;
    if (!IS_LINE(c, m.OP2)) {
        RECORD(c, ERR_NO_SUCH_LABEL);
    } else {
        const ZNTM& j = c.mnt.TR[m.OP2];
        if (m.OP3 == 1) t = j.OP1;
        else if (m.OP3 == 2) t = j.OP2;
        else if (m.OP3 == 3) t = j.OP3;
    }
    if (t.at(1) == '"') {
        t.del(1, 1);
        t.truncate(t.length() - 1);
    }
    if (int z = t.pos('\0'); z > 0) t.truncate(z - 1);

    m.OP2 = static_cast<int16_t>(t.length());
    l.OP2 = DEC(t.length());
    m.OP4 = l.OP4;
}

void CNVVAR(ConvCtx& c) {
    ZNTM& l = CNVLINE(c);
    COMN& m = CNVCMD(c);
    PGMN& p = c.cnv.pgmn;
    int16_t n = 0;
    if (p.T.NSVAR > STRVAR_CAP) {
        RECORD(c, ERR_TOO_MANY_SETPROC);
    } else if (!to_number(l.OP1, n)) {
        RECORD(c, ERR_NOT_A_NUMBER_WHEN_CONVERTED);
    } else {
        // Numbers are taken in the order 1, 2, 3 ...; an earlier one again.
        int d = static_cast<uint8_t>(n);
        if (d == 0 || d > STRVAR_CAP) {
            RECORD(c, ERR_SETPROC_NUMBER_RANGE);
        } else if (d > p.T.NSVAR) {
            RECORD(c, ERR_SETPROC_ORDER);
        } else {
            Str<8> name = l.OP2.copy(1, 8);
            PAD_TO(name, 8);
            p.STRVAR[d] = name;
            ++p.T.NSVAR;
        }
    }
    m.OP4 = l.OP4;
}

void CNVFILE(ConvCtx& c) {
    ZNTM& l = CNVLINE(c);
    COMN& m = CNVCMD(c);
    PGMN& p = c.cnv.pgmn;
    if (p.T.NSTRF > MAXFILECOM) {
        RECORD(c, ERR_TOO_MANY_FILE_NAMES);
    } else {
        PAD_TO(l.OP1, 8);
        m.OP1 = FILE_ENTRY(p, l.OP1);
    }
    m.OP4 = l.OP4;
}

void CNVSTART(ConvCtx& c) {
    ZNTM& l = CNVLINE(c);
    COMN& m = CNVCMD(c);
    PGMN& p = c.cnv.pgmn;
    TAKE_NUMBER(c, l.OP1, m.OP1);
    if (p.T.NSTRF > MAXFILECOM) {
        RECORD(c, ERR_TOO_MANY_FILE_NAMES);
    } else {
        // A name longer than 8 characters equals no entry: a new one each use.
        PAD_TO(l.OP2, 8);
        m.OP2 = FILE_ENTRY(p, l.OP2);
    }
    m.OP4 = l.OP4;
}

void CNVSTOP(ConvCtx& c) {
    c.dos.writeln("Стоп конвертирования MNT программы."_cp);
    c.job.ferr = true;
}
