// The monitor-program listing: every source line beside the monitor-program
// lines made from it, with their numbers, command codes, operand texts, type
// letters and three hexadecimal digits made from the line number, and the
// conversion errors under the lines they concern.
//
//  ---MNT----                  -PREFIX-          -----TEXT-----
// ===============================================================
// 001 Y12   5               003   mn 001 MOV 12,5
//                                    002 ; the comment line
#include <algorithm>
#include <cstring>

#include "compiler/lang/errors.h"
#include "compiler/lang/format.h"
#include "compiler/listing/listing.h"
#include "compiler/listing/lst_file.h"
#include "compiler/run/stats.h"

namespace {

constexpr int PREFIX_LEN = 30;
// Room a source line needs besides its text: the columns before it and the
// line end.
constexpr int SOURCE_ROOM = 36;

// Source line of statement s; 0 for a number outside the table, which then
// matches no line.
int LINE_OF_STMT(const ListCtx& c, int s) {
    if (s < 1 || s > c.usr.N || s > MAXU) return 0;
    return c.usr.SR[s].NSTR;
}

// Error number of statement s, 0 outside the table.
int ERR_OF_STMT(const ListCtx& c, int s) {
    if (s < 1 || s > c.usr.N || s > MAXU) return 0;
    return c.usr.SR[s].ERR;
}

// The number a line's NLN holds (its leading digits).
int NLN_VALUE(const Str<3>& nln) {
    int n = 0;
    for (int p = 1; p <= nln.length() && nln.at(p) >= '0' && nln.at(p) <= '9'; ++p) n = n * 10 + (nln.at(p) - '0');
    return n;
}

// Writes text over the prefix from column col, at most max characters and
// never past column 30. The texts are short: a loop, not a call.
void OVERWRITE(char* prefix, int col, std::string_view text, int max) {
    int n = std::min({static_cast<int>(text.size()), max, PREFIX_LEN - col + 1});
    for (int i = 0; i < n; ++i) prefix[col - 1 + i] = text[static_cast<size_t>(i)];
}

// The 30 columns of a monitor line: its number, command byte, operands and
// the hexadecimal digits of 7 x n - 4. Each operand text covers what lies
// under it.
void PREFIX(const ZNTM& m, char* p) {
    std::memset(p, ' ', PREFIX_LEN);
    OVERWRITE(p, 1, m.NLN, 3);
    Str<4> hex = HEX4(static_cast<uint16_t>(7 * NLN_VALUE(m.NLN) - 4));
    std::memcpy(p + 26, hex.s + 1, 3);
    p[4] = m.CMD;
    if (!m.OP1.empty()) {
        OVERWRITE(p, 6, m.OP1, 25);
        if (!m.OP2.empty()) {
            OVERWRITE(p, 11, m.OP2, 20);
            if (!m.OP3.empty()) OVERWRITE(p, 16, m.OP3, 15);
        }
    }
}

// The columns of a monitor line up to its type letters, right-aligned in 3.
void MONITOR_COLUMNS(const ZNTM& m, ListingLine& line) {
    char* p = line.columns<PREFIX_LEN + 4>();
    PREFIX(m, p);
    std::memset(p + PREFIX_LEN, ' ', 4);
    int n = std::min(m.TYPES.length(), 3);
    std::memcpy(p + PREFIX_LEN + 4 - n, m.TYPES.s, static_cast<size_t>(n));
}

// The source line number and text that close a line.
void SOURCE_COLUMNS(int L, const Str<80>& src, ListingLine& line) {
    char* p = line.columns<5>();
    Str<3> number = PAD3(static_cast<int16_t>(L));
    p[0] = ' ';
    std::memcpy(p + 1, number.s, 3);
    p[4] = ' ';
    line.put(src);
}

// The monitor lines from j on that stand on source line L, numbered k = 1,
// 2, ...; the source text goes beside the first. Leaves j at the first line
// not listed; false once every monitor line is listed.
bool LIST_LINES(ListCtx& c, int L, int& j, int lines) {
    const Str<80>& src = c.text.L[L];
    for (int k = 1;; ++k) {
        const ZNTM& m = c.mnt.TR[j];
        if (k == 1 ? src.length() + SOURCE_ROOM < FREE_SPACE(c) : SOURCE_ROOM < FREE_SPACE(c)) {
            ListingLine line;
            MONITOR_COLUMNS(m, line);
            if (k == 1) SOURCE_COLUMNS(L, src, line);
            LISTING_LINE(c, line);
        }
        // Error lines go in whatever the free space.
        int err = ERR_OF_STMT(c, m.STRK);
        if (err != 0) LISTING_LINE(c, cat("*******", DEC(k), ": ", ERRTEXT(err), "********", DEC(err)));

        if (j == lines) return false;
        ++j;
        // The next line belongs here when its statement and the one before
        // it in the table stand on the same source line.
        int s = c.mnt.TR[j].STRK;
        int here = LINE_OF_STMT(c, s);
        if (here == 0 || here != LINE_OF_STMT(c, s - 1)) return true;
    }
}

}  // namespace

bool LIST_MONITOR(ListCtx& c) {
    const int lines = c.mnt.N < MAXCMD ? c.mnt.N : MAXCMD;
    if (lines == 0) return DISK_SPACE_OK(c);
    OPEN_LISTING(c, c.job.currentBaseName);
    LISTING_LINE(c, " ---MNT----                  -PREFIX-          -----TEXT-----  ");
    LISTING_LINE(c, "===============================================================");

    // A source line without monitor lines stands in the same columns as one
    // with them. Once the two fall out of step, the rest of the source goes
    // in without monitor lines.
    const int count = c.text.N < MAXU ? c.text.N : MAXU;
    bool more = true;
    for (int L = 1, j = 1; L <= count; ++L) {
        const Str<80>& src = c.text.L[L];
        if (more && LINE_OF_STMT(c, c.mnt.TR[j].STRK) == L) more = LIST_LINES(c, L, j, lines);
        else if (src.length() + SOURCE_ROOM < FREE_SPACE(c)) {
            // The columns of the monitor line stay blank.
            ListingLine line;
            line.put("                                  ");
            SOURCE_COLUMNS(L, src, line);
            LISTING_LINE(c, line);
        }
    }

    if (c.job.ferr) ADD_WRONG_FILE(c, c.job.wrongName);
    CLOSE_LISTING(c);
    return DISK_SPACE_OK(c);
}
