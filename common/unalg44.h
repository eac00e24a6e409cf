// The one sort routine of the system: a gap-halving insertion sort that
// orders keys in place and returns the permutation of their old positions.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/str.h"

constexpr int MAX_12 = 5000;

// Key and index arrays, 1-based (element 0 unused).
using IMAS = int16_t[MAX_12 + 1];
using S12MAS = Str<12>[MAX_12 + 1];
using S8MAS = Str<8>[MAX_12 + 1];
using SSYL = int16_t[MAX_12 + 1];

// What the sort says and waits for, handed in by the caller: out writes a
// text on the plain stream, readLine waits for a line (both given ctx).
struct SortTalk {
    void* ctx = nullptr;
    void (*out)(void* ctx, std::string_view text) = nullptr;
    void (*readLine)(void* ctx) = nullptr;
};

// Sorts entries 1..M of the key array PA1 ascending and fills PA2 so that
// PA2[i] is the position key i held before the sort. TYP: 1 int16_t keys
// (IMAS), 2 Str<12> keys (S12MAS) with the size guard, 21 the same with
// progress output, 3 Str<8> keys (S8MAS); any other kind only fills PA2.
// Both arrays hold at least M + 1 elements. The progress and the size
// guard's message go to talk.
void PSRSH(const SortTalk& talk, void* PA1, int16_t* PA2, int16_t M, int16_t TYP);
