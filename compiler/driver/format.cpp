#include "compiler/driver/format.h"

Text STRIP_SLASH(std::string_view s) {
    if (!s.empty() && s.back() == '\\') s.remove_suffix(1);
    return Text(s);
}

Str<11> DEC(long v) {
    // Digits from the end of a buffer; a number of every statement passes
    // here, so no formatted printing.
    char b[24];
    char* p = b + sizeof b;
    unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (v < 0) *--p = '-';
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
    Str<3> d = DEC(v).view();  // kept to at most 3 characters
    Str<3> r;
    for (int i = d.length(); i < 3; ++i) r.append('0');
    r.append(d.view());
    return r;
}

// The value text of NUM4 and NUM5: kept to at most width characters, padded
// with "0" to 3 characters, then with one blank in front to 4. A single
// negative digit gets its zero after the sign ("-05"), so the text still
// converts back to the number.
template <int W>
static Str<W> value_text(int16_t v) {
    Str<W> d = DEC(v).view();
    Str<W> r;
    if (v < 0 && v > -10) {
        r = "-0";
        r.append(d.from(2));
    } else {
        for (int i = d.length(); i < 3; ++i) r.append('0');
        r.append(d.view());
    }
    if (r.length() < 4) r.insert(" ", 1);
    return r;
}

Str<4> NUM4(int16_t v) { return value_text<4>(v); }
Str<5> NUM5(int16_t v) { return value_text<5>(v); }

int DIGITS_VALUE(std::string_view s) {
    if (s.empty() || s[0] < '0' || s[0] > '9') return -2;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
        if (v > 32767) return -1;
    }
    return static_cast<int>(v);
}

Text STRIP_EXT(std::string_view s) {
    size_t p = s.find('.');
    return Text(p == std::string_view::npos ? s : s.substr(0, p));
}

Str<4> HEX4(uint16_t w) {
    static constexpr char digits[] = "0123456789ABCDEF";
    Str<4> r;
    for (int shift = 12; shift >= 0; shift -= 4) r.append(digits[(w >> shift) & 0xF]);
    return r;
}
