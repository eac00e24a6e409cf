// The statement reader: every line of the source text buffer through the
// scanner into the statement table usr. Labels, command and operands are
// taken from the word table; a few statement forms that the later stages do
// not know are settled here (colon-less data definitions, "#" definitions,
// omitted operands with a fixed default, one-operand commands written with
// several operands), and EQVIP statements go to the EQVIP table.
#include <cstring>

#include "common/cp866.h"
#include "compiler/lang/cmdtable.h"
#include "compiler/lang/errors.h"
#include "compiler/lang/format.h"
#include "compiler/lang/scanner.h"
#include "compiler/parser/parser.h"
#include "compiler/run/stats.h"

namespace {

// At most 224 statements are kept; entry 225 is the work entry in which a
// statement that no longer fits is built and then dropped.
constexpr int WORKSLOT = MAXCMD;
constexpr int MAXKEPT = MAXCMD - 1;
// The line number stops at the last buffer line, so a buffer of one line
// less already reaches it.
constexpr int MAXLINE = MAXU;

// How building a statement ended: normally or with a recorded error, or by
// an EQVIP statement that stops the reading.
enum class Built { ended, stop };

// A line or word into a string of the statement reader: the first bytes
// copied whole, a copy of fixed size that costs less than one of the value's
// own length, and the length cut to the string. What lies past the length of
// these strings is never read.
template <int N, int M>
void take(Str<N>& to, const Str<M>& from) {
    constexpr int K = N < M ? N : M;
    if (from.len != 0) std::memcpy(to.s, from.s, K);  // most words are empty
    to.len = static_cast<uint8_t>(from.len < K ? from.len : K);
}

// Where the line's first character other than a blank stands (blanks are
// passed eight at a time while eight stand in a row); the end when it has none.
const char* first_nonblank(const char* p, const char* end) {
    constexpr uint64_t EIGHT_BLANKS = 0x2020202020202020ULL;
    uint64_t eight;
    while (end - p >= 8 && (std::memcpy(&eight, p, 8), eight == EIGHT_BLANKS)) p += 8;
    while (p < end && *p == ' ') ++p;
    return p;
}

// The later checks of a statement look at the scanner's words, so a word
// moves, with its count, wherever its field moves.
void move_word(PrepState& pp, int to, int from) {
    pp.tok(to) = pp.tok(from);
    pp.toklen(to) = pp.toklen(from);
}
void set_word(PrepState& pp, int k, std::string_view v) {
    pp.tok(k) = v;
    pp.toklen(k) = static_cast<int>(v.size());
}

bool has_ref(const Str<15>& op) { return op.pos('&') > 0 || op.pos('@') > 0; }

// A data definition written without a colon names its command second.
bool data_word(std::string_view w) { return w == "DR" || w == "DW" || w == "DS" || w == "EQU"; }

// A quoted word closed by its own double quote: at least the two quotes, the
// last one found by the scanned count, and nothing cut off at 80.
bool closed_quote(PrepState& pp, int k) {
    int n = pp.toklen(k);
    return n >= 2 && n <= Str<80>::CAP && pp.tok(k).at(1) == '"' && pp.tok(k).at(n) == '"';
}

// Labels, last written first: a label may not begin with a digit.
bool labels(ParseCtx& c, int i) {
    ZUSR& s = c.usr.SR[i];
    PrepState& pp = c.pp;
    // Most statements have none: three empty fields and nothing to test.
    static_assert(MAXLAB == 3, "the three label words");
    if (pp.tok(-1).empty() && pp.tok(-2).empty() && pp.tok(-3).empty()) {
        for (int k = 1; k <= MAXLAB; ++k) s.MET[k].len = 0;
        return true;
    }
    for (int k = MAXLAB; k >= 1; --k) {
        take(s.MET[k], pp.tok(-k));
        char f = s.MET[k].at(1);
        if (f >= '0' && f <= '9') {
            SETERR(c, i, ERR_LABEL_STARTS_WITH_DIGIT);
            return false;
        }
    }
    return true;
}

// "DW X" names the word it defines: X becomes the label, the value 000.
void dw_without_label(ParseCtx& c, ZUSR& s) {
    if (s.CMD.view() != "DW" || !s.MET[1].empty()) return;
    s.MET[1] = s.OP1;
    move_word(c.pp, -1, 1);
    s.OP1 = "000";
    set_word(c.pp, 1, "000");
}

// "# NAME=VALUE" is "NAME: EQU VALUE". The whole word is split before either
// part is cut, so a long name cannot eat into the value.
void hash_definition(ParseCtx& c, ZUSR& s) {
    if (s.CMD.view() != "#" || !s.MET[1].empty()) return;
    const Str<80>& w = c.pp.tok(1);
    int p = w.pos('=');
    s.CMD = "EQU";
    if (p == 0) return;
    s.MET[1] = w.copy(1, p - 1);
    s.OP1 = w.copy(p + 1, w.length());
}

// The command's entry in tc. "X DW 5" (no colon, the data word second) is
// turned into "X: DW 5" and looked up again.
bool command(ParseCtx& c, int i, int& index) {
    ZUSR& s = c.usr.SR[i];
    PrepState& pp = c.pp;
    if (FINDCMD(s.CMD, index)) return true;
    if (!pp.tok(-1).empty() || !data_word(s.OP1)) {
        SETERR(c, i, ERR_UNKNOWN_COMMAND);
        return false;
    }
    s.MET[1] = s.CMD;
    s.CMD = s.OP1;
    s.OP1 = s.OP2;
    s.OP2 = "";
    move_word(pp, -1, 0);
    move_word(pp, 0, 1);
    move_word(pp, 1, 2);
    set_word(pp, 2, "");
    return FINDCMD(s.CMD, index);
}

// Operands that a command may omit, by command code.
void defaults(ParseCtx& c, ZUSR& s, uint8_t code) {
    PrepState& pp = c.pp;
    switch (code) {
    case 0x72:  // DW, NOP
        if (s.OP1.empty()) {
            s.OP1 = "000";
            set_word(pp, 1, "000");
        }
        break;
    // clang-format off
    case 0x79: case 0x74: case 0x2a: case 0x35:  // PUSKOFF, PUSKON, CTRL, PRTY
        if (s.OP2.empty()) {
            s.OP2 = "000";
            set_word(pp, 2, "000");
        }
        break;
    case 0x3f: case 0x3c: case 0x3e: case 0x50:  // CHKCNT, CHKPSK, SETDAT, SETMENU
        if (s.OP3.empty() && has_ref(s.OP1)) {  // the first operand is also the second
            s.OP3 = s.OP2;
            s.OP2 = s.OP1;
            move_word(pp, 3, 2);
            move_word(pp, 2, 1);
        }
        break;
    case 0x5a: case 0x55: case 0x53:  // CNTCLR, CNTOFF, CNTON
        if (s.OP2.empty() && has_ref(s.OP1)) {
            s.OP2 = s.OP1;
            move_word(pp, 2, 1);
        }
        break;
    case 0x77: case 0x11: case 0x12:  // WRITE, MOVS2V, MOVV2S
        if (s.OP3.empty()) {
            s.OP3 = s.OP2;
            s.OP2 = "000";
            move_word(pp, 3, 2);
            set_word(pp, 2, "000");
        }
        break;
    // clang-format on
    case 0xed:  // DS: its one operand is the text
        s.OP3 = pp.tok(1);
        s.OP1 = "000";
        s.OP2 = "000";
        move_word(pp, 3, 1);
        set_word(pp, 1, "000");
        set_word(pp, 2, "000");
        break;
    default: break;
    }
}

// The operand numbered by the command's count must be there, and no
// operand after it (a one-operand command may be repeated instead).
bool operand_count(ParseCtx& c, int i, int n) {
    PrepState& pp = c.pp;
    if (!pp.tok(n + 1).empty() && n != 1) {
        SETERR(c, i, ERR_TOO_MANY_OPERANDS);
        return false;
    }
    if (pp.tok(n).empty()) {
        SETERR(c, i, ERR_NO_OPERAND1 - 1 + n);  // 52, 53, 54
        return false;
    }
    return true;
}

// A quoted third operand must end in its own quote; "\0" in it marks where
// the text ends: from the backslash on it becomes one character 0.
bool quoted_text(ParseCtx& c, int i) {
    ZUSR& s = c.usr.SR[i];
    if (s.OP3.at(1) != '"') return true;
    if (!closed_quote(c.pp, 3)) {
        SETERR(c, i, ERR_NO_CLOSING_QUOTE);
        return false;
    }
    int p = s.OP3.pos("\\0");
    if (p > 0) {
        s.OP3.truncate(p - 1);
        s.OP3.append('\0');
    }
    return true;
}

// "INC A,B,C" is INC A, INC B, INC C on one line: a copy per further
// operand, as long as the work entry is not reached.
void repeat(ParseCtx& c, int& i, int j) {
    PrepState& pp = c.pp;
    if (!pp.tok(5).empty()) {
        SETERR(c, i, ERR_REPEAT_OVER_FOUR);
        return;
    }
    for (int k = 2; k <= 4 && !pp.tok(k).empty() && i < WORKSLOT; ++k) {
        ++i;
        ZUSR& d = c.usr.SR[i];
        d.ERR = 0;
        d.NSTR = static_cast<int16_t>(j);
        for (int m = 1; m <= MAXLAB; ++m) d.MET[m] = "";
        d.CMD = pp.tok(0);
        d.PTCMD = c.usr.SR[i - 1].PTCMD;
        d.OP1 = pp.tok(k);
        d.OP2 = "";
        d.OP3 = "";
    }
}

// One statement in entry i from the words of line j; i moves on over the
// copies of a repeated statement.
Built build(ParseCtx& c, int& i, int j) {
    ZUSR& s = c.usr.SR[i];
    s.NSTR = static_cast<int16_t>(j);
    if (!labels(c, i)) return Built::ended;
    dw_without_label(c, s);
    hash_definition(c, s);
    int index = 0;
    if (!command(c, i, index)) return Built::ended;
    s.PTCMD = static_cast<uint8_t>(index);
    const ZTC& t = tc[index];

    defaults(c, s, t.code);

    // EQVIP asks for a prototype instance; inside a prototype it may not
    // stand. Once the file has an error, reading stops at it.
    if (t.code == 0xfe && c.set.EQVIP) {
        if (c.job.instanceMode) {
            SETERR(c, i, ERR_EQVIP_IN_PROTOTYPE);
            return Built::ended;
        }
        EQVIPSTMT(c, i);
        return c.job.ferr ? Built::stop : Built::ended;
    }

    if (t.code != 0xfe && !operand_count(c, i, t.opcnt)) return Built::ended;
    if (s.OP1.at(1) == '"') {
        SETERR(c, i, ERR_FIRST_OPERAND_QUOTED);
        return Built::ended;
    }
    if (t.cls == 'w' && !quoted_text(c, i)) return Built::ended;
    if (t.opcnt == 1 && !s.OP2.empty()) repeat(c, i, j);
    return Built::ended;
}

}  // namespace

