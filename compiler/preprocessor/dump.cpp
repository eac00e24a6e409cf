// usmc -E FILE: the text the preprocessor makes of one source, on standard
// output, so that a user can see what the conditional sections and macros
// did. The file is read as a source of its own directory.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "compiler/lang/format.h"
#include "compiler/preprocessor/preprocessor.h"
#include "compiler/run/stats.h"

namespace {

// The text on standard output; a failed write (not a closed pipe, which
// the system ends as usual) is the write error.
void write_out(std::string_view s) {
    while (!s.empty()) {
        ssize_t w = ::write(1, s.data(), s.size());
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EPIPE) return;
        if (w <= 0)
            throw FatalIo{"standard output", dosWriteError, io_reason(w < 0 ? errno : ENOSPC), {}, "cannot write"};
        s.remove_prefix(static_cast<size_t>(w));
    }
}

}  // namespace

int PREPROCESS_ONLY(PrepCtx& c, std::string_view file) {
    // The directory: everything before the last separator; a bare name lies
    // in the current directory.
    size_t sep = file.find_last_of("\\/");
    Text dir, leaf;
    if (sep == std::string_view::npos) {
        dir = STRIP_SLASH(c.dos.getDir());
        leaf = file;
    } else {
        dir = file.substr(0, sep);
        leaf = file.substr(sep + 1);
    }
    // "@" is the name as a directory search lists it: upper-cased, without
    // the extension.
    Text name = upcased(leaf);
    int dot = name.pos('.');
    if (dot > 0) name.truncate(dot - 1);

    c.job.ferr = false;
    {
        PhaseTimer timer(c, phPreProc);
        READSOURCE(c, file, name, dir);
    }

    std::string out;
    for (int i = 1; i <= c.text.N; ++i) {
        out += to_console(c.text.L[i]);
        out += '\n';
    }
    write_out(out);
    return c.job.ferr ? 1 : 0;
}
