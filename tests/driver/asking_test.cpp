// Runs that ask nothing: --batch gives every question Enter's answer without
// reading a key and says so on the screen, -E asks nothing at all, and an
// output base on a drive that is not mapped ends the run before it asks or
// writes its log. Each run is offered the keys "xx": a run that read them as
// answers would drop the listing and generate the EQVIP instance, so the
// files show which answers were taken.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "tests/common/param_names.h"
#include "tests/common/program_run.h"

namespace {

const std::string LIST_Q = S("ПОДТВЕРДИТЕ ЛИСТИНГ"_cp);
const std::string EQVIP_Q = S("ПОДТВЕРДИТЕ ОТКАЗ ОТ ГЕНЕРАЦИИ ПРОГРАММ МЕХАНИЗМОВ"_cp);
const std::string LIST_A = "--batch: Enter: the listings are kept";
const std::string EQVIP_A = "--batch: Enter: no mechanism programs are generated";
const std::string NO_BASE = "No file - BASA.TRK";

// A source asking for the instance I3 of the prototype P3, and the prototype.
void Project(const fs::path& work, const std::string& config) {
    WriteFile(work / "config.trm", config);
    WriteFile(work / "LINE1usm" / "M.USM", "  EQVIP P3,I3,1,\"T\"\r\n  HALT\r\n");
    WriteFile(work / "TYPMEX" / "P3.usm", "  HALT\r\n");
}

struct AskCase {
    const char* what;
    std::string config;
    std::vector<std::string> args;
    int status;
    std::string out;  // the screen from its start ("" for nothing at all)
    std::string err;  // standard error, exact
    bool listing;     // LINE1usm/M.LST is made
    bool instance;    // LINE1/I3.cmm is made
    bool log;         // trmp.itg is made
};
void PrintTo(const AskCase& k, std::ostream* os) { *os << k.what; }

const std::string UNMAPPED_X =
    "usmc: X:\\OUT: cannot create the output directory: drive X: is not mapped (set USMC_DRIVE_X=/some/dir)\n";

class Asking : public ::testing::TestWithParam<AskCase> {
protected:
    RunTree tree;
    fs::path work = tree.work, io = tree.io;
};

TEST_P(Asking, AnswersTakenAndFilesMade) {
    const AskCase& k = GetParam();
    Project(work, k.config);
    Result r = RunProgram(work, io, USMC_BIN, k.args, FixedEnv(), {.keys = "xx"});
    EXPECT_EQ(r.code, k.status) << r.err;
    if (k.out.empty()) {
        EXPECT_EQ(r.out, "");
    } else {
        EXPECT_EQ(r.out.substr(0, k.out.size()), k.out) << r.out;
    }
    EXPECT_EQ(r.err, k.err);
    EXPECT_EQ(fs::exists(work / "LINE1usm" / "M.LST"), k.listing);
    EXPECT_EQ(fs::exists(work / "LINE1" / "I3.cmm"), k.instance);
    EXPECT_EQ(fs::exists(work / "trmp.itg"), k.log);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Runs, Asking,
    ::testing::Values(
        AskCase{"batch keeps the listing and generates nothing", "LIST\r\n", {"--batch", "LINE1"}, 0,
                Rows({LIST_Q, LIST_A, EQVIP_Q, EQVIP_A, NO_BASE}), "", true, false, true},
        AskCase{"batch with EQVIP in the configuration asks only for the listing", "LIST\r\nEQVIP\r\n",
                {"LINE1", "--batch"}, 0, Rows({LIST_Q, LIST_A, NO_BASE}), "", true, true, true},
        // The same keys answer the questions of a run without --batch.
        AskCase{"without batch the keys answer", "LIST\r\n", {"LINE1"}, 0, Rows({LIST_Q, EQVIP_Q, NO_BASE}), "",
                false, true, true},
        // -E shows its screen on standard error and asks nothing.
        AskCase{"preprocessing asks nothing", "LIST\r\n", {"-E", "LINE1USM\\M.USM"}, 0,
                Rows({"  EQVIP P3,I3,1,\"T\"", "  HALT"}), Rows({NO_BASE}), false, false, false},
        AskCase{"unmapped output drive stops before the questions", "LIST\r\nPATHCMM=X:\\OUT\r\n", {"LINE1"}, 3, "",
                UNMAPPED_X, false, false, false},
        AskCase{"unmapped output drive stops a batch run too", "EQVIP\r\npathcmm=x:\\out\r\n", {"--batch", "LINE1"},
                3, "", UNMAPPED_X, false, false, false},
        // An unmapped drive for the base is its absence: the run goes on.
        AskCase{"unmapped base drive keeps its message", "BASE=X:\\B.TRM\r\nEQVIP\r\n", {"LINE1"}, 0,
                Rows({NO_BASE}), "", false, true, true}),
    ByWhat());
// clang-format on

// On a terminal keys are read raw one at a time: a run with --batch still
// reads none for its questions. The keys are typed before the run asks.
TEST(AskingTerminal, BatchRunNeverWaits) {
    RunTree tree;
    const fs::path& work = tree.work;
    Project(work, "LIST\r\n");
    std::vector<std::string> env = FixedEnv(false);  // the terminal shows UTF-8
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(work.c_str()) != 0) _exit(126);
        std::vector<char*> a = {const_cast<char*>(USMC_BIN), const_cast<char*>("--batch"), const_cast<char*>("LINE1"),
                                nullptr};
        std::vector<char*> v;
        for (auto& e : env) v.push_back(e.data());
        v.push_back(nullptr);
        execve(a[0], a.data(), v.data());
        _exit(127);
    }
    ASSERT_EQ(::write(master, "xx", 2), 2);
    std::string out;
    char buf[4096];
    for (;;) {  // the terminal ends (EIO) when the run has ended
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("ПОДТВЕРДИТЕ ЛИСТИНГ\r\n" + LIST_A + "\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find(EQVIP_A), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(work / "LINE1usm" / "M.LST"));
    EXPECT_FALSE(fs::exists(work / "LINE1" / "I3.cmm"));
}

}  // namespace
