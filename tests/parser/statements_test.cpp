// The statement reader: source lines and the statement records they give,
// the limits of the table and of the buffer, and EQVIP statements read with
// prototypes that are already known (no files needed).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "compiler/driver/context.h"
#include "compiler/lang/cmdtable.h"
#include "compiler/parser/parser.h"
#include "tests/common/fake_dos.h"

namespace {

using V = std::vector<std::string>;

// A field as text; a control byte shows as <hh>.
std::string Field(std::string_view v) {
    std::string out;
    for (unsigned char ch : v) {
        if (ch < 32) {
            char b[8];
            std::snprintf(b, sizeof b, "<%02X>", ch);
            out += b;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

// One record: "NSTR MET1/MET2/MET3 CMD[PTCMD] OP1|OP2|OP3 !ERR".
std::string Record(const ZUSR& s) {
    return std::to_string(s.NSTR) + " " + Field(s.MET[1]) + "/" + Field(s.MET[2]) + "/" + Field(s.MET[3]) + " " +
           Field(s.CMD) + "[" + std::to_string(s.PTCMD) + "] " + Field(s.OP1) + "|" + Field(s.OP2) + "|" +
           Field(s.OP3) + " !" + std::to_string(s.ERR);
}

class Reader : public ::testing::Test {
protected:
    FakeDos dos;
    std::unique_ptr<Ctx> c = std::make_unique<Ctx>(dos);
    bool ok = false;

    void SetUp() override {
        c->set.sourceBase = "C:";
        c->job.outputDir = "C:\\OUT";
    }
    // Reads the lines as the preprocessor would have left them and returns
    // the records of usr 1..N.
    V Read(const V& lines) {
        c->text.N = 0;
        for (const std::string& l : lines) c->text.L[++c->text.N] = l;
        c->job.eqvip.N = 1;
        dos.screen.clear();
        ok = READSTMTS(*c);
        V out;
        for (int k = 1; k <= c->usr.N; ++k) out.push_back(Record(c->usr.SR[k]));
        return out;
    }
    // n lines of one statement each, for the limits of the table.
    V Nops(int n) { return V(static_cast<size_t>(n), "  NOP"); }
};

struct Case {
    const char* what;
    V lines;
    V records;
};

// tc indices: MOV 46, NOP 68, DW 67, DR 104, EQU 5, INC 25, JMP 58,
// CNTON 41, WRITE 73, DS 87, HALT 51, CHKCNT 84, PUSKON 70, SETPROC 27,
// EQVIP 78, START 9, DEFOFF 24.
// clang-format off
const Case kCases[] = {
    {"LabelCommandOperands", {"LAB: MOV A,B"}, {"1 LAB// MOV[46] A|B| !0"}},
    {"FourLabelsKeepTheLastThree", {"L1: L2: L3: L4: NOP"}, {"1 L4/L3/L2 NOP[68] 000|| !0"}},
    {"LabelBeginningWithADigit", {"1ST: NOP", "ST1: NOP"}, {"1 1ST// NOP[0] || !1", "2 ST1// NOP[68] 000|| !0"}},
    {"ColonlessDataDefinition", {"X DW 5", "Y DR 7", "Z EQU 9"},
     {"1 X// DW[67] 5|| !0", "2 Y// DR[104] 7|| !0", "3 Z// EQU[5] 9|| !0"}},
    {"DwWithoutLabelNamesItsOperand", {"DW X", "DW"}, {"1 X// DW[67] 000|| !0", "2 // DW[67] 000|| !0"}},
    {"LabelledColonlessDefinitionIsError4", {"LAB: X DW 5"}, {"1 LAB// X[0] DW|5| !4"}},
    {"UnknownCommand", {"FOO A", "\xFF\xFF X"}, {"1 // FOO[0] A|| !4", "2 // \xFF\xFF[0] X|| !4"}},
    {"HashDefinition", {"# SPEED=12", "#SPEED=12", "# SPEED"},
     {"1 SPEED// EQU[5] 12|| !0", "2 // #SPEED=12[0] || !4", "3 // EQU[5] SPEED|| !0"}},
    // The whole word is split: the value is not cut to what the first
    // operand field holds, and a long name is cut on its own.
    {"HashDefinitionSplitsTheWholeWord", {"# PRESSLIMIT=12000", "# VERYLONGNAME12=5"},
     {"1 PRESSLIMIT// EQU[5] 12000|| !0", "2 VERYLONGNA// EQU[5] 5|| !0"}},
    {"RepeatedOneOperandStatement", {"INC A,B,C", "JMP L1,L2"},
     {"1 // INC[25] A|B|C !0", "1 // INC[25] B|| !0", "1 // INC[25] C|| !0", "2 // JMP[58] L1|L2| !0",
      "2 // JMP[58] L2|| !0"}},
    {"RepeatedStatementCarriesNoLabel", {"L: DEC A B"}, {"1 L// DEC[40] A|B| !0", "1 // DEC[40] B|| !0"}},
    // Four operands, the most a repeat takes: four statements, the fourth
    // operand only in its copy.
    {"RepeatedWithFourOperands", {"INC M[1],M[2],M[3],M[4]"},
     {"1 // INC[25] M[1]|M[2]|M[3] !0", "1 // INC[25] M[2]|| !0", "1 // INC[25] M[3]|| !0",
      "1 // INC[25] M[4]|| !0"}},

    {"FiveOperandsInARepeatIsError50", {"INC A,B,C,D,E"}, {"1 // INC[25] A|B|C !50"}},
    {"CounterTakesAReferenceAsSecondOperand", {"CNTON @X", "CNTON &Y", "CNTON X"},
     {"1 // CNTON[41] @X|@X| !0", "2 // CNTON[41] &Y|&Y| !0", "3 // CNTON[41] X|| !53"}},
    {"CheckTakesAReferenceAsSecondOperand", {"CHKCNT @A,L", "CHKCNT A,L"},
     {"1 // CHKCNT[84] @A|@A|L !0", "2 // CHKCNT[84] A|L| !54"}},
    {"DefaultSecondOperand", {"PUSKON P"}, {"1 // PUSKON[70] P|000| !0"}},
    {"WriteOfTwoOperands", {"WRITE A,B"}, {"1 // WRITE[73] A|000|B !0"}},
    {"QuotedTextKeepsEverything", {"WRITE 1,2,\"a, b; c\""}, {"1 // WRITE[73] 1|2|\"a, b; c\" !0"}},
    {"QuotedTextEndsAtBackslashZero", {"DS \"ABC\\0\"", "WRITE 1,2,\"X\\0Y\""},
     {"1 // DS[87] 000|000|\"ABC<00> !0", "2 // WRITE[73] 1|2|\"X<00> !0"}},
    {"QuotedTextWithoutItsClosingQuote", {"DS \"ABC", "WRITE 1,2,\"", "DS \"A\":"},
     {"1 // DS[87] 000|000|\"ABC !57", "2 // WRITE[73] 1|2|\" !57", "3 // DS[87] 000|000|\"A\": !0"}},
    {"OperandCounts", {"MOV A", "MOV A,B,C", "HALT X", "MOV", "START A", "SETPROC 1,2,\"A\""},
     {"1 // MOV[46] A|| !53", "2 // MOV[46] A|B|C !51", "3 // HALT[51] X|| !51", "4 // MOV[46] || !53",
      "5 // START[9] A|| !53", "6 // SETPROC[27] 1|2|\"A\" !51"}},
    {"QuotedFirstOperand", {"MOV \"A\",B"}, {"1 // MOV[46] \"A\"|B| !40"}},
    {"WholeWordLookup", {"DEFOFF P", "mov a,b"}, {"1 // DEFOFF[24] P|| !0", "2 // MOV[46] A|B| !0"}},
    {"EqvipWithTheFlagOffIsAnOrdinaryStatement", {"EQVIP P1,I1,5,\"T\"", "NOP"},
     {"1 // EQVIP[78] P1|I1|5 !0", "2 // NOP[68] 000|| !0"}},
    {"LinesWithoutWordsStillCountAsLines", {"; comment", "", "   ", "NOP"}, {"4 // NOP[68] 000|| !0"}},
    // Blanks and a comment are passed over unscanned; a tab, a colon or
    // commas before the comment go through the scanner: none is a statement.
    {"NoWordBeforeAComment", {"         ;x", "\t; x", " : ;x", ",,:;x", "NOP ; y"}, {"5 // NOP[68] 000|| !0"}},
    // Hostile lines: everything is cut or refused, nothing runs over.
    {"FortyOperands",
     {"MOV A1,A2,A3,A4,A5,A6,A7,A8,A9,A10,A11,A12,A13,A14,A15,A16,A17,A18,A19,A20,A21,A22,A23,A24,A25,"
      "A26,A27,A28,A29,A30,A31,A32,A33,A34,A35,A36,A37,A38,A39,A40"},
     {"1 // MOV[46] A1|A2|A3 !51"}},
    {"LongLabelIsCut", {std::string(70, 'L') + ": NOP"}, {"1 LLLLLLLLLL// NOP[68] 000|| !0"}},
    // A buffer line holds 80 characters: the colon of a label of 200 is gone.
    {"LabelOfTwoHundredCharacters", {std::string(200, 'L') + ": NOP"}, {"1 // LLLLLLLLLL[0] || !4"}},
    {"ManyRepeatsOnOneLine", {[] {
                                  std::string s = "INC A";
                                  for (int k = 0; k < 399; ++k) s += ",A";
                                  return s;
                              }()},
     {"1 // INC[25] A|A|A !50"}},
    {"NulAndFfBytes", {std::string("MOV A\0B", 7), "MOV \xFF,\xFF\xFF"},
     {"1 // MOV[46] A|B| !0", "2 // MOV[46] \xFF|\xFF\xFF| !0"}},
};
// clang-format on

class ReaderCases : public Reader, public ::testing::WithParamInterface<Case> {};

TEST_P(ReaderCases, GivesTheRecords) {
    const Case& k = GetParam();
    EXPECT_EQ(Read(k.lines), k.records);
    bool anyError = false;
    for (int s = 1; s <= c->usr.N; ++s) anyError |= c->usr.SR[s].ERR != 0;
    EXPECT_EQ(ok, !anyError);
    EXPECT_EQ(dos.screen, " =fu= ");
}

INSTANTIATE_TEST_SUITE_P(Lines, ReaderCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.what); });

std::string S(std::string_view v) { return std::string(v); }
const std::string kTooManyCommands = S("Превышено количество КОМАНД в исходном файле:"_cp);
const std::string kTooManyLines = S("Превышено количество СТРОК  в исходном файле"_cp);

TEST_F(Reader, TwoHundredTwentyThreeStatementsPass) {
    V r = Read(Nops(223));
    EXPECT_TRUE(ok);
    EXPECT_EQ(c->usr.N, 223);
    EXPECT_EQ(r.back(), "223 // NOP[68] 000|| !0");
    EXPECT_EQ(dos.screen, " =fu= ");
}

TEST_F(Reader, TwoHundredTwentyFourStatementsAreKeptButFail) {
    Read(Nops(224));
    EXPECT_FALSE(ok);
    EXPECT_EQ(c->usr.N, 224);
    EXPECT_EQ(c->usr.SR[224].ERR, 0);
    EXPECT_EQ(dos.screen, " =fu= " + kTooManyCommands + "225:225\n");
}

TEST_F(Reader, StatementsBeyondTheTableAreDroppedAndCounted) {
    V r = Read(Nops(230));
    EXPECT_FALSE(ok);
    ASSERT_EQ(c->usr.N, 224);
    EXPECT_EQ(r[223], "224 // NOP[68] 000|| !47");
    EXPECT_EQ(r[222], "223 // NOP[68] 000|| !0");
    EXPECT_EQ(dos.screen, " =fu= " + kTooManyCommands + "231:225\n");
}

TEST_F(Reader, CopiesOfARepeatStopAtTheWorkEntry) {
    // Statement 224 is INC A; its copy B is built in the work entry and
    // dropped, C and D are never made.
    V lines = Nops(223);
    lines.push_back("INC A,B,C,D");
    V r = Read(lines);
    EXPECT_FALSE(ok);
    ASSERT_EQ(c->usr.N, 224);
    EXPECT_EQ(r[223], "224 // INC[25] A|B|C !47");
    EXPECT_EQ(Record(c->usr.SR[225]), "224 // INC[25] B|| !0");
    EXPECT_EQ(dos.screen, " =fu= " + kTooManyCommands + "226:225\n");
}

TEST_F(Reader, ABufferOf349LinesFailsWithTheLineMessage) {
    V lines(349, "; comment");
    lines[0] = "NOP";
    lines[348] = "HALT";
    V r = Read(lines);
    EXPECT_FALSE(ok);
    EXPECT_EQ(r, (V{"1 // NOP[68] 000|| !0", "349 // HALT[51] || !0"}));
    EXPECT_EQ(dos.screen, " =fu= " + kTooManyLines + "\n");

    lines.pop_back();  // 348 lines pass
    Read(lines);
    EXPECT_TRUE(ok);
    EXPECT_EQ(dos.screen, " =fu= ");
}

TEST_F(Reader, AFullBufferOfStatementsGivesBothMessages) {
    V r = Read(Nops(MAXU));
    EXPECT_FALSE(ok);
    EXPECT_EQ(c->usr.N, 224);
    // The line number stops at 350: the last statements all carry it.
    EXPECT_EQ(c->usr.SR[225].NSTR, 350);
    EXPECT_EQ(dos.screen, " =fu= " + kTooManyLines + "\n" + kTooManyCommands + "351:225\n");
}

TEST_F(Reader, EachTextStartsAfresh) {
    Read({"MOV A"});
    EXPECT_FALSE(ok);
    V r = Read({"NOP", "HALT"});
    EXPECT_TRUE(ok);
    EXPECT_FALSE(c->job.ferr);
    EXPECT_EQ(r, (V{"1 // NOP[68] 000|| !0", "2 // HALT[51] || !0"}));
}

// A clock that moves on one tick at every reading.
class TickingDos : public FakeDos {
public:
    uint32_t t = 0;
    uint32_t ticks() override { return ++t; }
};

TEST(ReaderTimer, TheReadingIsTimedAsUserAndTheScannerAsScaner) {
    TickingDos dos;
    auto c = std::make_unique<Ctx>(dos);
    c->text.N = 1;
    c->text.L[1] = "NOP";
    c->job.eqvip.N = 1;
    EXPECT_TRUE(READSTMTS(*c));
    // User from tick 1 to tick 4, the one scan from 2 to 3 inside it.
    EXPECT_EQ(c->st.acc[phScaner], 1);
    EXPECT_EQ(c->st.acc[phUser], 3);
}

// EQVIP statements with the EQVIP flag on. A prototype in the list of
// prototypes found is not looked for on disk; the fake disk has none.
class Eqvip : public Reader {
protected:
    void SetUp() override {
        Reader::SetUp();
        c->set.EQVIP = true;
        c->job.protoKnown.FL[1] = "P1";
        c->job.protoKnown.FL[2] = "P2";
        c->job.protoKnown.N = 2;
    }
    std::string Entry(int k) {
        const ZEQVIP& e = c->job.eqvip.ZE[k];
        return S(e.FN) + "|" + S(e.IMF) + "|" + std::to_string(e.PS) + "|" + S(e.NM) + "|" + std::to_string(e.PS2);
    }
};

TEST_F(Eqvip, StatementsFillTheTableInOrder) {
    V r = Read({"EQVIP P1,I1,5,\"Pump one\"", "NOP", "EQVIP p2 i2 21 \"Pump two\" 3"});
    EXPECT_TRUE(ok);
    EXPECT_EQ(r, (V{"1 // EQVIP[78] P1|I1|5 !0", "2 // NOP[68] 000|| !0", "3 // EQVIP[78] P2|I2|21 !0"}));
    ASSERT_EQ(c->job.eqvip.N, 2);
    EXPECT_EQ(Entry(1), "P1|I1|5|Pump one|0");
    EXPECT_EQ(Entry(2), "P2|I2|21|Pump two|3");
    EXPECT_EQ(c->st.notFound.N, 0);
}

TEST_F(Eqvip, AMissingPrototypeIsError59AndStopsTheReading) {
    V r = Read({"NOP", "EQVIP P9,I9,1,\"T\"", "NOP"});
    EXPECT_FALSE(ok);
    // The statement that stopped the reading is counted, so that its error
    // can be listed.
    EXPECT_EQ(r, (V{"1 // NOP[68] 000|| !0", "2 // EQVIP[78] P9|I9|1 !59"}));
    ASSERT_EQ(c->st.notFound.N, 1);
    EXPECT_EQ(c->st.notFound.FL[1].view(), "C:\\TYPMEX\\P9.USM");
    EXPECT_EQ(c->job.protoKnown.N, 2);
    // The state of the compile sequence is put back.
    EXPECT_FALSE(c->job.instanceMode);
    EXPECT_EQ(c->loop.typmexDir.view(), "");
    EXPECT_EQ(c->loop.protoName.view(), "");
    EXPECT_EQ(dos.screen, " =fu= ");
}

TEST_F(Eqvip, AnEarlierErrorStopsTheReadingAtTheNextEqvip) {
    V r = Read({"MOV A", "EQVIP P1,I1,5,\"T\"", "NOP", "JUNK"});
    EXPECT_FALSE(ok);
    EXPECT_EQ(r, (V{"1 // MOV[46] A|| !53", "2 // EQVIP[78] P1|I1|5 !0"}));
    EXPECT_EQ(c->job.eqvip.N, 1);
}

TEST_F(Eqvip, AnEqvipInTheWorkEntryStaysUncounted) {
    V lines = Nops(224);
    lines.push_back("EQVIP P9,I9,1,\"T\"");
    Read(lines);
    EXPECT_FALSE(ok);
    EXPECT_EQ(c->usr.N, 224);
    EXPECT_EQ(c->usr.SR[224].ERR, 0);
    EXPECT_EQ(c->usr.SR[225].ERR, 59);
    EXPECT_EQ(dos.screen, " =fu= " + kTooManyCommands + "225:225\n");
}

TEST_F(Eqvip, InsideAPrototypeItIsError42) {
    c->job.instanceMode = true;
    c->job.eqvip.ZE[1].FN = "KEPT";
    V r = Read({"EQVIP P1,I1,5,\"T\"", "NOP"});
    EXPECT_FALSE(ok);
    EXPECT_EQ(r, (V{"1 // EQVIP[78] P1|I1|5 !42", "2 // NOP[68] 000|| !0"}));
    // Instances leave the table of the job source alone.
    EXPECT_EQ(c->job.eqvip.N, 1);
    EXPECT_EQ(c->job.eqvip.ZE[1].FN.view(), "KEPT");
}

struct EqvipCase {
    const char* what;
    std::string line;
    int err;
    std::string entry;  // FN|IMF|PS|NM|PS2
};

const EqvipCase kEqvipCases[] = {
    {"NoOperands", "EQVIP", 26, "||0||0"},
    {"NoInstanceName", "EQVIP P1", 28, "P1||0||0"},
    {"NoNumber", "EQVIP P1,I1", 28, "P1|I1|0||0"},
    {"NoTitle", "EQVIP P1,I1,3", 28, "P1|I1|3||0"},
    {"NumberZero", "EQVIP P1,I1,0,\"T\"", 14, "P1|I1|0|T|0"},
    {"NumberAbove21", "EQVIP P1,I1,22,\"T\"", 14, "P1|I1|0|T|0"},
    {"NumberNegative", "EQVIP P1,I1,-5,\"T\"", 14, "P1|I1|0|T|0"},
    {"NumberOfElevenDigits", "EQVIP P1,I1,99999999999,\"T\"", 14, "P1|I1|0|T|0"},
    {"NumberWithALetter", "EQVIP P1,I1,5X,\"T\"", 14, "P1|I1|0|T|0"},
    {"NumberHexadecimal", "EQVIP P1,I1,$5,\"T\"", 14, "P1|I1|0|T|0"},
    {"NumberWithSignAndZeros", "EQVIP P1,I1,+0007,\"T\"", 0, "P1|I1|7|T|0"},
    {"TitleWithoutQuotes", "EQVIP P1,I1,5,T", 19, "P1|I1|5||0"},
    {"TitleWithoutClosingQuote", "EQVIP P1,I1,5,\"Pump, one", 19, "P1|I1|5||0"},
    {"TitleOfOneQuote", "EQVIP P1,I1,5,\"", 19, "P1|I1|5||0"},
    {"LongTitleIsCutTo20", "EQVIP P1,I1,5,\"" + std::string(64, 'x') + "\"", 0,
     "P1|I1|5|" + std::string(20, 'x') + "|0"},
    {"EmptyTitle", "EQVIP P1,I1,5,\"\"", 0, "P1|I1|5||0"},
    {"SecondNumberOutOfRange", "EQVIP P1,I1,5,\"T\",0", 14, "P1|I1|5|T|0"},
    {"SecondNumber", "EQVIP P1,I1,5,\"T\",21", 0, "P1|I1|5|T|21"},
    {"LongNamesAreCut", "EQVIP P1,INSTANCE12,5,\"T\"", 0, "P1|INSTANCE|5|T|0"},
    {"ErrorsAfterTheFirstAreTriedToo", "EQVIP ,,,0,T,99", 26, "||0||0"},
};

class EqvipCases : public Eqvip, public ::testing::WithParamInterface<EqvipCase> {};

TEST_P(EqvipCases, RecordsItsErrorAndFillsWhatItCan) {
    const EqvipCase& k = GetParam();
    // An entry left by an earlier file: nothing of it may stay.
    ZEQVIP& e = c->job.eqvip.ZE[1];
    e.FN = "OLD";
    e.IMF = "OLDI";
    e.NM = "OLD TITLE";
    e.PS = 9;
    e.PS2 = 9;
    Read({k.line});
    EXPECT_EQ(c->usr.SR[1].ERR, k.err);
    EXPECT_EQ(ok, k.err == 0);
    EXPECT_EQ(Entry(1), k.entry);
    // The entry is made whatever errors were recorded.
    EXPECT_EQ(c->job.eqvip.N, 1);
}

TEST_F(Eqvip, ATitleTheScannerCutIsError19) {
    // The scanner kept 80 of its 90 characters; the 80th happens to be a
    // quote, but the title's own closing quote was cut off.
    PrepState& pp = c->pp;
    pp.tok(1) = "P1";
    pp.tok(2) = "I1";
    pp.tok(3) = "5";
    pp.tok(4) = "\"" + std::string(78, 'x') + "\"";
    pp.toklen(4) = 90;
    pp.tok(5) = "";
    c->job.eqvip.N = 1;
    c->usr.SR[1].ERR = 0;
    EQVIPSTMT(*c, 1);
    EXPECT_EQ(c->usr.SR[1].ERR, 19);
    EXPECT_EQ(Entry(1), "P1|I1|5||0");
    EXPECT_EQ(c->job.eqvip.N, 2);
}

INSTANTIATE_TEST_SUITE_P(Statements, EqvipCases, ::testing::ValuesIn(kEqvipCases),
                         [](const ::testing::TestParamInfo<EqvipCase>& p) { return std::string(p.param.what); });

}  // namespace
