// The run-wide state of one usmc run: every table the stages share, created
// once by the main program and refilled per file. Stages receive it by
// reference; a test builds a fresh one around a Dos of its choice.
#pragma once

#include <cstdint>

#include "common/str.h"
#include "common/unalg44.h"
#include "common/values.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "compiler/preprocessor/prep_state.h"
#include "compiler/listing/listing_state.h"
#include "compiler/monitor/monitor_state.h"
#include "compiler/convert/convert_state.h"
#include "compiler/listing/diagnostics.h"

#include <vector>

// Phase accumulators of the timing summary.
enum Phase : int {
    phAllTime = 1,
    phPreProc = 2,
    phUser = 3,
    phMnt = 4,
    phCnv = 5,
    phScaner = 6,
    phFindBase = 7,
    phAnalyze = 8,
    phInclude = 9,
    phFreeLabel = 10,
    PHASES = 20,
};

// A loaded reference base: the file read as one block of 19-byte records.
struct LoadedBase {
    ZZZ block[MAXBASE + 1];  // entries 1..count
    int count = 0;
    long blockSize = 0;      // bytes taken from the heap model, 0 when none
    bool loaded = false;
    uint32_t loads = 0;      // counts the fillings of the block (the lookups' cache is kept per filling)
};

// Settings read from config.trm.
struct Settings {
    Text outputBase;           // PATHCMM
    Text sourceBase;           // PATHUSM
    bool SORT = false;
    bool source2 = false;      // SOURCE2 / S2: source-trace
    bool LIST = false;
    bool EQVIP = false;
    int outputForm = 0;        // 0 both, 1 .cmm only, 2 .cmn only
};

// Statistics, problem-file lists and the stop flag.
struct Stats {
    int32_t acc[PHASES + 1] = {};  // 1..20
    uint32_t runStart = 0;
    MFL wrong;                     // files with errors
    MFL notFound;                  // files looked for and not found
    bool stop = false;             // set when the disk runs full
    bool incomplete = false;       // something asked for was left undone: exit status 1
    uint16_t filesProcessed = 0;
    int32_t commandsGenerated = 0;
};

constexpr int MAXFOUND = 150;

// How the questions of a run are answered: read from the keyboard, given
// Enter's answer with the screen saying so (--batch), or not asked (-E).
enum class Asking { Wait, Batch, Never };

// Job loop and compile sequence state.
struct JobState {
    int paramCount = 0;            // command-line parameters
    Asking asking = Asking::Wait;  // from the command line
    bool configWritten = false;    // config.trm was just written with the defaults
    Text param[3];                 // parameters 1 and 2 (code page 866)
    Text startDir;
    MZJ jobs;
    bool jobFileRead = false;
    Text outputDir, sourceDir, lastOutputDir;
    SearchRec found[MAXFOUND + 1];  // 1..MAXFOUND
    Str<12> keys[MAXFOUND + 1];
    int16_t order[MAXFOUND + 1];
    int foundCount = 0;
    Str<12> entryName;             // name of the directory entry being compiled
    Text wrongName;                // the program as the wrong-file list names it
    bool ferr = false;             // file error flag
    // Per-file compile sequence and EQVIP instantiation.
    bool instanceMode = false;
    bool eqvipPresent = false;
    MZEQVIP eqvip;
    int instance = 0;              // index of the EQVIP entry being made
    Text typmexDir;
    Str<12> protoName;
    Str<12> currentName;
    Str<12> currentBaseName;
    TFL protoKnown;                // prototypes already confirmed
    std::vector<SearchRec> search; // result of the last directory search (reused)
};

struct Ctx {
    explicit Ctx(Dos& d) : dos(d) {}
    Ctx(const Ctx&) = delete;
    Ctx& operator=(const Ctx&) = delete;

    Dos& dos;
    TextOut log;                   // trmp.itg
    Settings set;
    Stats st;
    JobState job;
    LoadedBase base;               // parameter base
    LoadedBase mnem;               // mnemonic base
    TextBuf text;                  // source text buffer
    TextBuf text2;                 // second source text buffer
    PrepState pp;
    TextIn src;                    // the source file being read
    MUSR usr;
    MNTM mnt;
    MonState mon;                  // name tables and passes of the monitor program
    Str<3> tpat[256];              // operand pattern by command code
    ConvertState cnv;              // converters, command images, command file
    ListingState lst;              // the listing being written
    Diagnostics diag;              // usmc --diagnostics
};
