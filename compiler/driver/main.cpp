// usmc: the batch compiler of .usm sources into .cmm and .cmn command files.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "compiler/driver/config.h"
#include "compiler/driver/context.h"
#include "compiler/driver/run.h"
#include "compiler/lang/errors.h"
#include "compiler/lang/explain.h"
#include "compiler/listing/diagnostics.h"
#include "compiler/preprocessor/preprocessor.h"
#include "platform/cmdline.h"
#include "platform/linux_dos.h"

namespace {

const char USAGE[] =
    "usage: usmc                 compile the job items of the job file (key JOB)\n"
    "       usmc DIR             compile every DIRusm\\*.USM into DIR\n"
    "       usmc DIR MASK        compile DIRusm\\MASK.USM into DIR\n"
    "       usmc -E FILE         preprocess FILE only and write the text to standard output\n"
    "                            (nothing is asked)\n"
    "       usmc --batch ...     ask nothing: every question takes the answer of Enter,\n"
    "                            and the screen says which answer was taken\n"
    "       usmc --diagnostics ...  as above, and every error on standard error as\n"
    "                            FILE:LINE: error N: TEXT (LINE of the file as written)\n"
    "       usmc --explain N     what error N (1..60) says, what causes it, and a line\n"
    "                            that gives it\n"
    "       usmc --help | -h | --version\n"
    "\n"
    "DIR and MASK are cut to 8 characters; source directories lie under the source\n"
    "base (PATHUSM), output directories under the output base (PATHCMM). Esc ends\n"
    "the run after the file being compiled. The run log is trmp.itg.\n"
    "\n"
    "config.trm (start directory; created with defaults when missing), one key a line:\n"
    "  PATHCMM=dir   output base (created when missing)\n"
    "  PATHUSM=dir   source base; prototypes for EQVIP lie in its TYPMEX directory\n"
    "  BASE=file     parameter base          MNEM=file   mnemonic base\n"
    "  JOB=file      job file (only without parameters): lines \"DIR MASK\", ';' comments\n"
    "  SORT          bases are sorted by name: look names up by halving\n"
    "  SOURCE2, S2   keep changed source lines as ;---> comments\n"
    "  CMND=CMM      only .cmm files    CMND=CMN   only .cmn files; without a CMND\n"
    "                line both (the default config.trm has CMND=CMN)\n"
    "  LIST          monitor-program listing for every file; asks to confirm it:\n"
    "                Enter keeps the listings, any other key drops them\n"
    "  EQVIP         generate EQVIP instances without asking; without it usmc asks\n"
    "                whether to generate none: Enter generates none, any other key\n"
    "                generates them\n"
    "\n"
    "Environment:\n"
    "  USMC_DRIVE_X=/dir     host directory of drive X: (unmapped drives do not exist)\n"
    "  USMC_CONSOLE=cp866    screen output as raw code page 866 bytes (default UTF-8)\n"
    "  USMC_TICKS=N          freeze the timer tick counter at N\n"
    "  SOURCE_DATE_EPOCH=S   the clock reads this moment (UTC)\n"
    "  USMC_FREE_BYTES=N     the current drive reports N free bytes\n"
    "\n"
    "An argument that begins with \"-\" is an option; \"--\" ends the options.\n"
    "Exit status: 0 all was compiled; 1 the run did not do all it was asked (files\n"
    "with errors, a wrong directory, no job file, files or job lines left out, a\n"
    "full disk); 64 a usage error; 2, 3, 5, 100, 101 a fatal input/output error\n"
    "(file not found, path not found, access denied, read error, write error).\n";

// usmc -E: the configuration as for a run, but no run log and the screen on
// standard error; the preprocessed text goes to standard output.
int PREPROCESS_MAIN(const Text& file, bool diagnostics) {
    LinuxDos dos(2, 0);
    auto c = std::make_unique<Ctx>(dos);
    c->loop.asking = Asking::Never;  // nothing of a run's questions matters here
    try {
        c->loop.paramCount = 2;
        START_UP(*c, false);
        CONFIGURE(*c);
        // Without a base every name looks up as 0001: say so, as a run does.
        if (!c->base.loaded) dos.writeln("No file - BASA.TRK");
        if (diagnostics) DIAGNOSTICS_ON(*c);
        int code = PREPROCESS_ONLY(*c, file);
        dos.flush();  // the screen shares standard error: its lines come first
        DIAG_WARNINGS(*c);
        if (code != 0) DIAG_PREPROCESS(*c);
        else DIAG_BRACES(*c);
        dos.finish();
        return code;
    } catch (const FatalIo& e) {
        return report_fatal("usmc", e);
    }
}

int COMPILER_MAIN(const std::vector<Text>& params, bool diagnostics, bool batch) {
    LinuxDos dos;
    dos.writeBehind();
    auto c = std::make_unique<Ctx>(dos);
    if (batch) c->loop.asking = Asking::Batch;
    if (diagnostics) DIAGNOSTICS_ON(*c);
    c->loop.paramCount = static_cast<int>(params.size());
    for (size_t i = 0; i < params.size() && i < 2; ++i) c->loop.param[i + 1] = params[i];
    try {
        int code = RUN(*c);
        dos.finish();  // what was queued is carried out; a failure of it ends the run here
        return code;
    } catch (const FatalIo& thrown) {
        // A change queued before this failure that failed itself came first.
        FatalIo e = dos.settle(thrown);
        // Keep what the run log holds so far.
        try {
            c->log.close();
        } catch (const FatalIo&) {
        }
        return report_fatal("usmc", e);
    }
}

// usmc --explain N: the message of error N as the screen shows it, its
// cause and a line that gives it. Nothing is read or created.
int EXPLAIN_MAIN(int n) {
    ErrExplain e = ERREXPLAIN(n);
    std::string out = "error " + std::to_string(n) + ": " + to_console(ERRTEXT(n)) + "\n";
    out += "cause: " + std::string(e.cause) + "\n";
    if (!e.example.empty()) out += "example: " + std::string(e.example) + "\n";
    std::fputs(out.c_str(), stdout);
    return stdout_checked("usmc", 0);
}

// The number of --explain: decimal digits only, 1..NERRTEXT; 0 otherwise.
int error_number(const Text& t) {
    std::string_view v = t.view();
    if (v.empty() || v.size() > 2) return 0;
    int n = 0;
    for (char ch : v) {
        if (ch < '0' || ch > '9') return 0;
        n = n * 10 + (ch - '0');
    }
    return n <= NERRTEXT ? n : 0;
}

}  // namespace

