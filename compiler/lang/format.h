// Small number and name formatting operations shared by the stages and the
// listings, and STRIP_SLASH for joining directories and names.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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

// 0..999 as a blank and exactly three digits: the texts of NUM4 and NUM5
// for these numbers, and from the second character on those of PAD3. The
// numbers of nearly every line are in this range, so these three take them
// from the table inline and call out only for the others.
inline constexpr std::array<std::array<char, 8>, 1000> BLANK_THREE = [] {
    std::array<std::array<char, 8>, 1000> t{};
    for (int v = 0; v < 1000; ++v)
        t[v] = {' ', static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
                static_cast<char>('0' + v % 10)};
    return t;
}();

// A text of n characters made in a buffer of 8, taken into a string by one
// copy of fixed size.
template <int N>
Str<N> SHORT_TEXT(const char* b, int n) {
    static_assert(N <= 8, "a short text");
    Str<N> r;
    std::memcpy(r.s, b, N);
    r.len = static_cast<uint8_t>(n);
    return r;
}

// The first 3 characters of the decimal text of v, zeros in front of a
// shorter one.
Str<3> PAD3_OTHER(int16_t v);
// NUM4 and NUM5 of a number outside 0..999.
Str<4> NUM4_OTHER(int16_t v);
Str<5> NUM5_OTHER(int16_t v);

// The n characters of the table's text of v (0..999) from character from
// on, as a Str<N>: its length and characters put together in one number and
// stored whole. (A string put together a byte at a time and then read whole
// makes the processor wait until every byte has arrived.)
template <int N>
Str<N> TABLE_TEXT(int16_t v, int from, int n) {
    static_assert(N <= 7, "the length and the characters within 8 bytes");
    const char* b = BLANK_THREE[static_cast<size_t>(v)].data();
    if constexpr (std::endian::native != std::endian::little) return SHORT_TEXT<N>(b + from, n);
    uint64_t w;
    std::memcpy(&w, b, sizeof w);
    w = (w >> (8 * from)) << 8 | static_cast<uint64_t>(n);
    Str<N> r;
    std::memcpy(static_cast<void*>(&r), &w, sizeof r);
    return r;
}

inline Str<3> PAD3(int16_t v) { return v >= 0 && v <= 999 ? TABLE_TEXT<3>(v, 1, 3) : PAD3_OTHER(v); }
inline Str<4> NUM4(int16_t v) { return v >= 0 && v <= 999 ? TABLE_TEXT<4>(v, 0, 4) : NUM4_OTHER(v); }
inline Str<5> NUM5(int16_t v) { return v >= 0 && v <= 999 ? TABLE_TEXT<5>(v, 0, 4) : NUM5_OTHER(v); }
// -2 when s is empty or does not begin with a digit, else s as a decimal
// number, -1 when it is not one or passes 32767. Inline: the operand of
// nearly every statement passes here.
inline int DIGITS_VALUE(std::string_view s) {
    if (s.empty() || s[0] < '0' || s[0] > '9') return -2;
    if constexpr (std::endian::native == std::endian::little) {
        // Four characters, the most common operand ("0148"): all four tested
        // at once (high half 3, low half at most 9 in every byte), then the
        // pairs of digits joined and the two pairs.
        uint32_t x;
        if (s.size() == 4 && (std::memcpy(&x, s.data(), 4), (x & 0xF0F0F0F0U) == 0x30303030U) &&
            ((x + 0x06060606U) & 0xF0F0F0F0U) == 0x30303030U) {
            uint32_t d = x & 0x0F0F0F0FU;
            uint32_t pairs = d * 10 + (d >> 8);  // bytes 0 and 2: the first and the second pair
            return static_cast<int>((pairs & 0xFF) * 100 + (pairs >> 16 & 0xFF));
        }
    }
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
// The four hexadecimal digits of w (capitals).
inline Str<4> HEX4(uint16_t w) {
    constexpr char digits[] = "0123456789ABCDEF";
    const char r[8] = {digits[w >> 12], digits[(w >> 8) & 0xF], digits[(w >> 4) & 0xF], digits[w & 0xF]};
    return SHORT_TEXT<4>(r, 4);
}
