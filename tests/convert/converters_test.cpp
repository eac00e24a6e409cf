// The converters: monitor lines written by hand in, command fields, table
// entries and error numbers out.
#include <gtest/gtest.h>

#include <ostream>

#include "common/cp866.h"
#include "common/number.h"
#include "compiler/convert/converters.h"
#include "tests/common/param_names.h"
#include "tests/convert/convert_fixture.h"

namespace {

// Checks number reading and the converters one monitor line at a time. A test appends its lines
// and the write strings they need, then LinePass prepares the image and sends each line to the
// table entry of its code. After that the test reads the command fields, the error number of the
// statement with the same index, and the name tables in pgmn. The lines must be in place before
// the pass, since one line may name another by its number. Of the two tables of number texts, one
// goes straight to to_number and the other through a whole PUT line.
struct NumberCase {
    const char* what;
    const char* text;
    bool ok;
    int value;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of NumberCase;
// without it a failure shows the raw bytes of the struct.
void PrintTo(const NumberCase& k, std::ostream* os) { *os << k.what; }

// A value is the low 16 bits read as signed: 70000 - 65536 = 4464, and $FFFF and 4294967295 both
// end in FFFF, which is -1. The number itself may fill 32 bits, so 4294967296 is refused rather
// than cut. Leading blanks pass, a trailing blank does not, and a refused text gives 0.
const NumberCase NUMBERS[] = {
    {"Decimal", "12", true, 12},
    {"LeadingBlanksAndZeros", "  007", true, 7},
    {"Signs", "-5", true, -5},
    {"PlusSign", "+5", true, 5},
    {"LowSixteenBits", "70000", true, 4464},
    {"Hex", "$1F", true, 31},
    {"HexLowerCase", "$ff", true, 255},
    {"SignedHex", "-$10", true, -16},
    {"HexWordIsNegative", "$FFFF", true, -1},
    {"Largest32Bits", "4294967295", true, -1},
    {"Beyond32Bits", "4294967296", false, 0},
    {"Empty", "", false, 0},
    {"BlanksOnly", "   ", false, 0},
    {"SignOnly", "-", false, 0},
    {"DollarOnly", "$", false, 0},
    {"Letter", "x", false, 0},
    {"TrailingLetter", "12A", false, 0},
    {"TrailingBlank", "12 ", false, 0},
    {"BadHexDigit", "$1G", false, 0},
    {"Dot", ".", false, 0},
};

class Number : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Number, ConvertsTheWholeText) {
    const NumberCase& k = GetParam();
    // Starts at a value no case expects, so a refusal that left v untouched instead of storing 0
    // would fail.
    int16_t v = 99;
    EXPECT_EQ(to_number(k.text, v), k.ok);
    EXPECT_EQ(v, k.value);
}

INSTANTIATE_TEST_SUITE_P(Texts, Number, ::testing::ValuesIn(NUMBERS), ByWhat());

// Operand texts of three digits, alone or after a blank, are read in place;
// texts that look like them must give what to_number gives.
const NumberCase SHORT_TEXTS[] = {
    {"ThreeDigits", "148", true, 148},
    {"BlankAndThreeDigits", " 148", true, 148},
    {"Zeros", "000", true, 0},
    {"Largest", "999", true, 999},
    {"BlankAndTwoDigits", " 12", true, 12},
    {"TwoBlanksAndTwoDigits", "  12", true, 12},
    {"NegativeTwoDigits", "-05", true, -5},
    {"ColonAmongDigits", " 1:3", false, 0},  // ':' follows '9'
    {"SlashAmongDigits", "1/3", false, 0},   // '/' comes before '0'
    {"QuestionMarkLast", "12?", false, 0},
    {"LetterFirst", "x123", false, 0},
    {"TrailingBlank", "123 ", false, 0},
};

// The parameter interface is mixed in because ConvertTest already derives from the GoogleTest
// base; TestWithParam would bring in a second one.
class ShortNumber : public ConvertTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ShortNumber, CnvnumReadsItAsToNumberDoes) {
    const NumberCase& k = GetParam();
    // The text under test is the second operand and the others are plain zeros, so an error 21 can
    // only come from it.
    int a = Line(0x5b, "000", k.text, "000", "nnn");  // PUT: no operand checks of its own
    LinePass();
    EXPECT_EQ(Cmd(a).OP2, k.value);
    EXPECT_EQ(Err(a), k.ok ? 0 : 21);
}

INSTANTIATE_TEST_SUITE_P(Texts, ShortNumber, ::testing::ValuesIn(SHORT_TEXTS), ByWhat());

