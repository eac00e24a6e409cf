// Source lines through the statement reader and the monitor generation:
// the forms the reader makes of repeated and colon-less statements reach
// the name tables as the generation expects them.
#include <string>
#include <vector>

#include "compiler/parser/parser.h"
#include "tests/common/param_names.h"
#include "tests/monitor/monitor_fixture.h"

namespace {

// Runs source text through READSTMTS and then GENMNT on one context, so that the statement table
// the reader leaves is the very input of the generation. Each row compares the ERR codes and,
// where it lists them, all the lines made.
struct Case {
    const char* what;
    std::vector<std::string> source;
    // Left empty, the lines are not compared at all, as in rows where only the error matters; it
    // does not claim that no line was made.
    std::vector<std::string> lines;  // show() of every line made
    std::vector<int> err;            // ERR of every statement; empty: none
};

// Must stay in the namespace of Case, where gtest finds it through its argument type.
void PrintTo(const Case& k, std::ostream* os) { *os << k.what; }

const Case kCases[] = {
    {"HaltAlone", {"  HALT"}, {show(0x63, "000", "000", "000", "", 0, 0)}, {}},
    {"JneToALabelAbove",
     {"LOOP1: NOP", "  JNE LOOP1"},
     {show(0x72, " 000", "000", "000", "n", 0, 0), show(0x6c, " 001", "001", "000", "", 0, 0)},
     {}},
    {"RepeatedDwNamesOnlyItsFirstLine",
     {"X: DW 5,6,7", "  MOV M[1],X"},
     {show(0x72, " 005", "000", "000", "n", 0, 0), show(0x72, " 006", "000", "000", "n", 0, 0),
      show(0x72, " 007", "000", "000", "n", 0, 0), show(0x59, " 001", " 001", "", "mv", 0x12, 0)},
     {}},
    {"ColonlessDwKeepsItsFirstValue",
     {"X DW 5,6,7", "  MOV M[1],X"},
     {show(0x72, " 005", "000", "000", "n", 0, 0), show(0x59, " 001", " 001", "", "mv", 0x12, 0)},
     {}},
    {"RepeatedDrMakesNoDoubleName",
     {"  DR 1,2"},
     {show(0xf8, " 001", "000", "000", "n", 0, 0), show(0xf8, " 002", "000", "000", "n", 0, 0)},
     {}},
    {"RepeatedEquMakesNoDoubleName", {"A: EQU 1,2", "  WAIT A"}, {show(0x76, " 001", "000", "000", "n", 0, 0)}, {}},
    {"LongEquNameIsFoundByItsFirstEight",
     {"SPEEDLIMIT EQU 100", "  MOV M[1],SPEEDLIMIT"},
     {show(0x59, " 001", " 100", "", "mn", 2, 0)},
     {}},
    {"HashDefinitionIsANamedValue", {"# SPEED=12", "  WAIT SPEED"}, {show(0x76, " 012", "000", "000", "n", 0, 0)}, {}},
    {"HashDefinitionWithoutValue", {"# X=", "  HALT"}, {}, {9, 0}},
    {"EquOfAParameter", {"LIMIT EQU &MAXP", "  CMP M[1],LIMIT"}, {}, {9, 0}},
    {"EquOfAFraction", {"T EQU 1.5", "  CMP M[1],T"}, {}, {9, 0}},
    {"SetprocNamePair", {"  SETPROC 3,ABC*DEF"}, {show(0x46, " 003", "ABC     DEF     ", "", "n", 0, 0)}, {}},
    {"WriteOfAQuotedText", {"  WRITE 1,2,\"HELLO\""}, {show(0x77, " 001", " 002", "\"HELLO\"", "nn", 0, 1)}, {}},
    {"CellMissingItsBracket", {"  MOV M[12,1", "  HALT"}, {}, {11, 0}},
    {"JumpToNoLabel", {"  JMP END"}, {show(0x6a, "000", "", "", "", 0, 0)}, {18}},
};

class FromSource : public MonitorTest, public ::testing::WithParamInterface<Case> {};

// Every row must get through the reader, even one that expects errors; those show in the result of
// GENMNT and in ERR.
TEST_P(FromSource, LinesOfTheProgram) {
    const Case& k = GetParam();
    make_world(NOBASE);
    // The text table counts from 1, so N is raised before the line is stored.
    for (const std::string& l : k.source) c->text.L[++c->text.N] = l;
    // Stops the row here, since generation from a failed read would only add misleading
    // mismatches.
    ASSERT_TRUE(READSTMTS(*c));
    bool clean = true;
    for (int e : k.err) clean = clean && e == 0;
    EXPECT_EQ(GENMNT(*c), clean);
    EXPECT_EQ(errs(), k.err.empty() ? no_errs() : k.err);
    if (!k.lines.empty()) {
        std::vector<std::string> made;
        // Collects up to mnt.N, so a surplus or absent line fails too: "DR 1,2" must give exactly
        // two.
        for (int i = 1; i <= c->mnt.N; ++i) made.push_back(show(line(i)));
        EXPECT_EQ(made, k.lines);
    }
}

INSTANTIATE_TEST_SUITE_P(Monitor, FromSource, ::testing::ValuesIn(kCases), ByWhat());

}  // namespace
