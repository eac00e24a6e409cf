// The command-line rules of every program, and the reasons and statuses of
// the fatal input/output error.
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/cmdline.h"
#include "platform/files.h"
#include "platform/linux_dos.h"
#include "platform_fixture.h"
#include "tests/common/param_names.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// One command line and what must come of it. The members with defaults let a case name only what
// matters to it; operands, eGiven and eValue are compared only when the outcome is Run, but error
// is compared for every outcome and must then be empty for Run, Help and Version.
struct ArgsCase {
    const char* what;
    std::vector<std::string> args;  // after the program name
    CmdLine::What outcome;
    std::vector<std::string> operands = {};
    int eGiven = 0;           // how often -E was given
    std::string eValue = {};  // its value
    std::string error = {};   // the usage line
};

class ReadCmdline : public ::testing::TestWithParam<ArgsCase> {};

// Builds an argument vector like the one main receives, with the program name first and a null
// pointer last, and compares the parsed result with the case.
TEST_P(ReadCmdline, OptionsOperandsAndErrors) {
    const ArgsCase& k = GetParam();
    std::vector<std::string> store = {"prog"};
    store.insert(store.end(), k.args.begin(), k.args.end());
    std::vector<char*> argv;
    // The pointers are taken only after store is complete, because a vector that grows moves its
    // strings and would leave earlier pointers dangling.
    for (std::string& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    // The count leaves out the closing null. The text beside an option names its value: -E takes
    // one FILE, and the empty text makes -v an option without a value, so in "a -v b" the b stays
    // an operand.
    CmdLine r = read_cmdline("prog", static_cast<int>(store.size()), argv.data(), {{"-E", "FILE"}, {"-v", ""}});
    EXPECT_EQ(r.what, k.outcome);
    EXPECT_EQ(r.error, k.error);
    // For help, version and usage errors there is nothing more to compare.
    if (k.outcome != CmdLine::Run) return;
    std::vector<std::string> ops;
    for (const Text& t : r.operands) ops.emplace_back(t.view());
    EXPECT_EQ(ops, k.operands);
    // given and value have one place for each option, in the order of the list passed above, so
    // index 0 is -E. The assertion guards that indexing.
    ASSERT_EQ(r.given.size(), 2u);
    EXPECT_EQ(r.given[0], k.eGiven);
    EXPECT_EQ(std::string(r.value[0].view()), k.eValue);
}

// Ends the messages about wrong options; the message about length below comes without it.
const std::string HINT = " (prog --help lists the options)";
// The two sides of the length limit: 255 characters are accepted and 256 refused.
const std::string A255(255, 'a'), A256(256, 'a');
// 255 Cyrillic letters: 510 bytes of UTF-8, 255 characters of code page 866.
std::string Cyrillic(int n) {
    // Each letter takes two bytes in UTF-8 but one in code page 866, so these strings show that
    // length is measured after conversion; measured in bytes, 128 letters would already be too
    // many.
    std::string s;
    for (int i = 0; i < n; ++i) s += "ж";
    return s;
}
// Arguments are counted from 1 after the program name, options included: the long name is argument
// 2 both after the operand "a" and after "-E".
const std::string TOO_LONG_2 = "prog: argument 2 is longer than the 255 characters a name or parameter can hold";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rules, ReadCmdline,
    ::testing::Values(
        ArgsCase{"no arguments", {}, CmdLine::Run},
        ArgsCase{"operands in order", {"a", "b", "c"}, CmdLine::Run, {"a", "b", "c"}},
        ArgsCase{"a lone dash is an operand", {"-", "b"}, CmdLine::Run, {"-", "b"}},
        ArgsCase{"double dash ends the options", {"--", "-x", "--help", "--"}, CmdLine::Run, {"-x", "--help", "--"}},
        ArgsCase{"option value taken whatever it begins with", {"-E", "-x"}, CmdLine::Run, {}, 1, "-x"},
        ArgsCase{"option value may be a double dash", {"-E", "--", "b"}, CmdLine::Run, {"b"}, 1, "--"},
        ArgsCase{"option after operands", {"a", "-v", "b"}, CmdLine::Run, {"a", "b"}},
        ArgsCase{"operands converted to code page 866", {"мотор"}, CmdLine::Run, {"\xAC\xAE\xE2\xAE\xE0"}},
        ArgsCase{"255 characters fit", {A255}, CmdLine::Run, {A255}},
        ArgsCase{"255 Cyrillic letters fit", {Cyrillic(255)}, CmdLine::Run, {std::string(255, '\xA6')}},
        ArgsCase{"help", {"--help"}, CmdLine::Help},
        ArgsCase{"short help", {"-h"}, CmdLine::Help},
        ArgsCase{"version", {"--version"}, CmdLine::Version},
        ArgsCase{"help stands alone", {"--help", "a"}, CmdLine::Usage, {}, 0, {}, "prog: --help stands alone" + HINT},
        ArgsCase{"version stands alone", {"a", "--version"}, CmdLine::Usage, {}, 0, {},
                 "prog: --version stands alone" + HINT},
        ArgsCase{"unknown option", {"a", "-x"}, CmdLine::Usage, {}, 0, {}, "prog: unknown option '-x'" + HINT},
        ArgsCase{"unknown long option", {"--bogus"}, CmdLine::Usage, {}, 0, {},
                 "prog: unknown option '--bogus'" + HINT},
        ArgsCase{"options are not combined", {"-Ev"}, CmdLine::Usage, {}, 0, {}, "prog: unknown option '-Ev'" + HINT},
        ArgsCase{"control bytes of an option shown as question marks", {"-\x1b]0;x\x07"}, CmdLine::Usage, {}, 0, {},
                 "prog: unknown option '-?]0;x?'" + HINT},
        ArgsCase{"option without its value", {"a", "-E"}, CmdLine::Usage, {}, 0, {}, "prog: -E takes one FILE" + HINT},
        ArgsCase{"option value given twice", {"-E", "a", "-E", "b"}, CmdLine::Usage, {}, 0, {},
                 "prog: -E takes one FILE" + HINT},
        ArgsCase{"256 characters are refused", {"a", A256}, CmdLine::Usage, {}, 0, {}, TOO_LONG_2},
        ArgsCase{"256 Cyrillic letters are refused", {"a", Cyrillic(256)}, CmdLine::Usage, {}, 0, {}, TOO_LONG_2},
        ArgsCase{"a long option value is refused", {"-E", A256}, CmdLine::Usage, {}, 0, {}, TOO_LONG_2},
        ArgsCase{"options are checked before lengths", {A256, "-x"}, CmdLine::Usage, {}, 0, {},
                 "prog: unknown option '-x'" + HINT}),
    ByWhat());
