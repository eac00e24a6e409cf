// What a new user meets on the command line, end to end: each row runs one
// of the built programs in a fresh directory tree and checks the line it
// writes, its exit status, and that every file of the tree other than those
// the row names is as it was (nothing created, changed or removed).
// Permission rows run the program as the unprivileged user 65534, since the
// tests run as root, where permissions deny nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp866.h"
#include "tests/common/as_nobody.h"
#include "tests/common/param_names.h"
#include "tests/common/program_run.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

const std::string DATE = "Date 14.11.2023    Time 22:13";  // SOURCE_DATE_EPOCH=1700000000
// The exact bytes config.trm must hold after usmc starts in a directory without one. The row
// without drive D compares them whole, so a default that changes its value, place or letter case
// fails there.
const std::string DEFAULT_CONFIG = Crlf({"JOB=d:\\_usm\\job.trm", "BASE=d:\\_qz\\formbasa\\basa.trm",
                                         "MNEM=d:\\_qz\\indicate\\basa.mnm", "LIST", "SORT", "EQVIP", "pathcmm=d:\\_m",
                                         "pathusm=d:\\_usm", "noSOURCE2", "CMND=CMN"});
// Written out of order on purpose: the numsort row expects ALPHA 00001 before BETA 00002, which a
// plain copy of the input would not give. A name fills 12 columns and its number the next 5.
const std::string BASE = Crlf({"BETA        00002", "ALPHA       00001"});

// Everything in the tree: each path (relative, "/" between components) with
// its kind and, for a file, its bytes. Links are not followed.
using Snapshot = std::map<std::string, std::string>;

// The walk uses the error_code forms, which do not throw: on an error the iterator becomes the end
// iterator and the loop stops with what it has gathered. The test process itself takes the
// snapshot, not the unprivileged user, so the directories a row closes to others can still be
// listed when the tests run as root.
Snapshot Take(const fs::path& dir) {
    Snapshot s;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::none, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = it->path().lexically_relative(dir).generic_string();
        // symlink_status describes the link itself, so the link test has to come before the other
        // two. The link loop row needs this: its link points to itself and has no file behind it
        // to read, so its target text is recorded instead.
        fs::file_status st = fs::symlink_status(it->path());
        if (fs::is_symlink(st)) s[rel] = "link " + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(st)) s[rel] = "dir";
        else s[rel] = "file " + ReadFile(it->path());
        // A directory its owner may not search is recorded as "dir" but not entered. The call must
        // come before the increment, because that is where the iterator would go down into it.
        if (fs::is_directory(st) && (st.permissions() & fs::perms::owner_exec) == fs::perms::none)
            it.disable_recursion_pending();
    }
    return s;
}

enum class Prog { Usmc, Namesort, Numsort };

// One row of the table. Rows are filled by position, so a field added or moved here shifts the
// values of the rows below; the last three have defaults and may be left off. A row ending in {},
// false, {}, 200 gives an empty made, no change of user, no more settings and a limit of 200
// bytes.
struct CliCase {
    const char* what;
    Prog prog;
    std::vector<std::string> args;
    // May be nullptr for a row that starts in an empty directory. It runs before the first
    // snapshot, so what it creates counts as part of the tree and does not belong in made.
    std::function<void(const fs::path& work)> setup;  // the tree before the run
    int status;
    // Compared whole, so an empty string demands that the program writes nothing to standard
    // error.
    std::string err;                          // standard error, "@" standing for the work directory
    std::string out;                          // a line the screen shows ("" when not checked)
    // The value "dir" asks for a directory, "*" accepts whatever is there, and other text is the
    // exact content of a file. Name new paths only: a path that was there before the run is taken
    // out of the later snapshot and is then missed in the comparison with the earlier one.
    std::map<std::string, std::string> made;  // what the run leaves besides the tree: path and bytes
    bool asNobody = false;
    std::vector<std::string> env = {};  // more settings ("USMC_DRIVE_D=@d")
    long fileLimit = 0;                 // bytes a file may grow to, 0 no limit
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of CliCase.
// A failing row is then shown by its name instead of a dump of its bytes.
void PrintTo(const CliCase& c, std::ostream* os) { *os << c.what; }

class Cli : public ::testing::TestWithParam<CliCase> {
protected:
    // Must stay declared before the paths below, which are initialized from it in order of
    // declaration. GoogleTest builds a new fixture for each row, so rows share no tree.
    RunTree tree;
    fs::path root = tree.root(), work = tree.work, io = tree.io;

