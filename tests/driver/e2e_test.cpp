// End-to-end runs of usmc in temporary directory trees. The screen is taken
// raw (USMC_CONSOLE=cp866), the clock, ticks and free space are fixed, and
// keys come from standard input. The expected run logs and configuration
// files below are the bytes the program must write: code page 866, CR LF.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp866.h"
#include "tests/common/program_run.h"

namespace {

const std::string DATE = "Date 14.11.2023    Time 22:13";  // SOURCE_DATE_EPOCH=1700000000

const std::string DEFAULT_CONFIG = Crlf({"JOB=d:\\_usm\\job.trm", "BASE=d:\\_qz\\formbasa\\basa.trm",
                                         "MNEM=d:\\_qz\\indicate\\basa.mnm", "LIST", "SORT", "EQVIP", "pathcmm=d:\\_m",
                                         "pathusm=d:\\_usm", "noSOURCE2", "CMND=CMN"});

// The final report of a run without problem files, in the log.
std::string Report(int processed) {
    return Crlf({S("Обработано         - "_cp) + std::to_string(processed) + S(" файлов"_cp),
                 S("Ошибочных файлов   - 0"_cp), S("Кол-во ненайденных файлов - 0"_cp)});
}
// The same on the screen, after the line of stars, with the commands line.
std::string ScreenEnd(int processed, int commands = 0) {
    return Rows({"******************************",
                 S("Обработано         - "_cp) + std::to_string(processed) + S(" файлов"_cp),
                 S("Ошибочных файлов   - 0"_cp), S("Кол-во ненайденных файлов - 0"_cp), "",
                 S("Сгенерировано команд  -  "_cp) + std::to_string(commands)});
}

// The end of every log: the commands line and the timing summary with the
// tick counter frozen (the whole run takes 0 ticks).
std::string LogEnd(int commands) {
    return Crlf({"", S("Сгенерировано команд  -  "_cp) + std::to_string(commands), "", DATE,
                 "Compile Time 0 min   0 sec        Tics per Command  0.00", "All Time     0", "PreProc      0",
                 "User         0", "Mnt          0", "Cnv          0", "Scaner       0", "FindBase     0",
                 "Analyze      0", "Include      0", "FreeLabel    0"});
}
const std::string LOG_END = LogEnd(0);

// What a source of one HALT shows once it is compiled: the marks of the
// three stages, then the counts line with one command in each form, the
// 17 bytes of the 9-byte file (columns 47-51) and the 11 of the 7-byte one
// (columns 55-59).
const std::string HALT_DONE =
    Rows({" =fu=  =fm=  =cn= ", S("Число команд     1     (   1)  Размер файла -    17  (   11 )"_cp)});

std::string MaxAvail(long bytes) { return Crlf({"", "MaxAvail=" + std::to_string(bytes)}); }

// 589824 bytes of heap less the run's tables: 63702 + 31867 + 2 x 28350 +
// 1950 + 2 x 3077 + 392.
constexpr long FREE_HEAP = 429059;

class E2E : public ::testing::Test {
protected:
    RunTree tree;
    fs::path root = tree.root(), work = tree.work, io = tree.io;
    std::vector<std::string> env;

    void SetUp() override { env = FixedEnv(); }

    void MapDrive(char d, const fs::path& dir) {
        fs::create_directories(dir);
        env.push_back(std::string("USMC_DRIVE_") + d + "=" + dir.string());
    }

    Result Usmc(std::vector<std::string> args, std::string_view keys = {}) {
        return RunProgram(work, io, USMC_BIN, args, env, {.keys = keys});
    }

    std::string Log() { return ReadFile(work / "trmp.itg"); }

    // Screen rows that begin with one of the prefixes, in order.
    static std::string RowsStarting(const std::string& screen, std::initializer_list<std::string_view> prefixes) {
        std::string kept;
        std::istringstream in(screen);
        std::string row;
        while (std::getline(in, row))
            for (std::string_view p : prefixes)
                if (row.compare(0, p.size(), p) == 0) {
                    kept += row + "\n";
                    break;
                }
        return kept;
    }

