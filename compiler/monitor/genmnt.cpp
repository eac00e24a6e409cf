// Monitor-program generation: two passes over the statement table. The
// first gives every label the line it names and defines the named values
// and the names of data lines; the second builds one monitor line per
// statement that stands for a machine command, with the names now known.
// Each pass dispatches on the command code through mntproc.
#include "compiler/monitor/genmnt.h"

#include <algorithm>
#include <iterator>

#include "common/number.h"

#include "compiler/lang/errors.h"
#include "compiler/lang/format.h"
#include "compiler/monitor/handlers.h"
#include "compiler/monitor/lines.h"
#include "compiler/monitor/monitor.h"
#include "compiler/monitor/names.h"
#include "compiler/monitor/operands.h"
#include "compiler/run/stats.h"

namespace {

constexpr uint8_t EQU = 0xf9, EQVIP = 0xfe, VAR = 0x01, DW_NOP = 0x72, DR = 0xf8;

void fault(MonCtx& c, int err) { SETERR(c, c.mon.curst, err); }

// Statements of the table; the table never holds more than its entries.
int statements(const MonCtx& c) { return c.usr.N < MAXU ? c.usr.N : MAXU; }

// The handler of the current statement in the table of the pass.
void dispatch(MonCtx& c) { c.mon.mntproc[CURCMD(c).code](c); }

// Every line starts as the converter and the listing expect an unused one.
// Lines past those the last program changed are unused still.
void reset_lines(MonCtx& c) {
    int n = std::min(c.mon.dirtyLines, MAXCMD);
    c.mon.dirtyLines = 0;
    for (int i = 1; i <= n; ++i) {
        ZNTM& l = c.mnt.TR[i];
        l.NLN = "";
        l.OP1 = ".";
        l.OP2 = ".";
        l.OP3 = ".";
        l.TYPES = "";
        l.OP4 = 0;
        l.NW = 0;
    }
}

// The labels of statement s into the label table, in the order MET[1..3].
// Kept out of line, so that GETLABELS, run for every statement, stays the
// short test it is for a statement without labels.
[[gnu::noinline]] void ENTER_LABELS(MonCtx& c, const ZUSR& s) {
    VMET& l = c.mon.labels;
    for (int k = 1; k <= MAXLAB; ++k) {
        const Str<10>& lab = s.MET[k];
        if (lab.empty()) continue;
        if (FINDNAME(c.mon.labelNames, l, l.N - 1, lab) != 0) fault(c, ERR_DUPLICATE_LABEL);
        // A statement with an error enters no further label; a full table
        // refuses the label and stays as it is.
        if (s.ERR != 0) continue;
        if (l.N > MAXCMD) {
            fault(c, ERR_TOO_MANY_COMMANDS);
            continue;
        }
        l.MT[l.N].IM = lab;
        l.MT[l.N].STRKI = c.mnt.N;
        ++l.N;
    }
}

}  // namespace

bool GENMNT(MonCtx& c) {
    PhaseTimer timer(c, phMnt);
    c.dos.write(" =fm= ");
    MonState& m = c.mon;
    m.subst = false;

    // Fresh tables and lines.
    m.curst = 1;
    c.mnt.N = 1;
    m.labels.N = 1;
    m.opnames.N = 1;
    m.data.N = 1;
    m.vars.N = 1;
    CLEARNAMES(m.labelNames);
    CLEARNAMES(m.opnameNames);
    CLEARNAMES(m.dataNames);
    reset_lines(c);

    // First pass: labels, named values, data-line names.
    SETPASS1(c);
    const int n = statements(c);
    for (m.curst = 1; m.curst <= n; ++m.curst) {
        GETLABELS(c);
        dispatch(c);
    }

    // The tables now hold their counts; lines are counted again from 1.
    m.lines = static_cast<uint8_t>(c.mnt.N - 1);
    m.curst = 1;
    c.mnt.N = 1;
    --m.data.N;
    --m.vars.N;
    --m.labels.N;
    --m.opnames.N;

    // Second pass, only over complete tables; it runs to its end whatever
    // its handlers record.
    SETPASS2(c);
    if (!c.job.ferr) {
        for (m.curst = 1; m.curst <= n; ++m.curst) {
            NEWLINE(c, c.mnt.N);
            dispatch(c);
            NEXTLINE(c);
        }
    }

    // Each statement's line was the count at its turn, at most this one.
    m.dirtyLines = std::min<int>(c.mnt.N, MAXCMD);
    --c.mnt.N;
    return !c.job.ferr;
}

