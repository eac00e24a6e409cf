// The shared declarations of usmc, namesort and numsort: the limits of the
// system and the records through which the compiler stages hand on their
// work, the command-file records and the parameter-base record.
//
// Records that live only in memory keep their field order, widths and limits;
// records that reach a file (ZZZ, COM, COMN, ASQ, PGM, PGMN) are written and
// read byte for byte by the functions at the end of this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/str.h"

// Limits.
constexpr int MAXCMD = 225;
constexpr int MAXU = 350;
constexpr int MAXBASE = 3449;
constexpr int MAXINDICATE = 1152;
constexpr int MAXDAT = 200;
constexpr int MAXVAR = 5;
constexpr int MAXJOB = 50;
constexpr int MXWFL = 75;
constexpr int MXZFL = 30;
constexpr int MAXFILECOM = 30;
constexpr int MAXWRITE = 30;
constexpr int MAXWRITECH = 27;
constexpr int MAXLAB = 3;
constexpr int MAXPAR = 8;
constexpr int KPRGNAME = 20;
constexpr int MAXMACROLINECNT = 50;

// Size of one base line on disk and of the largest base file accepted.
constexpr int BASE_RECORD = 19;
constexpr int MAXBASEBYTES = MAXBASE * BASE_RECORD;  // 65531

// One source statement as parsed.
struct ZUSR {
    int16_t NSTR = 0;         // the line of the source text it stands on (1..350)
    uint8_t PTCMD = 0;        // its command's index in the command table
    Str<10> CMD;              // the mnemonic as written
    Str<10> MET[MAXLAB + 1];  // labels 1..3 written before it; element 0 unused
    Str<15> OP1;              // operand texts as scanned
    Str<58> OP2;
    Str<58> OP3;
    uint8_t ERR = 0;  // the first error number found in it, 0: none
};

// The statement table of the file being compiled ("usr").
struct MUSR {
    int16_t N = 0;      // statements in use
    ZUSR SR[MAXU + 1];  // 1..MAXU
};

// One line of the monitor program.
struct ZNTM {
    uint16_t OP4 = 0;  // the operands' kind codes, 4 bits each (the 9-byte form's extra word)
    Str<3> TYPES;      // one type letter per operand, in operand order
    int16_t STRK = 0;  // the statement (index in usr) the line was made from
    Str<3> NLN;        // the line's number, three digits with leading zeros
    char CMD = 0;      // the command code
    Str<8> OP1;        // operand texts as the handlers leave them for the converters
    Str<58> OP2;
    Str<58> OP3;
    uint8_t NW = 0;  // the index of its literal text in WSTR, 0: none
};

// The monitor program of the file being compiled ("mnt").
struct MNTM {
    uint8_t N = 0;        // the line being built; lines 1..N are in use
    ZNTM TR[MAXCMD + 1];  // 0..MAXCMD; entry 0 carries no program line
};

// A name with a line: a label, or the name of a DW or DR line.
struct ZMET {
    Str<12> IM;         // the name
    int16_t STRKI = 0;  // the monitor-program line it stands for
};
// The label table and the operand-name table.
struct VMET {
    uint8_t N = 0;        // names in use
    ZMET MT[MAXCMD + 1];  // 1..MAXCMD
};

// A named value (EQU).
struct ZDAT {
    Str<8> IM;       // the name
    Str<5> STRKS;    // the value as written
    int16_t WW = 0;  // the value converted
};
// The data table.
struct VDAT {
    uint8_t N = 0;        // entries in use
    ZDAT DT[MAXDAT + 1];  // 1..MAXDAT
};

// A variable, of the same shape (no stage of usmc adds one).
struct ZVAR {
    Str<8> IM;       // the name
    Str<5> STRKS;    // the value as written
    int16_t WW = 0;  // the value converted
};
// The variable table, emptied for every file.
struct VVAR {
    uint8_t N = 0;        // entries in use
    ZVAR DT[MAXVAR + 1];  // 1..MAXVAR
};

// One EQVIP statement.
struct ZEQVIP {
    Str<8> FN;         // the prototype program (a source in TYPMEX)
    Str<8> IMF;        // the command file to make from it
    Str<KPRGNAME> NM;  // the program's title, the quoted text
    uint8_t PS = 0;    // the first number, 1..21
    uint8_t PS2 = 0;   // the second number, 1..21, 0 when absent
};
// The EQVIP table of the file being compiled.
struct MZEQVIP {
    int16_t N = 0;        // while parsing the next free entry, afterwards the entries filled
    ZEQVIP ZE[MAXU + 1];  // 1..MAXU
};

// One job item.
struct ZZJ {
    Str<8> DIR;  // the job directory (DIRusm under the source base)
    Str<8> FL;   // the file mask
};
// The job table.
struct MZJ {
    uint8_t N = 0;       // items in use
    ZZJ ZJ[MAXJOB + 1];  // 1..MAXJOB
};

