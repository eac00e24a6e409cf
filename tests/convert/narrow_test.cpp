// Narrowing: 9-byte commands in, 7-byte commands and the refusal messages
// out, row by row of the narrowing table.
#include <gtest/gtest.h>

#include <ostream>

#include "compiler/convert/narrow.h"
#include "compiler/lang/narrowing.h"
#include "tests/common/param_names.h"
#include "tests/convert/convert_fixture.h"

namespace {

// Puts 9-byte commands straight into pgmn, runs NARROW and reads the 7-byte program in pgm, the
// error flag and the screen. No converter runs first, so a test must set the counts in T itself,
// and they bound what NARROW handles. The parameter table checks one command per row; a second
// test checks several refusals in one program and the copying of the text tables. The last test
// asks NARROWS_TO about pairs of codes without a run context.
struct Case {
    const char* what;
    int code, op1, op2, op3, op4;  // the 9-byte command
    int c7, n1, n2, n3;            // the 7-byte command
    // A refused command becomes 99 with its first three operands unchanged, prints a message and
    // sets ferr.
    bool refused;
};

void PrintTo(const Case& k, std::ostream* os) { *os << k.what; }

// Each hex digit of op4 is the kind of one operand. A cell often adds 100 to the code, as 43 to
// 143. Where the code stays, the kinds move into OP3, one to a byte: 0x22 becomes 0x0202, and
// 0x123 becomes 0x0203, losing its third digit. To make room, WRITE packs 3 + 10 x 256 = 2563 into
// OP1, and PUT packs 3 x 256 + 2 = 770 into OP2. Packed operands must fit a byte: 255 and 255 give
// 0xFFFF, which is -1, and 256 is refused.
const Case CASES[] = {
    {"LoadNumber", 43, 5, 2, 1, 0x00, 43, 5, 2, 1, false},
    {"LoadDataLine", 43, 5, 2, 1, 0x01, 37, 5, 2, 1, false},
    {"LoadCellIs143", 43, 5, 2, 1, 0x02, 143, 5, 2, 1, false},
    {"LoadGCell", 43, 5, 2, 1, 0x03, 137, 5, 2, 1, false},
    {"LoadKind5IsRefused", 43, 5, 2, 1, 0x05, 99, 5, 2, 1, true},
    {"ReplnNumber", 75, 5, 2, 1, 0x00, 75, 5, 2, 1, false},
    {"ReplnDataLine", 75, 5, 2, 1, 0x01, 36, 5, 2, 1, false},
    {"ReplnCell", 75, 5, 2, 1, 0x02, 175, 5, 2, 1, false},
    {"ReplnGCell", 75, 5, 2, 1, 0x03, 136, 5, 2, 1, false},
    {"ReplnKind4IsRefused", 75, 5, 2, 1, 0x04, 99, 5, 2, 1, true},
    {"ScreenNumberUnchanged", 47, 5, 0, 0x0300, 0x00, 47, 5, 0, 0x0300, false},
    {"ScreenCellIs147WithOp3Low2", 47, 5, 0, 0x0300, 0x02, 147, 5, 0, 0x0302, false},
    {"WaitGCellIsRefused", 118, 5, 0, 0, 0x03, 99, 5, 0, 0, true},
    {"DefectKinds12IsRefused", 84, 5, 7, 0, 0x12, 99, 5, 7, 0, true},
    {"Chktm1Cell", 101, 5, 7, 9, 0x02, 201, 5, 7, 2, false},
    {"GetpkNumber", 38, 5, 6, 7, 0x00, 38, 5, 6, 7, false},
    {"GetpkKind1Unchanged", 38, 5, 6, 7, 0x01, 38, 5, 6, 7, false},
    {"GetpkCellIs138", 38, 5, 6, 7, 0x02, 138, 5, 6, 7, false},
    {"GetpkGCellIsRefused", 38, 5, 6, 7, 0x03, 99, 5, 6, 7, true},
    {"ChkpskNumbers", 60, 5, 6, 7, 0x00, 60, 5, 6, 7, false},
    {"ChkpskCellsIs160", 60, 5, 6, 7, 0x22, 160, 5, 6, 7, false},
    {"ChkpskOneCellIsRefused", 60, 5, 6, 7, 0x02, 99, 5, 6, 7, true},
    {"SetdatCellsIs162", 62, 5, 6, 7, 0x22, 162, 5, 6, 7, false},
    {"SetmenuNumbersUnchanged", 80, 5, 6, 7, 0x00, 80, 5, 6, 7, false},
    {"SetmenuCellsAreRefused", 80, 5, 6, 7, 0x22, 99, 5, 6, 7, true},
    {"SetmenuOneCellIsRefused", 80, 5, 6, 7, 0x20, 99, 5, 6, 7, true},
    {"TestxOp3IsOp4", 13, 5, 0, 0, 0x0102, 13, 5, 0, 0x0102, false},
    {"StartOp3IsOp4", 48, 5, 1, 0, 0x0000, 48, 5, 1, 0, false},
    {"WriteOfTwoCells", 119, 3, 10, 5, 0x22, 119, 2563, 5, 0x0202, false},
    {"Movs2vOfANumberAndACell", 17, 7, 200, 4, 0x20, 17, 7 + 200 * 256, 4, 0x0200, false},
    {"MovKindsIntoOp3", 89, 5, 6, 0, 0x123, 89, 5, 6, 0x0203, false},
    {"DivKindsOfDataLines", 123, 5, 6, 0, 0x11, 123, 5, 6, 0x0101, false},
    {"PutPacksTwoOperands", 91, 1, 2, 3, 0x02, 91, 1, 3 * 256 + 2, 0x0002, false},
    {"PutByteBounds", 91, 1, 255, 255, 0x00, 91, 1, -1, 0, false},
    {"PutSecond300IsRefused", 91, 1, 300, 2, 0x02, 99, 1, 300, 2, true},
    {"PutThird256IsRefused", 91, 1, 2, 256, 0x02, 99, 1, 2, 256, true},
    {"CmpstrNegativeIsRefused", 27, 1, -1, 2, 0x00, 99, 1, -1, 2, true},
    {"HaltAsIs", 99, 0, 0, 0, 0x00, 99, 0, 0, 0, false},
    {"DataAsIs", 114, 7, 0, 0, 0x0FFF, 114, 7, 0, 0, false},
    {"JumpAsIs", 108, 12, 1, 2, 0x00, 108, 12, 1, 2, false},
};

class Narrow : public ConvertTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Narrow, GivesTheSevenByteCommand) {
    const Case& k = GetParam();
    PGMN& w = c->cnv.pgmn;
    w.T = ASQ{0, 2, 0, 0};
    // A HALT comes first so that the command under test is number 2, which the message must name.
    w.PGMS[1] = COMN{99, 0, 0, 0, 0};
    w.PGMS[2] = COMN{static_cast<char>(k.code), static_cast<int16_t>(k.op1), static_cast<int16_t>(k.op2),
                     static_cast<int16_t>(k.op3), static_cast<uint16_t>(k.op4)};
    c->job.ferr = false;
    NARROW(*c);
    const COM& n = c->cnv.pgm.PGMS[2];
    // The cast is needed for codes above 127: where char is signed, 143 would read as -113.
    EXPECT_EQ(static_cast<uint8_t>(n.C), k.c7);
    // The table gives packed words as plain sums, so they are cut to 16 bits here: 7 + 200 x 256 =
    // 51207 is stored as -14329.
    EXPECT_EQ(n.OP1, static_cast<int16_t>(k.n1));
    EXPECT_EQ(n.OP2, static_cast<int16_t>(k.n2));
    EXPECT_EQ(n.OP3, static_cast<int16_t>(k.n3));
    EXPECT_EQ(c->job.ferr, k.refused);
    // LOAD has its own wording, chosen by the code before narrowing, since a refused command
    // already reads 99.
    std::string message = std::string(k.code == 43 ? "ERROR in LOAD " : "ERROR in CMND ") + "2\n";
    EXPECT_EQ(dos->shown(), k.refused ? message : "");
    EXPECT_EQ(static_cast<uint8_t>(c->cnv.pgm.PGMS[1].C), 99);
}