TEST_F(ConvertTest, CnvnumTakesEveryNonEmptyText) {
    int a = Line(91, "12", "x", "", "nnn");
    int b = Line(91, "70000", "$1F", "", "nnn", 0x02);
    // An empty operand is passed over without error and leaves 0, although to_number refuses an
    // empty text. The name c is not free for a line here: it is the fixture's run context.
    int d = Line(99, "", "", "", "");
    LinePass();
    EXPECT_EQ(Cmd(a).OP1, 12);
    EXPECT_EQ(Cmd(a).OP2, 0);
    EXPECT_EQ(Err(a), 21);
    EXPECT_EQ(Cmd(b).OP1, 4464);
    EXPECT_EQ(Cmd(b).OP2, 31);
    EXPECT_EQ(Cmd(b).OP3, 0);
    EXPECT_EQ(Cmd(b).OP4, 0x02);
    EXPECT_EQ(Err(b), 0);
    EXPECT_EQ(Err(d), 0);
    EXPECT_EQ(Cmd(d).C, 99);
}

// A cnvnum line is checked with the pattern of its code.
TEST_F(ConvertTest, CnvnumRunsTheChecksOfItsCode) {
    // The two lines differ in nothing but the code, so 36 on one and 0 on the other must come from
    // the pattern chosen by the code.
    int a = Line(13, " 000", "000", "000", "n");
    int b = Line(47, " 000", "000", "000", "n");
    LinePass();
    EXPECT_EQ(Err(a), 36);
    EXPECT_EQ(Err(b), 0);
}

// MKPROC and REPLN name a line of the program; outside 1..L is error 18.
TEST_F(ConvertTest, MkprocAndReplnOutsideTheProgramAre18) {
    int w = Line(119, "001", "000", "\"A\"", "nn", 0, Text56("A"));
    int m0 = Line(71, " 005", " 000", "", "n");
    int m1 = Line(71, " 005", " 005", "", "n");
    int m2 = Line(71, " 005", " 001", "", "n");
    int r = Line(75, " 005", " 300", " 000", "nln");
    LinePass();
    EXPECT_EQ(Err(w), 0);
    EXPECT_EQ(Err(m0), 18);
    EXPECT_EQ(Err(m1), 0);  // L is 5
    EXPECT_EQ(Err(m2), 0);
    EXPECT_EQ(Err(r), 35);  // the check of REPLN comes first
}

TEST_F(ConvertTest, CnvstrTakesTheOwnOrAnotherLinesWriteString) {
    Text56("first");
    uint8_t second = Text56("second");
    int own = Line(119, " 003", " 010", "\"second\"", "mm", 0x22, second);
    int none = Line(119, " 003", " 010", "\"lost\"", "mm", 0x22, 0);
    int other = Line(18, " 001", " 000", " 001", "nn", 0);
    int zero = Line(17, " 001", " 000", " 000", "nn", 0);
    int past = Line(17, " 001", " 000", " 300", "nn", 0);
    int plain = Line(17, " 001", " 000", " 004", "nn", 0);  // line 4 has no text
    int bad = Line(119, "x", "", "y", "nn", 0);
    int ds = Line(237, "000", "000", "\"DATA\"", "nn", 0, Text56("DATA"));
    LinePass();
    EXPECT_EQ(Cmd(own).OP1, 3);
    EXPECT_EQ(Cmd(own).OP2, 10);
    EXPECT_EQ(Cmd(own).OP3, second);
    EXPECT_EQ(Cmd(own).OP4, 0x22);
    EXPECT_EQ(Err(own), 0);
    EXPECT_EQ(Err(none), 9);
    EXPECT_EQ(Cmd(other).OP3, second);
    EXPECT_EQ(Err(other), 0);
    EXPECT_EQ(Err(zero), 18);
    EXPECT_EQ(Cmd(zero).OP3, 0);
    EXPECT_EQ(Err(past), 18);
    EXPECT_EQ(Cmd(past).OP3, 0);
    EXPECT_EQ(Err(plain), 9);
    EXPECT_EQ(Err(bad), 21);
    EXPECT_EQ(Cmd(ds).OP3, 3);
    EXPECT_EQ(Err(ds), 0);
}

