// The same project compiled again and again, eight runs at a time, each on
// a copy of its own: whatever the timing of its writing thread and of the
// machine, a run sees every change it made itself at once and in order, so
// every run shows the same screen, ends with the same status and leaves the
// same bytes in every file. The projects reference their own command files
// across the run (CALLF, START, STOPA of programs compiled earlier, later
// and twice), so a run that looked at the disk before its own writes landed
// would report other files as not found.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "common/cp866.h"
#include "tests/common/param_names.h"
#include "tests/runview/runview.h"

namespace {

using namespace runview;

struct TreeCase {
    const char* what;
    std::function<bool(const fs::path&)> make;                        // writes the project under the tree
    std::function<void(const Ended&, const Files&)> check = nullptr;  // what every run must give
};

void PrintTo(const TreeCase& k, std::ostream* os) { *os << k.what; }

void put(const fs::path& tree, const char* rel, std::initializer_list<std::string_view> lines) {
    WriteFile(tree / rel, Crlf(lines));
}

// Job items LINE1 P*, LINE1 P0, LINE1 P*: P0 is compiled three times, P1
// twice. P0 calls P1 (made later in the first item, found from then on) and
// GHOST (never made); P1 stops P0 (made just before it in both items where
// P1 is compiled) and starts STATION of mechanism 7 (never made).
bool StopaTree(const fs::path& t) {
    put(t, "config.trm", {"PATHCMM=D:\\_M", "PATHUSM=D:\\_USM", "EQVIP", "LIST", "SOURCE2", "CMND=CMN", "JOB=JOB.TRM"});
    put(t, "JOB.TRM", {"LINE1 p*", "LINE1 P0", "LINE1 p*"});
    put(t, "d/_USM/LINE1usm/P0.USM",
        {"; calls P1, made later in the run, and GHOST, never made", "        WAIT    5", "        CALLF   P1",
         "        CALLF   GHOST", "        HALT"});
    put(t, "d/_USM/LINE1usm/P1.USM",
        {"; stops P0, made just before", "        STOPA   P0", "        START   7,STATION", "        HALT"});
    return true;
}

// The not-found list, worked through the run:
//   item 1, P0: P0's old files deleted; CALLF P1 and CALLF GHOST are not
//     there: D:\_M\LINE1\P1.CM*, D:\_M\LINE1\GHOST.CM*; P0.cmn is written
//     and nothing matches D:\_M\LINE1\P0.CM.
//   item 1, P1: STOPA P0 finds P0.cmn; START 7,STATION adds
//     D:\_M\M07\STATION.CM*; P1.cmn is written and drops the P1 entry.
//   item 2, P0: P0.cmn deleted and written again; P1.cmn is there; GHOST
//     is listed already.
//   item 3: as item 2 for P0, and P1 finds the P0.cmn just written again.
// Five files compiled, none with errors, two not found, in this order.
void StopaOutcome(const Ended& r, const Files& files) {
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string report = S(
        "Обработано         - 5 файлов\n"
        "Ошибочных файлов   - 0\n"
        "Кол-во ненайденных файлов - 2\n"
        "Не найдены файлы:\n"
        "D:\\_M\\LINE1\\GHOST.CM*D:\\_M\\M07\\STATION.CM*\n"_cp);
    EXPECT_NE(r.out.find(report), std::string::npos) << r.out;
    EXPECT_NE(files.at("trmp.itg").find(S("Кол-во ненайденных файлов - 2\r\n"_cp)), std::string::npos)
        << files.at("trmp.itg");
    // CMND=CMN: .cmn files only; LIST: a listing of every file beside it.
    std::vector<std::string> outputs;
    for (const auto& [rel, bytes] : files)
        if (IsOutput(rel)) outputs.push_back(Upper(rel));
    EXPECT_EQ(outputs, (std::vector<std::string>{"D/_M/LINE1/P0.CMN", "D/_M/LINE1/P1.CMN", "D/_USM/LINE1USM/P0.LST",
                                                 "D/_USM/LINE1USM/P1.LST"}));
}

// CMND=CMM, a base, four items over two directories: A1 is compiled twice,
// calls B (compiled in a later item), stops A2 (compiled after it) and
// starts ST of mechanism 5 (the next item, which calls back A1 in its own
// directory, where it is never made). A2 includes a macro and makes the
// instance PMP1, which B calls; A3 names a macro file that is not there
// (the preprocessing-error listing), A4 holds an unknown command (the error
// listing).
bool CmmTree(const fs::path& t) {
    put(t, "config.trm",
        {"PATHCMM=D:\\OUT", "PATHUSM=D:\\USM", "BASE=D:\\BASE\\BASA.TRM", "EQVIP", "SOURCE2", "CMND=CMM",
         "JOB=JOB.TRM"});
    put(t, "JOB.TRM", {"; two lines of the plant", "LINE2 A*", "M05 *", "LINE2 B", "LINE2 A1"});
    put(t, "d/BASE/BASA.TRM", {"MOTOR_ON___  0012", "VALVE_OPEN_  0007"});
    put(t, "d/USM/TYPMEX/MOTOR.usm",
        {"; motor macros", "MACROA  ICON    {MOTOR_ON}", "MACROA  WAIT    10", "MACROB  ICOFF   {MOTOR_ON}"});
    put(t, "d/USM/TYPMEX/PUMP.usm",
        {"; pump prototype", "        WAIT    5", "        ICON    {VALVE_OPEN}", "        HALT"});
    put(t, "d/USM/LINE2usm/A1.USM",
        {"; line 2, first program", "        ICON    {MOTOR_ON}", "        CALLF   B", "        STOPA   A2",
         "        START   5,ST", "        HALT"});
    put(t, "d/USM/LINE2usm/A2.USM",
        {"        INCLUDE MOTOR,A", "        STOPA   A1", "        EQVIP   PUMP,PMP1,1,\"Pump one\"", "        HALT"});
    put(t, "d/USM/LINE2usm/A3.USM", {"        INCLUDE NOSUCH,A", "        HALT"});
    put(t, "d/USM/LINE2usm/A4.USM", {"        FROB    1", "        HALT"});
    put(t, "d/USM/LINE2usm/B.USM", {"        GOTOF   A1", "        CALLF   PMP1", "        STOP    B", "        HALT"});
    put(t, "d/USM/M05usm/ST.USM", {"        CALLF   A1", "        STOP    ST", "        HALT"});
    return true;
}

// A generated project: three directories of 30 sources with macros, base
// parameters, conditional sections and EQVIP instances; both command file
// forms, every listing, the source trace.
bool GeneratedTree(const fs::path& t) { return Generate(t, 3, 30, 40, "LIST\r\nSOURCE2\r\n"); }

const TreeCase TREES[] = {
    {"StopaOverRepeatedItems", StopaTree, StopaOutcome},
    {"CrossReferencesCmm", CmmTree},
    {"GeneratedBothForms", GeneratedTree},
};

class SameAtAnyTiming : public ::testing::TestWithParam<TreeCase> {};

TEST_P(SameAtAnyTiming, EveryRunGivesTheSameScreenStatusAndFiles) {
    constexpr int RUNS = 24, AT_ONCE = 8;
    Root root;
    const fs::path model = root.root / "model";
    ASSERT_TRUE(GetParam().make(model));
    std::vector<fs::path> trees;
    for (int i = 0; i < RUNS; ++i) {
        trees.push_back(root.root / ("run" + std::to_string(i)));
        CopyTree(model, trees.back());
    }
    std::vector<Ended> ends(RUNS);
    for (int wave = 0; wave < RUNS; wave += AT_ONCE) {
        std::vector<std::thread> running;
        for (int i = wave; i < wave + AT_ONCE; ++i) running.emplace_back([&, i] { ends[i] = Usmc(trees[i]); });
        for (std::thread& t : running) t.join();
    }
    std::vector<Files> files;
    for (int i = 0; i < RUNS; ++i) files.push_back(Snapshot(trees[i]));

    for (int i = 0; i < RUNS; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        ASSERT_FALSE(ends[i].hung);
        EXPECT_EQ(ends[i].signal, 0);
        if (GetParam().check) GetParam().check(ends[i], files[i]);
        if (i == 0) continue;
        EXPECT_EQ(ends[i].status, ends[0].status);
        EXPECT_EQ(ends[i].out, ends[0].out);
        EXPECT_EQ(ends[i].err, ends[0].err);
        std::string d = Differences(files[0], files[i]);
        EXPECT_TRUE(d.empty()) << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, SameAtAnyTiming, ::testing::ValuesIn(TREES), ByWhat());

}  // namespace