    // LINE1usm with three sources and things that are not sources.
    void Line1Sources() {
        for (const char* f : {"B.USM", "A.USM", "AB.USM"}) WriteFile(work / "LINE1usm" / f, "  HALT\r\n");
        fs::create_directories(work / "LINE1usm" / "OLD.USM");
        WriteFile(work / "LINE1usm" / "NOTES.TXT", "not a source\r\n");
    }
};

std::string Walked(std::initializer_list<const char*> names) {
    std::string s;
    for (const char* n : names)
        s += "PreProcess " + S(n) + "\n" + S("Обрабатывается файл -"_cp) + n + S(" в директории - "_cp) + "LINE1USM\n";
    return s;
}
const std::initializer_list<std::string_view> WALK_ROWS = {"PreProcess ", "Обрабатывается"_cp};

TEST_F(E2E, EmptyDirectoryWithoutDriveD) {
    Result r = Usmc({});
    EXPECT_EQ(r.code, 3);  // path not found
    EXPECT_EQ(ReadFile(work / "config.trm"), DEFAULT_CONFIG);
    // The seventh line, PATHCMM=D:\_M, ends the run before it writes its log
    // or asks anything: drive D does not exist.
    EXPECT_FALSE(fs::exists(work / "trmp.itg"));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "usmc: D:\\_M: cannot create the output directory: drive D: is not mapped "
              "(set USMC_DRIVE_D=/some/dir)\n");
}

TEST_F(E2E, EmptyDirectoryWithDriveD) {
    MapDrive('D', root / "d");
    Result r = Usmc({});
    EXPECT_EQ(r.code, 1) << r.err;  // no job file
    EXPECT_EQ(ReadFile(work / "config.trm"), DEFAULT_CONFIG);
    EXPECT_TRUE(fs::is_directory(root / "d" / "_M"));
    EXPECT_EQ(Log(), Crlf({DATE}) + DEFAULT_CONFIG + Crlf({""}) + Report(0) + LOG_END);
    EXPECT_EQ(r.out, Rows({"ПОДТВЕРДИТЕ ЛИСТИНГ"_cp, "No file - BASA.TRK", "STOP:No file - JOB.TRM"}) + ScreenEnd(0));
    EXPECT_EQ(r.err, "");
}

TEST_F(E2E, JobFileWithCommentAndTwoItems) {
    WriteFile(work / "config.trm", "JOB=job.trm\r\nEQVIP\r\n");
    WriteFile(work / "job.trm", "; A1 C3\r\nA1 B*\r\n  c2\r\n");
    WriteFile(work / "A1usm" / "X.USM", "  HALT\r\n");  // B* does not match it
    Result r = Usmc({});
    EXPECT_EQ(r.code, 1) << r.err;  // C2 is a wrong directory
    EXPECT_EQ(r.out, Rows({S("Выполняется задание   JOB.TRM   (2)"_cp), "No file - BASA.TRK", "",
                           "MaxAvail=" + std::to_string(FREE_HEAP), S("+++ Пункт задания  1 из  2 +++"_cp),
                           S("+++ В директории  A1 - 0 файлов +++"_cp), S("***  Не найден путь:"_cp) + "C:\\C2usm ***",
                           S("*** НЕВЕРНАЯ ДИРЕКТОРИЯ C2 ***"_cp)}) +
                         ScreenEnd(0));
    EXPECT_EQ(Log(), Crlf({DATE, "JOB=job.trm", "EQVIP", ""}) + MaxAvail(FREE_HEAP) +
                         Crlf({S("+++ В директории  A1 - 0 файлов +++"_cp)}) + Report(0) + LOG_END);
    EXPECT_TRUE(fs::is_directory(work / "A1"));
    EXPECT_FALSE(fs::exists(work / "C2"));
}

TEST_F(E2E, BasesAreLoadedUpTo65531Bytes) {
    std::string full, b40;
    for (int i = 0; i < 3449; ++i) full += "NAME        00001\r\n";
    b40 = full.substr(0, 40);
    WriteFile(work / "full.trk", full);
    WriteFile(work / "b40.trk", b40);
    fs::create_directories(work / "LINE1usm");
    WriteFile(work / "config.trm", "BASE=full.trk\r\nMNEM=b40.trk\r\nEQVIP\r\n");
    Result r = Usmc({"LINE1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, Rows({S("Используется база  Д/П FULL.TRK     ОБЬЕМ 3449:65531"_cp),
                           S("Используется база  МСХ B40.TRK     ОБЬЕМ 2:40"_cp),
                           S("Один параметр - считаем директорией"_cp), "", "MaxAvail=363488",
                           S("+++ Пункт задания  1 из  1 +++"_cp), S("+++ В директории  LINE1 - 0 файлов +++"_cp)}) +
                         ScreenEnd(0));
    EXPECT_EQ(Log(), Crlf({DATE, "BASE=full.trk", "MNEM=b40.trk", "EQVIP", ""}) + MaxAvail(FREE_HEAP - 65531 - 40) +
                         Crlf({S("+++ В директории  LINE1 - 0 файлов +++"_cp)}) + Report(0) + LOG_END);
}

