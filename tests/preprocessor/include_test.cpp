// File inclusion and macro files on small fixture trees under the source
// base D:\SRC: TYPMEX, MEXUSM and the job directory LINE1usm.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "compiler/preprocessor/preprocessor.h"
#include "compiler/preprocessor/reader.h"
#include "platform/files.h"
#include "tests/preprocessor/prep_fixture.h"

namespace {

using V = std::vector<std::string>;

// On overflow this message takes the 350th and last line of the text and also goes to the screen.
const std::string kGenMsg(";**** Превышено число СТРОК при  ГЕНЕРАЦИИ файла ****"_cp);
// The blank at the end is part of the line.
const std::string kWrongA = std::string("Некорректный файл "_cp) + "A [   1 ] ";

// Writes small source and macro files to disk, preprocesses A.USM and compares the whole resulting
// text, the error flag and the screen. An INCLUDE line names a macro file, a set of one-letter
// identifiers and arguments; it stays in the text as a comment, followed by the macro lines whose
// identifier is in the set. SetUp lays out the macro files shared by the tests, and run() replaces
// A.USM on each call, so a test may preprocess several sources in turn. Other tests read files
// through TextIn directly, or call OPENPROTO and OPENUSM themselves.
class IncludeTest : public PrepTest {
protected:
    void SetUp() override {
        PrepTest::SetUp();
        baseEntry("MOTOR_ON___", "0012");
        baseEntry("PUMP1_ON___", " 034");
        // Lower case on disk: found whatever its case.
        // clang-format off
        put("SRC/TYPMEX/motor.USM", {
            "Macros of the motor: lines without the word are descriptions",
            "MACROA  MOV %,%%",
            "MACROB  NOP $",
            "MACROA  JMP L$",
            "MACROC  ADD %.1,%%%,%%",
            "MACROD  SET %%%%%%,%%%%%%%,%.%%",
            "xMACROE  OUT <@>",
            "MACROa  lower",
            "MACRO",
            "MACROF  INCLUDE2 OTHER,A",
            "MACROS  MOV {MOTOR_ON},{PUMP1_ON}",
        });
        // clang-format on
        put("SRC/MEXUSM/OTHER.usm", {"MACROA  CALL $,%"});
        put("SRC/LINE1usm/LOCAL.usm", {"MACROA  LOCAL %"});
        // Where "...\LINE1usm" joined straight to "LOCAL" would look.
        put("SRC/LINE1usmLOCAL.usm", {"MACROA  DECOY"});
    }
    void source(std::initializer_list<std::string_view> lines) { put("SRC/LINE1usm/A.USM", lines); }
    // Gives the whole text buffer, trace and error lines included; ferr and screen() are left for
    // the test to check.
    V run(std::initializer_list<std::string_view> lines) {
        source(lines);
        openusm("A.USM");
        return text();
    }
};

TEST_F(IncludeTest, LowerCaseIncludeIsStoredUpperCasedAndExpandedInFileOrder) {
    // The character right after MACRO is the identifier, and the rest of the line is the text. A
    // and B are taken in the order of the file, not of the set, so NOP stands between the two A
    // lines. A run of one % is the first argument, of two the second; $ becomes _ML and the number
    // of the call.
    EXPECT_EQ(run({"include motor,ab,X1,y2"}),
              (V{";--->INCLUDE MOTOR,AB,X1,Y2", "  MOV X1,Y2", "  NOP _ML001", "  JMP L_ML001"}));
    EXPECT_FALSE(c->job.ferr);
    EXPECT_EQ(screen(), "");
    // Slot 1 holds the file name and slot 2 the identifiers, so the first argument is in slot 3.
    // Slots without an argument must be empty.
    EXPECT_EQ(std::string(c->pp.mpar[1].view()), "MOTOR");
    EXPECT_EQ(std::string(c->pp.mpar[2].view()), "AB");
    EXPECT_EQ(std::string(c->pp.mpar[3].view()), "X1");
    EXPECT_EQ(std::string(c->pp.mpar[4].view()), "Y2");
    for (int k = 5; k <= MAXPAR; ++k) EXPECT_TRUE(c->pp.mpar[k].empty()) << k;
}

TEST_F(IncludeTest, DirectoryFormsAndTheSuffixOfTheThirdCall) {
    // INCLUDE and INCLUDE1 read from TYPMEX, INCLUDE2 from MEXUSM. The call number runs on over
    // all the forms: MOTOR,B takes 001 and OTHER 002, so the third call gets L_ML003. The missing
    // second argument leaves nothing after the comma of MOV.
    EXPECT_EQ(run({"INCLUDE MOTOR,B", "INCLUDE2 OTHER,A,Q", "INCLUDE1 MOTOR,A,P"}),
              (V{";--->INCLUDE MOTOR,B", "  NOP _ML001", ";--->INCLUDE2 OTHER,A,Q", "  CALL _ML002,Q",
                 ";--->INCLUDE1 MOTOR,A,P", "  MOV P,", "  JMP L_ML003"}));
    EXPECT_EQ(c->pp.macrocnt, 3);
}

TEST_F(IncludeTest, OwnDirectoryFormLooksBesideTheSource) {
    EXPECT_EQ(run({"INCLUDE0 LOCAL,A,Z"}), (V{";--->INCLUDE0 LOCAL,A,Z", "  LOCAL Z"}));
}

TEST_F(IncludeTest, FormIsTheCharacterRightAfterTheWordWhereverItStands) {
    const std::string moved(";<- ПЕРЕНОС -"_cp);
    // Text before the word moves to the first line of the expansion, losing the blank behind the
    // label, and the INCLUDE line becomes a comment as a whole. Where just blanks stand before the
    // word nothing moves, and the comment mark goes in at the word.
    EXPECT_EQ(run({"L1: include2 OTHER,A,Q", "  Include0 LOCAL,A,Z"}),
              (V{moved + "L1: ;--->INCLUDE2 OTHER,A,Q", "L1:  CALL _ML001,Q", "  ;--->INCLUDE0 LOCAL,A,Z",
                 "  LOCAL Z"}));
    EXPECT_FALSE(c->job.ferr);
}

TEST_F(IncludeTest, OverflowWhileCopyingAPlainLineIsNotEnteredInTheList) {
    std::string src = "INCLUDE MOTOR,AB\r\n";
    // The 348 source lines fit when read. The INCLUDE comment and its three macro lines leave room
    // for 346 of the 347 plain lines; when the last one does not fit, the message takes the place
    // of NOP 346, and NOP 345 stands before it.
    for (int i = 1; i <= 347; ++i) src += "NOP " + std::to_string(i) + "\r\n";
    putBytes("SRC/LINE1usm/A.USM", src);
    openusm("A.USM");
    V t = text();
    EXPECT_TRUE(c->job.ferr);
    ASSERT_EQ(t.size(), 350u);
    EXPECT_EQ(t[0], ";--->INCLUDE MOTOR,AB");
    EXPECT_EQ(t[3], "  JMP L_ML001");
    EXPECT_EQ(t[4], "NOP 1");
    EXPECT_EQ(t[348], "NOP 345");
    EXPECT_EQ(t[349], kGenMsg);
    EXPECT_EQ(screen(), kGenMsg + "\n");
    // The error flag is set, yet the file is not listed as wrong, unlike an overflow inside a
    // macro.
    EXPECT_EQ(c->st.wrong.N, 0);
}

TEST_F(IncludeTest, LabelBeforeIncludeLandsOnTheFirstLineOfTheExpansion) {
    EXPECT_EQ(run({"START: INCLUDE MOTOR,A"}),
              (V{std::string(";<- ПЕРЕНОС -"_cp) + "START: ;--->INCLUDE MOTOR,A", "START:  MOV ,", "  JMP L_ML001"}));
}

TEST_F(IncludeTest, ArgumentRuns) {
    // An empty argument keeps its place, so Z is still the third. A dot ends a run of % and
    // vanishes: %.1 gives X1, and %.%% gives 1 and 2 joined. Characters brought in by an argument
    // are not replaced again, so %% and $ stay. An argument is cut to 40 characters, while the
    // commented INCLUDE line keeps all 50.
    EXPECT_EQ(run({"INCLUDE MOTOR,C,X,,Z", "INCLUDE MOTOR,D,1,2", "INCLUDE MOTOR,C,%%,$,\"a b\"",
                   "INCLUDE MOTOR,C," + std::string(50, 'Q')}),
              (V{";--->INCLUDE MOTOR,C,X,,Z", "  ADD X1,Z,", ";--->INCLUDE MOTOR,D,1,2", "  SET ,,12",
                 ";--->INCLUDE MOTOR,C,%%,$,\"A B\"", "  ADD %%1,\"A B\",$",
                 ";--->INCLUDE MOTOR,C," + std::string(50, 'Q'), "  ADD " + std::string(40, 'Q') + "1,,"}));
}

TEST_F(IncludeTest, AtInAMacroLineIsTheMacroFileName) {
    // Inside a macro @ stands for the macro file, not for the source A that calls it.
    EXPECT_EQ(run({"INCLUDE MOTOR,E"}), (V{";--->INCLUDE MOTOR,E", "  OUT MOTOR"}));
}

TEST_F(IncludeTest, BlankIdentifierNeedsAQuotedWord) {
    put("SRC/TYPMEX/BLANK.usm", {"MACRO X", "MACROAY"});
    // The quotes carry the blank into the identifiers, so the line with a blank after MACRO is
    // taken; A is not in the set, and MACROAY is left out.
    EXPECT_EQ(run({"INCLUDE BLANK,\"b \""}), (V{";--->INCLUDE BLANK,\"B \"", "X"}));
}

TEST_F(IncludeTest, MacroIncludingAnotherIsExpandedInTheNextPass) {
    // The line brought in by the first call is itself an INCLUDE, so it becomes a comment in its
    // turn and takes the next number, 002.
    EXPECT_EQ(run({"INCLUDE MOTOR,F"}), (V{";--->INCLUDE MOTOR,F", "  ;--->INCLUDE2 OTHER,A", "  CALL _ML002,"}));
}

TEST_F(IncludeTest, LineThatBracketsMakeAnIncludeIsExpandedWithTheOthers) {
    // Read as it stands the second line is no INCLUDE line; the pass sees it
    // as the brackets left it.
    EXPECT_EQ(run({"INCLUDE MOTOR,B", "<INCL>UDE2 OTHER,A", "<NOP> 1"}),
              (V{";--->INCLUDE MOTOR,B", "  NOP _ML001", ";--->INCLUDE2 OTHER,A", "  CALL _ML002,", "NOP 1"}));
    EXPECT_FALSE(c->job.ferr);
}

TEST_F(IncludeTest, SelfIncludingMacroGrowsUntilTheTextIsFull) {
    put("SRC/TYPMEX/REC.usm", {"MACROR  NOP", "MACROR  INCLUDE REC,R"});
    V t = run({"INCLUDE REC,R"});
    EXPECT_TRUE(c->job.ferr);
    ASSERT_EQ(t.size(), 350u);
    EXPECT_EQ(t[0], ";--->INCLUDE REC,R");
    EXPECT_EQ(t[1], "  NOP");
    EXPECT_EQ(t[2], "  ;--->INCLUDE REC,R");
    EXPECT_EQ(t[348], "  ;--->INCLUDE REC,R");
    EXPECT_EQ(t[349], kGenMsg);
    EXPECT_EQ(screen(), kGenMsg + "\n" + kWrongA + "\n");
    // Overflow inside a macro enters the source in the list of wrong files, under its name without
    // the extension.
    ASSERT_EQ(c->st.wrong.N, 1);
    EXPECT_EQ(std::string(c->st.wrong.FL[1].view()), "A");
}

TEST_F(IncludeTest, MissingIdentifiers) {
    const std::string msg = std::string(";***** Отсутствует ИДЕНТИФИКАТОР МАКРО-файла "_cp) + "MOTOR*****";
    // The text ends at the message: NOP 2 is not copied after the failure.
    EXPECT_EQ(run({"NOP 1", "INCLUDE MOTOR", "NOP 2"}), (V{"NOP 1", ";--->INCLUDE MOTOR", msg}));
    EXPECT_TRUE(c->job.ferr);
    EXPECT_EQ(screen(), msg + "\n" + kWrongA + "\n");
}

TEST_F(IncludeTest, MissingMacroFile) {
    const std::string msg = std::string(";***** Отсутствует МАКРО-файл "_cp) + "NOFILE*****";
    EXPECT_EQ(run({"INCLUDE NOFILE,A", "NOP"}), (V{";--->INCLUDE NOFILE,A", msg}));
    EXPECT_TRUE(c->job.ferr);
    EXPECT_EQ(screen(), msg + "\n" + kWrongA + "\n");
}

TEST_F(IncludeTest, EmptyFileNameLooksForDotUsm) {
    const std::string msg = std::string(";***** Отсутствует МАКРО-файл "_cp) + "*****";
    // The name is empty, but A still serves as the identifier, as the second run below shows.
    EXPECT_EQ(run({"INCLUDE ,,A"}), (V{";--->INCLUDE ,,A", msg}));
    EXPECT_TRUE(c->job.ferr);
    // Made by the run itself: the listing it read of TYPMEX has it at once.
    putByTheRun("D:\\SRC\\TYPMEX\\.usm", {"MACROA  NONAME"});
    EXPECT_EQ(run({"INCLUDE ,,A"}), (V{";--->INCLUDE ,,A", "  NONAME"}));
    EXPECT_FALSE(c->job.ferr);
}

TEST_F(IncludeTest, MacroFileThatIsADirectoryCannotBeOpened) {
    // A directory of the right name passes for a file until it is opened, and must give the same
    // message as a missing one.
    std::filesystem::create_directories(tmp + "/SRC/TYPMEX/DIRM.usm");
    EXPECT_EQ(run({"INCLUDE DIRM,A"}),
              (V{";--->INCLUDE DIRM,A", std::string(";***** Отсутствует МАКРО-файл "_cp) + "DIRM*****"}));
    EXPECT_TRUE(c->job.ferr);
}

TEST_F(IncludeTest, NoLineOfTheMacrosNamed) {
    const std::string msg = std::string(";***** MOTOR : НЕТ МАКРО \"Z\" *****"_cp);
    // A file that exists but has no line for the identifier is an error too, not an empty
    // expansion.
    EXPECT_EQ(run({"INCLUDE MOTOR,Z"}), (V{";--->INCLUDE MOTOR,Z", msg}));
    EXPECT_TRUE(c->job.ferr);
    EXPECT_EQ(screen(), msg + "\n" + kWrongA + "\n");
}

TEST_F(IncludeTest, BinaryMacroFile) {
    std::string high, low;
    for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
    // Line ends would split the line and 0x1A would end the file, so these bytes are left out.
    for (int b = 0x00; b < 0x1A; ++b)
        if (b != '\n' && b != '\r') low += static_cast<char>(b);
    putBytes("SRC/TYPMEX/BIN.usm", "MACROA" + high + "\n" + low + "MACROB tail\n\x1a" + "MACROA after\n");
    // The 128 high bytes are cut to 80, the longest line an expansion leaves here. MACROB is found
    // behind control characters, and the line after 0x1A is not read.
    EXPECT_EQ(run({"INCLUDE BIN,AB"}), (V{";--->INCLUDE BIN,AB", high.substr(0, 80), " tail"}));
    EXPECT_FALSE(c->job.ferr);
    // The length is given because the bytes contain zeros. The zero inside the word breaks it, so
    // no macro line is found.
    putBytes("SRC/TYPMEX/BIN.usm", std::string("\0\x01\x02\xff\xfe\n\0MACR\0O", 13));
    EXPECT_EQ(run({"INCLUDE BIN,A"}), (V{";--->INCLUDE BIN,A", std::string(";***** BIN : НЕТ МАКРО \"A\" *****"_cp)}));
    EXPECT_TRUE(c->job.ferr);
}

// The lines of a macro file walked in place are the lines TextIn reads one
// by one, whether the file is read anew or comes from its kept copy.
TEST_F(IncludeTest, MacroFileLinesInPlaceAreTheLinesReadOneByOne) {
    // A line ends at LF and loses one CR before it; other CRs stay in the text. 0x1A ends the file
    // wherever it stands. What exceeds 255 characters is dropped up to the line end and does not
    // start a new line.
    struct Case {
        const char* what;
        std::string bytes;
        V lines;
    } cases[] = {
        {"cr_lf_and_lf", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"lone_cr_inside", "x\ry\r\n", {"x\ry"}},
        {"cr_cr_lf", "x\r\r\n", {"x\r"}},
        {"lone_cr_last", "x\r", {"x\r"}},
        {"no_final_line_end", "one\r\ntwo", {"one", "two"}},
        {"empty_lines", "\r\n\n\r\n", {"", "", ""}},
        {"ctrl_z_in_the_middle", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
        // clang-format off
        {"ctrl_z_first", "\x1A" "MACROA x\r\n", {}},
        // clang-format on
        {"empty_file", "", {}},
        {"line_over_255", std::string(300, 'q') + "\r\nnext", {std::string(255, 'q'), "next"}},
        {"cut_before_its_cr",
         std::string(255, 'r') + "\r\r\n" + std::string(256, 's'),
         {std::string(255, 'r'), std::string(255, 's')}},
    };
    for (const Case& k : cases) putBytes(std::string("SRC/") + k.what + ".usm", k.bytes);
    const long keptBefore = dos->keptCopiesGiven();
    for (const Case& k : cases) {
        const std::string path = std::string("D:\\SRC\\") + k.what + ".usm";
        for (int round = 0; round < 3; ++round) {
            TextIn in;
            ASSERT_TRUE(in.open(*dos, path)) << k.what;
            V oneByOne;
            Text line;
            while (!in.eof()) {
                in.readLine(line);
                oneByOne.emplace_back(line.view());
            }
            EXPECT_EQ(oneByOne, k.lines) << k.what << " round " << round;
            // Opened again, since the loop above has read the file to its end.
            ASSERT_TRUE(in.open(*dos, path)) << k.what;
            std::string_view rest;
            ASSERT_TRUE(in.bufferedRest(rest)) << k.what;
            V inPlace;
            while (!rest.empty()) inPlace.emplace_back(NEXT_LINE(rest));
            EXPECT_EQ(inPlace, k.lines) << k.what << " round " << round;
        }
    }
    // Shows that some of the repeated rounds did read from a kept copy; otherwise they would have
    // tested the same path three times.
    EXPECT_GT(dos->keptCopiesGiven(), keptBefore);
}

// A file larger than the reader's buffer is not given in place; asking
// leaves the reading where it was.
TEST_F(IncludeTest, LargeMacroFileIsNotInTheBufferAndIsReadOnAsBefore) {
    V lines;
    std::string bytes;
    for (int i = 0; i < 200; ++i) {
        lines.push_back("line " + std::to_string(i) + std::string(50, 'x'));
        bytes += lines.back() + "\r\n";
    }
    // Guards the test itself: a file that fits the buffer would be given in place.
    ASSERT_GT(bytes.size(), 8192u);
    putBytes("SRC/LARGE.usm", bytes);
    TextIn in;
    ASSERT_TRUE(in.open(*dos, "D:\\SRC\\LARGE.usm"));
    std::string_view rest;
    EXPECT_FALSE(in.bufferedRest(rest));
    V got;
    Text line;
    while (!in.eof()) {
        in.readLine(line);
        got.emplace_back(line.view());
    }
    EXPECT_EQ(got, lines);
}

// The same macro lines are selected from a small file and from one larger
// than the reader's buffer: the word and its identifier must lie within
// the first 255 characters of the line.
TEST_F(IncludeTest, SmallAndLargeMacroFilesExpandAlike) {
    // The identifier is the last character within the limit, so the line is taken but its text is
    // empty: the second entry of want. One character further on, the line below is not taken at
    // all.
    const std::string far = std::string(249, 'x') + "MACROA far";  // identifier at 255
    const std::string cut = std::string(250, 'x') + "MACROA cut";  // identifier at 256
    std::string filler;
    // 200 lines of 60 characters make 12000 bytes, more than the buffer holds.
    for (int i = 0; i < 200; ++i) filler += "; description line " + std::string(40, 'd') + "\n";
    const std::string head = "MACROA  first\r\nMACROB  other\n" + far + "\r\n" + cut + "\r\n";
    const std::string tail = "MACROA  x\rlast";  // a lone CR, no final line end
    putBytes("SRC/TYPMEX/SMALL.usm", head + tail);
    putBytes("SRC/TYPMEX/LARGE.usm", head + filler + tail + "\x1AMACROA junk\r\n");
    const V want{"  first", "", "  x\rlast"};
    // Repeats and alternation show that neither file leaves anything behind that changes the next
    // expansion.
    for (const char* name : {"SMALL", "LARGE", "SMALL", "LARGE", "SMALL"}) {
        V got = run({std::string("INCLUDE ") + name + ",A"});
        ASSERT_FALSE(got.empty()) << name;
        // The first line is the INCLUDE comment, which differs by the file name.
        EXPECT_EQ(V(got.begin() + 1, got.end()), want) << name;
        EXPECT_FALSE(c->job.ferr) << name;
    }
}

TEST_F(IncludeTest, IncludeInAFalseSectionIsNotExpanded) {
    EXPECT_EQ(run({"IFDEF {MOTOR_OFF}", "INCLUDE MOTOR,A", "ENDIF"}),
              (V{";IFDEF {MOTOR_OFF}", "; <false> INCLUDE MOTOR,A", ";ENDIF"}));
    EXPECT_FALSE(c->job.ferr);
    // A call that is dropped takes no number, so later labels do not shift.
    EXPECT_EQ(c->pp.macrocnt, 0);
}

TEST_F(IncludeTest, SectionOpenedInAMacroGovernsLaterMacroLinesOnly) {
    put("SRC/TYPMEX/COND.usm",
        {"MACROOIFDEF {MOTOR_OFF}", "MACROO  NOP O", "MACRONNOP N", "MACRONENDIF", "MACRON  NOP AFTER"});
    // The section opened by the first call is still false when the second begins, so NOP N is
    // dropped until ENDIF. NOP SRC and the second INCLUDE stand between them and are untouched,
    // being lines of the source.
    EXPECT_EQ(run({"INCLUDE COND,O", "NOP SRC", "INCLUDE COND,N"}),
              (V{";--->INCLUDE COND,O", ";IFDEF {MOTOR_OFF}", "; <false>   NOP O", "NOP SRC", ";--->INCLUDE COND,N",
                 "; <false> NOP N", ";ENDIF", "  NOP AFTER"}));
}

TEST_F(IncludeTest, SourceTraceInAMacroLineEchoesOnlyTheBraceGroups) {
    c->set.source2 = true;
    EXPECT_EQ(run({"INCLUDE MOTOR,S"}), (V{";--->INCLUDE MOTOR,S", ";--->  MOV {MOTOR_ON},{PUMP1_ON}",
                                           ";--->  MOV 0012,{PUMP1_ON}", "  MOV 0012,0034"}));
}

TEST_F(IncludeTest, PrototypeIsReadForItsInstance) {
    put("SRC/TYPMEX/PROTO.usm", {"MOV <@X>,{@ON}", "INCLUDE0 PLOCAL,A"});
    put("SRC/TYPMEX/PLOCAL.usm", {"MACROA  PROTO <@>"});
    const V want{"MOV PUMP1X,0034", ";--->INCLUDE0 PLOCAL,A", "  PROTO PLOCAL"};
    c->job.ferr = false;
    // The last argument replaces @. The second call passes a path and must give the same text, so
    // directory and extension are taken off PUMP1. INCLUDE0 looks in TYPMEX here, beside the
    // prototype, and inside the macro @ is again the macro file.
    OPENPROTO(*c, "D:\\SRC\\TYPMEX\\PROTO.usm", "PUMP1");
    EXPECT_EQ(text(), want);
    OPENPROTO(*c, "D:\\SRC\\TYPMEX\\PROTO.usm", "OUT\\PUMP1.CMM");
    EXPECT_EQ(text(), want);
    EXPECT_FALSE(c->job.ferr);
}

// Each reading of the clock is one higher, so a stage that is timed at all gets more than zero.
class TickingDos : public LinuxDos {
public:
    using LinuxDos::LinuxDos;
    uint32_t t = 0;
    uint32_t ticks() override { return ++t; }
};

TEST_F(IncludeTest, EveryStageAddsToItsPhaseTimer) {
    // The braces cause a base lookup, which is timed although no entry has been added to the new
    // Ctx.
    source({"L1:", "INCLUDE MOTOR,A,{MOTOR_ON}"});
    int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    {
        // The inner block destroys the Ctx and then the TickingDos before the descriptor they
        // write to is closed.
        TickingDos td(fd, fd);
        auto tc = std::make_unique<Ctx>(td);
        tc->set.sourceBase = "D:\\SRC";
        SearchRec e;
        e.Name = "A.USM";
        OPENUSM(*tc, "D:\\SRC\\LINE1usm", e);
        EXPECT_FALSE(tc->job.ferr);
        // The label, the INCLUDE comment and the two A lines of MOTOR.
        EXPECT_EQ(tc->text.N, 4);
        for (int ph : {phPreProc, phScaner, phFindBase, phAnalyze, phInclude, phFreeLabel})
            EXPECT_GT(tc->st.acc[ph], 0) << "phase " << ph;
        // The timers are nested: the time of an inner stage counts in the outer one as well, so
        // the outer must be larger.
        EXPECT_GT(tc->st.acc[phPreProc], tc->st.acc[phInclude]);
        EXPECT_GT(tc->st.acc[phInclude], tc->st.acc[phScaner]);
    }
    close(fd);
}

}  // namespace
