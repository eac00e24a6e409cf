// Runs of the built usmc that write listings: a listing that cannot be
// written into its directory, run as an unprivileged user (root is denied
// nothing), and the stop after a listing on a nearly full disk.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/cp866.h"
#include "tests/common/program_run.h"

namespace {

size_t Count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// The listings' fixed lines and the ones these runs make, worked out from
// the statement forms: HALT is code 0x63 ('c') with the operands "000";
// TESTX 0 is code 0x0d with " 000", "000", "000" and the letter n, and fails
// conversion with error 36 (0 is below its lower bound 1).
const std::string MNT_HEAD =
    Crlf({" ---MNT----                  -PREFIX-          -----TEXT-----  ", std::string(63, '=')});
const std::string ERR_HEAD = Crlf({std::string("стр   -----TEXT-------"_cp), std::string(23, '=')});
std::string HaltLine(int n, const std::string& hex, int line) {
    return "00" + std::to_string(n) + " c000  000  000" + Blanks(8) + hex + Blanks(6) + "00" + std::to_string(line) +
           "   HALT";
}
const std::string TESTX_LINE = "001 \x0d 000 000  000" + Blanks(8) + "003" + "  " + "  n" + " " + "001" + "   TESTX 0";
const std::string E36 = "*******1: " + std::string("Знач.параметра "_cp) + "o" +  // the Latin o
                        std::string("п1.за пределами границ"_cp) + "********36";
const std::string E4 = "***********(4) 1: " + std::string("Неверная команда"_cp) + "**********";

std::string Lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "  HALT\r\n";
    return s;
}

class ListingRun : public ::testing::Test {
protected:
    // The fatal error line of the listing LINE1usm\A.LST that host cannot take.
    static std::string Denied(const fs::path& host) {
        return "usmc: C:\\LINE1usm\\A.LST (" + host.string() + "): cannot create the listing: Permission denied\n";
    }

    RunTree tree;
    fs::path root = tree.root(), work = tree.work, io = tree.io;
    std::vector<std::string> env;

    void SetUp() override {
        // The unprivileged user must reach the tree and write the run log.
        fs::permissions(root, fs::perms::all);
        fs::permissions(work, fs::perms::all);
        fs::permissions(io, fs::perms::all);
        env = FixedEnv();
        // The source trace on, so that a preprocessing failure is listed.
        WriteFile(work / "config.trm", "EQVIP\r\nSOURCE2\r\n");
    }

    // usmc with args in work; as user 65534 through setpriv when asNobody.
    // fileLimit > 0: no file of the run may grow past that many bytes, so a
    // write stops short as on a full disk.
    Result Usmc(std::vector<std::string> args, bool asNobody, std::string_view keys = {}, long fileLimit = 0) {
        return RunProgram(work, io, USMC_BIN, args, env, {.keys = keys, .asNobody = asNobody, .fileLimit = fileLimit});
    }
};

