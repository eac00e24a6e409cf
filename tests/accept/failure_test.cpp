// What a user meets when a run of the example project cannot do its work: a
// wrong path, a directory where a file is wanted, an output place that
// cannot be written. Each row runs usmc on a fresh copy of the project (its
// bases made) and checks the message, the exit status, and exactly which
// paths the run created or changed: what was written before the failing step
// stays, a partly written file is removed, nothing else appears. Permission
// rows run usmc as the unprivileged user 65534 (the tests run as root, where
// permissions deny nothing).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "tests/common/as_nobody.h"
#include "tests/common/param_names.h"
#include "tests/common/program_run.h"

namespace {

// Every path under dir with its kind and, for a file, its bytes.
std::map<std::string, std::string> Take(const fs::path& dir) {
    std::map<std::string, std::string> s;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string rel = e.path().lexically_relative(dir).generic_string();
        s[rel] = e.is_directory() ? "dir" : "file " + ReadFile(e.path());
    }
    return s;
}

struct Failure {
    const char* what;
    std::vector<std::string> args;
    std::function<void(const fs::path& work)> setup;
    bool asNobody;
    long fileLimit;  // bytes a file may grow to, 0 no limit
    bool mapD;
    int status;
    std::string err;             // standard error, "@" standing for the work directory
    std::string screen;          // a screen line the run shows ("" when not checked)
    std::set<std::string> made;  // paths created or changed, "-" before a removed one
};
void PrintTo(const Failure& f, std::ostream* os) { *os << f.what; }

class ExampleFailure : public ::testing::TestWithParam<Failure> {
protected:
    RunTree tree;
    fs::path root = tree.root(), work = tree.work, io = tree.io;
    void SetUp() override {
        fs::copy(USMC_EXAMPLES_DIR "/project", work, fs::copy_options::recursive);
        // The bases as the user makes them, before the run.
        fs::create_directories(work / "d" / "BASE");
        WriteBase("params.txt", "BASA.TRM");
        WriteBase("mnemonics.txt", "BASA.MNM");
        // The unprivileged user may write everywhere but where a row forbids.
        fs::permissions(root, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(io, fs::perms::all);
        for (const auto& e : fs::recursive_directory_iterator(work))
            fs::permissions(e.path(), e.is_directory() ? fs::perms::all
                                                       : fs::perms::all & ~fs::perms::owner_exec &
                                                             ~fs::perms::group_exec & ~fs::perms::others_exec);
        fs::permissions(work, fs::perms::all);
    }
    // namesort's output for the example's base texts (sorted by name,
    // upper-cased, comments and the vacant entry dropped).
    void WriteBase(const char* text, const char* base) {
        std::string out;
        std::map<std::string, std::string> sorted;
        std::istringstream in(ReadFile(work / "bases" / text));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '.' || line.substr(13) == "9999") continue;
            for (size_t i = 0; i < 12; ++i) line[i] = static_cast<char>(toupper(static_cast<unsigned char>(line[i])));
            sorted[line.substr(0, 12)] = line;
        }
        for (auto& [name, l] : sorted) out += l + "\r\n";
        std::ofstream f(work / "d" / "BASE" / base, std::ios::binary);
        f << out;
    }

    int Usmc(const Failure& f, std::string& out, std::string& err) {
        std::vector<std::string> env = FixedEnv();
        if (f.mapD) env.insert(env.begin() + 4, "USMC_DRIVE_D=" + (work / "d").string());
        Result r = RunProgram(work, io, USMC_BIN, f.args, env, {.asNobody = f.asNobody, .fileLimit = f.fileLimit});
        out = r.out;
        err = r.err;
        return r.code;
    }
};

TEST_P(ExampleFailure, MessageStatusAndWhatIsLeft) {
    const Failure& f = GetParam();
    if (f.setup) f.setup(work);
    auto before = Take(work);
    std::string out, err;
    int status = Usmc(f, out, err);
    EXPECT_EQ(status, f.status) << err;
    std::string want = f.err;
    for (size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, work.string());
    EXPECT_EQ(err, want);
    if (!f.screen.empty()) {
        EXPECT_NE(out.find(f.screen + "\n"), std::string::npos) << out;
    }
    auto after = Take(work);
    std::set<std::string> made;
    for (auto& [path, v] : after)
        if (!before.count(path) || before[path] != v) made.insert(path);
    for (auto& [path, v] : before)
        if (!after.count(path)) made.insert("-" + path);
    EXPECT_EQ(made, f.made);
    // The run log keeps what was written before the failure: it begins with
    // the date line and the configuration (a run stopped before it began has
    // none).
    if (f.made.count("trmp.itg")) {
        EXPECT_EQ(ReadFile(work / "trmp.itg").rfind("Date 14.11.2023    Time 22:13\r\n", 0), 0u);
    }
}

