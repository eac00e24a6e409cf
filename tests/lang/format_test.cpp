// Number and name formatting shared by the stages and the listings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "compiler/lang/format.h"

namespace {

TEST(Format, StripSlash) {
    EXPECT_EQ(STRIP_SLASH("C:\\").view(), "C:");
    EXPECT_EQ(STRIP_SLASH("D:\\_USM").view(), "D:\\_USM");
    EXPECT_EQ(STRIP_SLASH("D:\\A\\\\").view(), "D:\\A\\");  // only the last one
    EXPECT_EQ(STRIP_SLASH("").view(), "");
    EXPECT_EQ(STRIP_SLASH("\\").view(), "");
}

// The zeros go in front of the whole text, sign included, so -5 becomes "0-5". A longer number is
// cut on the right: 1234 keeps "123" and loses its units.
TEST(Format, Pad3KeepsThreeCharactersPaddedWithZeros) {
    // clang-format off
    struct { int16_t v; const char* text; } cases[] = {
        {0, "000"}, {7, "007"}, {42, "042"}, {999, "999"}, {1234, "123"}, {-5, "0-5"}, {-12, "-12"},
    };
    // clang-format on
    for (auto& k : cases) EXPECT_EQ(PAD3(k.v).view(), k.text) << k.v;
}

struct ValueCase {
    int16_t v;
    const char* num4;
    const char* num5;
};

// The number is filled with zeros to three characters, the sign counted among them and kept in
// front, then set right in four: -5 gives "-05", then " -05".
TEST(Format, Num4AndNum5) {
    // clang-format off
    ValueCase cases[] = {
        {0, " 000", " 000"},       {7, " 007", " 007"},       {99, " 099", " 099"},
        {100, " 100", " 100"},     {999, " 999", " 999"},     {1000, "1000", "1000"},
        {9999, "9999", "9999"},    {10000, "1000", "10000"},  {32767, "3276", "32767"},
        {-1, " -01", " -01"},      {-5, " -05", " -05"},      {-9, " -09", " -09"},
        {-10, " -10", " -10"},     {-99, " -99", " -99"},     {-100, "-100", "-100"},
        {-1234, "-123", "-1234"},  {-32768, "-327", "-3276"},
    };
    // clang-format on
    for (auto& k : cases) {
        // The two differ only where the text is longer than four characters. NUM4 cuts 10000 to
        // "1000", NUM5 keeps it whole and first cuts at six characters, -32768 to "-3276".
        EXPECT_EQ(NUM4(k.v).view(), k.num4) << k.v;
        EXPECT_EQ(NUM5(k.v).view(), k.num5) << k.v;
    }
}

// A value text must read back as the number it was made from (leading
// blanks, a sign, digits), which is what the single negative digits broke.
TEST(Format, SmallValueTextsConvertBack) {
    // Both ends of the range fit in four characters, so no text here is cut; a cut one, as for
    // -32768, could not read back.
    for (int v = -999; v <= 9999; ++v) {
        std::string t(NUM5(static_cast<int16_t>(v)).view());
        char* end = nullptr;
        // Base 10 is given because of the leading zeros: with base 0 the text " 010" would be read
        // as octal 8.
        long back = std::strtol(t.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so reaching the terminator shows that
        // the whole text was one number. A text like "0-5" would stop at the minus sign.
        ASSERT_EQ(*end, '\0') << t;
        ASSERT_EQ(back, v) << t;
    }
}

// -2 means that the text does not begin with a digit, -1 that it does but holds something else
// later or exceeds 32767. In the four-character cases '/' and ':' are the neighbours of '0' and
// '9' in ASCII, and '?' shares their high four bits, so a check by those bits alone would let it
// pass.
TEST(Format, DigitsValue) {
    // clang-format off
    struct { const char* s; int v; } cases[] = {
        {"", -2},     {"A1", -2},    {"-1", -2},     {" 1", -2},   {"$1F", -2},
        {"0", 0},     {"007", 7},    {"12", 12},     {"32767", 32767},
        {"32768", -1}, {"99999999999", -1}, {"12A", -1}, {"1 2", -1}, {"1.5", -1},
        // four characters, read at once
        {"0148", 148}, {"0000", 0},   {"9999", 9999}, {"1:34", -1}, {"123/", -1},
        {"12?4", -1},  {"9A99", -1},
    };
    // clang-format on
    for (auto& k : cases) EXPECT_EQ(DIGITS_VALUE(k.s), k.v) << '"' << k.s << '"';
}

// The cut is at the first dot, not the last: "A.B.C" gives "A", and a name that begins with a dot
// gives nothing.
TEST(Format, StripExt) {
    EXPECT_EQ(STRIP_EXT("A.USM").view(), "A");
    EXPECT_EQ(STRIP_EXT("MOTOR").view(), "MOTOR");
    EXPECT_EQ(STRIP_EXT("A.B.C").view(), "A");
    EXPECT_EQ(STRIP_EXT(".CMM").view(), "");
    EXPECT_EQ(STRIP_EXT("").view(), "");
}

// 0x1A2B has four different digits, so it shows a wrong digit order that 0 and 0xFFFF would hide.
TEST(Format, Hex4) {
    EXPECT_EQ(HEX4(0).view(), "0000");
    EXPECT_EQ(HEX4(0x00FF).view(), "00FF");
    EXPECT_EQ(HEX4(0xBEEF).view(), "BEEF");
    EXPECT_EQ(HEX4(0x1A2B).view(), "1A2B");
    EXPECT_EQ(HEX4(0xFFFF).view(), "FFFF");
}

// The width is a minimum here: a longer text comes back whole, where NUM4 and PAD3 would cut it.
// 429059 checks a value beyond 16 bits.
TEST(Format, DecimalAndAlignment) {
    EXPECT_EQ(DEC(0).view(), "0");
    EXPECT_EQ(DEC(-17).view(), "-17");
    EXPECT_EQ(DEC(429059).view(), "429059");
    EXPECT_EQ(DECW(5, 3).view(), "  5");
    EXPECT_EQ(DECW(1234, 3).view(), "1234");
    EXPECT_EQ(RIGHT("AB", 5).view(), "   AB");
    EXPECT_EQ(RIGHT("ABCDEF", 3).view(), "ABCDEF");
}

}  // namespace
