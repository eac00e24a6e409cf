// The word readers of configuration, job and source lines.
#include <gtest/gtest.h>

#include <string>

#include "common/cp866.h"
#include "compiler/driver/words.h"

namespace {

// Checks the functions that pick words out of a line. Positions count from 1, and a scan that runs
// out of text ends at length + 1. READ_WORD and READ_UNTIL move p up to the delimiter and leave it
// there, so a caller has to step over it before reading on.
TEST(Words, SkipBlanksPassesBlanksAndControlCharacters) {
    EXPECT_EQ(SKIP_BLANKS("abc", 1), 1);
    EXPECT_EQ(SKIP_BLANKS("  abc", 1), 3);
    EXPECT_EQ(SKIP_BLANKS(std::string_view("\t\x01\x1f x", 5), 1), 5);
    EXPECT_EQ(SKIP_BLANKS("   ", 1), 4);  // length + 1
    EXPECT_EQ(SKIP_BLANKS("", 1), 1);
    EXPECT_EQ(SKIP_BLANKS("ab  c", 3), 5);
    EXPECT_EQ(SKIP_BLANKS("ab", 9), 9);  // past the end: unchanged
}

TEST(Words, ReadWordUpcasesLatinOnlyAndStopsAtDelimiterOrBlank) {
    Text w;
    int p = 1;
    READ_WORD("pathcmm=d:\\_m rest", ' ', w, p);
    EXPECT_EQ(w.view(), "PATHCMM=D:\\_M");
    EXPECT_EQ(p, 14);  // on the blank

    p = 1;
    READ_WORD("key=value", '=', w, p);
    EXPECT_EQ(w.view(), "KEY");
    EXPECT_EQ(p, 4);

    p = 1;
    std::string cyr = std::string("ab") + std::string("мотор"_cp);
    READ_WORD(cyr, ' ', w, p);
    EXPECT_EQ(w.view(), std::string("AB") + std::string("мотор"_cp));  // Cyrillic unchanged

    p = 1;
    READ_WORD(std::string_view("a\tb", 3), ' ', w, p);
    EXPECT_EQ(w.view(), "A");
    EXPECT_EQ(p, 2);

    p = 3;
    // The old word A is cleared here, unlike in FIRST_WORD, which keeps the old text when it finds
    // nothing.
    READ_WORD("ab", ' ', w, p);  // nothing left
    EXPECT_EQ(w.view(), "");
    EXPECT_EQ(p, 3);
}

TEST(Words, FirstWord) {
    Text w = "OLD";
    // 7 is neither result, so a 0 afterwards proves that c is written even when there is no word.
    int c = 7;
    FIRST_WORD("   ", w, c);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(w.view(), "OLD");  // untouched without a word

    FIRST_WORD("  s2 more text", w, c);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(w.view(), "S2");

    FIRST_WORD("", w, c);
    EXPECT_EQ(c, 0);
}

TEST(Words, ReadUntilKeepsBlanksAndCase) {
    Text w;
    // Position 2 is just after the opening quote; twelve characters later p rests on the closing
    // one, at 14. Without a delimiter the whole line is taken and p ends at 12 + 1 = 13.
    int p = 2;
    READ_UNTIL("\"Hello, world\" x", '"', w, p);
    EXPECT_EQ(w.view(), "Hello, world");
    EXPECT_EQ(p, 14);

    p = 1;
    READ_UNTIL("no delimiter", ';', w, p);
    EXPECT_EQ(w.view(), "no delimiter");
    EXPECT_EQ(p, 13);
}

TEST(Words, LongLinesAreCutAtTheWordCapacity) {
    std::string line(1000, 'x');
    Text w;
    int p = 1;
    READ_WORD(line, ' ', w, p);
    EXPECT_EQ(w.length(), 255);
    EXPECT_EQ(w.at(1), 'X');
    p = 1;
    READ_UNTIL(line, ';', w, p);
    EXPECT_EQ(w.length(), 255);
}

}  // namespace
