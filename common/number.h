// Text-to-number conversion, the one rule every program uses wherever a text
// becomes a number: operand texts of the compiler, EQU values, base values of
// the sorters.
#pragma once

#include <cstdint>
#include <string_view>

// The whole text must be a number: optional leading blanks, an optional sign,
// then decimal digits or "$" and hexadecimal digits, nothing after them. The
// value is formed in 32 bits (a magnitude up to 4294967295, $FFFFFFFF) and
// kept as its low 16 bits. False, and 0, for an empty text, any other
// character or a value beyond 32 bits.
bool to_number(std::string_view text, int16_t& value);