// A.USM fails preprocessing (351 lines); its listing cannot be created in
// the read-only source directory: the run ends at once with the access
// error naming the listing, B.USM is not reached, and the sources stay.
TEST_F(ListingRun, ListingIntoAReadOnlyDirectoryIsFatal) {
    const fs::path src = work / "LINE1usm";
    WriteFile(src / "A.USM", Lines(351));
    WriteFile(src / "B.USM", "  HALT\r\n");
    fs::permissions(src, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    Result r = Usmc({"LINE1"}, true);
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(r.err, Denied(src / "A.LST"));
    EXPECT_NE(r.out.find(S("Некорректный файл LINE1USM\\A.USM [   1 ] "_cp)), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("PreProcess B.USM"), std::string::npos);
    EXPECT_FALSE(fs::exists(src / "A.LST"));
    EXPECT_EQ(ReadFile(src / "A.USM"), Lines(351));
    EXPECT_EQ(ReadFile(src / "B.USM"), "  HALT\r\n");
}

// The directory is writable but an older listing of the file is read-only:
// it is not replaced and stays as it was.
TEST_F(ListingRun, ReadOnlyOlderListingIsLeftAsItWas) {
    const fs::path src = work / "LINE1usm";
    WriteFile(src / "A.USM", Lines(351));
    WriteFile(src / "A.LST", "older listing\r\n");
    fs::permissions(src, fs::perms::all);
    fs::permissions(src / "A.LST", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Result r = Usmc({"LINE1"}, true);
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(r.err, Denied(src / "A.LST"));
    EXPECT_EQ(ReadFile(src / "A.LST"), "older listing\r\n");
}

// A listing that stops short (no file may grow past 8000 bytes) ends the run
// with the write error, and the partial listing is removed.
TEST_F(ListingRun, ListingCutShortIsRemoved) {
    std::string src;
    for (int i = 0; i < 200; ++i) src += "  FOO 1\r\n";
    WriteFile(work / "LINE1usm" / "A.USM", src);
    WriteFile(work / "LINE1usm" / "A.LST", "older listing\r\n");
    Result r = Usmc({"LINE1"}, false, {}, 8000);
    EXPECT_EQ(r.code, 101) << r.err;
    EXPECT_NE(r.err.find("A.LST"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(work / "LINE1usm" / "A.LST"));
    EXPECT_EQ(ReadFile(work / "LINE1usm" / "A.USM"), src);
}

// The same run with the directory writable writes the listing and goes on.
TEST_F(ListingRun, PreprocessingListingOfAFailedSource) {
    const fs::path src = work / "LINE1usm";
    WriteFile(src / "A.USM", Lines(351));
    WriteFile(src / "B.USM", "  HALT\r\n");
    Result r = Usmc({"LINE1"}, false);
    EXPECT_EQ(r.err, "");
    std::string want;
    for (int i = 1; i <= 349; ++i) {
        std::string n = std::to_string(i);
        want += "(P) " + std::string(3 - n.size(), '0') + n + "    HALT\r\n";
    }
    want += "(P) 350  " + S(";**** Превышено число строк (350) при чтении файла ****"_cp) + "\r\n";
    EXPECT_EQ(ReadFile(src / "A.LST"), want);
    EXPECT_NE(r.out.find("PreProcess B.USM"), std::string::npos);
    EXPECT_FALSE(fs::exists(src / "B.LST"));
}

// One file of each kind of failure and a good one, LIST and the source trace
// off: the parse failure gets the error listing, the conversion failure the
// monitor-program listing, the preprocessing failure and the good file none
// (an older listing of the good file stays). Each failing file is listed and
// counted once, on the screen, in the final report and in the log.
TEST_F(ListingRun, EachFailingFileGetsOneListingOfItsKindAndIsCountedOnce) {
    WriteFile(work / "config.trm", "EQVIP\r\n");
    const fs::path src = work / "LINE1usm";
    WriteFile(src / "A.USM", "  FOO 1\r\n  HALT\r\n");
    WriteFile(src / "B.USM", Lines(351));
    WriteFile(src / "C.USM", "  TESTX 0\r\n  HALT\r\n");
    WriteFile(src / "D.USM", "  HALT\r\n");
    WriteFile(src / "D.LST", "older\r\n");
    Result r = Usmc({"LINE1"}, false);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(ReadFile(src / "A.LST"), ERR_HEAD + Crlf({" 001    FOO 1", E4, " 002    HALT"}));
    EXPECT_FALSE(fs::exists(src / "B.LST"));
    EXPECT_EQ(ReadFile(src / "C.LST"), MNT_HEAD + Crlf({TESTX_LINE, E36, HaltLine(2, "00A", 2)}));
    EXPECT_EQ(ReadFile(src / "D.LST"), "older\r\n");
    for (const char* f : {"A", "B", "C"}) {
        std::string name = std::string("LINE1USM\\") + f + ".USM";
        EXPECT_EQ(Count(r.out, S("Некорректный файл "_cp) + name), 1u) << name;
    }
    EXPECT_NE(r.out.find(S("Некорректный файл LINE1USM\\C.USM [   3 ] "_cp)), std::string::npos);
    const std::string names = "      LINE1USM\\A.USM      LINE1USM\\B.USM      LINE1USM\\C.USM\r\n";
    EXPECT_NE(r.out.find(S("Обработано         - 3 файлов\nОшибочных файлов   - 3\n"_cp)), std::string::npos);
    std::string log = ReadFile(work / "trmp.itg");
    EXPECT_NE(log.find(S("Обработано         - 3 файлов\r\nОшибочных файлов   - 3\r\n"_cp) + names), std::string::npos)
        << log;
}

// With LIST confirmed every program that converts gets its monitor-program
// listing; answered with another key, only the failing conversion does.
TEST_F(ListingRun, ListConfirmedListsEveryConvertedFile) {
    WriteFile(work / "config.trm", "EQVIP\r\nLIST\r\n");
    const fs::path src = work / "LINE1usm";
    WriteFile(src / "A.USM", "  HALT\r\n");
    WriteFile(src / "C.USM", "  TESTX 0\r\n  HALT\r\n");
    Result r = Usmc({"LINE1"}, false, "\n");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(ReadFile(src / "A.LST"), MNT_HEAD + Crlf({HaltLine(1, "003", 1)}));
    EXPECT_EQ(ReadFile(src / "C.LST"), MNT_HEAD + Crlf({TESTX_LINE, E36, HaltLine(2, "00A", 2)}));

    fs::remove(src / "A.LST");
    fs::remove(src / "C.LST");
    r = Usmc({"LINE1"}, false, "x");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_FALSE(fs::exists(src / "A.LST"));
    EXPECT_EQ(ReadFile(src / "C.LST"), MNT_HEAD + Crlf({TESTX_LINE, E36, HaltLine(2, "00A", 2)}));
}

// Two EQVIP instances: I1's prototype fails parsing, I2's preprocessing.
// I1.LST is its error listing in the source directory; I2 gets a listing
// only with the source trace. Each instance counts once, under its IMF.
TEST_F(ListingRun, FailingInstancesAreListedUnderTheirOwnNames) {
    const fs::path src = work / "LINE1usm";
    WriteFile(src / "M.USM", "  EQVIP P1,I1,1,\"ONE\"\r\n  EQVIP P2,I2,2,\"TWO\"\r\n  HALT\r\n");
    WriteFile(work / "TYPMEX" / "P1.usm", "  FOO 1\r\n  HALT\r\n");
    WriteFile(work / "TYPMEX" / "P2.usm", "  NOP\r\n  INCLUDE MISSING,A\r\n");
    const std::string missing = S(";***** Отсутствует МАКРО-файл "_cp) + "MISSING*****";
    for (bool trace : {false, true}) {
        WriteFile(work / "config.trm", trace ? "EQVIP\r\nSOURCE2\r\n" : "EQVIP\r\n");
        fs::remove(src / "I2.LST");
        Result r = Usmc({"LINE1"}, false);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(ReadFile(src / "I1.LST"), ERR_HEAD + Crlf({" 001    FOO 1", E4, " 002    HALT"}));
        // clang-format off
        if (trace)
            EXPECT_EQ(ReadFile(src / "I2.LST"), Crlf({"(P) 001    NOP", "(P) 002    ;--->INCLUDE MISSING,A",
                                                      "(P) 003  " + missing}));
        else
            EXPECT_FALSE(fs::exists(src / "I2.LST"));
        // clang-format on
        EXPECT_FALSE(fs::exists(src / "M.LST"));
        EXPECT_EQ(Count(r.out, S("Некорректный файл I1 [   1 ] "_cp)), 1u) << r.out;
        EXPECT_EQ(Count(r.out, S("Некорректный файл I2 [   2 ] "_cp)), 1u) << r.out;
        std::string log = ReadFile(work / "trmp.itg");
        EXPECT_NE(log.find(S("Ошибочных файлов   - 2\r\n"_cp) + Blanks(18) + "I1" + Blanks(18) + "I2\r\n"),
                  std::string::npos)
            << log;
    }
}

// A prototype of 349 lines and an IFDEF whose trace line no longer fits:
// the preprocessor reports only the generation message, yet the instance
// failed (it gets no command files), so it is counted among the files with
// errors, once, and the run ends with status 1.
TEST_F(ListingRun, InstanceFailingWithTheGenerationMessageIsCountedOnce) {
    WriteFile(work / "LINE1usm" / "M.USM", "  EQVIP P3,I3,1,\"T\"\r\n  HALT\r\n");
    std::string proto;
    for (int i = 0; i < 349; ++i) proto += "  NOP\r\n";
    WriteFile(work / "TYPMEX" / "P3.usm", proto + "ifdef\r\n");
    Result r = Usmc({"LINE1"}, false);
    EXPECT_EQ(r.code, 1) << r.err;
    const std::string gen = S(";**** Превышено число СТРОК при  ГЕНЕРАЦИИ файла ****"_cp);
    EXPECT_NE(r.out.find(gen + "\n" + S("Некорректный файл I3 [   1 ] "_cp) + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(Count(r.out, S("Некорректный файл"_cp)), 1u);
    EXPECT_NE(r.out.find(S("Ошибочных файлов   - 1\n                  I3\n"_cp)), std::string::npos) << r.out;
    std::string listing = ReadFile(work / "LINE1usm" / "I3.LST");
    EXPECT_EQ(listing.substr(listing.size() - gen.size() - 11), "(P) 350  " + gen + "\r\n");
    EXPECT_FALSE(fs::exists(work / "LINE1" / "I3.CMM"));
}

// Bytes given as hexadecimal pairs; blanks between them are ignored.
std::string Hex(std::string_view pairs) {
    std::string b;
    for (size_t i = 0; i + 1 < pairs.size();) {
        if (pairs[i] == ' ') {
            ++i;
            continue;
        }
        b += static_cast<char>(std::stoi(std::string(pairs.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    return b;
}

// The example project of make demo, as it is and with LIST confirmed.
// MAIN: the motor is in the base (MOTOR_ON 0012), so the INCLUDE brings in
// ICON 0012 and WAIT 0010; PUMP_ON is not, so NOSOUND stays; six commands.
// VALVE: the lone label START is carried onto ICON; four commands, the JMP
// going to line 1. Every operand is a plain number (kind 0, OP4 0), so the
// 7-byte commands are the first 7 bytes of the 9-byte ones.
// A small project of two sources on drive D: (the first example project;
// examples/project has grown and has a suite of its own, tests/accept).
void WriteSmallProject(const fs::path& work) {
    WriteFile(work / "JOB.TRM", Crlf({"; demo job: every source of line 1", "LINE1 *"}));
    WriteFile(work / "config.trm",
              Crlf({"; usmc demo: sources, bases and command files on drive D (demo.sh maps it)", "PATHCMM=D:\\CMM",
                    "PATHUSM=D:\\USM", "BASE=D:\\BASE\\BASA.TRM", "SORT", "JOB=JOB.TRM", "EQVIP"}));
    WriteFile(work / "d" / "BASE" / "BASA.TRM", Crlf({"MOTOR_ON___ 00012", "VALVE_OPEN_ 00007"}));
    WriteFile(work / "d" / "USM" / "TYPMEX" / "MOTOR.usm",
              Crlf({"; Motor macros. A: switch the motor on and let it run up; B: switch it off.",
                    "MACROA  ICON {MOTOR_ON}", "MACROA  WAIT 0010", "MACROB  ICOFF {MOTOR_ON}"}));
    WriteFile(work / "d" / "USM" / "LINE1usm" / "MAIN.USM",
              Crlf({"; Line 1, main program: switch the motor on where the installation has",
                    "; one, keep the sound off where it has no pump, then pause and stop.", "        MAIN",
                    "IFDEF {MOTOR_ON}", "        INCLUDE MOTOR,A", "ENDIF", "IFNDEF {PUMP_ON}", "        NOSOUND",
                    "ENDIF", "        PAUSE", "        HALT"}));
    WriteFile(work / "d" / "USM" / "LINE1usm" / "VALVE.USM",
              Crlf({"; Line 1, valve cycle: open the valve for a while, close it, start again.",
                    "START:", "        ICON {VALVE_OPEN}", "        WAIT 0005", "        ICOFF {VALVE_OPEN}",
                    "        JMP START"}));
}

TEST_F(ListingRun, ExampleProjectCommandFilesLogAndListings) {
    WriteSmallProject(work);
    env.push_back("USMC_DRIVE_D=" + (work / "d").string());
    const fs::path out = work / "d" / "CMM" / "LINE1";
    const fs::path src = work / "d" / "USM" / "LINE1usm";
    const std::string mainCmds =
        "00 0000 0000 0000 0000"   // MAIN
        "73 0C00 0000 0000 0000"   // ICON 12
        "76 0A00 0000 0000 0000"   // WAIT 10
        "21 0000 0000 0000 0000"   // NOSOUND
        "62 0000 0000 0000 0000"   // PAUSE
        "63 0000 0000 0000 0000";  // HALT
    const std::string valveCmds =
        "73 0700 0000 0000 0000"   // ICON 7
        "76 0500 0000 0000 0000"   // WAIT 5
        "75 0700 0000 0000 0000"   // ICOFF 7
        "6A 0100 0000 0000 0000";  // JMP line 1
    // The 7-byte form: each command without its OP4.
    auto narrow = [](const std::string& cmds) {
        std::string b = Hex(cmds), n;
        for (size_t i = 0; i < b.size(); i += 9) n += b.substr(i, 7);
        return n;
    };

    Result r = Usmc({}, false);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(out / "MAIN.cmm"), Hex("00 06 00 00  00 06 00 00") + Hex(mainCmds));
    EXPECT_EQ(ReadFile(out / "MAIN.cmn"), Hex("00 06 00 00") + narrow(mainCmds));
    EXPECT_EQ(ReadFile(out / "VALVE.cmm"), Hex("00 04 00 00  00 04 00 00") + Hex(valveCmds));
    EXPECT_EQ(ReadFile(out / "VALVE.cmn"), Hex("00 04 00 00") + narrow(valveCmds));
    EXPECT_FALSE(fs::exists(src / "MAIN.LST"));
    EXPECT_FALSE(fs::exists(src / "VALVE.LST"));
    const std::string config = Crlf({"; usmc demo: sources, bases and command files on drive D (demo.sh maps it)",
                                     "PATHCMM=D:\\CMM", "PATHUSM=D:\\USM", "BASE=D:\\BASE\\BASA.TRM", "SORT",
                                     "JOB=JOB.TRM", "EQVIP"});
    // The base block of 2 x 19 bytes comes off the heap figure of 429059.
    const std::string rest = Crlf({"",
                                   "",
                                   "MaxAvail=429021",
                                   S("+++ В директории  LINE1 - 2 файлов +++"_cp),
                                   S("Обработано         - 2 файлов"_cp),
                                   S("Ошибочных файлов   - 0"_cp),
                                   S("Кол-во ненайденных файлов - 0"_cp),
                                   "",
                                   S("Сгенерировано команд  -  10"_cp),
                                   "",
                                   "Date 14.11.2023    Time 22:13",
                                   "Compile Time 0 min   0 sec        Tics per Command  0.00",
                                   "All Time     0",
                                   "PreProc      0",
                                   "User         0",
                                   "Mnt          0",
                                   "Cnv          0",
                                   "Scaner       0",
                                   "FindBase     0",
                                   "Analyze      0",
                                   "Include      0",
                                   "FreeLabel    0"});
    EXPECT_EQ(ReadFile(work / "trmp.itg"), Crlf({"Date 14.11.2023    Time 22:13"}) + config + rest);

    // LIST confirmed: every file gets its monitor-program listing; the
    // command codes 0x00, 0x21, 0x62, 0x63, 0x73, 0x75, 0x76, 0x6A stand in
    // column 5 as the bytes NUL, '!', 'b', 'c', 's', 'u', 'v', 'j'.
    WriteFile(work / "config.trm", ReadFile(work / "config.trm") + "LIST\r\n");
    r = Usmc({}, false, "\n");
    EXPECT_EQ(r.code, 0) << r.err;
    auto text = [](int n, const std::string& line) {
        std::string num = std::to_string(n);
        return Blanks(35) + std::string(3 - num.size(), '0') + num + " " + line;
    };
    auto mnt = [](const std::string& prefix, const std::string& types, int n, const std::string& line) {
        std::string num = std::to_string(n);
        return prefix + "  " + types + " " + std::string(3 - num.size(), '0') + num + " " + line;
    };
    const std::string zeros = "000  000  000" + Blanks(8);
    EXPECT_EQ(ReadFile(src / "MAIN.LST"),
              MNT_HEAD +
                  Crlf({text(1, "; Line 1, main program: switch the motor on where the installation has"),
                        text(2, "; one, keep the sound off where it has no pump, then pause and stop."),
                        mnt(std::string("001 ") + '\0' + zeros + "003", "   ", 3, "        MAIN"),
                        text(4, ";IFDEF 0012"), text(5, "        ;--->INCLUDE MOTOR,A"),
                        mnt("002 s 012 000  000" + Blanks(8) + "00A", "  n", 6, "  ICON 0012"),
                        mnt("003 v 010 000  000" + Blanks(8) + "011", "  n", 7, "  WAIT 0010"), text(8, ";ENDIF"),
                        text(9, ";IFNDEF {PUMP_ON}"), mnt("004 !" + zeros + "018", "   ", 10, "        NOSOUND"),
                        text(11, ";ENDIF"), mnt("005 b" + zeros + "01F", "   ", 12, "        PAUSE"),
                        mnt("006 c" + zeros + "026", "   ", 13, "        HALT")}));
    EXPECT_EQ(ReadFile(src / "VALVE.LST"),
              MNT_HEAD + Crlf({text(1, "; Line 1, valve cycle: open the valve for a while, close it, start again."),
                               text(2, S(";<- ПЕРЕНОС -START:"_cp)),
                               mnt("001 s 007 000  000" + Blanks(8) + "003", "  n", 3, "START:        ICON 0007"),
                               mnt("002 v 005 000  000" + Blanks(8) + "00A", "  n", 4, "        WAIT 0005"),
                               mnt("003 u 007 000  000" + Blanks(8) + "011", "  n", 5, "        ICOFF 0007"),
                               mnt("004 j 001" + Blanks(17) + "018", "   ", 6, "        JMP START")}));
    EXPECT_EQ(ReadFile(out / "MAIN.cmm"), Hex("00 06 00 00  00 06 00 00") + Hex(mainCmds));
    EXPECT_EQ(ReadFile(work / "trmp.itg"), Crlf({"Date 14.11.2023    Time 22:13"}) + config + "LIST\r\n" + rest);
}

// LIST confirmed with Enter and 5000 bytes free: the listing after the first
// file finds the disk short of 10240 bytes, so the run ends after that file
// with the normal shutdown, and the report counts only that file.
TEST_F(ListingRun, NearlyFullDiskStopsTheRunAfterTheFirstListedFile) {
    WriteFile(work / "LINE1usm" / "A.USM", "  HALT\r\n");
    WriteFile(work / "LINE1usm" / "B.USM", "  FOO 1\r\n");
    WriteFile(work / "LINE1usm" / "C.USM", "  HALT\r\n");
    for (auto& e : env)
        if (e.rfind("USMC_FREE_BYTES=", 0) == 0) e = "USMC_FREE_BYTES=5000";
    const std::string end = "KO" + S("НЕЦ ДИСКА"_cp) + "\n";

    // The monitor-program listing of A, asked for by LIST.
    WriteFile(work / "config.trm", "EQVIP\r\nLIST\r\n");
    Result r = Usmc({"LINE1"}, false, "\n");
    EXPECT_EQ(r.code, 1) << r.err;  // the run did not get through its job
    size_t stop = r.out.find(end);
    ASSERT_NE(stop, std::string::npos) << r.out;
    EXPECT_LT(r.out.find("PreProcess A.USM"), stop);
    EXPECT_EQ(r.out.find("PreProcess B.USM"), std::string::npos);
    EXPECT_EQ(ReadFile(work / "LINE1usm" / "A.LST"), MNT_HEAD + Crlf({HaltLine(1, "003", 1)}));
    EXPECT_NE(r.out.find("******************************\n" + S("Обработано         - 1 файлов"_cp)),
              std::string::npos);
    std::string log = ReadFile(work / "trmp.itg");
    EXPECT_NE(log.find(S("Обработано         - 1 файлов\r\nОшибочных файлов   - 0\r\n"_cp)), std::string::npos) << log;

    // Without LIST, A gets no listing; the error listing of B stops the run.
    fs::remove(work / "LINE1usm" / "A.LST");
    WriteFile(work / "config.trm", "EQVIP\r\n");
    r = Usmc({"LINE1"}, false);
    EXPECT_EQ(r.code, 1) << r.err;
    stop = r.out.find(end);
    ASSERT_NE(stop, std::string::npos) << r.out;
    EXPECT_LT(r.out.find("PreProcess B.USM"), stop);
    EXPECT_EQ(r.out.find("PreProcess C.USM"), std::string::npos);
    EXPECT_FALSE(fs::exists(work / "LINE1usm" / "A.LST"));
    EXPECT_EQ(ReadFile(work / "LINE1usm" / "B.LST"), ERR_HEAD + Crlf({" 001    FOO 1", E4}));
    log = ReadFile(work / "trmp.itg");
    EXPECT_NE(log.find(S("Обработано         - 2 файлов\r\nОшибочных файлов   - 1\r\n"_cp)), std::string::npos) << log;
}

}  // namespace
