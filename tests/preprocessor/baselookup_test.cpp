// Base keys and the two searches over a loaded base.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/cp866.h"
#include "compiler/preprocessor/baselookup.h"
#include "tests/common/fake_dos.h"
#include "tests/common/param_names.h"
#include "tests/preprocessor/base_helpers.h"

namespace {

// Checks how a name becomes a 12-character base key and how two searches turn such a key into
// text. BASEKEY and INSTKEY are tested on their own, while the search tests fill a base by hand
// with add_entry and ask for ready-made keys through look, which halves, and scan, which goes
// entry by entry. The result tells two cases apart: a loaded base without the key gives an empty
// string, a base that was not loaded gives "0001". Halving needs the entries added in ascending
// name order; the scan does not.
class BaseLookupTest : public ::testing::Test {
protected:
    FakeDos dos;
    // Declared after dos because the context is built on it: members are destroyed in reverse
    // order, so dos outlives the context.
    std::unique_ptr<Ctx> c = std::make_unique<Ctx>(dos);
    // Mode 2 asks for the value; modes 0 and 1 ask for the character kept in RAV.
    std::string look(std::string_view key, int mode = 2) { return std::string(LOOKBASE(*c, key, mode).view()); }
    std::string scan(std::string_view key) { return std::string(SCANBASE(*c, key, 2).view()); }
};

// One name and the exact key expected for it, trailing blank included where there is one.
struct KeyCase {
    const char* what;
    std::string name;
    std::string key;
};

class BaseKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BaseKeyTest, Key) {
    FakeDos dos;
    auto c = std::make_unique<Ctx>(dos);
    const KeyCase& k = GetParam();
    Str<12> key = BASEKEY(*c, k.name);
    EXPECT_EQ(std::string(key.view()), k.key) << k.name;
    EXPECT_EQ(std::string(c->pp.key.view()), k.key) << "the shared work string holds the key";
}

// An object starts at position 1 and an attribute at position 7, written over whatever the object
// left there. Unused places up to 11 become underscores and an unused place 12 a blank. So VALVE12
// with OP keeps VALVE1, loses its 2 to the O and ends as "VALVE1OP___ ".
INSTANTIATE_TEST_SUITE_P(
    Names, BaseKeyTest,
    ::testing::Values(KeyCase{"object and attribute", "MOTOR_ON", "MOTOR_ON___ "},
                      KeyCase{"object alone", "MOTOR", "MOTOR______ "},
                      KeyCase{"a blank separates like the underscore", "MOTOR ON", "MOTOR_ON___ "},
                      KeyCase{"a tab separates and Latin letters are upper cased", "motor\ton", "MOTOR_ON___ "},
                      KeyCase{"attribute over a seven character object", "VALVE12_OP", "VALVE1OP___ "},
                      KeyCase{"six character attribute fills the key", "PUMP_SPEEDX", "PUMP__SPEEDX"},
                      KeyCase{"attribute cut to six", "PUMP_SPEEDXY", "PUMP__SPEEDX"},
                      KeyCase{"object cut to twelve", "ABCDEFGHIJKLMN", "ABCDEFGHIJKL"},
                      KeyCase{"long object partly overwritten", "ABCDEFGHIJKLM_X", "ABCDEFXHIJKL"},
                      KeyCase{"third part ignored", "A_B_C", "A_____B____ "},
                      KeyCase{"only one separator is skipped", "A__B", "A__________ "},
                      KeyCase{"leading underscore gives an empty object", "_X", "______X____ "},
                      KeyCase{"empty name", "", "___________ "},
                      KeyCase{"Cyrillic object kept as written", std::string("мотор_on"_cp),
                              std::string("мотор"_cp) + "_ON___ "}),
    ByWhat());

