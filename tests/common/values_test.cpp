// Byte images of command files and base lines; the cutting rules of Str<N>.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/values.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer has to start at the largest size because image_CMM writes straight into it and only
// then returns the byte count, which trims the vector to the real image.
Bytes cmm(const PGMN& p) {
    Bytes out(CMM_MAX_BYTES);
    out.resize(image_CMM(p, out.data()));
    return out;
}
Bytes cmn(const PGM& p) {
    Bytes out(CMN_MAX_BYTES);
    out.resize(image_CMN(p, out.data()));
    return out;
}

// A write-string entry as the line handlers store it: length 56, the text
// padded with blanks.
Str<56> padded56(std::string_view text) {
    // The text may hold at most 56 bytes: the subtraction is unsigned, so a longer one would wrap
    // round and ask for a huge string of blanks.
    Str<56> v(std::string(text) + std::string(56 - text.size(), ' '));
    return v;
}

// The 57 bytes of such an entry.
void append_entry(Bytes& b, std::string_view text) {
    // The length byte is 56 whatever the text, since the padding blanks count as part of the
    // string.
    b.push_back(56);
    b.insert(b.end(), text.begin(), text.end());
    b.insert(b.end(), 56 - text.size(), ' ');
}

// Each test gets new programs, value-initialised by make_unique; the zero bytes expected for
// operands a test never sets rest on that.
struct Images : ::testing::Test {
    std::unique_ptr<PGMN> n = std::make_unique<PGMN>();
    std::unique_ptr<PGM> c = std::make_unique<PGM>();

    // Every write-string entry padded as the handlers leave the table.
    void fill_write_table() {
        // The tables are numbered from 1, so entry 0 is left alone.
        for (int k = 1; k <= MAXWRITE; ++k) {
            n->WSTR[k] = padded56("");
            c->WSTR[k] = padded56("");
        }
    }
};

