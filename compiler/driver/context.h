// The context of a whole run: every stage's state (compiler/run/context.h
// shows how they stack) and, on top, the job loop's own.
#pragma once

#include <cstdint>

#include "common/str.h"
#include "common/values.h"
#include "compiler/listing/listing_state.h"
#include "platform/dos.h"

constexpr int MAXFOUND = 150;

// How the questions of a run are answered: read from the keyboard, given
// Enter's answer with the screen saying so (--batch), or not asked (-E).
enum class Asking { Wait, Batch, Never };

// The job loop: the command line, the job file, the sources a search found
// and the names of the file or instance the compile sequence works on.
struct JobLoop {
    int paramCount = 0;            // command-line parameters
    Asking asking = Asking::Wait;  // from the command line
    bool configWritten = false;    // config.trm was just written with the defaults
    Text param[3];                 // parameters 1 and 2 (code page 866)
    Text startDir;
    MZJ jobs;
    bool jobFileRead = false;
    Text lastOutputDir;
    SearchRec found[MAXFOUND + 1];  // 1..MAXFOUND
    Str<12> keys[MAXFOUND + 1];
    int16_t order[MAXFOUND + 1];
    int foundCount = 0;
    Str<12> entryName;    // name of the directory entry being compiled
    Text typmexDir;       // where the prototypes of the instances are
    Str<12> protoName;    // the prototype of the instance being made
    Str<12> currentName;  // the name whose command files are removed
};

struct Ctx : ListCtx {
    using ListCtx::ListCtx;
    JobLoop loop;
};
