// Reading a source into the source text buffer: a source the search found
// or a prototype opened, the first pass over its lines (the line tests, the
// conditional sections, the warnings, the lines into the buffer), the
// INCLUDE passes when an INCLUDE was seen, the finish and the joining of
// lone labels. A file of its own, above the steps it calls (reader, cond,
// include, warnings): none of them includes it, so the files of the folder
// include one another in no circle.
#include "compiler/preprocessor/preprocessor.h"

#include <cerrno>

#include "common/cp866.h"
#include "compiler/preprocessor/cond.h"
#include "compiler/preprocessor/include.h"
#include "compiler/preprocessor/origin.h"
#include "compiler/preprocessor/reader.h"
#include "compiler/preprocessor/warnings.h"
#include "compiler/run/stats.h"

void READSOURCE(PrepCtx& c, std::string_view path, std::string_view name, std::string_view dir) {
    if (!c.src.open(c.dos, path)) fatal_sys(c.dos, path, "cannot open the source file", errno, IoStep::Open);
    ORIGIN_START(c, path);
    PREPFILE(c, name, dir);
    if (!c.job.ferr) JOINLABELS(c);
}

bool READFOUND(PrepCtx& c, std::string_view path, std::string_view name, std::string_view dir) {
    Text reason;
    try {
        if (!c.src.open(c.dos, path)) {
            reason = io_reason(errno);
        } else {
            ORIGIN_START(c, path);
            PREPFILE(c, name, dir);
        }
    } catch (const FatalIo& e) {
        // Only the source itself is passed over (opening a small file reads
        // it); a macro file that fails is read after the source was closed.
        if (!c.src.isOpen()) throw;
        c.src.close();
        reason = e.reason;
    }
    if (reason.empty()) {
        if (!c.job.ferr) JOINLABELS(c);
        return true;
    }
    c.dos.writeln(cat(path, ": cannot read: ", reason));
    c.job.ferr = true;
    return false;
}

bool OPENUSM(PrepCtx& c, std::string_view dir, const SearchRec& entry) {
    PhaseTimer timer(c, phPreProc);
    Str<12> base = entry.Name;
    int dot = base.pos('.');
    if (dot > 0) base.truncate(dot - 1);
    Text dirc(dir);  // dir may be a view of a string the passes change
    return READFOUND(c, cat(dirc, "\\", base, ".usm"), base, dirc);
}

bool OPENPROTO(PrepCtx& c, std::string_view path, std::string_view inst) {
    PhaseTimer timer(c, phPreProc);
    Text nm(inst);
    size_t slash = inst.rfind('\\');
    if (slash != std::string_view::npos) nm.del(1, static_cast<int>(slash) + 1);
    int dot = nm.pos('.');
    if (dot > 0) nm.truncate(dot - 1);
    Text p(path);
    size_t last = path.rfind('\\');
    Text dir(last == std::string_view::npos ? std::string_view() : path.substr(0, last));
    return READFOUND(c, p, nm, dir);
}

void PREPFILE(PrepCtx& c, std::string_view name, std::string_view dir) {
    PrepState& pp = c.pp;
    pp.cur = &c.text;
    pp.linecnt = 0;
    bool includeSeen = false;
    pp.macrocnt = 0;
    pp.incond = false;
    pp.condtrue = true;
    WARN_START(c);
    bool full = false;
    TextLines lines(c.src, pp.curline);
    while (!lines.atEnd()) {
        if (pp.linecnt >= MAXU) {
            // More lines follow but the buffer is full.
            Text msg = cat(";**** Превышено число строк ("_cp, "350", ") при чтении файла ****"_cp);
            pp.cur->L[MAXU] = msg;
            pp.cur->plain[MAXU] = false;
            ORIGIN_UNREAD(c, MAXU);
            c.dos.writeln(cat(name, " : ", msg));
            ADD_WRONG_FILE(c, WRONG_NAME(c, name));
            c.job.ferr = true;
            full = true;
            break;
        }
        pp.curline = lines.next();
        ORIGIN_READ(c);
        WARN_BYTES(c, pp.curline.view());
        bool include = false;  // (LINE_OF_INTEREST sets cmtpos as it walks the line)
        const bool interest = LINE_OF_INTEREST(c, include);
        if (interest) {
            if (!include && c.set.source2 && PUTLINE(c, cat(";--->", pp.curline))) {
                full = true;
                break;
            }
            if (pp.keypos > 0 && pp.keypos <= pp.cmtpos) includeSeen = true;
            CONDLINE(c, pp.curline, name);
        }
        if (PUTLINE(c, pp.curline)) {
            full = true;
            break;
        }
        // A line none of the tests took holds no INCLUDE before its comment.
        pp.cur->plain[pp.linecnt] = !interest;
    }
    c.src.close();
    if (!full && !c.job.ferr && includeSeen) INCLUDEPASSES(c, name, dir);
    PREPFINISH(c);
    WARN_FINISH(c);
}
