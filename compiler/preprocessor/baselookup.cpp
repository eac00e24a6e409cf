// Parameter-base lookup: BASEKEY and INSTKEY build the 12-character keys,
// LOOKBASE searches a sorted base by halving, SCANBASE scans the parameter
// base from its start.
#include "compiler/preprocessor/baselookup.h"

#include "compiler/driver/stats.h"

namespace {

constexpr std::string_view kEmptyKey = "___________ ";
constexpr int ATTRPOS = 7;  // start of the attribute part in a base name

// Reads a word from pos: up to a blank, a control character or '_'.
void read_part(std::string_view s, int& pos, Text& w) {
    w = "";
    while (pos <= static_cast<int>(s.size())) {
        unsigned char ch = static_cast<unsigned char>(s[pos - 1]);
        if (ch <= 32 || ch == '_') break;
        w.append(upcase(static_cast<char>(ch)));
        ++pos;
    }
}

// Writes the first n characters of part over key from position p.
void put_over(Str<12>& key, std::string_view part, int p, int n) {
    for (int i = 0; i < n && i < static_cast<int>(part.size()); ++i) key.set(p + i, part[i]);
}

std::string_view name_of(const ZZZ& z) { return std::string_view(z.NAME, sizeof z.NAME); }

}  // namespace

Str<12> BASEKEY(Ctx& c, std::string_view name) {
    Str<12>& key = c.pp.key;
    key = kEmptyKey;
    Text part;
    int pos = 1;
    read_part(name, pos, part);
    put_over(key, part, 1, 12);
    ++pos;  // one separating character: '_', a blank or a control character
    read_part(name, pos, part);
    put_over(key, part, ATTRPOS, 6);
    return key;
}

Str<12> INSTKEY(Ctx& c, std::string_view attr) {
    Str<12>& key = c.pp.key;
    key = kEmptyKey;
    int k = c.job.instance;
    if (k >= 1 && k <= MAXU) put_over(key, c.job.eqvip.ZE[k].IMF, 1, 12);
    put_over(key, attr, ATTRPOS, 6);
    return key;
}

Str<4> ZEROLEAD(std::string_view v) {
    Str<4> r(v);
    if (r.at(1) == ' ') r.set(1, '0');
    return r;
}

Str<4> LOOKBASE(Ctx& c, std::string_view key, int mode) {
    PhaseTimer timer(c, phFindBase);
    bool mnemonic = key.size() >= ATTRPOS && key[ATTRPOS - 1] == 'I' && c.mnem.loaded;
    const LoadedBase& b = mnemonic ? c.mnem : c.base;
    if (!b.loaded) return Str<4>("0001");

    const int n = b.count < MAXBASE ? b.count : MAXBASE;
    int found = 0;
    if (n == 1) {
        // A base of one entry: the halving below would not look at it.
        if (compare_bytes(key, name_of(b.block[1])) == 0) found = 1;
    } else if (n >= 2) {
        int mid = n / 2, hi = n, lo = 1;
        int cmp;
        do {
            cmp = compare_bytes(key, name_of(b.block[mid]));
            if (cmp > 0) {
                lo = mid;
                mid = mid + (hi - mid) / 2;
            } else if (cmp < 0) {
                hi = mid;
                mid = lo + (mid - lo) / 2;
            }
        } while (cmp != 0 && lo != hi && hi - 1 != lo);
        if (cmp == 0) found = mid;
        else if (compare_bytes(key, name_of(b.block[1])) == 0) found = 1;
        else if (compare_bytes(key, name_of(b.block[n])) == 0) found = n;
    }
    if (found == 0) return Str<4>();

    const ZZZ& z = b.block[found];
    std::string_view val(z.VAL1, sizeof z.VAL1);
    if (mnemonic || mode == 2) return ZEROLEAD(val);
    if (z.RAV >= '0' && z.RAV <= '9') return Str<4>(std::string_view(&z.RAV, 1));
    return Str<4>();
}

Str<4> SCANBASE(Ctx& c, std::string_view key, int mode) {
    const LoadedBase& b = c.base;
    if (!b.loaded) return Str<4>("0001");
    // An empty base has no entry to compare.
    const int n = b.count < MAXBASE ? b.count : MAXBASE;
    if (n <= 0) return Str<4>();
    int i = 1;
    while (i < n && compare_bytes(key, name_of(b.block[i])) != 0) ++i;
    if (compare_bytes(key, name_of(b.block[i])) != 0) return Str<4>();
    // The field the mode selects, as the halving search gives it, so that
    // both searches give the same operand value.
    const ZZZ& z = b.block[i];
    if (mode == 2) return Str<4>(std::string_view(z.VAL1, sizeof z.VAL1));
    if (z.RAV >= '0' && z.RAV <= '9') return Str<4>(std::string_view(&z.RAV, 1));
    return Str<4>();
}