// clang-format on

// Each step and error number against the exit status it ends the program with.
struct StatusCase {
    // An error number alone does not decide the status, so each case gives the step as well:
    // ENOENT ends with 2 when opening but with 101 when writing.
    const char* what;
    int err;
    IoStep step;
    int status;
};

class Status : public ::testing::TestWithParam<StatusCase> {};

// Calls the mapping directly with made-up errors, so failures such as a full disk need not be
// provoked.
TEST_P(Status, DosErrorNumber) {
    const StatusCase& k = GetParam();
    EXPECT_EQ(dos_status(k.err, k.step), k.status);
}

// errNoDir is a number apart from ENOENT because the two end differently: a missing last component
// gives 2, a missing directory before it gives 3. ENOSPC gives 101 even at creation, where the
// other refusals listed give 3 or 5.
INSTANTIATE_TEST_SUITE_P(Table, Status,
                         ::testing::Values(StatusCase{"last component missing", ENOENT, IoStep::Open, 2},
                                           StatusCase{"earlier component missing", errNoDir, IoStep::Open, 3},
                                           StatusCase{"creating in a missing directory", errNoDir, IoStep::Create, 3},
                                           StatusCase{"not a directory", ENOTDIR, IoStep::Open, 3},
                                           StatusCase{"link loop", ELOOP, IoStep::Open, 3},
                                           StatusCase{"name too long", ENAMETOOLONG, IoStep::Create, 3},
                                           StatusCase{"access denied", EACCES, IoStep::Open, 5},
                                           StatusCase{"not permitted", EPERM, IoStep::Create, 5},
                                           StatusCase{"read only file system", EROFS, IoStep::Create, 5},
                                           StatusCase{"a directory", EISDIR, IoStep::Open, 5},
                                           StatusCase{"not a regular file", errNotRegular, IoStep::Open, 5},
                                           StatusCase{"name taken", EEXIST, IoStep::Create, 5},
                                           StatusCase{"no room to create", ENOSPC, IoStep::Create, 101},
                                           StatusCase{"read failure", EIO, IoStep::Read, 100},
                                           StatusCase{"full disk", ENOSPC, IoStep::Write, 101},
                                           StatusCase{"file too large", EFBIG, IoStep::Write, 101},
                                           StatusCase{"write of a missing file", ENOENT, IoStep::Write, 101}),
                         ByWhat());