TEST_F(Images, HaltProgram) {
    n->T.NCOM = 1;
    n->PGMS[1].C = 99;
    c->T.NCOM = 1;
    c->PGMS[1].C = 99;
    // One command gives 8 + 9 = 17 bytes here and 4 + 7 = 11 in the shorter form; 0x63 is the code
    // 99.
    EXPECT_EQ(cmm(*n), (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x63, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(cmn(*c), (Bytes{0x00, 0x01, 0x00, 0x00, 0x63, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Images, ThreeCommandsGiveHeadersAndRecordsOnly) {
    n->T.NCOM = 3;
    c->T.NCOM = 3;
    for (int k = 1; k <= 3; ++k) {
        n->PGMS[k].C = static_cast<char>(k);
        c->PGMS[k].C = static_cast<char>(k);
    }
    Bytes m = cmm(*n), s = cmn(*c);
    ASSERT_EQ(m.size(), 35u);
    ASSERT_EQ(s.size(), 25u);
    for (int k = 1; k <= 3; ++k) {
        // Records follow the header without gaps: command 3 starts at 8 + 9 * 2 = 26 here and at 4
        // + 7 * 2 = 18 below.
        EXPECT_EQ(m[8 + 9 * (k - 1)], k);
        EXPECT_EQ(s[4 + 7 * (k - 1)], k);
    }
}

TEST(Records, NegativeOperandsAreLittleEndian) {
    // The low byte goes first: -2 is 0xFFFE and gives FE FF, -32768 is 0x8000 and gives 00 80.
    COMN w{1, -1, -2, -32768, 0xABCD};
    uint8_t b9[9];
    put_COMN(w, b9);
    EXPECT_EQ(Bytes(b9, b9 + 9), (Bytes{0x01, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x80, 0xCD, 0xAB}));

    // The cast is needed because 0xC8 does not fit a signed char, and braces refuse a narrowing
    // constant.
    COM s{static_cast<char>(0xC8), 258, -3, 32767};
    uint8_t b7[7];
    put_COM(s, b7);
    EXPECT_EQ(Bytes(b7, b7 + 7), (Bytes{0xC8, 0x02, 0x01, 0xFD, 0xFF, 0xFF, 0x7F}));

    ASQ a{1, 2, 3, 4};
    uint8_t b4[4];
    put_ASQ(a, b4);
    EXPECT_EQ(Bytes(b4, b4 + 4), (Bytes{1, 2, 3, 4}));
}

TEST_F(Images, OneWriteStringTakesSixtyOneBytes) {
    // The padding matters beyond entry 1, because the section runs on into entry 2.
    fill_write_table();
    n->T.NCOM = 1;
    n->T.NWSTR = 1;
    n->WSTR[1] = padded56("HELLO");
    Bytes m = cmm(*n);
    ASSERT_EQ(m.size(), 8u + 9u + 61u);
    Bytes expect;
    append_entry(expect, "HELLO");
    // The section takes 61 bytes for a string while an entry has 57, so the last 4 are the length
    // byte and three blanks of entry 2.
    expect.insert(expect.end(), {56, ' ', ' ', ' '});
    EXPECT_EQ(Bytes(m.begin() + 17, m.end()), expect);
}

TEST_F(Images, TwentySevenWriteStringsReachIntoEntry29) {
    fill_write_table();
    c->T.NCOM = 1;
    c->T.NWSTR = 27;
    Bytes expect;
    for (int k = 1; k <= 27; ++k) {
        std::string t = "TEXT" + std::to_string(k);
        c->WSTR[k] = padded56(t);
        append_entry(expect, t);
    }
    append_entry(expect, "");              // entry 28 in full
    expect.push_back(56);                  // entry 29: its length byte
    expect.insert(expect.end(), 50, ' ');  // and 50 of its blanks
    // 27 strings at 61 bytes make 1647, which is 28 whole entries (1596) and 51 bytes of entry 29.
    ASSERT_EQ(expect.size(), 1647u);
    Bytes s = cmn(*c);
    ASSERT_EQ(s.size(), 4u + 7u + 1647u);
    EXPECT_EQ(Bytes(s.begin() + 11, s.end()), expect);
    // Write string k lies at offset 57 * (k - 1) of the section.
    EXPECT_EQ(s[11 + 57 * 26], 56);
    EXPECT_EQ(std::string(s.begin() + 11 + 57 * 26 + 1, s.begin() + 11 + 57 * 26 + 7), "TEXT27");
}

TEST_F(Images, StringBytesBeyondTheLengthAreWrittenAsStored) {
    n->T.NCOM = 1;
    n->T.NWSTR = 1;
    n->WSTR[1] = "HI";  // not padded: the rest of the entry stays zero
    Bytes m = cmm(*n);
    ASSERT_EQ(m.size(), 8u + 9u + 61u);
    Bytes expect{2, 'H', 'I'};
    // 58 zeros complete the 61 bytes: 54 left in entry 1 after its length and two letters, and 4
    // from entry 2, which is unset as the table was not filled.
    expect.insert(expect.end(), 58, 0);
    EXPECT_EQ(Bytes(m.begin() + 17, m.end()), expect);
}

TEST_F(Images, NameSectionsFollowTheWriteStrings) {
    n->T.NCOM = 1;
    n->T.NSTRF = 2;
    n->T.NSVAR = 1;
    // Each name takes 9 bytes, a length and eight characters; the file names come before the
    // SETPROC name, although NSVAR precedes NSTRF in the header.
    n->STRFILE[1] = "ABC     ";  // a three-character name, padded by the converter
    n->STRFILE[2] = "LONGNAME";
    n->STRVAR[1] = "        ";
    Bytes m = cmm(*n);
    // clang-format off
    Bytes expect{8, 'A', 'B', 'C', ' ', ' ', ' ', ' ', ' ',
                 8, 'L', 'O', 'N', 'G', 'N', 'A', 'M', 'E',
                 8, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    // clang-format on
    ASSERT_EQ(m.size(), 17u + expect.size());
    EXPECT_EQ(Bytes(m.begin() + 17, m.end()), expect);
    EXPECT_EQ(m[0], 1);  // NSVAR
    EXPECT_EQ(m[3], 2);  // NSTRF
}

TEST_F(Images, CountsBeyondTheTablesStayInside) {
    // 255 is the most a one-byte count can hold; the image must still fit the buffer that cmm()
    // allots.
    n->T.NCOM = 255;
    n->T.NWSTR = 255;
    n->T.NSTRF = 255;
    n->T.NSVAR = 255;
    Bytes m = cmm(*n);
    EXPECT_EQ(m.size(), CMM_MAX_BYTES);
}

TEST(BaseRecord, PutAndGet) {
    std::string line = "ALPHA       =0012\r\nBETA        50034\r\n";
    const auto* block = reinterpret_cast<const uint8_t*>(line.data());
    // Records are counted from 1 and take 19 bytes (12 + 1 + 4 + 2), so record 2 starts at byte
    // 19.
    ZZZ z = get_ZZZ(block, 2);
    // The length is given because the field is full and has no closing zero.
    EXPECT_EQ(std::string(z.NAME, 12), "BETA        ");
    EXPECT_EQ(z.RAV, '5');
    EXPECT_EQ(std::string(z.VAL1, 4), "0034");
    EXPECT_EQ(z.ESTR[0], 13);
    EXPECT_EQ(z.ESTR[1], 10);
    uint8_t out[19];
    put_ZZZ(get_ZZZ(block, 1), out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 19), line.substr(0, 19));
}

TEST(StrN, AssignmentCutsToCapacity) {
    Str<4> s = "ABCDEFG";
    EXPECT_EQ(s.length(), 4);
    EXPECT_EQ(s, "ABCD");
    Str<12> big = "0123456789AB";
    // Copying from a larger capacity cuts in the same way as a literal does.
    Str<8> small = big;
    EXPECT_EQ(small, "01234567");
    s = "XY";
    EXPECT_EQ(s.view(), "XY");
}

TEST(StrN, PosCopyDeleteInsert) {
    Str<10> s = "HELLO";
    // Positions count from 1, which leaves 0 free to mean not found.
    EXPECT_EQ(s.pos("LL"), 3);
    EXPECT_EQ(s.pos("Z"), 0);
    EXPECT_EQ(s.pos('O'), 5);
    EXPECT_EQ(s.copy(2, 3), "ELL");
    // A count past the end yields what is left, and a start past the end yields an empty string.
    EXPECT_EQ(s.copy(4, 100), "LO");
    EXPECT_EQ(s.copy(6, 1), "");
    s.del(2, 2);
    EXPECT_EQ(s, "HLO");
    s.del(3, 50);
    EXPECT_EQ(s, "HL");
    // H, the ten new letters and L would make 12 characters; the capacity of 10 drops J and L.
    s.insert("ABCDEFGHIJ", 2);  // what no longer fits at the end is cut
    EXPECT_EQ(s, "HABCDEFGHI");
    // Appending to a full string changes nothing, so the length stays at 10.
    s.append("Z");
    EXPECT_EQ(s.length(), 10);
}

}  // namespace
