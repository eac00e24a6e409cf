// The command table: its rows, the lookup of a mnemonic, and the operand
// patterns by command code filled from it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "compiler/driver/context.h"
#include "compiler/lang/cmdtable.h"
#include "compiler/monitor/monitor.h"
#include "tests/common/fake_dos.h"

namespace {

struct Row {
    const char* what;
    int index;
    std::string idtf;
    int code;
    int opcnt;
    char cls;
    std::string pat;
};

// Rows worked from the command vocabulary: the first and the last, the ones
// with a class or a pattern blank, the pairs that share a code, the commands
// the statement reader treats by code.
const Row kRows[] = {
    {"Main", 1, "MAIN", 0x00, 0, ' ', ""},
    {"Goctrl", 3, "GOCTRL", 0x7e, 1, ' ', "f"},
    {"Start", 9, "START", 0x30, 2, 'f', "uf "},
    {"Dfrom", 10, "DFROM", 0x31, 2, ' ', "uu "},
    {"Dto", 13, "DTO", 0x32, 2, ' ', "uu "},
    {"Prty", 15, "PRTY", 0x35, 2, ' ', "uu"},
    {"Defon", 23, "DEFON", 0x44, 1, '0', "p"},
    {"Defoff", 24, "DEFOFF", 0x44, 1, ' ', "p"},
    {"Setproc", 27, "SETPROC", 0x46, 2, 'w', ""},
    {"Interval", 35, "INTERVAL", 0x5c, 2, ' ', "uu"},
    {"Cnton", 41, "CNTON", 0x53, 2, 'c', "uu"},
    {"Cntcla", 47, "CNTCLA", 0xfd, 0, ' ', ""},
    {"Readnum", 54, "READNUM", 0x66, 1, 'm', "a"},
    {"Jnb", 61, "JNB", 0xfc, 1, ' ', "l"},
    {"Dw", 67, "DW", 0x72, 1, ' ', ""},
    {"Nop", 68, "NOP", 0x72, 1, 'n', ""},
    {"Write", 73, "WRITE", 0x77, 3, 'w', "uus"},
    {"Eqvip", 78, "EQVIP", 0xfe, 4, ' ', ""},
    {"Chkcnt", 84, "CHKCNT", 0x3f, 3, ' ', "ppl"},
    {"Ds", 87, "DS", 0xed, 3, 'w', "uus"},
    {"Testx", 97, "TESTX", 0x0d, 1, 'i', "p"},
    {"Dr", 104, "DR", 0xf8, 1, ' ', ""},
};

class CmdRowTest : public ::testing::TestWithParam<Row> {};

TEST_P(CmdRowTest, EntryHoldsItsRowAndIsFoundByItsMnemonic) {
    const Row& r = GetParam();
    const ZTC& e = tc[r.index];
    EXPECT_EQ(e.idtf.view(), r.idtf);
    EXPECT_EQ(e.code, r.code);
    EXPECT_EQ(e.opcnt, r.opcnt);
    EXPECT_EQ(e.cls, r.cls);
    EXPECT_EQ(e.pat.view(), r.pat);
    int i = 0;
    ASSERT_TRUE(FINDCMD(r.idtf, i));
    EXPECT_EQ(i, r.index);
}

INSTANTIATE_TEST_SUITE_P(Rows, CmdRowTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.what); });

TEST(CmdTable, MnemonicsDifferAndCodesDifferExceptTheTwoPairs) {
    std::set<std::string> names;
    std::set<int> codes;
    int shared = 0;
    for (int i = 1; i <= NTC; ++i) {
        EXPECT_LE(tc[i].idtf.length(), 8) << i;
        EXPECT_GE(tc[i].idtf.length(), 2) << i;
        EXPECT_LE(tc[i].opcnt, 4) << i;
        EXPECT_TRUE(names.insert(std::string(tc[i].idtf.view())).second) << i;
        if (!codes.insert(tc[i].code).second) ++shared;
    }
    EXPECT_EQ(shared, 2);  // DEFOFF after DEFON, NOP after DW
    EXPECT_EQ(codes.size(), 102u);
}

