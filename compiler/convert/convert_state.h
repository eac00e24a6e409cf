// State of the conversion into command files: the converter table, the two
// command images and the buffer and file a command file is written through.
// With the context of the conversion (the generation's, with this on top),
// so that a conversion allocates nothing.
//
// The write-string table and its counter of the 9-byte image are taken from
// the monitor generation, which fills them; the conversion resets the rest
// of the image for every program.
#pragma once

#include <cstdint>

#include "common/values.h"
#include "compiler/monitor/monitor_state.h"
#include "platform/files.h"

struct ConvCtx;

// A converter turns monitor line NCOM into command NCOM of the 9-byte image.
using Converter = void (*)(ConvCtx&);

// Fills a converter table: CNVSTOP for every code, then the converter of
// each code that has one.
void FILL_CNVTAB(Converter (&table)[256]);

struct ConvertState {
    // The table is whole from the start; SETCONVERTERS fills it again.
    ConvertState() { FILL_CNVTAB(CNVTAB); }

    Converter CNVTAB[256];         // converter by command code
    PGMN pgmn;                     // the 9-byte image: the .cmm file
    PGM pgm;                       // the 7-byte image: the .cmn file
    BinFile out;                   // the command file being written
    uint8_t bytes[CMM_MAX_BYTES];  // a command file, built before its one write
};

struct ConvCtx : MonCtx {
    using MonCtx::MonCtx;
    ConvertState cnv;  // converters, command images, command file
};

// The line being converted and its command (the converters and the
// operand checks work on them).
inline ZNTM& CNVLINE(ConvCtx& c) { return c.mnt.TR[c.cnv.pgmn.T.NCOM]; }
inline COMN& CNVCMD(ConvCtx& c) { return c.cnv.pgmn.PGMS[c.cnv.pgmn.T.NCOM]; }
