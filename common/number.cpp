#include "common/number.h"

namespace {

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

}  // namespace

bool to_number(std::string_view text, int16_t& value) {
    value = 0;
    size_t p = 0;
    while (p < text.size() && text[p] == ' ') ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    int base = 10;
    if (p < text.size() && text[p] == '$') {
        base = 16;
        ++p;
    }
    if (p == text.size()) return false;
    int64_t v = 0;
    for (; p < text.size(); ++p) {
        int d = base == 16 ? hex_digit(text[p]) : (text[p] >= '0' && text[p] <= '9' ? text[p] - '0' : -1);
        if (d < 0) return false;
        v = v * base + d;
        if (v > int64_t{0xFFFFFFFF}) return false;
    }
    if (negative) v = -v;
    value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFF));
    return true;
}
