#include "compiler/run/stats.h"

#include "common/cp866.h"
#include "compiler/lang/format.h"
#include "compiler/run/runlog.h"

bool DISK_SPACE_OK(RunCtx& c) {
    if (c.dos.diskFree() / 10240 != 0) return true;
    // The first two letters are the Latin K and O.
    c.dos.writeln(cat("KO", "НЕЦ ДИСКА"_cp));
    c.st.stop = true;
    c.st.incomplete = true;
    return false;
}

// Names are kept cut to 40 characters; a repeat is recognised in that form.
static bool in_list(const MFL& l, std::string_view name) {
    Str<40> cut(name);
    for (int i = 1; i <= l.N; ++i)
        if (l.FL[i] == cut) return true;
    return false;
}

void ADD_WRONG_FILE(RunCtx& c, std::string_view name) {
    MFL& l = c.st.wrong;
    if (in_list(l, name)) return;
    if (l.N >= MXWFL) {
        c.dos.writeln(cat("СТЕК ИМЕН ОШИБОЧНЫХ ФАЙЛОВ ПЕРЕПОЛНЕН -"_cp, " ПЕРЕЧИСЛЕНИЕ БУДЕТ НЕТОЧНЫМ"_cp));
        return;
    }
    l.FL[++l.N] = name;
    c.dos.writeln(cat("Некорректный файл "_cp, name, " [ ", DECW(l.N, 3), " ] "));
}

bool CHECK_FOUND(RunCtx& c, std::string_view path) {
    Text p(path);
    int dbl = p.pos("\\\\");
    if (dbl > 0) p.del(dbl, 1);
    if (p.at(1) == ' ') p.del(1, 1);
    p = upcased(p);

    c.dos.findAll(p, faAnyFile, c.job.search);
    if (!c.job.search.empty()) return true;

    MFL& l = c.st.notFound;
    if (in_list(l, p)) return false;
    if (l.N >= MXWFL) {
        c.dos.writeln(cat("СТЕК ИМЕН НЕНАЙДЕННЫХ ФАЙЛОВ ПЕРЕПОЛНЕН -"_cp, " ПЕРЕЧИСЛЕНИЕ БУДЕТ НЕТОЧНЫМ"_cp));
        return false;
    }
    l.FL[++l.N] = p;
    return false;
}

Text DATE_LINE(RunCtx& c) {
    DateTime t = c.dos.now();
    return cat("Date ", DEC(t.day), ".", DEC(t.month), ".", DEC(t.year), "    ", "Time ", DEC(t.hour), ":",
               DEC(t.minute));
}

void FINAL_REPORT(RunCtx& c) {
    const MFL& wrong = c.st.wrong;
    const MFL& notFound = c.st.notFound;
    Text processed = cat("Обработано         - "_cp, DEC(c.st.filesProcessed), " файлов"_cp);
    Text errors = cat("Ошибочных файлов   - "_cp, DEC(wrong.N));
    c.dos.writeln(processed);
    c.dos.writeln(errors);
    log_writeln(c, processed);
    log_writeln(c, errors);

    // Three names to a line, each right-aligned in 20 columns (a longer name
    // is written whole), the same on the screen and in the log: names that
    // carry their directory are wider than ten columns, so a narrower grid
    // would cover each name with the next.
    if (wrong.N > 0) {
        for (int i = 1; i <= wrong.N; ++i) {
            c.dos.write(RIGHT(wrong.FL[i], 20));
            log_write(c, RIGHT(wrong.FL[i], 20));
            if (i % 3 == 0) {
                c.dos.writeln();
                log_writeln(c);
            }
        }
        c.dos.writeln();
        log_writeln(c);
    }

    Text missing = cat("Кол-во ненайденных файлов - "_cp, DEC(notFound.N));
    c.dos.writeln(missing);
    log_writeln(c, missing);
    // The names follow in 20 columns each: on the screen without line ends
    // of their own, in the log with a line end before every third one. The
    // last line stays open; the shutdown ends it.
    if (notFound.N > 0) {
        c.dos.writeln("Не найдены файлы:"_cp);
        for (int i = 1; i <= notFound.N; ++i) c.dos.write(RIGHT(notFound.FL[i], 20));
        log_writeln(c, "Не найдены файлы:"_cp);
        for (int i = 1; i <= notFound.N; ++i) {
            if (i % 3 == 0) log_writeln(c);
            log_write(c, RIGHT(notFound.FL[i], 20));
        }
    }
}

namespace {

constexpr std::string_view UNUSED_PHASE = "..........";
// clang-format off
constexpr std::string_view PHASE_NAME[PHASES + 1] = {
    "",
    "All Time  ", "PreProc   ", "User      ", "Mnt       ", "Cnv       ",
    "Scaner    ", "FindBase  ", "Analyze   ", "Include   ", "FreeLabel ",
    UNUSED_PHASE, UNUSED_PHASE, UNUSED_PHASE, UNUSED_PHASE, UNUSED_PHASE,
    UNUSED_PHASE, UNUSED_PHASE, UNUSED_PHASE, UNUSED_PHASE, UNUSED_PHASE,
};
// clang-format on

}  // namespace

void TIMING_SUMMARY(RunCtx& c) {
    Stats& st = c.st;
    st.acc[phAllTime] += static_cast<int32_t>(c.dos.ticks() - st.runStart);
    const int64_t T = st.acc[phAllTime];
    int64_t n1 = static_cast<int64_t>(st.commandsGenerated) + 1;
    if (n1 == 0) n1 = 1;
    const int64_t t = T / 182;  // tens of seconds

    log_writeln(c);
    log_writeln(c, DATE_LINE(c));
    log_writeln(c, cat("Compile Time ", DEC(static_cast<long>(t / 6)), " min   ", DEC(static_cast<long>(t % 6 * 10)),
                       " sec        Tics per Command  ", DEC(static_cast<long>(T / n1)), ".",
                       DEC(static_cast<long>(T * 10 / n1 % 10)), DEC(static_cast<long>(T * 100 / n1 % 10))));

    // One dot per 2 % of the whole run.
    for (int i = 1; i <= PHASES; ++i) {
        if (PHASE_NAME[i] == UNUSED_PHASE) continue;
        int64_t b = T == 0 ? 0 : static_cast<int64_t>(st.acc[i]) * 50 / T;
        Text line(PHASE_NAME[i]);
        for (int64_t k = 0; k < b && line.length() < 200; ++k) line.append('.');
        line.append(DECW(static_cast<long>(2 * b), 4));
        log_writeln(c, line);
    }
    c.log.close();
}
