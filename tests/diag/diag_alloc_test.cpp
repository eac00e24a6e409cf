// Writing diagnostics allocates nothing once warmed up: a global operator
// new of this test program counts every allocation made while the errors of
// a hand-made file (a macro line with its note, an instance marker, a
// preprocessing message) are written again and again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "compiler/driver/context.h"
#include "compiler/listing/diagnostics.h"
#include "tests/common/count_new.h"
#include "tests/common/fake_dos.h"

namespace {

TEST(DiagAlloc, CounterSeesAllocations) {
    g_allocations = 0;
    g_counting = true;
    auto p = std::make_unique<int>(7);
    g_counting = false;
    EXPECT_EQ(g_allocations, 1);
}

TEST(DiagAlloc, WritingDiagnosticsAllocatesNothingOnceWarmedUp) {
    FakeDos dos;  // host path = DOS path, assigned into the kept string
    auto c = std::make_unique<Ctx>(dos);
    int sink = open("/dev/null", O_WRONLY);
    ASSERT_GE(sink, 0);
    DIAGNOSTICS_ON(*c, sink);
    Origins& o = c->pp.org;
    o.nfiles = 2;
    o.file[1] = "D:\\SRC\\LINE1usm\\A.usm";
    o.file[2] = "D:\\SRC\\TYPMEX\\MOTOR.usm";
    c->text.N = 3;
    c->text.L[3] = ";***** Missing *****";
    for (int L = 1; L <= 3; ++L)
        o.of1[L] = LineOrigin{L + 4, L == 2 ? 1 : 0, static_cast<uint8_t>(L == 2 ? 2 : 1), 'A'};
    c->usr.N = 2;
    c->usr.SR[1] = ZUSR{};
    c->usr.SR[1].NSTR = 1;
    c->usr.SR[1].ERR = 4;
    c->usr.SR[2].NSTR = 2;
    c->usr.SR[2].ERR = 36;
    c->mnt.N = 2;
    c->mnt.TR[1].STRK = 1;
    c->mnt.TR[2].STRK = 2;
    c->job.instanceMode = true;
    c->job.instance = 1;
    c->job.eqvip.ZE[1].IMF = "PUMP1";
    auto all = [&] {
        DIAG_ERRORS(*c);
        DIAG_MONITOR(*c);
        DIAG_PREPROCESS(*c);
    };
    all();  // warming run
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 3; ++i) all();
    g_counting = false;
    close(sink);
    EXPECT_EQ(g_allocations, 0);
    EXPECT_FALSE(c->diag.cwd.empty());
}

}  // namespace
