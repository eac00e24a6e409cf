#include "compiler/lang/format.h"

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

Str<3> PAD3_OTHER(int16_t v) {
    char r[8] = {};
    char b[24];
    const char* d = decimal(v, b);
    int n = static_cast<int>(b + sizeof b - d);
    if (n > 3) n = 3;
    r[0] = n >= 3 ? d[0] : '0';
    r[1] = n >= 2 ? d[n - 2] : '0';
    r[2] = d[n - 1];
    return SHORT_TEXT<3>(r, 3);
}

// The value text of NUM4 and NUM5: kept to at most width characters, padded
// with "0" to 3 characters, then with one blank in front to 4. A single
// negative digit gets its zero after the sign ("-05"), so the text still
// converts back to the number.
template <int W>
Str<W> value_text(int16_t v) {
    char r[8] = {' '};
    char b[24];
    const char* d = decimal(v, b);
    int n = static_cast<int>(b + sizeof b - d);
    // clang-format off
    if (n >= 4) return Str<W>(std::string_view(d, static_cast<size_t>(n)));  // cut to W
    if (v > -10) {  // -9..-1
        // clang-format on
        r[1] = '-';
        r[2] = '0';
        r[3] = d[1];
    } else {  // -99..-10: three characters and the blank
        r[1] = d[0];
        r[2] = d[1];
        r[3] = d[2];
    }
    return SHORT_TEXT<W>(r, 4);
}

Str<4> NUM4_OTHER(int16_t v) { return value_text<4>(v); }
Str<5> NUM5_OTHER(int16_t v) { return value_text<5>(v); }

Text STRIP_EXT(std::string_view s) {
    size_t p = s.find('.');
    return Text(p == std::string_view::npos ? s : s.substr(0, p));
}
