#include "compiler/driver/format.h"

#include <array>
#include <cstring>

Text STRIP_SLASH(std::string_view s) {
    if (!s.empty() && s.back() == '\\') s.remove_suffix(1);
    return Text(s);
}

namespace {

// The decimal text of v, without leading zeros or blanks, at the end of a
// buffer of 24 characters; returns where it begins. A number of every
// statement passes here, so no formatted printing.
char* decimal(long v, char (&b)[24]) {
    char* p = b + sizeof b;
    unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) *--p = '-';
    return p;
}

// 0..999 as a blank and exactly three digits: the texts of NUM4 and NUM5
// for these numbers, and from the second character on those of PAD3.
constexpr std::array<std::array<char, 8>, 1000> kBlankThree = [] {
    std::array<std::array<char, 8>, 1000> t{};
    for (int v = 0; v < 1000; ++v) t[v] = {' ', static_cast<char>('0' + v / 100), static_cast<char>('0' + v / 10 % 10),
                                           static_cast<char>('0' + v % 10)};
    return t;
}();

// A text of at most 8 characters made in a buffer, taken into a string by
// one copy of fixed size.
template <int N>
Str<N> short_text(const char* b, int n) {
    static_assert(N <= 8, "a short text");
    Str<N> r;
    std::memcpy(r.s, b, N);
    r.len = static_cast<uint8_t>(n);
    return r;
}

}  // namespace

Str<11> DEC(long v) {
    char b[24];
    char* p = decimal(v, b);
    return Str<11>(std::string_view(p, static_cast<size_t>(b + sizeof b - p)));
}

Text RIGHT(std::string_view s, int width) {
    Text t;
    for (int i = static_cast<int>(s.size()); i < width; ++i) t.append(' ');
    t.append(s);
    return t;
}

Text DECW(long v, int width) { return RIGHT(DEC(v).view(), width); }

Str<3> PAD3(int16_t v) {
    if (v >= 0 && v <= 999) return short_text<3>(kBlankThree[v].data() + 1, 3);
    // The first 3 characters of the text, zeros in front of a shorter one.
    char r[8] = {};
    char b[24];
    const char* d = decimal(v, b);
    int n = static_cast<int>(b + sizeof b - d);
    if (n > 3) n = 3;
    r[0] = n >= 3 ? d[0] : '0';
    r[1] = n >= 2 ? d[n - 2] : '0';
    r[2] = d[n - 1];
    return short_text<3>(r, 3);
}

// The value text of NUM4 and NUM5: kept to at most width characters, padded
// with "0" to 3 characters, then with one blank in front to 4. A single
// negative digit gets its zero after the sign ("-05"), so the text still
// converts back to the number.
template <int W>
Str<W> value_text(int16_t v) {
    if (v >= 0 && v <= 999) return short_text<W>(kBlankThree[v].data(), 4);
    char r[8] = {' '};
    char b[24];
    const char* d = decimal(v, b);
    int n = static_cast<int>(b + sizeof b - d);
    if (n >= 4) return Str<W>(std::string_view(d, static_cast<size_t>(n)));  // cut to W
    if (v > -10) {  // -9..-1
        r[1] = '-';
        r[2] = '0';
        r[3] = d[1];
    } else {  // -99..-10: three characters and the blank
        r[1] = d[0];
        r[2] = d[1];
        r[3] = d[2];
    }
    return short_text<W>(r, 4);
}

Str<4> NUM4(int16_t v) { return value_text<4>(v); }
Str<5> NUM5(int16_t v) { return value_text<5>(v); }

Text STRIP_EXT(std::string_view s) {
    size_t p = s.find('.');
    return Text(p == std::string_view::npos ? s : s.substr(0, p));
}

Str<4> HEX4(uint16_t w) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const char r[8] = {digits[w >> 12], digits[(w >> 8) & 0xF], digits[(w >> 4) & 0xF], digits[w & 0xF]};
    return short_text<4>(r, 4);
}