void SETPASS1(MonCtx& c) {
    MonState& m = c.mon;
    if (!m.pass1Made) {
        MntProc* p = m.pass1;
        for (int i = 0; i < 256; ++i) p[i] = NEXTLINE;
        p[EQU] = DEFDATA;
        p[EQVIP] = MARKEQVIP;
        p[VAR] = NOACTION;
        p[DW_NOP] = DEFOPN;
        p[DR] = DEFOPN;
        m.pass1Made = true;
    }
    std::copy(std::begin(m.pass1), std::end(m.pass1), m.mntproc);
}

void SETPASS2(MonCtx& c) {
    MonState& m = c.mon;
    if (!m.pass2Made) {
        for (int i = 0; i < 256; ++i) m.pass2[i] = NOACTION;
        for (int i = 1; i <= NTC; ++i) m.pass2[tc[i].code] = HANDLER_OF(tc[i].code);
        m.pass2Made = true;
    }
    std::copy(std::begin(m.pass2), std::end(m.pass2), m.mntproc);
    for (int i = 1; i <= MAXWRITE; ++i) m.WSTR[i] = "                                                        ";
    m.NWSTR = 1;
}

void GETLABELS(MonCtx& c) {
    const ZUSR& s = CURSTMT(c);
    static_assert(MAXLAB == 3, "the three labels of a statement");
    if (s.MET[1].empty() && s.MET[2].empty() && s.MET[3].empty()) return;  // most statements have none
    ENTER_LABELS(c, s);
}

void DEFDATA(MonCtx& c) {
    const ZUSR& s = CURSTMT(c);
    int16_t ww = 0;
    if (!to_number(s.OP1, ww)) fault(c, ERR_NOT_A_NUMBER);

    // An EQU without a name defines nothing.
    Str<8> name = s.MET[1];
    if (name.empty()) return;
    VDAT& d = c.mon.data;
    if (FINDNAME(c.mon.dataNames, d, d.N - 1, name) != 0) fault(c, ERR_DUPLICATE_VALUE_NAME);
    if (d.N > MAXDAT) {
        fault(c, ERR_TOO_MANY_COMMANDS);
        return;
    }
    ZDAT& e = d.DT[d.N];
    e.IM = name;
    e.STRKS = s.OP1;
    e.WW = ww;
    ++d.N;
}

void DEFOPN(MonCtx& c) {
    const ZUSR& s = CURSTMT(c);
    VMET& o = c.mon.opnames;
    // NOP names no data line; an unnamed DW or DR (the copies of a repeated
    // statement) enters nothing.
    if (CURCMD(c).cls != 'n' && !s.MET[1].empty()) {
        if (FINDNAME(c.mon.opnameNames, o, o.N - 1, s.MET[1]) != 0) fault(c, ERR_DUPLICATE_DATA_NAME);
        if (o.N > MAXCMD) {
            fault(c, ERR_TOO_MANY_COMMANDS);
        } else {
            o.MT[o.N].IM = s.MET[1];
            o.MT[o.N].STRKI = c.mnt.N;
            ++o.N;
        }
    }
    NEXTLINE(c);
}

void MARKEQVIP(MonCtx& c) { c.job.eqvipPresent = true; }

// Every code empty, then each command's pattern in table order; the codes
// that two commands share carry equal patterns.
void FILL_TPAT(MonCtx& c) {
    for (auto& p : c.tpat) p = "";
    for (int i = 1; i <= NTC; ++i) c.tpat[tc[i].code] = tc[i].pat;
}
