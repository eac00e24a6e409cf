// The statement line scanner: words, counts and the no-word flag.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "common/cp866.h"
#include "compiler/driver/context.h"
#include "compiler/lang/scanner.h"
#include "tests/common/fake_dos.h"
#include "tests/common/param_names.h"

using namespace std::string_literals;

// Cases leave out the counts and the flag where the defaults hold.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Words are numbered around the command: 0 is the command, labels end at -1 just before it,
// operands start at 1. In "L1: L2: MOV A,B" L1 is word -2, L2 is -1 and B is 2.
struct ScanCase {
    const char* what;
    // A std::string and not a char pointer, since one case has a NUL byte inside its line and must
    // not end there.
    std::string line;
    // An empty entry, such as word 2 of "MOV A,,C", checks no more than leaving it out; it only
    // shows the reader where the gap is.
    std::map<int, std::string> words;  // every other word of -3..8 is empty
    // Needed where the count is not the length of the expected text, as when a long word is cut or
    // a colon is kept but not counted.
    std::map<int, int> counts;         // counts checked beyond the default
    // Also true for a line of commas that runs out of word places before its first word.
    bool noword = false;
};

class ScannerTest : public ::testing::TestWithParam<ScanCase> {};

// Scans a full line, then the line of the case into the same context, and compares all twelve
// words, so a word in the wrong place fails the test as well as a missing one.
TEST_P(ScannerTest, Words) {
    const ScanCase& k = GetParam();
    FakeDos dos;
    auto c = std::make_unique<Ctx>(dos);
    // Leftovers of an earlier line must not survive the call.
    c->pp.curline = "OLD1: OLD2: OLD3: CMD 1,2,3,4,5,6,7";
    // This fills words -3 to 7: three labels, the command and seven operands. Without it the words
    // would still be as the new context made them, and a scanner that forgets to clear them would
    // pass.
    SCANLINE(c->pp, c->pp.curline.view());
    c->pp.curline = k.line;
    SCANLINE(c->pp, c->pp.curline.view());
    for (int w = -3; w <= 8; ++w) {
        auto it = k.words.find(w);
        std::string want = it == k.words.end() ? "" : it->second;
        EXPECT_EQ(std::string(c->pp.tok(w).view()), want) << k.what << ", word " << w;
        auto ct = k.counts.find(w);
        // The count may be larger than the text kept: a word of 100 letters is stored as 80
        // characters but counted as 100. It may also be smaller: "12:" counts 2.
        int wantCount = ct != k.counts.end() ? ct->second : static_cast<int>(want.size());
        EXPECT_EQ(c->pp.toklen(w), wantCount) << k.what << ", count of word " << w;
    }
    // Checked for each case, so a flag left set or cleared by the scan before would show up.
    EXPECT_EQ(c->pp.noword, k.noword) << k.what;
}

// 90 characters with both quotes, ten more than a word keeps. The stored text is the opening quote
// and 79 letters, so the closing quote is lost while the count stays 90.
const std::string quoted90 = "\"" + std::string(88, 'q') + "\"";
// The unquoted counterpart, in lower case so that the same case also shows the kept 80 letters
// upper-cased.
const std::string long100(100, 'a');

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, ScannerTest,
    ::testing::Values(
        ScanCase{"two labels", "L1: L2: MOV A,B", {{-2, "L1"}, {-1, "L2"}, {0, "MOV"}, {1, "A"}, {2, "B"}}},
        ScanCase{"four labels keep the last three", "L1: L2: L3: L4: NOP",
                 {{-3, "L2"}, {-2, "L3"}, {-1, "L4"}, {0, "NOP"}}},
        ScanCase{"label with blanks before its colon", "LAB  :\tNOP", {{-1, "LAB"}, {0, "NOP"}}},
        ScanCase{"empty operand from two commas", "MOV A,,C", {{0, "MOV"}, {1, "A"}, {2, ""}, {3, "C"}}},
        ScanCase{"no operand from comma blank comma", "MOV A, ,C", {{0, "MOV"}, {1, "A"}, {3, "C"}}},
        ScanCase{"comma after the command", "MOV ,B", {{0, "MOV"}, {1, "B"}}},
        ScanCase{"comma after labels counts only when doubled", "L1: ,,A", {{-1, "L1"}, {1, "A"}}},
        ScanCase{"quoted word", "WRITE 1,2,\"Ab, c;d\" ; x",
                 {{0, "WRITE"}, {1, "1"}, {2, "2"}, {3, "\"Ab, c;d\""}}, {{3, 9}}},
        ScanCase{"quote inside a word is plain", "MOV a\"b c\"", {{0, "MOV"}, {1, "A\"B"}, {2, "C\""}}},
        ScanCase{"quoted word without its closing quote", "MOV \"abc, d", {{0, "MOV"}, {1, "\"abc, d"}}},
        ScanCase{"parentheses separate", "mov a(1),b", {{0, "MOV"}, {1, "A"}, {2, "1"}, {3, "B"}}},
        ScanCase{"blanks and tabs only", " \t \t ", {}, {}, true},
        ScanCase{"comment only", "   ; MOV A,B", {}, {}, true},
        ScanCase{"empty line", "", {}, {}, true},
        ScanCase{"nine operands keep seven", "CMD 1,2,3,4,5,6,7,8,9",
                 {{0, "CMD"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7"}}},
        ScanCase{"eight commas reach word 8 and stop", ",,,,,,,,,X", {}, {}, true},
        ScanCase{"colon before the first word", ": CMD X", {{-1, "CMD"}, {0, "X"}}},
        ScanCase{"quoted word of 90 characters", "W " + quoted90,
                 {{0, "W"}, {1, quoted90.substr(0, 80)}}, {{1, 90}}},
        ScanCase{"plain word of 100 characters", long100, {{0, std::string(80, 'A')}}, {{0, 100}}},
        ScanCase{"colon after an operand stays, uncounted", "MOV 12:30", {{0, "MOV"}, {1, "12:"}, {2, "30"}},
                 {{1, 2}}},
        ScanCase{"codes 0..10 separate, 11..31 do not", "MOV A\0B\x0b" "C\nD"s,
                 {{0, "MOV"}, {1, "A"}, {2, "B\x0b" "C"}, {3, "D"}}},
        ScanCase{"only Latin letters are upper-cased", "mov "s + std::string("аб"_cp) + "x",
                 {{0, "MOV"}, {1, std::string("аб"_cp) + "X"}}},
        ScanCase{"bytes 0x80..0xFF are word characters", "\xff\x80:\xfe", {{-1, "\xff\x80"}, {0, "\xfe"}}}),
    ByWhat());
// clang-format on

}  // namespace
