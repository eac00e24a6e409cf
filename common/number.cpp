#include "common/number.h"

namespace {

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// The digits after the sign, in the given base: at least one, nothing
// else, and the magnitude within 32 bits; the value is its low 16 bits.
bool finish(int64_t v, bool negative, int16_t& value) {
    if (negative) v = -v;
    value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFF));
    return true;
}

bool decimal_number(std::string_view digits, bool negative, int16_t& value) {
    if (digits.empty()) return false;
    // Nine digits stay below 32 bits; only a longer text needs the bound
    // tested at every digit.
    const bool bounded = digits.size() > 9;
    int64_t v = 0;
    for (char ch : digits) {
        unsigned d = static_cast<unsigned char>(ch) - static_cast<unsigned>('0');
        if (d > 9) return false;
        v = v * 10 + d;
        if (bounded && v > int64_t{0xFFFFFFFF}) return false;
    }
    return finish(v, negative, value);
}

bool hex_number(std::string_view digits, bool negative, int16_t& value) {
    if (digits.empty()) return false;
    int64_t v = 0;
    for (char ch : digits) {
        int d = hex_digit(ch);
        if (d < 0) return false;
        v = v * 16 + d;
        if (v > int64_t{0xFFFFFFFF}) return false;
    }
    return finish(v, negative, value);
}

}  // namespace

bool to_number(std::string_view text, int16_t& value) {
    value = 0;
    size_t p = 0;
    while (p < text.size() && text[p] == ' ') ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p < text.size() && text[p] == '$') return hex_number(text.substr(p + 1), negative, value);
    return decimal_number(text.substr(p), negative, value);
}
