// The monitor-program listing: the header, the 30 columns of a monitor line,
// the source text beside the first line of a source line, error lines, the
// free-space rules and the program without lines.
#include <vector>

#include "tests/listing/listing_fixture.h"

namespace {

const std::string H1 = " ---MNT----                  -PREFIX-          -----TEXT-----  ";
const std::string H2(63, '=');

class MonitorList : public ListingTest {};

TEST_F(MonitorList, HeaderLinesAreSixtyThreeCharacters) {
    EXPECT_EQ(H1.size(), 63u);
    Source({"  HALT"});
    Stmt(1);
    Line(1, 'H', "000");
    EXPECT_TRUE(LIST_MONITOR(*c));
    EXPECT_EQ(Listing().substr(0, 130), H1 + "\r\n" + H2 + "\r\n");
}

// Monitor line 1 from source line 1: MOV (code 89, the letter Y) with the
// operand texts 12 and 5 and the types mn; then a comment line.
TEST_F(MonitorList, MovLineColumnByColumnAndACommentLine) {
    WriteFile(Lst(), std::string(1000, 'x'));  // an older listing is replaced
    Source({"  MOV 12,5", "; motor on"});
    Stmt(1);
    Line(1, 89, "12", "5", "", "mn");
    EXPECT_TRUE(LIST_MONITOR(*c));
    std::string mov = S("001") + " " + "Y" + "12" + Blanks(3) + "5" + Blanks(15) + "003" + " "  // columns 1-30
                      + " " + " mn" + " " + "001" + " " + "  MOV 12,5";                         // 31 on
    std::string comment = Blanks(35) + "002" + " " + "; motor on";
    EXPECT_EQ(Listing(), Crlf({H1, H2, mov, comment}));
    EXPECT_EQ(mov.find("001   MOV"), 35u);  // the line number in columns 36-38
    EXPECT_EQ(comment.find("002"), 35u);
    EXPECT_EQ(c->st.wrong.N, 0);  // ferr clear: a LIST listing
    EXPECT_EQ(dos->shown(), "");
}

struct PrefixCase {
    const char* what;
    char cmd;
    std::string op1, op2, op3, types;
    std::string prefix;  // columns 1-30
    std::string types3;  // columns 32-34
};

class MonitorPrefix : public ListingTest, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(MonitorPrefix, ColumnsOneToThirtyFour) {
    const PrefixCase& k = GetParam();
    Source({"X"});
    Stmt(1);
    Line(1, k.cmd, k.op1, k.op2, k.op3, k.types);
    ASSERT_TRUE(LIST_MONITOR(*c));
    std::string line = k.prefix + " " + k.types3 + " " + "001" + " " + "X";
    ASSERT_EQ(k.prefix.size(), 30u);
    EXPECT_EQ(Listing(), Crlf({H1, H2, line}));
}

const std::string C = "001 ";  // columns 1-4 of line 1

INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorPrefix,
    ::testing::Values(
        PrefixCase{"ControlByteInColumnFive", 7, "", "", "", "", C + "\x07" + std::string(21, ' ') + "003 ", "   "},
        PrefixCase{"ByteAboveAsciiInColumnFive", '\xF9', "1", "", "", "v",
                   C + "\xF9" + "1" + std::string(20, ' ') + "003 ", "  v"},
        PrefixCase{"ThirdOperandLeavesFiveOfTheSecond", 'A', "ABCDEFGH", "0123456789", "XYZ", "mnv",
                   C + "A" + "ABCDE" + "01234" + "XYZ" + "89" + std::string(6, ' ') + "003 ", "mnv"},
        PrefixCase{"LongSecondOperandCoversTheDigits", 'A', "A", "abcdefghijklmnopqrstuvwxy", "", "mn",
                   C + "A" + "A" + std::string(4, ' ') + "abcdefghijklmnopqrst", " mn"},
        PrefixCase{"LongThirdOperandStopsAtColumnThirty", 'A', "A", "B", "123456789012345678", "mmm",
                   C + "A" + "A" + std::string(4, ' ') + "B" + std::string(4, ' ') + "123456789012345", "mmm"},
        PrefixCase{"SecondOperandNeedsTheFirst", 'A', "", "5", "7", "m", C + "A" + std::string(21, ' ') + "003 ",
                   "  m"}),
    [](const ::testing::TestParamInfo<PrefixCase>& i) { return std::string(i.param.what); });

