// Preprocessing and reading the statements allocate nothing per line or per
// file: a global operator new of this test program counts every allocation
// made while a fixture tree is preprocessed and read again after a first,
// warming run.
//
// The first Dos here maps DOS paths to short relative host paths without
// allocating (the fixture lies in the working directory), so that what is
// counted is the preprocessor itself; the second run uses the real platform
// with a drive mapping, case-insensitive names and screen output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "common/cp866.h"
#include "compiler/parser/parser.h"
#include "compiler/preprocessor/preprocessor.h"
#include "platform/linux_dos.h"
#include "platform/mem_dos.h"
#include "tests/common/count_new.h"
#include "tests/common/tree_and_env.h"
#include "tests/preprocessor/base_helpers.h"

namespace {

class ShortPathDos : public MemDos {
public:
    long screenBytes = 0;
    uint32_t t = 0;
    void write(std::string_view text) override { screenBytes += static_cast<long>(text.size()); }
    void writeln(std::string_view text = {}) override { screenBytes += static_cast<long>(text.size()) + 1; }
    int whereX() override { return 1; }
    void gotoX(int) override {}
    void clrScr() override {}
    void out(std::string_view) override {}
    bool keyPressed() override { return false; }
    uint8_t readKey() override { return 13; }
    void readLine() override {}
    uint32_t ticks() override { return ++t; }
    DateTime now() override { return {}; }
};

class AllocTest : public TreeAndEnv {
protected:
    std::string tmp = tree.root().string();
    void SetUp() override {
        TreeAndEnv::SetUp();
        std::filesystem::current_path(tmp);
        // Host paths of at most 15 characters: B/S/A.usm, B/TYPMEX/M.usm ...
        put("B/S/A.usm",
            "L1:\r\n"
            "  include m,ab,X1,Y2 ; motor\r\n"
            "IFDEF {MOTOR_ON}\r\n"
            "MOV {MOTOR_ON},<@X>\r\n"
            "? MOV {MOTOR_OFF},A\r\n"
            "ELSEIF\r\n"
            "NOP\r\n"
            "ENDIF\r\n"
            "INCLUDE2 N,A,Q\r\n"
            "L2: L3:\r\n"
            "INCLUDE0 L,A\r\n"
            "INC A,B,C\r\n"
            "DS \"TEXT\\0\"\r\n"
            "EQVIP M,I1,5,\"Title\"\r\n"
            "EQVIP Z,I2,5,\"Title\"\r\n");  // no prototype Z: looked for every time
        put("B/S/E.usm", "NOP\r\nINCLUDE M,Z\r\n");
        put("B/TYPMEX/M.usm",
            "MACROA  MOV %,%%\r\nMACROB  JMP L$\r\nMACROB  MOV {MOTOR_ON},<@>\r\nMACROB  INCLUDE2 N,A,%.0\r\n");
        put("B/MEXUSM/N.usm", "MACROA  CALL $,%\r\nMACROAIFDEF {PUMP1_ON}\r\nMACROA  NOP\r\nMACROAENDIF\r\n");
        put("B/S/L.usm", "MACROA  LOCAL <@>\r\n");
    }
    // The tree is written on disk (for LinuxDos) and kept for a MemDos.
    std::vector<std::pair<std::string, std::string>> files;
    void put(const std::string& rel, const std::string& bytes) {
        tree.put(rel, bytes);
        files.emplace_back(rel, bytes);
    }
    void load(MemDos& dos) const {
        for (const auto& [rel, bytes] : files) dos.put("C:\\" + rel, bytes);
    }
};

TEST_F(AllocTest, CounterSeesAllocations) {
    g_allocations = 0;
    g_counting = true;
    auto p = std::make_unique<int>(7);
    g_counting = false;
    EXPECT_EQ(g_allocations, 1);
}

// What both runs preprocess: the fixture's good source (INCLUDE forms,
// sections, substitutions, label joining, trace echo lines, statements of
// several kinds and an EQVIP statement), whose statements are then read,
// and a source that fails on a missing macro. Returns the allocations
// counted over three rounds after two warming ones; leaves the good source's
// line count and statement count and whether the last failing run set ferr.
struct Counted {
    long allocations = -1;
    int warmLines = 0;  // line count of the good source after the first run
    int lines = 0;
    int statements = 0;
    bool failed = false;
};

Counted count_preprocessing(Dos& dos, std::string_view sourceBase, std::string_view dir) {
    auto c = std::make_unique<Ctx>(dos);
    c->set.sourceBase = sourceBase;
    c->set.source2 = true;
    c->set.EQVIP = true;
    c->job.outputDir = dir;
    add_entry(c->base, "MOTOR_ON___", "0012");
    add_entry(c->base, "PUMP1_ON___", "0034");
    SearchRec good, bad;
    good.Name = "A.USM";
    bad.Name = "E.USM";
    auto both = [&] {
        c->job.ferr = false;
        OPENUSM(*c, dir, good);
        c->job.eqvip.N = 1;
        READSTMTS(*c);
        c->job.ferr = false;
        OPENUSM(*c, dir, bad);  // fails: the message path
    };
    Counted r;
    c->job.ferr = false;
    OPENUSM(*c, dir, good);  // warming runs
    r.warmLines = c->job.ferr ? -1 : c->text.N;
    both();
    both();
    g_allocations = 0;
    g_counting = true;
    for (int run = 0; run < 3; ++run) both();
    g_counting = false;
    r.allocations = g_allocations;
    r.failed = c->job.ferr;
    c->job.ferr = false;
    OPENUSM(*c, dir, good);
    r.lines = c->job.ferr ? -1 : c->text.N;
    c->job.eqvip.N = 1;
    READSTMTS(*c);
    r.statements = c->usr.N;
    return r;
}

TEST_F(AllocTest, PreprocessingAllocatesNothingOnceWarmedUp) {
    ShortPathDos dos;
    load(dos);
    Counted r = count_preprocessing(dos, "B", "B\\S");
    EXPECT_EQ(r.allocations, 0);
    EXPECT_TRUE(r.failed);
    EXPECT_GT(r.lines, 20);
    EXPECT_EQ(r.lines, r.warmLines);
    EXPECT_GT(r.statements, 10);
    EXPECT_GT(dos.screenBytes, 0);
}

TEST_F(AllocTest, WithTheRealPlatformNothingIsAllocatedOnceWarmedUp) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    int devnull = open("/dev/null", O_RDWR);
    ASSERT_GE(devnull, 0);
    Counted r;
    {
        LinuxDos dos(devnull, devnull);
        r = count_preprocessing(dos, "D:\\B", "D:\\B\\S");
    }
    close(devnull);
    EXPECT_EQ(r.allocations, 0);
    EXPECT_TRUE(r.failed);
    EXPECT_GT(r.lines, 20);
    EXPECT_EQ(r.lines, r.warmLines);
    EXPECT_GT(r.statements, 10);
}

}  // namespace
