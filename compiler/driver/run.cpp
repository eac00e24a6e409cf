#include "compiler/driver/run.h"

#include <cerrno>

#include "common/cp866.h"
#include "common/unalg44.h"
#include "compiler/convert/convert.h"
#include "compiler/driver/ask.h"
#include "compiler/driver/compile.h"
#include "compiler/driver/config.h"
#include "compiler/lang/format.h"
#include "compiler/listing/diagnostics.h"
#include "compiler/listing/listing.h"
#include "compiler/monitor/monitor.h"
#include "compiler/preprocessor/preprocessor.h"
#include "compiler/run/runlog.h"
#include "compiler/run/stats.h"
#include "platform/sort_talk.h"

namespace {

// What the run's tables take of the DOS heap: statement table, monitor
// program, each source text buffer, the found-file keys, each file-name list
// and the prototype list.
constexpr long HEAP_USR = 2 + MAXU * 182L;
constexpr long HEAP_MNT = 1 + (MAXCMD + 1) * 141L;
constexpr long HEAP_TEXT = MAXU * 81L;
constexpr long HEAP_KEYS = MAXFOUND * 13L;
constexpr long HEAP_MFL = 2 + MXWFL * 41L;
constexpr long HEAP_TFL = 2 + MXZFL * 13L;

void RELEASE_BASE(Ctx& c, LoadedBase& b) {
    if (!b.loaded) return;
    c.dos.release(b.blockSize);
    b.blockSize = 0;
}

// The job table from the command line, or the job file when there are no
// parameters. False when there is nothing to do.
bool COMMAND_LINE(Ctx& c) {
    JobLoop& l = c.loop;
    if (l.paramCount == 1) {
        c.dos.writeln("Один параметр - считаем директорией"_cp);
        l.jobs.ZJ[1].DIR = l.param[1];
        l.jobs.ZJ[1].FL = "*";
        l.jobs.N = 1;
        return true;
    }
    if (l.paramCount == 2) {
        l.jobs.ZJ[1].DIR = l.param[1];
        l.jobs.ZJ[1].FL = l.param[2];
        l.jobs.N = 1;
        return true;
    }
    if (l.jobFileRead) return true;
    c.dos.writeln("STOP:No file - JOB.TRM");
    c.st.incomplete = true;
    return false;
}

void MAX_AVAIL(Ctx& c) {
    Text line = cat("MaxAvail=", DEC(c.dos.maxAvail()));
    log_writeln(c);
    log_writeln(c, line);
    c.dos.writeln();
    c.dos.writeln(line);
}

// The source files of a job item: the files (not directories) that match
// its mask, at most MAXFOUND of them, each with its sort key.
void FIND_SOURCES(Ctx& c, std::string_view mask) {
    JobState& j = c.job;
    JobLoop& l = c.loop;
    l.foundCount = 0;
    if (!c.dos.findAll(SOURCE_MASK(c, mask), faAnyFile, j.search)) {
        // A directory that cannot be listed is not an empty one: the item's
        // sources are unknown, and the run says so.
        std::string reason = io_reason(errno);
        c.dos.writeln(cat(j.sourceDir, ": cannot read: ", reason));
        c.st.incomplete = true;
    }
    for (const SearchRec& e : j.search) {
        if (e.Attr & faDirectory) continue;
        if (l.foundCount == MAXFOUND) {
            c.dos.writeln(cat("МНОГО ФАЙЛОВ - обрабатываются первые "_cp, "150", " файлов"_cp));
            c.st.incomplete = true;
            break;
        }
        int n = ++l.foundCount;
        l.found[n] = e;
        // The key is the name up to and including its first ".", on blanks.
        Str<12>& key = l.keys[n];
        key = "            ";
        int dot = e.Name.pos('.');
        for (int p = 1; p <= dot; ++p) key.set(p, e.Name.at(p));
    }
}

// One source file of a job item. False when the run is to stop.
bool SOURCE_FILE(Ctx& c, const ZZJ& item, const SearchRec& e) {
    JobState& j = c.job;
    c.dos.writeln(cat("PreProcess ", e.Name));
    COMPILE_SOURCE(c, item.DIR.view(), e);
    c.log.flush();  // a run that is killed keeps the log of every file done
    if (STOP_REQUESTED(c)) return false;
    c.dos.writeln("-------");
    j.ferr = false;
    return true;
}

}  // namespace

bool COMPILE_SOURCE(Ctx& c, std::string_view dir, const SearchRec& e) {
    JobState& j = c.job;
    JobLoop& l = c.loop;
    l.entryName = e.Name;
    j.wrongName = cat(dir, "USM", "\\", e.Name);
    bool read = OPENUSM(c, j.sourceDir, e);
    if (read) DIAG_WARNINGS(c);
    if (!j.ferr) {
        if (PREPARE_OUTPUTS(c)) {
            ANNOUNCE_FILE(c, cat(dir, "USM"), e.Name);
            COMPILE_FILE(c);
        }
        j.ferr = false;
    }
    if (j.ferr) {
        ADD_WRONG_FILE(c, j.wrongName);
        if (read) {  // a file that could not be read has no text to show
            LIST_PREPROCESS(c, e.Name);
            DIAG_PREPROCESS(c);
        }
    }
    return read;
}

