// Parameter-base lookup: BASEKEY and INSTKEY build the 12-character keys,
// LOOKBASE searches a sorted base by halving, SCANBASE scans the parameter
// base from its start.
#include "compiler/preprocessor/baselookup.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "compiler/run/stats.h"

namespace {

constexpr std::string_view kEmptyKey = "___________ ";
constexpr int ATTRPOS = 7;  // start of the attribute part in a base name

// A character of a name as it goes into a key: upper-cased, or 0 for the
// characters that end a word (a blank, a control character, '_').
constexpr auto kKeyChar = [] {
    struct Table {
        char of[256] = {};
    } t;
    for (int i = 33; i < 256; ++i) t.of[i] = i == '_' ? '\0' : upcase(static_cast<char>(i));
    return t;
}();

// Reads the word that begins at s[i]: up to a blank, a control character or
// '_'; its first n characters, upper-cased, are written to `to`. Returns
// where the word ended (the index of that character, or the length of s).
size_t put_part(std::string_view s, size_t i, char* to, size_t n) {
    const size_t end = s.size();
    for (const size_t keep = std::min(end, i + n); i < keep; ++i) {
        const char ch = kKeyChar.of[static_cast<unsigned char>(s[i])];
        if (ch == '\0') return i;
        *to++ = ch;
    }
    while (i < end && kKeyChar.of[static_cast<unsigned char>(s[i])] != '\0') ++i;  // read, not kept
    return i;
}

// Writes the first n characters of part over key from position p.
void put_over(Str<12>& key, std::string_view part, int p, int n) {
    for (int i = 0; i < n && i < static_cast<int>(part.size()); ++i) key.set(p + i, part[i]);
}

std::string_view name_of(const ZZZ& z) { return std::string_view(z.NAME, sizeof z.NAME); }

// The first K bytes at p (8 or 4) as a number, the first byte highest:
// numbers so made order as the bytes do.
template <int K>
uint64_t high_first(const char* p) {
    using Word = std::conditional_t<K == 8, uint64_t, uint32_t>;
    Word v;
    std::memcpy(&v, p, K);
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (K == 8) v = __builtin_bswap64(v);
        else v = __builtin_bswap32(v);
    }
    return v;
}

// Orders a key against the names of a base as compare_bytes does. A key of
// 12 characters (every key BASEKEY and INSTKEY make) is compared as two
// numbers, without a call per comparison.
class KeyOrder {
public:
    explicit KeyOrder(std::string_view key)
        : key_(key), whole_(key.size() == sizeof(ZZZ::NAME)), hi_(whole_ ? high_first<8>(key.data()) : 0),
          lo_(whole_ ? high_first<4>(key.data() + 8) : 0) {}

    bool whole() const { return whole_; }
    uint64_t hi() const { return hi_; }
    uint32_t lo() const { return static_cast<uint32_t>(lo_); }

    int operator()(const ZZZ& z) const {
        if (!whole_) return compare_bytes(key_, name_of(z));
        uint64_t hi = high_first<8>(z.NAME);
        if (hi != hi_) return hi_ < hi ? -1 : 1;
        uint64_t lo = high_first<4>(z.NAME + 8);
        return lo_ < lo ? -1 : (lo_ > lo ? 1 : 0);
    }

private:
    std::string_view key_;
    bool whole_;
    uint64_t hi_, lo_;
};

// The halving search over entries 1..n: the entry it ends on when that
// holds the key, else entry 1 or n when one of them does; 0 when none does.
int halve(const LoadedBase& b, int n, const KeyOrder& compare) {
    if (n == 1) {
        // A base of one entry: the halving below would not look at it.
        return compare(b.block[1]) == 0 ? 1 : 0;
    }
    if (n < 2) return 0;
    // lo <= mid <= hi throughout: the halvings work on counts that are
    // never negative.
    unsigned mid = n / 2, hi = n, lo = 1;
    int cmp;
    do {
        cmp = compare(b.block[mid]);
        if (cmp > 0) {
            lo = mid;
            mid = mid + (hi - mid) / 2;
        } else if (cmp < 0) {
            hi = mid;
            mid = lo + (mid - lo) / 2;
        }
    } while (cmp != 0 && lo != hi && hi - 1 != lo);
    if (cmp == 0) return static_cast<int>(mid);
    if (compare(b.block[1]) == 0) return 1;
    if (compare(b.block[n]) == 0) return n;
    return 0;
}

