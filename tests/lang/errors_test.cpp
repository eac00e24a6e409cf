// The message table, byte for byte in code page 866, and the recording of
// errors on statements.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/cp866.h"
#include "compiler/driver/context.h"
#include "compiler/lang/errors.h"
#include "compiler/parser/parse_state.h"
#include "tests/common/fake_dos.h"

namespace {

std::string hex(std::string_view s) {
    std::string out;
    char b[4];
    for (unsigned char ch : s) {
        std::snprintf(b, sizeof b, "%02X ", ch);
        out += b;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

TEST(ErrText, CyrillicMessagesInCodePage866) {
    // "Неверная команда": Н е в е р н а я, blank, к о м а н д а
    EXPECT_EQ(hex(ERRTEXT(4)), "8D A5 A2 A5 E0 AD A0 EF 20 AA AE AC A0 AD A4 A0");
    // "Отсутствует "]""
    EXPECT_EQ(hex(ERRTEXT(11)), "8E E2 E1 E3 E2 E1 E2 A2 E3 A5 E2 20 22 5D 22");
    // "НЕТ ФАЙЛА ПРОТОТИПА!"
    EXPECT_EQ(hex(ERRTEXT(59)), "8D 85 92 20 94 80 89 8B 80 20 8F 90 8E 92 8E 92 88 8F 80 21");
}

TEST(ErrText, LatinLettersThatLookCyrillic) {
    // Messages 3 and 5 begin with Latin O and C; the rest of the word is
    // Cyrillic (т = E2, и = A8).
    EXPECT_EQ(hex(ERRTEXT(3).substr(0, 3)), "4F E2 E1");
    EXPECT_EQ(hex(ERRTEXT(5).substr(0, 2)), "43 A8");
    // 34, 35, 39: Latin C, then Cyrillic с (E1).
    for (int n : {34, 35, 39}) EXPECT_EQ(hex(ERRTEXT(n).substr(0, 2)), "43 E1") << n;
    // 33: "... второй oреранд", a Latin o (6F) before Cyrillic р (E0).
    EXPECT_EQ(hex(ERRTEXT(33).substr(20)), "6F E0 A5 E0 A0 AD A4");
    // 36-38: " oп1." with a Latin o (6F) before Cyrillic п (AF).
    EXPECT_EQ(hex(ERRTEXT(36).substr(14, 5)), "20 6F AF 31 2E");
    EXPECT_EQ(hex(ERRTEXT(37).substr(14, 5)), "20 6F AF 32 2E");
    EXPECT_EQ(hex(ERRTEXT(38).substr(14, 5)), "20 6F AF 33 2E");
    // 41 writes its оп1 in Cyrillic (AE AF).
    EXPECT_EQ(hex(ERRTEXT(41).substr(15, 4)), "AE AF 31 3A");
}

TEST(ErrText, TextsWithTheirBlanksAndTheCutAt45) {
    EXPECT_EQ(ERRTEXT(2), "Двойная метка "_cp);
    EXPECT_EQ(ERRTEXT(8), "Ошибка  операндов"_cp);
    EXPECT_EQ(ERRTEXT(19), "Отсутствует \" "_cp);
    EXPECT_EQ(ERRTEXT(24), "Превышено число файловых  команд  = 30 "_cp);
    EXPECT_EQ(ERRTEXT(43), "Неопределенный тип первого  операнда        !"_cp);
    EXPECT_EQ(ERRTEXT(47), "Превышено число команд в файле "_cp);
    EXPECT_EQ(ERRTEXT(50), "Допускается до четырех операндов в повторител"_cp);
    EXPECT_EQ(ERRTEXT(51), "Много операндов ЛИБО комментарий не начинаетс"_cp);
    EXPECT_EQ(ERRTEXT(57), " Нет закрывающей \"  ИЛИ слишком длинная строк"_cp);
    for (int n : {42, 43, 44, 45, 46, 50, 51, 57}) EXPECT_EQ(ERRTEXT(n).size(), 45u) << n;
    // The operand-count messages line up so that 51 + count and 42 + operand
    // number name the right operand.
    EXPECT_EQ(ERRTEXT(52), "Отсутствует первый    операнд"_cp);
    EXPECT_EQ(ERRTEXT(53), "Отсутствует второй    операнд"_cp);
    EXPECT_EQ(ERRTEXT(54), "Отсутствует третий    операнд"_cp);
    EXPECT_EQ(ERRTEXT(45), "Неопределенный тип третьего операнда        !"_cp);
}

TEST(ErrText, EveryNumberHasATextAndNoOtherDoes) {
    for (int n = 1; n <= NERRTEXT; ++n) EXPECT_FALSE(ERRTEXT(n).empty()) << n;
    EXPECT_TRUE(ERRTEXT(0).empty());
    EXPECT_TRUE(ERRTEXT(61).empty());
    EXPECT_TRUE(ERRTEXT(-1).empty());
    EXPECT_TRUE(ERRTEXT(255).empty());
}

class SetErrTest : public ::testing::Test {
protected:
    FakeDos dos;
    std::unique_ptr<Ctx> c = std::make_unique<Ctx>(dos);
};

TEST_F(SetErrTest, FirstErrorOfAStatementStaysAndEveryErrorFailsTheFile) {
    SETERR(*c, 5, 18);
    EXPECT_TRUE(c->job.ferr);
    c->job.ferr = false;
    SETERR(*c, 5, 48);
    EXPECT_EQ(c->usr.SR[5].ERR, 18);
    EXPECT_TRUE(c->job.ferr);
    EXPECT_EQ(c->usr.SR[4].ERR, 0);
    EXPECT_EQ(c->usr.SR[6].ERR, 0);
}

TEST_F(SetErrTest, StatementNumberOutsideTheTableOnlyFailsTheFile) {
    for (int stmt : {0, -1, MAXU + 1, 1000}) {
        c->job.ferr = false;
        SETERR(*c, stmt, 47);
        EXPECT_TRUE(c->job.ferr) << stmt;
    }
    EXPECT_EQ(c->usr.SR[0].ERR, 0);
    SETERR(*c, MAXU, 47);
    EXPECT_EQ(c->usr.SR[MAXU].ERR, 47);
}

}  // namespace
