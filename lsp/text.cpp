/*
 * Converts text between UTF-8 and code page 866, positions between bytes and UTF-16 columns, and
 * host paths to and from file URIs. Conversion from UTF-8, validation and column counting all step
 * through decode, so they agree on where a character begins and how far a bad byte reaches. The
 * code page table is built on first use from to_host, and the reverse lookup is built from that
 * table.
 */
#include "lsp/text.h"

#include <array>
#include <cstdint>

#include "platform/dos.h"

namespace usml {

namespace {

// Decodes one UTF-8 character at s[i]; false (and one byte) when invalid.
bool decode(std::string_view s, size_t& i, uint32_t& cp) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        cp = b;
        ++i;
        return true;
    }
    // n is the number of continuation bytes; 0 marks a byte that cannot start a character.
    size_t n = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    if (n == 0 || s.size() - i <= n) {
        ++i;
        return false;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F for n = 1, 0x0F for 2, 0x07 for 3.
    cp = b & (0x3Fu >> n);
    for (size_t k = 1; k <= n; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            // Steps over the lead byte only, so that in C3 41 the letter A is still read as
            // itself.
            ++i;
            return false;
        }
        cp = cp << 6 | (c & 0x3F);
    }
    // The smallest code point that needs n continuation bytes; anything lower is an overlong form,
    // as C0 80 for 0. Surrogates are refused too.
    static constexpr uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += n + 1;
    return true;
}

struct Table {
    std::array<std::string, 256> toUtf8;
};

const Table& table() {
    static const Table t = [] {
        Table r;
        for (int b = 0; b < 256; ++b) {
            char ch = static_cast<char>(b);
            r.toUtf8[static_cast<size_t>(b)] = b < 0x80 ? std::string(1, ch) : to_host(std::string_view(&ch, 1));
        }
        return r;
    }();
    return t;
}

// high[k] is the code point of byte 0x80 + k. An entry left at 0 cannot match, since cp is at
// least 0x80 by then.
uint8_t cp866_of(uint32_t cp) {
    if (cp < 0x80) return static_cast<uint8_t>(cp);
    static const std::array<uint32_t, 128> high = [] {
        std::array<uint32_t, 128> h{};
        const Table& t = table();
        for (int b = 0x80; b < 256; ++b) {
            std::string_view u = t.toUtf8[static_cast<size_t>(b)];
            size_t i = 0;
            uint32_t c = 0;
            if (!u.empty() && decode(u, i, c)) h[static_cast<size_t>(b - 0x80)] = c;
        }
        return h;
    }();
    for (size_t k = 0; k < high.size(); ++k)
        if (high[k] == cp) return static_cast<uint8_t>(0x80 + k);
    return '?';
}

}  // namespace

std::string utf8_to_cp866(std::string_view s) {
    std::string out;
    // Each step reads at least one byte and writes exactly one, so the output never outgrows this.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        uint32_t cp = 0;
        if (decode(s, i, cp)) out.push_back(static_cast<char>(cp866_of(cp)));
        else out.push_back('?');
    }
    return out;
}

std::string cp866_to_utf8(std::string_view s) {
    const Table& t = table();
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (char ch : s) out += t.toUtf8[static_cast<unsigned char>(ch)];
    return out;
}

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    uint32_t cp;
    while (i < s.size())
        if (!decode(s, i, cp)) return false;
    return true;
}

// The lines are views into text and must not outlive it. A final line end is followed by one more,
// empty line: "A\n" gives "A" and "", and an empty text gives one empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t nl = text.find('\n', at);
        size_t end = nl == std::string_view::npos ? text.size() : nl;
        std::string_view l = text.substr(at, end - at);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back(l);
        if (nl == std::string_view::npos) break;
        at = nl + 1;
    }
    return lines;
}

// An invalid byte counts as one column. A column in the middle of a surrogate pair lands after the
// whole character, and a negative one gives 0.
size_t byte_of_column(std::string_view line, long column) {
    size_t i = 0;
    long col = 0;
    while (i < line.size() && col < column) {
        uint32_t cp = 0;
        if (!decode(line, i, cp)) cp = '?';
        col += cp >= 0x10000 ? 2 : 1;
    }
    return i;
}

// A byte offset inside a character counts that character in full.
long column_of_byte(std::string_view line, size_t byte) {
    size_t i = 0;
    long col = 0;
    while (i < line.size() && i < byte) {
        uint32_t cp = 0;
        if (!decode(line, i, cp)) cp = '?';
        col += cp >= 0x10000 ? 2 : 1;
    }
    return col;
}

long utf16_length(std::string_view line) { return column_of_byte(line, line.size()); }

size_t offset_of(std::string_view text, long line, long column) {
    size_t at = 0;
    for (long l = 0; l < line; ++l) {
        size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) return text.size();
        at = nl + 1;
    }
    size_t end = text.find('\n', at);
    std::string_view l = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    return at + byte_of_column(l, column);
}

std::string uri_to_path(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.substr(0, scheme.size()) != scheme) return {};
    uri.remove_prefix(scheme.size());
    if (uri.empty() || uri[0] != '/') {  // file://host/path: only the local host
        size_t slash = uri.find('/');
        if (slash == std::string_view::npos) return {};
        std::string_view host = uri.substr(0, slash);
        if (host != "localhost") return {};
        uri.remove_prefix(slash);
    }
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        char c = uri[i];
        if (c == '%' && i + 2 < uri.size()) {
            auto hex = [](char h) -> int {
                if (h >= '0' && h <= '9') return h - '0';
                if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                return -1;
            };
            {
                // A '%' without two hex digits after it stays as written. "%20" gives 2 * 16 + 0 =
                // 32, a space.
                int a = hex(uri[i + 1]), b = hex(uri[i + 2]);
                if (a >= 0 && b >= 0) {
                    out.push_back(static_cast<char>(a * 16 + b));
                    i += 2;
                    continue;
                }
            }
        }
        // Only a raw '?' or '#' ends the path; the escaped forms %3F and %23 were added above and
        // skip this test.
        if (c == '?' || c == '#') break;
        out.push_back(c);
    }
    return out;
}

// Works byte by byte, so a UTF-8 character of two bytes becomes two escapes; '/' stays plain to
// keep the path's structure.
std::string path_to_uri(std::string_view path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (char ch : path) {
        unsigned char c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Changes ASCII letters only and keeps the length, so byte columns taken before the call still fit
// the result.
std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

bool ieq(std::string_view a, std::string_view b) { return a.size() == b.size() && upper(a) == upper(b); }

}  // namespace usml