INSTANTIATE_TEST_SUITE_P(Rows, Narrow, ::testing::ValuesIn(CASES), ByWhat());

TEST_F(ConvertTest, NarrowReportsEveryRefusedCommandAndCopiesTheTables) {
    PGMN& w = c->cnv.pgmn;
    w.T = ASQ{1, 3, 2, 1};
    // Commands 1 and 3 are refused with a good one between them, so NARROW must go on after the
    // first refusal to report both.
    w.PGMS[1] = COMN{43, 1, 2, 3, 0x05};
    w.PGMS[2] = COMN{99, 0, 0, 0, 0};
    w.PGMS[3] = COMN{60, 1, 2, 3, 0x02};
    // Strings beyond the count are filled as well, with a different letter next to each, so a copy
    // that runs too far or shifts by one shows up.
    for (int k = 1; k <= MAXWRITE; ++k) w.WSTR[k] = std::string(56, static_cast<char>('A' + k % 26));
    w.STRFILE[1] = "PUMP    ";
    w.STRFILE[2] = "NOTUSED ";
    w.STRVAR[1] = "NAME    ";
    w.STRVAR[2] = "NOTUSED ";
    NARROW(*c);
    EXPECT_EQ(dos->shown(), "ERROR in LOAD 1\nERROR in CMND 3\n");
    EXPECT_TRUE(c->job.ferr);
    const PGM& n = c->cnv.pgm;
    EXPECT_EQ(n.T.NCOM, 3);
    EXPECT_EQ(n.T.NWSTR, 2);
    // Write strings 1..NWSTR + 3; file names and names in use.
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(n.WSTR[k], w.WSTR[k]) << k;
    EXPECT_TRUE(n.WSTR[6].empty());
    EXPECT_EQ(n.STRFILE[1], "PUMP    ");
    // The count of file names is 1, so entry 2 is left out although the wide program has text
    // there.
    EXPECT_TRUE(n.STRFILE[2].empty());
    EXPECT_EQ(n.STRVAR[1], "NAME    ");
    EXPECT_TRUE(n.STRVAR[2].empty());
}

TEST(NarrowsTo, NamesTheCodesNarrowingMakes) {
    EXPECT_TRUE(NARROWS_TO(43, 143));
    // One code can narrow to several: 43 gives 143 for a cell and 37 for a data line.
    EXPECT_TRUE(NARROWS_TO(43, 37));
    EXPECT_TRUE(NARROWS_TO(60, 160));
    EXPECT_TRUE(NARROWS_TO(68, 168));
    EXPECT_TRUE(NARROWS_TO(38, 138));
    EXPECT_FALSE(NARROWS_TO(38, 238));
    EXPECT_TRUE(NARROWS_TO(99, 99));
    // SETMENU refuses cells, so adding 100 does not give a valid code here.
    EXPECT_FALSE(NARROWS_TO(80, 180));
}

}  // namespace
