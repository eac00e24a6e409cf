#include "compiler/driver/config.h"

#include <cerrno>

#include "common/cp866.h"
#include "compiler/driver/jobbase.h"
#include "compiler/driver/runlog.h"
#include "compiler/driver/words.h"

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

void CONFIG_LINE(Ctx& c, const Text& line) {
    Text word;
    int count = 0;
    FIRST_WORD(line, word, count);
    if (count == 0) return;

    // The key ends at the first "=" from position 2 on; a leading "="
    // belongs to the key.
    int eq = 0;
    for (int p = 2; p <= word.length() && eq == 0; ++p)
        if (word.at(p) == '=') eq = p;
    Text key = eq ? Text(word.copy(1, eq - 1)) : word;
    Text value = eq ? Text(word.from(eq + 1)) : Text();

    if (key == "PATHCMM") {
        SET_PATHCMM(c, value);
    } else if (key == "PATHUSM") {
        c.set.sourceBase = value;
    } else if (key == "BASE") {
        if (!value.empty()) LOAD_BASE(c, value);
    } else if (key == "MNEM") {
        if (!value.empty()) LOAD_MNEM(c, value);
    } else if (key == "JOB") {
        if (c.job.paramCount == 0 && !value.empty()) READ_JOB(c, value);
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
        c.set.LIST = true;
        c.dos.writeln("ПОДТВЕРДИТЕ ЛИСТИНГ"_cp);
        if (c.dos.readKey() != 13) c.set.LIST = false;
    } else if (key == "EQVIP") {
        c.set.EQVIP = true;
    }
}

}  // namespace

bool READ_CONFIG(Ctx& c) {
    TextIn f;
    // The default file is written at most once: if the file just created
    // still cannot be opened, there is no configuration.
    bool written = false;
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
