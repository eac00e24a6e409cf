/*
 * Tests disk space and file existence for the run, and collects wrong and missing file names in
 * two lists in c.st, without repeats and up to MXWFL names each.
 */
#include "compiler/driver/stats.h"

#include "common/cp866.h"
#include "compiler/driver/format.h"

bool DISK_SPACE_OK(Ctx& c) {
    // Whole division: 10239 free bytes give 0 and stop the run, 10240 give 1 and pass.
    if (c.dos.diskFree() / 10240 != 0) return true;
    // The first two letters are the Latin K and O.
    c.dos.writeln(cat("KO", "НЕЦ ДИСКА"_cp));
    c.st.stop = true;
    return false;
}

// Names are kept cut to 40 characters; a repeat is recognised in that form.
static bool in_list(const MFL& l, std::string_view name) {
    Str<40> cut(name);
    for (int i = 1; i <= l.N; ++i)
        if (l.FL[i] == cut) return true;
    return false;
}

void ADD_WRONG_FILE(Ctx& c, std::string_view name) {
    MFL& l = c.st.wrong;
    // Tested before the limit, so a repeat stays silent even when the list is full.
    if (in_list(l, name)) return;
    if (l.N >= MXWFL) {
        c.dos.writeln(cat("СТЕК ИМЕН ОШИБОЧНЫХ ФАЙЛОВ ПЕРЕПОЛНЕН -"_cp, " ПЕРЕЧИСЛЕНИЕ БУДЕТ НЕТОЧНЫМ"_cp));
        return;
    }
    l.FL[++l.N] = name;
    c.dos.writeln(cat("Некорректный файл "_cp, name, " [ ", DECW(l.N, 3), " ] "));
}

bool CHECK_FOUND(Ctx& c, std::string_view path) {
    Text p(path);
    int dbl = p.pos("\\\\");
    if (dbl > 0) p.del(dbl, 1);
    if (p.at(1) == ' ') p.del(1, 1);
    p = upcased(p);

    // Overwrites c.job.search, which FIND_SOURCES also fills; the job loop works from its copies
    // in c.loop.found.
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
