// Statements in, one monitor line out: the handlers' command codes and
// constant operands, the operand analysis with its type letters, kind codes
// and errors, line targets by label and relative to the line. Every row is
// compiled twice, once with the halving search of a sorted base and once
// with the scan, and must give the same line both times.
#include <ostream>
#include <string>
#include <vector>

#include "tests/common/param_names.h"
#include "tests/monitor/monitor_fixture.h"

namespace {

// Checks the generation step on its own: a row's statements go straight into the context's
// statement table, GENMNT turns them into monitor lines, and one of those lines is rendered to
// text and compared with the row's expected text. The return value and the ERR code of every
// statement are checked with it. All passes work through the fixture's context c, so the order
// counts: new context, world, search setting, statements, generation, and only then the
// comparisons. The test body has no logic for single rows, so a new behaviour is covered by adding
// a row.
struct Case {
    // PrintTo writes this for a failing row. Keep it unique and made of letters and digits,
    // because gtest rejects parameterized test names that repeat or hold blanks or punctuation.
    const char* what;  // the row's name: what it proves
    // World bits, tested one by one in make_world, so INSTANCE | BASE sets up both. The same kind
    // of operand can depend on it: with NOBASE a parameter such as &PUMP_RATE gives 001 and no
    // error, while with BASE the absent &MISSING gives 000 and ERR 13.
    int world;
    // Statements in the reader's form, so nothing here passes through the parser: a label has no
    // colon and each operand is a string of its own. Operands left out are empty strings. The
    // command must be one FINDCMD knows, since add() takes PTCMD from it.
    std::vector<St> prog;
    int at;                // the line shown
    // Both sides are built by the same formatter, so blanks inside an operand count: 7 is expected
    // as " 007", 1234 as "1234". In op4 the first operand's kind code is the lowest hex digit, the
    // second's the next: MOV G[5],M[250] gives 23, with 3 for G and 2 for M. A label in second
    // place adds 1 there, so PUT M[1],LBL,G[2] gives 312. Named values appear as signed 16-bit
    // numbers: 40000 - 65536 = -25536.
    std::string want;      // show() of that line
    // One entry for each statement, including those that make no line, so its length differs from
    // the number of lines when a program has an EQU or VAR. {0, 18} means that the first statement
    // is accepted and the second gets ERR 18. A list that is not empty must cover the whole
    // program, because the vectors are compared with their lengths.
    std::vector<int> err;  // ERR of each statement; empty: none anywhere
};

// A std::string and not a literal, so that Q + "HI" + Q concatenates; two plain literals cannot be
// added. The quotes belong to the operand and are expected again in OP3, together with nw=1. A
// WRITE that names another line shows that line's number there and nw=0. This and the three
// strings below must stay above kCases, whose rows copy them during initialization in order of
// definition.
const std::string Q = "\"";  // a double quote
// No cell letter stands before the brackets, so the operand is not taken for a cell: the row
// expects an empty OP2, no type letter for it and ERR 44, the code for a second operand of no
// kind.
const std::string BRACKETS58(58, '[');
// Ends like a cell that was never opened. The row expects ERR 12 as for the short "X]", with OP2
// set to " 000" and no type letter, unlike the opening brackets, which leave OP2 empty.
const std::string CLOSERS58(58, ']');
// Also 58 characters long: 2 for "M[", 55 brackets and 1 for the closing one. It is a well-formed
// cell whose index is neither a number nor a known name, so the row expects ERR 14, while the type
// letter m and kind code 2 are still set for the second operand, giving "mm" and op4=22.
const std::string CELL58 = "M[" + std::string(55, '[') + "]";

// clang-format off
const Case kCases[] = {
    // Handlers without operands and the replacement codes.
    {"HaltHasThreeZeroOperands", NOBASE, {{"", "HALT"}}, 1, show(0x63, "000", "000", "000", "", 0, 0), {}},
    {"IcoffaHasOneInTheSecondOperand", NOBASE, {{"", "ICOFFA"}}, 1, show(0x7a, "000", "001", "000", "", 0, 0), {}},
    {"IboffaHasOneInTheSecondOperand", NOBASE, {{"", "IBOFFA"}}, 1, show(0x78, "000", "001", "000", "", 0, 0), {}},
    {"CntclaIsACntclrOfBlankZero", NOBASE, {{"", "CNTCLA"}}, 1, show(0x5a, " 000", "", "", "", 0, 0), {}},
    {"RpIsAMovOfTwoColumn13Digits", BASE, {{"", "RP", "&C_X", "&LIMIT"}}, 1, show(0x59, " 004", " 003", "", "nn", 0, 0), {}},
    {"DefonWritesZeroInTheSecondOperand", NOBASE, {{"", "DEFON", "5"}}, 1, show(0x44, " 005", "000", "", "n", 0, 0), {}},
    {"DefoffWrites999InTheSecondOperand", NOBASE, {{"", "DEFOFF", "5"}}, 1, show(0x44, " 005", "999", "", "n", 0, 0), {}},

    // Conditional jumps: JB's code, negation and relation in OP2 and OP3.
    {"JneIsJbNegatedEqual", NOBASE, {{"LOOP1", "NOP", "000"}, {"", "JNE", "LOOP1"}}, 2, show(0x6c, " 001", "001", "000", "", 0, 0), {}},
    {"JeIsJbEqual", NOBASE, {{"L", "NOP", "000"}, {"", "JE", "L"}}, 2, show(0x6c, " 001", "000", "000", "", 0, 0), {}},
    {"JbIsJbBelow", NOBASE, {{"L", "NOP", "000"}, {"", "JB", "L"}}, 2, show(0x6c, " 001", "000", "001", "", 0, 0), {}},
    {"JaIsJbAbove", NOBASE, {{"L", "NOP", "000"}, {"", "JA", "L"}}, 2, show(0x6c, " 001", "000", "002", "", 0, 0), {}},
    {"JnbIsJbNegatedBelow", NOBASE, {{"L", "NOP", "000"}, {"", "JNB", "L"}}, 2, show(0x6c, " 001", "001", "001", "", 0, 0), {}},
    {"JnaIsJbNegatedAbove", NOBASE, {{"L", "NOP", "000"}, {"", "JNA", "L"}}, 2, show(0x6c, " 001", "001", "002", "", 0, 0), {}},

    // Relative line references.
    {"StarPlusOneIsTheNextLine", NOBASE, {{"", "JMP", "*+1"}, {"", "HALT"}}, 1, show(0x6a, " 002", "", "", "", 0, 0), {}},
    {"StarMinusOneIsTheLineBefore", NOBASE, {{"", "HALT"}, {"", "CALL", "*-1"}}, 2, show(0x43, " 001", "", "", "", 0, 0), {}},
    {"StarDoubleZeroIsTheCurrentLine", NOBASE, {{"", "HALT"}, {"", "JMP", "*00"}}, 2, show(0x6a, " 002", "", "", "", 0, 0), {}},
    {"StarZeroIsTooShort", NOBASE, {{"", "HALT"}, {"", "JMP", "*0"}}, 2, show(0x6a, "000", "", "", "", 0, 0), {0, 18}},
    {"StarFiveIsTooShort", NOBASE, {{"", "JMP", "*5"}, {"", "HALT"}}, 1, show(0x6a, "000", "", "", "", 0, 0), {18, 0}},
    {"StarWithTextIsRefused", NOBASE, {{"", "JMP", "*+A"}, {"", "HALT"}}, 1, show(0x6a, "000", "", "", "", 0, 0), {18, 0}},
    {"StarPastTheLastLineIsRefused", NOBASE, {{"", "JMP", "*+1"}}, 1, show(0x6a, "000", "", "", "", 0, 0), {18}},
    {"StarBeforeLineOneIsRefused", NOBASE, {{"", "WRITE", "1", "2", "*-11"}}, 1, show(0x77, " 001", " 002", "000", "nn", 0, 0), {18}},
    {"StarFarAheadIsRefused", NOBASE, {{"", "MKPROC", "1", "*+300"}}, 1, show(0x47, " 001", "000", "", "n", 0, 0), {18}},
    {"StarOffsetIsCutTo16Bits", NOBASE, {{"", "JMP", "*+65537"}, {"", "HALT"}}, 1, show(0x6a, " 002", "", "", "", 0, 0), {}},
    {"StarOffsetBeyond32BitsIsRefused", NOBASE, {{"", "JMP", "*+99999999999"}, {"", "HALT"}}, 1, show(0x6a, "000", "", "", "", 0, 0), {18, 0}},
    {"StarFarBackIsRefused", NOBASE, {{"", "HALT"}, {"", "JMP", "*-32768"}}, 2, show(0x6a, "000", "", "", "", 0, 0), {0, 18}},

    // Labels.
    {"JumpWithoutAnyLabelIsRefused", NOBASE, {{"", "JMP", "END"}}, 1, show(0x6a, "000", "", "", "", 0, 0), {18}},
    {"LabelOfAnEquNamesTheNextLine", NOBASE, {{"", "HALT"}, {"L", "EQU", "3"}, {"", "MOV", "M[1]", "2"}, {"", "JMP", "L"}}, 3,
     show(0x6a, " 002", "", "", "", 0, 0), {}},
    {"LabelOfAVarNamesTheNextLine", NOBASE, {{"V", "VAR", "X"}, {"", "HALT"}, {"", "JMP", "V"}}, 2,
     show(0x6a, " 001", "", "", "", 0, 0), {}},
    {"SecondPassGoesOnAfterAnError", NOBASE, {{"", "JMP", "NOWHERE"}, {"", "HALT"}}, 2, show(0x63, "000", "000", "000", "", 0, 0), {18, 0}},

    // Numbers.
    {"LargestNumber", NOBASE, {{"", "WAIT", "32032"}}, 1, show(0x76, "32032", "000", "000", "n", 0, 0), {}},
    {"NumberOneAboveTheLargest", NOBASE, {{"", "WAIT", "32033"}}, 1, show(0x76, "", "000", "000", "", 0, 0), {9}},
    {"NumberBeyond16Bits", NOBASE, {{"", "WAIT", "70000"}}, 1, show(0x76, "", "000", "000", "", 0, 0), {9}},
    {"NumberOfManyDigits", NOBASE, {{"", "WAIT", "999999999999999999999"}}, 1, show(0x76, "", "000", "000", "", 0, 0), {9}},
    {"NumberWithALetter", NOBASE, {{"", "WAIT", "12A"}}, 1, show(0x76, "", "000", "000", "", 0, 0), {9}},
    {"SevenIsABlankAndThreeDigits", NOBASE, {{"", "WAIT", "7"}}, 1, show(0x76, " 007", "000", "000", "n", 0, 0), {}},
    {"FourDigitsHaveNoBlank", NOBASE, {{"", "WAIT", "1234"}}, 1, show(0x76, "1234", "000", "000", "n", 0, 0), {}},

    // Parameters of the base.
    {"ParameterWithoutABaseIsOne", NOBASE, {{"", "WAIT", "&PUMP_RATE"}}, 1, show(0x76, " 001", "000", "000", "n", 0, 0), {}},
    {"BaseValue9999IsUnset", BASE, {{"", "WAIT", "&NOVAL"}}, 1, show(0x76, "9999", "000", "000", "n", 0, 0), {48}},
    {"BaseValue0000IsUnset", BASE, {{"", "WAIT", "&ZERO"}}, 1, show(0x76, " 000", "000", "000", "n", 0, 0), {48}},
    {"ParameterNotInTheBase", BASE, {{"", "WAIT", "&MISSING"}}, 1, show(0x76, " 000", "000", "000", "n", 0, 0), {13}},
    {"BaseValueThatIsNoNumber", BASE, {{"", "WAIT", "&BAD"}}, 1, show(0x76, " 000", "000", "000", "n", 0, 0), {9}},
    {"BaseValueWithALeadingBlank", BASE, {{"", "WAIT", "&BL"}}, 1, show(0x76, " 034", "000", "000", "n", 0, 0), {}},
    // Both searches hand the operand analysis the value in one form: a
    // leading blank is a 0 whichever search found it.
    {"BaseValueZeroAfterABlankIsUnset", BASE, {{"", "WAIT", "&BLZ"}}, 1, show(0x76, " 000", "000", "000", "n", 0, 0), {48}},
    {"BaseValueAfterTwoBlanksIsNoNumber", BASE, {{"", "WAIT", "&BLB"}}, 1, show(0x76, " 000", "000", "000", "n", 0, 0), {9}},
    {"RppTakesTheColumn13Digit", BASE, {{"", "RPP", "&LIMIT"}}, 1, show(0x67, " 003", "000", "000", "n", 0, 0), {}},
    {"DrTakesTheColumn13Digit", BASE, {{"", "DR", "&LIMIT"}}, 1, show(0xf8, " 003", "000", "000", "n", 0, 0), {}},
    {"Column13ThatIsNoDigitIsNotFound", BASE, {{"", "RPP", "&NORAV"}}, 1, show(0x67, " 000", "000", "000", "n", 0, 0), {13}},
    {"CntonTakesTheDigitWhicheverSearch", BASE, {{"", "CNTON", "&C_X", "5"}}, 1, show(0x53, " 004", " 005", "", "nn", 0, 0), {}},
    {"GetpkTakesTheDigitSecond", BASE, {{"", "GETPK", "&LIMIT", "&LIMIT", "&LIMIT"}}, 1,
     show(0x26, " 012", " 003", " 012", "nnn", 0, 0), {}},
    {"SetdatTakesTheDigitFirst", BASE, {{"", "SETDAT", "&LIMIT", "&LIMIT", "1"}}, 1,
     show(0x3e, " 003", " 012", " 001", "nnn", 0, 0), {}},
    {"FirstErrorOfAStatementStays", BASE, {{"", "MOV", "UNDEF", "&NOVAL"}}, 1, show(0x59, "", "9999", "", "n", 0, 0), {43}},

    // Monitor cells.
    {"CellWithoutClosingBracket", NOBASE, {{"", "MOV", "M[12", "1"}}, 1, show(0x59, " 000", " 001", "", "mn", 0, 0), {11}},
    {"ClosingBracketWithoutACell", NOBASE, {{"", "MOV", "X]", "1"}}, 1, show(0x59, " 000", " 001", "", "n", 0, 0), {12}},
    {"CellIndexFromTheBase", BASE, {{"", "MOV", "M[&LIMIT]", "1"}}, 1, show(0x59, " 012", " 001", "", "mn", 2, 0), {}},
    {"CellOpenedWithNothingAfter", NOBASE, {{"", "MOV", "M[", "1"}}, 1, show(0x59, " 000", " 001", "", "mn", 0, 0), {11}},
    {"GCellOpenedWithNothingAfter", NOBASE, {{"", "MOV", "1", "G["}}, 1, show(0x59, " 001", " 000", "", "ng", 0, 0), {11}},
    {"CellKindCodesPerOperand", NOBASE, {{"", "MOV", "G[5]", "M[250]"}}, 1, show(0x59, " 005", " 250", "", "gm", 0x23, 0), {}},
    {"CellIndexHexAndNegative", NOBASE, {{"", "MOV", "M[$10]", "M[-1]"}}, 1, show(0x59, " 016", " -01", "", "mm", 0x22, 0), {}},
    {"CellIndexUndefinedName", NOBASE, {{"", "MOV", "M[UNDEF]", "1"}}, 1, show(0x59, " 000", " 001", "", "mn", 2, 0), {14}},
    {"CellIndexEmpty", NOBASE, {{"", "MOV", "M[]", "1"}}, 1, show(0x59, " 000", " 001", "", "mn", 2, 0), {14}},
    {"CellIndexNamedValueOfALongName", NOBASE, {{"SPEEDLIMIT", "EQU", "100"}, {"", "MOV", "M[SPEEDLIMIT]", "1"}}, 1,
     show(0x59, " 100", " 001", "", "mn", 2, 0), {}},

    // Names.
    {"FirstOperandOfNoKind", NOBASE, {{"", "MOV", "UNDEF", "1"}}, 1, show(0x59, "", " 001", "", "n", 0, 0), {43}},
    {"SecondOperandOfNoKind", NOBASE, {{"", "MOV", "1", "UNDEF"}}, 1, show(0x59, " 001", "", "", "n", 0, 0), {44}},
    {"ThirdOperandOfNoKind", NOBASE, {{"", "PUT", "1", "2", "UNDEF"}}, 1, show(0x5b, " 001", " 002", "", "nn", 0, 0), {45}},
    {"LabelAndNamedValueMeanTheValue", NOBASE, {{"X", "EQU", "5"}, {"", "MOV", "M[1]", "X"}}, 1,
     show(0x59, " 001", " 005", "", "mn", 2, 0), {}},
    {"NamedValueOfALongNameByItsFirstEight", NOBASE, {{"SPEEDLIMIT", "EQU", "100"}, {"", "MOV", "M[1]", "SPEEDLIMIT"}}, 1,
     show(0x59, " 001", " 100", "", "mn", 2, 0), {}},
    {"NamedValueCutTo16Bits", NOBASE, {{"BIG", "EQU", "65537"}, {"", "MOV", "M[1]", "BIG"}}, 1,
     show(0x59, " 001", " 001", "", "mn", 2, 0), {}},
    // A value of five digits and a sign keeps all six characters: cut to
    // five it would read back as another number.
    {"NegativeNamedValueOfFiveDigits", NOBASE, {{"X", "EQU", "-12345"}, {"", "MOV", "M[1]", "X"}}, 1,
     show(0x59, " 001", "-12345", "", "mn", 2, 0), {}},
    {"NamedValueAbove32767IsItsSixteenBits", NOBASE, {{"X", "EQU", "40000"}, {"", "MOV", "M[1]", "X"}}, 1,
     show(0x59, " 001", "-25536", "", "mn", 2, 0), {}},
    {"SmallestNamedValue", NOBASE, {{"X", "EQU", "$8000"}, {"", "MOV", "M[1]", "X"}}, 1,
     show(0x59, " 001", "-32768", "", "mn", 2, 0), {}},
    {"NamedValueInHex", NOBASE, {{"H", "EQU", "$FFFF"}, {"", "MOV", "M[1]", "H"}}, 1, show(0x59, " 001", " -01", "", "mn", 2, 0), {}},
    {"NameBeforeAComment", NOBASE, {{"X", "EQU", "5"}, {"", "MOV", "M[1]", "X;NOTE"}}, 1, show(0x59, " 001", " 005", "", "mn", 2, 0), {}},
    {"DataLineCarriesItsValue", NOBASE, {{"D", "DW", "5"}}, 1, show(0x72, " 005", "000", "000", "n", 0, 0), {}},
    {"DwLabelIsADataLineName", NOBASE, {{"D", "DW", "5"}, {"", "MOV", "M[1]", "D"}}, 2, show(0x59, " 001", " 001", "", "mv", 0x12, 0), {}},
    {"NopLabelIsALabel", NOBASE, {{"N", "NOP", "000"}, {"", "MOV", "M[1]", "N"}}, 2, show(0x59, " 001", " 001", "", "ml", 0x12, 0), {}},

    // Line operands of the CHK and LOAD groups and the CHKTM kind codes.
    {"LoadLineOperandHasNoKindCode", NOBASE, {{"A", "EQU", "4"}, {"LBL", "NOP", "000"}, {"", "LOAD", "A", "LBL", "2"}}, 2,
     show(0x2b, " 004", " 001", " 002", "nln", 0, 0), {}},
    {"LoadKeepsTheFirstKindCode", NOBASE, {{"LBL", "NOP", "000"}, {"", "LOAD", "M[1]", "LBL", "2"}}, 2,
     show(0x2b, " 001", " 001", " 002", "mln", 2, 0), {}},
    {"Chktm0KeepsOnlyTheFirstKindCode", NOBASE, {{"LBL", "NOP", "000"}, {"", "CHKTM0", "M[1]", "LBL", "5"}}, 2,
     show(0x58, " 001", " 001", " 005", "mln", 2, 0), {}},
    {"Chktm1KeepsOnlyTheFirstKindCode", NOBASE, {{"LBL", "NOP", "000"}, {"", "CHKTM1", "G[2]", "LBL", "5"}}, 2,
     show(0x65, " 002", " 001", " 005", "gln", 3, 0), {}},
    {"PutKeepsEveryKindCode", NOBASE, {{"LBL", "NOP", "000"}, {"", "PUT", "M[1]", "LBL", "G[2]"}}, 2,
     show(0x5b, " 001", " 001", " 002", "mlg", 0x312, 0), {}},
    {"ChkpskDigitValueAndLine", BASE, {{"LBL", "NOP", "000"}, {"", "CHKPSK", "&LIMIT", "&LIMIT", "LBL"}}, 2,
     show(0x3c, " 003", " 012", " 001", "nnl", 0, 0), {}},
    {"ChkdatValueAndLine", NOBASE, {{"LBL", "NOP", "000"}, {"", "CHKDAT", "5", "LBL"}}, 2, show(0x40, " 005", " 001", "", "n", 0, 0), {}},

    // The WRITE group.
    {"WriteWithAQuotedText", NOBASE, {{"", "WRITE", "1", "2", Q + "HI" + Q}}, 1, show(0x77, " 001", " 002", Q + "HI" + Q, "nn", 0, 1), {}},
    {"WriteNamingAnotherLine", NOBASE, {{"OTHER", "WRITE", "1", "2", Q + "HI" + Q}, {"", "WRITE", "1", "2", "OTHER"}}, 2,
     show(0x77, " 001", " 002", " 001", "nn", 0, 0), {}},
    {"WriteTextTakesTheInstanceTitle", INSTANCE, {{"", "WRITE", "1", "2", Q + "A@B" + Q}}, 1,
     show(0x77, " 001", " 002", Q + "AT1B" + Q, "nn", 0, 1), {}},
    {"WriteTextKeepsItsAtOutsideAnInstance", NOBASE, {{"", "WRITE", "1", "2", Q + "A@B" + Q}}, 1,
     show(0x77, " 001", " 002", Q + "A@B" + Q, "nn", 0, 1), {}},

    // SETPROC names.
    {"SetprocNamePair", NOBASE, {{"", "SETPROC", "3", "ABC*DEF"}}, 1, show(0x46, " 003", "ABC     DEF     ", "", "n", 0, 0), {}},
    {"SetprocFirstNameAsWrittenSecondUpperCased", NOBASE, {{"", "SETPROC", "3", "  AB CD*  xy z"}}, 1,
     show(0x46, " 003", "AB CD   XY      ", "", "n", 0, 0), {}},
    {"SetprocTwoNamesOfEight", NOBASE, {{"", "SETPROC", "3", "ABCDEFGH*ABCDEFGH"}}, 1,
     show(0x46, " 003", "ABCDEFGHABCDEFGH", "", "n", 0, 0), {}},
    {"SetprocWithoutStar", NOBASE, {{"", "SETPROC", "3", "ABC"}}, 1, show(0x46, " 003", "ABC             ", "", "n", 0, 0), {}},
    {"SetprocFirstNameOfNine", NOBASE, {{"", "SETPROC", "3", "ABCDEFGHI*X"}}, 1,
     show(0x46, " 003", "                ", "", "n", 0, 0), {20}},
    {"SetprocSecondNameOfNine", NOBASE, {{"", "SETPROC", "3", "ABC*DEFGHIJKL"}}, 1,
     show(0x46, " 003", "ABC             ", "", "n", 0, 0), {20}},

    // EQVIP instances: "@" and "@@".
    {"LoadBareAtsAreTheInstanceNumbers", INSTANCE, {{"LBL", "NOP", "000"}, {"", "LOAD", "@", "LBL", "@@"}}, 2,
     show(0x2b, " 007", " 001", " 009", "nln", 0, 0), {}},
    {"CounterBareAtAt", INSTANCE, {{"", "CNTON", "1", "@@"}}, 1, show(0x53, " 001", " 009", "", "nn", 0, 0), {}},
    {"CellBareAtInAValueCommand", INSTANCE, {{"", "MOV", "M[@]", "1"}}, 1, show(0x59, " 007", " 001", "", "mn", 2, 0), {}},
    {"BareAtWithoutSubstitutionIsTheOwnParameter", INSTANCE | BASE, {{"", "WAIT", "@"}}, 1,
     show(0x76, " 033", "000", "000", "n", 0, 0), {}},
    {"CellBareAtWithoutSubstitution", INSTANCE | BASE, {{"", "INC", "M[@]"}}, 1, show(0x45, " 033", "000", "000", "m", 2, 0), {}},
    {"RpDoesNotSubstitute", INSTANCE | BASE, {{"", "RP", "@", "1"}}, 1, show(0x59, " 006", " 001", "", "nn", 0, 0), {}},
    {"InstanceParameter", INSTANCE | BASE, {{"", "WAIT", "@SPEED"}}, 1, show(0x76, " 044", "000", "000", "n", 0, 0), {}},
    {"AtOutsideAnInstanceIsOfNoKind", NOBASE, {{"", "WAIT", "@X"}}, 1, show(0x76, "", "000", "000", "", 0, 0), {43}},

    // Hostile operands.
    {"OperandOf58OpeningBrackets", NOBASE, {{"", "MOV", "M[1]", BRACKETS58}}, 1, show(0x59, " 001", "", "", "m", 2, 0), {44}},
    {"OperandOf58ClosingBrackets", NOBASE, {{"", "MOV", "M[1]", CLOSERS58}}, 1, show(0x59, " 001", " 000", "", "m", 2, 0), {12}},
    {"CellOf58CharactersOfBrackets", NOBASE, {{"", "MOV", "M[1]", CELL58}}, 1, show(0x59, " 001", " 000", "", "mm", 0x22, 0), {14}},
    {"SetprocOf58Stars", NOBASE, {{"", "SETPROC", "3", std::string(58, '*')}}, 1,
     show(0x46, " 003", "                ", "", "n", 0, 0), {20}},
};
// clang-format on

// Failures name the row, not its bytes.
void PrintTo(const Case& k, std::ostream* os) { *os << k.what; }

// Joins the fixture's world helpers with a row as the parameter. gtest builds a new object for
// each row, so nothing passes from one row to another; the two passes within a row are kept apart
// by the test body itself.
class Lines : public MonitorTest, public ::testing::WithParamInterface<Case> {};

// Uses EXPECT throughout, so a wrong return value does not hide a wrong line or ERR, and a failure
// in the scan pass does not keep the halving search from running.
TEST_P(Lines, StatementsGiveTheLine) {
    const Case& k = GetParam();
    // Rows without a base run both ways too, which shows that the setting alone changes nothing
    // for them. The base is loaded in ascending order in both passes, so only the search differs.
    for (bool sorted : {false, true}) {
        // Lasts to the end of this turn of the loop and is added to each failure message within
        // it. Without it a failure would not tell which of the two searches gave the wrong line.
        SCOPED_TRACE(sorted ? "halving search" : "scan");
        // The fixture already made a context, but the second pass needs an empty one: add()
        // appends behind usr.N and load_base() adds entries to the base, so a reused context would
        // hold the program and the base twice. The FakeDos is shared by both passes and outlives
        // each context, being declared before c in the fixture.
        c = std::make_unique<Ctx>(dos);
        // Must follow the new context, since it writes the base, the instance entry and the output
        // paths into whatever c points to at that moment.
        make_world(k.world);
        // Has to be set before gen(), which is where the operands are resolved. The halving search
        // relies on the ascending names that load_base() provides; an entry added there out of
        // order could be found by the scan and missed by this search.
        c->set.SORT = sorted;
        // Numbers the statements from 1, and NSTR gets the same number because no source line is
        // given. An unknown command is reported by an ASSERT inside the helper, which leaves only
        // that call, so the checks below still run and can report further mismatches.
        add(k.prog);
        bool clean = true;
        // One nonzero code is enough: {18, 0} turns clean false at the first entry and the 0 after
        // it cannot turn it back. An empty list skips the loop and leaves it true.
        for (int e : k.err) clean = clean && e == 0;
        // Fills the lines and ERR codes that the next two checks read, so it must come first. The
        // result is expected to be false as soon as one statement has an error, even though lines
        // are still made.
        EXPECT_EQ(gen(), clean);
        EXPECT_EQ(show(line(k.at)), k.want);
        // The empty list is widened to one zero for each statement, so a row without expected
        // errors still checks them all. Only the first error of a statement is kept, as
        // FirstErrorOfAStatementStays shows: UNDEF gives 43 and the unset &NOVAL after it does not
        // replace it.
        EXPECT_EQ(errs(), k.err.empty() ? no_errs() : k.err);
    }
}

// gtest copies the rows when it registers the tests, after kCases is initialized. The last
// argument supplies the name of each test in place of a running index.
INSTANTIATE_TEST_SUITE_P(Monitor, Lines, ::testing::ValuesIn(kCases), ByWhat());

}  // namespace
