// Byte images of the records that reach a file: command records, the
// command-file header, whole command files and base lines.
#include "common/values.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Low byte first; on a little-endian machine the word as it lies.
void put16(uint16_t v, uint8_t* out) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &v, sizeof v);
    } else {
        out[0] = static_cast<uint8_t>(v & 0xFF);
        out[1] = static_cast<uint8_t>(v >> 8);
    }
}

// A length-prefixed string as it lies in memory: the length byte, then all
// N character bytes as stored (bytes beyond the length included).
template <int N>
void put_str(const Str<N>& v, uint8_t* out) {
    out[0] = v.len;
    std::memcpy(out + 1, v.s, N);
}

// The write-string section: the first 61 * NWSTR bytes of the write-string
// table laid end to end from entry 1 (57 bytes an entry). The table holds
// 30 entries; a count that would reach past them writes the whole table and
// no more. The entries are laid straight into out, the last one reached
// whole: what lies past the section is written over by what follows it.
size_t put_wstr_section(const Str<56> (&wstr)[MAXWRITE + 1], uint8_t nwstr, uint8_t* out) {
    size_t n = std::min(WSTR_SECTION_UNIT * nwstr, WSTR_ENTRY_BYTES * MAXWRITE);
    for (int k = 1; WSTR_ENTRY_BYTES * (k - 1) < n; ++k) put_str(wstr[k], out + WSTR_ENTRY_BYTES * (k - 1));
    return n;
}

// Entries 1..count of a table of 8-character names, 9 bytes each; at most
// the table's capacity.
template <size_t CAP>
size_t put_names(const Str<8> (&names)[CAP], uint8_t count, uint8_t* out) {
    int n = std::min<int>(count, static_cast<int>(CAP) - 1);
    for (int k = 1; k <= n; ++k) put_str(names[k], out + NAME_ENTRY_BYTES * (k - 1));
    return NAME_ENTRY_BYTES * static_cast<size_t>(n);
}

// The sections that follow the commands, the same in both forms.
size_t put_tail(const ASQ& t, const Str<56> (&wstr)[MAXWRITE + 1], const Str<8> (&strfile)[MAXFILECOM + 1],
                const Str<8> (&strvar)[STRVAR_CAP + 1], uint8_t* out) {
    size_t n = put_wstr_section(wstr, t.NWSTR, out);
    n += put_names(strfile, t.NSTRF, out + n);
    n += put_names(strvar, t.NSVAR, out + n);
    return n;
}

}  // namespace

void put_COM(const COM& c, uint8_t* out) {
    out[0] = static_cast<uint8_t>(c.C);
    put16(static_cast<uint16_t>(c.OP1), out + 1);
    put16(static_cast<uint16_t>(c.OP2), out + 3);
    put16(static_cast<uint16_t>(c.OP3), out + 5);
}

void put_COMN(const COMN& c, uint8_t* out) {
    out[0] = static_cast<uint8_t>(c.C);
    put16(static_cast<uint16_t>(c.OP1), out + 1);
    put16(static_cast<uint16_t>(c.OP2), out + 3);
    put16(static_cast<uint16_t>(c.OP3), out + 5);
    put16(c.OP4, out + 7);
}

void put_ASQ(const ASQ& a, uint8_t* out) {
    out[0] = a.NSVAR;
    out[1] = a.NCOM;
    out[2] = a.NWSTR;
    out[3] = a.NSTRF;
}

size_t image_CMM(const PGMN& p, uint8_t* out) {
    size_t n = 0;
    put_ASQ(p.T, out + n);
    n += ASQ_BYTES;
    put_ASQ(p.T, out + n);
    n += ASQ_BYTES;
    int ncom = std::min<int>(p.T.NCOM, MAXCMD);
    for (int k = 1; k <= ncom; ++k) {
        put_COMN(p.PGMS[k], out + n);
        n += COMN_BYTES;
    }
    return n + put_tail(p.T, p.WSTR, p.STRFILE, p.STRVAR, out + n);
}

size_t image_CMN(const PGM& p, uint8_t* out) {
    size_t n = 0;
    put_ASQ(p.T, out + n);
    n += ASQ_BYTES;
    int ncom = std::min<int>(p.T.NCOM, MAXCMD);
    for (int k = 1; k <= ncom; ++k) {
        put_COM(p.PGMS[k], out + n);
        n += COM_BYTES;
    }
    return n + put_tail(p.T, p.WSTR, p.STRFILE, p.STRVAR, out + n);
}

void put_ZZZ(const ZZZ& z, uint8_t* out) {
    std::memcpy(out, z.NAME, 12);
    out[12] = static_cast<uint8_t>(z.RAV);
    std::memcpy(out + 13, z.VAL1, 4);
    out[17] = z.ESTR[0];
    out[18] = z.ESTR[1];
}

ZZZ get_ZZZ(const uint8_t* block, int k) {
    const uint8_t* p = block + static_cast<size_t>(BASE_RECORD) * static_cast<size_t>(k - 1);
    ZZZ z;
    std::memcpy(z.NAME, p, 12);
    z.RAV = static_cast<char>(p[12]);
    std::memcpy(z.VAL1, p + 13, 4);
    z.ESTR[0] = p[17];
    z.ESTR[1] = p[18];
    return z;
}
