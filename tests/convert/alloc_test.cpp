// Converting a program allocates nothing once the run is warmed up: a global
// operator new of this test program counts every allocation made while
// hand-made monitor programs are converted and their command files written
// through the real platform, after a first, warming conversion.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "compiler/convert/convert.h"
#include "compiler/driver/context.h"
#include "compiler/monitor/monitor.h"
#include "platform/linux_dos.h"
#include "tests/common/count_new.h"
#include "tests/common/tree_and_env.h"

namespace {

void Line(Ctx& c, int code, const char* op1, const char* op2, const char* op3, const char* types, uint16_t op4,
          uint8_t nw = 0) {
    int k = ++c.mnt.N;
    ZNTM& l = c.mnt.TR[k];
    l.CMD = static_cast<char>(code);
    l.OP1 = op1;
    l.OP2 = op2;
    l.OP3 = op3;
    l.TYPES = types;
    l.OP4 = op4;
    l.NW = nw;
    l.STRK = static_cast<int16_t>(k);
    c.usr.N = static_cast<int16_t>(k);
    c.usr.SR[k].ERR = 0;
}

// A program of every converter, with a write string, file names and a
// SETPROC name (good), one whose narrowing fails (LOAD of kind 5) and one
// whose line pass fails (an unknown code).
void Program(Ctx& c, int which) {
    c.mnt.N = 0;
    for (int k = 1; k <= MAXWRITE; ++k) c.mon.WSTR[k] = "                                                        ";
    c.mon.NWSTR = 1;
    if (which == 0) {
        c.mon.WSTR[1] = "Hello                                                   ";
        c.mon.NWSTR = 2;
        Line(c, 119, " 003", " 010", "\"Hello\"", "mm", 0x22, 1);
        Line(c, 239, " 001", " 001", " 003", "mln", 0x02);
        Line(c, 70, " 001", "NAME    SECOND  ", "", "", 0);
        Line(c, 113, "PUMP", "", "", "", 0);
        Line(c, 48, " 005", "PUMP", "", "", 0);
        Line(c, 89, " 001", " 005", "", "mn", 0x02);
        Line(c, 237, "000", "000", "\"D\"", "nn", 0, 1);
        Line(c, 99, "000", "000", "000", "", 0);
    } else if (which == 1) {
        Line(c, 43, " 005", " 001", " 001", "nln", 0x05);
    } else {
        Line(c, 2, "x", "", "", "", 0);
    }
}

class ConvertAlloc : public TreeAndEnv {};

TEST_F(ConvertAlloc, ConversionsAllocateNothingOnceWarmedUp) {
    std::string tmp = tree.root().string();
    tree.mkdir("OUT");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    int devnull = open("/dev/null", O_RDWR);
    ASSERT_GE(devnull, 0);
    long allocations = -1;
    bool results[3] = {};
    {
        LinuxDos dos(devnull, devnull);
        auto c = std::make_unique<Ctx>(dos);
        FILL_TPAT(*c);
        SETCONVERTERS(*c);
        c->job.outputDir = "D:\\OUT";
        c->job.currentBaseName = "PROG";
        auto all = [&] {
            for (int which = 0; which < 3; ++which) {
                Program(*c, which);
                results[which] = CONVERT(*c);
            }
        };
        all();  // warming
        all();
        g_allocations = 0;
        g_counting = true;
        for (int round = 0; round < 3; ++round) all();
        g_counting = false;
        allocations = g_allocations;
    }
    close(devnull);
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(results[0]);
    EXPECT_FALSE(results[1]);
    EXPECT_FALSE(results[2]);
    EXPECT_EQ(std::filesystem::file_size(tmp + "/OUT/PROG.cmm"), 8u + 9);  // left by the failed narrowing
}

}  // namespace
