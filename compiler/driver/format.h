// Small number and name formatting operations shared by the stages and the
// listings, and STRIP_SLASH for joining directories and names.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/str.h"

// s without its last character when that is "\".
Text STRIP_SLASH(std::string_view s);

// Decimal text of v without leading zeros or blanks.
Str<11> DEC(long v);
// Decimal text of v right-aligned in width columns (a longer text is kept whole).
Text DECW(long v, int width);
// s right-aligned in width columns (a longer s is kept whole).
Text RIGHT(std::string_view s, int width);

Str<3> PAD3(int16_t v);
Str<4> NUM4(int16_t v);
Str<5> NUM5(int16_t v);
// -2 when s is empty or does not begin with a digit, else s as a decimal
// number, -1 when it is not one or passes 32767. Inline: the operand of
// nearly every statement passes here.
inline int DIGITS_VALUE(std::string_view s) {
    if (s.empty() || s[0] < '0' || s[0] > '9') return -2;
    long v = 0;
    for (char c : s) {
        unsigned d = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
        if (d > 9) return -1;
        v = v * 10 + d;
        if (v > 32767) return -1;
    }
    return static_cast<int>(v);
}
Text STRIP_EXT(std::string_view s);
Str<4> HEX4(uint16_t w);
