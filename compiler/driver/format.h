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
int DIGITS_VALUE(std::string_view s);
Text STRIP_EXT(std::string_view s);
Str<4> HEX4(uint16_t w);
