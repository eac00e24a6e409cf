// Statements through the monitor generation and the conversion: what the
// line handlers leave is what the converters take, down to the bytes of the
// command files, and the not-found list forgets a program once it is made.
#include <gtest/gtest.h>

#include "compiler/lang/cmdtable.h"
#include "tests/convert/convert_fixture.h"

namespace {

class Pipeline : public ConvertTest {
protected:
    // Appends statement N+1 as the statement reader leaves it.
    void Stmt(std::string_view label, std::string_view cmd, std::string_view op1 = "", std::string_view op2 = "",
              std::string_view op3 = "") {
        int k = ++c->usr.N;
        ZUSR& s = c->usr.SR[k];
        s = ZUSR();
        int index = 0;
        ASSERT_TRUE(FINDCMD(cmd, index)) << cmd;
        s.PTCMD = static_cast<uint8_t>(index);
        s.CMD = cmd;
        s.MET[1] = label;
        s.OP1 = op1;
        s.OP2 = op2;
        s.OP3 = op3;
        s.NSTR = static_cast<int16_t>(k);
    }
    bool Compile() {
        c->job.ferr = false;
        return GENMNT(*c) && CONVERT(*c);
    }
};

TEST_F(Pipeline, AProgramOfTextsCellsFilesAndData) {
    Stmt("", "WRITE", "M[3]", "M[10]", "\"Hello\"");
    Stmt("TXT", "DS", "000", "000", "\"Data\"");
    Stmt("", "REPLN", "5", "TXT", "0");
    Stmt("NUM", "DW", "7");
    Stmt("", "MKPROC", "5", "NUM");
    Stmt("", "CALLF", "PUMP");
    Stmt("", "START", "5", "PUMP");
    Stmt("", "HALT");
    ASSERT_TRUE(Compile()) << dos->shown();
    // Header: no names, 8 commands, 2 write strings, 1 file name.
    // 61 bytes a write string: two entries of 57, then 8 bytes of the third.
    Bytes texts = Hex("38") + "Hello" + std::string(51, ' ') + Hex("38") + "Data" + std::string(52, ' ') + Hex("38") +
                  std::string(7, ' ');
    Bytes files = Hex("08") + "PUMP    ";
    EXPECT_EQ(File("PROG.cmm"), Hex("00 08 02 01  00 08 02 01"
                                    "77 03 00 0A 00 01 00 22 00"  // WRITE M[3], M[10], text 1
                                    "72 00 00 00 00 02 00 00 00"  // DS: text 2, written as data
                                    "4B 05 00 02 00 00 00 00 00"  // REPLN: text 2 of line 2
                                    "72 07 00 00 00 00 00 00 00"  // DW 7
                                    "47 05 00 07 00 00 00 00 00"  // MKPROC: OP1 of line 4
                                    "71 01 00 00 00 00 00 00 00"  // CALLF file 1
                                    "30 05 00 01 00 00 00 00 00"  // START 5, file 1
                                    "63 00 00 00 00 00 00 00 00") +
                                    texts + files);
    EXPECT_EQ(File("PROG.cmn"), Hex("00 08 02 01"
                                    "77 03 0A 01 00 02 02"  // 3 + 10 x 256, text 1, kinds 2, 2
                                    "72 00 00 00 00 02 00"
                                    "4B 05 00 02 00 00 00"  // REPLN of a number: its own code
                                    "72 07 00 00 00 00 00"
                                    "47 05 00 07 00 00 00"
                                    "71 01 00 00 00 00 00"
                                    "30 05 00 01 00 00 00"
                                    "63 00 00 00 00 00 00") +
                                    texts + files);
    EXPECT_EQ(c->st.commandsGenerated, 8);
}

// Named values reach the command as their 16 bits, also those whose value
// text needs six characters.
TEST_F(Pipeline, NamedValuesOfSixCharactersReachTheCommandWhole) {
    Stmt("BIG", "EQU", "40000");
    Stmt("NEG", "EQU", "-12345");
    Stmt("", "MOV", "M[1]", "BIG");
    Stmt("", "MOV", "M[2]", "NEG");
    Stmt("", "HALT");
    ASSERT_TRUE(Compile()) << dos->shown();
    EXPECT_EQ(static_cast<uint16_t>(c->cnv.pgmn.PGMS[1].OP2), 0x9C40);
    EXPECT_EQ(c->cnv.pgmn.PGMS[2].OP2, -12345);
}

// A file command names a program not made yet: it is on the not-found list
// until that program is converted; one that is never made stays, with its
// path.
TEST_F(Pipeline, AProgramMadeLaterInTheRunIsNoLongerMissing) {
    Stmt("", "CALLF", "LATER");
    Stmt("", "CALLF", "NOWHERE.CMM");
    Stmt("", "HALT");
    ASSERT_TRUE(Compile());
    ASSERT_EQ(c->st.notFound.N, 2);
    EXPECT_EQ(c->st.notFound.FL[1], "C:\\OUT\\LATER.CM*");
    EXPECT_EQ(c->st.notFound.FL[2], "C:\\OUT\\NOWHERE.CM*");

    Fresh();
    c->job.currentBaseName = "Later";
    Stmt("", "HALT");
    ASSERT_TRUE(Compile());
    EXPECT_TRUE(Exists("Later.cmm"));
    ASSERT_EQ(c->st.notFound.N, 1);
    EXPECT_EQ(c->st.notFound.FL[1], "C:\\OUT\\NOWHERE.CM*");
}

// The first operands of a text command are checked; a DS is not, and a
// WRITE of two operands (the second the default 000) passes.
TEST_F(Pipeline, TextCommandsOfTheWriteGroup) {
    Stmt("", "WRITE", "22", "1", "\"A\"");
    Stmt("", "WRITE", "1", "56", "\"B\"");
    Stmt("", "WRITE", "1", "000", "\"C\"");
    Stmt("", "DS", "000", "000", "\"D\"");
    ASSERT_TRUE(GENMNT(*c));
    EXPECT_FALSE(CONVERT(*c));
    EXPECT_EQ(Err(1), 36);
    EXPECT_EQ(Err(2), 37);
    EXPECT_EQ(Err(3), 0);
    EXPECT_EQ(Err(4), 0);
    EXPECT_FALSE(Exists("PROG.cmm"));
}

// A label on a trailing VAR names the line after the last one: the text
// commands and LENGTH refuse it instead of reading what an earlier program
// left in that line.
TEST_F(Pipeline, ALabelOnATrailingVarNamesNoLine) {
    Stmt("", "WRITE", "1", "0", "END");
    Stmt("", "LENGTH", "M[1]", "END", "3");
    Stmt("", "HALT");
    Stmt("END", "VAR", "1");
    ASSERT_TRUE(GENMNT(*c));
    ASSERT_EQ(c->mnt.N, 3);
    c->mnt.TR[4].NW = 7;  // what an earlier program may have left
    c->mnt.TR[4].OP3 = "\"left over\"";
    EXPECT_FALSE(CONVERT(*c));
    EXPECT_EQ(Err(1), 18);
    EXPECT_EQ(Err(2), 18);
    EXPECT_EQ(Err(3), 0);
}

// The cell operands of SETDAT and CHKPSK are held to the cells the monitor
// has.
TEST_F(Pipeline, CellsBeyondTheMonitorAreRefused) {
    Stmt("L", "SETDAT", "M[999]", "M[999]", "5");
    Stmt("", "CHKPSK", "M[0]", "M[0]", "L");
    Stmt("", "CHKPSK", "5", "M[1]", "L");
    ASSERT_TRUE(GENMNT(*c));
    EXPECT_FALSE(CONVERT(*c));
    EXPECT_EQ(Err(1), 36);
    EXPECT_EQ(Err(2), 36);
    EXPECT_EQ(Err(3), 49);
}

// PUT packs two operands into one word of the 7-byte form: 300 does not fit.
TEST_F(Pipeline, PutOfAnOperandBeyondAByteFailsNarrowing) {
    Stmt("", "PUT", "M[1]", "300", "2");
    Stmt("", "PUT", "M[1]", "255", "2");
    ASSERT_TRUE(GENMNT(*c));
    EXPECT_FALSE(CONVERT(*c));
    EXPECT_TRUE(Exists("PROG.cmm"));
    EXPECT_FALSE(Exists("PROG.cmn"));
    EXPECT_NE(dos->shown().find("ERROR in CMND 1\n"), std::string::npos) << dos->shown();
    EXPECT_EQ(dos->shown().find("ERROR in CMND 2"), std::string::npos) << dos->shown();
}

}  // namespace