// Unlike BASEKEY, no upper casing takes place, so "on" and "ON" give different keys. The instance
// name counts for six characters at most: LONGNAME gives LONGNA, and the attribute follows
// directly.
TEST_F(BaseLookupTest, InstanceKeyTakesTheInstanceNameAndTheAttributeAsWritten) {
    c->job.eqvip.ZE[2].IMF = "PUMP1";
    c->job.instance = 2;
    EXPECT_EQ(std::string(INSTKEY(*c, "ON").view()), "PUMP1_ON___ ");
    EXPECT_EQ(std::string(INSTKEY(*c, "on").view()), "PUMP1_on___ ");
    EXPECT_EQ(std::string(INSTKEY(*c, "SPEEDXY").view()), "PUMP1_SPEEDX");
    c->job.eqvip.ZE[2].IMF = "LONGNAME";
    EXPECT_EQ(std::string(INSTKEY(*c, "ON").view()), "LONGNAON___ ");
    c->job.instance = 0;  // no instance being made
    EXPECT_EQ(std::string(INSTKEY(*c, "ON").view()), "______ON___ ");
}

// Only a blank in the first place becomes a zero: "  12" keeps its second blank, and an empty
// value stays empty.
TEST_F(BaseLookupTest, ZeroLead) {
    EXPECT_EQ(std::string(ZEROLEAD(" 012").view()), "0012");
    EXPECT_EQ(std::string(ZEROLEAD("  12").view()), "0 12");
    EXPECT_EQ(std::string(ZEROLEAD("1 23").view()), "1 23");
    EXPECT_EQ(std::string(ZEROLEAD("").view()), "");
}

// Sorted names "K000000_____ ", "K000002_____ ", ...: every even number.
std::string sorted_name(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "K%06d____ ", 2 * i);
    return buf;
}

// Odd numbers fall between two stored names, so each pass tries one hit and one miss; the last
// miss, 6899, lies beyond the last name, 6898. Values stay four digits long because add_entry cuts
// anything longer.
TEST_F(BaseLookupTest, HalvingFindsEveryNameOfAFullSortedBase) {
    for (int i = 1; i <= MAXBASE; ++i) add_entry(c->base, sorted_name(i), std::to_string(1000 + i % 9000));
    ASSERT_EQ(c->base.count, 3449);
    for (int i = 1; i <= MAXBASE; ++i) {
        ASSERT_EQ(look(sorted_name(i)), std::to_string(1000 + i % 9000)) << sorted_name(i);
        char missing[16];
        std::snprintf(missing, sizeof missing, "K%06d____ ", 2 * i + 1);
        ASSERT_EQ(look(missing), "") << missing;
    }
    EXPECT_EQ(look("A___________"), "");  // before the first
    EXPECT_EQ(look("Z___________"), "");  // after the last
}

// Each size splits differently when halved, so an error at a boundary may show for some counts
// only. Sizes start at 2; a single entry has its own test.
TEST_F(BaseLookupTest, HalvingFindsEveryNameOfEverySmallSortedBase) {
    for (int n = 2; n <= 80; ++n) {
        // add_entry appends after the current count, so the base must be emptied before each size.
        c->base = LoadedBase();
        for (int i = 1; i <= n; ++i) add_entry(c->base, sorted_name(i), std::to_string(1000 + i));
        for (int i = 1; i <= n; ++i)
            ASSERT_EQ(look(sorted_name(i)), std::to_string(1000 + i)) << "n=" << n << " i=" << i;
    }
}

TEST_F(BaseLookupTest, OneEntryBaseIsCompared) {
    add_entry(c->base, "MOTOR_ON___", "0012");
    EXPECT_EQ(look("MOTOR_ON___ "), "0012");
    EXPECT_EQ(look("MOTOR_OFF__ "), "");
    EXPECT_EQ(scan("MOTOR_ON___ "), "0012");
}

TEST_F(BaseLookupTest, EmptyLoadedBaseFindsNothing) {
    // An empty base file loaded over an earlier base: the block still holds
    // the old entry 1, which is not part of the base.
    add_entry(c->base, "MOTOR_ON___", "0012");
    // loaded stays true, which is why the answer is empty and not "0001".
    c->base.count = 0;
    EXPECT_EQ(look("MOTOR_ON___ "), "");
    EXPECT_EQ(scan("MOTOR_ON___ "), "");
}