int main(int argc, char** argv) {
    CmdLine cmd = read_cmdline("usmc", argc, argv,
                               {{"-E", "FILE"}, {"--diagnostics", ""}, {"--batch", ""}, {"--explain", "N"}});
    switch (cmd.what) {
    case CmdLine::Help: std::fputs(USAGE, stdout); return stdout_checked("usmc", 0);
    case CmdLine::Version: std::printf("usmc %s\n", USMC_VERSION); return stdout_checked("usmc", 0);
    case CmdLine::Usage: return usage_error(cmd.error);
    case CmdLine::Run: break;
    }
    if (cmd.given[3] > 0) {
        if (!cmd.operands.empty() || cmd.given[0] + cmd.given[1] + cmd.given[2] > 0)
            return usage_error(usage_line("usmc", "--explain takes one N and nothing else"));
        int n = error_number(cmd.value[3]);
        if (n == 0) return usage_error(usage_line("usmc", "--explain takes an error number from 1 to 60"));
        return EXPLAIN_MAIN(n);
    }
    // A wrong setting stops the program before it creates anything.
    if (std::string problem; !check_settings(problem)) return usage_error(std::string("usmc: ") + problem);
    if (cmd.given[0] > 0) {
        if (!cmd.operands.empty()) return usage_error(usage_line("usmc", "-E takes one FILE"));
        return PREPROCESS_MAIN(cmd.value[0], cmd.given[1] > 0);
    }
    return COMPILER_MAIN(cmd.operands, cmd.given[1] > 0, cmd.given[2] > 0);
}
