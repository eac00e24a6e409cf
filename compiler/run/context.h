// What every stage of a run shares: the Dos, the run log, the settings of
// config.trm, the statistics, the file being compiled and the two reference
// bases. Each stage adds its own state on top of the one before it, in the
// order the text flows through them:
//   RunCtx      here
//   PrepCtx     compiler/preprocessor/prep_state.h   the text buffers
//   ParseCtx    compiler/parser/parse_state.h        the statement table
//   MonCtx      compiler/monitor/monitor_state.h     the monitor program
//   ConvCtx     compiler/convert/convert_state.h     the command images
//   ListCtx     compiler/listing/listing_state.h     the listing, diagnostics
//   Ctx         compiler/driver/context.h            the job loop
// A stage's functions take the context of their stage, so they can read what
// the stages before them made and nothing of the stages after them. The
// main program creates one Ctx for the run; a test builds a fresh one around
// a Dos of its choice and hands it to any stage.
#pragma once

#include <cstdint>
#include <vector>

#include "common/str.h"
#include "common/values.h"
#include "platform/dos.h"
#include "platform/files.h"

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
    long blockSize = 0;  // bytes taken from the heap model, 0 when none
    bool loaded = false;
    uint32_t loads = 0;  // counts the fillings of the block (the lookups' cache is kept per filling)
};

// Settings read from config.trm.
struct Settings {
    Text outputBase;  // PATHCMM
    Text sourceBase;  // PATHUSM
    bool SORT = false;
    bool source2 = false;  // SOURCE2 / S2: source-trace
    bool LIST = false;
    bool EQVIP = false;
    int outputForm = 0;  // 0 both, 1 .cmm only, 2 .cmn only
};

// Statistics, problem-file lists and the stop flag.
struct Stats {
    int32_t acc[PHASES + 1] = {};  // 1..20
    uint32_t runStart = 0;
    MFL wrong;                // files with errors
    MFL notFound;             // files looked for and not found
    bool stop = false;        // set when the disk runs full
    bool incomplete = false;  // something asked for was left undone: exit status 1
    uint16_t filesProcessed = 0;
    int32_t commandsGenerated = 0;
};

// The file being compiled, as the stages see it: where it comes from and
// goes to, whether it failed, and its EQVIP statements and instances.
struct JobState {
    Text outputDir, sourceDir;  // the job item's directories
    Text wrongName;             // the program as the wrong-file list names it
    Str<12> currentBaseName;    // the name of the command files being made
    bool ferr = false;          // file error flag
    bool instanceMode = false;  // an EQVIP instance is being compiled
    bool eqvipPresent = false;  // the program holds an EQVIP statement
    MZEQVIP eqvip;              // the EQVIP table: one entry per statement
    int instance = 0;           // index of the EQVIP entry being made
    // EQVIP entries whose old command files are to be removed, in the order
    // the statement reader checked their prototypes; the compile sequence
    // removes them as soon as the statements are read.
    int16_t stale[MAXU + 1] = {};
    int staleCount = 0;
    TFL protoKnown;                 // prototypes already confirmed
    std::vector<SearchRec> search;  // result of the last directory search (reused)
};

struct RunCtx {
    explicit RunCtx(Dos& d) : dos(d) {}
    RunCtx(const RunCtx&) = delete;
    RunCtx& operator=(const RunCtx&) = delete;

    Dos& dos;
    TextOut log;  // trmp.itg
    Settings set;
    Stats st;
    JobState job;
    LoadedBase base;  // parameter base
    LoadedBase mnem;  // mnemonic base
};