using Reasons = PlatformTest;

// Every failed opening leaves its own reason, whatever errno held before.
TEST_F(Reasons, FailedOpeningsSayWhy) {
    // Drive D: is mapped to the temporary directory and Q: is left without a mapping; the cases
    // below depend on both.
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    mkdir((tmp + "/SUB").c_str(), 0777);
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(tmp + "/FILE.TXT") << "x";
    LinuxDos dos(nullFd, nullFd);
    TextIn in;
    TextOut out;
    BinFile bin;
    // ENOTTY is a value that none of the checks expects. It is set again before each call whose
    // errno is checked, because several expect the same reason in a row, and a leftover EISDIR
    // would pass for a fresh one.
    errno = ENOTTY;
    // On Linux, open for reading accepts a directory, so the system call alone does not give this
    // refusal.
    EXPECT_FALSE(in.open(dos, "D:\\SUB"));
    EXPECT_EQ(errno, EISDIR);
    errno = ENOTTY;
    EXPECT_FALSE(bin.openRead(dos, "D:\\SUB"));
    EXPECT_EQ(errno, EISDIR);
    errno = ENOTTY;
    EXPECT_FALSE(out.create(dos, "D:\\SUB"));
    EXPECT_EQ(errno, EISDIR);
    errno = ENOTTY;
    // With no directory behind the drive there is no host path to try, yet a reason must still be
    // left; ENOENT is the one expected, as for the empty name and for mkDir below.
    EXPECT_FALSE(in.open(dos, "Q:\\A.TXT"));  // Q: is not mapped
    EXPECT_EQ(errno, ENOENT);
    errno = ENOTTY;
    EXPECT_FALSE(in.open(dos, ""));
    EXPECT_EQ(errno, ENOENT);
    errno = ENOTTY;
    EXPECT_FALSE(dos.mkDir("Q:\\NEW"));
    EXPECT_EQ(errno, ENOENT);
    // Deleting the regular file under a directory's name is no failure:
    // the directory is left alone.
    EXPECT_EQ(dos.eraseRegular("D:\\SUB", "cannot delete"), 0);
    // The zero returned above does not mean that something was removed, so the directory is looked
    // up again.
    EXPECT_EQ(dos.entryOf("D:\\SUB"), EntryKind::Dir);
    errno = ENOTTY;
    // The path exists but is a regular file, hence ENOTDIR and not ENOENT.
    EXPECT_FALSE(dos.chDir("D:\\FILE.TXT"));
    EXPECT_EQ(errno, ENOTDIR);
}

// fatal_sys reports by throwing FatalIo, whose members are compared here: first for a drive
// without a mapping, then for a path that resolves to a host name.
TEST_F(Reasons, FatalLineOfAnUnmappedDriveAndOfAResolvedPath) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    try {
        fatal_sys(dos, "q:\\_M", "cannot create the output directory", ENOENT, IoStep::Create);
    } catch (const FatalIo& e) {
        // The same ENOENT ends with 3 here and with 2 in the second half. An unmapped drive has no
        // host path, so host is empty, and the reason tells how to map the drive instead of giving
        // the system's text; the letter appears in upper case although the path had q.
        EXPECT_EQ(e.code, 3);
        EXPECT_EQ(e.host, "");
        EXPECT_EQ(e.reason, "drive Q: is not mapped (set USMC_DRIVE_Q=/some/dir)");
        EXPECT_EQ(e.action, "cannot create the output directory");
    }
    try {
        fatal_sys(dos, "D:\\none.trm", "cannot open", ENOENT, IoStep::Open);
    } catch (const FatalIo& e) {
        EXPECT_EQ(e.code, 2);
        EXPECT_EQ(e.path, "D:\\none.trm");
        // The file does not exist, so its name keeps the spelling given, behind the directory that
        // D: stands for.
        EXPECT_EQ(e.host, tmp + "/none.trm");
        EXPECT_EQ(e.reason, "No such file or directory");
    }
    // errNotRegular is not one of the system's error numbers, so io_reason has to supply the
    // wording itself.
    EXPECT_EQ(io_reason(errNotRegular), "not a regular file");
}

}  // namespace