TEST(FindCmd, EveryEntryIsFoundAtItsOwnIndex) {
    for (int k = 1; k <= NTC; ++k) {
        int i = 0;
        ASSERT_TRUE(FINDCMD(tc[k].idtf.view(), i)) << k;
        EXPECT_EQ(i, k) << tc[k].idtf.view();
        // The same letters followed by a NUL byte are another word.
        std::string padded(tc[k].idtf.view());
        padded.push_back('\0');
        EXPECT_FALSE(FINDCMD(padded, i)) << k;
    }
}

TEST(FindCmd, WholeWordsOnly) {
    struct Case {
        const char* word;
        bool found;
        int index;
    } cases[] = {
        // clang-format off
        {"DEFOFF", true, 24},  // DEFON before it is no match
        {"DEFON", true, 23},
        {"JNE", true, 37},
        {"INTERVAL", true, 35},
        {"INTERVALS", false, 0},  // nine letters
        {"INTERVALLL", false, 0},
        {"mov", false, 0},  // the reader upper-cases before the lookup
        {"MOV ", false, 0},
        {"MO", false, 0},
        {"", false, 0},
        {"A", false, 0},  // before every mnemonic in byte order
        {"ZZZZZZZZ", false, 0},  // after every one
        {"\xff", false, 0},
        // clang-format on
    };
    for (const Case& k : cases) {
        int i = -1;
        EXPECT_EQ(FINDCMD(k.word, i), k.found) << k.word;
        if (k.found) {
            EXPECT_EQ(i, k.index) << k.word;
        }
    }
}

TEST(FillTpat, PatternsByCodeWithTheirBlanks) {
    FakeDos dos;
    auto c = std::make_unique<Ctx>(dos);
    c->tpat[0x02] = "zz";  // a stale entry is emptied
    FILL_TPAT(*c);
    EXPECT_EQ(c->tpat[0x31].view(), "uu ");
    EXPECT_EQ(c->tpat[0x31].length(), 3);
    EXPECT_NE(c->tpat[0x31].view(), "uu");
    EXPECT_EQ(c->tpat[0x30].view(), "uf ");
    EXPECT_EQ(c->tpat[0x44].view(), "p");
    EXPECT_EQ(c->tpat[0x72].view(), "");
    EXPECT_EQ(c->tpat[0x02].view(), "");
    EXPECT_EQ(c->tpat[0x77].view(), "uus");
    EXPECT_EQ(c->tpat[0xf8].view(), "");
    int filled = 0;
    for (const auto& p : c->tpat) filled += p.empty() ? 0 : 1;
    EXPECT_EQ(filled, 83);  // 84 commands with a pattern, DEFON and DEFOFF on one code
}

}  // namespace

// A statement's command field is looked up eight bytes at once: what a
// longer word left in it past its length does not count.
TEST(FindCmd, FieldFindsWhatItsWordFinds) {
    const char* words[] = {"DEFOFF", "DEFON", "JNE", "INTERVAL", "INTERVALS", "MOV ", "MO", "", "A", "\xff"};
    for (const char* w : words) {
        Str<10> field("ZZZZZZZZZZ");
        field = std::string_view(w);
        int byWord = -1, byField = -1;
        EXPECT_EQ(FINDCMD(field, byField), FINDCMD(std::string_view(w), byWord)) << w;
        EXPECT_EQ(byField, byWord) << w;
    }
    for (int k = 1; k <= NTC; ++k) {
        Str<10> field("ZZZZZZZZZZ");
        field = tc[k].idtf;
        int i = 0;
        ASSERT_TRUE(FINDCMD(field, i)) << k;
        EXPECT_EQ(i, k) << k;
    }
    struct Cut {
        const char* word;
        int keep;
        int index;  // 0: not found
    } cuts[] = {
        {"DEFONX", 5, 23},
        {"DEFOFF", 5, 0},
        {"JNEJNE", 3, 37},
        {"INTERVALS", 8, 35},
    };
    for (const Cut& k : cuts) {
        Str<10> field(k.word);
        field.truncate(k.keep);
        int i = 0;
        EXPECT_EQ(FINDCMD(field, i), k.index != 0) << k.word;
        if (k.index != 0) {
            EXPECT_EQ(i, k.index) << k.word;
        }
    }
}
