#include "compiler/driver/config.h"

#include <cerrno>

#include "common/cp866.h"
#include "compiler/driver/ask.h"
#include "compiler/driver/jobbase.h"
#include "compiler/driver/words.h"
#include "compiler/run/runlog.h"

namespace {

constexpr std::string_view CONFIG_FILE = "config.trm";

constexpr std::string_view DEFAULT_CONFIG[] = {
    "JOB=d:\\_usm\\job.trm",
    "BASE=d:\\_qz\\formbasa\\basa.trm",
    "MNEM=d:\\_qz\\indicate\\basa.mnm",
    "LIST",
    "SORT",
    "EQVIP",
    "pathcmm=d:\\_m",
    "pathusm=d:\\_usm",
    "noSOURCE2",
    "CMND=CMN",
};

bool WRITE_DEFAULT_CONFIG(Ctx& c) {
    TextOut f;
    if (!f.create(c.dos, CONFIG_FILE)) return false;
    for (std::string_view line : DEFAULT_CONFIG) f.writeln(line);
    f.close();
    return true;
}

// The output base must exist: change to it, create it when that fails, and
// come back to the directory that was current.
void SET_PATHCMM(Ctx& c, const Text& value) {
    c.set.outputBase = value;
    Text saved = c.dos.getDir();
    if (!c.dos.chDir(value)) {
        // A link loop is no directory to make: it is reported as the loop.
        if (errno == ELOOP) fatal_sys(c.dos, value, "cannot create the output directory", ELOOP, IoStep::Create);
        if (!c.dos.mkDir(value)) fatal_sys(c.dos, value, "cannot create the output directory", errno, IoStep::Create);
    }
    c.dos.chDir(saved);
}

// The first word of a configuration line, upper-cased, and its key and value:
// the key ends at the first "=" from position 2 on (a leading "=" belongs to
// the key). False for a line without a visible character.
bool CONFIG_WORDS(const Text& line, Text& word, Text& key, Text& value) {
    int count = 0;
    FIRST_WORD(line, word, count);
    if (count == 0) return false;
    int eq = 0;
    for (int p = 2; p <= word.length() && eq == 0; ++p)
        if (word.at(p) == '=') eq = p;
    key = eq ? Text(word.copy(1, eq - 1)) : word;
    value = eq ? Text(word.from(eq + 1)) : Text();
    return true;
}

void CONFIG_LINE(Ctx& c, const Text& line) {
    Text word, key, value;
    if (!CONFIG_WORDS(line, word, key, value)) return;

    if (key == "PATHCMM") {
        SET_PATHCMM(c, value);
    } else if (key == "PATHUSM") {
        c.set.sourceBase = value;
    } else if (key == "BASE") {
        if (!value.empty()) LOAD_BASE(c, value);
    } else if (key == "MNEM") {
        if (!value.empty()) LOAD_MNEM(c, value);
    } else if (key == "JOB") {
        if (c.loop.paramCount == 0 && !value.empty()) READ_JOB(c, value);
    } else if (key == "SORT") {
        c.set.SORT = true;
    } else if (key == "SOURCE2" || key == "S2") {
        c.set.source2 = true;
    } else if (key.pos("CMND") > 0) {
        Text rest = word;
        rest.del(1, 5);
        if (rest == "CMM") c.set.outputForm = 1;
        else if (rest == "CMN") c.set.outputForm = 2;
    } else if (key == "LIST") {
        c.set.LIST = ASK(c, "ПОДТВЕРДИТЕ ЛИСТИНГ"_cp, "the listings are kept") == KEY_ENTER;
    } else if (key == "EQVIP") {
        c.set.EQVIP = true;
    }
}

}  // namespace

bool READ_CONFIG(Ctx& c) {
    TextIn f;
    // The default file is written at most once (also when the check of the
    // output drives wrote it): if the file just created still cannot be
    // opened, there is no configuration.
    bool written = c.loop.configWritten;
    while (!f.open(c.dos, CONFIG_FILE)) {
        // A configuration that is there but cannot be read (no permission,
        // not a regular file) is never replaced by the defaults.
        int err = errno;
        if (!written && dos_entry_exists(c.dos, CONFIG_FILE))
            fatal_sys(c.dos, CONFIG_FILE, "cannot read the configuration", err, IoStep::Open);
        if (written || !WRITE_DEFAULT_CONFIG(c)) {
            log_writeln(c);
            return false;
        }
        written = true;
    }
    Text line;
    while (!f.eof()) {
        f.readLine(line);
        log_writeln(c, line);
        CONFIG_LINE(c, line);
    }
    f.close();
    log_writeln(c);
    return true;
}

void CHECK_OUTPUT_DRIVES(Ctx& c) {
    c.loop.configWritten = false;
    TextIn f;
    if (!f.open(c.dos, CONFIG_FILE)) {
        // A configuration that is there but cannot be read is READ_CONFIG's
        // to report.
        if (dos_entry_exists(c.dos, CONFIG_FILE) || !WRITE_DEFAULT_CONFIG(c)) return;
        c.loop.configWritten = true;
        if (!f.open(c.dos, CONFIG_FILE)) return;
    }
    Text line, word, key, value;
    std::string host;
    while (!f.eof()) {
        f.readLine(line);
        if (!CONFIG_WORDS(line, word, key, value) || key != "PATHCMM") continue;
        if (c.dos.hostPath(value, host)) continue;
        f.close();
        // The report of the PATHCMM line itself: no directory can be made there.
        fatal_sys(c.dos, value, "cannot create the output directory", ENOENT, IoStep::Create);
    }
    f.close();
}
