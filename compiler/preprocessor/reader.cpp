// Source line reader: the finish that leaves the text in the source text
// buffer, the line tests, the lines appended to the current buffer and the
// joining of labels that stand alone on a line. (The first pass over a
// source file, which calls the other steps, is in preprocessor.cpp.)
#include "compiler/preprocessor/reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/cp866.h"
#include "compiler/preprocessor/origin.h"
#include "compiler/run/stats.h"

namespace {

constexpr std::string_view kTooManyGenerated = ";**** Превышено число СТРОК при  ГЕНЕРАЦИИ файла ****"_cp;

constexpr unsigned char uc(char ch) { return static_cast<unsigned char>(ch); }

// A character as the key test sees it: blanks and control characters as
// blanks, Latin letters upper-cased. (Looked up in a table made once.)
constexpr auto kSeen = [] {
    struct Table {
        char of[256] = {};
    } t;
    for (int i = 0; i < 256; ++i) t.of[i] = i <= 32 ? ' ' : upcase(static_cast<char>(i));
    return t;
}();
char seen(char ch) { return kSeen.of[uc(ch)]; }

// A line of one buffer into a line of the other: the characters are
// copied as the whole slot, in one fixed copy.
void copy_slot(Str<80>& to, const Str<80>& from) {
    std::memcpy(to.s, from.s, sizeof to.s);
    to.len = from.len;
}

// A line has content when its first character that is neither a blank nor
// a backspace exists and is not ';'.
bool has_content(const Str<80>& l) {
    for (int q = 1; q <= l.length(); ++q) {
        char ch = l.at(q);
        if (ch == ' ' || ch == 8) continue;
        return ch != ';';
    }
    return false;
}

// The first ':' of a buffer line when it stands in the first nine
// positions, else 0. The slot always holds eight bytes; on a little-endian
// machine they are tested at once (the lowest byte marked is a ':').
int early_colon(const Str<80>& line) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101u;
        uint64_t w;
        std::memcpy(&w, line.s, 8);
        const uint64_t y = w ^ ones * ':';
        const uint64_t z = (y - ones) & ~y & ones * 0x80u;
        if (z != 0) {
            const int q = std::countr_zero(z) / 8;
            return q < line.len ? q + 1 : 0;
        }
        return line.len > 8 && line.s[8] == ':' ? 9 : 0;
    }
    const int p = line.pos(':');
    return p <= 9 ? p : 0;
}

// Curline in the form the key test sees: control characters and blanks as
// blanks, Latin letters upper-cased.
void as_seen(Text& l) {
    int i = 0;
    // Eight characters at a time while they are all blanks or printable
    // Latin (0x20..0x7f): then only a..z change, losing their 0x20 bit.
    constexpr uint64_t ones = 0x0101010101010101u, high = ones * 0x80u;
    for (uint64_t w; i + 8 <= l.len; i += 8) {
        std::memcpy(&w, l.s + i, 8);
        if (((w - ones * 0x20u) | w) & high) break;  // a control or a high byte (or a borrow): one at a time
        const uint64_t letter = (w + ones * (0x80 - 'a')) & ~(w + ones * (0x80 - 'z' - 1)) & high;
        w ^= letter >> 2;
        std::memcpy(l.s + i, &w, 8);
    }
    for (; i < l.len; ++i) l.s[i] = seen(l.s[i]);
}

// l[i] starts kw as the key test sees the line.
bool starts_key(std::string_view l, size_t i, std::string_view kw) {
    if (l.size() - i < kw.size()) return false;
    for (size_t k = 0; k < kw.size(); ++k)
        if (seen(l[i + k]) != kw[k]) return false;
    return true;
}

// The characters the line tests look for, by class.
enum : uint8_t { kLetterI = 1, kLt = 2, kGt = 4, kLb = 8, kRb = 16, kSemi = 32 };
constexpr auto kMark = [] {
    struct Table {
        uint8_t of[256] = {};
    } t;
    t.of[uc('I')] = t.of[uc('i')] = kLetterI;
    t.of[uc('<')] = kLt;
    t.of[uc('>')] = kGt;
    t.of[uc('{')] = kLb;
    t.of[uc('}')] = kRb;
    t.of[uc(';')] = kSemi;
    return t;
}();

