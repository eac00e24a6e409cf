// Ground for the conversion tests: a run context around the screen-keeping
// Dos of the driver tests, the converter table and the operand patterns
// filled, and monitor programs written by hand line by line. Each monitor
// line k is made from statement k, so an error on line k is usr.SR[k].ERR.
#pragma once

#include <string>
#include <string_view>

#include "compiler/convert/convert.h"
#include "compiler/monitor/monitor.h"
#include "tests/driver/driver_fixture.h"

class ConvertTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        Fresh();
    }

    // A new program: empty monitor program and statement table, the
    // monitor generation's write-string table as it starts it, the output
    // directory C:\OUT and the base name PROG.
    void Fresh() {
        FILL_TPAT(*c);
        SETCONVERTERS(*c);
        c->mnt.N = 0;
        c->usr.N = 0;
        for (int k = 1; k <= MAXWRITE; ++k) c->mon.WSTR[k] = std::string(56, ' ');
        c->mon.NWSTR = 1;
        fs::create_directories(root / "OUT");
        c->job.outputDir = "C:\\OUT";
        c->job.currentBaseName = "PROG";
    }

    // Appends monitor line and statement N+1; returns the line number.
    int Line(int code, std::string_view op1 = "000", std::string_view op2 = "000", std::string_view op3 = "000",
             std::string_view types = "", uint16_t op4 = 0, uint8_t nw = 0) {
        int k = ++c->mnt.N;
        ZNTM& l = c->mnt.TR[k];
        l = ZNTM();
        l.CMD = static_cast<char>(code);
        l.OP1 = op1;
        l.OP2 = op2;
        l.OP3 = op3;
        l.TYPES = types;
        l.OP4 = op4;
        l.NW = nw;
        l.STRK = static_cast<int16_t>(k);
        c->usr.N = static_cast<int16_t>(k);
        c->usr.SR[k] = ZUSR();
        return k;
    }

    // Stores a quoted text as the WRITE handler does; returns its number.
    uint8_t Text56(std::string_view text) {
        uint8_t n = c->mon.NWSTR++;
        std::string e(text);
        e.resize(56, ' ');
        c->mon.WSTR[n] = e;
        return n;
    }

    int Err(int k) const { return c->usr.SR[k].ERR; }

    // Runs one converter on line k as the line pass does.
    void ConvertLine(int k) {
        PGMN& p = c->cnv.pgmn;
        p.T.NCOM = static_cast<uint8_t>(k);
        p.PGMS[k].C = c->mnt.TR[k].CMD;
        c->cnv.CNVTAB[static_cast<uint8_t>(c->mnt.TR[k].CMD)](*c);
    }
    // Every line in order after INITIMAGE, without the rest of CONVERT.
    void LinePass() {
        INITIMAGE(*c);
        c->cnv.pgmn.T.NWSTR = c->mon.NWSTR;
        for (int k = 1; k <= c->mnt.N; ++k) ConvertLine(k);
        c->cnv.pgmn.T.NCOM = static_cast<uint8_t>(c->mnt.N + 1);
    }
    const COMN& Cmd(int k) const { return c->cnv.pgmn.PGMS[k]; }

    std::string File(std::string_view name) const { return ReadFile(root / "OUT" / std::string(name)); }
    bool Exists(std::string_view name) const { return fs::exists(root / "OUT" / std::string(name)); }
};

using Bytes = std::string;

inline std::string S(std::string_view v) { return std::string(v); }

// Hex bytes written "00 01 63" into a byte string.
inline Bytes Hex(std::string_view hex) {
    Bytes b;
    int hi = -1;
    for (char ch : hex) {
        int v = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                         : -1;
        if (v < 0) continue;
        if (hi < 0) {
            hi = v;
        } else {
            b += static_cast<char>(hi * 16 + v);
            hi = -1;
        }
    }
    return b;
}