TEST_F(E2E, BasesThatAreTooLargeOrDirectoriesAreNotLoaded) {
    WriteFile(work / "big.trk", std::string(65532, 'x'));
    fs::create_directories(work / "dirbase");
    WriteFile(work / "config.trm", "BASE=big.trk\r\nMNEM=dirbase\r\nEQVIP\r\n");
    Result r = Usmc({"A", "B", "C"});
    EXPECT_EQ(r.code, 1) << r.err;  // three parameters: no job
    EXPECT_EQ(r.out, Rows({"No file - BASA.TRK", "STOP:No file - JOB.TRM"}) + ScreenEnd(0));
}

TEST_F(E2E, SingleParameterWalksTheSourcesInNameOrder) {
    Line1Sources();
    WriteFile(work / "config.trm", "EQVIP\r\n");
    Result r = Usmc({"LINE1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(work / "LINE1"));
    EXPECT_EQ(RowsStarting(r.out, WALK_ROWS), Walked({"A.USM", "AB.USM", "B.USM"}));
    // The whole screen: every file ends with "-------".
    EXPECT_EQ(r.out,
              Rows({"No file - BASA.TRK", S("Один параметр - считаем директорией"_cp), "",
                    "MaxAvail=" + std::to_string(FREE_HEAP), S("+++ Пункт задания  1 из  1 +++"_cp),
                    S("+++ В директории  LINE1 - 3 файлов +++"_cp), "PreProcess A.USM",
                    S("Обрабатывается файл -A.USM в директории - LINE1USM"_cp)}) +
                  HALT_DONE +
                  Rows({"-------", "PreProcess AB.USM", S("Обрабатывается файл -AB.USM в директории - LINE1USM"_cp)}) +
                  HALT_DONE +
                  Rows({"-------", "PreProcess B.USM", S("Обрабатывается файл -B.USM в директории - LINE1USM"_cp)}) +
                  HALT_DONE + Rows({"-------"}) + ScreenEnd(3, 3));
    EXPECT_EQ(Log(), Crlf({DATE, "EQVIP", ""}) + MaxAvail(FREE_HEAP) +
                         Crlf({S("+++ В директории  LINE1 - 3 файлов +++"_cp)}) + Report(3) + LogEnd(3));
}

TEST_F(E2E, TwoParametersGiveDirectoryAndMask) {
    Line1Sources();
    WriteFile(work / "config.trm", "EQVIP\r\n");
    Result r = Usmc({"LINE1", "A*.TXT"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(RowsStarting(r.out, WALK_ROWS), Walked({"A.USM", "AB.USM"}));
    EXPECT_EQ(r.out.find(S("Один параметр"_cp)), std::string::npos);
    EXPECT_NE(Log().find(Crlf({S("+++ В директории  LINE1 - 2 файлов +++"_cp)})), std::string::npos);
}

TEST_F(E2E, TwoItemsOfOneDirectory) {
    Line1Sources();
    WriteFile(work / "config.trm", "JOB=job.trm\r\nEQVIP\r\n");
    WriteFile(work / "job.trm", "LINE1 A*\r\nLINE1 B*\r\n");
    Result r = Usmc({});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(RowsStarting(r.out, {"+++", "PreProcess "}),
              Rows({S("+++ Пункт задания  1 из  2 +++"_cp), S("+++ В директории  LINE1 - 2 файлов +++"_cp),
                    "PreProcess A.USM", "PreProcess AB.USM", S("+++ Пункт задания  2 из  2 +++"_cp),
                    S("+++ В директории  LINE1 - 1 файлов +++"_cp), "PreProcess B.USM"}));
    EXPECT_EQ(Log(), Crlf({DATE, "JOB=job.trm", "EQVIP", ""}) + MaxAvail(FREE_HEAP) +
                         Crlf({S("+++ В директории  LINE1 - 2 файлов +++"_cp),
                               S("+++ В директории  LINE1 - 1 файлов +++"_cp)}) +
                         Report(3) + LogEnd(3));
}

TEST_F(E2E, MissingSourceDirectoryFailsBothItems) {
    WriteFile(work / "config.trm", "JOB=job.trm\r\nEQVIP\r\n");
    WriteFile(work / "job.trm", "LINE1 A*\r\nLINE1 B*\r\n");
    Result r = Usmc({});
    EXPECT_EQ(r.code, 1) << r.err;
    std::string failed =
        Rows({S("***  Не найден путь:"_cp) + "C:\\LINE1usm ***", S("*** НЕВЕРНАЯ ДИРЕКТОРИЯ LINE1 ***"_cp)});
    EXPECT_EQ(r.out, Rows({S("Выполняется задание   JOB.TRM   (2)"_cp), "No file - BASA.TRK", "",
                           "MaxAvail=" + std::to_string(FREE_HEAP)}) +
                         failed + failed + ScreenEnd(0));
    EXPECT_EQ(Log(), Crlf({DATE, "JOB=job.trm", "EQVIP", ""}) + MaxAvail(FREE_HEAP) + Report(0) + LOG_END);
    EXPECT_FALSE(fs::exists(work / "LINE1"));
}

TEST_F(E2E, EscEndsTheRunAfterTheFile) {
    Line1Sources();
    WriteFile(work / "config.trm", "EQVIP\r\n");
    Result r = Usmc({"LINE1"}, "\033");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(RowsStarting(r.out, WALK_ROWS), Walked({"A.USM"}));
    // No "-------" after the stopped file: the shutdown follows at once.
    std::string stopped = S("Обрабатывается файл -A.USM в директории - LINE1USM\n"_cp) + HALT_DONE +
                          "******************************\n";
    EXPECT_NE(r.out.find(stopped), std::string::npos) << r.out;
    EXPECT_EQ(Log(), Crlf({DATE, "EQVIP", ""}) + MaxAvail(FREE_HEAP) +
                         Crlf({S("+++ В директории  LINE1 - 3 файлов +++"_cp)}) + Report(1) + LogEnd(1));
}

TEST_F(E2E, OtherKeysAreConsumedOnePerFile) {
    Line1Sources();
    WriteFile(work / "config.trm", "EQVIP\r\n");
    Result r = Usmc({"LINE1"}, "x");
    EXPECT_EQ(RowsStarting(r.out, WALK_ROWS), Walked({"A.USM", "AB.USM", "B.USM"}));
    r = Usmc({"LINE1"}, "x\033");  // x after A, Esc after AB
    EXPECT_EQ(RowsStarting(r.out, WALK_ROWS), Walked({"A.USM", "AB.USM"}));
    EXPECT_NE(Log().find(Report(2)), std::string::npos);
}

TEST_F(E2E, EqvipQuestionTakesOneKey) {
    Line1Sources();
    WriteFile(work / "config.trm", "SORT\r\n");
    Result r = Usmc({"LINE1"}, "\r\033");  // Enter answers the question, Esc stops after A
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find(Rows({"ПОДТВЕРДИТЕ ОТКАЗ ОТ ГЕНЕРАЦИИ ПРОГРАММ МЕХАНИЗМОВ"_cp, "No file - BASA.TRK"})), 0u);
    EXPECT_EQ(RowsStarting(r.out, WALK_ROWS), Walked({"A.USM"}));
}

TEST_F(E2E, AtMost150FilesPerItem) {
    for (int i = 1; i <= 151; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.USM", i);
        WriteFile(work / "LINE1usm" / name, "  HALT\r\n");
    }
    WriteFile(work / "config.trm", "EQVIP\r\n");
    Result r = Usmc({"LINE1"});
    EXPECT_EQ(r.code, 1) << r.err;  // one file left out
    EXPECT_NE(r.out.find(
                  Rows({S("МНОГО ФАЙЛОВ - обрабатываются первые 150 файлов"_cp), S("+++ Пункт задания  1 из  1 +++"_cp),
                        S("+++ В директории  LINE1 - 150 файлов +++"_cp), "PreProcess F001.USM"})),
              std::string::npos);
    EXPECT_NE(r.out.find("PreProcess F150.USM\n"), std::string::npos);
    EXPECT_EQ(r.out.find("F151"), std::string::npos);
    EXPECT_EQ(Log(), Crlf({DATE, "EQVIP", ""}) + MaxAvail(FREE_HEAP) +
                         Crlf({S("+++ В директории  LINE1 - 150 файлов +++"_cp)}) + Report(150) + LogEnd(150));
}

TEST_F(E2E, ThreeParametersIgnoreTheJobFile) {
    WriteFile(work / "config.trm", "JOB=job.trm\r\nEQVIP\r\n");
    WriteFile(work / "job.trm", "LINE1\r\n");
    Result r = Usmc({"LINE1", "*", "extra"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, Rows({"No file - BASA.TRK", "STOP:No file - JOB.TRM"}) + ScreenEnd(0));
    EXPECT_EQ(Log(), Crlf({DATE, "JOB=job.trm", "EQVIP", ""}) + Report(0) + LOG_END);
}

TEST_F(E2E, BadConfigurationAndJobFile) {
    std::string longLine(1000, 'z');
    std::string binary("\x00\x01\xff\x80JOB=\x1b\x7f", 10);
    WriteFile(work / "config.trm", "JOB=job.trm\r\n" + longLine + "\r\n" + binary + "\r\nEQVIP\r\nMNEM=dirbase\r\n");
    fs::create_directories(work / "dirbase");
    std::string job;
    for (int i = 1; i <= 80; ++i) job += std::string("D").append(std::to_string(i)).append("\r\n");
    job.insert(job.find("D3\r\n"), longLine + "\r\n" + binary + "\r\n");
    WriteFile(work / "job.trm", job);
    fs::create_directories(work / "ZZZZZZZZusm");
    Result r = Usmc({});
    EXPECT_EQ(r.code, 1) << r.err;  // job lines left out, wrong directories
    EXPECT_NE(r.out.find(S("Выполняется задание   JOB.TRM   (50)\n"_cp)), std::string::npos);
    // Only the item of the long line has its source directory.
    EXPECT_NE(r.out.find(S("+++ Пункт задания  3 из 50 +++"_cp)), std::string::npos);
    EXPECT_NE(r.out.find(S("*** НЕВЕРНАЯ ДИРЕКТОРИЯ D48 ***"_cp)), std::string::npos);
    EXPECT_EQ(r.out.find("D49"), std::string::npos);
    EXPECT_EQ(Log(), Crlf({DATE, "JOB=job.trm", longLine.substr(0, 255), binary, "EQVIP", "MNEM=dirbase", ""}) +
                         MaxAvail(FREE_HEAP) + Crlf({S("+++ В директории  ZZZZZZZZ - 0 файлов +++"_cp)}) + Report(0) +
                         LOG_END);
}

// A config.trm that exists but cannot be read ends the run before anything
// is compiled: the defaults are not written over it.
TEST_F(E2E, ConfigurationThatCannotBeReadEndsTheRun) {
    fs::create_directories(work / "config.trm");
    WriteFile(work / "LINE1usm" / "A.USM", "  HALT\r\n");
    Result r = Usmc({"LINE1"});
    EXPECT_EQ(r.code, 5) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("config.trm"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Is a directory"), std::string::npos) << r.err;
    EXPECT_EQ(Log(), Crlf({DATE}));
    EXPECT_TRUE(fs::is_directory(work / "config.trm"));
    EXPECT_FALSE(fs::exists(work / "LINE1"));
}

// A file whose preprocessing fails is entered in
// the wrong-file list as DIR + "USM" + "\" + name (the directory as given on
// the command line, not upper-cased) and is neither announced nor counted.
// Here the source has 351 lines, so the reader reports it; the file is
// entered once, however many stages report it. The final report shows the
// name right-aligned in 20 columns, on the screen as in the log.
TEST_F(E2E, FileThatFailsPreprocessingIsListedAsWrong) {
    std::string lines;
    for (int i = 0; i < 351; ++i) lines += "  HALT\r\n";
    WriteFile(work / "LINE1usm" / "A.USM", lines);
    WriteFile(work / "LINE1usm" / "B.USM", "  HALT\r\n");
    WriteFile(work / "config.trm", "EQVIP\r\n");
    Result r = Usmc({"line1"});
    EXPECT_EQ(r.code, 1) << r.err;  // files with errors
    EXPECT_EQ(r.out, Rows({"No file - BASA.TRK", S("Один параметр - считаем директорией"_cp), "",
                           "MaxAvail=" + std::to_string(FREE_HEAP), S("+++ Пункт задания  1 из  1 +++"_cp),
                           S("+++ В директории  line1 - 2 файлов +++"_cp), "PreProcess A.USM",
                           S("A : ;**** Превышено число строк (350) при чтении файла ****"_cp),
                           S("Некорректный файл line1USM\\A.USM [   1 ] "_cp), "-------", "PreProcess B.USM",
                           S("Обрабатывается файл -B.USM в директории - line1USM"_cp)}) +
                         HALT_DONE +
                         Rows({"-------", "******************************", S("Обработано         - 1 файлов"_cp),
                               S("Ошибочных файлов   - 1"_cp), "      line1USM\\A.USM",
                               S("Кол-во ненайденных файлов - 0"_cp), "", S("Сгенерировано команд  -  1"_cp)}));
    EXPECT_EQ(Log(), Crlf({DATE, "EQVIP", ""}) + MaxAvail(FREE_HEAP) +
                         Crlf({S("+++ В директории  line1 - 2 файлов +++"_cp), S("Обработано         - 1 файлов"_cp),
                               S("Ошибочных файлов   - 1"_cp), std::string(6, ' ') + "line1USM\\A.USM",
                               S("Кол-во ненайденных файлов - 0"_cp)}) +
                         LogEnd(1));
    EXPECT_TRUE(fs::is_directory(work / "line1"));
}

// Four files with errors: the final report shows every name whole, three to
// a line, each right-aligned in 20 columns, on the screen as in the log.
TEST_F(E2E, FinalReportShowsEveryWrongFileWhole) {
    for (const char* n : {"A", "B", "C", "D"}) WriteFile(work / "LINE1usm" / (std::string(n) + ".USM"), "  BOGUS\r\n");
    WriteFile(work / "config.trm", "EQVIP\r\n");
    Result r = Usmc({"line1"});
    EXPECT_EQ(r.code, 1) << r.err;
    const std::string pad(6, ' ');  // "line1USM\\A.USM" has 14 characters
    const std::string three = pad + "line1USM\\A.USM" + pad + "line1USM\\B.USM" + pad + "line1USM\\C.USM";
    const std::string fourth = pad + "line1USM\\D.USM";
    EXPECT_NE(r.out.find(Rows({S("Ошибочных файлов   - 4"_cp), three, fourth, S("Кол-во ненайденных файлов - 0"_cp)})),
              std::string::npos)
        << r.out;
    EXPECT_NE(Log().find(Crlf({S("Ошибочных файлов   - 4"_cp), three, fourth, S("Кол-во ненайденных файлов - 0"_cp)})),
              std::string::npos)
        << Log();
}

// PATHUSM and PATHCMM given as host paths outside the start directory and
// every drive: the job loop works in them as in any other directory.
TEST_F(E2E, SourceAndOutputBasesAsHostPathsOnNoDrive) {
    fs::path srv = root / "Srv";
    WriteFile(srv / "usm" / "Line1usm" / "A.USM", "  HALT\r\n");
    fs::create_directories(srv / "out");
    WriteFile(work / "config.trm",
              "PATHUSM=" + (srv / "usm").string() + "\r\nPATHCMM=" + (srv / "out").string() + "\r\nEQVIP\r\n");
    Result r = Usmc({"LINE1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(srv / "out" / "LINE1" / "A.cmm").size(), 17u);
    EXPECT_EQ(ReadFile(srv / "out" / "LINE1" / "A.cmn").size(), 11u);
    EXPECT_NE(r.out.find(S("Сгенерировано команд  -  1"_cp)), std::string::npos) << r.out;
}

TEST_F(E2E, HelpAndVersion) {
    Result r = Usmc({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* word :
         {"usage: usmc", "-E FILE", "PATHCMM", "PATHUSM", "BASE", "MNEM", "JOB", "SORT", "SOURCE2", "CMND", "LIST",
          "EQVIP", "USMC_DRIVE_X", "USMC_CONSOLE", "USMC_TICKS", "SOURCE_DATE_EPOCH", "USMC_FREE_BYTES"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    r = Usmc({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("usmc ", 0), 0u);
    EXPECT_GT(r.out.size(), 6u);
    EXPECT_FALSE(fs::exists(work / "trmp.itg"));
    EXPECT_FALSE(fs::exists(work / "config.trm"));
}

TEST_F(E2E, PreprocessOnlyWritesNoLogAndShowsTheScreenOnStandardError) {
    WriteFile(work / "config.trm", "LIST\r\nEQVIP\r\nJOB=job.trm\r\n");
    WriteFile(work / "job.trm", "LINE1\r\n");
    WriteFile(work / "LINE1usm" / "A.USM", "  HALT\r\n");
    Result r = Usmc({"-E", "LINE1usm/A.USM"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(work / "trmp.itg"));
    EXPECT_EQ(r.out, "  HALT\n");                                   // the text buffer alone
    EXPECT_EQ(r.err, Rows({"No file - BASA.TRK"}));                 // LIST asks nothing with -E
    EXPECT_EQ(r.err.find(S("Выполняется"_cp)), std::string::npos);  // no job file with -E
}

}  // namespace