// Neither base is loaded here, and the mode makes no difference to the default.
TEST_F(BaseLookupTest, NoParameterBaseGives0001) {
    EXPECT_EQ(look("MOTOR_ON___ "), "0001");
    EXPECT_EQ(look("MOTOR_ON___ ", 1), "0001");
    EXPECT_EQ(look("MOTOR_IND__ "), "0001");  // no mnemonic base either
    EXPECT_EQ(scan("ANY_________"), "0001");
}

// In mode 2 a leading blank of the value is returned as zero. In modes 0 and 1 the RAV character
// is returned if it is a digit, as '7' is; 'x' gives an empty string.
TEST_F(BaseLookupTest, ModeSelectsValueOrColumn13Digit) {
    add_entry(c->base, "A_X", " 012", '7');
    add_entry(c->base, "B_X", "0345", 'x');
    EXPECT_EQ(look("A_X         "), "0012");
    EXPECT_EQ(look("A_X         ", 1), "7");
    EXPECT_EQ(look("A_X         ", 0), "7");
    EXPECT_EQ(look("B_X         ", 2), "0345");
    EXPECT_EQ(look("B_X         ", 1), "");
    // The linear scan gives the value as it stands, whatever the mode.
    EXPECT_EQ(scan("A_X         "), " 012");
}

TEST_F(BaseLookupTest, SeventhCharacterISearchesTheMnemonicBase) {
    add_entry(c->base, "LAMP__IND__", "0001");
    add_entry(c->base, "LAMP__ON___", "0002");
    // Without a mnemonic base the parameter base is searched.
    EXPECT_EQ(look("LAMP__IND__ "), "0001");
    add_entry(c->mnem, "LAMP__IND__", " 077", '5');
    add_entry(c->mnem, "PUMP__IND__", "0078", '5');
    // Mode 1 would give '5' if it applied here; the value " 077" comes back instead, its leading
    // blank made zero.
    EXPECT_EQ(look("LAMP__IND__ ", 1), "0077");  // value, whatever the mode
    EXPECT_EQ(look("PUMP__IND__ "), "0078");
    EXPECT_EQ(look("LAMP__ON___ "), "0002");  // other keys: parameter base
    EXPECT_EQ(look("LAMP__ID___ "), "");
    // Once the mnemonic base is loaded, a miss in it is final and gives an empty string, not the
    // "0001" of a missing base.
    EXPECT_EQ(look("LAMP__IN___ "), "");  // 'I' key missing in the mnemonic base
    // The linear scan never looks at the mnemonic base.
    EXPECT_EQ(scan("PUMP__IND__ "), "");
    // A mnemonic base alone: other keys still need the parameter base.
    c->base = LoadedBase();
    EXPECT_EQ(look("LAMP__ON___ "), "0001");
    EXPECT_EQ(look("PUMP__IND__ "), "0078");
}

// BB is stored twice, and the earlier entry wins: "0002", not "0004".
TEST_F(BaseLookupTest, LinearScanFindsTheFirstEqualEntryOfAnUnsortedBase) {
    add_entry(c->base, "ZZ", "0001");
    add_entry(c->base, "BB", "0002");
    add_entry(c->base, "AA", "0003");
    add_entry(c->base, "BB", "0004");
    EXPECT_EQ(scan("BB          "), "0002");
    EXPECT_EQ(scan("AA          "), "0003");
    EXPECT_EQ(scan("CC          "), "");
}

// A clock that moves 5 on every reading, so elapsed time depends only on how often it is read.
class TickingDos : public FakeDos {
public:
    uint32_t t = 0;
    uint32_t ticks() override { return t += 5; }
};

TEST(BaseLookupTimer, HalvingSearchIsTimedUnderFindBase) {
    TickingDos dos;
    auto c = std::make_unique<Ctx>(dos);
    add_entry(c->base, "A", "0001");
    LOOKBASE(*c, "A           ", 2);
    EXPECT_EQ(c->st.acc[phFindBase], 5);
    LOOKBASE(*c, "B           ", 2);
    // The time adds up over searches, and a miss is counted like a hit: 5 for A, then 5 more for
    // the absent B.
    EXPECT_EQ(c->st.acc[phFindBase], 10);
}

}  // namespace
