// Operand checks by pattern: for each pattern the ranges and kinds it
// accepts and the error a statement keeps, from hand-made monitor lines.
#include <gtest/gtest.h>

#include <ostream>

#include "compiler/convert/checkops.h"
#include "tests/common/param_names.h"
#include "tests/convert/convert_fixture.h"

namespace {

struct Case {
    const char* what;
    int code;           // command code of the line
    const char* types;  // type letters of the line
    int v1, v2, v3;     // the command's values
    int err;            // error the statement keeps, 0 for none
};

void PrintTo(const Case& k, std::ostream* os) { *os << k.what; }

// The command code picks the pattern through tpat, as the converters do.
const Case CASES[] = {
    // "p" and "pl": numbers up to 1152 and cells up to 250; SCREEN from 0.
    {"ScreenNumberZeroPasses", 47, "n", 0, 0, 0, 0},
    {"ScreenCellZeroPasses", 47, "m", 0, 0, 0, 0},
    {"TestxNumberZeroIs36", 13, "n", 0, 0, 0, 36},
    {"Number1152Passes", 13, "n", 1152, 0, 0, 0},
    {"Number1153Is36", 13, "n", 1153, 0, 0, 36},
    {"NegativeNumberIs36", 118, "n", -1, 0, 0, 36},
    {"Cell250Passes", 118, "m", 250, 0, 0, 0},
    {"Cell251Is36", 118, "m", 251, 0, 0, 36},
    {"CellZeroOfWaitIs36", 118, "m", 0, 0, 0, 36},
    {"PatternPlWithCell251Is36", 64, "ml", 251, 5, 0, 36},
    {"PatternPWithLabelIs46", 103, "l", 5, 0, 0, 46},
    {"PatternPWithGCellIs46", 103, "g", 5, 0, 0, 46},
    {"PatternPWithoutLettersIs46", 103, "", 5, 0, 0, 46},
    // "uus": operand 1 in 1..21, operand 2 in 0..55; DS is not checked.
    {"WriteFirstOperand22Is36", 119, "nn", 22, 1, 5, 36},
    {"WriteFirstOperandZeroIs36", 119, "nn", 0, 1, 5, 36},
    {"WriteSecondOperand56Is37", 119, "nn", 21, 56, 5, 37},
    {"WriteBoundsPass", 119, "nn", 21, 55, 5, 0},
    {"WriteSecondOperandZeroPasses", 119, "nn", 3, 0, 5, 0},
    {"Movs2vCell251Is36", 17, "mn", 251, 0, 5, 36},
    {"Movv2sSecondCellZeroIs37", 18, "nm", 1, 0, 5, 37},
    {"DsDefaultOperandsPass", 237, "nn", 0, 0, 5, 0},
    {"DsIsNeverRangeChecked", 237, "mm", 999, 999, 5, 0},
    // "pn"
    {"PuskonCellAndNumberPass", 116, "mn", 250, 3, 0, 0},
    {"PuskonCell251Is36", 116, "mn", 251, 3, 0, 36},
    {"PuskonOneOperandIs8", 116, "n", 5, 0, 0, 8},
    {"PuskoffLabelFirstIs46", 121, "ln", 5, 3, 0, 46},
    {"PuskoffCellSecondIs46", 121, "nm", 5, 3, 0, 46},
    // "pln": the cell range first, then a count of three operands.
    {"ModprocTwoOperandsIsEightOnly", 72, "nl", 5, 3, 0, 8},
    {"ModprocTwoOperandsWithCellIs8", 72, "ml", 5, 3, 0, 8},
    {"Chktm0Passes", 88, "nln", 5, 3, 7, 0},
    {"Chktm1Cell999Is36", 101, "mln", 999, 3, 7, 36},
    {"Chktm1GCellZeroIs36", 101, "gln", 0, 3, 7, 36},
    {"ModprocLabelFirstIs46", 72, "lln", 5, 3, 7, 46},
    {"ModprocNumberSecondIs8", 72, "nnn", 5, 3, 7, 8},
    {"ModprocLabelThirdIs46", 72, "nll", 5, 3, 7, 46},
    // "uln": LOAD and REPLN (lines 2 and 3 are a WRITE and a HALT).
    {"LoadThirdOperand4Is38", 43, "nln", 5, 2, 4, 38},
    {"LoadThirdOperandsZeroToThreePass", 43, "nln", 5, 2, 3, 0},
    {"LoadThirdOperandNegativeIs38", 43, "nln", 5, 2, -1, 38},
    {"LoadCell251Is36", 43, "mln", 251, 2, 0, 36},
    {"LoadTwoLettersIs8", 43, "nl", 5, 2, 0, 8},
    {"LoadLabelFirstIs8", 43, "lln", 5, 2, 0, 8},
    {"LoadNumberSecondIs8", 43, "nnn", 5, 2, 0, 8},
    {"LoadLabelThirdIs46", 43, "nll", 5, 2, 0, 46},
    {"ReplnOfAWriteLinePasses", 75, "nln", 5, 2, 9, 0},
    {"ReplnOfAHaltLineIs35", 75, "nln", 5, 3, 0, 35},
    {"ReplnOfLineZeroIs35", 75, "nln", 5, 0, 0, 35},
    {"ReplnOfLine300Is35", 75, "nln", 5, 300, 0, 35},
    {"ReplnWithTwoLettersIs8Then35", 75, "nl", 5, 3, 0, 8},
    // "a"
    {"IncCellPasses", 69, "m", 250, 0, 0, 0},
    {"IncCellZeroIs36", 69, "m", 0, 0, 0, 36},
    {"DecDataLine226Is36", 82, "v", 226, 0, 0, 36},
    {"DecDataLine225Passes", 82, "v", 225, 0, 0, 0},
    {"ReadnumNumberIs8", 102, "n", 5, 0, 0, 8},
    {"ValLabelIs8", 25, "l", 5, 0, 0, 8},
    {"StrTwoLettersIs8", 26, "mm", 5, 5, 0, 8},
    // "ppl": the cells first, then the mixture of a number and a cell.
    {"ChkpskNumberAndCellIs49", 60, "nml", 5, 5, 3, 49},
    {"ChkcntCellAndNumberIs49", 63, "mnl", 5, 5, 3, 49},
    {"ChkpskCellsZeroAre36", 60, "mml", 0, 0, 3, 36},
    {"ChkpskSecondCell251Is37", 60, "mml", 1, 251, 3, 37},
    {"ChkpskTwoNumbersPass", 60, "nnl", 5, 5, 3, 0},
    {"ChkpskTwoLettersIs8", 60, "mm", 5, 5, 0, 8},
    {"ChkpskNoNumberOrCellIs46", 60, "ggl", 5, 5, 3, 46},
    {"ChkpskNumberThirdIs8", 60, "mmn", 5, 5, 3, 8},
    // "ppn"
    {"SetdatCells999Are36", 62, "mmn", 999, 999, 5, 36},
    {"SetdatSecondCell251Is37", 62, "mmn", 1, 251, 5, 37},
    {"SetmenuNumberAndCellIs49", 80, "nmn", 5, 5, 5, 49},
    {"SetdatLabelsAre46", 62, "lln", 5, 5, 5, 46},
    {"SetdatLabelThirdIs46", 62, "nnl", 5, 5, 5, 46},
    {"SetmenuNumbersPass", 80, "nnn", 5, 5, 5, 0},
    // "pnn"
    {"GetpkCellFirstPasses", 38, "mnn", 5, 5, 5, 0},
    {"GetpkCell251Is36", 38, "mnn", 251, 5, 5, 36},
    {"GetpkNumberFirstIs46", 38, "nnn", 5, 5, 5, 46},
    {"GetpkGCellFirstIs46", 38, "gnn", 5, 5, 5, 46},
    {"GetpkTwoLettersIs8", 38, "mn", 5, 5, 0, 8},
    {"GetpkLabelSecondIs46", 38, "mln", 5, 5, 5, 46},
    // "au" and "uu"
    {"MovCellFromNumberPasses", 89, "mn", 5, 7, 0, 0},
    {"MovIntoNumberIs8", 89, "nn", 5, 7, 0, 8},
    {"AddIntoLabelIs8", 97, "ln", 5, 7, 0, 8},
    {"SubDataLineZeroIs36", 52, "vn", 0, 7, 0, 36},
    {"MulSecondGCell251Is37", 93, "mg", 5, 251, 0, 37},
    {"CmpNumbersPass", 77, "nn", 5, 7, 0, 0},
    {"CmpLabelFirstIs8", 77, "ln", 5, 7, 0, 8},
    {"CntonSecondCellZeroIs37", 83, "nm", 5, 0, 0, 37},
    // Patterns without checks, trailing blanks included.
    {"DfromIsNotChecked", 49, "ll", 0, 999, 0, 0},
    {"SetparIsNotChecked", 40, "ll", 0, 999, 0, 0},
    {"GetparIsNotChecked", 41, "gg", 0, 0, 0, 0},
    {"DtoIsNotChecked", 50, "ll", -5, 0, 0, 0},
    {"PutIsNotChecked", 91, "mmm", 999, 999, 999, 0},
    {"LoopIsNotChecked", 86, "ll", 0, 0, 0, 0},
    {"MkprocIsNotChecked", 71, "ll", 0, 0, 0, 0},
    {"HaltIsNotChecked", 99, "lll", 0, 0, 0, 0},
};

class CheckOps : public ConvertTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CheckOps, KeepsTheFirstErrorOfThePattern) {
    const Case& k = GetParam();
    Line(1);
    Line(119, "001", "000", "\"T\"", "nn", 0, 1);  // line 2: a WRITE
    Line(99);                                      // line 3: a HALT
    int i = Line(k.code, "", "", "", k.types);
    c->cnv.pgmn.T.NCOM = static_cast<uint8_t>(i);
    COMN& m = c->cnv.pgmn.PGMS[i];
    m = COMN{static_cast<char>(k.code), static_cast<int16_t>(k.v1), static_cast<int16_t>(k.v2),
             static_cast<int16_t>(k.v3), 0};
    c->job.ferr = false;
    CHECKOPS(*c, c->tpat[k.code]);
    EXPECT_EQ(Err(i), k.err);
    EXPECT_EQ(c->job.ferr, k.err != 0);
    // Nothing of the command changes.
    EXPECT_EQ(m.OP1, k.v1);
    EXPECT_EQ(m.OP2, k.v2);
    EXPECT_EQ(m.OP3, k.v3);
}

INSTANTIATE_TEST_SUITE_P(Patterns, CheckOps, ::testing::ValuesIn(CASES), ByWhat());

// The whole pattern is compared: "uu " with its blank is not "uu", and a
// pattern that no row names checks nothing.
TEST_F(ConvertTest, PatternsAreComparedWhole) {
    int i = Line(77, "", "", "", "ll");
    c->cnv.pgmn.T.NCOM = static_cast<uint8_t>(i);
    c->cnv.pgmn.PGMS[i] = COMN{77, 0, 0, 0, 0};
    CHECKOPS(*c, "uu ");
    CHECKOPS(*c, "u");
    CHECKOPS(*c, "");
    EXPECT_EQ(Err(i), 0);
    CHECKOPS(*c, "uu");
    EXPECT_EQ(Err(i), 8);
}

TEST_F(ConvertTest, PatternsOfTheCommandTable) {
    EXPECT_EQ(c->tpat[49], "uu ");
    EXPECT_EQ(c->tpat[48], "uf ");
    EXPECT_EQ(c->tpat[237], "uus");
    EXPECT_EQ(c->tpat[68], "p");
    EXPECT_EQ(c->tpat[2], "");
}

}  // namespace
