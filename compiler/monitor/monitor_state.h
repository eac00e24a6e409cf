// State of the monitor-program generation: the four name tables filled by
// the first pass, the statement being processed, the procedure table that
// each pass fills with its own handlers, and the write strings of the
// program; and the context of the generation, the statement reader's with
// these on top. GENMNT resets the state for every program it builds.
#pragma once

#include <cstdint>

#include "common/str.h"
#include "common/values.h"
#include "compiler/parser/parse_state.h"

struct MonCtx;

// Where the names of one name table stand (compiler/monitor/names.h): slots
// holding entry numbers, 0 when empty, and how many entries it has taken in.
struct NameIndex {
    static constexpr int SLOTS = 512;
    uint8_t entry[SLOTS] = {};
    int indexed = 0;
};

// A handler of one pass, chosen by command code.
using MntProc = void (*)(MonCtx&);

struct MonState {
    // Name tables. While the first pass fills a table its N is the next free
    // entry; from the end of that pass on N is the count.
    VMET labels;   // labels of every statement, with the line they name
    VMET opnames;  // names of DW and DR lines
    VDAT data;     // named values of EQU statements
    VVAR vars;     // variables; no statement declares any
    NameIndex labelNames, opnameNames, dataNames;

    int16_t curst = 0;   // statement being processed
    bool subst = false;  // a bare "@" or "@@" stands for the instance's numbers
    uint8_t lines = 0;   // lines counted by the first pass: the range of "*" references

    // Lines 1..dirtyLines may differ from an unused line (all of them at
    // the start): a program changes only the lines up to its count and the
    // one after it, the converter and the listing none past its count.
    int dirtyLines = MAXCMD;

    MntProc mntproc[256] = {};
    // The first-pass table, the same for every program; made once.
    MntProc pass1[256] = {};
    bool pass1Made = false;
    // The second-pass table is the same for every program: the first
    // SETPASS2 works it out, every later one copies it.
    MntProc pass2[256] = {};
    bool pass2Made = false;

    // Quoted texts of the WRITE group; NWSTR is the next entry to fill. The
    // converter takes them into the 9-byte image as they stand.
    Str<56> WSTR[MAXWRITE + 1];  // 1..MAXWRITE
    uint8_t NWSTR = 1;

    // Filled instead of a line beyond the table, which only a statement table
    // longer than the statement reader ever leaves can reach.
    ZNTM spare;
};

struct MonCtx : ParseCtx {
    using ParseCtx::ParseCtx;
    MNTM mnt;          // the monitor program
    MonState mon;      // name tables and passes of the monitor program
    Str<3> tpat[256];  // operand pattern by command code
};
