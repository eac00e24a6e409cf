// Generating a monitor program allocates nothing: a global operator new of
// this test program counts every allocation made while a statement table
// with every kind of operand is generated again after a first, warming run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "tests/common/count_new.h"
#include "tests/monitor/monitor_fixture.h"

namespace {

class Alloc : public MonitorTest {};

TEST_F(Alloc, GeneratingAProgramAllocatesNothing) {
    make_world(BASE | INSTANCE);
    const std::string q = "\"";
    add({{"L", "EQU", "12"},
         {"TOP", "MOV", "M[1]", "&LIMIT"},
         {"D", "DW", "5"},
         {"", "LOAD", "@", "TOP", "@@"},
         {"", "WRITE", "1", "2", q + "A@B" + q},
         {"", "WRITE", "1", "2", "*-1"},
         {"", "SETPROC", "3", "ABC*def"},
         {"", "CHKTM0", "G[L]", "TOP", "M[&LIMIT]"},
         {"", "JNE", "TOP"},
         {"", "STOP", "PROG.CMM"},
         {"", "START", "5", "PUMP"},
         {"", "CALLM", "LIB"},
         {"", "MOV", "UNDEF", "X]"},
         {"", "HALT"}});
    dos.screen.reserve(1 << 12);
    c->job.search.reserve(8);
    for (bool sorted : {false, true}) {
        c->set.SORT = sorted;
        GENMNT(*c);  // warming run
        c->job.ferr = false;
        g_allocations = 0;
        g_counting = true;
        GENMNT(*c);
        g_counting = false;
        EXPECT_EQ(g_allocations, 0) << (sorted ? "halving search" : "scan");
        EXPECT_EQ(c->mnt.N, 13);
    }
}

}  // namespace
