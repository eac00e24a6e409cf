// PSRSH: gap-halving insertion sort over integer or fixed-width string keys.
#include "common/unalg44.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Signed comparison of integer keys.
bool greater(const int16_t& a, const int16_t& b) { return a > b; }

// All N character positions compared as unsigned bytes, whatever the
// lengths; bytes beyond a key's length count as they lie in memory.
template <int N>
bool greater(const Str<N>& a, const Str<N>& b) {
    for (int i = 0; i < N; ++i) {
        auto x = static_cast<uint8_t>(a.s[i]);
        auto y = static_cast<uint8_t>(b.s[i]);
        if (x != y) return x > y;
    }
    return false;
}

void put_gap(const SortTalk& talk, int gap) {
    char buf[13];  // any int: sign and ten digits, and the line end
    int n = std::snprintf(buf, sizeof buf, "%d\n", gap);
    talk.out(talk.ctx, std::string_view(buf, static_cast<size_t>(n)));
}

// The passes: for every j the entry at j + gap walks back in steps of one
// position, each time compared with the entry gap places before it, until
// it meets one that is not greater.
template <typename K>
void passes(const SortTalk& talk, K* key, int16_t* index, int m, bool progress) {
    int gap = m / 2;
    while (gap > 0) {
        if (progress) put_gap(talk, gap);
        for (int j = 1; j <= m - gap; ++j) {
            if (progress && gap <= 2 && j % 100 == 0) talk.out(talk.ctx, ".");
            for (int k = 1; k <= j; ++k) {
                int a = j - k + 1;
                int b = a + gap;
                if (!greater(key[a], key[b])) break;
                std::swap(key[a], key[b]);
                std::swap(index[a], index[b]);
            }
        }
        gap /= 2;
    }
    if (progress) put_gap(talk, gap);
}

}  // namespace

void PSRSH(const SortTalk& talk, void* PA1, int16_t* PA2, int16_t M, int16_t TYP) {
    // The size guard comes before the index is filled, so that an index
    // array of MAX_12 entries is never written past its end.
    if ((TYP == 2 || TYP == 21) && M > MAX_12) {
        talk.out(talk.ctx, "UnAlg4:>>>3000\n");
        talk.readLine(talk.ctx);
        std::fflush(nullptr);
        std::exit(1);  // the sort was not done
    }

    for (int i = 1; i <= M; ++i) PA2[i] = static_cast<int16_t>(i);

    int m = M < 0 ? 0 : M;
    switch (TYP) {
    case 1: passes(talk, static_cast<int16_t*>(PA1), PA2, m, false); break;
    case 2: passes(talk, static_cast<Str<12>*>(PA1), PA2, m, false); break;
    case 21: passes(talk, static_cast<Str<12>*>(PA1), PA2, m, true); break;
    case 3: passes(talk, static_cast<Str<8>*>(PA1), PA2, m, false); break;
    default: break;
    }
}