// halve for a key of 12 characters, through the cache of the base: an entry
// the search found in this filling of the base is where it will find it
// again (the entry is checked to hold the key all the same). Keys not found
// are not kept.
int halve_cached(BaseCache::Table& t, const LoadedBase& b, int n, const KeyOrder& compare) {
    if (t.loads != b.loads || t.count != b.count) {
        std::fill(std::begin(t.slot), std::end(t.slot), BaseCache::Slot{});
        t.loads = b.loads;
        t.count = b.count;
    }
    const uint64_t mixed = (compare.hi() ^ (static_cast<uint64_t>(compare.lo()) << 29)) * 0x9E3779B97F4A7C15u;
    BaseCache::Slot& s = t.slot[mixed >> (64 - BaseCache::BITS)];
    if (s.found != 0 && s.hi == compare.hi() && s.lo == compare.lo() && s.found <= n && compare(b.block[s.found]) == 0)
        return s.found;
    const int found = halve(b, n, compare);
    if (found != 0) s = BaseCache::Slot{compare.hi(), compare.lo(), found};
    return found;
}

}  // namespace

const Str<12>& BASEKEY(PrepCtx& c, std::string_view name) {
    Str<12>& key = c.pp.key;
    std::memcpy(key.s, kEmptyKey.data(), sizeof key.s);
    key.len = sizeof key.s;
    const size_t end = put_part(name, 0, key.s, 12);
    // One separating character: '_', a blank or a control character.
    put_part(name, end + 1, key.s + (ATTRPOS - 1), 12 - (ATTRPOS - 1));
    return key;
}

const Str<12>& INSTKEY(PrepCtx& c, std::string_view attr) {
    Str<12>& key = c.pp.key;
    key = kEmptyKey;
    int k = c.job.instance;
    if (k >= 1 && k <= MAXU) put_over(key, c.job.eqvip.ZE[k].IMF, 1, 12);
    put_over(key, attr, ATTRPOS, 6);
    return key;
}

Str<4> ZEROLEAD(std::string_view v) {
    Str<4> r;
    if (v.size() >= sizeof r.s) {  // a whole value field: four characters
        std::memcpy(r.s, v.data(), sizeof r.s);
        r.len = sizeof r.s;
    } else {
        r = v;
    }
    if (r.at(1) == ' ') r.set(1, '0');
    return r;
}

Str<4> LOOKBASE(PrepCtx& c, std::string_view key, int mode) {
    PhaseTimer timer(c, phFindBase);
    bool mnemonic = key.size() >= ATTRPOS && key[ATTRPOS - 1] == 'I' && c.mnem.loaded;
    const LoadedBase& b = mnemonic ? c.mnem : c.base;
    if (!b.loaded) return Str<4>("0001");

    const int n = b.count < MAXBASE ? b.count : MAXBASE;
    const KeyOrder compare(key);
    const int found = compare.whole() ? halve_cached(c.pp.baseCache.of[mnemonic ? 1 : 0], b, n, compare)
                                      : halve(b, n, compare);
    if (found == 0) return Str<4>();

    const ZZZ& z = b.block[found];
    std::string_view val(z.VAL1, sizeof z.VAL1);
    if (mnemonic || mode == 2) return ZEROLEAD(val);
    if (z.RAV >= '0' && z.RAV <= '9') return Str<4>(std::string_view(&z.RAV, 1));
    return Str<4>();
}

Str<4> SCANBASE(PrepCtx& c, std::string_view key, int mode) {
    const LoadedBase& b = c.base;
    if (!b.loaded) return Str<4>("0001");
    // An empty base has no entry to compare.
    const int n = b.count < MAXBASE ? b.count : MAXBASE;
    if (n <= 0) return Str<4>();
    const KeyOrder compare(key);
    int i = 1;
    while (i < n && compare(b.block[i]) != 0) ++i;
    if (compare(b.block[i]) != 0) return Str<4>();
    // The field the mode selects, as the halving search gives it, so that
    // both searches give the same operand value.
    const ZZZ& z = b.block[i];
    if (mode == 2) return Str<4>(std::string_view(z.VAL1, sizeof z.VAL1));
    if (z.RAV >= '0' && z.RAV <= '9') return Str<4>(std::string_view(&z.RAV, 1));
    return Str<4>();
}