// What the line tests find in the first r characters of l (1-based
// positions, 0 when absent): the first INCLUDE and IF as the key test sees
// the line, and the first '<', '>', '{' and '}'. key: an 'I', '<' or '{'
// stands there. The walk ends at an INCLUDE, the first test that succeeds,
// or at the first ';' (semi), where the comment begins.
struct Marks {
    int include = 0, ifkw = 0, lt = 0, gt = 0, lb = 0, rb = 0, semi = 0;
    bool key = false;
};
Marks line_marks(std::string_view l, int r) {
    Marks m;
    const auto* const from = reinterpret_cast<const unsigned char*>(l.data());
    // Most lines begin with a run of blanks: passed over eight at a time.
    const unsigned char* q = from;
    constexpr uint64_t EIGHT_BLANKS = 0x2020202020202020u;
    for (uint64_t eight; from + r - q >= 8 && (std::memcpy(&eight, q, 8), eight == EIGHT_BLANKS);) q += 8;
    for (; q != from + r; ++q) {
        const uint8_t k = kMark.of[*q];
        if (k == 0) continue;
        const size_t i = static_cast<size_t>(q - from);
        const int p = static_cast<int>(i) + 1;
        if (k == kLetterI) {
            m.key = true;
            // The character after the 'I' tells the two keywords apart.
            const char next = i + 1 < l.size() ? seen(l[i + 1]) : '\0';
            if (next == 'N' && starts_key(l, i, "INCLUDE")) {
                m.include = p;
                return m;
            }
            if (next == 'F' && m.ifkw == 0) m.ifkw = p;  // "IF"
        } else if (k == kLt) {
            m.key = true;
            if (m.lt == 0) m.lt = p;
        } else if (k == kLb) {
            m.key = true;
            if (m.lb == 0) m.lb = p;
        } else if (k == kGt) {
            if (m.gt == 0) m.gt = p;
        } else if (k == kRb) {
            if (m.rb == 0) m.rb = p;
        } else {
            m.semi = p;
            return m;
        }
    }
    return m;
}

// HASPAIR from the first positions of its two characters before the comment.
bool pair_before(int pa, int pb, int cmtpos) { return pa > 0 && pa < cmtpos && pa < pb && pb < cmtpos; }

}  // namespace

std::string_view WRONG_NAME(const PrepCtx& c, std::string_view name) {
    return c.job.wrongName.empty() ? name : std::string_view(c.job.wrongName);
}

void PREPFINISH(PrepCtx& c) {
    PrepState& pp = c.pp;
    pp.cur->N = pp.linecnt;
    if (pp.cur == &c.text2) {
        for (int i = 1; i <= pp.linecnt; ++i) copy_slot(c.text.L[i], c.text2.L[i]);
        ORIGIN_FINISH(c, pp.linecnt);
    }
    c.text.N = pp.linecnt;
}

bool LINE_OF_INTEREST(PrepCtx& c, bool& include) {
    PrepState& pp = c.pp;
    Text& l = pp.curline;
    include = false;
    // Every test looks at the line before its comment only (INCLUDE and IF
    // may start at the comment position at the latest). The walk over a line
    // of up to 80 characters finds the comment as well: its first ';', or
    // none (81); a longer line may have it past 81 and is searched first.
    const bool upTo80 = l.length() <= 80;
    if (!upTo80) pp.cmtpos = CMTPOS(l);
    int r = upTo80 ? l.length() : std::min(l.length(), pp.cmtpos);
    const Marks m = line_marks(l.view(), r);
    if (upTo80) {
        if (m.semi > 0) r = m.semi;
        pp.cmtpos = m.semi > 0 ? m.semi : (m.include > 0 ? CMTPOS(l) : 81);
    }
    // With no 'I', '<' or '{' there only the last test can succeed.
    if (!m.key && !pp.incond) return false;
    // HASKEY("INCLUDE"); keypos is where the word stands first, also in the comment.
    pp.keypos = m.include;
    if (m.include == 0 && r < l.length()) {  // (a line with no comment has no rest)
        int p = KEYPOS(l.from(r + 1), "INCLUDE");
        if (p > 0) pp.keypos = p + r;
    }
    if (m.include > 0 || m.ifkw > 0) {  // HASKEY("INCLUDE"), HASKEY("IF")
        include = m.include > 0;
        as_seen(l);
        return true;
    }
    return pair_before(m.lt, m.gt, pp.cmtpos) || pair_before(m.lb, m.rb, pp.cmtpos) || pp.incond;
}

[[gnu::noinline]] bool buffer_full(PrepCtx& c) {
    PrepState& pp = c.pp;
    c.dos.writeln(kTooManyGenerated);
    pp.cur->L[MAXU] = kTooManyGenerated;
    pp.cur->plain[MAXU] = false;
    ORIGIN_PUT(c, MAXU);
    c.job.ferr = true;
    return true;
}

