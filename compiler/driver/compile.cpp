#include "compiler/driver/compile.h"

#include <cerrno>

#include "common/cp866.h"
#include "compiler/convert/convert.h"
#include "compiler/lang/format.h"
#include "compiler/listing/diagnostics.h"
#include "compiler/listing/listing.h"
#include "compiler/monitor/monitor.h"
#include "compiler/parser/parser.h"
#include "compiler/preprocessor/preprocessor.h"
#include "compiler/run/stats.h"

namespace {

// dir + "\\" + name + ext: a command file of the output directory.
Text OUTPUT_FILE(std::string_view dir, std::string_view name, std::string_view ext) {
    Text p(dir);
    p.append('\\');
    p.append(name);
    p.append(ext);
    return p;
}

// The command files of the EQVIP entries the statement reader marked, in its
// order; an entry without an instance name has none.
void REMOVE_STALE_INSTANCES(Ctx& c) {
    JobState& j = c.job;
    for (int n = 0; n < j.staleCount; ++n) {
        const Str<8>& imf = j.eqvip.ZE[j.stale[n]].IMF;
        if (imf.empty()) continue;
        DELETE_IF_EXISTS(c, OUTPUT_FILE(j.outputDir, imf, ".CMM"));
        DELETE_IF_EXISTS(c, OUTPUT_FILE(j.outputDir, imf, ".CMN"));
    }
    j.staleCount = 0;
}

// How the stages of one text ended.
enum class StagesEnd {
    converted,  // conversion ran (with or without errors): instances may follow
    failed,     // parsing or generation failed: the file ends here
    diskFull,   // a listing found the disk full
};

// A listing, then with --diagnostics the errors it reports on standard error.
bool ERROR_LISTING(Ctx& c) {
    bool room = LIST_ERRORS(c);
    DIAG_ERRORS(c);
    return room;
}
bool MONITOR_LISTING(Ctx& c) {
    bool room = LIST_MONITOR(c);
    DIAG_MONITOR(c);
    return room;
}

// Parse, generate, convert; a failed stage is followed by its listing, and
// the LIST flag asks for the monitor-program listing of a converted file.
// The old command files of the EQVIP instances the statement reader marked
// go as soon as the statements are read.
StagesEnd STAGES(Ctx& c) {
    const bool read = READSTMTS(c);
    REMOVE_STALE_INSTANCES(c);
    if (!read) return ERROR_LISTING(c) ? StagesEnd::failed : StagesEnd::diskFull;
    if (!GENMNT(c)) return ERROR_LISTING(c) ? StagesEnd::failed : StagesEnd::diskFull;
    if (!CONVERT(c)) return MONITOR_LISTING(c) ? StagesEnd::converted : StagesEnd::diskFull;
    if (c.set.LIST && !MONITOR_LISTING(c)) return StagesEnd::diskFull;
    return StagesEnd::converted;
}

// The stages, then with --diagnostics the names left in braces that no error
// line of the text reported.
StagesEnd RUN_STAGES(Ctx& c) {
    StagesEnd end = STAGES(c);
    DIAG_BRACES(c);
    return end;
}

// Compiles every entry of the EQVIP table from its prototype source under
// its own name. False when a listing found the disk full.
bool INSTANTIATE(Ctx& c) {
    JobState& j = c.job;
    JobLoop& l = c.loop;
    j.instanceMode = true;
    l.typmexDir = cat(STRIP_SLASH(c.set.sourceBase), "\\", "TYPMEX", "\\");
    for (int k = 1; k <= j.eqvip.N && k <= MAXU; ++k) {
        const ZEQVIP& e = j.eqvip.ZE[k];
        j.instance = k;
        l.protoName = e.FN;
        if (PREPARE_OUTPUTS(c)) {
            j.ferr = false;
            j.wrongName = e.IMF;
            const bool read = OPENPROTO(c, cat(l.typmexDir, l.protoName, ".usm"), e.IMF);
            if (read) DIAG_WARNINGS(c);
            if (!read) {
                ADD_WRONG_FILE(c, j.wrongName);  // nothing was read: no listing
            } else if (j.ferr) {
                // Entered as the job loop enters a source that fails here:
                // the preprocessor itself does not report every failure.
                ADD_WRONG_FILE(c, j.wrongName);
                LIST_PREPROCESS(c, e.IMF);
                DIAG_PREPROCESS(c);
            } else {
                ANNOUNCE_EQVIP(c, j.outputDir, e.IMF);
                if (RUN_STAGES(c) == StagesEnd::diskFull) return false;
            }
        }
        j.ferr = false;
        if (STOP_REQUESTED(c)) break;
    }
    return true;
}

void ANNOUNCE(Ctx& c, std::string_view text) {
    c.dos.writeln(text);
    ++c.st.filesProcessed;
}

}  // namespace

bool COMPILE_FILE(Ctx& c) {
    JobState& j = c.job;
    bool result = true;
    j.instanceMode = false;
    j.eqvip.N = 1;
    StagesEnd end = RUN_STAGES(c);
    if (end == StagesEnd::diskFull) result = false;
    else if (end == StagesEnd::converted && j.eqvipPresent) result = INSTANTIATE(c);
    j.instanceMode = false;
    j.eqvipPresent = false;
    return result;
}

void ANNOUNCE_FILE(Ctx& c, std::string_view d, std::string_view f) {
    ANNOUNCE(c, cat("Обрабатывается файл -"_cp, f, " в директории - "_cp, d));
    c.job.currentBaseName = STRIP_EXT(f);
}

void ANNOUNCE_EQVIP(Ctx& c, std::string_view d, std::string_view f) {
    // The message begins with the Latin C.
    ANNOUNCE(c, cat("C", "оздается EQVIP файл - "_cp, f, " в директории - "_cp, d));
    c.job.currentBaseName = STRIP_EXT(f);
}

bool PREPARE_OUTPUTS(Ctx& c) {
    JobState& j = c.job;
    JobLoop& l = c.loop;
    if (!j.instanceMode) {
        l.currentName = STRIP_EXT(l.entryName);
        DELETE_IF_EXISTS(c, OUTPUT_FILE(j.outputDir, l.currentName, ".cmn"));
        DELETE_IF_EXISTS(c, OUTPUT_FILE(j.outputDir, l.currentName, ".cmm"));
        return true;
    }
    l.currentName = l.protoName;
    bool found = CHECK_FOUND(c, cat(l.typmexDir, l.protoName, ".usm"));
    Str<8> imf;
    if (j.instance >= 1 && j.instance <= MAXU) imf = j.eqvip.ZE[j.instance].IMF;
    // An entry without an instance name has no command files of its own.
    if (!imf.empty()) {
        DELETE_IF_EXISTS(c, OUTPUT_FILE(j.outputDir, imf, ".CMM"));
        DELETE_IF_EXISTS(c, OUTPUT_FILE(j.outputDir, imf, ".CMN"));
    }
    return found;
}

// Only a regular file found under the name (ignoring case) is deleted; a
// directory, a link or a device is left alone. It is not opened first.
void DELETE_IF_EXISTS(Ctx& c, std::string_view path) { dos_erase_regular(c.dos, path, "cannot delete the file"); }

bool STOP_REQUESTED(Ctx& c) {
    if (c.dos.keyPressed() && c.dos.readKey() == 27) c.st.stop = true;
    return c.st.stop;
}
