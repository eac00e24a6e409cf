// The diagnostic lines written for hand-made statement tables, monitor
// programs and line origins: their form, their order (that of the
// listings), the place of statements from macros and of joined lines, the
// instance marker, host paths and the console form of the texts.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "compiler/driver/context.h"
#include "compiler/listing/diagnostics.h"
#include "tests/common/fake_dos.h"
#include "tests/common/saved_env.h"

namespace {

using V = std::vector<std::string>;

// DOS paths of drive D lie under the working directory's "d" directory;
// those of drive E under /srv/e, outside it.
class PathDos : public FakeDos {
public:
    std::string cwd;
    bool hostPath(std::string_view dosPath, std::string& out) override {
        if (dosPath.size() < 3 || dosPath[1] != ':') return false;
        out = dosPath[0] == 'D' ? cwd + "/d" : std::string("/srv/e");
        for (char ch : dosPath.substr(2)) out.push_back(ch == '\\' ? '/' : ch);
        return true;
    }
};

class DiagTest : public ::testing::Test {
protected:
    PathDos dos;
    std::unique_ptr<Ctx> c;
    FILE* sink = nullptr;
    SavedEnv env;

    void SetUp() override {
        env.clear();
        dos.cwd = std::filesystem::current_path().string();
        c = std::make_unique<Ctx>(dos);
        sink = tmpfile();
        ASSERT_NE(sink, nullptr);
        DIAGNOSTICS_ON(*c, fileno(sink));
        // The source and two macro files.
        Origins& o = c->pp.org;
        o.nfiles = 3;
        o.file[1] = "D:\\SRC\\LINE1usm\\A.usm";
        o.file[2] = "D:\\SRC\\TYPMEX\\MOTOR.usm";
        o.file[3] = "E:\\MAC\\OTHER.usm";
    }
    void TearDown() override {
        if (sink) fclose(sink);
        env.restore();
    }

    // Buffer line L, from source line src (or from line ml of macro id in
    // file f, called on source line src).
    void line(int L, std::string_view text, int src, int f = 1, int ml = 0, char id = 0) {
        c->text.L[L] = text;
        if (L > c->text.N) c->text.N = static_cast<int16_t>(L);
        c->pp.org.of1[L] = f == 1 ? LineOrigin{src, 0, 1, 0} : LineOrigin{ml, src, static_cast<uint8_t>(f), id};
    }
    // Appends a statement on buffer line L with error err.
    int stmt(int L, int err) {
        int s = ++c->usr.N;
        c->usr.SR[s].NSTR = static_cast<int16_t>(L);
        c->usr.SR[s].ERR = static_cast<uint8_t>(err);
        return s;
    }
    // Appends a monitor line made from statement s.
    void mon(int s) { c->mnt.TR[++c->mnt.N].STRK = static_cast<int16_t>(s); }

    // What was written, one entry per line.
    V written() {
        fflush(sink);
        std::string all;
        rewind(sink);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, sink)) > 0) all.append(buf, n);
        V v;
        size_t p = 0;
        while (p < all.size()) {
            size_t e = all.find('\n', p);
            if (e == std::string::npos) {
                v.push_back(all.substr(p) + "<no line end>");
                break;
            }
            v.push_back(all.substr(p, e - p));
            p = e + 1;
        }
        return v;
    }
};

const std::string A = "d/SRC/LINE1usm/A.usm";
const std::string M = "d/SRC/TYPMEX/MOTOR.usm";

TEST_F(DiagTest, ErrorListingOrderWithTheirTextsAndSourceLines) {
    line(1, "; head", 1);
    line(2, "  FOO 1", 2);
    line(3, "  INC A,B,C", 3);
    line(4, "L1: NOP", 4);
    stmt(2, 4);
    stmt(3, 0);   // INC A
    stmt(3, 18);  // INC B: the second statement of the line
    stmt(3, 2);   // INC C
    stmt(4, 0);
    DIAG_ERRORS(*c);
    EXPECT_EQ(written(), (V{A + ":2: error 4: " + to_host("Неверная команда"_cp),
                            A + ":3: error 18: " + to_host("Отсутствует метка"_cp),
                            // "Двойная метка " loses its trailing blank.
                            A + ":3: error 2: " + to_host("Двойная метка"_cp)}));
}

