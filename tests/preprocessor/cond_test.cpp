// Conditional sections, names in angle brackets, base values in braces and
// the "?" mark, line by line against a small base.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/preprocessor/cond.h"
#include "tests/common/fake_dos.h"
#include "tests/preprocessor/base_helpers.h"

namespace {

// Feeds single lines to CONDLINE and compares what each becomes, without going through a source
// file. SetUp fills a base of three entries and resets the section state, and run() passes its
// lines one after another through the same Ctx. An IFDEF in one line therefore decides the fate of
// the lines after it, even across two run() calls in one test. Trace lines go to the buffer that
// pp.cur points at, and buffer() reads them back. The last tests check the first-occurrence
// replacement and the phase timers on their own.
class CondTest : public ::testing::Test {
protected:
    FakeDos dos;
    std::unique_ptr<Ctx> c = std::make_unique<Ctx>(dos);

    void SetUp() override {
        // Keys are padded with underscores to 11 characters. This value is its own name in braces,
        // so substituting it gives the same group again.
        add_entry(c->base, "AB_________", "{AB}");
        add_entry(c->base, "MOTOR_ON___", "0012");
        // The leading blank of the value comes out as a zero: {PUMP1_ON} gives 0034.
        add_entry(c->base, "PUMP1_ON___", " 034");
        // Trace lines are written here, counted by linecnt from 1.
        c->pp.cur = &c->text;
        c->pp.linecnt = 0;
        c->pp.incond = false;
        c->pp.condtrue = true;
    }
    // Runs the lines through CONDLINE in order and returns what became of them.
    std::vector<std::string> run(std::vector<std::string> lines, std::string_view at = "PROG") {
        std::vector<std::string> out;
        for (const std::string& l : lines) {
            // CONDLINE rewrites its line in place, so each line gets a Text of its own and is
            // copied out afterwards.
            Text s(l);
            CONDLINE(*c, s, at);
            out.emplace_back(s.view());
        }
        return out;
    }
    std::vector<std::string> buffer() const {
        std::vector<std::string> v;
        for (int i = 1; i <= c->pp.linecnt; ++i) v.emplace_back(c->text.L[i].view());
        return v;
    }
    using V = std::vector<std::string>;
};

TEST_F(CondTest, IfdefOfAPresentNameKeepsTheSection) {
    // Braces of a keyword line are substituted too, before the line is turned into a comment with
    // a leading semicolon.
    EXPECT_EQ(run({"IFDEF {MOTOR_ON}", "NOP", "ENDIF", "NOP"}), (V{";IFDEF 0012", "NOP", ";ENDIF", "NOP"}));
    EXPECT_FALSE(c->pp.incond);
}

TEST_F(CondTest, IfdefOfAnAbsentNameDropsTheSectionUntilElseifOrEndif) {
    // In a dropped section a line that is already a comment stays as it is, while an empty line
    // still gets the mark. Each ELSEIF flips the state, so the second one drops JMP X again.
    EXPECT_EQ(run({"IFDEF {MOTOR_OFF}", "NOP", "; a comment", "", "ELSEIF", "NOP", "ELSEIF", "JMP X", "ENDIF", "NOP"}),
              (V{";IFDEF {MOTOR_OFF}", "; <false> NOP", "; a comment", "; <false> ", ";ELSEIF", "NOP", ";ELSEIF",
                 "; <false> JMP X", ";ENDIF", "NOP"}));
}

TEST_F(CondTest, IfndefInvertsTheLookups) {
    EXPECT_EQ(run({"IFNDEF {MOTOR_OFF}", "NOP", "IFNDEF {MOTOR_ON}", "NOP", "ENDIF"}),
              (V{";IFNDEF {MOTOR_OFF}", "NOP", ";IFNDEF 0012", "; <false> NOP", ";ENDIF"}));
}

TEST_F(CondTest, SectionsWithoutBracesAndWithSeveralNames) {
    // Without braces IFDEF holds and IFNDEF fails. With several names one absent name is enough to
    // drop the section, and substitution ends there: {MOTOR_ON} after {MOTOR_OFF} stays in its
    // braces.
    EXPECT_EQ(run({"IFDEF", "NOP", "IFNDEF", "NOP", "IFDEF {MOTOR_ON} {MOTOR_OFF}", "NOP",
                   "IFDEF {MOTOR_OFF} {MOTOR_ON}", "NOP", "ENDIF"}),
              (V{";IFDEF", "NOP", ";IFNDEF", "; <false> NOP", ";IFDEF 0012 {MOTOR_OFF}", "; <false> NOP",
                 ";IFDEF {MOTOR_OFF} {MOTOR_ON}", "; <false> NOP", ";ENDIF"}));
}

TEST_F(CondTest, KeywordsCountOnlyInColumnOneAndInCapitals) {
    // With a blank in front, IFDEF is an ordinary line: its braces are substituted, but no section
    // opens, so the NOP after the absent name is kept.
    EXPECT_EQ(run({" IFDEF {MOTOR_ON}", " IFDEF {MOTOR_OFF}", "NOP", "ifdef {MOTOR_OFF}", "NOP"}),
              (V{" IFDEF 0012", " IFDEF {MOTOR_OFF}", "NOP", "ifdef {MOTOR_OFF}", "NOP"}));
    EXPECT_FALSE(c->pp.incond);
}

TEST_F(CondTest, NoNestingAndStrayKeywordsAreAccepted) {
    // The second IFDEF replaces the state of the first instead of nesting in it, so one ENDIF
    // closes both.
    EXPECT_EQ(run({"ENDIF", "NOP", "IFDEF {MOTOR_OFF}", "NOP", "IFDEF {MOTOR_ON}", "NOP", "ENDIF", "NOP"}),
              (V{";ENDIF", "NOP", ";IFDEF {MOTOR_OFF}", "; <false> NOP", ";IFDEF 0012", "NOP", ";ENDIF", "NOP"}));
    // ELSEIF outside a section inverts the state, which matters only once a
    // section is open; nothing is marked meanwhile.
    EXPECT_EQ(run({"ELSEIF", "NOP"}), (V{";ELSEIF", "NOP"}));
}

TEST_F(CondTest, ElseifBracesAreOnlySubstituted) {
    // ELSEIF looks at the state alone: with the absent {MOTOR_OFF} it turns false to true, with
    // the present {MOTOR_ON} true to false.
    EXPECT_EQ(run({"IFDEF {MOTOR_OFF}", "NOP", "ELSEIF {MOTOR_OFF}", "NOP", "ELSEIF {MOTOR_ON}", "NOP", "ENDIF"}),
              (V{";IFDEF {MOTOR_OFF}", "; <false> NOP", ";ELSEIF {MOTOR_OFF}", "NOP", ";ELSEIF 0012", "; <false> NOP",
                 ";ENDIF"}));
}

TEST_F(CondTest, CommentStartIsTakenAnewAfterEverySubstitution) {
    c->base = LoadedBase();
    add_entry(c->base, "A;B________", "0007");
    add_entry(c->base, "MOTOR_ON___", "0012");
    add_entry(c->base, "SEMI_______", "1;23");
    // {A;B} opens before the semicolon and is looked up; once it is replaced no comment is left,
    // so the next group is substituted as well. The value 1;23 works the other way: it brings a
    // semicolon in, and the braces or the question mark behind it then count as comment.
    EXPECT_EQ(run({"MOV {A;B},{MOTOR_ON}", "MOV {SEMI},{MOTOR_ON}", "MOV {SEMI} ?", "? MOV {A;B}"}),
              (V{"MOV 0007,0012", "MOV 1;23,{MOTOR_ON}", "MOV 1;23 ?", "  MOV 0007"}));
}

TEST_F(CondTest, BraceValuesAndTheQuestionMark) {
    // A leading question mark makes the line depend on its lookups: when they succeed it becomes a
    // blank, when one fails the line is commented out, and without braces it stays. Names are
    // matched with small letters raised and blanks taken as underscores, so {motor on} finds
    // MOTOR_ON.
    EXPECT_EQ(run({"MOV {MOTOR_ON},A", "? MOV {MOTOR_OFF},A", "? MOV {MOTOR_ON},A", "MOV {PUMP1_ON},{MOTOR_ON}",
                   "? MOV {MOTOR_ON},{MOTOR_OFF}", "? MOV A,B", "MOV {MOTOR_OFF} ;?", "MOV {motor on}"}),
              (V{"MOV 0012,A", ";? MOV {MOTOR_OFF},A", "  MOV 0012,A", "MOV 0034,0012", ";? MOV 0012,{MOTOR_OFF}",
                 "? MOV A,B", "MOV {MOTOR_OFF} ;?", "MOV 0012"}));
}

TEST_F(CondTest, AngleBracketsAndAt) {
    // One @ is replaced per group, hence APUMP1B@. In braces the underscore after the name may be
    // left out: {@ON} and {@_ON} both find PUMP1_ON. A group that is not found keeps its @ as
    // written.
    EXPECT_EQ(run({"<@X>", "MOV <@>_ON,<A@B@>", "MOV {@ON}", "MOV {@_ON}", "{@}"}, "PUMP1"),
              (V{"PUMP1X", "MOV PUMP1_ON,APUMP1B@", "MOV 0034", "MOV 0034", "{@}"}));
}

TEST_F(CondTest, BracketsTakeTheFirstOpeningAndTheFirstClosingOfTheLine) {
    // In the first line the first closing bracket stands before the first opening one, so the good
    // pair <C> behind it is not reached. <A><B> takes two rounds: A<B>, then AB.
    EXPECT_EQ(run({"MOV A>B,<C>", "MOV <X;Y>", "MOV A ;<B>", "MOV <A", "MOV >A<", "<A><B>"}),
              (V{"MOV A>B,<C>", "MOV X;Y", "MOV A ;<B>", "MOV <A", "MOV >A<", "AB"}));
}

TEST_F(CondTest, UnbalancedOrCommentedBracesStay) {
    EXPECT_EQ(run({"MOV {MOTOR_ON", "MOV }{MOTOR_ON}", "MOV A ;{MOTOR_ON}", "? MOV A ;{MOTOR_ON}", "MOV {MOTOR_ON;}"}),
              (V{"MOV {MOTOR_ON", "MOV }{MOTOR_ON}", "MOV A ;{MOTOR_ON}", "? MOV A ;{MOTOR_ON}", "MOV {MOTOR_ON;}"}));
}

TEST_F(CondTest, NamesThatRebuildTheirOwnBracketsEnd) {
    // A name standing for "<@>" and a base value "{AB}" for AB would rebuild
    // the brackets for ever; the line is left as the last round made it.
    EXPECT_EQ(run({"<@>"}, "<@>"), (V{"<@>"}));
    EXPECT_EQ(run({"MOV {AB}"}), (V{"MOV {AB}"}));
}

TEST_F(CondTest, SourceTraceEchoesEachBraceGroup) {
    c->set.source2 = true;
    // Each echo shows the line before its group is replaced, so the second already holds 0012.
    // Angle brackets give no echo, and a failed lookup gives one and ends the line.
    EXPECT_EQ(run({"MOV {MOTOR_ON},{PUMP1_ON}", "MOV <A>", "MOV {MOTOR_OFF},{MOTOR_ON}"}),
              (V{"MOV 0012,0034", "MOV A", "MOV {MOTOR_OFF},{MOTOR_ON}"}));
    EXPECT_EQ(buffer(),
              (V{";--->MOV {MOTOR_ON},{PUMP1_ON}", ";--->MOV 0012,{PUMP1_ON}", ";--->MOV {MOTOR_OFF},{MOTOR_ON}"}));
}

TEST_F(CondTest, WithoutABaseEveryLookupGives0001) {
    c->base = LoadedBase();
    EXPECT_EQ(run({"IFDEF {ANY}", "NOP", "IFNDEF {ANY}", "NOP", "ENDIF", "MOV {X_Y}"}),
              (V{";IFDEF 0001", "NOP", ";IFNDEF 0001", "; <false> NOP", ";ENDIF", "MOV 0001"}));
}

TEST(RepFirst, ReplacesTheFirstOccurrenceOnly) {
    Text s("ABCABC");
    EXPECT_TRUE(REPFIRSTF(s, "B", "xyz"));
    EXPECT_EQ(std::string(s.view()), "AxyzCABC");
    // A pattern that is absent or empty reports false and leaves the string alone.
    EXPECT_FALSE(REPFIRSTF(s, "Q", "1"));
    EXPECT_FALSE(REPFIRSTF(s, "", "1"));
    EXPECT_EQ(std::string(s.view()), "AxyzCABC");
    REPFIRST(s, "CAB", "");
    EXPECT_EQ(std::string(s.view()), "AxyzC");
    // 254 characters and XYZ would make 257; the two that exceed 255 are lost.
    Text l(std::string(254, 'a') + "B");
    REPFIRST(l, "B", "XYZ");
    EXPECT_EQ(std::string(l.view()), std::string(254, 'a') + "X");  // cut to 255
    Text self("A@B");
    REPFIRST(self, "@", self.view());  // the new text may be a view of the string itself
    EXPECT_EQ(std::string(self.view()), "AA@BB");
}

// The clock advances by one at each reading, so a timed stretch cannot come out as zero, however
// fast the machine is.
class TickingDos : public FakeDos {
public:
    uint32_t t = 0;
    uint32_t ticks() override { return t += 1; }
};

TEST(CondTimer, ConditionalStageIsTimedUnderAnalyzeAndLookupsUnderFindBase) {
    TickingDos dos;
    auto c = std::make_unique<Ctx>(dos);
    Text s("MOV {A}");
    CONDLINE(*c, s, "X");
    EXPECT_GT(c->st.acc[phAnalyze], 0);
    EXPECT_GT(c->st.acc[phFindBase], 0);
    EXPECT_GT(c->st.acc[phAnalyze], c->st.acc[phFindBase]);  // the lookup is inside
}

}  // namespace
