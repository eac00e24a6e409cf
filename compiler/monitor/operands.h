// Operand analysis of the monitor-program generation: what kind of operand
// a text is, its value as the text the converter reads back, and the line a
// jump or line operand names.
#pragma once

#include <cstdint>
#include <string_view>

#include "compiler/monitor/monitor_state.h"

// The line being filled, mnt.TR[mnt.N] (a scratch line past the table).
inline ZNTM& CURLINE(MonCtx& c) {
    int n = c.mnt.N;
    return (n >= 1 && n <= MAXCMD) ? c.mnt.TR[n] : c.mon.spare;
}

// The EQVIP entry being instantiated (entry 0, empty, when none is).
const ZEQVIP& INSTANCE(MonCtx& c);

// The base search the configuration selects: halving in a sorted base,
// else a scan of the parameter base. sel 2 takes the value (a leading blank
// read as 0 by either search), any other the column-13 digit.
Str<4> FINDBASE(MonCtx& c, std::string_view key, int sel);

// The result text of an operand, at most 6 characters. It is held in a
// string of 7, whose 8 bytes go back and forth in one register.
using ValueText = Str<7>;

// Operand k (1..3) analysed with field selector sel: appends its type
// letter to TYPES of the current line, ORs its kind code into OP4, records
// faults on the current statement. Empty after a fault of its own kind.
ValueText OPTYPE(MonCtx& c, std::string_view s, int k, int sel);

// The line a label or a "*" reference names, as a line text; "000" and
// error 18 when there is none.
Str<4> LABREF(MonCtx& c, std::string_view s);

// The steps of OPTYPE, each true when it applied.
bool FINDPAR(MonCtx& c, Text& t, int16_t& number, int sel);
bool OPNNUM(MonCtx& c, std::string_view t, int k, int16_t& number);
bool LABNUM(MonCtx& c, std::string_view t, int k, int16_t& number);
bool CELLREF(MonCtx& c, std::string_view t, int k, int16_t& number);
Text IDXPAR(MonCtx& c, std::string_view x, int sel);
Str<5> DATVAL(MonCtx& c, std::string_view x);