bool READSTMTS(ParseCtx& c) {
    PhaseTimer timer(c, phUser);
    PrepState& pp = c.pp;
    c.dos.write(" =fu= ");
    int i = 1, j = 1, dropped = 0;
    bool stopped = false;
    c.job.ferr = false;

    int lines = c.text.N < MAXU ? c.text.N : MAXU;
    for (int line = 1; line <= lines; ++line) {
        ZUSR& s = c.usr.SR[i];
        s.ERR = 0;
        s.PTCMD = 0;  // no entry until the command is found
        // A line of blanks, or of blanks and a comment, has no word: every
        // field is empty, as the scanner would leave every word. Such a line
        // is not scanned (nothing reads the words of a line without one).
        // Leading blanks separate no words: the scan starts after them.
        std::string_view text = c.text.L[line].view();
        const char* word = first_nonblank(text.data(), text.data() + text.size());
        if (word == text.data() + text.size() || *word == ';') {
            s.CMD.len = s.OP1.len = s.OP2.len = s.OP3.len = 0;
            if (j < MAXLINE) ++j;
            continue;
        }
        {
            PhaseTimer scan(c, phScaner);
            SCANLINE(pp, text.substr(static_cast<size_t>(word - text.data())));
        }
        take(s.CMD, pp.tok(0));
        take(s.OP1, pp.tok(1));
        take(s.OP2, pp.tok(2));
        take(s.OP3, pp.tok(3));
        if (!pp.noword) {
            if (build(c, i, j) == Built::stop) {
                stopped = true;
                break;
            }
            // A statement built in the work entry does not fit.
            if (i >= WORKSLOT) {
                ++dropped;
                SETERR(c, MAXKEPT, ERR_TOO_MANY_COMMANDS);
                i = WORKSLOT;
            } else {
                ++i;
            }
        }
        if (j < MAXLINE) ++j;
    }

    if (j >= MAXLINE) {
        c.dos.writeln("Превышено количество СТРОК  в исходном файле"_cp);
        c.job.ferr = true;
    }
    if (i >= WORKSLOT) {
        c.dos.write("Превышено количество КОМАНД в исходном файле:"_cp);
        c.dos.write(DEC(WORKSLOT + dropped));
        c.dos.write(":");
        c.dos.write(DEC(WORKSLOT));
        c.dos.writeln();
        c.job.ferr = true;
        i = WORKSLOT;
    }
    // The EQVIP statement that stopped the reading is counted, so that the
    // error listing shows its error (unless it stood in the work entry).
    c.usr.N = static_cast<int16_t>(stopped ? (i < MAXKEPT ? i : MAXKEPT) : i - 1);
    if (!c.job.instanceMode) --c.job.eqvip.N;
    return !c.job.ferr;
}