bool PUTLINES(PrepCtx& c, const TextBuf& from, int k, int n) {
    PrepState& pp = c.pp;
    if (pp.cur == nullptr) pp.cur = &c.text;
    const int fit = n < MAXU - pp.linecnt ? n : MAXU - pp.linecnt;
    for (int i = 0; i < fit; ++i) {
        copy_slot(pp.cur->L[pp.linecnt + 1 + i], from.L[k + i]);
        pp.cur->plain[pp.linecnt + 1 + i] = true;
    }
    ORIGIN_COPY_LINES(c, &from, k, fit, pp.linecnt + 1);
    pp.linecnt = static_cast<int16_t>(pp.linecnt + fit);
    if (fit == n) return false;
    ORIGIN_COPY(c, &from, k + fit);
    return PUTLINE(c, from.L[k + fit]);  // the buffer is full: the generation message
}

namespace {

// The first position from i to last (0-based) whose character the key test
// sees as ch, npos when there is none. A letter is looked for eight
// characters at a time, in either case: a byte of (w | 0x20..) ^ want is
// zero where it stands, and the lowest byte so marked is the first one.
size_t find_seen(std::string_view line, size_t i, size_t last, char ch) {
    if (std::endian::native == std::endian::little && ch >= 'A' && ch <= 'Z') {
        constexpr uint64_t ones = 0x0101010101010101u;
        const uint64_t want = ones * (uc(ch) | 0x20u);
        for (; i + 8 <= line.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, line.data() + i, 8);
            uint64_t y = (w | ones * 0x20u) ^ want;
            uint64_t zero = (y - ones) & ~y & ones * 0x80u;
            if (zero != 0) {
                size_t at = i + static_cast<size_t>(std::countr_zero(zero)) / 8;
                return at <= last ? at : std::string_view::npos;
            }
            if (i + 8 > last) return std::string_view::npos;
        }
    }
    for (; i <= last; ++i)
        if (seen(line[i]) == ch) return i;
    return std::string_view::npos;
}

}  // namespace

int KEYPOS(std::string_view line, std::string_view kw) {
    const size_t n = kw.size();
    if (n == 0) return 1;
    if (line.size() < n) return 0;
    const size_t last = line.size() - n;
    for (size_t i = find_seen(line, 0, last, kw[0]); i != std::string_view::npos;
         i = find_seen(line, i + 1, last, kw[0])) {
        size_t k = 1;
        while (k < n && seen(line[i + k]) == kw[k]) ++k;
        if (k == n) return static_cast<int>(i) + 1;
    }
    return 0;
}

bool INCLUDE_LINE(std::string_view line) {
    // A line that begins with its comment has no INCLUDE before it (a line
    // of a false section, a section keyword, an echo or an INCLUDE line kept).
    if (!line.empty() && line[0] == ';') return false;
    int p = KEYPOS(line, "INCLUDE");
    return p > 0 && p <= CMTPOS(line);
}

bool HASKEY(PrepCtx& c, std::string_view kw) {
    PrepState& pp = c.pp;
    // The line takes the form the test sees only when the word is there.
    Text& l = pp.curline;
    int p = KEYPOS(l.view(), kw);
    if (kw == "INCLUDE") pp.keypos = p;
    if (p == 0 || p > pp.cmtpos) return false;
    as_seen(l);
    return true;
}

bool HASPAIR(PrepCtx& c, std::string_view pair) {
    const PrepState& pp = c.pp;
    int pa = pp.curline.pos(pair.at(0));
    if (pa == 0 || pa >= pp.cmtpos) return false;
    int pb = pp.curline.pos(pair.at(1));
    return pa < pb && pb < pp.cmtpos;
}

void JOINLABELS(PrepCtx& c) {
    PhaseTimer timer(c, phFreeLabel);
    TextBuf& b = c.text;
    for (int i = 1; i <= b.N; ++i) {
        Str<80>& line = b.L[i];
        int p = early_colon(line);
        if (p < 1 || p > 9) continue;
        int cm = line.pos(';');
        if (cm != 0 && p >= cm) continue;
        // A line may hold two labels.
        int p2 = 0;
        for (int q = p + 1; q <= line.length() && p2 == 0; ++q)
            if (line.at(q) == ':') p2 = q;
        if (p2 >= 1 && p2 <= 19 && (cm == 0 || p2 < cm)) p = p2;
        // Nothing but blanks and backspaces may follow, up to the comment.
        bool alone = true;
        for (int q = p + 1; q <= line.length() && line.at(q) != ';' && alone; ++q)
            alone = line.at(q) == ' ' || line.at(q) == 8;
        if (!alone) continue;
        int k = 0;
        for (int j = i + 1; j <= b.N && k == 0; ++j)
            if (has_content(b.L[j])) k = j;
        if (k == 0) continue;
        b.L[k] = cat(line.copy(1, p), b.L[k]);
        line = cat(";<- ПЕРЕНОС -"_cp, line);
    }
}
