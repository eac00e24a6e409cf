// namesort and numsort run on small bases; console output, the ordered base,
// the duplicate report and the groups file are compared byte for byte with
// what the rules give when worked by hand. Loading the written base with
// usmc's base loader is left to the integration tests of the whole chain.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "tests/common/param_names.h"
#include "tests/tools/sandbox.h"

namespace {

const std::string NAMESORT = NAMESORT_EXE;
const std::string NUMSORT = NUMSORT_EXE;

const std::string FROM_TO = std::string("Откуда?  Куда?"_cp) + "\n";
const std::string FROM_IS_TO = std::string("Откуда = Куда "_cp) + "\n";
const std::string FROM_IS_TO_TO = std::string("Откуда = Куда = Куда "_cp) + "\n";

// A base line from a format and one or two numbers.
std::string line(const char* format, int a, int b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

struct Sorters : ::testing::Test {
    Sandbox box;
};

TEST_F(Sorters, CommentsOnly) {
    box.put("in.trm", crlf({".first comment", ".second", "."}));
    RunResult r = box.run(NAMESORT, {"in.trm", "out.trm"});
    EXPECT_EQ(r.code, 0);
    // No line accepted: no dot; the count line; the sort writes its last gap.
    EXPECT_EQ(r.out, "\nCOUNT=0 FREE 3449\n0\n");
    EXPECT_TRUE(box.has("out.trm"));
    EXPECT_EQ(box.get("out.trm"), "");
    EXPECT_FALSE(box.has("sortbas.ptk"));
}

TEST_F(Sorters, NamesortChecksSortsAndReportsDuplicates) {
    box.put("in.trm", crlf({
                          "alpha       00005",   // accepted 1
                          "SHORT       0001",    // 16 characters
                          "LONGLINE    000010",  // 18 characters
                          "VACANT      09999",   // vacant, silent
                          "Alpha       10007",   // accepted 2, the same name
                          "delta       0ABCD",   // third candidate: not a number
                          "GAMMA       2$00A",   // accepted 3
                          "",                    // empty: a length error
                          "BETA        3  10",   // accepted 4
                          "ALPHA       20009",   // accepted 5
                      }));
    RunResult r = box.run(NAMESORT, {"in.trm", "out.trm"});
    EXPECT_EQ(r.code, 1);  // lines rejected, duplicates reported
    EXPECT_EQ(r.out,
              ".Error lentgh data->SHORT       0001\a\n"
              "Error lentgh data->LONGLINE    000010\a\n"
              "Error digital field->DELTA       0ABCD\a\n"
              "Error lentgh data->\a\n"
              "\nCOUNT=5 FREE 3444\n"
              "2\n1\n0\n");
    // Keys ALPHA ALPHA GAMMA BETA ALPHA: gap 2 exchanges 3 and 5, gap 1
    // leaves the order; NOMS = 1 2 5 4 3.
    EXPECT_EQ(box.get("out.trm"), crlf({
                                      "ALPHA       00005",
                                      "ALPHA       10007",
                                      "ALPHA       20009",
                                      "BETA        3  10",
                                      "GAMMA       2$00A",
                                  }));
    EXPECT_EQ(box.get("sortbas.ptk"), crlf({
                                          "   2=   1 ALPHA       00005 : ALPHA       10007",
                                          "   5=   2 ALPHA       10007 : ALPHA       20009",
                                      }));
}

TEST_F(Sorters, FirstTwoAcceptedLinesAreNotTestedForNumbers) {
    box.put("in.trm", crlf({"BBB         0XXXX", "AAA         0YYYY", "CCC         0ZZZZ", "DDD         0-012"}));
    RunResult r = box.run(NAMESORT, {"in.trm", "out.trm"});
    EXPECT_EQ(r.out, ".Error digital field->CCC         0ZZZZ\a\n\nCOUNT=3 FREE 3446\n1\n0\n");
    EXPECT_EQ(box.get("out.trm"), crlf({"AAA         0YYYY", "BBB         0XXXX", "DDD         0-012"}));
}

TEST_F(Sorters, ExistingReportIsLeftAloneWithoutDuplicates) {
    box.put("sortbas.ptk", "OLD REPORT\r\n");
    box.put("in.trm", crlf({"ONE         00001", "TWO         00002"}));
    RunResult r = box.run(NAMESORT, {"in.trm", "out.trm"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(box.get("sortbas.ptk"), "OLD REPORT\r\n");

    box.put("in.trm", crlf({"ONE         00001", "one         00002"}));
    box.run(NAMESORT, {"in.trm", "out.trm"});
    EXPECT_EQ(box.get("sortbas.ptk"), crlf({"   2=   1 ONE         00001 : ONE         00002"}));
}

TEST_F(Sorters, NumsortOrdersByValue) {
    box.put("in.trm", crlf({
                          "ABC",                           // key 0, written as 12 characters
                          "ten1        A0010",             // 10
                          "TEN2        B  10",             // 10
                          "TEN3        C$00A",             // 10
                          "NEG         D-005",             // -5
                          "ZERO        EXXXX",             // does not convert: 0
                          "BIG         F0100",             // 100
                          "VAC         G9999",             // vacant
                          ".comment",                      //
                          "",                              // empty: no entry
                          "TWO         H0002 and a tail",  // 2, the tail dropped
                      }));
    RunResult r = box.run(NUMSORT, {"in.trm", "out.trm"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, ".\nCOUNT=8 FREE 3441\n");
    // Keys 0 10 10 10 -5 0 100 2; gaps 4, 2, 1 give NOMS 5 6 1 8 3 2 4 7.
    EXPECT_EQ(box.get("out.trm"), crlf({
                                      "NEG         D-005",
                                      "ZERO        EXXXX",
                                      "ABC         ",
                                      "TWO         H0002",
                                      "TEN2        B  10",
                                      "TEN1        A0010",
                                      "TEN3        C$00A",
                                      "BIG         F0100",
                                  }));
    EXPECT_FALSE(box.has("sortbas.ptk"));
}

// Group codes: characters 7-12 of every input line, comments and rejected
// lines included, without upper-casing; a line too short for a code gives a
// blank one. The last distinct code is written too.
TEST_F(Sorters, GroupCodesIncludeTheLast) {
    box.put("in.trm", crlf({
                          "P1    GRP_B 00001",
                          "P2    GRP_A 00002",
                          "P3    GRP_B 00003",
                          ".C    GRP_X comment",
                          "P4    grp_c 00004",
                          "SHORT",
                      }));
    const std::string groups = crlf({"            ", "GRP_A       ", "GRP_B       ", "GRP_X       ", "grp_c       "});

    RunResult r = box.run(NAMESORT, {"in.trm", "out.trm", "grp.trm"});
    EXPECT_EQ(r.code, 1);  // SHORT rejected
    EXPECT_EQ(r.out,
              ".Error lentgh data->SHORT\a\n"
              "\nCOUNT=4 FREE 3445\n"
              "2\n1\n0\n"
              "\n.3\n1\n0\n");
    EXPECT_EQ(box.get("out.trm"),
              crlf({"P1    GRP_B 00001", "P2    GRP_A 00002", "P3    GRP_B 00003", "P4    GRP_C 00004"}));
    EXPECT_EQ(box.get("grp.trm"), groups);

    r = box.run(NUMSORT, {"in.trm", "out2.trm", "grp2.trm"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, ".\nCOUNT=5 FREE 3444\n\n.3\n1\n0\n");
    EXPECT_EQ(box.get("grp2.trm"), groups);
}

// Only the Latin letters of characters 1-12 are upper-cased: the Cyrillic
// letter in the name (code page 866 "а", 0xA0) and the lower-case letters of
// columns 13-17 stay. A length error shows the line as read, a digital-field
// error the line with its name converted.
TEST_F(Sorters, OnlyTheNameIsUpperCased) {
    box.put("in.trm", crlf({
                          "name\xa0       x$00a",  // value 10
                          "second      a0001",     // value 1
                          "third       y00zz",     // not a number: rejected by namesort, 0 in numsort
                          "short",                 // namesort: length error; numsort: key 0
                      }));
    RunResult r = box.run(NAMESORT, {"in.trm", "out.trm"});
    EXPECT_EQ(r.code, 1);  // lines rejected
    EXPECT_EQ(r.out,
              ".Error digital field->THIRD       y00zz\a\n"
              "Error lentgh data->short\a\n"
              "\nCOUNT=2 FREE 3447\n"
              "1\n0\n");
    EXPECT_EQ(box.get("out.trm"), crlf({"NAME\xa0       x$00a", "SECOND      a0001"}));

    // Keys 10 1 0 0: gap 2 exchanges 1:3 and 2:4, gap 1 exchanges 3:4;
    // NOMS = 3 4 2 1.
    r = box.run(NUMSORT, {"in.trm", "out.trm"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, ".\nCOUNT=4 FREE 3445\n");
    EXPECT_EQ(box.get("out.trm"),
              crlf({"THIRD       y00zz", "SHORT       ", "SECOND      a0001", "NAME\xa0       x$00a"}));
}

// 201 lines, values ascending, group codes GRP_A and GRP_B alternating.
// Dots: pass 1 at counts 0, 100, 200 before each grows; writing at lines 100
// and 200; the group pass the same while reading and at keys 100 and 200 of
// its 200 comparisons; the sort of 201 keys (gaps 100 50 25 12 6 3 1) writes
// dots only in the gap-1 pass, at j = 100 and 200.
TEST_F(Sorters, DotsOfEveryHundredInBothPasses) {
    std::vector<std::string> in;
    for (int k = 1; k <= 201; ++k) in.push_back(line(k % 2 ? "N%05dGRP_A 0%04d" : "N%05dGRP_B 0%04d", k, k));
    box.put("in.trm", crlf(in));
    const std::string gaps = "100\n50\n25\n12\n6\n3\n1\n..0\n";
    const std::string groupPass = "\n..." + gaps + "..";
    const std::string counted = "...\nCOUNT=201 FREE 3248\n";

    RunResult r = box.run(NAMESORT, {"in.trm", "out.trm", "grp.trm"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, counted + gaps + ".." + groupPass);
    EXPECT_EQ(box.get("out.trm"), crlf(in));
    EXPECT_EQ(box.get("grp.trm"), crlf({"GRP_A       ", "GRP_B       "}));

    r = box.run(NUMSORT, {"in.trm", "out2.trm", "grp2.trm"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, counted + ".." + groupPass);
    EXPECT_EQ(box.get("out2.trm"), crlf(in));
    EXPECT_EQ(box.get("grp2.trm"), crlf({"GRP_A       ", "GRP_B       "}));
}

struct ArgCase {
    const char* what;
    std::vector<std::string> args;
    std::string message;
};

void PrintTo(const ArgCase& c, std::ostream* os) {
    *os << "args:";
    for (const std::string& a : c.args) *os << ' ' << a;
}

class StartChecks : public ::testing::TestWithParam<ArgCase> {};

TEST_P(StartChecks, StopBeforeTouchingAFile) {
    for (const std::string& exe : {NAMESORT, NUMSORT}) {
        Sandbox box;
        const std::string base = crlf({"ONE         00001"});
        box.put("basa.trm", base);
        box.put("other.trm", "KEEP\r\n");
        fs::create_hard_link(box.dir() / "basa.trm", box.dir() / "link.trm");
        RunResult r = box.run(exe, GetParam().args);
        EXPECT_EQ(r.code, 64) << exe;
        EXPECT_EQ(r.out, GetParam().message) << exe;
        EXPECT_EQ(box.get("basa.trm"), base) << exe;
        EXPECT_EQ(box.get("other.trm"), "KEEP\r\n") << exe;
        EXPECT_FALSE(box.has("new.trm")) << exe;
        EXPECT_FALSE(box.has("sortbas.ptk")) << exe;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sorters, StartChecks,
    ::testing::Values(ArgCase{"no parameters", {}, FROM_TO}, ArgCase{"input only", {"basa.trm"}, FROM_TO},
                      ArgCase{"input is output", {"basa.trm", "basa.trm"}, FROM_IS_TO},
                      ArgCase{"names ignore case", {"basa.trm", "BASA.TRM"}, FROM_IS_TO},
                      ArgCase{"one file two names", {"basa.trm", "link.trm"}, FROM_IS_TO},
                      ArgCase{"one file two paths", {"basa.trm", "./basa.trm"}, FROM_IS_TO},
                      ArgCase{"groups is input", {"basa.trm", "other.trm", "basa.trm"}, FROM_IS_TO_TO},
                      ArgCase{"groups is output", {"basa.trm", "other.trm", "other.trm"}, FROM_IS_TO_TO},
                      ArgCase{"groups is a link to input", {"basa.trm", "other.trm", "Link.Trm"}, FROM_IS_TO_TO},
                      ArgCase{"new groups is new output", {"basa.trm", "new.trm", "NEW.TRM"}, FROM_IS_TO_TO}),
    ByWhat());

// Without USMC_CONSOLE the console text arrives as UTF-8 (the literals of
// this test are UTF-8, not code page 866).
TEST_F(Sorters, ConsoleIsUtf8ByDefault) {
    for (const std::string& exe : {NAMESORT, NUMSORT}) {
        RunResult r = box.run(exe, {"in.trm"}, "", false);
        EXPECT_EQ(r.code, 64) << exe;
        EXPECT_EQ(r.out, "Откуда?  Куда?\n") << exe;
    }
    box.put("in.trm", crlf({"ONE         00001"}));
    RunResult r = box.run(NAMESORT, {"in.trm", "in.trm"}, "", false);
    EXPECT_EQ(r.out, "Откуда = Куда \n");
}

// 3449 names written in descending order come back ascending: 3449 lines of
// 19 bytes, the largest base usmc loads.
TEST_F(Sorters, FullBase) {
    auto name = [](int k) { return line("N%04d       =%04d", k, 1000 + k); };
    std::vector<std::string> in, expect;
    for (int k = 3449; k >= 1; --k) in.push_back(name(k));
    for (int k = 1; k <= 3449; ++k) expect.push_back(name(k));
    box.put("in.trm", crlf(in));
    RunResult r = box.run(NAMESORT, {"in.trm", "out.trm"});
    EXPECT_EQ(r.code, 0);
    std::string out = box.get("out.trm");
    EXPECT_EQ(out.size(), 65531u);
    EXPECT_EQ(out, crlf(expect));
    // 35 dots while reading, then the count; 34 dots while writing.
    EXPECT_EQ(r.out.substr(0, 54), std::string(35, '.') + "\nCOUNT=3449 FREE 0\n");
    EXPECT_EQ(r.out.substr(r.out.size() - 36), "0\n" + std::string(34, '.'));
    EXPECT_FALSE(box.has("sortbas.ptk"));
}

TEST_F(Sorters, OneLineTooMany) {
    std::vector<std::string> in;
    for (int k = 1; k <= 3450; ++k) in.push_back(line("N%06d     00001", k));
    box.put("in.trm", crlf(in));
    for (const std::string& exe : {NAMESORT, NUMSORT}) {
        box.put("out.trm", "OLD");
        RunResult r = box.run(exe, {"in.trm", "out.trm", "grp.trm"}, "\n");
        EXPECT_EQ(r.code, 1) << exe;  // the limit stops the run
        EXPECT_EQ(r.out, std::string(35, '.') + "3449!!!\n") << exe;
        EXPECT_EQ(box.get("out.trm"), "") << exe;
        EXPECT_FALSE(box.has("grp.trm")) << exe;
        EXPECT_FALSE(box.has("sortbas.ptk")) << exe;
    }
}

// A base that pass 1 accepts in full, followed by comment lines: pass 2
// sees more lines than its table holds and stops the same way.
TEST_F(Sorters, GroupPassBeyondTheTable) {
    std::vector<std::string> in;
    for (int k = 1; k <= 3449; ++k) in.push_back(line("N%06d     00001", k));
    in.push_back(".comment");
    box.put("in.trm", crlf(in));
    RunResult r = box.run(NUMSORT, {"in.trm", "out.trm", "grp.trm"}, "\n");
    EXPECT_EQ(r.code, 1);  // the limit stops the group pass
    EXPECT_EQ(box.get("out.trm").size(), 65531u);
    EXPECT_EQ(box.get("grp.trm"), "");
    EXPECT_EQ(r.out.substr(r.out.size() - 9), ".3449!!!\n");
}

TEST_F(Sorters, MissingInputIsAFatalError) {
    RunResult r = box.run(NAMESORT, {"none.trm", "out.trm"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("namesort: "), std::string::npos);
    EXPECT_FALSE(box.has("out.trm"));
}

TEST_F(Sorters, HelpAndVersion) {
    for (const std::string& exe : {NAMESORT, NUMSORT}) {
        std::string program = exe.substr(exe.rfind('/') + 1);
        RunResult r = box.run(exe, {"--version"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, program + " " USMC_VERSION "\n");
        r = box.run(exe, {"--help"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out.rfind("Usage: " + program + " INPUT OUTPUT [GROUPS]\n", 0), 0u) << r.out;
    }
}

}  // namespace
