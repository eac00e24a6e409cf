// usmc run on small source trees: what the conversion leaves in the run log.
#include <gtest/gtest.h>

#include <string>

#include "common/cp866.h"
#include "tests/tools/sandbox.h"

namespace {

std::string S(std::string_view v) { return std::string(v); }

// A CALLF of a program that a later file of the run makes is not missing at
// the end; one of a program that exists nowhere is, with its path.
TEST(ConvertRun, AProgramMadeLaterInTheRunIsNotReportedMissing) {
    Sandbox box;
    box.put("config.trm", "EQVIP\r\n");
    fs::create_directories(box.dir() / "LINE1usm");
    box.put("LINE1usm/A.USM", "  CALLF B\r\n  CALLF NOWHERE\r\n  HALT\r\n");
    box.put("LINE1usm/B.USM", "  HALT\r\n");
    RunResult r = box.run(USMC_BIN, {"LINE1"});
    EXPECT_EQ(r.code, 0) << r.err;
    std::string log = box.get("trmp.itg");
    EXPECT_NE(log.find(S("Кол-во ненайденных файлов - 1\r\n"_cp) + S("Не найдены файлы:\r\n"_cp) +
                       "C:\\LINE1\\NOWHERE.CM*"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("B.CM*"), std::string::npos) << log;
    EXPECT_NE(log.find(S("Сгенерировано команд  -  4\r\n"_cp)), std::string::npos) << log;
    EXPECT_EQ(box.get("LINE1/A.cmm").size(), 8u + 27 + 2 * 9);  // the file names B and NOWHERE
    EXPECT_EQ(box.get("LINE1/B.cmn").size(), 11u);
}

}  // namespace