namespace {

// A number right-aligned in two columns: the item numbers of the job loop.
Str<11> NUM2(int v) { return DECW(v, 2); }

void JOB_LOOP(Ctx& c) {
    JobLoop& l = c.loop;
    for (int i = 1; i <= l.jobs.N; ++i) {
        const ZZJ& item = l.jobs.ZJ[i];
        if (!PREPARE_JOB_DIRS(c, item.DIR)) {
            c.dos.writeln(cat("*** НЕВЕРНАЯ ДИРЕКТОРИЯ "_cp, item.DIR, " ***"));
            c.st.incomplete = true;
            continue;
        }
        FIND_SOURCES(c, item.FL);
        c.dos.writeln(cat("+++ Пункт задания "_cp, NUM2(i), " из "_cp, NUM2(l.jobs.N), " +++"));
        Text line = cat("+++ В директории  "_cp, item.DIR, " - ", DEC(l.foundCount), " файлов +++"_cp);
        c.dos.writeln(line);
        log_writeln(c, line);
        if (l.foundCount > 0) PSRSH(sort_talk(c.dos), l.keys, l.order, static_cast<int16_t>(l.foundCount), 2);
        for (int k = 1; k <= l.foundCount; ++k)
            if (!SOURCE_FILE(c, item, l.found[l.order[k]])) return;
    }
}

void SHUT_DOWN(Ctx& c) {
    RELEASE_BASE(c, c.base);
    RELEASE_BASE(c, c.mnem);
    c.dos.release(HEAP_MNT);
    c.dos.release(HEAP_USR);
    c.dos.release(HEAP_KEYS);
    c.dos.release(2 * HEAP_TEXT);
    c.dos.chDir(c.loop.startDir);
    c.dos.writeln("******************************");
    FINAL_REPORT(c);
    c.dos.release(2 * HEAP_MFL);
    Text line = cat("Сгенерировано команд  -  "_cp, DEC(c.st.commandsGenerated));
    c.dos.writeln();
    c.dos.writeln(line);
    log_writeln(c);
    log_writeln(c, line);
    TIMING_SUMMARY(c);
}

}  // namespace

void START_UP(Ctx& c, bool withLog) {
    Stats& st = c.st;
    JobState& j = c.job;
    JobLoop& l = c.loop;
    st.runStart = c.dos.ticks();
    for (int32_t& a : st.acc) a = 0;

    if (withLog) {
        // The run log is a record of the run: written in place, it keeps
        // every line given to it, whatever ends the run.
        c.log.create(c.dos, "trmp.itg", "cannot create the run log", Publish::InPlace);
        log_writeln(c, DATE_LINE(c));
    }

    c.dos.charge(HEAP_USR + HEAP_MNT + 2 * HEAP_TEXT + HEAP_KEYS + 2 * HEAP_MFL + HEAP_TFL);
    st.wrong.N = 0;
    st.notFound.N = 0;
    j.protoKnown.N = 0;
    l.jobs.N = 0;
    for (int i = 1; i <= MAXU; ++i) {
        ZEQVIP& e = j.eqvip.ZE[i];
        e.FN = "";
        e.IMF = "";
        e.NM = "";
    }
    j.eqvip.N = 1;
    c.mnt.TR[0].STRK = 0;
    st.commandsGenerated = 0;
    FILL_TPAT(c);

    l.startDir = c.dos.getDir();
    c.dos.clrScr();
    st.stop = false;
    st.incomplete = false;
    st.filesProcessed = 0;
    c.set = Settings{};
    c.base.loaded = false;
    c.mnem.loaded = false;
    l.jobFileRead = false;
    j.ferr = false;
    l.lastOutputDir = "";
    l.jobs.N = 1;
    c.set.outputBase = STRIP_SLASH(l.startDir);
    c.set.sourceBase = STRIP_SLASH(l.startDir);
}

void CONFIGURE(Ctx& c) {
    if (!READ_CONFIG(c)) c.dos.writeln("No file - CONFIG.TRM");
}

int RUN(Ctx& c) {
    CHECK_OUTPUT_DRIVES(c);
    START_UP(c, true);
    CONFIGURE(c);
    if (!c.set.EQVIP)
        c.set.EQVIP = ASK(c, "ПОДТВЕРДИТЕ ОТКАЗ ОТ ГЕНЕРАЦИИ ПРОГРАММ МЕХАНИЗМОВ"_cp,
                          "no mechanism programs are generated") != KEY_ENTER;
    if (!c.base.loaded) c.dos.writeln("No file - BASA.TRK");

    if (COMMAND_LINE(c)) {
        SETCONVERTERS(c);
        MAX_AVAIL(c);
        JOB_LOOP(c);
    }
    SHUT_DOWN(c);
    // 0 only when everything asked for was compiled.
    return c.st.incomplete || c.st.wrong.N > 0 ? 1 : 0;
}

bool PREPARE_JOB_DIRS(Ctx& c, std::string_view dir) {
    JobState& j = c.job;
    JobLoop& l = c.loop;
    j.outputDir = cat(STRIP_SLASH(c.set.outputBase), "\\", dir);
    j.sourceDir = cat(STRIP_SLASH(c.set.sourceBase), "\\", dir, "usm");
    if (j.outputDir == l.lastOutputDir) return true;

    // Only a directory pair that could be prepared is remembered as the last.
    if (!c.dos.chDir(j.sourceDir)) {
        c.dos.writeln(cat("***  Не найден путь:"_cp, j.sourceDir, " ***"));
        c.dos.chDir(l.startDir);
        return false;
    }
    c.dos.chDir(l.startDir);
    bool ok = true;
    if (!c.dos.chDir(j.outputDir) && !c.dos.mkDir(j.outputDir)) {
        c.dos.writeln(cat("Не найден путь:"_cp, j.outputDir));
        ok = false;
    }
    c.dos.chDir(l.startDir);
    if (ok) l.lastOutputDir = j.outputDir;
    return ok;
}

Text SOURCE_MASK(Ctx& c, std::string_view mask) {
    Text m(mask);
    int dot = m.pos('.');
    if (dot > 0) m.truncate(dot - 1);
    return cat(c.job.sourceDir, "\\", m, ".USM");
}
