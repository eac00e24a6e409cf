// The conversion driver: whole command files of small hand-made monitor
// programs, byte for byte; the counts line; the output forms; the
// reference pass; the not-found list; failures of conversion and of the
// write.
#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "common/cp866.h"
#include "compiler/convert/converters.h"
#include "tests/convert/convert_fixture.h"

namespace {

const std::string CN = " =cn= \n";

// Counts lines as the screen shows them, worked out column by column: the
// .cmm count in 15-18, the .cmn count in 25-28, the sizes in 47-51 and
// 55-59 of "Число команд           (    )  Размер файла -        (      )".
const std::string HALT_BOTH = S("Число команд     1     (   1)  Размер файла -    17  (   11 )"_cp);
// With only one form written, the columns of the other form stay blank; they are not filled with
// zeros.
const std::string HALT_CMM = S("Число команд     1     (    )  Размер файла -    17  (      )"_cp);
const std::string HALT_CMN = S("Число команд           (   1)  Размер файла -        (   11 )"_cp);
// An empty program shows its counts as 0 but leaves both sizes blank, because no file is written.
const std::string EMPTY_BOTH = S("Число команд     0     (   0)  Размер файла -        (      )"_cp);

// The four header bytes are the counts of names, commands, write strings and file names, in that
// order. The .cmm file carries them twice, and a command there is a code byte and four
// low-byte-first words: 63 is HALT, code 99.
const Bytes HALT_CMM_BYTES = Hex("00 01 00 00  00 01 00 00  63 00 00 00 00 00 00 00 00");
// The .cmn file has the four counts once, and a command is the code byte and three words, so HALT
// alone takes 4 + 7 = 11 bytes against 8 + 9 = 17.
const Bytes HALT_CMN_BYTES = Hex("00 01 00 00  63 00 00 00 00 00 00");

TEST_F(ConvertTest, HaltAloneGivesSeventeenAndElevenBytes) {
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    EXPECT_EQ(File("PROG.cmm"), HALT_CMM_BYTES);
    EXPECT_EQ(File("PROG.cmn"), HALT_CMN_BYTES);
    EXPECT_EQ(dos->shown(), CN + HALT_BOTH + "\n");
    EXPECT_EQ(c->st.commandsGenerated, 1);
}

// The sizes are 8 + 3 * 9 = 35 and 4 + 3 * 7 = 25. The JMP and the HALT differ between the forms
// only by the dropped last word, while MOV must save its kinds, which stand in that word.
TEST_F(ConvertTest, ThreeCommandsGiveThirtyFiveAndTwentyFiveBytes) {
    Line(89, " 001", " 005", "", "mn", 0x02);  // MOV M[1], 5
    Line(106, " 001", "", "");                 // JMP to line 1
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    EXPECT_EQ(File("PROG.cmm"), Hex("00 03 00 00  00 03 00 00"
                                    "59 01 00 05 00 00 00 02 00"
                                    "6A 01 00 00 00 00 00 00 00"
                                    "63 00 00 00 00 00 00 00 00"));
    // The kinds of MOV's operands go into OP3: 2 for M[1], 0 for the number.
    EXPECT_EQ(File("PROG.cmn"), Hex("00 03 00 00"
                                    "59 01 00 05 00 02 00"
                                    "6A 01 00 00 00 00 00"
                                    "63 00 00 00 00 00 00"));
}

// A write string entry is a length byte, 38 hex for 56, and 56 characters, which makes 57 bytes.
// The section is counted at 61 bytes a string, so it runs 4 bytes into the next entry: its length
// byte and three blanks.
TEST_F(ConvertTest, OneWriteStringIsASectionOfSixtyOneBytes) {
    Line(119, " 001", " 000", "\"Hi\"", "nn", 0, Text56("Hi"));
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    Bytes section = Hex("38") + "Hi" + std::string(54, ' ') + Hex("38 20 20 20");
    EXPECT_EQ(File("PROG.cmm"), Hex("00 02 01 00  00 02 01 00"
                                    "77 01 00 00 00 01 00 00 00"
                                    "63 00 00 00 00 00 00 00 00") +
                                    section);
    // WRITE: OP1 holds operands 1 and 2 a byte each, OP2 the write string.
    EXPECT_EQ(File("PROG.cmn"), Hex("00 02 01 00"
                                    "77 01 00 01 00 00 00"
                                    "63 00 00 00 00 00 00") +
                                    section);
}

// Shows how the 4 extra bytes a string add up: 27 * 61 = 1647, while 27 entries take 27 * 57 =
// 1539. The remaining 108 bytes are the whole of entry 28 and the first 51 bytes of entry 29, so
// the table must hold blank entries past the last one in use.
TEST_F(ConvertTest, TwentySevenWriteStringsAreASectionOf1647Bytes) {
    std::string expected;
    for (int k = 1; k <= 27; ++k) {
        std::string t = "T" + std::to_string(k);
        Line(119, " 001", " 000", "\"" + t + "\"", "nn", 0, Text56(t));
        expected += Hex("38") + t + std::string(56 - t.size(), ' ');
    }
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    // Entries 28 and 29 are unused: the length byte and blanks.
    expected += Hex("38") + std::string(56, ' ') + Hex("38") + std::string(50, ' ');
    ASSERT_EQ(expected.size(), 1647u);
    Bytes cmm = File("PROG.cmm"), cmn = File("PROG.cmn");
    ASSERT_EQ(cmm.size(), 8u + 9 * 28 + 1647);
    ASSERT_EQ(cmn.size(), 4u + 7 * 28 + 1647);
    // 1C is 28 commands, the HALT included, and 1B is 27 write strings.
    EXPECT_EQ(cmm.substr(0, 8), Hex("00 1C 1B 00  00 1C 1B 00"));
    EXPECT_EQ(cmm.substr(8 + 9 * 28), expected);
    EXPECT_EQ(cmn.substr(4 + 7 * 28), expected);
    // The 27th command must refer to string 27 (1B) in OP3, which shows that the numbering keeps
    // step up to the last WRITE.
    EXPECT_EQ(cmm.substr(8 + 9 * 26, 9), Hex("77 01 00 00 00 1B 00 00 00"));
}

// With no write strings, the two tables follow the commands at once, file names first. An entry is
// the length byte 08 and 8 characters, padded with blanks. CALLF keeps the number of its file name
// in OP1, while SETPROC has zero operands and its name is found through the table alone.
TEST_F(ConvertTest, FileNamesAndNamesFollowTheWriteStrings) {
    Line(113, "PUMP", "", "");                         // CALLF PUMP
    Line(70, " 001", "ABC     DEF     ", "", "n", 0);  // SETPROC 1, ABC*DEF
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    Bytes tail = Hex("08") + "PUMP    " + Hex("08") + "ABC     ";
    EXPECT_EQ(File("PROG.cmm"), Hex("01 03 00 01  01 03 00 01"
                                    "71 01 00 00 00 00 00 00 00"
                                    "46 00 00 00 00 00 00 00 00"
                                    "63 00 00 00 00 00 00 00 00") +
                                    tail);
    EXPECT_EQ(File("PROG.cmn"), Hex("01 03 00 01"
                                    "71 01 00 00 00 00 00"
                                    "46 00 00 00 00 00 00"
                                    "63 00 00 00 00 00 00") +
                                    tail);
}

// SETPROC 1, 2, 1: three commands counted, names 1 and 2 of the third and
// the second, name 3 blank.
TEST_F(ConvertTest, SetprocNamesCountTheirCommands) {
    // The third command uses number 1 again and replaces FIRST, yet it still adds one to the
    // count. The header therefore says 3 names, and the tail is 3 * 9 = 27 bytes with a blank last
    // entry.
    Line(70, " 001", "FIRST   A       ", "");
    Line(70, " 002", "SECOND  B       ", "");
    Line(70, " 001", "THIRD   C       ", "");
    EXPECT_TRUE(CONVERT(*c));
    Bytes cmm = File("PROG.cmm");
    ASSERT_EQ(cmm.size(), 8u + 27 + 27);
    EXPECT_EQ(cmm.substr(0, 8), Hex("03 03 00 00  03 03 00 00"));
    // The names start at 35, after 8 header bytes and 27 bytes of commands.
    EXPECT_EQ(cmm.substr(35), Hex("08") + "THIRD   " + Hex("08") + "SECOND  " + Hex("08") + "        ");
}

// Two source codes, 237 for text and 248 for a number, end up as the same code, 72 hex. The text
// lines carry their write string number in OP3 and the numeric line carries its value in OP1, so
// the fields show which sort of data a line holds.
TEST_F(ConvertTest, DataLinesAreWrittenAsCode114) {
    Line(237, "000", "000", "\"D1\"", "nn", 0, Text56("D1"));
    Line(237, "000", "000", "\"D2\"", "nn", 0, Text56("D2"));
    Line(248, " 005", "000", "000", "n");
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    Bytes cmm = File("PROG.cmm"), cmn = File("PROG.cmn");
    EXPECT_EQ(cmm.substr(8, 27), Hex("72 00 00 00 00 01 00 00 00"
                                     "72 00 00 00 00 02 00 00 00"
                                     "72 05 00 00 00 00 00 00 00"));
    EXPECT_EQ(cmn.substr(4, 21), Hex("72 00 00 00 00 01 00"
                                     "72 00 00 00 00 02 00"
                                     "72 05 00 00 00 00 00"));
}

TEST_F(ConvertTest, TheReferencePassFillsMkprocAndRepln) {
    Line(114, " 007", "000", "000", "n");                      // 1: DW 7
    Line(71, " 005", " 001", "", "n");                         // 2: MKPROC 5, line 1
    Line(119, " 001", " 000", "\"X\"", "nn", 0, Text56("X"));  // 3: WRITE, string 1
    Line(75, " 005", " 003", " 000", "nln");                   // 4: REPLN 5, line 3, 0
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    Bytes cmm = File("PROG.cmm");
    EXPECT_EQ(cmm.substr(8 + 9, 9), Hex("47 05 00 07 00 00 00 00 00"));
    EXPECT_EQ(cmm.substr(8 + 27, 9), Hex("4B 05 00 01 00 00 00 00 00"));
}

// A program without commands counts as a success. Its own entry still leaves the not-found list,
// while the entry of another program moves to or keeps the low positions; the list is numbered
// from 1.
TEST_F(ConvertTest, AnEmptyProgramWritesNoFileButLeavesTheNotFoundList) {
    c->st.notFound.N = 2;
    c->st.notFound.FL[1] = "C:\\OUT\\OTHER.CM*";
    c->st.notFound.FL[2] = "C:\\OUT\\PROG.CM*";
    EXPECT_TRUE(CONVERT(*c));
    EXPECT_FALSE(Exists("PROG.cmm"));
    EXPECT_FALSE(Exists("PROG.cmn"));
    EXPECT_EQ(dos->shown(), CN + EMPTY_BOTH + "\n");
    EXPECT_EQ(c->st.notFound.N, 1);
    EXPECT_EQ(c->st.notFound.FL[1], "C:\\OUT\\OTHER.CM*");
    EXPECT_EQ(c->st.commandsGenerated, 0);
}

TEST_F(ConvertTest, OutputFormCmmWritesOnlyTheNineByteFile) {
    c->set.outputForm = 1;
    // Recognizable values are put into the header of the 7-byte image, so that any narrowing in
    // this form would show up as a change.
    c->cnv.pgm.T = ASQ{7, 7, 7, 7};
    c->st.notFound.N = 1;
    c->st.notFound.FL[1] = "C:\\OUT\\PROG.CM*";
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    EXPECT_EQ(File("PROG.cmm"), HALT_CMM_BYTES);
    EXPECT_FALSE(Exists("PROG.cmn"));
    EXPECT_EQ(dos->shown(), CN + HALT_CMM + "\n");
    EXPECT_EQ(c->cnv.pgm.T.NCOM, 7);  // the 7-byte image is not touched
    // One written form is enough for the program to be taken off the not-found list.
    EXPECT_EQ(c->st.notFound.N, 0);
}

// Although only the .cmn is written, the commands still pass through the 9-byte image, which is
// where narrowing reads them from.
TEST_F(ConvertTest, OutputFormCmnWritesOnlyTheSevenByteFile) {
    c->set.outputForm = 2;
    c->st.notFound.N = 1;
    c->st.notFound.FL[1] = "C:\\OUT\\PROG.CM*";
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    EXPECT_FALSE(Exists("PROG.cmm"));
    EXPECT_EQ(File("PROG.cmn"), HALT_CMN_BYTES);
    EXPECT_EQ(dos->shown(), CN + HALT_CMN + "\n");
    EXPECT_EQ(c->st.notFound.N, 0);
}

// A failed narrowing leaves the .cmm of form 0 and writes no .cmn; the
// messages stand where the counts line left the cursor.
TEST_F(ConvertTest, FailedNarrowingKeepsTheNineByteFile) {
    Line(43, " 005", " 002", " 001", "nln", 0x05);  // LOAD with kind byte 5
    Line(99);
    // The line pass accepts 300, but narrowing has to pack operands 2 and 3 into one word, a byte
    // each, and 300 does not fit a byte.
    Line(91, " 001", " 300", " 002", "mnn", 0x02);  // PUT M[1], 300, 2
    EXPECT_FALSE(CONVERT(*c));
    EXPECT_EQ(File("PROG.cmm").size(), 8u + 27);
    EXPECT_FALSE(Exists("PROG.cmn"));
    // The counts line is printed in pieces, and narrowing runs after the .cmm size 35 = 8 + 27 is
    // out. The first message therefore follows the 35 without a line break. Both bad commands are
    // reported, since narrowing goes on after a refusal, and the empty line at the end is the one
    // that closes the conversion.
    EXPECT_EQ(dos->shown(), CN + S("Число команд     3     (    )  Размер файла -    35ERROR in LOAD 1\n"_cp) +
                                "ERROR in CMND 3\n\n");
    // The commands are added to the total even though the conversion returns false, because the
    // .cmm was already produced.
    EXPECT_EQ(c->st.commandsGenerated, 3);
}

// The kind bits 22 say that both operands are cells. Code 80 has no 7-byte form for that, so the
// refusal comes only after the .cmm has been written.
TEST_F(ConvertTest, SetmenuOfCellsIsRefusedByNarrowing) {
    Line(80, " 001", " 002", " 003", "mmn", 0x22);
    EXPECT_FALSE(CONVERT(*c));
    EXPECT_TRUE(Exists("PROG.cmm"));
    EXPECT_FALSE(Exists("PROG.cmn"));
}

TEST_F(ConvertTest, AFailedLinePassWritesNothingAndCountsNothing) {
    c->st.notFound.N = 1;
    c->st.notFound.FL[1] = "C:\\OUT\\PROG.CM*";
    Line(2);
    Line(99);
    Line(3);
    Line(13, " 000", "000", "000", "n");  // TESTX 0: 36
    EXPECT_FALSE(CONVERT(*c));
    EXPECT_FALSE(Exists("PROG.cmm"));
    EXPECT_FALSE(Exists("PROG.cmn"));
    std::string stop = S("Стоп конвертирования MNT программы.\n"_cp);
    EXPECT_EQ(dos->shown(), CN + stop + stop);
    EXPECT_EQ(Err(4), 36);
    EXPECT_EQ(c->st.commandsGenerated, 0);
    EXPECT_EQ(c->st.notFound.N, 1);
}

TEST_F(ConvertTest, TheTotalGrowsWithEveryConvertedProgram) {
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    // The next program starts in the same context, so the total goes on from 1 and ends at 1 + 3 =
    // 4.
    Fresh();
    Line(99);
    Line(99);
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    EXPECT_EQ(c->st.commandsGenerated, 4);
}

// Both images are reused from program to program. The first program fills file names, names and
// operands, and the HALT after it must give exactly the bytes it gives in a new context; counts or
// operands left over would lengthen or change the files.
TEST_F(ConvertTest, ThePreviousProgramLeavesNothingInTheNineByteImage) {
    Line(113, "PUMP", "", "");
    Line(70, " 001", "ABC     DEF     ", "");
    Line(89, " 001", " 005", "", "mn", 0x02);
    EXPECT_TRUE(CONVERT(*c));
    Fresh();
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    EXPECT_EQ(File("PROG.cmm"), HALT_CMM_BYTES);
    EXPECT_EQ(File("PROG.cmn"), HALT_CMN_BYTES);
}

// The path is given in lower case and still matches, so letter case does not count. Entry 4
// contains the path as well, but only the first match is taken out. The entries after it move up
// by one, which keeps 1..N without gaps and in their old order.
TEST_F(ConvertTest, DropmissingTakesTheFirstEntryContainingThePath) {
    MFL& l = c->st.notFound;
    DROPMISSING(*c, "c:\\out\\prog.cm");  // an empty list stays empty
    EXPECT_EQ(l.N, 0);
    l.N = 4;
    l.FL[1] = "C:\\OUT\\A.CM*";
    l.FL[2] = "C:\\OUT\\PROG.CM*";
    l.FL[3] = "C:\\OUT\\B.CM*";
    l.FL[4] = "D:\\X\\C:\\OUT\\PROG.CM*";
    DROPMISSING(*c, "c:\\out\\prog.cm");
    ASSERT_EQ(l.N, 3);
    EXPECT_EQ(l.FL[1], "C:\\OUT\\A.CM*");
    EXPECT_EQ(l.FL[2], "C:\\OUT\\B.CM*");
    EXPECT_EQ(l.FL[3], "D:\\X\\C:\\OUT\\PROG.CM*");
    // A path that no entry contains leaves the list as it is.
    DROPMISSING(*c, "C:\\OUT\\NONE.CM");
    EXPECT_EQ(l.N, 3);
}

// The ticks from the " =cn= " mark to the end go to the "Cnv" phase, for a
// conversion whose line pass succeeded; a failed line pass adds nothing.
class TickingDos : public TestDos {
public:
    using TestDos::TestDos;
    // Time moves 5 ticks at each reading, so a measured phase shows how many readings lie between
    // its start and its end.
    uint32_t ticks() override { return tickValue += 5; }
};

TEST_F(ConvertTest, TheCnvPhaseCountsEveryConversionThatPassedItsLines) {
    // The context was built on the old dos object, so it has to go before that object is replaced.
    c.reset();
    dos = std::make_unique<TickingDos>(nullFd, nullFd);
    c = std::make_unique<Ctx>(*dos);
    Fresh();
    Line(99);
    EXPECT_TRUE(CONVERT(*c));
    // One step of 5 means that the clock is read once at the mark and once at the end, with no
    // reading between them.
    EXPECT_EQ(c->st.acc[phCnv], 5);
    Fresh();
    Line(1);
    EXPECT_FALSE(CONVERT(*c));
    EXPECT_EQ(c->st.acc[phCnv], 5);
    Fresh();
    Line(43, " 005", " 001", " 001", "nln", 0x05);  // narrowing fails
    EXPECT_FALSE(CONVERT(*c));
    // A conversion that fails in narrowing has passed its lines, so its 5 ticks are added and the
    // sum goes from 5 to 10.
    EXPECT_EQ(c->st.acc[phCnv], 10);
}

// A run context can convert from the start: its table is the one
// SETCONVERTERS fills.
TEST_F(ConvertTest, AFreshContextHasTheWholeConverterTable) {
    auto fresh = std::make_unique<Ctx>(*dos);
    // Comparing all 256 codes catches an entry that a new context leaves unset, including codes
    // that no monitor command uses.
    for (int code = 0; code <= 255; ++code) EXPECT_EQ(fresh->cnv.CNVTAB[code], c->cnv.CNVTAB[code]) << code;
    EXPECT_EQ(c->cnv.CNVTAB[99], &CNVNUM);
    EXPECT_EQ(c->cnv.CNVTAB[237], &CNVSTR);
    EXPECT_EQ(c->cnv.CNVTAB[239], &CNVLEN);
    EXPECT_EQ(c->cnv.CNVTAB[70], &CNVVAR);
    EXPECT_EQ(c->cnv.CNVTAB[126], &CNVFILE);
    EXPECT_EQ(c->cnv.CNVTAB[48], &CNVSTART);
    for (int code : {1, 2, 249, 254, 255}) EXPECT_EQ(c->cnv.CNVTAB[code], &CNVSTOP) << code;
}

// A monitor program longer than the table is cut to its 225 lines.
TEST_F(ConvertTest, ALineCountPastTheTableIsCut) {
    for (int k = 1; k <= MAXCMD; ++k) Line(99);
    // The count claims 30 lines more than the 225 that were filled. Reading them would run past
    // the table, so the cut must come before the line pass; the file is then 8 + 9 * 225 = 2033
    // bytes.
    c->mnt.N = 255;
    EXPECT_TRUE(CONVERT(*c));
    EXPECT_EQ(File("PROG.cmm").size(), 8u + 9 * MAXCMD);
    EXPECT_EQ(c->st.commandsGenerated, MAXCMD);
}

// Every code with operands a converter must not trust: a recorded error or
// a file whose size is what its header says, and never a stray access.
TEST_F(ConvertTest, HostileLinesOfEveryCode) {
    for (int code = 0; code <= 255; ++code) {
        Fresh();
        // The error flag outlives a program, so it is cleared here; otherwise one failing code
        // would make the following ones look failed.
        c->job.ferr = false;
        dos->screen.clear();
        // Files of the previous code must not be taken for the output of this one.
        fs::remove(root / "OUT" / "PROG.cmm");
        fs::remove(root / "OUT" / "PROG.cmn");
        Line(code, "x", "", "");
        // Operands beyond a byte and beyond the program, with all kind bits set and the highest
        // write string number a byte can hold.
        Line(code, " 300", " 300", " 300", "mmm", 0xFFFF, 255);
        Line(code, " 000", " 000", " 000", "lll", 0, 0);
        Line(code, "-1", "$FFFF", "\"", "vvv", 0x1234, 1);
        Line(code, "", "", "", "");
        Line(code, "ABCDEFGH", "ABCDEFGHIJKLMNOP", "\"abc", "gg", 0x0F0F, 0);
        bool ok = CONVERT(*c);
        // The result and the error flag must agree, whatever the stage at which the conversion
        // failed.
        EXPECT_EQ(ok, !c->job.ferr) << code;
        for (const char* name : {"PROG.cmm", "PROG.cmn"}) {
            if (!Exists(name)) continue;
            Bytes b = File(name);
            ASSERT_GE(b.size(), 4u) << code;
            // The count bytes are read as unsigned, because a plain char may be signed and a count
            // above 127 would turn negative.
            auto u = [&](int i) { return static_cast<size_t>(static_cast<uint8_t>(b[i])); };
            // Character 7 is the last letter of the file name, m or n, and selects the header and
            // command sizes of the form.
            size_t head = name[7] == 'm' ? 8 : 4, cmd = name[7] == 'm' ? 9 : 7;
            // The size is rebuilt from the header: commands, then 61 bytes a write string, then 9
            // bytes for a file name or a name. For the three-command program with PUMP and ABC it
            // gives 8 + 27 + 0 + 18 = 53.
            EXPECT_EQ(b.size(), head + cmd * u(1) + 61 * u(2) + 9 * (u(3) + u(0))) << code << name;
        }
        bool anyError = false;
        for (int k = 1; k <= c->usr.N; ++k) anyError = anyError || Err(k) != 0;
        // A missing .cmn alone is allowed, since narrowing may refuse a command. When both files
        // are missing, there must be a visible reason, either an error number on some line or a
        // stop message.
        if (!Exists("PROG.cmm") && !Exists("PROG.cmn")) {
            EXPECT_FALSE(ok) << code;
            EXPECT_TRUE(anyError || dos->shown().find(S("Стоп"_cp)) != std::string::npos) << code;
        }
    }
}

// The file layer removes a command file whose write stops short, then the
// run ends with the fatal error.
class ShortWrite : public ConvertTest {
protected:
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
    // Limits the size of files this process may write. Going over the limit raises SIGXFSZ, which
    // by default ends the process, so it is ignored and the write comes back short or with an
    // error instead. Only the soft limit is lowered.
    void Limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = old;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    void TearDown() override {
        if (oldHandler) {
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }
        ConvertTest::TearDown();
    }
};

TEST_F(ShortWrite, ACommandFileCutShortIsRemovedAndFatal) {
    Line(99);
    Line(99);
    Line(99);
    // Three HALTs need 8 + 27 = 35 bytes, so a limit of 20 cuts the file inside the second
    // command.
    Limit(20);
    try {
        CONVERT(*c);
        // Reached only when CONVERT returns normally, so a missing exception fails the test.
        ADD_FAILURE() << "the write did not fail";
    } catch (const FatalIo& e) {
        EXPECT_EQ(e.code, dosWriteError);
        // The error names the file by its DOS path, not by its place in the test directory.
        EXPECT_EQ(e.path, "C:\\OUT\\PROG.cmm");
    }
    EXPECT_FALSE(Exists("PROG.cmm"));
}

TEST_F(ConvertTest, AFullDeviceIsFatal) {
    // Opening /dev/full succeeds and writing to it fails for lack of space, which tests a failing
    // write apart from a failing creation.
    fs::create_symlink("/dev/full", root / "OUT" / "PROG.cmm");
    Line(99);
    try {
        CONVERT(*c);
        ADD_FAILURE() << "the write did not fail";
    } catch (const FatalIo& e) {
        EXPECT_EQ(e.code, dosWriteError);
    }
}

TEST_F(ConvertTest, ACommandFileThatCannotBeCreatedIsFatal) {
    // A directory that bears the name of the command file makes its creation fail, whatever rights
    // the user has.
    fs::create_directories(root / "OUT" / "PROG.cmm");
    Line(99);
    try {
        CONVERT(*c);
        ADD_FAILURE() << "the file was created";
    } catch (const FatalIo& e) {
        EXPECT_EQ(e.path, "C:\\OUT\\PROG.cmm");
        EXPECT_EQ(e.code, dosAccessDenied);
    }
}

}  // namespace
