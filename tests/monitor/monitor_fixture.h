// A world for the monitor-program tests: statement tables built by hand as
// the statement reader leaves them, a small parameter base, an EQVIP
// instance, and the lines GENMNT makes shown as one readable text each.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/lang/cmdtable.h"
#include "compiler/monitor/monitor.h"
#include "tests/common/fake_dos.h"
#include "tests/preprocessor/base_helpers.h"

// One statement as the reader stores it: label (MET[1]), command, operands.
struct St {
    St(std::string l, std::string c, std::string o1 = "", std::string o2 = "", std::string o3 = "")
        : lab(std::move(l)), cmd(std::move(c)), op1(std::move(o1)), op2(std::move(o2)), op3(std::move(o3)) {}
    std::string lab;
    std::string cmd;
    std::string op1, op2, op3;
};

// A line as the tests expect it: command code in hex, operands in brackets,
// type letters, OP4 in hex, write-string number.
inline std::string show(int cmd, std::string_view op1, std::string_view op2, std::string_view op3,
                        std::string_view types, int op4, int nw) {
    char head[40];
    std::snprintf(head, sizeof head, "%02x", cmd & 0xff);
    char tail[40];
    std::snprintf(tail, sizeof tail, " op4=%x nw=%d", op4, nw);
    return std::string(head) + " [" + std::string(op1) + "][" + std::string(op2) + "][" + std::string(op3) + "] " +
           std::string(types) + tail;
}
inline std::string show(const ZNTM& l) {
    return show(static_cast<uint8_t>(l.CMD), l.OP1.view(), l.OP2.view(), l.OP3.view(), l.TYPES.view(), l.OP4, l.NW);
}

// The worlds a case can ask for.
enum World : int {
    NOBASE = 0,
    BASE = 1,      // the parameter base below is loaded
    INSTANCE = 2,  // the statements are those of EQVIP instance PMP1, title T1
};

class MonitorTest : public ::testing::Test {
protected:
    FakeDos dos;
    std::unique_ptr<Ctx> c = std::make_unique<Ctx>(dos);

    // Names, column-13 digits and values of the parameter base, in the
    // ascending order the halving search needs.
    void load_base() {
        struct E {
            const char* name;
            char rav;
            const char* val;
        };
        std::vector<E> es = {
            {"BAD________ ", '1', "12AB"},  // BAD: a value that is no number
            {"BL_________ ", '2', " 034"},  // BL: a value with a leading blank
            {"BLZ________ ", '1', " 000"},  // BLZ: zero written with a leading blank
            {"BLB________ ", '1', "  12"},  // BLB: a value with two leading blanks
            {"C_____X____ ", '4', "0123"},  // C_X
            {"LIMIT______ ", '3', "0012"},  // LIMIT
            {"NORAV______ ", 'x', "0005"},  // NORAV: column 13 is no digit
            {"NOVAL______ ", '1', "9999"},  // NOVAL: never given a value
            {"PMP1__SPEED ", '5', "0044"},  // @SPEED in instance PMP1
            {"PMP1_______ ", '6', "0033"},  // @ alone in instance PMP1
            {"ZERO_______ ", '1', "0000"},  // ZERO: never given a value
        };
        std::sort(es.begin(), es.end(), [](const E& a, const E& b) { return compare_bytes(a.name, b.name) < 0; });
        for (const E& e : es) add_entry(c->base, e.name, e.val, e.rav);
    }
    void enter_instance() {
        c->job.instanceMode = true;
        c->job.instance = 1;
        ZEQVIP& e = c->job.eqvip.ZE[1];
        e.FN = "PROTO";
        e.IMF = "PMP1";
        e.NM = "T1";
        e.PS = 7;
        e.PS2 = 9;
    }
    void make_world(int w) {
        if (w & BASE) load_base();
        if (w & INSTANCE) enter_instance();
        c->set.outputBase = "C:\\OUT";
        c->job.outputDir = "C:\\LINE1";
    }

    // Appends a statement; its command must be one of the table.
    void add(const St& s, int line = 0) {
        int i = ++c->usr.N;
        ZUSR& u = c->usr.SR[i];
        u = ZUSR();
        u.NSTR = static_cast<int16_t>(line ? line : i);
        u.MET[1] = s.lab;
        u.CMD = s.cmd;
        int index = 0;
        ASSERT_TRUE(FINDCMD(s.cmd, index)) << s.cmd;
        u.PTCMD = static_cast<uint8_t>(index);
        u.OP1 = s.op1;
        u.OP2 = s.op2;
        u.OP3 = s.op3;
    }
    void add(const std::vector<St>& prog) {
        for (const St& s : prog) add(s);
    }

    bool gen() { return GENMNT(*c); }

    const ZNTM& line(int n) const { return c->mnt.TR[n]; }
    // ERR of every statement, in order.
    std::vector<int> errs() const {
        std::vector<int> v;
        for (int i = 1; i <= c->usr.N; ++i) v.push_back(c->usr.SR[i].ERR);
        return v;
    }
    std::vector<int> no_errs() const { return std::vector<int>(static_cast<size_t>(c->usr.N), 0); }
};
