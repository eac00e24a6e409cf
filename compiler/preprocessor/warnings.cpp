/*
 * Gathers the warnings of one source in a fixed table in PrepState, and finds a name left in
 * braces on a finished line. WARN_START comes first, as it empties the table and the UTF-8
 * verdict; WARN_KEYWORD and WARN_BYTES then take positions from pp.org.next as it stands at the
 * call. WARN_FINISH comes last, because a later line can still overturn either verdict it reports.
 * BRACE_LEFT keeps no state.
 */
#include "compiler/preprocessor/warnings.h"

#include <cstring>

#include "compiler/preprocessor/reader.h"

namespace {

bool begins(const Text& s, std::string_view w) {
    return s.len >= w.size() && std::memcmp(s.s, w.data(), w.size()) == 0;
}

void ADD_WARNING(PrepState& pp, const LineOrigin& at, WarningKind k) {
    if (pp.nwarn >= MAXWARN) return;  // the first ones are kept
    pp.warn[pp.nwarn++] = PrepWarning{at, k};
}

// The length of the UTF-8 sequence that begins at s[i] (2 to 4, never an
// overlong form or a surrogate), or 0 when the bytes are no such sequence.
int utf8_sequence(std::string_view s, size_t i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    int n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + static_cast<size_t>(n) > s.size()) return 0;
    const unsigned char b1 = static_cast<unsigned char>(s[i + 1]);
    // The second byte's range depends on the lead: E0 80 would begin an overlong form, ED A0 a
    // surrogate, and F4 90 a code above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
    if (b1 < lo || b1 > hi) return 0;
    for (int k = 2; k < n; ++k) {
        const unsigned char bk = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if (bk < 0x80 || bk > 0xBF) return 0;
    }
    return n;
}

}  // namespace

std::string_view WARNING_TEXT(WarningKind k) {
    switch (k) {
    case WarningKind::strayEndif: return "ENDIF outside a conditional section";
    case WarningKind::strayElseif: return "ELSEIF outside a conditional section";
    case WarningKind::openSection: return "conditional section not closed by ENDIF before the end of the source";
    case WarningKind::utf8: return "looks like UTF-8; sources are code page 866: iconv -f utf-8 -t cp866";
    }
    return "";
}

void WARN_START(PrepCtx& c) {
    PrepState& pp = c.pp;
    pp.nwarn = 0;
    pp.utf8 = PrepState::Utf8::none;
}

void WARN_KEYWORD(PrepCtx& c, const Text& s) {
    PrepState& pp = c.pp;
    if (begins(s, "ENDIF")) {
        if (!pp.incond) ADD_WARNING(pp, pp.org.next, WarningKind::strayEndif);
    } else if (begins(s, "IFDEF") || begins(s, "IFNDEF")) {
        // Each opening overwrites the last, so WARN_FINISH names the latest one.
        pp.condOpened = pp.org.next;
    } else if (begins(s, "ELSEIF")) {
        if (!pp.incond) ADD_WARNING(pp, pp.org.next, WarningKind::strayElseif);
    }
}

void WARN_BYTES(PrepCtx& c, std::string_view line) {
    PrepState& pp = c.pp;
    // One malformed sequence settles the whole source: not8 is final and also replaces an earlier
    // all8.
    if (pp.utf8 == PrepState::Utf8::not8) return;
    bool any = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (static_cast<unsigned char>(line[i]) < 0x80) continue;
        int n = utf8_sequence(line, i);
        if (n == 0) {
            pp.utf8 = PrepState::Utf8::not8;
            return;
        }
        any = true;
        // The loop's own ++i makes the last step: two bytes at 4 lead to 6.
        i += static_cast<size_t>(n - 1);
    }
    if (any && pp.utf8 == PrepState::Utf8::none) {
        pp.utf8 = PrepState::Utf8::all8;
        pp.utf8At = pp.org.next;
    }
}

void WARN_FINISH(PrepCtx& c) {
    PrepState& pp = c.pp;
    if (pp.incond) ADD_WARNING(pp, pp.condOpened, WarningKind::openSection);
    if (pp.utf8 == PrepState::Utf8::all8) ADD_WARNING(pp, pp.utf8At, WarningKind::utf8);
}

bool BRACE_LEFT(std::string_view line, std::string_view& name) {
    size_t a = line.find('{');
    // CMTPOS counts from 1, hence a + 1. Without a ';' it gives 81, so a brace beyond column 80 is
    // not reported.
    if (a == std::string_view::npos || static_cast<int>(a) + 1 >= CMTPOS(line)) return false;
    size_t b = line.find('}', a + 1);
    if (b == std::string_view::npos) return false;
    name = line.substr(a + 1, b - a - 1);
    return true;
}
