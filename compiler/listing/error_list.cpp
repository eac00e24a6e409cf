// The error listing: the source lines of a file that failed in statement
// parsing or monitor-program generation, each statement's error under its
// line.
//
// стр   -----TEXT-------
// =======================
//  001  MOV 12,5
//  002  X: FOO 1
// ***********(4) 1: Неверная команда**********
#include "common/cp866.h"
#include "compiler/lang/errors.h"
#include "compiler/lang/format.h"
#include "compiler/listing/listing.h"
#include "compiler/listing/lst_file.h"
#include "compiler/run/stats.h"

namespace {

// Room a line needs besides its text.
constexpr int LINE_ROOM = 40;

// The error line of statement s, the k-th of its source line; left out when
// the free space does not suffice.
void REPORT(ListCtx& c, int s, int k) {
    int err = c.usr.SR[s].ERR;
    if (err == 0) return;
    std::string_view msg = ERRTEXT(err);
    if (static_cast<int64_t>(msg.size()) + LINE_ROOM < FREE_SPACE(c))
        LISTING_LINE(c, cat("***********(", DEC(err), ") ", DEC(k), ": ", msg, "**********"));
}

}  // namespace

bool LIST_ERRORS(ListCtx& c) {
    OPEN_LISTING(c, c.job.currentBaseName);
    LISTING_LINE(c, "стр   -----TEXT-------"_cp);
    LISTING_LINE(c, "=======================");

    // Statements are reported in line order: one that does not stand on the
    // line being listed when its turn comes is passed over with it.
    const int count = c.text.N < MAXU ? c.text.N : MAXU;
    const int stmts = c.usr.N < MAXU ? c.usr.N : MAXU;
    int s = 1;
    for (int L = 1; L <= count; ++L) {
        const Str<80>& src = c.text.L[L];
        if (src.length() + LINE_ROOM < FREE_SPACE(c)) {
            ListingLine line;
            line.put(NUM4(static_cast<int16_t>(L)));
            line.put("  ");
            line.put(src);
            LISTING_LINE(c, line);
        }
        if (s > stmts || c.usr.SR[s].NSTR != L) continue;
        int k = 1;
        REPORT(c, s++, k++);
        while (s <= stmts && c.usr.SR[s].NSTR == c.usr.SR[s - 1].NSTR) REPORT(c, s++, k++);
    }

    ADD_WRONG_FILE(c, c.job.wrongName);
    CLOSE_LISTING(c);
    return DISK_SPACE_OK(c);
}
