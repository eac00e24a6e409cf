// The reading of a source (preprocessor.cpp) and the source line reader
// (reader.cpp): the first pass over a source file, its overflow messages,
// the line tests and the joining of lone labels.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "compiler/preprocessor/reader.h"
#include "tests/preprocessor/prep_fixture.h"

namespace {

using V = std::vector<std::string>;

const std::string kReadMsg = std::string(";**** Превышено число строк ("_cp) + "350" +
                             std::string(") при чтении файла ****"_cp);
const std::string kGenMsg(";**** Превышено число СТРОК при  ГЕНЕРАЦИИ файла ****"_cp);
const std::string kWrongA = std::string("Некорректный файл "_cp) + "A [   1 ] ";

class ReaderTest : public PrepTest {
protected:
    void SetUp() override {
        PrepTest::SetUp();
        // Base names are filled up with underscores to 11 characters, while the source lines write
        // the short form: {MOTOR_ON} finds this entry and becomes 0012.
        baseEntry("MOTOR_ON___", "0012");
        baseEntry("PUMP1_ON___", "0034");
    }
    // The path is fixed, so a second call within a test replaces the source and the next
    // openusm("A.USM") reads the new bytes with the same context.
    void source(const std::string& bytes) { putBytes("SRC/LINE1usm/A.USM", bytes); }
    static std::string lines(int n, const std::string& prefix = "NOP ") {
        std::string s;
        for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\r\n";
        return s;
    }
};

TEST_F(ReaderTest, ExactlyThreeHundredFiftyLinesAreReadWithoutMessage) {
    source(lines(350));
    openusm("A.USM");
    EXPECT_FALSE(c->job.ferr);
    // ASSERT rather than EXPECT: with a wrong count the slot indexed next would say nothing
    // useful, so the test stops here.
    ASSERT_EQ(c->text.N, 350);
    EXPECT_EQ(std::string(c->text.L[350].view()), "NOP 350");
    EXPECT_EQ(screen(), "");
}

TEST_F(ReaderTest, TheThreeHundredFiftyFirstLineGivesTheReadingMessage) {
    source(lines(351));
    openusm("A.USM");
    EXPECT_TRUE(c->job.ferr);
    ASSERT_EQ(c->text.N, 350);
    EXPECT_EQ(std::string(c->text.L[349].view()), "NOP 349");
    EXPECT_EQ(std::string(c->text.L[350].view()), kReadMsg);
    EXPECT_EQ(screen(), "A : " + kReadMsg + "\n" + kWrongA + "\n");
    ASSERT_EQ(c->st.wrong.N, 1);
    EXPECT_EQ(std::string(c->st.wrong.FL[1].view()), "A");
}

// A source larger than the reader's buffer is read line by line, a smaller
// one in place: the same lines either way.
TEST_F(ReaderTest, LargeAndSmallSourcesGiveTheSameLines) {
    // Each line is 43 characters plus its number and CR LF. 200 lines take 9*46 + 90*47 + 101*48 =
    // 9492 bytes, so the "large" case also passes 8 KB, while two lines stay far below it.
    const std::string wide = "NOP" + std::string(40, ' ');  // 351 lines of it pass 8 KB
    struct Case {
        const char* what;
        int filler;
    } cases[] = {{"small", 2}, {"large", 200}};
    for (const Case& k : cases) {
        // The tail packs the line end rules into three lines: a CR without LF is text, a bare LF
        // ends a line and 300 characters are cut to 80, and Ctrl-Z ends the file, so "junk" never
        // shows up. Hence the count of filler + 3.
        source(lines(k.filler, wide) + "x\ry\r\n" + std::string(300, 'q') + "\nend\x1Ajunk\r\n");
        openusm("A.USM");
        EXPECT_FALSE(c->job.ferr) << k.what;
        ASSERT_EQ(c->text.N, k.filler + 3) << k.what;
        EXPECT_EQ(std::string(c->text.L[k.filler].view()), wide + std::to_string(k.filler)) << k.what;
        EXPECT_EQ(std::string(c->text.L[k.filler + 1].view()), "x\ry") << k.what;
        EXPECT_EQ(std::string(c->text.L[k.filler + 2].view()), std::string(80, 'q')) << k.what;
        EXPECT_EQ(std::string(c->text.L[k.filler + 3].view()), "end") << k.what;
    }
    // Overflow again, now with a source of more than 16 KB, to show that the limit and the place
    // of the message do not depend on how the file is read.
    source(lines(351, wide));
    openusm("A.USM");
    EXPECT_TRUE(c->job.ferr);
    ASSERT_EQ(c->text.N, 350);
    EXPECT_EQ(std::string(c->text.L[349].view()), wide + "349");
    EXPECT_EQ(std::string(c->text.L[350].view()), kReadMsg);
}

TEST_F(ReaderTest, EchoLinesCanOverflowOnlyWithTheSourceTraceOn) {
    // 349 plain lines and one directive fill the text exactly: without the trace the directive
    // gives one line, ";IFDEF", in slot 350.
    source(lines(349) + "ifdef\r\n");
    openusm("A.USM");
    EXPECT_FALSE(c->job.ferr);
    ASSERT_EQ(c->text.N, 350);
    EXPECT_EQ(std::string(c->text.L[350].view()), ";IFDEF");

    // With the trace on, the directive also gets an echo line before it. That makes 349 + 2 = 351
    // lines from a source of only 350, so the overflow comes from generating and not from reading.
    c->set.source2 = true;
    openusm("A.USM");
    EXPECT_TRUE(c->job.ferr);
    ASSERT_EQ(c->text.N, 350);
    EXPECT_EQ(std::string(c->text.L[350].view()), kGenMsg);
    EXPECT_EQ(screen(), kGenMsg + "\n");  // the generation message alone
    // Unlike a reading overflow, this one sets ferr without entering the file in the wrong list,
    // so the screen shows neither a file name nor the list line.
    EXPECT_EQ(c->st.wrong.N, 0);
}

TEST_F(ReaderTest, OnlyLinesOfInterestAreChanged) {
    // clang-format off
    source(
        "\tmov a,b ; if\r\n"            // IF after the comment: stored as read
        "mov diff,a\r\n"                // IF inside a word: upper-cased
        "\tifdef {MOTOR_ON}\t; x\r\n"   // not in column 1: substituted only
        "mov <A>,b\r\n"                 // angle brackets
        "mov {PUMP1_ON},b\r\n"          // braces
        "mov {PUMP1_ON;},b\r\n"         // '}' in the comment: not of interest
        "mov ><,{}\r\n"                 // pairs in the wrong order
        "IFDEF {MOTOR_OFF}\r\n"
        "nop\r\n"                       // inside a section: marked, not upper-cased
        "; note\r\n"
        "ENDIF\r\n"
        "nop\r\n");
    // clang-format on
    openusm("A.USM");
    EXPECT_FALSE(c->job.ferr);
    EXPECT_EQ(text(),
              (V{"\tmov a,b ; if", "MOV DIFF,A", " IFDEF 0012 ; X", "mov A,b", "mov 0034,b", "mov {PUMP1_ON;},b",
                 "mov ><,{}", ";IFDEF {MOTOR_OFF}", "; <false> nop", "; note", ";ENDIF", "nop"}));
}

TEST_F(ReaderTest, SourceTraceEchoesLinesOfInterestBeforeTheyChange) {
    c->set.source2 = true;
    source("ifdef {MOTOR_ON}\r\nmov {MOTOR_ON},{PUMP1_ON}\r\nmov <A>\r\nnop\r\nendif\r\n");
    openusm("A.USM");
    // A line of interest is echoed once as it came and once more before each brace substitution,
    // showing the line as it stands at that moment. Two names therefore give three echoes, the
    // third with 0012 already in place. Removing <> adds no echo. The plain nop is echoed only
    // because a section is open.
    EXPECT_EQ(text(), (V{";--->IFDEF {MOTOR_ON}", ";--->IFDEF {MOTOR_ON}", ";IFDEF 0012",
                         ";--->mov {MOTOR_ON},{PUMP1_ON}", ";--->mov {MOTOR_ON},{PUMP1_ON}", ";--->mov 0012,{PUMP1_ON}",
                         "mov 0012,0034", ";--->mov <A>", "mov A", ";--->nop", "nop", ";--->ENDIF", ";ENDIF"}));
}

TEST_F(ReaderTest, LongLinesAreCutWhenStored) {
    std::string plain(100, 'x');
    // 15 + 85 = 100 characters. Substitution shortens the first part from 15 to 9, and the cut to
    // 80 comes after it, leaving 80 - 9 = 71 letters. Cutting first would keep only 65 of them.
    std::string interest = "MOV {MOTOR_ON}," + std::string(85, 'A');
    source(plain + "\r\n" + interest + "\r\n");
    openusm("A.USM");
    EXPECT_EQ(text(), (V{std::string(80, 'x'), "MOV 0012," + std::string(71, 'A')}));
}

TEST_F(ReaderTest, EmptyFileGivesNoLines) {
    source("");
    openusm("A.USM");
    EXPECT_FALSE(c->job.ferr);
    EXPECT_EQ(c->text.N, 0);
    EXPECT_EQ(screen(), "");
}

TEST_F(ReaderTest, SourceIsFoundWhateverItsCaseOnDisk) {
    // The mixed-case name on disk differs in case from both the name asked for and the usual
    // spelling, so an exact match of names cannot find it.
    putBytes("SRC/LINE1usm/b.UsM", "NOP\r\n");
    openusm("B.USM");
    EXPECT_EQ(text(), (V{"NOP"}));
}

// A source that the search listed but that is gone by the time it is read
// fails only that file: one screen line with the reason, ferr, no text.
TEST_F(ReaderTest, SourceThatCannotBeOpenedFailsOnlyThatFile) {
    EXPECT_NO_THROW(openusm("NONE.USM"));
    EXPECT_TRUE(c->job.ferr);
    // The message shows the DOS path, with the extension in lower case although the call gave it
    // in upper case, followed by the system's reason.
    EXPECT_EQ(screen(), "D:\\SRC\\LINE1usm\\NONE.usm: cannot read: No such file or directory\n");
}

TEST_F(ReaderTest, BadBytesAndUnbalancedBracketsAreStoredSafely) {
    std::string huge(10000, 'a');
    // clang-format off
    source("MOV\0A,B\r\n"s +
           "\x80\xff\xfe{\xa0}\r\n" +       // bytes 0x80..0xFF, braces with an unknown name
           "{{{{}\r\n" +                    // unbalanced braces
           "<<<<>\r\n" +                    // unbalanced brackets
           "}}}{\r\n" +
           huge + "\r\n" +                  // 10,000 characters, not of interest
           "{MOTOR_ON}" + huge + "\r\n" +   // 10,000 characters of interest
           "IF " + huge + "{\r\n" +
           "\x1a" "NOT READ\r\n");          // Ctrl-Z ends the file
    // clang-format on
    openusm("A.USM");
    EXPECT_FALSE(c->job.ferr);
    // "<<<<>" loses only its innermost pair, while "{{{{}" and "}}}{" stay whole. In the line with
    // MOTOR_ON the substitution again precedes the cut, giving 4 + 76 characters. The last line
    // has its unclosed brace far past column 80, so the cut removes it.
    EXPECT_EQ(text(), (V{"MOV\0A,B"s, "\x80\xff\xfe{\xa0}", "{{{{}", "<<<", "}}}{", std::string(80, 'a'),
                         "0012" + std::string(76, 'a'), "IF " + std::string(77, 'A')}));
}

TEST_F(ReaderTest, ReadingMessageLeavesIncludeLinesAndLabelsAsRead) {
    // clang-format off
    source("L1:\r\n" "include motor,a\r\n" + lines(349));
    // clang-format on
    openusm("A.USM");
    EXPECT_TRUE(c->job.ferr);
    ASSERT_EQ(c->text.N, 350);
    EXPECT_EQ(std::string(c->text.L[1].view()), "L1:");              // not joined
    EXPECT_EQ(std::string(c->text.L[2].view()), "INCLUDE MOTOR,A");  // not expanded
    EXPECT_EQ(std::string(c->text.L[349].view()), "NOP 347");
    EXPECT_EQ(std::string(c->text.L[350].view()), kReadMsg);
    EXPECT_EQ(c->pp.macrocnt, 0);
    EXPECT_EQ(screen(), "A : " + kReadMsg + "\n" + kWrongA + "\n");
}

TEST_F(ReaderTest, IncludeCountsOnlyWhereTheLineWasReadBeforeItsComment) {
    // Without a base every brace group becomes 0001, which takes the ';'
    // away; the INCLUDE stood after it as the line was read, so no pass runs.
    c->base = LoadedBase();
    // The leading <> is what makes this line one of interest: the first ';' stands inside the
    // braces, so {A;B} is no pair before the comment. Once <> is removed and the braces have
    // become 0001, no ';' is left to hide the INCLUDE.
    source("<> {A;B} include motor,a\r\n");
    openusm("A.USM");
    EXPECT_FALSE(c->job.ferr);
    EXPECT_EQ(text(), (V{" 0001 include motor,a"}));
    EXPECT_EQ(c->pp.macrocnt, 0);
    EXPECT_EQ(screen(), "");
}

// One call of HASKEY: the line, the keyword and what must be left in the context afterwards.
struct KeyCase {
    std::string line;
    std::string kw;
    bool result;
    std::string after;  // curline after the test
    int keypos;         // -1: not an INCLUDE test
};

TEST_F(ReaderTest, KeywordTest) {
    const KeyCase cases[] = {
        {"  include\tX ; c", "INCLUDE", true, "  INCLUDE X ; C", 3},
        {"; include x", "INCLUDE", false, "; include x", 3},
        {"L: Include0 m,a", "INCLUDE", true, "L: INCLUDE0 M,A", 4},
        {"nop", "INCLUDE", false, "nop", 0},
        {"endif", "IF", true, "ENDIF", -1},
        {std::string("ifdef ") + std::string("мотор"_cp), "IF", true, std::string("IFDEF ") + std::string("мотор"_cp),
         -1},
        {"x\0if"s, "IF", true, "X IF", -1},
        {std::string(80, 'x') + "include", "INCLUDE", true, std::string(80, 'X') + "INCLUDE", 81},  // no ';': 81
        {"nop ; if", "IF", false, "nop ; if", -1},          // only in the comment
        {"x\tinclude;", "INCLUDE", true, "X INCLUDE;", 3},  // directly before the ';'
    };
    for (const KeyCase& k : cases) {
        c->pp.curline = k.line;
        c->pp.cmtpos = CMTPOS(k.line);
        c->pp.keypos = -7;
        EXPECT_EQ(HASKEY(*c, k.kw), k.result) << k.line;
        EXPECT_EQ(std::string(c->pp.curline.view()), k.after) << k.line;
        EXPECT_EQ(c->pp.keypos, k.keypos == -1 ? -7 : k.keypos) << k.line;
    }
}

TEST_F(ReaderTest, PairTest) {
    const std::pair<std::string, bool> cases[] = {
        {"<A>", true}, {"x <A> ; c", true}, {"x <A ;>", false}, {"x >A<", false}, {"x ; <A>", false},
        {"<", false},  {"<>", true},        {"<<>", true},      {"x <A", false},
    };
    // The opening bracket must come before the closing one and both before the ';'. "<<>" counts,
    // since some '<' precedes the '>'. Unlike HASKEY, the test must leave curline as it was even
    // when it succeeds.
    for (const auto& [line, want] : cases) {
        c->pp.curline = line;
        c->pp.cmtpos = CMTPOS(line);
        EXPECT_EQ(HASPAIR(*c, "<>"), want) << line;
        EXPECT_EQ(std::string(c->pp.curline.view()), line);
    }
}

// One line with the answers expected from the two ways of testing it. Both are compared with this
// table, so a shared mistake of the two would still show.
struct InterestCase {
    const char* what;
    std::string line;
    bool incond;
    bool interest, include;
    std::string after;  // curline after the tests
    int keypos;         // -7: HASKEY("INCLUDE") not reached
};

// The tests of the first pass as one walk over the line: the same answer,
// the same curline and keypos as HASKEY and HASPAIR one after the other.
TEST_F(ReaderTest, LineOfInterestIsTheChainOfTheLineTests) {
    const std::string x80(80, 'x');
    const InterestCase cases[] = {
        {"no key character", "  NOP 1", false, false, false, "  NOP 1", -7},
        {"open section", "  NOP 1", true, true, false, "  NOP 1", 0},
        {"empty line", "", false, false, false, "", -7},
        {"empty line in a section", "", true, true, false, "", 0},
        {"include before the comment", "l: include m,a ; x", false, true, true, "L: INCLUDE M,A ; X", 4},
        {"include in the comment, IF before it", "IFDEF {X} ; include", false, true, false, "IFDEF {X} ; INCLUDE", 13},
        {"include in the comment only", "nop {A} ; include", false, true, false, "nop {A} ; include", 11},
        {"include in the comment of a section line", "nop ; include", true, true, false, "nop ; include", 7},
        {"if inside a word", "  diff\tx", false, true, false, "  DIFF X", 0},
        {"letter I without a keyword", "  WAIT 1", false, false, false, "  WAIT 1", 0},
        {"angle pair", "MOV <A>,B", false, true, false, "MOV <A>,B", 0},
        {"angle pair reversed", "MOV >A<", false, false, false, "MOV >A<", 0},
        {"brace pair across the comment", "MOV {A ; }", false, false, false, "MOV {A ; }", 0},
        {"brace pair before the comment", "MOV {A} ; c", false, true, false, "MOV {A} ; c", 0},
        {"close before open", "MOV } {A", false, false, false, "MOV } {A", 0},
        {"only a comment", "; if <a> {b}", false, false, false, "; if <a> {b}", -7},
        {"bracket at column 81", x80 + "<a>", false, false, false, x80 + "<a>", 0},
        {"keyword at column 81", x80 + "if", false, true, false, std::string(80, 'X') + "IF", 0},
        {"include at column 81", x80 + "include", false, true, true, std::string(80, 'X') + "INCLUDE", 81},
        {"include past column 81 without a comment", "{" + x80 + " include", false, false, false,
         "{" + x80 + " include", 83},
        {"comment past column 81", x80 + "<a> ;c", false, true, false, x80 + "<a> ;c", 0},
        {"comment right after 80 characters", x80 + ";<a>", false, false, false, x80 + ";<a>", -7},
    };
    for (const InterestCase& k : cases) {
        // The chain, as the tests would be made one by one.
        c->pp.curline = k.line;
        c->pp.cmtpos = CMTPOS(k.line);
        c->pp.incond = k.incond;
        c->pp.keypos = -7;
        const size_t before = std::min<size_t>(k.line.size(), static_cast<size_t>(c->pp.cmtpos));
        bool tested = k.incond || k.line.substr(0, before).find_first_of("Ii<{") != std::string::npos;
        bool include = tested && HASKEY(*c, "INCLUDE");
        bool interest = tested && (include || HASKEY(*c, "IF") || HASPAIR(*c, "<>") || HASPAIR(*c, "{}") || k.incond);
        const std::string chainLine(c->pp.curline.view());
        const int chainKeypos = c->pp.keypos;

        c->pp.curline = k.line;
        c->pp.keypos = -7;
        c->pp.cmtpos = -3;  // the walk sets it
        bool gotInclude = true;
        EXPECT_EQ(LINE_OF_INTEREST(*c, gotInclude), k.interest) << k.what;
        EXPECT_EQ(c->pp.cmtpos, CMTPOS(k.line)) << k.what;
        EXPECT_EQ(gotInclude, k.include) << k.what;
        EXPECT_EQ(std::string(c->pp.curline.view()), k.after) << k.what;
        EXPECT_EQ(c->pp.keypos, k.keypos) << k.what;

        EXPECT_EQ(interest, k.interest) << k.what;
        EXPECT_EQ(include, k.include) << k.what;
        EXPECT_EQ(chainLine, k.after) << k.what;
        if (tested) {
            EXPECT_EQ(chainKeypos, k.keypos) << k.what;
        }
    }
}

// Runs JOINLABELS on lines put straight into the text, with no source file and no first pass
// involved.
class JoinTest : public PrepTest {
protected:
    V join(const V& lines) {
        c->text.N = static_cast<int16_t>(lines.size());
        // Text slots count from 1, so slot 0 is skipped. Lines beyond 80 characters are cut by the
        // slot, as the tests with wide lines expect.
        for (size_t i = 0; i < lines.size(); ++i) c->text.L[i + 1] = lines[i];
        JOINLABELS(*c);
        return text();
    }
    // What is left of a line whose label moved on: the old text behind a mark starting with ';',
    // which makes it a comment and keeps the number of lines unchanged.
    static std::string moved(const std::string& l) { return std::string(";<- ПЕРЕНОС -"_cp) + l; }
};

TEST_F(JoinTest, LoneLabelIsCarriedOverEmptyLines) {
    EXPECT_EQ(join({"LOOP1:", "", "  JMP LOOP1"}), (V{moved("LOOP1:"), "", "LOOP1:  JMP LOOP1"}));
}

TEST_F(JoinTest, TwoLabelsOnOneLineAreCarriedTogether) {
    EXPECT_EQ(join({" A1: B1: ", "   ", " ; comment", "\b", "NOP"}),
              (V{moved(" A1: B1: "), "   ", " ; comment", "\b", " A1: B1:NOP"}));
}

TEST_F(JoinTest, LabelLinesInARowMergeTwoAtATime) {
    EXPECT_EQ(join({"A1:", "B1:", "NOP"}), (V{moved("A1:"), moved("A1:B1:"), "A1:B1:NOP"}));
    // Each label line receives the one before it. "A1:B1:" still counts as a label line, but with
    // C1 there are three labels, which is no candidate any more, so NOP stays by itself.
    EXPECT_EQ(join({"A1:", "B1:", "C1:", "NOP"}), (V{moved("A1:"), moved("A1:B1:"), "A1:B1:C1:", "NOP"}));
}

TEST_F(JoinTest, Candidates) {
    EXPECT_EQ(join({"L1:  \b ; here", "NOP"}), (V{moved("L1:  \b ; here"), "L1:NOP"}));
    EXPECT_EQ(join({"ABCDEFGH:", "NOP"}), (V{moved("ABCDEFGH:"), "ABCDEFGH:NOP"}));
    EXPECT_EQ(join({"ABCDEFGHI:", "NOP"}), (V{"ABCDEFGHI:", "NOP"}));            // colon in column 10
    EXPECT_EQ(join({"; L1:", "NOP"}), (V{"; L1:", "NOP"}));                      // colon in the comment
    EXPECT_EQ(join({"L1: NOP", "NOP"}), (V{"L1: NOP", "NOP"}));                  // not alone
    EXPECT_EQ(join({"L1:", "; c", "  ;d", ""}), (V{"L1:", "; c", "  ;d", ""}));  // nothing follows
    EXPECT_EQ(join({"L1:", std::string(80, 'N')}), (V{moved("L1:"), "L1:" + std::string(77, 'N')}));
    std::string wide = "L1:" + std::string(77, ' ');
    EXPECT_EQ(join({wide, "NOP"}), (V{moved(wide).substr(0, 80), "L1:NOP"}));
    // The second colon counts up to column 19 and only before the comment.
    std::string two19 = "A1:" + std::string(15, 'B') + ":";
    std::string two20 = "A1:" + std::string(16, 'B') + ":";
    EXPECT_EQ(join({two19, "NOP"}), (V{moved(two19), two19 + "NOP"}));
    EXPECT_EQ(join({two20, "NOP"}), (V{two20, "NOP"}));
    EXPECT_EQ(join({"A1: ;B:", "NOP"}), (V{moved("A1: ;B:"), "A1:NOP"}));
}

// A line's slot keeps the bytes of a longer line written there before: a
// colon among them is no colon of the line.
TEST_F(JoinTest, ColonLeftInTheSlotPastTheLineIsNoLabel) {
    // The leftover colons stand in columns 8, 4 and 9, all within the range where a first colon
    // would count. The last two lie directly behind the kept part, which catches a search that
    // runs one character too far.
    const std::pair<std::string, int> cases[] = {{"ABCDEFG:", 2}, {"ABC:", 3}, {"ABCDEFGH:", 8}};
    for (const auto& [before, kept] : cases) {
        c->text.L[1] = before;
        c->text.L[1].truncate(kept);
        c->text.L[2] = "NOP";
        c->text.N = 2;
        JOINLABELS(*c);
        EXPECT_EQ(text(), (V{before.substr(0, static_cast<size_t>(kept)), "NOP"})) << before;
    }
}

}  // namespace