TEST_F(DiagTest, StatementFromAMacroIsReportedOnItsIncludeLineWithANote) {
    // The listing shows the statement on buffer line 5; it was written in
    // macro A (line 3 of MOTOR) called on source line 1, which was expanded
    // twice, the second time on source line 2.
    line(1, ";--->INCLUDE MOTOR,A", 1);
    line(2, "  MOV X,Y", 1, 2, 2, 'A');
    line(3, "  FOO 1", 1, 2, 3, 'A');
    line(4, ";--->INCLUDE MOTOR,A", 2);
    line(5, "  FOO 1", 2, 2, 3, 'A');
    line(6, "  FOO 2", 3);
    stmt(2, 0);
    stmt(3, 4);
    stmt(5, 4);
    stmt(6, 4);
    DIAG_ERRORS(*c);
    const std::string t = to_host("Неверная команда"_cp);
    // clang-format off
    EXPECT_EQ(written(), (V{A + ":1: error 4: " + t, M + ":3: note: in macro A called here",
                            A + ":2: error 4: " + t, M + ":3: note: in macro A called here",
                            A + ":3: error 4: " + t}));
    // clang-format on
}

TEST_F(DiagTest, StatementsOutOfLineOrderAreNotReportedLikeInTheListing) {
    line(1, "  A", 1);
    line(2, "  B", 2);
    line(3, "  C", 3);
    stmt(2, 4);
    stmt(1, 4);  // its turn comes on line 2: never reported
    stmt(3, 4);
    DIAG_ERRORS(*c);
    V w = written();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].substr(0, A.size() + 11), A + ":2: error 4");
}

TEST_F(DiagTest, InstanceErrorsNameThePrototypeAndTheInstance) {
    c->pp.org.file[1] = "D:\\SRC\\TYPMEX\\PUMP.usm";
    c->job.instanceMode = true;
    c->job.instance = 2;
    c->job.eqvip.ZE[2].IMF = "PUMP1";
    line(1, "  FOO", 1);
    stmt(1, 4);
    DIAG_ERRORS(*c);
    EXPECT_EQ(written(), (V{"d/SRC/TYPMEX/PUMP.usm:1: error 4 (instance PUMP1): " + to_host("Неверная команда"_cp)}));
}

TEST_F(DiagTest, PathsAboveTheWorkingDirectoryStayAbsolute) {
    c->pp.org.file[1] = "E:\\SRC\\B.usm";
    line(1, "  FOO", 1);
    line(2, "  BAR", 1, 3, 7, 'Q');
    stmt(1, 4);
    stmt(2, 4);
    DIAG_ERRORS(*c);
    V w = written();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].substr(0, 21), "/srv/e/SRC/B.usm:1: e");
    EXPECT_EQ(w[2], "/srv/e/MAC/OTHER.usm:7: note: in macro Q called here");
}

TEST_F(DiagTest, ConsoleFormAndControlBytes) {
    setenv("USMC_CONSOLE", "cp866", 1);
    DIAGNOSTICS_ON(*c, fileno(sink));
    c->job.instanceMode = true;
    c->job.instance = 1;
    c->job.eqvip.ZE[1].IMF = std::string_view("P\tQ\x01", 4);
    line(1, "  FOO", 1, 2, 4, '\x08');
    stmt(1, 4);
    DIAG_ERRORS(*c);
    EXPECT_EQ(written(), (V{A + ":1: error 4 (instance P?Q?): " + std::string("Неверная команда"_cp),
                            M + ":4: note: in macro ? called here"}));
}

