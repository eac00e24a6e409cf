// The two passes over whole statement tables: line numbers and statement
// links, the name tables and their duplicates, the limits of the tables, the
// write strings of the WRITE group, the files named by file commands, the
// EQVIP-present flag and the procedure tables of the passes.
#include <string>
#include <vector>

#include "compiler/driver/context.h"
#include "compiler/monitor/genmnt.h"
#include "compiler/monitor/handlers.h"
#include "compiler/monitor/lines.h"
#include "tests/monitor/monitor_fixture.h"

namespace {

using V = std::vector<int>;
const std::string Q = "\"";

std::string blanks(size_t n) { return std::string(n, ' '); }

class Generation : public MonitorTest {
protected:
    void SetUp() override { make_world(NOBASE); }
    std::vector<std::string> not_found() const {
        std::vector<std::string> v;
        for (int i = 1; i <= c->st.notFound.N; ++i) v.emplace_back(c->st.notFound.FL[i].view());
        return v;
    }
};

TEST_F(Generation, LinesAreNumberedAndLinkedToTheirStatements) {
    add({{"", "HALT"}, {"X", "EQU", "1"}, {"", "VAR", "Y"}, {"", "HALT"}});
    EXPECT_TRUE(gen());
    EXPECT_EQ(dos.screen, " =fm= ");
    EXPECT_EQ(c->mnt.N, 2);
    EXPECT_EQ(line(1).NLN.view(), "001");
    EXPECT_EQ(line(1).STRK, 1);
    EXPECT_EQ(line(2).NLN.view(), "002");
    EXPECT_EQ(line(2).STRK, 4);  // EQU and VAR made no line
    // A line beyond the program keeps the reset state.
    EXPECT_EQ(show(line(3)).substr(2), show(0, ".", ".", ".", "", 0, 0).substr(2));
    EXPECT_EQ(line(3).NLN.view(), "");
}

TEST_F(Generation, LinesOfAnEarlierProgramAreResetButKeepCmdAndStrk) {
    add({{"", "WAIT", "5"}, {"", "WAIT", "6"}});
    EXPECT_TRUE(gen());
    c->usr.N = 0;
    add({{"", "HALT"}});
    EXPECT_TRUE(gen());
    EXPECT_EQ(c->mnt.N, 1);
    EXPECT_EQ(show(line(2)), show(0x76, ".", ".", ".", "", 0, 0));
    EXPECT_EQ(line(2).STRK, 2);
}

TEST_F(Generation, OnlyEquStatementsMakeNoLines) {
    add({{"A", "EQU", "1"}, {"B", "EQU", "2"}});
    EXPECT_TRUE(gen());
    EXPECT_EQ(c->mnt.N, 0);
    EXPECT_EQ(c->mon.data.N, 2);
}

TEST_F(Generation, SameLabelTwiceStopsBeforeTheSecondPass) {
    add({{"A", "HALT"}, {"A", "HALT"}, {"", "JMP", "A"}});
    EXPECT_FALSE(gen());
    EXPECT_EQ(errs(), (V{0, 2, 0}));
    EXPECT_EQ(c->mon.labels.N, 1);
    EXPECT_EQ(c->mnt.N, 0);
    EXPECT_EQ(line(1).OP1.view(), ".");  // no line was built
}

// Labels that differ only in their last character are different labels,
// also where their names meet in the index (BZ comes after B5 and PP, OD,
// S7 fill the places between): seven commands and no error.
TEST_F(Generation, LabelsThatDifferInTheirLastCharacterAreApart) {
    add({{"PP", "HALT"},
         {"OD", "HALT"},
         {"S7", "HALT"},
         {"B5", "HALT"},
         {"BZ", "HALT"},
         {"", "JMP", "BZ"},
         {"", "HALT"}});
    EXPECT_TRUE(gen());
    EXPECT_EQ(errs(), (V{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c->mnt.N, 7);
}

TEST_F(Generation, LabelsAfterADuplicateOfTheSameStatementAreNotEntered) {
    add({{"A", "HALT"}});
    add({{"B", "HALT"}});
    c->usr.SR[2].MET[2] = "A";
    c->usr.SR[2].MET[3] = "C";
    EXPECT_FALSE(gen());
    EXPECT_EQ(errs(), (V{0, 2}));
    ASSERT_EQ(c->mon.labels.N, 2);
    EXPECT_EQ(c->mon.labels.MT[2].IM.view(), "B");
}

TEST_F(Generation, ThreeLabelsOfOneStatementNameItsLine) {
    add({{"", "HALT"}, {"A", "HALT"}, {"", "JMP", "B"}, {"", "JMP", "C"}});
    c->usr.SR[2].MET[2] = "B";
    c->usr.SR[2].MET[3] = "C";
    EXPECT_TRUE(gen());
    EXPECT_EQ(line(3).OP1.view(), " 002");
    EXPECT_EQ(line(4).OP1.view(), " 002");
}

// The name of an EQU or a DW is also its label, and labels are compared
// first: the same name twice is a double label. A double name of its own
// (16) is left for EQU names that are equal in the 8 characters kept.
TEST_F(Generation, SameNameTwiceInEquOrDataLines) {
    struct Row {
        const char* what;
        std::vector<St> prog;
        V err;
    } rows[] = {
        {"two EQU of one name", {{"X", "EQU", "1"}, {"X", "EQU", "2"}, {"", "HALT"}}, {0, 2, 0}},
        {"EQU names equal in 8 characters", {{"SPEEDLIMIT", "EQU", "1"}, {"SPEEDLIMX", "EQU", "2"}}, {0, 16}},
        {"two DW of one name", {{"D", "DW", "1"}, {"D", "DW", "2"}}, {0, 2}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        c = std::make_unique<Ctx>(dos);
        make_world(NOBASE);
        add(r.prog);
        EXPECT_FALSE(gen());
        EXPECT_EQ(errs(), r.err);
        EXPECT_EQ(c->mnt.N, 0);  // no second pass
    }
}

// A data-line name already in the operand-name table is error 31; the label
// test of the same name comes first in a whole pass, so DEFOPN is asked
// directly here.
TEST_F(Generation, DataLineNameTwice) {
    add({{"D", "DW", "1"}});
    c->mon.curst = 1;
    c->mnt.N = 4;
    c->mon.opnames.N = 2;
    c->mon.opnames.MT[1].IM = "D";
    DEFOPN(*c);
    EXPECT_EQ(errs(), (V{31}));
    EXPECT_EQ(c->mon.opnames.N, 3);
    EXPECT_EQ(c->mnt.N, 5);
}

// The statement reader makes unlabelled copies of a repeated DW, DR or EQU;
// they name nothing and cannot clash.
TEST_F(Generation, UnnamedStatementsEnterNoName) {
    add({{"X", "DW", "5"},
         {"", "DW", "6"},
         {"", "DW", "7"},
         {"", "DR", "1"},
         {"", "DR", "2"},
         {"", "EQU", "1"},
         {"", "EQU", "2"},
         {"", "MOV", "M[1]", "X"}});
    EXPECT_TRUE(gen());
    EXPECT_EQ(errs(), no_errs());
    EXPECT_EQ(c->mon.opnames.N, 1);
    EXPECT_EQ(c->mon.data.N, 0);
    EXPECT_EQ(c->mnt.N, 6);
    EXPECT_EQ(show(line(6)), show(0x59, " 001", " 001", "", "mv", 0x12, 0));
}

// A value that is not a number is error 9 on the EQU, and the entry is made.
TEST_F(Generation, EquValueThatIsNoNumber) {
    struct Row {
        const char* what;
        const char* name;
        const char* value;
    } rows[] = {
        {"a parameter", "LIMIT", "&MAXP"},
        {"a fraction", "T", "1.5"},
        {"nothing (# X=)", "X", ""},
        {"beyond 32 bits", "BIG", "99999999999"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        c = std::make_unique<Ctx>(dos);
        make_world(NOBASE);
        add({{r.name, "EQU", r.value}, {"", "CMP", "M[1]", r.name}});
        EXPECT_FALSE(gen());
        EXPECT_EQ(errs(), (V{9, 0}));
        ASSERT_EQ(c->mon.data.N, 1);
        EXPECT_EQ(c->mon.data.DT[1].IM.view(), r.name);
        EXPECT_EQ(c->mon.data.DT[1].STRKS.view(), std::string(r.value).substr(0, 5));
        EXPECT_EQ(c->mon.data.DT[1].WW, 0);
    }
}

TEST_F(Generation, EquValuesAreNumbersCutTo16Bits) {
    add({{"A", "EQU", " -5"}, {"B", "EQU", "$10"}, {"C", "EQU", "+70000"}, {"D", "EQU", "-$FFFF"}});
    EXPECT_TRUE(gen());
    EXPECT_EQ(c->mon.data.DT[1].WW, -5);
    EXPECT_EQ(c->mon.data.DT[2].WW, 16);
    EXPECT_EQ(c->mon.data.DT[3].WW, 70000 - 65536);
    EXPECT_EQ(c->mon.data.DT[4].WW, 1);
}

// 76 statements of three labels: the 226th label does not fit; it is refused
// on its statement and the table keeps its 225 entries.
TEST_F(Generation, TheLabel226IsRefusedAndTheTableStays) {
    for (int i = 1; i <= 76; ++i) {
        add({{"L" + std::to_string(3 * i - 2), "HALT"}});
        c->usr.SR[i].MET[2] = "L" + std::to_string(3 * i - 1);
        c->usr.SR[i].MET[3] = "L" + std::to_string(3 * i);
    }
    EXPECT_FALSE(gen());
    V want(76, 0);
    want[75] = 47;
    EXPECT_EQ(errs(), want);
    ASSERT_EQ(c->mon.labels.N, 225);
    EXPECT_EQ(c->mon.labels.MT[225].IM.view(), "L225");
    EXPECT_EQ(c->mon.labels.MT[225].STRKI, 75);
    EXPECT_EQ(c->mon.labels.MT[1].IM.view(), "L1");
}

// Names are looked up through an index: in nearly full tables every name
// must still give its own entry, and the next program must not see the
// names of the one before.
TEST_F(Generation, EveryNameOfFullTablesIsFoundAndNoneOfAnEarlierProgram) {
    // EQU names are labels too: 120 of them and 100 labels of lines.
    for (int i = 1; i <= 120; ++i) add({{"E" + std::to_string(i), "EQU", std::to_string(1000 + i)}});
    for (int i = 1; i <= 100; ++i) add({{"L" + std::to_string(i), "JMP", "L" + std::to_string(101 - i)}});
    for (int i = 1; i <= 20; ++i) add({{"", "WAIT", "E" + std::to_string(6 * i)}});
    EXPECT_TRUE(gen());
    EXPECT_EQ(errs(), no_errs());
    ASSERT_EQ(c->mnt.N, 120);
    for (int i = 1; i <= 100; ++i) {
        char want[16];
        std::snprintf(want, sizeof want, " %03d", 101 - i);
        EXPECT_EQ(line(i).OP1.view(), want) << "line " << i;
    }
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(line(100 + i).OP1.view(), std::to_string(1000 + 6 * i)) << i;

    c->usr.N = 0;
    add({{"M1", "JMP", "M1"}, {"", "JMP", "L1"}, {"", "WAIT", "E10"}});
    EXPECT_FALSE(gen());
    EXPECT_EQ(errs(), (V{0, 18, 43}));
    EXPECT_EQ(line(1).OP1.view(), " 001");
}

TEST_F(Generation, TheEqu201IsRefusedAndTheTableStays) {
    for (int i = 1; i <= 201; ++i) add({{"E" + std::to_string(i), "EQU", std::to_string(i)}});
    EXPECT_FALSE(gen());
    V want(201, 0);
    want[200] = 47;
    EXPECT_EQ(errs(), want);
    ASSERT_EQ(c->mon.data.N, 200);
    EXPECT_EQ(c->mon.data.DT[200].IM.view(), "E200");
    EXPECT_EQ(c->mon.data.DT[200].WW, 200);
}

TEST_F(Generation, TheLine226IsRefused) {
    for (int i = 1; i <= 226; ++i) add({{"", "HALT"}});
    EXPECT_FALSE(gen());
    V want(226, 0);
    want[225] = 47;
    EXPECT_EQ(errs(), want);
    EXPECT_EQ(c->mnt.N, 0);
}

// With every line in use, a statement that makes no line still passes
// through the second pass without a line of its own.
TEST_F(Generation, AFullProgramEndingWithAnEqu) {
    for (int i = 1; i <= 225; ++i) add({{"", "HALT"}});
    add({{"X", "EQU", "1"}});
    EXPECT_TRUE(gen());
    EXPECT_EQ(c->mnt.N, 225);
    EXPECT_EQ(line(225).NLN.view(), "225");
    EXPECT_EQ(line(225).STRK, 225);
}

TEST_F(Generation, EqvipStatementsSetThePresentFlagAndMakeNoLine) {
    add({{"", "HALT"}, {"", "EQVIP", "P", "I", "1"}, {"", "HALT"}});
    EXPECT_TRUE(gen());
    EXPECT_TRUE(c->job.eqvipPresent);
    EXPECT_EQ(c->mnt.N, 2);
    EXPECT_EQ(line(2).STRK, 3);

    c = std::make_unique<Ctx>(dos);
    add({{"", "HALT"}});
    EXPECT_TRUE(gen());
    EXPECT_FALSE(c->job.eqvipPresent);
}

// A tick counter that moves on every reading: GENMNT reads it once at its
// start and once at its end.
class TickingDos : public FakeDos {
public:
    uint32_t t = 100;
    uint32_t ticks() override { return t++; }
};

TEST_F(Generation, TheMntPhaseCountsItsTicks) {
    TickingDos ticking;
    Ctx k(ticking);
    k.usr.N = 0;
    EXPECT_TRUE(GENMNT(k));
    EXPECT_EQ(k.st.acc[phMnt], 1);
    EXPECT_EQ(ticking.screen, " =fm= ");
}

// The write strings: the 27th quoted text of a program is stored, the 28th
// is error 22; a text is the characters inside its quotes, blank-padded.
TEST_F(Generation, WriteStringsOfAProgram) {
    for (int i = 1; i <= 28; ++i) add({{"", "WRITE", "1", "2", Q + "T" + std::to_string(i) + Q}});
    EXPECT_FALSE(gen());
    V want(28, 0);
    want[27] = 22;
    EXPECT_EQ(errs(), want);
    EXPECT_EQ(c->mon.NWSTR, 28);
    EXPECT_EQ(line(27).NW, 27);
    EXPECT_EQ(c->mon.WSTR[27].view(), "T27" + blanks(53));
    EXPECT_EQ(line(28).NW, 0);
    EXPECT_EQ(line(28).OP3.view(), Q + "T28" + Q);
    for (int i = 28; i <= MAXWRITE; ++i) EXPECT_EQ(c->mon.WSTR[i].view(), blanks(56)) << i;
}

TEST_F(Generation, WriteStringForms) {
    std::string nul(1, '\0');
    std::string long57(57, 'A');
    add({{"", "DS", "000", "000", Q + "ABC" + nul},  // end mark of "\0"
         {"", "WRITE", "1", "2", Q + Q},             // nothing inside
         {"", "MOVS2V", "1", "2", Q + long57},       // 58 characters, no closing quote
         {"", "MOVV2S", "1", "2", Q + "X"}});        // two characters: nothing inside
    EXPECT_TRUE(gen());
    EXPECT_EQ(c->mon.WSTR[1].view(), "ABC" + blanks(53));
    EXPECT_EQ(c->mon.WSTR[2].view(), blanks(56));
    EXPECT_EQ(c->mon.WSTR[3].view(), std::string(56, 'A'));
    EXPECT_EQ(c->mon.WSTR[4].view(), blanks(56));
    EXPECT_EQ(show(line(1)), show(0xed, " 000", " 000", Q + "ABC" + nul, "nn", 0, 1));
    EXPECT_EQ(line(4).NW, 4);
    EXPECT_EQ(c->mon.NWSTR, 5);
}

// The title comes in once per "@"; what it brings is not replaced again, and
// the line keeps 58 characters of the result.
TEST_F(Generation, InstanceTitleInALongText) {
    make_world(INSTANCE);
    c->job.eqvip.ZE[1].NM = "@TITLE@OF@TWENTY@@@@";
    add({{"", "WRITE", "1", "2", Q + "@-" + std::string(40, '.') + "-@" + Q}});
    EXPECT_TRUE(gen());
    std::string title = "@TITLE@OF@TWENTY@@@@";
    std::string t = Q + title + "-" + std::string(40, '.') + "-" + title + Q;
    EXPECT_EQ(line(1).OP3.view(), t.substr(0, 58));
    EXPECT_EQ(c->mon.WSTR[1].view(), t.substr(1, 56));
}

// Files named by file commands: the name without its extension, and the
// command file looked for in the output directory, under "mex" or in the
// mechanism's directory M<d>.
TEST_F(Generation, FileCommandsLookForTheirCommandFiles) {
    add({{"", "STOP", "PROG.CMM"},
         {"", "GOTOF", "ABCDEFGHIJ.X"},
         {"", "CALLM", "lib.x"},
         {"", "START", "5", "PUMP"},
         {"", "START", "123", "NAME.EXT"}});
    EXPECT_TRUE(gen());
    EXPECT_EQ(show(line(1)), show(0x3a, "PROG", "", "", "", 0, 0));
    EXPECT_EQ(show(line(2)), show(0x6f, "ABCDEFGH", "", "", "", 0, 0));
    EXPECT_EQ(show(line(3)), show(0x4f, "lib", "", "", "", 0, 0));
    EXPECT_EQ(show(line(4)), show(0x30, " 005", "PUMP", "", "n", 0, 0));
    EXPECT_EQ(show(line(5)), show(0x30, " 123", "NAME", "", "n", 0, 0));
    EXPECT_EQ(not_found(),
              (std::vector<std::string>{"C:\\LINE1\\PROG.CM*", "C:\\LINE1\\ABCDEFGH.CM*", "C:\\OUT\\MEX\\LIB.CM*",
                                        "C:\\OUT\\M05\\PUMP.CM*", "C:\\OUT\\M23\\NAME.CM*"}));
}

TEST_F(Generation, OutputBaseWithItsBackslash) {
    c->set.outputBase = "C:\\OUT\\";
    add({{"", "CALLM", "LIB"}, {"", "START", "5", "PUMP"}});
    EXPECT_TRUE(gen());
    EXPECT_EQ(not_found(), (std::vector<std::string>{"C:\\OUT\\MEX\\LIB.CM*", "C:\\OUT\\M05\\PUMP.CM*"}));
}

// A file that exists is not recorded.
class FindingDos : public FakeDos {
public:
    std::string present;
    bool findAll(std::string_view pattern, uint8_t, std::vector<SearchRec>& out) override {
        out.clear();
        if (pattern == present) out.push_back(SearchRec{Str<12>("PROG.CMM"), 0, 0, 0});
        return true;
    }
};

TEST_F(Generation, AFileThatExistsIsNotRecorded) {
    FindingDos finding;
    finding.present = "C:\\LINE1\\PROG.CM*";
    Ctx k(finding);
    k.job.outputDir = "C:\\LINE1";
    int index = 0;
    ASSERT_TRUE(FINDCMD("STOP", index));
    k.usr.N = 1;
    k.usr.SR[1].PTCMD = static_cast<uint8_t>(index);
    k.usr.SR[1].OP1 = "prog.cmm";
    EXPECT_TRUE(GENMNT(k));
    EXPECT_EQ(k.st.notFound.N, 0);
    EXPECT_EQ(k.mnt.TR[1].OP1.view(), "prog");
}

// Every command of the table has its second-pass handler; the three that
// make no line have NOLINE; codes of no command do nothing.
TEST_F(Generation, ProcedureTablesOfThePasses) {
    for (int i = 1; i <= NTC; ++i) {
        uint8_t code = tc[i].code;
        bool noline = code == 0xf9 || code == 0x01 || code == 0xfe;
        EXPECT_EQ(HANDLER_OF(code) == NOLINE, noline) << tc[i].idtf.view();
        EXPECT_NE(HANDLER_OF(code), NOACTION) << tc[i].idtf.view();
    }
    SETPASS2(*c);
    EXPECT_EQ(c->mon.mntproc[0x02], NOACTION);
    EXPECT_EQ(c->mon.mntproc[0x59], GENVAL2);
    EXPECT_EQ(c->mon.mntproc[0xee], GENVAL2);
    SETPASS1(*c);
    EXPECT_EQ(c->mon.mntproc[0x02], NEXTLINE);
    EXPECT_EQ(c->mon.mntproc[0xf9], DEFDATA);
    EXPECT_EQ(c->mon.mntproc[0xfe], MARKEQVIP);
    EXPECT_EQ(c->mon.mntproc[0x01], NOACTION);
    EXPECT_EQ(c->mon.mntproc[0x72], DEFOPN);
    EXPECT_EQ(c->mon.mntproc[0xf8], DEFOPN);
}

}  // namespace
