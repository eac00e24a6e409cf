// usmc: the batch compiler of .usm sources into .cmm and .cmn command files.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "compiler/driver/config.h"
#include "compiler/driver/context.h"
#include "compiler/driver/run.h"
#include "compiler/preprocessor/preprocessor.h"
#include "platform/linux_dos.h"

namespace {

const char USAGE[] =
    "usage: usmc                 compile the job items of the job file (key JOB)\n"
    "       usmc DIR             compile every DIRusm\\*.USM into DIR\n"
    "       usmc DIR MASK        compile DIRusm\\MASK.USM into DIR\n"
    "       usmc -E FILE         preprocess FILE only and write the text to standard output\n"
    "       usmc --help | --version\n"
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
    "  CMND=CMM      only .cmm files    CMND=CMN   only .cmn files (default: both)\n"
    "  LIST          monitor-program listing for every file (asks for Enter)\n"
    "  EQVIP         generate EQVIP instances without asking\n"
    "\n"
    "Environment:\n"
    "  USMC_DRIVE_X=/dir     host directory of drive X: (unmapped drives do not exist)\n"
    "  USMC_CONSOLE=cp866    screen output as raw code page 866 bytes (default UTF-8)\n"
    "  USMC_TICKS=N          freeze the timer tick counter at N\n"
    "  SOURCE_DATE_EPOCH=S   the clock reads this moment (UTC)\n"
    "  USMC_FREE_BYTES=N     the current drive reports N free bytes\n"
    "\n"
    "Exit code: 0, or the DOS error number of a fatal input/output error.\n";

// usmc -E: the configuration as for a run, but no run log and the screen on
// standard error; the preprocessed text goes to standard output.
int PREPROCESS_MAIN(const char* file) {
    LinuxDos dos(2, 0);
    auto c = std::make_unique<Ctx>(dos);
    try {
        c->job.paramCount = 2;
        START_UP(*c, false);
        CONFIGURE(*c);
        return PREPROCESS_ONLY(*c, from_host(file));
    } catch (const FatalIo& e) {
        return report_fatal("usmc", e);
    }
}

int COMPILER_MAIN(int argc, char** argv) {
    LinuxDos dos;
    auto c = std::make_unique<Ctx>(dos);
    c->job.paramCount = argc - 1;
    for (int i = 1; i < argc && i <= 2; ++i) c->job.param[i] = from_host(argv[i]);
    try {
        return RUN(*c);
    } catch (const FatalIo& e) {
        // Keep what the run log holds so far.
        try {
            c->log.close();
        } catch (const FatalIo&) {
        }
        return report_fatal("usmc", e);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("usmc %s\n", USMC_VERSION);
        return 0;
    }
    // A wrong setting stops the program before it creates anything.
    std::string problem;
    if (!check_settings(problem)) {
        std::fprintf(stderr, "usmc: %s\n", problem.c_str());
        return 64;
    }
    if (argc == 3 && std::strcmp(argv[1], "-E") == 0) return PREPROCESS_MAIN(argv[2]);
    return COMPILER_MAIN(argc, argv);
}
