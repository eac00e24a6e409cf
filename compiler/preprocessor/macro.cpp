// Macro files. A line belongs to a macro when it holds "MACRO": the
// character right after it is the macro's identifier, the rest the macro
// line. In a macro line
//   $        the label suffix of the call, "_ML" and the call's number
//   %..%     a run of k signs stands for argument k (six or more: empty);
//            a '.' right after a run ends it and is dropped
//   @ <> {} ? IF...   as in source lines, "@" standing for the file's name
#include "compiler/preprocessor/macro.h"

#include <cstring>

#include "common/cp866.h"
#include "compiler/lang/format.h"
#include "compiler/preprocessor/cond.h"
#include "compiler/preprocessor/origin.h"
#include "compiler/preprocessor/reader.h"

namespace {

// Every "$" becomes the label suffix, from left to right.
void put_suffix(Text& w, int macrocnt) {
    size_t i = w.view().find('$');
    if (i == std::string_view::npos) return;
    Text suffix = cat("_ML", PAD3(static_cast<int16_t>(macrocnt)));
    do {
        w.del(static_cast<int>(i) + 1, 1);
        w.insert(suffix, static_cast<int>(i) + 1);
        i = w.view().find('$', i + suffix.length());
    } while (i != std::string_view::npos);
}

// Every run of "%" becomes its argument; inserted text is not searched again.
void put_arguments(Text& w, const Str<40>* mpar) {
    for (size_t q = w.view().find('%'); q != std::string_view::npos;) {
        int i = static_cast<int>(q) + 1;
        int run = 0;
        while (w.at(i + run) == '%') ++run;
        int k = run < 6 ? run : 6;
        w.del(i, run);
        if (i <= w.length() && w.at(i) == '.') w.del(i, 1);
        const Str<40>& arg = mpar[k + 2];
        w.insert(arg, i);
        q = w.view().find('%', q + arg.length());
    }
}

// Where "MACRO" first stands in line, npos when nowhere; most macro lines
// begin with it.
size_t macro_word(std::string_view line) {
    if (line.size() >= 5 && std::memcmp(line.data(), "MACRO", 5) == 0) return 0;
    return line.find("MACRO");
}

}  // namespace

void READMACRO(PrepCtx& c) {
    PrepState& pp = c.pp;
    int selected = 0;
    bool named[256] = {};  // the identifiers the INCLUDE line names
    for (char ch : pp.mpar[2].view()) named[static_cast<unsigned char>(ch)] = true;
    Text w;
    TextLines lines(pp.macroFile, w);
    while (!lines.atEnd()) {
        std::string_view line = lines.next();
        ORIGIN_MACRO_LINE(c);
        // "MACRO", then the identifier, then the macro line.
        size_t p = macro_word(line);
        if (p == std::string_view::npos || p + 5 >= line.size()) continue;
        const char id = line[p + 5];
        if (!named[static_cast<unsigned char>(id)]) continue;
        ++selected;
        ORIGIN_MACRO_ID(c, id);
        w = line.substr(p + 6);
        put_suffix(w, pp.macrocnt);
        put_arguments(w, pp.mpar);
        CONDLINE(c, w, pp.mpar[1]);
        if (PUTLINE(c, w)) return;
    }
    ORIGIN_MACRO_END(c);
    if (selected == 0) {
        Text msg = cat(";***** ", pp.mpar[1], " : НЕТ МАКРО \""_cp, pp.mpar[2], "\" *****");
        c.dos.writeln(msg);
        PUTLINE(c, msg);
        c.job.ferr = true;
    }
}
