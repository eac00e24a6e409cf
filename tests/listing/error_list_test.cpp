// The error listing: the header, the numbered source lines, the error lines
// under them in line order, the free-space rules and the wrong-file entry.
#include <vector>

#include "tests/listing/listing_fixture.h"

namespace {

const std::string H1 = std::string("стр   -----TEXT-------"_cp);
const std::string H2(23, '=');
const std::string E4 = std::string("Неверная команда"_cp);      // message 4
const std::string E9 = std::string("Недопустимый операнд"_cp);  // message 9

class ErrorList : public ListingTest {};

// Three source lines, the second with a statement of error 4.
TEST_F(ErrorList, ThreeLinesAndTheErrorUnderTheSecond) {
    WriteFile(Lst(), std::string(500, 'x'));
    Source({"  NOP", "X: FOO 1", "  HALT"});
    Stmt(1);
    Stmt(2, 4);
    Stmt(3);
    c->usr.SR[4].NSTR = 3;  // left by an earlier file: beyond the count
    c->usr.SR[4].ERR = 16;
    EXPECT_TRUE(LIST_ERRORS(*c));
    EXPECT_EQ(Listing(), Crlf({H1, H2, " 001    NOP", " 002  X: FOO 1", "***********(4) 1: " + E4 + "**********",
                               " 003    HALT"}));
    ASSERT_EQ(c->st.wrong.N, 1);
    EXPECT_EQ(c->st.wrong.FL[1].view(), "LINE1USM\\PROG.USM");
    EXPECT_EQ(dos->shown(), S("Некорректный файл "_cp) + "LINE1USM\\PROG.USM [   1 ] \n");
}

// Two statements of one line, only the second failing; a message that ends
// in a blank keeps it (message 2).
TEST_F(ErrorList, SecondStatementOfALineIsNumberedTwo) {
    Source({"  INC A,B", "L: NOP"});
    Stmt(1);
    Stmt(1, 9);
    Stmt(2, 2);
    EXPECT_TRUE(LIST_ERRORS(*c));
    EXPECT_EQ(Listing(), Crlf({H1, H2, " 001    INC A,B", "***********(9) 2: " + E9 + "**********", " 002  L: NOP",
                               "***********(2) 1: " + S("Двойная метка "_cp) + "**********"}));
}

// Line 12 whose first statement has error 17; the line numbers of lines 7
// and 12.
TEST_F(ErrorList, LineNumbersHaveABlankAndThreeDigits) {
    Source({";1", ";2", ";3", ";4", ";5", ";6", ";7", ";8", ";9", ";10", ";11", "  FOO"});
    Stmt(12, 17);
    EXPECT_TRUE(LIST_ERRORS(*c));
    EXPECT_EQ(Listing(), Crlf({H1, H2, " 001  ;1", " 002  ;2", " 003  ;3", " 004  ;4", " 005  ;5", " 006  ;6",
                               " 007  ;7", " 008  ;8", " 009  ;9", " 010  ;10", " 011  ;11", " 012    FOO",
                               "***********(17) 1: " + S("Отсутствует \"=\""_cp) + "**********"}));
}

// Statements 1, 2, 3 on lines 2, 1, 3: statement 2 is not on the line being
// listed when its turn comes, so neither it nor any later one is reported.
TEST_F(ErrorList, StatementsOutOfLineOrderAreNotReported) {
    Source({"A", "B", "C"});
    Stmt(2, 4);
    Stmt(1, 9);
    Stmt(3, 14);
    EXPECT_TRUE(LIST_ERRORS(*c));
    EXPECT_EQ(Listing(), Crlf({H1, H2, " 001  A", " 002  B", "***********(4) 1: " + E4 + "**********", " 003  C"}));
}

// A line goes in when its length + 40 < free, an error line when its
// message's length + 40 < free: message 4 has 16 characters.
struct FreeCase {
    const char* what;
    int64_t free;
    std::vector<std::string> lines;
};

class ErrorFree : public ListingTest, public ::testing::WithParamInterface<FreeCase> {};

TEST_P(ErrorFree, LinesAndErrorLinesAreLeftOutAlike) {
    const FreeCase& k = GetParam();
    Source({"123456789012345", "12345678901234567"});
    Stmt(2, 4);
    dos->freeBytes = k.free;
    EXPECT_FALSE(LIST_ERRORS(*c));
    std::string want = Crlf({H1, H2});
    for (const std::string& l : k.lines) want += l + "\r\n";
    EXPECT_EQ(Listing(), want);
    EXPECT_EQ(dos->shown(), S("Некорректный файл "_cp) + "LINE1USM\\PROG.USM [   1 ] \n" + DiskEnd());
    EXPECT_TRUE(c->st.stop);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorFree,
    ::testing::Values(FreeCase{"FiftyEight",
                               58,
                               {" 001  123456789012345", " 002  12345678901234567",
                                "***********(4) 1: " + std::string("Неверная команда"_cp) + "**********"}},
                      FreeCase{"FiftySeven",
                               57,
                               {" 001  123456789012345",
                                "***********(4) 1: " + std::string("Неверная команда"_cp) + "**********"}},
                      FreeCase{"FiftySix", 56, {" 001  123456789012345"}}, FreeCase{"FiftyFive", 55, {}}),
    [](const ::testing::TestParamInfo<FreeCase>& i) { return std::string(i.param.what); });

// 224 statements, each with an error, on source lines of 80 characters that
// carry control bytes: every line and error goes in byte for byte.
TEST_F(ErrorList, FullTableOfFailingStatementsOnLongLinesWithControlBytes) {
    std::string raw;
    for (int b = 0; b < 80; ++b) raw += static_cast<char>(b % 2 ? b % 32 : 0x7F + b);
    c->text.N = 224;
    for (int i = 1; i <= 224; ++i) {
        c->text.L[i] = raw;
        Stmt(i, 4);
    }
    EXPECT_TRUE(LIST_ERRORS(*c));
    std::string want = Crlf({H1, H2});
    for (int i = 1; i <= 224; ++i) {
        std::string n = std::to_string(i);
        want += " " + std::string(3 - n.size(), '0') + n + "  " + raw + "\r\n";
        want += "***********(4) 1: " + E4 + "**********\r\n";
    }
    EXPECT_EQ(Listing(), want);
}

}  // namespace