// 7 x n - 4 in hexadecimal, the last three of four digits: 003 for line 1,
// 00A for line 2, 2B8 for line 100, 623 for line 225, the last there is.
TEST_F(MonitorList, HexadecimalDigitsOfEveryLineUpToTheLast) {
    c->text.N = MAXCMD;
    for (int i = 1; i <= MAXCMD; ++i) {
        c->text.L[i] = "  NOP";
        Stmt(i);
        Line(i, 'r', "000");
    }
    ASSERT_TRUE(LIST_MONITOR(*c));
    std::string all = Listing();
    std::vector<std::string> rows;
    for (size_t p = 0, e; (e = all.find("\r\n", p)) != std::string::npos; p = e + 2)
        rows.push_back(all.substr(p, e - p));
    ASSERT_EQ(rows.size(), 2u + MAXCMD);
    auto row = [&](int n) { return rows[static_cast<size_t>(n) + 1]; };
    EXPECT_EQ(row(1), "001 r000" + Blanks(18) + "003" + Blanks(6) + "001   NOP");
    EXPECT_EQ(row(2).substr(0, 30), "002 r000" + Blanks(18) + "00A ");
    EXPECT_EQ(row(100).substr(0, 30), "100 r000" + Blanks(18) + "2B8 ");
    EXPECT_EQ(row(225), "225 r000" + Blanks(18) + "623" + Blanks(6) + "225   NOP");
}

// Source lines of 80 characters with control bytes (NUL, CR, LF, Ctrl-Z)
// go into the listing byte for byte, beside a monitor line and alone.
TEST_F(MonitorList, LongLinesWithControlBytesAreCopiedAsTheyAre) {
    std::string raw;
    for (int b = 0; b < 80; ++b) raw += static_cast<char>(b % 4 == 0 ? "\0\r\n\x1A"[b / 4 % 4] : 'a' + b % 26);
    ASSERT_EQ(raw.size(), 80u);
    Source({raw, raw});
    Stmt(1);
    Line(1, 'H', "000");
    EXPECT_TRUE(LIST_MONITOR(*c));
    EXPECT_EQ(Listing(),
              Crlf({H1, H2, "001 H000" + Blanks(18) + "003" + Blanks(6) + "001 " + raw, Blanks(35) + "002 " + raw}));
}

// INC A,B makes two statements of one source line; the second has error 9.
TEST_F(MonitorList, ErrorOfTheSecondLineOfASourceLineIsNumberedTwo) {
    Source({"  INC A,B", "  HALT"});
    Stmt(1);
    Stmt(1, 9);
    Stmt(2, 21);
    Line(1, 'q', "A", "", "", "m");
    Line(2, 'q', "B", "", "", "m");
    Line(3, 'H', "000");
    c->job.ferr = true;  // the conversion failed
    EXPECT_TRUE(LIST_MONITOR(*c));
    EXPECT_EQ(Listing(),
              Crlf({H1, H2, "001 qA" + Blanks(20) + "003" + " " + " " + "  m" + " " + "001" + " " + "  INC A,B",
                    "002 qB" + Blanks(20) + "00A" + " " + " " + "  m",
                    "*******2: " + S("Недопустимый операнд"_cp) + "********9",
                    "003 H000" + Blanks(18) + "011" + " " + " " + "   " + " " + "002" + " " + "  HALT",
                    "*******1: " + S("Параметр - не цифра"_cp) + "********21"}));
    EXPECT_EQ(c->st.wrong.N, 1);
    EXPECT_EQ(dos->shown(), S("Некорректный файл "_cp) + "LINE1USM\\PROG.USM [   1 ] \n");
}

