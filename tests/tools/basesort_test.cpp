// The pieces the two sorters share: the value conversion and the test that
// two parameters name one file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/cp866.h"
#include "tests/common/fake_dos.h"
#include "tests/common/param_names.h"
#include "tests/common/temp_tree.h"
#include "tools/basesort.h"

namespace {

// Tests the sorters' shared helpers by direct calls, without starting a program. Two tables drive
// the value conversion and the counting of accepted lines; fixed tests cover the file comparison
// and the checks made at the start. Console text and waits for input go through a FakeDos, whose
// recorded stream and linesRead are compared afterwards. The file comparison works on real files
// in a temporary tree, so that two links to one file can be told from two equal files.
struct NumberCase {
    const char* what;
    const char* text;
    bool converts;
    // The low 16 bits read as a signed number: 70000 - 65536 = 4464, and 65535 gives -1. A text
    // that does not convert gives 0, so a failure has to clear the output too.
    int value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.what << ": \"" << c.text << '"'; }

class ToNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ToNumber, WholeTextOnly) {
    // No row expects 123, so a failed conversion that left v untouched would not pass for one that
    // cleared it.
    int16_t v = 123;
    EXPECT_EQ(to_number(GetParam().text, v), GetParam().converts) << GetParam().text;
    EXPECT_EQ(v, GetParam().value) << GetParam().text;
}

// The range is that of 32 bits, not of the 16-bit result: $FFFFFFFF converts and 4294967296, one
// more, does not. Blanks may stand before the number only, and a sign comes before the dollar.
INSTANTIATE_TEST_SUITE_P(
    Values, ToNumber,
    ::testing::Values(
        NumberCase{"decimal with leading zeros", "0010", true, 10}, NumberCase{"leading blanks", "  10", true, 10},
        NumberCase{"hexadecimal", "$00A", true, 10}, NumberCase{"hexadecimal lower case", "$00a", true, 10},
        NumberCase{"minus sign", "-005", true, -5}, NumberCase{"plus sign", "+7", true, 7},
        NumberCase{"negative hexadecimal", "-$A", true, -10}, NumberCase{"vacant mark is a number", "9999", true, 9999},
        NumberCase{"zero", "0000", true, 0}, NumberCase{"65535 wraps to -1", "65535", true, -1},
        NumberCase{"FFFF wraps to -1", "$FFFF", true, -1},
        NumberCase{"70000 keeps its low 16 bits", "70000", true, 4464},
        NumberCase{"largest 32 bit value", "$FFFFFFFF", true, -1}, NumberCase{"empty text", "", false, 0},
        NumberCase{"blanks only", "    ", false, 0}, NumberCase{"letters", "ABC", false, 0},
        NumberCase{"trailing blank", "10 ", false, 0}, NumberCase{"blank inside", "1 0", false, 0},
        NumberCase{"dollar alone", "$", false, 0}, NumberCase{"sign alone", "-", false, 0},
        NumberCase{"not a hexadecimal digit", "$G", false, 0}, NumberCase{"blank after the sign", "- 5", false, 0},
        NumberCase{"two signs", "+-5", false, 0}, NumberCase{"decimal point", "1.5", false, 0},
        NumberCase{"decimal past 32 bits", "4294967296", false, 0},
        NumberCase{"hexadecimal past 32 bits", "$100000000", false, 0}),
    ByWhat());

// Counting an accepted line: the dot for a count that is a multiple of 100
// before it grows, and past 3449 lines the limit line and a wait for Enter.
struct CountCase {
    const char* what;
    int before;       // K_KOM on entry
    bool goesOn;      // the run continues
    int after;        // K_KOM on return
    const char* out;  // console
    int waits;        // input lines waited for
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << "K_KOM=" << c.before; }

class CountLine : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountLine, DotLimitAndWait) {
    FakeDos dos;
    auto b = std::make_unique<BaseSort>();
    b->K_KOM = static_cast<int16_t>(GetParam().before);
    // The limit is tested on the count before it grows: 3448 becomes 3449 and the run goes on,
    // 3449 stays as it is and the run stops.
    EXPECT_EQ(COUNT_LINE(dos, *b), GetParam().goesOn);
    EXPECT_EQ(b->K_KOM, GetParam().after);
    EXPECT_EQ(dos.stream, GetParam().out);
    EXPECT_EQ(dos.linesRead, GetParam().waits);
}

INSTANTIATE_TEST_SUITE_P(Counts, CountLine,
                         ::testing::Values(CountCase{"first line writes a dot", 0, true, 1, ".", 0},
                                           CountCase{"second line writes nothing", 1, true, 2, "", 0},
                                           CountCase{"line 100 writes nothing", 99, true, 100, "", 0},
                                           CountCase{"line 101 writes a dot", 100, true, 101, ".", 0},
                                           CountCase{"line 3401 writes a dot", 3400, true, 3401, ".", 0},
                                           CountCase{"line 3449 is the last", 3448, true, 3449, "", 0},
                                           CountCase{"line 3450 stops and waits", 3449, false, 3449, "3449!!!\n", 1}),
                         ByWhat());

struct SameFile : ::testing::Test {
    FakeDos dos;  // host paths are the DOS paths unchanged
    TempTree tree;
    // Has to stay below tree: members are initialised in the order of declaration, and this one
    // reads tree's root.
    std::filesystem::path dir = tree.root();
    void SetUp() override {
        tree.put("a.trm", "A");
        tree.put("c.trm", "A");
        // Comparing names cannot match these two; the identity of the file has to.
        std::filesystem::create_hard_link(dir / "a.trm", dir / "b.trm");
    }
    bool same(const char* x, const char* y) { return same_file(dos, (dir / x).string(), (dir / y).string()); }
};

TEST_F(SameFile, NamesAndFiles) {
    EXPECT_TRUE(same("a.trm", "a.trm"));
    EXPECT_TRUE(same("a.trm", "b.trm"));     // a second link to the file
    EXPECT_TRUE(same("x.trm", "X.TRM"));     // case only, neither exists
    EXPECT_FALSE(same("a.trm", "c.trm"));    // same content, other file
    EXPECT_FALSE(same("a.trm", "new.trm"));  // one exists, the other not
    EXPECT_FALSE(same("x.trm", "y.trm"));
    EXPECT_TRUE(same_file(dos, "basa.trm", "BASA.TRM"));
}

// Both calls write to one stream, compared once at the end, so the accepted call must have written
// nothing.
TEST(StartChecks, Messages) {
    FakeDos dos;
    SortArgs args;
    args.count = 2;
    args.input = "/nonexistent/in.trm";
    args.output = "/nonexistent/out.trm";
    EXPECT_TRUE(START_CHECKS(dos, args));
    args.count = 3;
    // Differs from the input in case alone, and with a count of 3 it takes part in the check.
    args.groups = "/nonexistent/IN.TRM";
    EXPECT_FALSE(START_CHECKS(dos, args));
    EXPECT_EQ(dos.stream, std::string("Откуда = Куда = Куда "_cp) + "\n");
}

}  // namespace
