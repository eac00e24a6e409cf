// Origins of the buffer lines on small fixture trees under D:\SRC: each line
// of the text the preprocessor leaves is traced to the file and line it was
// written on, a macro line also to the INCLUDE line that called it.
#include <string>
#include <vector>

#include "compiler/preprocessor/origin.h"
#include "tests/preprocessor/prep_fixture.h"

namespace {

using V = std::vector<std::string>;

class OriginTest : public PrepTest {
protected:
    void SetUp() override {
        PrepTest::SetUp();
        // clang-format off
        put("SRC/TYPMEX/MOTOR.usm", {
            "Motor macros",        // 1
            "MACROA  MOV %,%%",    // 2
            "MACROB  NOP",         // 3
            "MACROA  JMP L$",      // 4
            "MACROC  INCLUDE2 OTHER,A",  // 5
        });
        // clang-format on
        put("SRC/MEXUSM/OTHER.usm", {"", "MACROA  CALL $"});  // line 2
    }

    // The buffer after preprocessing the source lines as A.USM.
    V run(std::initializer_list<std::string_view> lines) {
        put("SRC/LINE1usm/A.USM", lines);
        openusm("A.USM");
        return where();
    }

    // One entry per line of the source text buffer: "A.usm:3" for a line of
    // the source, "MOTOR.usm:2 A<-1" for a line of macro A called on source
    // line 1, "?<-1" for a macro line whose file has no table entry.
    V where() const {
        V v;
        const Origins& o = c->pp.org;
        for (int i = 1; i <= c->text.N; ++i) {
            const LineOrigin& l = ORIGIN_OF(*c, i);
            std::string s;
            if (l.file >= 1 && l.file <= o.nfiles) {
                std::string_view path = o.file[l.file].view();
                s = std::string(path.substr(path.rfind('\\') + 1)) + ":" + std::to_string(l.line);
            } else {
                s = "?";
            }
            if (l.call != 0) s += (l.file ? " " : "") + std::string(1, l.macro) + "<-" + std::to_string(l.call);
            v.push_back(s);
        }
        return v;
    }
};

TEST_F(OriginTest, PlainFileLinesAreTheirOwnLinesEchoLinesIncluded) {
    c->set.source2 = true;
    EXPECT_EQ(run({"NOP", "; a comment", "IFDEF {X}", "  FOO 1", "ENDIF"}),
              // IFDEF {X}: the echo of the line as read, the echo of its brace
              // group and the line itself.
              (V{"A.usm:1", "A.usm:2", "A.usm:3", "A.usm:3", "A.usm:3", "A.usm:4", "A.usm:4", "A.usm:5", "A.usm:5"}));
    EXPECT_EQ(c->pp.org.nfiles, 1);
    EXPECT_EQ(std::string(c->pp.org.file[1].view()), "D:\\SRC\\LINE1usm\\A.usm");
}

TEST_F(OriginTest, IncludeThatAddsLinesShiftsTheBufferNotTheOrigins) {
    EXPECT_EQ(run({"NOP", "INCLUDE MOTOR,A,X,Y", "  FOO 1"}),
              (V{"A.usm:1", "A.usm:2", "MOTOR.usm:2 A<-2", "MOTOR.usm:4 A<-2", "A.usm:3"}));
    EXPECT_EQ(text()[4], "  FOO 1");
    EXPECT_FALSE(c->job.ferr);
}

TEST_F(OriginTest, MacroExpandedTwiceNamesEachCall) {
    EXPECT_EQ(run({"INCLUDE MOTOR,AB,X", "NOP", "INCLUDE MOTOR,B"}),
              (V{"A.usm:1", "MOTOR.usm:2 A<-1", "MOTOR.usm:3 B<-1", "MOTOR.usm:4 A<-1", "A.usm:2", "A.usm:3",
                 "MOTOR.usm:3 B<-3"}));
    EXPECT_EQ(c->pp.org.nfiles, 2);  // one entry for both calls
}

TEST_F(OriginTest, MacroCalledFromAMacroNamesTheSourceLineOfTheFirstCall) {
    EXPECT_EQ(run({"NOP", "INCLUDE MOTOR,C"}), (V{"A.usm:1", "A.usm:2", "MOTOR.usm:5 C<-2", "OTHER.usm:2 A<-2"}));
    EXPECT_EQ(text()[2], "  ;--->INCLUDE2 OTHER,A");
}

TEST_F(OriginTest, JoinedLabelCountsAsWrittenOnTheLineOfTheStatement) {
    EXPECT_EQ(run({"LOOP1:", "", "  JMP LOOP1", "START: INCLUDE MOTOR,B"}),
              (V{"A.usm:1", "A.usm:2", "A.usm:3", "A.usm:4", "MOTOR.usm:3 B<-4"}));
    EXPECT_EQ(text()[2], "LOOP1:  JMP LOOP1");
    EXPECT_EQ(text()[4], "START:  NOP");
}

TEST_F(OriginTest, FailuresLeaveTheirMessageOnTheLineThatCausedThem) {
    // The missing macro file: the commented INCLUDE line and its message.
    EXPECT_EQ(run({"NOP", "INCLUDE NOSUCH,A"}), (V{"A.usm:1", "A.usm:2", "A.usm:2"}));
    EXPECT_TRUE(c->job.ferr);
    // No line of the macro named.
    EXPECT_EQ(run({"INCLUDE MOTOR,Z", "NOP"}), (V{"A.usm:1", "A.usm:1"}));
    EXPECT_TRUE(c->job.ferr);
}

TEST_F(OriginTest, ReadingOverflowStandsOnTheFirstLineThatDidNotFit) {
    std::string bytes;
    for (int i = 0; i < 351; ++i) bytes += "  NOP\r\n";
    putBytes("SRC/LINE1usm/A.USM", bytes);
    openusm("A.USM");
    ASSERT_TRUE(c->job.ferr);
    V w = where();
    ASSERT_EQ(w.size(), 350u);
    EXPECT_EQ(w[348], "A.usm:349");
    EXPECT_EQ(w[349], "A.usm:351");
}

TEST_F(OriginTest, GenerationOverflowInAMacroStandsOnTheMacroLine) {
    // 348 lines and a call of two macro lines: the INCLUDE comment and the
    // first macro line fill the buffer, the second does not fit.
    std::string bytes;
    for (int i = 0; i < 348; ++i) bytes += "  NOP\r\n";
    bytes += "INCLUDE MOTOR,A,X\r\n";
    putBytes("SRC/LINE1usm/A.USM", bytes);
    openusm("A.USM");
    ASSERT_TRUE(c->job.ferr);
    V w = where();
    ASSERT_EQ(w.size(), 350u);
    EXPECT_EQ(w[348], "A.usm:349");
    EXPECT_EQ(w[349], "MOTOR.usm:4 A<-349");
}

TEST_F(OriginTest, GenerationOverflowWhileCopyingStandsOnTheLineThatDidNotFit) {
    // The INCLUDE comment and three macro lines, then 346 of the 347 plain
    // lines fill the buffer in the pass; the 347th (source line 348) does not fit.
    std::string bytes = "INCLUDE MOTOR,AB,X\r\n";
    for (int i = 0; i < 347; ++i) bytes += "  NOP\r\n";
    putBytes("SRC/LINE1usm/A.USM", bytes);
    openusm("A.USM");
    ASSERT_TRUE(c->job.ferr);
    V w = where();
    ASSERT_EQ(w.size(), 350u);
    EXPECT_EQ(w[3], "MOTOR.usm:4 A<-1");
    EXPECT_EQ(w[4], "A.usm:2");
    EXPECT_EQ(w[348], "A.usm:346");
    EXPECT_EQ(w[349], "A.usm:348");
}

TEST_F(OriginTest, MacroFilesBeyondTheTableNameOnlyTheirCall) {
    std::vector<std::string> src;
    for (int i = 1; i <= MAXORIGINFILE; ++i) {
        std::string n = "M" + std::to_string(i);
        put("SRC/TYPMEX/" + n + ".usm", {"MACROA  NOP"});
        src.push_back("INCLUDE " + n + ",A");
    }
    std::string bytes;
    for (const std::string& l : src) bytes += l + "\r\n";
    putBytes("SRC/LINE1usm/A.USM", bytes);
    openusm("A.USM");
    ASSERT_FALSE(c->job.ferr);
    V w = where();
    ASSERT_EQ(w.size(), 2u * MAXORIGINFILE);
    EXPECT_EQ(w[1], "M1.usm:1 A<-1");
    EXPECT_EQ(w[2 * MAXORIGINFILE - 3], "M31.usm:1 A<-31");
    EXPECT_EQ(w[2 * MAXORIGINFILE - 1], "?A<-32");
    EXPECT_EQ(c->pp.org.nfiles, MAXORIGINFILE);
}

TEST_F(OriginTest, EachSourceStartsAFreshTable) {
    run({"INCLUDE MOTOR,B"});
    EXPECT_EQ(c->pp.org.nfiles, 2);
    EXPECT_EQ(run({"NOP"}), (V{"A.usm:1"}));
    EXPECT_EQ(c->pp.org.nfiles, 1);
}

TEST_F(OriginTest, PrototypeLinesNameThePrototypeFile) {
    put("SRC/TYPMEX/PUMP.usm", {"; pump", "  NOP"});
    c->job.ferr = false;
    OPENPROTO(*c, "D:\\SRC\\TYPMEX\\PUMP.usm", "P1");
    EXPECT_EQ(where(), (V{"PUMP.usm:1", "PUMP.usm:2"}));
}

}  // namespace