TEST_F(ConvertTest, CnvlenBecomesAMovOfATextLength) {
    int w = Line(119, " 001", " 000", "\"Hello\"", "nn", 0, Text56("Hello"));
    int z = Line(119, " 001", " 000", std::string("\"ab\0cd\"", 7), "nn", 0, Text56("ab"));
    // Operand 2 names a line and operand 3 picks which of its operands to measure. The operand
    // "Hello" is 7 characters with its quotes, which do not count, so the length is 5. A pick of 4
    // measures this line's own second operand.
    int n1 = Line(239, " 007", " 001", " 003", "mln", 0x02);  // "Hello": 5
    int n2 = Line(239, " 007", " 002", " 003", "mln", 0x02);  // cut at the code 0: 2
    int n3 = Line(239, " 007", " 001", " 001", "mln", 0x02);  // " 001": 4
    int n4 = Line(239, " 007", " 001", " 004", "mln", 0x02);  // its own " 001": 4
    int n5 = Line(239, " 007", " 300", " 003", "mln", 0x02);  // no line 300: 18
    int n6 = Line(239, " 007", " 000", " 003", "mln", 0x02);  // no line 0: 18
    LinePass();
    EXPECT_EQ(Err(w), 0);
    EXPECT_EQ(Err(z), 0);
    for (int k : {n1, n2, n3, n4, n5, n6}) {
        EXPECT_EQ(Cmd(k).C, 89) << k;
        // The monitor line is rewritten along with the command, its second operand becoming the
        // length as text. This happens on the lines with error 18 too.
        EXPECT_EQ(c->mnt.TR[k].CMD, 89) << k;
        EXPECT_EQ(Cmd(k).OP1, 7) << k;
        EXPECT_EQ(Cmd(k).OP3, k == n3 ? 1 : k == n4 ? 4 : 3) << k;
        EXPECT_EQ(Cmd(k).OP4, 0x02) << k;
    }
    EXPECT_EQ(Cmd(n1).OP2, 5);
    EXPECT_EQ(c->mnt.TR[n1].OP2, "5");
    EXPECT_EQ(Cmd(n2).OP2, 2);
    EXPECT_EQ(Cmd(n3).OP2, 4);
    EXPECT_EQ(Cmd(n4).OP2, 4);
    EXPECT_EQ(Cmd(n5).OP2, 4);
    EXPECT_EQ(Err(n5), 18);
    EXPECT_EQ(c->mnt.TR[n5].OP2, "4");
    EXPECT_EQ(Err(n6), 18);
    EXPECT_EQ(Err(n1), 0);
}

TEST_F(ConvertTest, CnvlenOfALoneQuoteAndOfBadTextsRecordsNothing) {
    // A lone quote is one character, so taking two quotes off its size would give -1; the length
    // must be 0.
    Line(119, " 001", " 000", "\"", "nn", 0, Text56(""));
    int n = Line(239, "x", " 001", " 003", "mln");
    LinePass();
    EXPECT_EQ(Cmd(n).OP2, 0);
    EXPECT_EQ(Err(n), 0);
}

// SETPROC numbers go 1, 2, 3 ...; an earlier one may come again.
TEST_F(ConvertTest, CnvvarStoresNamesInTheOrderOfTheirNumbers) {
    Line(70, " 001", "FIRST   second  ", "");
    Line(70, " 002", "SECOND  x       ", "");
    Line(70, " 001", "THIRD   y       ", "", "", 0x01);
    LinePass();
    const PGMN& p = c->cnv.pgmn;
    // The third line reuses number 1, which overwrites entry 1 and still moves the next free
    // number from 3 to 4. Entry 3 is therefore counted but stays blank.
    EXPECT_EQ(p.T.NSVAR, 4);  // next free; the count is 3
    EXPECT_EQ(p.STRVAR[1], "THIRD   ");
    EXPECT_EQ(p.STRVAR[2], "SECOND  ");
    EXPECT_EQ(p.STRVAR[3], "        ");
    EXPECT_EQ(Cmd(3).OP1, 0);
    EXPECT_EQ(Cmd(3).OP2, 0);
    EXPECT_EQ(Cmd(3).OP4, 0x01);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Err(k), 0);
}

TEST_F(ConvertTest, CnvvarRefusesNumbersOutOfOrderOrOutOfRange) {
    // The next number due is 1, so 3 comes too early and is 41, while 17 and 0 lie outside 1..16
    // and are 25.
    int a = Line(70, " 003", "A       B       ", "");
    int b = Line(70, "  17", "A       B       ", "");
    int d = Line(70, " 000", "A       B       ", "");
    int e = Line(70, "x", "A       B       ", "");
    int f = Line(70, " 257", "ONE     B       ", "");  // 257 is taken as 1
    LinePass();
    EXPECT_EQ(Err(a), 41);
    EXPECT_EQ(Err(b), 25);
    EXPECT_EQ(Err(d), 25);
    EXPECT_EQ(Err(e), 21);
    EXPECT_EQ(Err(f), 0);
    EXPECT_EQ(c->cnv.pgmn.STRVAR[1], "ONE     ");
    // Refused lines do not advance the number: only the last of the five was taken, so it moved
    // from 1 to 2.
    EXPECT_EQ(c->cnv.pgmn.T.NSVAR, 2);
}

