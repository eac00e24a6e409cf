// The sort routine: index initialisation, the comparisons of every kind, the
// exact exchange sequence, progress output and the size guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/unalg44.h"
#include "platform/sort_talk.h"
#include "tests/common/fake_dos.h"

namespace {

struct Arrays {
    S12MAS s12;
    S8MAS s8;
    IMAS ints;
    SSYL index;
};

struct Sort : ::testing::Test {
    FakeDos dos;
    std::unique_ptr<Arrays> arrays = std::make_unique<Arrays>();
    S12MAS* s12 = &arrays->s12;
    S8MAS* s8 = &arrays->s8;
    IMAS* ints = &arrays->ints;
    SSYL* index = &arrays->index;

    std::vector<int> indices(int m) const { return std::vector<int>(*index + 1, *index + 1 + m); }
    std::vector<int> int_keys(int m) const { return std::vector<int>(*ints + 1, *ints + 1 + m); }
};

TEST_F(Sort, NoEntriesAndOneEntry) {
    (*index)[1] = 77;
    (*ints)[1] = 5;
    PSRSH(sort_talk(dos), *ints, *index, 0, 1);
    EXPECT_EQ((*index)[1], 77);  // nothing initialised for M = 0
    EXPECT_EQ((*ints)[1], 5);
    PSRSH(sort_talk(dos), *ints, *index, 1, 1);
    EXPECT_EQ((*index)[1], 1);
    EXPECT_EQ((*ints)[1], 5);
    EXPECT_EQ(dos.stream, "");
}

TEST_F(Sort, UnknownKindOnlyNumbersTheEntries) {
    int16_t keys[] = {0, 3, 2, 1};
    std::copy(keys, keys + 4, *ints);
    PSRSH(sort_talk(dos), *ints, *index, 3, 7);
    EXPECT_EQ(int_keys(3), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(indices(3), (std::vector<int>{1, 2, 3}));
}

TEST_F(Sort, IntegersAreSigned) {
    int16_t keys[] = {0, 3, -5, 32767, -32768, 0};
    std::copy(keys, keys + 6, *ints);
    PSRSH(sort_talk(dos), *ints, *index, 5, 1);
    EXPECT_EQ(int_keys(5), (std::vector<int>{-32768, -5, 0, 3, 32767}));
    EXPECT_EQ(indices(5), (std::vector<int>{4, 2, 5, 1, 3}));
}

// Worked by hand, keys 2(a) 2(b) 1 3 with M = 4:
//   gap 2: j=1 compares 1 with 3: 2 > 1, exchange -> 1 2(b) 2(a) 3;
//          j=2 compares 2 with 4: 2 > 3 is false.
//   gap 1: j=1: 1 > 2 no; j=2: 2(b) > 2(a) no; j=3: 2 > 3 no.
// The large gap carried entry 1 past the equal entry 2, and it stays there.
TEST_F(Sort, LargeGapCarriesAnEntryPastAnEqualOne) {
    int16_t keys[] = {0, 2, 2, 1, 3};
    std::copy(keys, keys + 5, *ints);
    PSRSH(sort_talk(dos), *ints, *index, 4, 1);
    EXPECT_EQ(int_keys(4), (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(indices(4), (std::vector<int>{3, 2, 1, 4}));

    // The same order for string keys.
    const char* names[] = {"", "B", "B", "A", "C"};
    for (int i = 1; i <= 4; ++i) (*s12)[i] = std::string(names[i]) + std::string(11, ' ');
    PSRSH(sort_talk(dos), *s12, *index, 4, 2);
    EXPECT_EQ(indices(4), (std::vector<int>{3, 2, 1, 4}));
}

// Worked by hand, keys 3 2(a) 0 5 9(a) 9(b) 2(b) with M = 7 (gaps 3, 1):
//   gap 3: j=1..3 compare 1:4, 2:5, 3:6, none greater; j=4 compares 4 with
//          7: 5 > 2(b), exchange -> 3 2(a) 0 2(b) 9 9 5; the walk goes on
//          one position back, 3 with 6: 0 > 9 is false, the walk stops.
//          Positions 1 and 4 (3 against 2(b)) are never compared here.
//   gap 1: the insertion pass keeps 2(a) before 2(b) and moves 5 in
//          front of both 9s: 0 2(a) 2(b) 3 5 9(a) 9(b).
// A walk back in steps of the gap, or one that does not stop at the
// first pair in order, would exchange 1 and 4 and put 2(b) before 2(a).
TEST_F(Sort, WalkBackGoesOnePositionAtATime) {
    int16_t keys[] = {0, 3, 2, 0, 5, 9, 9, 2};
    std::copy(keys, keys + 8, *ints);
    PSRSH(sort_talk(dos), *ints, *index, 7, 1);
    EXPECT_EQ(int_keys(7), (std::vector<int>{0, 2, 2, 3, 5, 9, 9}));
    EXPECT_EQ(indices(7), (std::vector<int>{3, 2, 7, 1, 4, 5, 6}));
}

TEST_F(Sort, ProgressOverFiveEntries) {
    const char* names[] = {"", "EEEEEEEEEEEE", "DDDDDDDDDDDD", "CCCCCCCCCCCC", "BBBBBBBBBBBB", "AAAAAAAAAAAA"};
    for (int i = 1; i <= 5; ++i) (*s12)[i] = names[i];
    PSRSH(sort_talk(dos), *s12, *index, 5, 21);
    EXPECT_EQ(dos.stream, "2\n1\n0\n");
    for (int i = 1; i <= 5; ++i) EXPECT_EQ((*s12)[i], names[6 - i]);
    EXPECT_EQ(indices(5), (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(dos.screen, "");
}

TEST_F(Sort, ProgressWithoutPassesWritesTheFinalGap) {
    PSRSH(sort_talk(dos), *s12, *index, 0, 21);
    PSRSH(sort_talk(dos), *s12, *index, 1, 21);
    EXPECT_EQ(dos.stream, "0\n0\n");
}

// 250 entries: gaps 125 62 31 15 7 3 1 0; a dot at j = 100 and 200 of the
// gap-1 pass only (j runs to 249 there; the gap-3 pass gets none).
TEST_F(Sort, ProgressDotsInTheLastPasses) {
    for (int i = 1; i <= 250; ++i) (*s12)[i] = std::string(12, static_cast<char>('A' + i % 26));
    PSRSH(sort_talk(dos), *s12, *index, 250, 21);
    EXPECT_EQ(dos.stream, "125\n62\n31\n15\n7\n3\n1\n..0\n");
}

TEST_F(Sort, ProgressDotsInTheGapTwoPass) {
    // 320 entries: gaps 160 80 40 20 10 5 2 1; the gap-2 pass has j up to
    // 318 (3 dots), the gap-1 pass up to 319 (3 dots).
    for (int i = 1; i <= 320; ++i) (*s12)[i] = std::string(12, 'A');
    PSRSH(sort_talk(dos), *s12, *index, 320, 2);
    EXPECT_EQ(dos.stream, "");  // kind 2 is silent
    PSRSH(sort_talk(dos), *s12, *index, 320, 21);
    EXPECT_EQ(dos.stream, "160\n80\n40\n20\n10\n5\n2\n...1\n...0\n");
}

TEST_F(Sort, StringsCompareAllTwelveBytesUnsigned) {
    // Code page 866 letters lie above 0x80 and sort after Latin ones.
    (*s12)[1] = std::string("\x80") + std::string(11, ' ');  // А
    (*s12)[2] = "Z           ";
    (*s12)[3] = "Z          A";
    (*s12)[4] = "Z          \x01";
    PSRSH(sort_talk(dos), *s12, *index, 4, 2);
    EXPECT_EQ(indices(4), (std::vector<int>{4, 2, 3, 1}));
}

TEST_F(Sort, BytesBeyondTheLengthDecide) {
    // Both keys read "AB", but the stale bytes after them differ.
    std::memset((*s12)[1].s, 'Y', 12);
    std::memset((*s12)[2].s, 'X', 12);
    (*s12)[1] = "AB";
    (*s12)[2] = "AB";
    PSRSH(sort_talk(dos), *s12, *index, 2, 2);
    EXPECT_EQ(indices(2), (std::vector<int>{2, 1}));

    // Equal stale bytes: equal keys, no exchange.
    std::memset((*s12)[2].s, 'Y', 12);
    (*s12)[2] = "AB";
    PSRSH(sort_talk(dos), *s12, *index, 2, 2);
    EXPECT_EQ(indices(2), (std::vector<int>{1, 2}));
}

TEST_F(Sort, ExchangeMovesTheLengthWithTheText) {
    (*s12)[1] = "ZZZZZZZZZZZZ";
    (*s12)[2] = "AAA";
    std::memset((*s12)[2].s + 3, 'A', 9);
    PSRSH(sort_talk(dos), *s12, *index, 2, 2);
    EXPECT_EQ((*s12)[1].length(), 3);
    EXPECT_EQ((*s12)[1], "AAA");
    EXPECT_EQ((*s12)[2], "ZZZZZZZZZZZZ");
}

TEST_F(Sort, EightByteKeys) {
    (*s8)[1] = "USM00002";
    (*s8)[2] = "USM00001";
    (*s8)[3] = "A       ";
    PSRSH(sort_talk(dos), *s8, *index, 3, 3);
    EXPECT_EQ((*s8)[1], "A       ");
    EXPECT_EQ((*s8)[2], "USM00001");
    EXPECT_EQ((*s8)[3], "USM00002");
    EXPECT_EQ(indices(3), (std::vector<int>{3, 2, 1}));
}

TEST_F(Sort, FiveThousandStringKeys) {
    std::vector<std::string> orig(5001);
    uint32_t x = 12345;
    for (int i = 1; i <= 5000; ++i) {
        std::string k(12, ' ');
        for (char& ch : k) {
            x = x * 1103515245u + 12345u;
            ch = static_cast<char>(0x41 + (x >> 16) % 4 + ((x >> 20) & 1) * 0x70);
        }
        orig[i] = k;
        (*s12)[i] = k;
    }
    PSRSH(sort_talk(dos), *s12, *index, 5000, 2);
    for (int i = 1; i <= 5000; ++i) {
        ASSERT_EQ((*s12)[i].view(), orig[(*index)[i]]) << i;
        if (i > 1) {
            ASSERT_LE(compare_bytes((*s12)[i - 1].view(), (*s12)[i].view()), 0) << i;
        }
    }
    std::vector<int> seen = indices(5000);
    std::sort(seen.begin(), seen.end());
    for (int i = 1; i <= 5000; ++i) ASSERT_EQ(seen[i - 1], i);
    EXPECT_EQ(dos.stream, "");
}

using SortDeath = Sort;

TEST_F(SortDeath, MoreThanFiveThousandStringKeysEndTheProgram) {
    for (int typ : {2, 21}) {
        EXPECT_EXIT(
            {
                dos.echoToStderr = true;
                PSRSH(sort_talk(dos), *s12, *index, 5001, static_cast<int16_t>(typ));
            },
            ::testing::ExitedWithCode(1), "^UnAlg4:>>>3000\n<Enter>$")
            << typ;
    }
}

}  // namespace
