/*
 * Decides from the row of the 9-byte code alone whether a 7-byte code can come from it; operands
 * are not seen, so 47 matches both 47 and 147.
 */
#include "compiler/lang/narrowing.h"

bool NARROWS_TO(uint8_t code9, uint8_t code7) {
    switch (NARROW_ROW(code9)) {
    case NarrowRow::load:
        for (uint8_t k : LOAD_CODE)
            if (k == code7) return true;
        return false;
    case NarrowRow::repln:
        for (uint8_t k : REPLN_CODE)
            if (k == code7) return true;
        return false;
    case NarrowRow::cell100:
    case NarrowRow::mix34: return code7 == code9 || code7 == code9 + 100;
    case NarrowRow::getpk: return code7 == code9 || code7 == 138;
    default: return code7 == code9;
    }
}