TEST_F(DiagTest, LimitsOfTheStatementReaderHaveNoNumber) {
    for (int L = 1; L <= 349; ++L) line(L, "  NOP", L + 2);
    for (int L = 1; L <= 224; ++L) stmt(L, L == 10 ? 4 : 0);
    DIAG_ERRORS(*c);
    EXPECT_EQ(written(), (V{A + ":12: error 4: " + to_host("Неверная команда"_cp),
                            A + ":351: error: " + to_host("Превышено количество СТРОК  в исходном файле"_cp),
                            A + ":226: error: " + to_host("Превышено количество КОМАНД в исходном файле"_cp)}));
}

TEST_F(DiagTest, MonitorListingOrderReportsAStatementOnce) {
    line(1, "  MOV A,B", 1);
    line(2, "; note", 2);
    line(3, "  WRITE X", 3, 2, 9, 'W');
    line(4, "  NOP", 4);
    int s1 = stmt(1, 9);
    int s2 = stmt(3, 25);
    int s3 = stmt(4, 0);
    mon(s1);
    mon(s2);
    mon(s3);
    DIAG_MONITOR(*c);
    EXPECT_EQ(written(), (V{A + ":1: error 9: " + to_host("Недопустимый операнд"_cp),
                            A + ":3: error 25: " + to_host("Неверное значение WRITE команды  0<v<17"_cp),
                            M + ":9: note: in macro W called here"}));
}

TEST_F(DiagTest, MonitorLinesOutOfStepAreNotReported) {
    line(1, "  A", 1);
    line(2, "  B", 2);
    line(3, "  C", 3);
    int s1 = stmt(2, 9);
    int s2 = stmt(1, 9);
    int s3 = stmt(3, 9);
    mon(s1);
    mon(s2);  // stands on a line already passed: this and every later line are lost
    mon(s3);
    DIAG_MONITOR(*c);
    V w = written();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].substr(0, A.size() + 11), A + ":2: error 9");
}

TEST_F(DiagTest, PreprocessingFailureNamesTheLineThatCausedIt) {
    line(1, "  NOP", 1);
    line(2, "  ;--->INCLUDE2 NOSUCH,A", 1, 2, 5, 'C');
    line(3, ";***** Отсутствует МАКРО-файл NOSUCH*****"_cp, 1, 2, 5, 'C');
    DIAG_PREPROCESS(*c);
    EXPECT_EQ(written(), (V{A + ":1: error: " + to_host("Отсутствует МАКРО-файл NOSUCH"_cp),
                            M + ":5: note: in macro C called here"}));
}

// Sixty errors of one file (more than go out in one write), then one error
// of the next file compiled under another name: every line in order, each
// with the path of its own file.
TEST_F(DiagTest, ManyErrorsThenTheNextFileEachUnderItsOwnPath) {
    for (int L = 1; L <= 60; ++L) {
        line(L, "  FOO", L);
        stmt(L, 4);
    }
    DIAG_ERRORS(*c);
    c->pp.org.file[1] = "D:\\SRC\\LINE1usm\\B.usm";
    c->text.N = 0;
    c->usr.N = 0;
    line(1, "  FOO", 7);
    stmt(1, 4);
    DIAG_ERRORS(*c);

    const std::string t = to_host("Неверная команда"_cp);
    V expected;
    for (int L = 1; L <= 60; ++L) expected.push_back(A + ":" + std::to_string(L) + ": error 4: " + t);
    expected.push_back("d/SRC/LINE1usm/B.usm:7: error 4: " + t);
    EXPECT_EQ(written(), expected);
}

TEST_F(DiagTest, NothingIsWrittenWithoutTheOption) {
    c->diag.on = false;
    line(1, "  FOO", 1);
    stmt(1, 4);
    mon(1);
    DIAG_ERRORS(*c);
    DIAG_MONITOR(*c);
    DIAG_PREPROCESS(*c);
    EXPECT_EQ(written(), V{});
}

}  // namespace