TEST_F(ConvertTest, CnvvarTakesSixteenNames) {
    // Number 1 repeated uses up the table as new numbers would: after 16 lines the next free
    // number is 17, and the 17th line is refused.
    for (int k = 1; k <= 17; ++k) Line(70, " 001", "NAME    B       ", "");
    LinePass();
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(Err(k), 0) << k;
    EXPECT_EQ(Err(17), 23);
    EXPECT_EQ(c->cnv.pgmn.T.NSVAR, 17);
}

TEST_F(ConvertTest, FileCommandsShareTheEntriesOfEqualNames) {
    int a = Line(113, "PUMP", "", "");
    int b = Line(113, "PUMP", "", "");
    int s = Line(48, " 005", "PUMP", "");
    int t = Line(48, " 005", "VALVE", "");
    int u = Line(58, "VALVE", "", "");
    int l1 = Line(48, " 005", "LONGNAME1", "");
    int l2 = Line(48, " 005", "LONGNAME1", "");
    int g = Line(111, "LONGNAME", "", "");
    LinePass();
    const PGMN& p = c->cnv.pgmn;
    EXPECT_EQ(Cmd(a).OP1, 1);
    EXPECT_EQ(Cmd(b).OP1, 1);
    EXPECT_EQ(Cmd(s).OP1, 5);
    EXPECT_EQ(Cmd(s).OP2, 1);
    EXPECT_EQ(Cmd(t).OP2, 2);
    EXPECT_EQ(Cmd(u).OP1, 2);
    // A name of more than 8 characters equals no entry: a new one each time.
    EXPECT_EQ(Cmd(l1).OP2, 3);
    EXPECT_EQ(Cmd(l2).OP2, 4);
    // LONGNAME1 was stored cut to 8 characters in entries 3 and 4, so LONGNAME now equals both and
    // the first match, 3, is taken.
    EXPECT_EQ(Cmd(g).OP1, 3);
    EXPECT_EQ(p.T.NSTRF, 5);
    EXPECT_EQ(p.STRFILE[1], "PUMP    ");
    EXPECT_EQ(p.STRFILE[2], "VALVE   ");
    EXPECT_EQ(p.STRFILE[3], "LONGNAME");
    EXPECT_EQ(p.STRFILE[4], "LONGNAME");
    EXPECT_EQ(c->mnt.TR[a].OP1, "PUMP    ");
    EXPECT_FALSE(c->job.ferr);
}

TEST_F(ConvertTest, TheThirtyFirstFileNameIs24AndSoIsEveryFileCommandAfterIt) {
    for (int k = 1; k <= 31; ++k) Line(113, "F" + std::to_string(k), "", "");
    // F1 already has entry 1, but once the table has overflowed the name is not looked up any
    // more: the line gets 24 and operand 0.
    int again = Line(113, "F1", "", "");
    int start = Line(48, "x", "F1", "");
    LinePass();
    for (int k = 1; k <= 30; ++k) EXPECT_EQ(Err(k), 0) << k;
    EXPECT_EQ(Err(31), 24);
    EXPECT_EQ(Err(again), 24);
    // The unreadable first operand decides the number shown: 21, not 24.
    EXPECT_EQ(Err(start), 21);
    EXPECT_EQ(Cmd(again).OP1, 0);
    EXPECT_EQ(c->cnv.pgmn.T.NSTRF, 31);
}

TEST_F(ConvertTest, CnvstopReportsOnALineOfItsOwn) {
    int a = Line(1);
    // The operands and kind are filled in to show that nothing but the code reaches the command.
    int b = Line(2, "x", "y", "z", "nn", 5);
    LinePass();
    EXPECT_EQ(dos->shown(), S("Стоп конвертирования MNT программы.\nСтоп конвертирования MNT программы.\n"_cp));
    EXPECT_TRUE(c->job.ferr);
    EXPECT_EQ(Cmd(a).C, 1);
    EXPECT_EQ(Cmd(b).C, 2);
    EXPECT_EQ(Cmd(b).OP1, 0);
    EXPECT_EQ(Cmd(b).OP4, 0);
}

}  // namespace
