// File inclusion: INCLUDE passes and the expansion of one INCLUDE line.
//   INCLUDE0 F,ids,args   F.usm in the directory of the source
//   INCLUDE2 F,ids,args   F.usm in MEXUSM under the source base
//   INCLUDE  F,ids,args   F.usm in TYPMEX under the source base (also INCLUDE1 ...)
#include "compiler/preprocessor/include.h"

#include "common/cp866.h"
#include "compiler/lang/format.h"
#include "compiler/lang/scanner.h"
#include "compiler/preprocessor/macro.h"
#include "compiler/preprocessor/origin.h"
#include "compiler/preprocessor/reader.h"
#include "compiler/run/stats.h"

void INCLUDEPASSES(PrepCtx& c, std::string_view name, std::string_view dir) {
    PrepState& pp = c.pp;
    for (;;) {
        pp.cur->N = pp.linecnt;
        const TextBuf& prev = *pp.cur;
        pp.cur = (pp.cur == &c.text) ? &c.text2 : &c.text;
        pp.linecnt = 0;
        bool includeSeen = false;
        // Another pass would only copy the text again unless a line put in
        // this one holds an INCLUDE before its comment. A line copied was
        // just tested for that; only the lines an INCLUDE put (the macro
        // lines) are new.
        bool more = false;
        for (int k = 1; k <= prev.N; ++k) {
            // HASKEY leaves a line that is no INCLUDE line as it stands: the
            // lines up to the next INCLUDE line are copied as they are.
            int j = k;
            while (j <= prev.N && (prev.plain[j] || !INCLUDE_LINE(prev.L[j]))) ++j;
            if (j > k && PUTLINES(c, prev, k, j - k)) return;  // the generation message is the only report
            if (j > prev.N) break;
            k = j;
            ORIGIN_COPY(c, &prev, k);
            pp.curline = prev.L[k];
            pp.cmtpos = CMTPOS(pp.curline);
            HASKEY(c, "INCLUDE");  // upper-cases the line and notes keypos
            includeSeen = true;
            int from = pp.linecnt + 1;
            EXPINCLUDE(c, dir);
            if (c.job.ferr) {
                ADD_WRONG_FILE(c, WRONG_NAME(c, name));
                return;
            }
            for (int m = from; m <= pp.linecnt && m <= MAXU && !more; ++m) {
                more = INCLUDE_LINE(pp.cur->L[m]);
                pp.cur->plain[m] = !more;
            }
        }
        if (c.job.ferr || !includeSeen || !more) return;
    }
}

void EXPINCLUDE(PrepCtx& c, std::string_view dir) {
    PhaseTimer timer(c, phInclude);
    PrepState& pp = c.pp;
    {
        PhaseTimer scan(c, phScaner);
        SCANLINE(pp, pp.curline.view());
    }
    for (int k = 1; k <= MAXPAR; ++k) pp.mpar[k] = pp.tok(k);

    // The INCLUDE line stays in the text as a comment; labels before it
    // stay in front of the comment mark.
    Text stored = pp.curline;
    stored.insert(";--->", pp.keypos);
    if (PUTLINE(c, stored)) return;

    const Str<40>& file = pp.mpar[1];
    if (pp.mpar[2].empty()) {
        pp.curline = cat(";***** Отсутствует ИДЕНТИФИКАТОР МАКРО-файла "_cp, file, "*****");
        c.dos.writeln(pp.curline);
        PUTLINE(c, pp.curline);
        c.job.ferr = true;
        return;
    }

    // The character after the letters INCLUDE selects the directory.
    Text mdir;
    char form = pp.curline.at(pp.keypos + 7);
    if (form == '0') mdir = cat(STRIP_SLASH(dir), "\\");
    else if (form == '2') mdir = cat(STRIP_SLASH(c.set.sourceBase), "\\", "MEXUSM", "\\");
    else mdir = cat(STRIP_SLASH(c.set.sourceBase), "\\", "TYPMEX", "\\");

    const Text path = cat(mdir, file, ".usm");
    if (!pp.macroFile.open(c.dos, path)) {
        pp.curline = cat(";***** Отсутствует МАКРО-файл "_cp, file, "*****");
        c.dos.writeln(pp.curline);
        PUTLINE(c, pp.curline);
        c.job.ferr = true;
        return;
    }
    ++pp.macrocnt;
    ORIGIN_MACRO(c, path);
    READMACRO(c);
    pp.macroFile.close();
}
