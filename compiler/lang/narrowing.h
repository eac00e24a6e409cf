// The narrowing table: what each 9-byte command code becomes in the 7-byte
// form. The converter narrows by it (compiler/convert/narrow.cpp) and
// cmmdump names the 9-byte commands a 7-byte code may come from.
#pragma once

#include <array>
#include <cstdint>

// The rows of the narrowing table, by the 9-byte code.
enum class NarrowRow {
    asis,     // the seven bytes as they are
    load,     // LOAD: the code by the kind of operand 1
    repln,    // REPLN: the same
    cell100,  // a number or an M[x] cell, the cell as code + 100
    getpk,    // GETPK: a cell as 138
    mix34,    // two cells as code + 100
    menu,     // SETMENU: numbers only
    op4,      // OP3 := OP4
    text,     // write-string commands: the operand bytes rearranged
    kinds,    // OP3 := the kinds of operands 1 and 2
    packed,   // OP2 := OP3 x 256 + OP2, OP3 := the kinds
};

constexpr NarrowRow NARROW_ROW(uint8_t code) {
    // clang-format off
    switch (code) {
        case 43: return NarrowRow::load;
        case 75: return NarrowRow::repln;
        case 47: case 64: case 68: case 71: case 72: case 84: case 88: case 101:
        case 103: case 105: case 109: case 110: case 118:
            return NarrowRow::cell100;
        case 38: return NarrowRow::getpk;
        case 60: case 62: case 63: return NarrowRow::mix34;
        case 80: return NarrowRow::menu;
        case 13: case 25: case 26: case 42: case 48: case 69: case 82: case 86:
        case 102: case 115: case 116: case 117: case 121:
            return NarrowRow::op4;
        case 17: case 18: case 119: return NarrowRow::text;
        case 40: case 41: case 49: case 50: case 52: case 53: case 77: case 83:
        case 85: case 89: case 90: case 92: case 93: case 97: case 107: case 123:
            return NarrowRow::kinds;
        case 10: case 11: case 12: case 14: case 20: case 21: case 22: case 23:
        case 24: case 27: case 91: case 125:
            return NarrowRow::packed;
        default: return NarrowRow::asis;
    }
    // clang-format on
}

// The row of every code, looked up in one step.
inline constexpr std::array<NarrowRow, 256> NARROW_ROWS = [] {
    std::array<NarrowRow, 256> t{};
    for (int code = 0; code < 256; ++code) t[code] = NARROW_ROW(static_cast<uint8_t>(code));
    return t;
}();

// Codes of LOAD and REPLN by the kind of their first operand (0..3).
inline constexpr uint8_t LOAD_CODE[4] = {43, 37, 143, 137};
inline constexpr uint8_t REPLN_CODE[4] = {75, 36, 175, 136};

// True when a 9-byte command of code code9 can become a 7-byte command of
// code code7 (code9 itself included, when narrowing can keep it).
bool NARROWS_TO(uint8_t code9, uint8_t code7);
