#include "common/number.h"

namespace {

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// The value is the low 16 bits of the magnitude, negated for a '-'.
bool finish(int64_t v, bool negative, int16_t& value) {
    if (negative) v = -v;
    value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFF));
    return true;
}

// The digits p..end after the sign: at least one, nothing else, and the
// magnitude within 32 bits.
bool decimal_number(const char* p, const char* end, bool negative, int16_t& value) {
    if (p == end) return false;
    int64_t v = 0;
    if (end - p <= 9) {  // nine digits stay below 32 bits
        for (; p < end; ++p) {
            unsigned d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
            if (d > 9) return false;
            v = v * 10 + d;
        }
        return finish(v, negative, value);
    }
    for (; p < end; ++p) {
        unsigned d = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
        if (d > 9) return false;
        v = v * 10 + d;
        if (v > int64_t{0xFFFFFFFF}) return false;
    }
    return finish(v, negative, value);
}

bool hex_number(const char* p, const char* end, bool negative, int16_t& value) {
    if (p == end) return false;
    int64_t v = 0;
    for (; p < end; ++p) {
        int d = hex_digit(*p);
        if (d < 0) return false;
        v = v * 16 + d;
        if (v > int64_t{0xFFFFFFFF}) return false;
    }
    return finish(v, negative, value);
}

}  // namespace

bool to_number(std::string_view text, int16_t& value) {
    // Three digits, alone or after one blank: the form of nearly every
    // operand text of a monitor line, read without the general loop.
    if (text.size() == 3 || (text.size() == 4 && text[0] == ' ')) {
        const char* d = text.data() + text.size() - 3;
        unsigned a = static_cast<unsigned char>(d[0]) - static_cast<unsigned>('0');
        unsigned b = static_cast<unsigned char>(d[1]) - static_cast<unsigned>('0');
        unsigned e = static_cast<unsigned char>(d[2]) - static_cast<unsigned>('0');
        if (a <= 9 && b <= 9 && e <= 9) {
            value = static_cast<int16_t>(a * 100 + b * 10 + e);
            return true;
        }
    }
    value = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && *p == ' ') ++p;
    // Most texts are digits after the blanks: no sign and no "$" to look for.
    if (p < end && static_cast<unsigned char>(*p) - static_cast<unsigned>('0') <= 9)
        return decimal_number(p, end, false, value);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p < end && *p == '$') return hex_number(p + 1, end, negative, value);
    return decimal_number(p, end, negative, value);
}
