// Code page 866 texts written in the source as UTF-8.
//
// Every fixed text of the programs is stored and compared as code page 866
// bytes. The sources keep them readable: "Обработано"_cp is converted at
// compile time into its code page 866 bytes and yields a std::string_view
// of them. A character that code page 866 cannot hold is a compile error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cp866_detail {

template <size_t N>
struct Utf8Text {
    char b[N] = {};
    constexpr Utf8Text(const char (&s)[N]) {
        for (size_t i = 0; i < N; ++i) b[i] = s[i];
    }
};

// Code page 866 byte for a Unicode code point; fails to compile otherwise.
consteval uint8_t to866(uint32_t u) {
    if (u < 0x80) return static_cast<uint8_t>(u);
    if (u >= 0x410 && u <= 0x43F) return static_cast<uint8_t>(0x80 + (u - 0x410));  // А..п
    if (u >= 0x440 && u <= 0x44F) return static_cast<uint8_t>(0xE0 + (u - 0x440));  // р..я
    // clang-format off
    if (u == 0x401) return 0xF0;  // Ё
    if (u == 0x451) return 0xF1;  // ё
    if (u == 0x2116) return 0xFC;  // №
    if (u == 0xB0) return 0xF8;    // °
    // clang-format on
    throw "character without a code page 866 spelling";
}

template <size_t N>
struct Bytes {
    char b[N] = {};
    size_t n = 0;
};

template <Utf8Text T>
consteval auto convert() {
    Bytes<sizeof(T.b)> out;
    size_t i = 0;
    while (i + 1 < sizeof(T.b)) {
        uint8_t c = static_cast<uint8_t>(T.b[i]);
        uint32_t u = 0;
        // clang-format off
        if (c < 0x80) { u = c; i += 1; }
        else if ((c & 0xE0) == 0xC0) { u = ((c & 0x1Fu) << 6) | (static_cast<uint8_t>(T.b[i + 1]) & 0x3Fu); i += 2; }
        else if ((c & 0xF0) == 0xE0) {
            u = ((c & 0x0Fu) << 12) | ((static_cast<uint8_t>(T.b[i + 1]) & 0x3Fu) << 6) |
                (static_cast<uint8_t>(T.b[i + 2]) & 0x3Fu);
            i += 3;
        } else throw "unsupported UTF-8 sequence";
        // clang-format on
        out.b[out.n++] = static_cast<char>(to866(u));
    }
    return out;
}

template <Utf8Text T>
inline constexpr auto stored = convert<T>();

}  // namespace cp866_detail

template <cp866_detail::Utf8Text T>
constexpr std::string_view operator""_cp() {
    return std::string_view(cp866_detail::stored<T>.b, cp866_detail::stored<T>.n);
}