// Statements 1, 2, 3 on source lines 1, 3, 2: monitor line 3 would belong
// to a line already passed, so it and the rest are not listed.
TEST_F(MonitorList, LinesOutOfStepWithTheSourceAreLeftOut) {
    Source({"L1", "L2", "L3", "L4"});
    Stmt(1);
    Stmt(3);
    Stmt(2, 4);
    Line(1, 'a');
    Line(2, 'b');
    Line(3, 'c');
    EXPECT_TRUE(LIST_MONITOR(*c));
    EXPECT_EQ(Listing(), Crlf({H1, H2, "001 a" + Blanks(21) + "003" + Blanks(6) + "001 L1", Blanks(35) + "002 L2",
                               "002 b" + Blanks(21) + "00A" + Blanks(6) + "003 L3", Blanks(35) + "004 L4"}));
}

TEST_F(MonitorList, EmptyProgramWritesNoFileAndOnlyChecksTheDisk) {
    WriteFile(Lst(), "old");
    Source({"A EQU 5"});
    Stmt(1);
    c->job.ferr = true;
    EXPECT_TRUE(LIST_MONITOR(*c));
    EXPECT_EQ(Listing(), "old");
    EXPECT_EQ(c->st.wrong.N, 0);
    dos->freeBytes = 10240;
    EXPECT_TRUE(LIST_MONITOR(*c));
    EXPECT_EQ(dos->shown(), "");
    dos->freeBytes = 10239;
    EXPECT_FALSE(LIST_MONITOR(*c));
    EXPECT_EQ(dos->shown(), DiskEnd());
    EXPECT_TRUE(c->st.stop);
    EXPECT_EQ(Listing(), "old");
}

// With f bytes free a source line goes in when its length + 36 < f, a
// further monitor line of it when 36 < f; error lines always go in.
struct FreeCase {
    const char* what;
    int64_t free;
    std::vector<std::string> lines;
};

class MonitorFree : public ListingTest, public ::testing::WithParamInterface<FreeCase> {};

TEST_P(MonitorFree, LinesAreLeftOutErrorLinesAreNot) {
    const FreeCase& k = GetParam();
    Source({"; ab", "; abcdefghi", "  INC A,B"});
    Stmt(3, 9);
    Stmt(3);
    Line(1, 'q', "A", "", "", "m");
    Line(2, 'q', "B", "", "", "m");
    c->job.ferr = true;
    dos->freeBytes = k.free;
    EXPECT_FALSE(LIST_MONITOR(*c));
    std::string want = Crlf({H1, H2});
    for (const std::string& l : k.lines) want += l + "\r\n";
    EXPECT_EQ(Listing(), want);
    // The wrong-file line, then the disk end with its Latin K and O.
    EXPECT_EQ(dos->shown(), S("Некорректный файл "_cp) + "LINE1USM\\PROG.USM [   1 ] \n" + DiskEnd());
    EXPECT_EQ(dos->screen.substr(dos->screen.size() - DiskEnd().size(), 2), "\x4B\x4F");
    EXPECT_TRUE(c->st.stop);
}

const std::string E9 = "*******1: " + std::string("Недопустимый операнд"_cp) + "********9";
const std::string B2 = "002 qB" + std::string(20, ' ') + "00A" + "  " + "  m";

INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorFree,
    ::testing::Values(FreeCase{"FortySix",
                               46,
                               {std::string(35, ' ') + "001 ; ab",
                                "001 qA" + std::string(20, ' ') + "003" + "  " + "  m" + " 003   INC A,B", E9, B2}},
                      FreeCase{"FortyFive", 45, {std::string(35, ' ') + "001 ; ab", E9, B2}},
                      FreeCase{"ThirtySeven", 37, {E9, B2}}, FreeCase{"ThirtySix", 36, {E9}},
                      FreeCase{"None", 0, {E9}}),
    [](const ::testing::TestParamInfo<FreeCase>& i) { return std::string(i.param.what); });

}  // namespace
