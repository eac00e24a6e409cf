// The preprocessing-error listing: the source text buffer as the
// preprocessor left it, its own remarks included, for a source or an EQVIP
// instance whose preprocessing failed. Written only with the source trace
// (SOURCE2) on.
//
// (P) 001  NOP
// (P) 002  ;--->INCLUDE MISSING,A
// (P) 003  ;***** Отсутствует МАКРО-файл MISSING*****
#include "compiler/lang/format.h"
#include "compiler/listing/listing.h"
#include "compiler/listing/lst_file.h"

namespace {

// A line goes in only while more than this is free.
constexpr int64_t PREP_ROOM = 400;

}  // namespace

void LIST_PREPROCESS(ListCtx& c, std::string_view name) {
    if (!c.set.source2) return;
    OPEN_LISTING(c, STRIP_EXT(name));
    const int count = c.text.N < MAXU ? c.text.N : MAXU;
    for (int i = 1; i <= count; ++i) {
        if (FREE_SPACE(c) <= PREP_ROOM) continue;
        ListingLine line;
        line.put("(P)");
        line.put(NUM4(static_cast<int16_t>(i)));
        line.put("  ");
        line.put(c.text.L[i]);
        LISTING_LINE(c, line);
    }
    CLOSE_LISTING(c);
}