void Deny(const fs::path& dir) {
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
}

const std::set<std::string> LINE1_FILES = {"d/CMM",
                                           "d/CMM/LINE1",
                                           "d/CMM/LINE1/MAIN.cmm",
                                           "d/CMM/LINE1/MAIN.cmn",
                                           "d/CMM/LINE1/PUMP1.cmm",
                                           "d/CMM/LINE1/PUMP1.cmn",
                                           "d/CMM/LINE1/PUMP2.cmm",
                                           "d/CMM/LINE1/PUMP2.cmn",
                                           "d/CMM/LINE1/VALVE.cmm",
                                           "d/CMM/LINE1/VALVE.cmn"};
std::set<std::string> With(std::set<std::string> s, std::initializer_list<const char*> more) {
    for (const char* m : more) s.insert(m);
    return s;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    User, ExampleFailure,
    ::testing::Values(
        Failure{"output directory that cannot be written",
                {},
                [](const fs::path& w) { Deny(w / "d" / "CMM" / "LINE1"); },
                true, 0, true, 5,
                "usmc: D:\\CMM\\LINE1\\MAIN.cmm (@/d/CMM/LINE1/MAIN.cmm): cannot create the command file: "
                "Permission denied\n",
                "",
                {"trmp.itg"}},
        Failure{"source directory where the listings cannot be written",
                {},
                [](const fs::path& w) { Deny(w / "d" / "USM" / "BROKENusm"); },
                true, 0, true, 5,
                "usmc: D:\\USM\\BROKENusm\\NOMACRO.LST (@/d/USM/BROKENusm/NOMACRO.LST): cannot create the "
                "listing: Permission denied\n",
                "",
                With(LINE1_FILES, {"trmp.itg", "d/CMM/M05", "d/CMM/M05/STATION.cmm", "d/CMM/M05/STATION.cmn",
                                   "d/CMM/BROKEN"})},
        // STATION.cmm (1154 bytes) is the first file longer than 1000: it is
        // removed, the files before it stay.
        Failure{"command file that stops short",
                {},
                nullptr,
                false, 1000, true, 101,
                "usmc: D:\\CMM\\M05\\STATION.cmm (@/d/CMM/M05/STATION.cmm): cannot write: File too large\n",
                "",
                With(LINE1_FILES, {"trmp.itg", "d/CMM/M05"})},
        Failure{"drive D not mapped",
                {},
                nullptr,
                false, 0, false, 3,
                "usmc: D:\\CMM: cannot create the output directory: drive D: is not mapped (set "
                "USMC_DRIVE_D=/some/dir)\n",
                "",
                {}},  // no run log: the output base is checked first
        Failure{"mistyped job directory",
                {"LINE2"},
                nullptr,
                false, 0, true, 1,
                "",
                S("*** НЕВЕРНАЯ ДИРЕКТОРИЯ LINE2 ***"_cp),
                {"trmp.itg", "d/CMM"}},
        Failure{"job file that is a directory",
                {},
                [](const fs::path& w) {
                    fs::remove(w / "JOB.TRM");
                    fs::create_directory(w / "JOB.TRM");
                },
                false, 0, true, 1,
                "",
                "STOP:No file - JOB.TRM",
                {"trmp.itg", "d/CMM"}},
        // A configuration that is there but cannot be read is not replaced
        // by the defaults: the run stops and leaves it as it is.
        Failure{"configuration that is a directory",
                {},
                [](const fs::path& w) {
                    fs::remove(w / "config.trm");
                    fs::create_directory(w / "config.trm");
                },
                false, 0, true, 5,
                "usmc: config.trm (@/config.trm): cannot read the configuration: Is a directory\n",
                "",
                {"trmp.itg"}}),
    ByWhat());
// clang-format on

}  // namespace