// A list of file names: the files with errors, the files not found.
struct MFL {
    int16_t N = 0;          // names in use
    Str<40> FL[MXWFL + 1];  // 1..MXWFL, each cut to 40
};

// The prototypes already found present during the run.
struct TFL {
    int16_t N = 0;          // names in use
    Str<12> FL[MXZFL + 1];  // 1..MXZFL
};

// Command-file records. In memory the fields are plain numbers; on disk they
// are little-endian at the offsets given beside them.
struct COM {          // 7 bytes in a .cmn file
    char C = 0;       // offset 0
    int16_t OP1 = 0;  // offset 1
    int16_t OP2 = 0;  // offset 3
    int16_t OP3 = 0;  // offset 5
};

struct COMN {          // 9 bytes in a .cmm file
    char C = 0;        // offset 0
    int16_t OP1 = 0;   // offset 1
    int16_t OP2 = 0;   // offset 3
    int16_t OP3 = 0;   // offset 5
    uint16_t OP4 = 0;  // offset 7
};

struct ASQ {            // 4 bytes: the counts that head a command file
    uint8_t NSVAR = 0;  // names (STRVAR) that follow the file names
    uint8_t NCOM = 0;   // commands
    uint8_t NWSTR = 0;  // write strings (WSTR)
    uint8_t NSTRF = 0;  // file names (STRFILE)
};

constexpr int STRVAR_CAP = 16;

// The image of a .cmm file (9-byte commands).
struct PGMN {
    ASQ T;                           // the counts of the header
    COMN PGMS[MAXCMD + 1];           // commands 1..MAXCMD
    Str<56> WSTR[MAXWRITE + 1];      // write strings 1..MAXWRITE
    Str<8> STRFILE[MAXFILECOM + 1];  // names of the files the program calls, 1..MAXFILECOM
    Str<8> STRVAR[STRVAR_CAP + 1];   // SETPROC names, 1..16
};

// The image of a .cmn file (7-byte commands), the same sections.
struct PGM {
    ASQ T;                           // the counts of the header
    COM PGMS[MAXCMD + 1];            // commands 1..MAXCMD
    Str<56> WSTR[MAXWRITE + 1];      // write strings 1..MAXWRITE
    Str<8> STRFILE[MAXFILECOM + 1];  // file names 1..MAXFILECOM
    Str<8> STRVAR[STRVAR_CAP + 1];   // SETPROC names, 1..16
};

// One parameter-base line exactly as it lies on disk (all fields are bytes,
// so the record has no padding and a base block is an array of them).
struct ZZZ {
    char NAME[12];    // the parameter's name, blank-padded
    char RAV;         // the group digit (column 13)
    char VAL1[4];     // the value, four characters
    uint8_t ESTR[2];  // CR, LF
};
static_assert(sizeof(ZZZ) == BASE_RECORD, "a base record is 19 bytes");

using FFF = ZZZ[MAXBASE + 1];  // entries 1..MAXBASE; element 0 unused

// Column arrays of the sorters.
using T_STR12 = Str<12>[MAXBASE + 1];
using T_STR4 = Str<4>[MAXBASE + 1];
using T_STR1 = Str<1>[MAXBASE + 1];
using T_STR18 = Str<18>[MAXBASE + 1];

// Byte images of the records that reach a file.
constexpr size_t COM_BYTES = 7;
constexpr size_t COMN_BYTES = 9;
constexpr size_t ASQ_BYTES = 4;
constexpr size_t WSTR_ENTRY_BYTES = 57;   // length byte and 56 characters
constexpr size_t WSTR_SECTION_UNIT = 61;  // bytes written per write string
constexpr size_t NAME_ENTRY_BYTES = 9;    // length byte and 8 characters

// Largest command files: header(s), 225 commands, the write-string section
// (at most the 30 entries of the table), 30 file names, 16 names.
constexpr size_t CMM_MAX_BYTES = 8 + COMN_BYTES * MAXCMD + WSTR_ENTRY_BYTES * MAXWRITE +
                                 NAME_ENTRY_BYTES * (MAXFILECOM + STRVAR_CAP);
constexpr size_t CMN_MAX_BYTES = 4 + COM_BYTES * MAXCMD + WSTR_ENTRY_BYTES * MAXWRITE +
                                 NAME_ENTRY_BYTES * (MAXFILECOM + STRVAR_CAP);

void put_COM(const COM& c, uint8_t* out);    // 7 bytes
void put_COMN(const COMN& c, uint8_t* out);  // 9 bytes
void put_ASQ(const ASQ& a, uint8_t* out);    // 4 bytes

// Whole command files, in the order the monitor reads them. They return the
// number of bytes written into out (which holds at least C??_MAX_BYTES).
size_t image_CMM(const PGMN& p, uint8_t* out);
size_t image_CMN(const PGM& p, uint8_t* out);

// A base line: writes the 19 bytes of z, and reads entry k (1-based) of a
// base block of count entries.
void put_ZZZ(const ZZZ& z, uint8_t* out);
ZZZ get_ZZZ(const uint8_t* block, int k);
