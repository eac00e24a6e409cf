// Fixed-capacity length-prefixed strings: the string[N] of the shared records.
//
// A Str<N> holds at most N bytes (code page 866) and a length. Assigning a
// longer value keeps its first N bytes, which is the cutting rule every table
// and message of the system relies on. Nothing here allocates.
//
// Positions are 1-based where a function takes or returns a position, as the
// algorithms of the compiler count them; 0 means "not found".
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <type_traits>

template <int N>
struct Str {
    static_assert(N > 0 && N <= 255, "a length-prefixed string holds 1..255 characters");
    static constexpr int CAP = N;

    uint8_t len = 0;
    char s[N] = {};

    // Copies n bytes that may overlap: memmove at run time, a loop when the
    // compiler works out a constant.
    static constexpr void move_in(char* to, const char* from, size_t n) {
        if (std::is_constant_evaluated()) {
            for (size_t i = 0; i < n; ++i) to[i] = from[i];
        } else if (n > 0) {
            std::memmove(to, from, n);
        }
    }

    constexpr Str() = default;
    constexpr Str(std::string_view v) { assign(v); }
    constexpr Str(const char* v) { assign(std::string_view(v)); }
    // clang-format off
    template <int M>
    constexpr Str(const Str<M>& o) { assign(o.view()); }

    constexpr Str& operator=(std::string_view v) { assign(v); return *this; }
    constexpr Str& operator=(const char* v) { assign(std::string_view(v)); return *this; }
    template <int M>
    constexpr Str& operator=(const Str<M>& o) { assign(o.view()); return *this; }
    // clang-format on

    constexpr void assign(std::string_view v) {
        size_t n = std::min<size_t>(v.size(), N);
        move_in(s, v.data(), n);  // v may be a view into s
        len = static_cast<uint8_t>(n);
    }

    constexpr int length() const { return len; }
    constexpr bool empty() const { return len == 0; }
    constexpr std::string_view view() const { return std::string_view(s, len); }
    constexpr operator std::string_view() const { return view(); }

    // 1-based character access; reading outside 1..length gives NUL, so a
    // test of "the character at position p" never reads past the value.
    constexpr char at(int p) const { return (p >= 1 && p <= len) ? s[p - 1] : '\0'; }
    // clang-format off
    constexpr void set(int p, char c) { if (p >= 1 && p <= len) s[p - 1] = c; }
    // clang-format on

    // Appends as much of v as fits.
    constexpr Str& append(std::string_view v) {
        size_t room = static_cast<size_t>(N - len);
        size_t n = std::min(room, v.size());
        move_in(s + len, v.data(), n);
        len = static_cast<uint8_t>(len + n);
        return *this;
    }
    // clang-format off
    constexpr Str& append(char c) { if (len < N) s[len++] = c; return *this; }
    // clang-format on
    constexpr Str& operator+=(std::string_view v) { return append(v); }
    constexpr Str& operator+=(char c) { return append(c); }

    // Keeps the first n characters (n may exceed the length: nothing happens).
    // clang-format off
    constexpr void truncate(int n) { if (n < 0) n = 0; if (n < len) len = static_cast<uint8_t>(n); }
    // clang-format on

    // Pos: first 1-based position of sub, 0 when absent (or when sub is empty).
    constexpr int pos(std::string_view sub) const {
        if (sub.empty()) return 0;
        size_t p = view().find(sub);
        return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
    }
    constexpr int pos(char c) const {
        size_t p = view().find(c);
        return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
    }

    // Copy: count characters from 1-based start, clipped to the value.
    constexpr std::string_view copy(int start, int count) const {
        if (start < 1) start = 1;
        if (start > len || count <= 0) return {};
        int n = std::min(count, len - start + 1);
        return std::string_view(s + start - 1, static_cast<size_t>(n));
    }
    constexpr std::string_view from(int start) const { return copy(start, 255); }

    // Delete: removes count characters from 1-based start (clipped).
    constexpr void del(int start, int count) {
        if (start < 1 || start > len || count <= 0) return;
        int n = std::min(count, len - start + 1);
        move_in(s + start - 1, s + start - 1 + n, static_cast<size_t>(len - start + 1 - n));
        len = static_cast<uint8_t>(len - n);
    }

    // v lies in the characters of this string (run time only).
    bool overlaps(std::string_view v) const {
        std::less<const char*> before;
        return before(v.data(), s + N) && before(s, v.data() + v.size());
    }

    // Insert: puts v before 1-based position p (p = length + 1 appends);
    // what no longer fits at the end is cut off.
    constexpr void insert(std::string_view v, int p) {
        if (p < 1) p = 1;
        if (p > len + 1) p = len + 1;
        const int head = p - 1;
        const int vn = std::min(static_cast<int>(std::min<size_t>(v.size(), N)), N - head);
        const int tail = std::min(len - head, N - head - vn);
        if (!std::is_constant_evaluated() && !overlaps(v)) {
            move_in(s + head + vn, s + head, static_cast<size_t>(tail));
            move_in(s + head, v.data(), static_cast<size_t>(vn));
        } else {
            char tmp[N];  // v is a view into s: its first vn characters are kept first
            move_in(tmp, v.data(), static_cast<size_t>(vn));
            move_in(s + head + vn, s + head, static_cast<size_t>(tail));
            move_in(s + head, tmp, static_cast<size_t>(vn));
        }
        len = static_cast<uint8_t>(head + vn + tail);
    }
};

// clang-format off
template <int N, int M>
constexpr bool operator==(const Str<N>& a, const Str<M>& b) { return a.view() == b.view(); }
template <int N>
constexpr bool operator==(const Str<N>& a, std::string_view b) { return a.view() == b; }
template <int N>
constexpr bool operator==(const Str<N>& a, const char* b) { return a.view() == std::string_view(b); }
// clang-format on

// Byte order of code page 866: unsigned, a shorter prefix is smaller.
inline int compare_bytes(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Concatenation as the compiler's string expressions do it: the result is a
// string of at most 255 characters.
using Text = Str<255>;

// clang-format off
template <int N>
inline Text operator+(const Str<N>& a, std::string_view b) { Text t(a.view()); t.append(b); return t; }
template <int N, int M>
inline Text operator+(const Str<N>& a, const Str<M>& b) { Text t(a.view()); t.append(b.view()); return t; }
template <int N>
inline Text operator+(std::string_view a, const Str<N>& b) { Text t(a); t.append(b.view()); return t; }
template <int N>
inline Text operator+(const Str<N>& a, char c) { Text t(a.view()); t.append(c); return t; }

// Upper-casing changes only the Latin letters a..z.
constexpr char upcase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
template <int N>
constexpr Str<N> upcased(const Str<N>& v) { Str<N> r = v; for (int i = 0; i < r.len; ++i) r.s[i] = upcase(r.s[i]); return r; }
inline Text upcased(std::string_view v) { Text r(v); for (int i = 0; i < r.len; ++i) r.s[i] = upcase(r.s[i]); return r; }
// clang-format on

// Concatenation of any number of texts (string views, Str values, C strings)
// into a string of at most 255 characters.
template <typename... A>
inline Text cat(const A&... parts) {
    Text t;
    (t.append(std::string_view(parts)), ...);
    return t;
}
