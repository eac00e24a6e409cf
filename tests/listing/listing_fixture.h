// Ground for the listing tests: the run context of the driver tests, with a
// source directory C:\SRC, the program PROG of job item LINE1, and helpers
// that fill the source text buffer, the statement table and the monitor
// program by hand, as the earlier stages would leave them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/cp866.h"
#include "compiler/lang/format.h"
#include "compiler/listing/listing.h"
#include "tests/driver/driver_fixture.h"

class ListingTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        fs::create_directories(root / "SRC");
        c->job.sourceDir = "C:\\SRC";
        c->job.currentBaseName = "PROG";
        c->job.wrongName = "LINE1USM\\PROG.USM";
    }

    // The source text buffer, lines 1.. in order.
    void Source(std::initializer_list<std::string_view> lines) {
        c->text.N = 0;
        for (std::string_view l : lines) c->text.L[++c->text.N] = l;
    }
    // Appends a statement standing on source line nstr; returns its number.
    int Stmt(int nstr, int err = 0) {
        ZUSR& u = c->usr.SR[++c->usr.N];
        u = ZUSR{};
        u.NSTR = static_cast<int16_t>(nstr);
        u.ERR = static_cast<uint8_t>(err);
        return c->usr.N;
    }
    // Appends a monitor line made from statement strk, numbered as the
    // generation numbers it.
    ZNTM& Line(int strk, char cmd, std::string_view op1 = "", std::string_view op2 = "", std::string_view op3 = "",
               std::string_view types = "") {
        ZNTM& m = c->mnt.TR[++c->mnt.N];
        m = ZNTM{};
        m.STRK = static_cast<int16_t>(strk);
        m.NLN = PAD3(c->mnt.N);
        m.CMD = cmd;
        m.OP1 = op1;
        m.OP2 = op2;
        m.OP3 = op3;
        m.TYPES = types;
        return m;
    }

    fs::path Lst(std::string_view name = "PROG.LST") { return root / "SRC" / std::string(name); }
    std::string Listing(std::string_view name = "PROG.LST") { return ReadFile(Lst(name)); }
    static std::string S(std::string_view v) { return std::string(v); }
    static std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }
    static std::string Crlf(std::initializer_list<std::string> lines) {
        std::string s;
        for (const std::string& l : lines) s += l + "\r\n";
        return s;
    }
    // The line "KOНЕЦ ДИСКА" with its Latin K and O.
    static std::string DiskEnd() { return "KO" + S("НЕЦ ДИСКА"_cp) + "\n"; }
};