    // Runs before the test body and therefore before the row's setup, which lets a row tighten
    // these permissions again, as the last row does with work. Others may pass through root and
    // list it, but not create anything in it.
    void SetUp() override {
        // The unprivileged user reaches the tree and writes its output files.
        fs::permissions(root, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(io, fs::perms::all);
        fs::permissions(work, fs::perms::all);
    }

    // Puts the work directory in place of each "@": with work at /tmp/t, "(@/OUT)" becomes
    // "(/tmp/t/OUT)". The result is built apart from the input, so an "@" inside the path itself
    // is not expanded again. A row has no way to write a plain "@".
    std::string Expand(std::string s) const {
        std::string out;
        for (char ch : s) {
            if (ch == '@') out += work.string();
            else out += ch;
        }
        return out;
    }

    // Starts the row's program in work, hands back its two output streams through out and err, and
    // returns its exit status. Arguments and settings pass through Expand, so a row can name a
    // host path without knowing where the tree lies.
    int Run(const CliCase& k, std::string& out, std::string& err) {
        const char* exe = k.prog == Prog::Usmc ? USMC_BIN : k.prog == Prog::Namesort ? NAMESORT_BIN : NUMSORT_BIN;
        std::vector<std::string> args;
        for (const std::string& a : k.args) args.push_back(Expand(a));
        std::vector<std::string> env = FixedEnv();
        for (const std::string& e : k.env) env.push_back(Expand(e));
        // Changing to another user takes root's rights, so the switch is asked for only when the
        // tests have them; otherwise the program runs as the current user.
        Result r = RunProgram(work, io, exe, args, env,
                              {.asNobody = k.asNobody && geteuid() == 0, .fileLimit = k.fileLimit});
        out = r.out;
        err = r.err;
        return r.code;
    }
};

TEST_P(Cli, MessageStatusAndNothingElseChanged) {
    const CliCase& k = GetParam();
    // Setup has to come before the snapshot, or its files would be reported as made by the run.
    if (k.setup) k.setup(work);
    Snapshot before = Take(work);
    std::string out, err;
    int status = Run(k, out, err);
    EXPECT_EQ(status, k.status);
    EXPECT_EQ(err, Expand(k.err));
    if (!k.out.empty()) {
        // The added line end ties the text to the end of a screen line, but not to its start:
        // "COUNT=2 FREE 3447" is found after other text on the line, and not when more characters
        // follow it.
        EXPECT_NE(out.find(k.out + "\n"), std::string::npos) << out;
    }

    // The tree afterwards is the tree before plus what the row names.
    Snapshot after = Take(work);
    for (const auto& [path, bytes] : k.made) {
        auto it = after.find(path);
        // ASSERT rather than EXPECT, because the lines below read through the iterator and erase
        // it, which the end iterator does not allow.
        ASSERT_NE(it, after.end()) << path << " was not made";
        if (bytes != "*") {
            EXPECT_EQ(it->second, bytes == "dir" ? bytes : "file " + bytes) << path;
        }
        // Taking out the expected paths leaves what should equal the earlier snapshot. In the NOPE
        // row, trmp.itg is erased and config.trm remains, as before the run.
        after.erase(it);
    }
    // One comparison catches a path too many, a path that vanished and changed bytes alike.
    EXPECT_EQ(after, before);
}

// A plain character pointer, which is why the rows wrap the text before it in std::string: two
// pointers cannot be joined with +.
const char* HINT = " (usmc --help lists the options)\n";
// The screen is compared byte by byte, so Cyrillic texts are given in code page 866, the encoding
// the rows run with.
const std::string FROM_TO = S("Откуда?  Куда?"_cp);
const std::string WRONG_NOPE = S("*** НЕВЕРНАЯ ДИРЕКТОРИЯ NOPE ***"_cp);
// One character over the 255 a name can hold, so it is refused with exit 64. LONG255 below just
// fits, gets past that check and shows the cut to 8 characters instead.
const std::string LONG256(256, 'n');
const std::string LONG255(255, 'n');

// With config.trm already there, usmc does not write its default one, and a row need not list that
// file in made.
void ConfigOnly(const fs::path& w) { WriteFile(w / "config.trm", "EQVIP\r\n"); }
void Base(const fs::path& w) { WriteFile(w / "in.trm", BASE); }
void BigBase(const fs::path& w) {
    std::string base;
    // Two-digit numbers keep the lines equally long: 6 characters of name, 6 spaces, 5 digits and
    // the line end make 19 bytes. The 20 lines come to 380 bytes, well past the 200 the row allows
    // the output to grow to.
    for (int k = 10; k < 30; ++k) base += "NAME" + std::to_string(k) + "      000" + std::to_string(k) + "\r\n";
    WriteFile(w / "in.trm", base);
}
void Locked(const fs::path& w) {
    Base(w);
    // The file belongs to the user running the tests, so user 65534 counts as "others" and is left
    // without any permission on it.
    fs::permissions(w / "in.trm", fs::perms::owner_read | fs::perms::owner_write);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    NewUser, Cli,
    ::testing::Values(
        // Usage errors: one line, exit 64, nothing created.
        CliCase{"usmc unknown option in an empty directory", Prog::Usmc, {"--bogus"}, nullptr, 64,
                std::string("usmc: unknown option '--bogus'") + HINT, "", {}},
        CliCase{"usmc option after a directory", Prog::Usmc, {"LINE1", "-x"}, ConfigOnly, 64,
                std::string("usmc: unknown option '-x'") + HINT, "", {}},
        CliCase{"usmc E without its file", Prog::Usmc, {"-E"}, nullptr, 64,
                std::string("usmc: -E takes one FILE") + HINT, "", {}},
        CliCase{"usmc E with a directory too", Prog::Usmc, {"-E", "A.USM", "LINE1"}, nullptr, 64,
                std::string("usmc: -E takes one FILE") + HINT, "", {}},
        CliCase{"usmc E twice", Prog::Usmc, {"-E", "A.USM", "-E", "B.USM"}, nullptr, 64,
                std::string("usmc: -E takes one FILE") + HINT, "", {}},
        CliCase{"usmc version with a directory", Prog::Usmc, {"--version", "LINE1"}, nullptr, 64,
                std::string("usmc: --version stands alone") + HINT, "", {}},
        CliCase{"usmc help with a directory", Prog::Usmc, {"LINE1", "-h"}, nullptr, 64,
                std::string("usmc: -h stands alone") + HINT, "", {}},
        CliCase{"usmc explain 61", Prog::Usmc, {"--explain", "61"}, nullptr, 64,
                std::string("usmc: --explain takes an error number from 1 to 60") + HINT, "", {}},
        CliCase{"usmc explain 0", Prog::Usmc, {"--explain", "0"}, nullptr, 64,
                std::string("usmc: --explain takes an error number from 1 to 60") + HINT, "", {}},
        CliCase{"usmc explain a word", Prog::Usmc, {"--explain", "5x"}, nullptr, 64,
                std::string("usmc: --explain takes an error number from 1 to 60") + HINT, "", {}},
        CliCase{"usmc explain without its number", Prog::Usmc, {"--explain"}, nullptr, 64,
                std::string("usmc: --explain takes one N") + HINT, "", {}},
        CliCase{"usmc explain with a directory", Prog::Usmc, {"--explain", "57", "LINE1"}, nullptr, 64,
                std::string("usmc: --explain takes one N and nothing else") + HINT, "", {}},
        // The message as the screen shows it (here code page 866, as the rows
        // run with USMC_CONSOLE=cp866), its cause and a line that gives it;
        // nothing is created, not even config.trm.
        CliCase{"usmc explain 57", Prog::Usmc, {"--explain", "57"}, nullptr, 0, "",
                "error 57: " + S(" Нет закрывающей \"  ИЛИ слишком длинная строк"_cp) + "\n"
                "cause: A quoted third operand of WRITE, DS or SETPROC has no closing double quote, or is longer "
                "than 80 characters.\n"
                "example: WRITE 1,1,\"NO END",
                {}},
        CliCase{"usmc explain a number no stage records", Prog::Usmc, {"--explain", "3"}, nullptr, 0, "",
                "error 3: " + S("Oтсутствует команда"_cp) + "\n"
                "cause: No stage of usmc records this number; its message stays in the table.",
                {}},
        CliCase{"usmc control bytes of an option are not echoed", Prog::Usmc, {"-\x1b[2J"}, nullptr, 64,
                std::string("usmc: unknown option '-?[2J'") + HINT, "", {}},
        CliCase{"usmc directory of 256 characters", Prog::Usmc, {LONG256}, nullptr, 64,
                "usmc: argument 1 is longer than the 255 characters a name or parameter can hold\n", "", {}},
        CliCase{"sorter unknown option before a long name", Prog::Namesort, {LONG256, "out.trm", "-q"}, Base, 64,
                "namesort: unknown option '-q' (namesort --help lists the options)\n", "", {}},
        CliCase{"namesort output name of 256 characters", Prog::Namesort, {"in.trm", LONG256}, Base, 64,
                "namesort: argument 2 is longer than the 255 characters a name or parameter can hold\n", "", {}},
        CliCase{"numsort long name before the parameter messages", Prog::Numsort, {LONG256}, nullptr, 64,
                "numsort: argument 1 is longer than the 255 characters a name or parameter can hold\n", "", {}},
        CliCase{"namesort input alone", Prog::Namesort, {"in.trm"}, Base, 64, "", FROM_TO, {}},
        CliCase{"numsort input is output", Prog::Numsort, {"in.trm", "./IN.TRM"}, Base, 64, "",
                S("Откуда = Куда "_cp), {}},

        // Runs that end without doing all that was asked: exit 1.
        CliCase{"usmc wrong directory", Prog::Usmc, {"NOPE"}, ConfigOnly, 1, "", WRONG_NOPE, {{"trmp.itg", "*"}}},
        CliCase{"usmc three parameters", Prog::Usmc, {"A", "B", "C"}, ConfigOnly, 1, "", "STOP:No file - JOB.TRM",
                {{"trmp.itg", "*"}}},
        CliCase{"usmc dashes end the options", Prog::Usmc, {"--", "-x"}, ConfigOnly, 1, "",
                S("*** НЕВЕРНАЯ ДИРЕКТОРИЯ -x ***"_cp), {{"trmp.itg", "*"}}},
        CliCase{"usmc file with errors", Prog::Usmc, {"LINE1"},
                [](const fs::path& w) {
                    ConfigOnly(w);
                    // One bad line gives the count of 1 in the expected message. LINE1usm is in
                    // the tree before the run, so only the listing inside it is new, next to the
                    // output directory LINE1.
                    WriteFile(w / "LINE1usm" / "BAD.USM", "  BOGUS\r\n");
                },
                1, "", " =fu= " + S("Некорректный файл LINE1USM\\BAD.USM [   1 ] "_cp),
                {{"trmp.itg", "*"}, {"LINE1", "dir"}, {"LINE1usm/BAD.LST", "*"}}},
        CliCase{"namesort duplicate names", Prog::Namesort, {"in.trm", "out.trm"},
                [](const fs::path& w) { WriteFile(w / "in.trm", Crlf({"ONE         00001", "one         00002"})); },
                1, "", "COUNT=2 FREE 3447",
                {{"out.trm", Crlf({"ONE         00001", "ONE         00002"})},
                 {"sortbas.ptk", Crlf({"   2=   1 ONE         00001 : ONE         00002"})}}},
        CliCase{"usmc directory of 255 characters is cut to 8", Prog::Usmc, {LONG255}, ConfigOnly, 1, "",
                S("*** НЕВЕРНАЯ ДИРЕКТОРИЯ nnnnnnnn ***"_cp), {{"trmp.itg", "*"}}},

        // Everything done: exit 0.
        CliCase{"numsort clean base", Prog::Numsort, {"in.trm", "out.trm"}, Base, 0, "", "COUNT=2 FREE 3447",
                {{"out.trm", Crlf({"ALPHA       00001", "BETA        00002"})}}},

        // A missing base is said and the run goes on.
        CliCase{"usmc missing base", Prog::Usmc, {"LINE1"},
                [](const fs::path& w) {
                    // Names a base that does not exist; the expected message says BASA.TRK all the
                    // same.
                    WriteFile(w / "config.trm", "BASE=none.trm\r\nEQVIP\r\n");
                    // The source directory exists but is empty, so LINE1 is accepted as a
                    // directory and the run ends with 0 after making its output directory.
                    fs::create_directories(w / "LINE1usm");
                },
                0, "", "No file - BASA.TRK", {{"trmp.itg", "*"}, {"LINE1", "dir"}}},
        CliCase{"usmc E says that no base is loaded", Prog::Usmc, {"-E", "LINE1usm/A.USM"},
                [](const fs::path& w) {
                    // This configuration names no base, which brings the notice on standard error
                    // while the source line appears on the screen. Nothing is listed as made, so
                    // -E must leave no run log or listing behind.
                    ConfigOnly(w);
                    WriteFile(w / "LINE1usm" / "A.USM", "  HALT\r\n");
                },
                0, "No file - BASA.TRK\n", "  HALT", {}},

        // Fatal input/output errors: the line names the DOS path, the host
        // path, what failed and why; the status is the DOS error number.
        CliCase{"usmc first run without drive D", Prog::Usmc, {}, nullptr, 3,
                "usmc: D:\\_M: cannot create the output directory: drive D: is not mapped "
                "(set USMC_DRIVE_D=/some/dir)\n",
                "",
                {{"config.trm", DEFAULT_CONFIG}}},  // before the run log or the LIST question
        CliCase{"usmc output base that is a file", Prog::Usmc, {"LINE1"},
                [](const fs::path& w) {
                    WriteFile(w / "config.trm", "EQVIP\r\nPATHCMM=out\r\n");
                    // A plain file holds the name the output directory needs. The setting says
                    // "out" and the message "OUT", so the two must meet despite their letter case.
                    // The file is not in made and has to survive unchanged.
                    WriteFile(w / "OUT", "a file\r\n");
                },
                5, "usmc: OUT (@/OUT): cannot create the output directory: File exists\n", "", {{"trmp.itg", "*"}}},
        CliCase{"usmc E source that is missing", Prog::Usmc, {"-E", "NONE.USM"}, ConfigOnly, 2,
                "No file - BASA.TRK\nusmc: NONE.USM (@/NONE.USM): cannot open the source file: No such file or "
                "directory\n",
                "", {}},
        CliCase{"usmc E source that is a directory", Prog::Usmc, {"-E", "LINE1usm"},
                [](const fs::path& w) {
                    ConfigOnly(w);
                    // A directory in place of the source gives status 5, where the missing source
                    // in the row above gives 2.
                    fs::create_directories(w / "LINE1usm");
                },
                5, "No file - BASA.TRK\nusmc: LINE1usm (@/LINE1usm): cannot open the source file: Is a directory\n",
                "", {}},
        CliCase{"namesort directory as input", Prog::Namesort, {"adir", "out.txt"},
                [](const fs::path& w) { fs::create_directories(w / "adir"); }, 5,
                "namesort: adir (@/adir): cannot open: Is a directory\n", "", {}},
        CliCase{"numsort missing input", Prog::Numsort, {"none.trm", "out.trm"}, nullptr, 2,
                "numsort: none.trm (@/none.trm): cannot open: No such file or directory\n", "", {}},
        CliCase{"namesort dash is a file name", Prog::Namesort, {"-", "out.trm"}, nullptr, 2,
                "namesort: - (@/-): cannot open: No such file or directory\n", "", {}},
        CliCase{"namesort input in a missing directory", Prog::Namesort, {"nodir/in.trm", "out.trm"}, nullptr, 3,
                "namesort: nodir/in.trm (@/nodir/in.trm): cannot open: No such file or directory\n", "", {}},
        CliCase{"numsort output in a missing directory", Prog::Numsort, {"in.trm", "nodir\\out.trm"}, Base, 3,
                "numsort: nodir\\out.trm (@/nodir/out.trm): cannot create: No such file or directory\n", "", {}},
        CliCase{"namesort input under a file", Prog::Namesort, {"in.trm/x", "out.trm"}, Base, 3,
                "namesort: in.trm/x (@/in.trm/x): cannot open: Not a directory\n", "", {}},
        CliCase{"namesort unmapped drive", Prog::Namesort, {"Q:\\in.trm", "out.trm"}, nullptr, 3,
                "namesort: Q:\\in.trm: cannot open: drive Q: is not mapped (set USMC_DRIVE_Q=/some/dir)\n", "", {}},
        CliCase{"namesort link loop", Prog::Namesort, {"loop", "out.trm"},
                [](const fs::path& w) { fs::create_symlink("loop", w / "loop"); }, 3,
                "namesort: loop (@/loop): cannot open: Too many levels of symbolic links\n", "", {}},
        CliCase{"namesort mapped drive shows the host path", Prog::Namesort, {"d:\\in.trm", "out.trm"},
                [](const fs::path& w) { fs::create_directories(w / "d"); }, 2,
                "namesort: d:\\in.trm (@/d/in.trm): cannot open: No such file or directory\n", "", {},
                false, {"USMC_DRIVE_D=@/d"}},
        CliCase{"namesort output that cannot grow", Prog::Namesort, {"in.trm", "out.trm"}, BigBase, 101,
                "namesort: out.trm (@/out.trm): cannot write: File too large\n", "", {}, false, {}, 200},

        // Permission rows, as an unprivileged user.
        CliCase{"namesort unreadable input", Prog::Namesort, {"in.trm", "out.trm"}, Locked, 5,
                "namesort: in.trm (@/in.trm): cannot open: Permission denied\n", "", {}, true},
        CliCase{"numsort output in a directory without write permission", Prog::Numsort, {"in.trm", "ro/out.trm"},
                [](const fs::path& w) {
                    Base(w);
                    fs::create_directories(w / "ro");
                    // Others may enter and list the directory but not create a file in it. The
                    // input lies outside it and stays readable, so the run gets as far as creating
                    // the output.
                    fs::permissions(w / "ro", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
                },
                5, "numsort: ro/out.trm (@/ro/out.trm): cannot create: Permission denied\n", "", {}, true},
        CliCase{"usmc in a directory without write permission", Prog::Usmc, {"LINE1"},
                [](const fs::path& w) {
                    ConfigOnly(w);
                    // Replaces the full access SetUp gave to work, and comes after config.trm is
                    // written. The configuration can be read, and the run log is the first file
                    // that cannot be created, so nothing is made.
                    fs::permissions(w, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
                },
                5, "usmc: trmp.itg (@/trmp.itg): cannot create the run log: Permission denied\n", "", {}, true}),
    ByWhat());
// clang-format on

}  // namespace
