// Hostile input, end to end: the built programs run in a temporary world on
// inputs a hostile or careless user gives them (FIFOs and devices where files
// belong, files that cannot be read, link loops, odd settings, terminal
// sequences, huge and binary files, names the duplicate report would
// overwrite). Every row states the outcome: the exit status, a message, and
// that nothing but the files it names was created, changed or removed.
// Permission rows run the program as the unprivileged user 65534, since the
// tests run as root.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "common/cp866.h"
#include "tests/common/param_names.h"
#include "tests/hostile/world.h"

namespace {

// The project of most rows: drive D: holds the bases, the source directory
// LINE1usm with one good source and the output base; usmc runs with LINE1.
const char CONFIG[] =
    "PATHCMM=D:\\OUT\r\nPATHUSM=D:\\USM\r\nBASE=D:\\BASE\\BASA.TRM\r\nMNEM=D:\\BASE\\BASA.MNM\r\nEQVIP\r\n";
// Each line is a name padded to 13 columns and a four-digit number: 17 characters before the line
// end.
const char BASE[] = "MOTOR_ON     0012\r\nVALVE_OPEN   0007\r\n";

// Builds the world most rows start from. A row's setup calls it first and then overwrites, removes
// or adds entries, so a new file here reaches all those rows and their snapshots. The directory
// d/USM/TYPMEX is not made here; rows that need macro or prototype files put them there
// themselves.
void project(World& w) {
    w.file("w/config.trm", CONFIG);
    w.file("d/BASE/BASA.TRM", BASE);
    w.file("d/BASE/BASA.MNM", "LAMP         0003\r\n");
    w.file("d/USM/LINE1usm/A.USM", "        HALT\r\n");
    w.dir("d/OUT");
}

// A base of n 17-character lines, named N0001.. in order.
std::string base_lines(int n) {
    // A line is 5 characters of name, 8 blanks and 4 digits, and with CR LF it takes 19 bytes. The
    // rows at the size limit count on this: 3449 lines make 3449 * 19 = 65531 bytes, and one byte
    // more makes 65532.
    std::string s;
    char line[32];
    for (int i = 1; i <= n; ++i) {
        // The remainders keep both numbers at four digits, so the line length never varies. Names
        // stay distinct up to n = 9999; the numbers start again after 9000 lines.
        std::snprintf(line, sizeof line, "N%04d       %c%04d\r\n", i % 10000, ' ', i % 9000);
        s += line;
    }
    return s;
}

// Bytes of every value, repeatable: a linear congruential sequence.
std::string random_bytes(size_t n) {
    std::string s(n, '\0');
    // The seed is fixed, so each run of the tests feeds the programs the same bytes. The unsigned
    // 32-bit arithmetic wraps, which is the modulus of the sequence.
    uint32_t x = 12345;
    for (char& ch : s) {
        x = x * 1103515245u + 12345u;
        // Takes the top byte, because the low bits of such a sequence repeat after short periods.
        ch = static_cast<char>(x >> 24);
    }
    return s;
}

// Holds 10485760 characters and no line end; the rows add a prefix and CR LF of their own.
const std::string TEN_MB(10 * 1024 * 1024, 'x');

// A base for namesort with one duplicate name (in two spellings).
const char DUP_BASE[] = "MOTOR_ON     0012\r\nmotor_on     0013\r\nVALVE_OPEN   0007\r\n";

struct Case {
    std::string what;
    std::string program;  // usmc, namesort, numsort, cmmdump
    std::vector<std::string> args;
    std::function<void(World&)> setup;
    std::vector<std::string> env;  // NAME=VALUE added or replaced, -NAME removed
    bool nobody;                   // run as the unprivileged user
    int status;
    std::string out;                   // a part of standard output, as sent (code page 866)
    std::string err;                   // a part of standard error
    std::vector<std::string> changed;  // what may change; "x/" stands for all below x
    std::string notOut = "\x1b";       // must not be on standard output
    bool fullOutput = false;           // standard output is /dev/full
};

// A failing row is shown by its name.
void PrintTo(const Case& k, std::ostream* os) { *os << k.what; }

// What a run of the project may write: the log, the output base and the
// listings of the sources that fail.
const std::vector<std::string> RUN_FILES = {"w/trmp.itg", "d/OUT/", "d/USM/LINE1usm/A.LST", "d/USM/LINE1usm/B.LST"};

// clang-format off
const Case CASES[] = {
    // --- the duplicate report never overwrites a file named as a parameter
    {"ReportFileNamedAsOutput", "namesort", {"in.trm", "sortbas.ptk"},
     [](World& w) { w.file("w/in.trm", DUP_BASE); w.file("w/sortbas.ptk", "old report\r\n"); }, {}, false, 64, "",
     "namesort: sortbas.ptk: sortbas.ptk is where the duplicate report goes", {}},
    {"ReportFileNamedAsInput", "namesort", {"sortbas.ptk", "out.trm"},
     [](World& w) { w.file("w/sortbas.ptk", DUP_BASE); }, {}, false, 64, "", "sortbas.ptk is where", {}},
    {"ReportFileNamedInOtherCase", "namesort", {"in.trm", "SORTBAS.PTK"},
     [](World& w) { w.file("w/in.trm", DUP_BASE); }, {}, false, 64, "", "SORTBAS.PTK: sortbas.ptk is where", {}},
    {"ReportFileNamedByItsHostPath", "namesort", {"in.trm", "out.trm", "@w/sortbas.ptk"},
     [](World& w) { w.file("w/in.trm", DUP_BASE); w.file("w/sortbas.ptk", "old\r\n"); }, {}, false, 64, "",
     "sortbas.ptk is where", {}},
    {"ReportFileNamedThroughALink", "namesort", {"in.trm", "report.lnk"},
     [](World& w) { w.file("w/in.trm", DUP_BASE); w.file("w/sortbas.ptk", "old\r\n"); w.link("w/report.lnk", "sortbas.ptk"); },
     {}, false, 64, "", "report.lnk: sortbas.ptk is where", {}},
    {"DuplicatesStillGoToTheReport", "namesort", {"in.trm", "out.trm"},
     [](World& w) { w.file("w/in.trm", DUP_BASE); }, {}, false, 1, "COUNT=3 FREE 3446", "",
     {"w/out.trm", "w/sortbas.ptk"}},

    // --- a configuration that is there but cannot be read is never replaced
    {"ConfigWithoutReadPermission", "usmc", {"LINE1"},
     [](World& w) { project(w); w.openToAll(); fs::permissions(w.at("w/config.trm"), fs::perms::none); }, {}, true,
     5, "", "config.trm", {"w/trmp.itg"}},
    {"ConfigIsAFifo", "usmc", {"LINE1"}, [](World& w) { project(w); fs::remove(w.at("w/config.trm")); w.fifo("w/config.trm"); },
     {}, false, 5, "", "not a regular file", {"w/trmp.itg"}},
    {"ConfigIsADirectory", "usmc", {"LINE1"}, [](World& w) { project(w); fs::remove(w.at("w/config.trm")); w.dir("w/config.trm"); },
     {}, false, 5, "", "Is a directory", {"w/trmp.itg"}},
    {"ConfigIsALinkLoop", "usmc", {"LINE1"},
     [](World& w) { project(w); fs::remove(w.at("w/config.trm")); w.link("w/config.trm", "config.trm"); }, {}, false,
     3, "", "Too many levels of symbolic links", {"w/trmp.itg"}},

    // --- FIFOs and devices are failed openings, never a wait
    {"MacroFileIsAFifo", "usmc", {"LINE1"},
     [](World& w) { project(w); w.file("d/USM/LINE1usm/A.USM", "        INCLUDE MAC,A\r\n"); w.fifo("d/USM/TYPMEX/MAC.USM"); },
     {}, false, 1, S(";***** Отсутствует МАКРО-файл MAC*****"_cp), "", RUN_FILES},
    {"MacroFileIsADevice", "usmc", {"LINE1"},
     [](World& w) { project(w); w.file("d/USM/LINE1usm/A.USM", "        INCLUDE MAC,A\r\n"); w.link("d/USM/TYPMEX/MAC.USM", "/dev/zero"); },
     {}, false, 1, S(";***** Отсутствует МАКРО-файл MAC*****"_cp), "", RUN_FILES},
    {"PreprocessedSourceIsAFifo", "usmc", {"-E", "D:\\X.USM"}, [](World& w) { project(w); w.fifo("d/X.USM"); }, {},
     false, 5, "", "not a regular file", {}},
    {"ParameterBaseIsAFifo", "usmc", {"LINE1"},
     [](World& w) { project(w); fs::remove(w.at("d/BASE/BASA.TRM")); w.fifo("d/BASE/BASA.TRM"); }, {}, false, 0,
     "No file - BASA.TRK", "", RUN_FILES},
    {"ParameterBaseIsADevice", "usmc", {"LINE1"},
     [](World& w) { project(w); w.file("w/config.trm", "PATHCMM=D:\\OUT\r\nPATHUSM=D:\\USM\r\nBASE=/dev/zero\r\nEQVIP\r\n"); },
     {}, false, 0, "No file - BASA.TRK", "", RUN_FILES},
    {"MnemonicBaseIsAFifo", "usmc", {"LINE1"},
     [](World& w) { project(w); fs::remove(w.at("d/BASE/BASA.MNM")); w.fifo("d/BASE/BASA.MNM"); }, {}, false, 0,
     S("Обрабатывается файл -A.USM"_cp), "", RUN_FILES, S("МСХ"_cp)},
    {"JobFileIsAFifo", "usmc", {},
     [](World& w) { project(w); w.file("w/config.trm", std::string(CONFIG) + "JOB=D:\\USM\\JOB.TRM\r\n"); w.fifo("d/USM/JOB.TRM"); },
     {}, false, 1, "STOP:No file - JOB.TRM", "", RUN_FILES},
    {"RunLogIsAFifo", "usmc", {"LINE1"}, [](World& w) { project(w); w.fifo("w/trmp.itg"); }, {}, false, 5, "",
     "cannot create the run log: not a regular file", {}},
    {"SorterOutputIsAFifo", "namesort", {"in.trm", "out.trm"},
     [](World& w) { w.file("w/in.trm", DUP_BASE); w.fifo("w/out.trm"); }, {}, false, 5, "", "not a regular file", {}},
    {"SorterInputIsAFifo", "namesort", {"in.trm", "out.trm"}, [](World& w) { w.fifo("w/in.trm"); }, {}, false, 5, "",
     "not a regular file", {}},
    {"CommandFileIsAFifo", "cmmdump", {"x.cmm"}, [](World& w) { w.fifo("w/x.cmm"); }, {}, false, 5, "",
     "not a regular file", {}},
    {"SorterInputIsADevice", "numsort", {"/dev/zero", "out.trm"}, [](World&) {}, {}, false, 5, "",
     "not a regular file", {}},

    // --- settings are checked before anything is created
    {"EpochPastTheDosClock", "usmc", {"LINE1"}, project, {"SOURCE_DATE_EPOCH=9223372036854775807"}, false, 64, "",
     "usmc: SOURCE_DATE_EPOCH=9223372036854775807: not a moment from 1980-01-01 to 2107-12-31", {}},
    {"EpochBefore1980", "usmc", {"LINE1"}, project, {"SOURCE_DATE_EPOCH=315532799"}, false, 64, "",
     "SOURCE_DATE_EPOCH=315532799", {}},
    {"EpochEmptyIsUnset", "usmc", {"LINE1"}, project, {"SOURCE_DATE_EPOCH="}, false, 0,
     S("Обрабатывается файл -A.USM"_cp), "", RUN_FILES},
    {"TicksPast32Bits", "usmc", {"LINE1"}, project, {"USMC_TICKS=4294967296"}, false, 64, "",
     "usmc: USMC_TICKS=4294967296: not a tick count", {}},
    {"TicksNegative", "usmc", {"LINE1"}, project, {"USMC_TICKS=-1"}, false, 64, "", "USMC_TICKS=-1", {}},
    {"FreeBytesPast63Bits", "usmc", {"LINE1"}, project, {"USMC_FREE_BYTES=9223372036854775808"}, false, 64, "",
     "USMC_FREE_BYTES=9223372036854775808: not a byte count", {}},
    {"FreeBytesNotANumber", "usmc", {"LINE1"}, project, {"USMC_FREE_BYTES=lots"}, false, 64, "", "USMC_FREE_BYTES=lots", {}},
    {"ConsoleUnknown", "usmc", {"LINE1"}, project, {"USMC_CONSOLE=utf-8"}, false, 64, "", "USMC_CONSOLE=utf-8", {}},
    {"DriveNotADirectory", "usmc", {"LINE1"}, project, {"USMC_DRIVE_Q=/dev/null"}, false, 64, "",
     "USMC_DRIVE_Q=/dev/null: not an existing directory", {}},
    {"SettingWithATerminalSequence", "usmc", {"LINE1"}, project, {"USMC_TICKS=\x1b]0;owned\x07"}, false, 64, "",
     "USMC_TICKS=?]0;owned?", {}},
    {"SorterSettingChecked", "namesort", {"in.trm", "out.trm"}, [](World& w) { w.file("w/in.trm", DUP_BASE); },
     {"USMC_DRIVE_D=/nonexistent"}, false, 64, "", "namesort: USMC_DRIVE_D=/nonexistent", {}},

    // --- lines echoed from input never act on the terminal
    {"RejectedLineWithEscapes", "namesort", {"in.trm", "out.trm"},
     [](World& w) { w.file("w/in.trm", "\x1b[2J\x1b]0;owned\x07\r\n"); }, {}, false, 1,
     "Error lentgh data->?[2J?]0;owned?\a\n", "", {"w/out.trm"}},
    {"RejectedLineWithEscapesInUtf8", "namesort", {"in.trm", "out.trm"},
     [](World& w) { w.file("w/in.trm", "\x1b[2J\x1b]0;owned\x07\r\n"); }, {"-USMC_CONSOLE"}, false, 1,
     "Error lentgh data->?[2J?]0;owned?\a\n", "", {"w/out.trm"}},
    {"RejectedValueWithControls", "namesort", {"in.trm", "out.trm"},
     [](World& w) { w.file("w/in.trm", std::string(DUP_BASE) + "LAMP         0\r\x7f" "1\n"); }, {}, false, 1,
     "Error digital field->LAMP         0??1\a\n", "", {"w/out.trm", "w/sortbas.ptk"}},
    {"FatalLineWithEscapes", "usmc", {"-E", "\x1b[2Jnope.usm"}, project, {}, false, 2, "", "?[2Jnope.usm", {}},
    {"DumpOfAMissingFileWithEscapes", "cmmdump", {"\x1b[2Jnope.cmm"}, [](World&) {}, {}, false, 2, "",
     "cmmdump: ?[2Jnope.cmm: cannot open: No such file or directory", {}},
    {"DumpOfAForeignFileWithEscapes", "cmmdump", {"\x1b]0;x\x07.cmm"}, [](World& w) { w.file("w/\x1b]0;x\x07.cmm", "ab"); },
     {}, false, 1, "", "cmmdump: ?]0;x?.cmm: ", {}},

    // --- a source that cannot be read fails that file only
    {"SourceWithoutReadPermission", "usmc", {"LINE1"},
     [](World& w) {
         project(w);
         // A second source that stays readable, so the unreadable one is not the only work of the
         // run.
         w.file("d/USM/LINE1usm/B.USM", "        HALT\r\n");
         w.openToAll();
         // Done last, so that no earlier step of the setup can give the permission back. The row
         // must also run as the unprivileged user, because root reads a file whatever its mode
         // bits say.
         fs::permissions(w.at("d/USM/LINE1usm/A.USM"), fs::perms::none);
     },
     {}, true, 1, S("D:\\USM\\LINE1usm\\A.usm: cannot read: Permission denied\nНекорректный файл LINE1USM\\A.USM"_cp),
     "", RUN_FILES},
    {"SourceDirectoryWithoutReadPermission", "usmc", {"LINE1"},
     [](World& w) {
         project(w);
         w.openToAll();
         // With execute permission alone a directory can be passed through but not listed. The
         // path is therefore valid while the search for sources fails, which is why the row
         // expects an error line and then 0 files, not the message about a wrong directory.
         fs::permissions(w.at("d/USM/LINE1usm"), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
     },
     {}, true, 1,
     S("D:\\USM\\LINE1usm: cannot read: Permission denied\n+++ Пункт задания  1 из  1 +++\n+++ В директории  LINE1 - 0 файлов +++"_cp),
     "", RUN_FILES},
    {"ParameterBaseWithoutReadPermission", "usmc", {"LINE1"},
     [](World& w) { project(w); w.openToAll(); fs::permissions(w.at("d/BASE/BASA.TRM"), fs::perms::none); }, {}, true,
     0, "No file - BASA.TRK", "", RUN_FILES},
    {"SourceThatFailsWhenRead", "usmc", {"LINE1"},
     [](World& w) {
         project(w);
         fs::remove(w.at("d/USM/LINE1usm/A.USM"));
         // This link opens without an error, but reading at offset 0 fails, since nothing is
         // mapped at that address of the process. It reaches the failure of a read after a
         // successful open, which missing permission cannot do.
         w.link("d/USM/LINE1usm/A.USM", "/proc/self/mem");
         // Sorts after the failing A.USM and gives the run a good source as well.
         w.file("d/USM/LINE1usm/B.USM", "        HALT\r\n");
     },
     {}, false, 1, "D:\\USM\\LINE1usm\\A.usm: cannot read: Input/output error", "", RUN_FILES},
    {"PrototypeWithoutReadPermission", "usmc", {"LINE1"},
     [](World& w) {
         project(w);
         // The source asks for prototype P1 under the name I1. The two messages differ in this:
         // the read error names the file P1.usm, while the wrong-file message names I1, not A.USM.
         w.file("d/USM/LINE1usm/A.USM", "        EQVIP P1,I1,1,\"First\"\r\n        HALT\r\n");
         w.file("d/USM/TYPMEX/P1.USM", "        HALT\r\n");
         w.openToAll();
         fs::permissions(w.at("d/USM/TYPMEX/P1.USM"), fs::perms::none);
     },
     {}, true, 1, S("D:\\USM\\TYPMEX\\P1.usm: cannot read: Permission denied\nНекорректный файл I1"_cp), "", RUN_FILES},

    // --- inputs that held
    {"RandomBytesSource", "usmc", {"LINE1"}, [](World& w) { project(w); w.file("d/USM/LINE1usm/A.USM", random_bytes(65536)); },
     {}, false, 1, S("Некорректный файл LINE1USM\\A.USM"_cp), "", RUN_FILES},
    {"NulAndFfSource", "usmc", {"LINE1"},
     [](World& w) { project(w); w.file("d/USM/LINE1usm/A.USM", std::string("\0\xff\xff\0  HALT\r\n\xff\r\n\0", 15)); },
     {}, false, 1, S("Некорректный файл LINE1USM\\A.USM"_cp), "", RUN_FILES},
    {"TenMegabyteSourceLine", "usmc", {"LINE1"},
     [](World& w) { project(w); w.file("d/USM/LINE1usm/A.USM", "        HALT ;" + TEN_MB + "\r\n"); }, {}, false, 0,
     S("Обрабатывается файл -A.USM"_cp), "", RUN_FILES},
    {"EmptySource", "usmc", {"LINE1"}, [](World& w) { project(w); w.file("d/USM/LINE1usm/A.USM", ""); }, {}, false, 0,
     S("Обрабатывается файл -A.USM"_cp), "", RUN_FILES},
    {"EmptyConfig", "usmc", {"LINE1"}, [](World& w) { project(w); w.file("w/config.trm", ""); }, {}, false, 1,
     S("*** НЕВЕРНАЯ ДИРЕКТОРИЯ LINE1 ***"_cp), "", {"w/trmp.itg"}},
    {"TenMegabyteConfigLine", "usmc", {"LINE1"},
     [](World& w) { project(w); w.file("w/config.trm", ";" + TEN_MB + "\r\n" + CONFIG); }, {}, false, 0,
     S("Обрабатывается файл -A.USM"_cp), "", RUN_FILES},
    {"SymlinkLoopAsSource", "usmc", {"LINE1"}, [](World& w) { project(w); w.link("d/USM/LINE1usm/LOOP.USM", "LOOP.USM"); },
     {}, false, 0, S("+++ В директории  LINE1 - 1 файлов +++"_cp), "", RUN_FILES},
    {"SymlinkLoopAsJobDirectory", "usmc", {"LOOP"}, [](World& w) { project(w); w.link("d/USM/LOOPusm", "LOOPusm"); },
     {}, false, 1, S("*** НЕВЕРНАЯ ДИРЕКТОРИЯ LOOP ***"_cp), "", RUN_FILES},
    {"SymlinkLoopAsBase", "usmc", {"LINE1"},
     [](World& w) { project(w); fs::remove(w.at("d/BASE/BASA.TRM")); w.link("d/BASE/BASA.TRM", "BASA.TRM"); }, {},
     false, 0, "No file - BASA.TRK", "", RUN_FILES},
    {"TwoHundredSources", "usmc", {"LINE1"},
     [](World& w) {
         project(w);
         // With the A.USM of the project this makes 201 sources, above the 150 of the expected
         // message. Starting at 1000 keeps the names equally long. These names are not in
         // RUN_FILES, so a listing written for one of them would fail the row.
         for (int i = 0; i < 200; ++i) w.file("d/USM/LINE1usm/S" + std::to_string(1000 + i) + ".USM", "        HALT\r\n");
     },
     {}, false, 1, S("МНОГО ФАЙЛОВ - обрабатываются первые 150 файлов"_cp), "", RUN_FILES},
    {"NamesDifferingOnlyInCase", "usmc", {"LINE1"},
     [](World& w) { project(w); w.file("d/USM/LINE1usm/a.usm", "        HALT\r\n"); }, {}, false, 0,
     S("+++ В директории  LINE1 - 1 файлов +++"_cp), "", RUN_FILES},
    {"JobFileOf200Items", "usmc", {},
     [](World& w) {
         project(w);
         // The row passes no argument, so the job comes from this JOB line.
         w.file("w/config.trm", std::string(CONFIG) + "JOB=D:\\USM\\JOB.TRM\r\n");
         std::string job;
         // The same item 200 times over; the expected message counts 50 of them.
         for (int i = 0; i < 200; ++i) job += "LINE1 A\r\n";
         w.file("d/USM/JOB.TRM", job);
     },
     {}, false, 1, S("Выполняется задание   D:\\USM\\JOB.TRM   (50)"_cp), "", RUN_FILES},
    {"IncludeRecursion", "usmc", {"LINE1"},
     [](World& w) {
         project(w);
         w.file("d/USM/LINE1usm/A.USM", "        INCLUDE REC,A\r\n");
         // The macro file includes itself, so generation has no natural end. The row expects the
         // message about the line limit, and with it that the run ends at all.
         w.file("d/USM/TYPMEX/REC.USM", "MACROA  INCLUDE REC,A\r\nMACROA  NOP\r\n");
     },
     {}, false, 1, S(";**** Превышено число СТРОК при  ГЕНЕРАЦИИ файла ****"_cp), "", RUN_FILES},
    {"BaseOf65532Bytes", "usmc", {"LINE1"},
     [](World& w) { project(w); w.file("d/BASE/BASA.TRM", base_lines(3449) + "x"); }, {}, false, 0,
     "No file - BASA.TRK", "", RUN_FILES},
    {"BaseOf65531Bytes", "usmc", {"LINE1"}, [](World& w) { project(w); w.file("d/BASE/BASA.TRM", base_lines(3449)); },
     {}, false, 0, S("Используется база  Д/П D:\\BASE\\BASA.TRM     ОБЬЕМ 3449:65531"_cp), "", RUN_FILES},
    {"SorterRandomBytes", "namesort", {"in.trm", "out.trm"}, [](World& w) { w.file("w/in.trm", random_bytes(65536)); },
     {}, false, 1, "Error lentgh data->", "", {"w/out.trm", "w/sortbas.ptk"}},
    {"SorterTenMegabyteLine", "numsort", {"in.trm", "out.trm"}, [](World& w) { w.file("w/in.trm", TEN_MB + "\r\n"); },
     {}, false, 0, "COUNT=1 FREE 3448", "", {"w/out.trm"}},
    {"SorterEmptyInput", "namesort", {"in.trm", "out.trm"}, [](World& w) { w.file("w/in.trm", ""); }, {}, false, 0,
     "COUNT=0 FREE 3449", "", {"w/out.trm"}},

    // --- a screen that cannot be written is the write error, in every program
    {"UsmcScreenOnAFullDisk", "usmc", {"LINE1"}, project, {}, false, 101, "",
     "usmc: standard output: cannot write: No space left on device", RUN_FILES, "\x1b", true},
    {"NamesortScreenOnAFullDisk", "namesort", {"in.trm", "out.trm"}, [](World& w) { w.file("w/in.trm", BASE); }, {},
     false, 101, "", "namesort: standard output: cannot write: No space left on device", {"w/out.trm"}, "\x1b", true},
    {"NumsortScreenOnAFullDisk", "numsort", {"in.trm", "out.trm"}, [](World& w) { w.file("w/in.trm", BASE); }, {},
     false, 101, "", "numsort: standard output: cannot write: No space left on device", {"w/out.trm"}, "\x1b", true},
    {"CmmdumpScreenOnAFullDisk", "cmmdump", {"HALT.CMN"},
     // HALT as a 7-byte command file: NSVAR 0, NCOM 1, NWSTR 0, NSTRF 0
     // (bytes 0-3), then the command: code 63, three operands of 0.
     [](World& w) { w.file("w/HALT.CMN", std::string("\x00\x01\x00\x00\x63\x00\x00\x00\x00\x00\x00", 11)); },
     {}, false, 101, "", "cmmdump: standard output: cannot write: No space left on device", {}, "\x1b", true},

    // --- an output base that is a link loop is named as the loop
    {"OutputBaseIsALinkLoop", "usmc", {"LINE1"},
     [](World& w) {
         project(w);
         w.file("w/config.trm", "PATHCMM=D:\\LOOPX\r\nPATHUSM=D:\\USM\r\nBASE=D:\\BASE\\BASA.TRM\r\nEQVIP\r\n");
         w.link("d/LOOPX", "LOOPX");
     },
     {}, false, 3, "", "/d/LOOPX): cannot create the output directory: Too many levels of symbolic links",
     {"w/trmp.itg"}},
};
// clang-format on

std::string exe(const std::string& program) {
    if (program == "namesort") return NAMESORT_BIN;
    if (program == "numsort") return NUMSORT_BIN;
    if (program == "cmmdump") return CMMDUMP_BIN;
    return USMC_BIN;
}

// Tells whether a path may differ between the two snapshots. An entry without a final slash
// matches only itself.
bool allowed(const std::string& rel, const std::vector<std::string>& changed) {
    for (const std::string& c : changed) {
        if (rel == c) return true;
        // An entry such as "d/OUT/" covers d/OUT/A.CMM by its prefix and also the directory d/OUT
        // itself, but not d/OUTX, because the slash takes part in the comparison. Entries must not
        // be empty, since back() needs a character.
        if (c.back() == '/' && (rel.compare(0, c.size(), c) == 0 || rel + "/" == c)) return true;
    }
    return false;
}

class Hostile : public ::testing::TestWithParam<Case> {};

TEST_P(Hostile, GivesItsOutcomeAndChangesNothingElse) {
    const Case& k = GetParam();
    World w;
    k.setup(w);
    // "@rel" stands for the host path of an entry of the world.
    std::vector<std::string> args;
    for (const std::string& a : k.args) args.push_back(a.size() > 1 && a[0] == '@' ? w.at(a.substr(1)).string() : a);
    std::string program = exe(k.program);
    if (k.fullOutput) {  // through a shell that sends standard output to /dev/full
        args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" >/dev/full", program});
        program = "/bin/sh";
    }
    auto before = w.snapshot();
    Outcome r = w.run(program, args, k.env, k.nobody);
    auto after = w.snapshot();

    EXPECT_EQ(r.status, k.status) << r.out << r.err;
    EXPECT_NE(r.out.find(k.out), std::string::npos) << r.out;  // an empty part is always found
    EXPECT_NE(r.err.find(k.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(k.notOut), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    for (const auto& [rel, v] : before) {
        if (allowed(rel, k.changed)) continue;
        EXPECT_TRUE(after.count(rel) && after[rel] == v) << rel << " was changed";
    }
    for (const auto& [rel, v] : after) {
        if (allowed(rel, k.changed)) continue;
        EXPECT_TRUE(before.count(rel)) << rel << " was created";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Hostile, ::testing::ValuesIn(CASES), ByWhat());

// --- a screen whose reader went away -----------------------------------------

// Standard output a pipe with no reader: the first screen write ends the run
// by SIGPIPE, as the system ends any program writing there (the screen goes
// through the writing thread, which takes that signal itself).
TEST(ClosedPipe, UsmcIsEndedBySigpipe) {
    World w;
    project(w);
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[0]);
    std::vector<std::string> env = w.environment({});
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(w.w.c_str()) != 0) _exit(126);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(p[1], 1);
        dup2(null, 2);
        signal(SIGPIPE, SIG_DFL);
        std::vector<char*> v;
        for (auto& e : env) v.push_back(e.data());
        v.push_back(nullptr);
        char* a[] = {const_cast<char*>(USMC_BIN), const_cast<char*>("LINE1"), nullptr};
        execve(a[0], a, v.data());
        _exit(127);
    }
    close(p[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

// --- the run log on a disk that fills ---------------------------------------

// A start directory on a file system of 8 KB: config.trm takes one of its
// two pages, the run log fills the other and its next write fails. The run
// ends with the write error naming the log, and the log keeps what it held:
// the start of what an undisturbed run writes. Needs a tmpfs mount (root).
TEST(FullDisk, TheRunLogKeepsWhatWasWrittenBeforeItsWriteFailed) {
    std::string config = CONFIG;
    while (config.size() < 2635) config += "; a comment that makes the configuration take its page\r\n";
    // Sources with an error each: the log lists them all, more than a page.
    auto sources = [](World& w) {
        for (int i = 0; i < 140; ++i)
            w.file("d/USM/LINE1usm/S" + std::to_string(100 + i) + ".USM", "        FOO 1\r\n");
    };
    const std::vector<std::string> env = {"USMC_FREE_BYTES=100000000"};

    World whole;
    project(whole);
    whole.file("w/config.trm", config);
    sources(whole);
    Outcome full = whole.run(USMC_BIN, {"LINE1"}, env);
    ASSERT_EQ(full.status, 1) << full.err;
    const std::string log = whole.read("w/trmp.itg");
    ASSERT_GT(log.size(), 4096u);

    World small;
    if (::system(("mount -t tmpfs -o size=8k usmc-small " + small.w.string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no small file system can be mounted here (mount -t tmpfs needs root)";
    project(small);
    small.file("w/config.trm", config);
    sources(small);
    Outcome cut = small.run(USMC_BIN, {"LINE1"}, env);
    std::string kept = small.read("w/trmp.itg");
    bool exists = fs::exists(small.at("w/trmp.itg"));
    ::system(("umount " + small.w.string()).c_str());

    EXPECT_EQ(cut.status, 101) << cut.err;
    EXPECT_NE(cut.err.find("trmp.itg"), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find("cannot write: No space left on device"), std::string::npos) << cut.err;
    ASSERT_TRUE(exists);
    EXPECT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), log.size());
    EXPECT_EQ(log.compare(0, kept.size(), kept), 0) << "the kept log is not the start of the whole one";
}

// An output base on a file system of 8 KB: the command files fill it and
// the run ends with a write error; every command file there is whole (the
// bytes of an undisturbed run's) and nothing else is left on it.
TEST(FullDisk, CommandFilesOnAFullDiskAreWholeOrAbsent) {
    auto sources = [](World& w) {
        for (int i = 0; i < 40; ++i)
            w.file("d/USM/LINE1usm/S" + std::to_string(100 + i) + ".USM",
                   "        WRITE 1,1,\"" + std::string(50, 'A' + i % 26) + "\"\r\n        HALT\r\n");
    };
    const std::vector<std::string> env = {"USMC_FREE_BYTES=100000000"};
    World whole;
    project(whole);
    sources(whole);
    ASSERT_EQ(whole.run(USMC_BIN, {"LINE1"}, env).status, 0);

    World small;
    project(small);
    sources(small);
    if (::system(("mount -t tmpfs -o size=8k usmc-small " + small.at("d/OUT").string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no small file system can be mounted here (mount -t tmpfs needs root)";
    Outcome cut = small.run(USMC_BIN, {"LINE1"}, env);
    std::vector<std::string> bad;
    size_t kept = 0;
    for (const auto& e : fs::recursive_directory_iterator(small.at("d/OUT"))) {
        if (!e.is_regular_file()) continue;
        std::string rel = e.path().lexically_relative(small.root).string();
        if (!fs::exists(whole.at(rel)) || small.read(rel) != whole.read(rel)) bad.push_back(rel);
        ++kept;
    }
    ::system(("umount " + small.at("d/OUT").string()).c_str());
    EXPECT_TRUE(cut.status == 101 || cut.status == 5) << cut.status << " " << cut.err;
    EXPECT_NE(cut.err.find("D:\\OUT\\"), std::string::npos) << cut.err;
    EXPECT_TRUE(bad.empty()) << bad.front() << " is not an undisturbed run's file";
    EXPECT_GT(kept, 0u);
}

// --- a killed run ------------------------------------------------------------

struct SignalCase {
    const char* what;
    int sig;
};

// Google Test finds this function by the argument's type. Without it a failing case would be shown
// as raw bytes.
void PrintTo(const SignalCase& k, std::ostream* os) { *os << k.what; }

class KilledRun : public ::testing::TestWithParam<SignalCase> {};

// usmc waits for the LIST key with its log open: killed there, it ends by
// the signal and the log holds every line written so far.
TEST_P(KilledRun, UsmcEndsByTheSignalAndKeepsItsLog) {
    World w;
    project(w);
    // LIST is what makes usmc stop and ask, which gives the signal a fixed place to arrive.
    w.file("w/config.trm", std::string(CONFIG) + "LIST\r\n");
    Outcome r = w.run(USMC_BIN, {"LINE1"}, {}, false, {}, S("ПОДТВЕРДИТЕ ЛИСТИНГ"_cp), GetParam().sig);
    // Checks the signal that ended the process, not an exit status: catching the signal and
    // leaving with a status of its own would fail here.
    EXPECT_EQ(r.signal, GetParam().sig) << r.out << r.err;
    // The log must hold exactly the date line and the configuration lines. CONFIG ends with CR LF,
    // so LIST stands on a line of its own. Lines still held in a buffer at the moment of the
    // signal would be missing here.
    EXPECT_EQ(w.read("w/trmp.itg"), "Date 14.11.2023    Time 22:13\r\n" + std::string(CONFIG) + "LIST\r\n");
}

// namesort waits for Enter after the 3449 limit with its output open: killed
// there, the half-made output is removed and the input is untouched.
TEST_P(KilledRun, SorterRemovesTheFileItWrites) {
    World w;
    // One line more than the limit of 3449, the smallest input that brings up the question.
    std::string in = base_lines(3450);
    w.file("w/in.trm", in);
    Outcome r = w.run(NAMESORT_BIN, {"in.trm", "out.trm"}, {}, false, {}, "3449!!!", GetParam().sig);
    EXPECT_EQ(r.signal, GetParam().sig) << r.out << r.err;
    // A partial output left behind could be taken for a finished base.
    EXPECT_FALSE(fs::exists(w.at("w/out.trm")));
    EXPECT_EQ(w.read("w/in.trm"), in);
}

// On a terminal usmc reads keys raw: killed while it waits for one, it puts
// the terminal back as it found it (line mode and echo).
TEST_P(KilledRun, UsmcPutsTheTerminalRight) {
    World w;
    project(w);
    w.file("w/config.trm", std::string(CONFIG) + "LIST\r\n");
    // Made before the fork, so that the child only has to gather pointers to strings that already
    // exist.
    std::vector<std::string> env = w.environment({});
    int master = -1;
    // The child gets the new terminal as its standard input, output and error, and the parent
    // keeps the master end. A pipe would not do here, since it has no line mode or echo to look
    // at.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child leaves through _exit, so it neither runs the exit handlers nor flushes the
        // output buffers it inherited from the test program.
        if (chdir(w.w.c_str()) != 0) _exit(126);
        // execve takes pointers to non-const characters but does not write through them, hence the
        // casts. Both lists must end with a null pointer. This line declares both: a for the
        // arguments and v for the environment.
        std::vector<char*> a = {const_cast<char*>(USMC_BIN), const_cast<char*>("LINE1"), nullptr}, v;
        for (auto& e : env) v.push_back(e.data());
        v.push_back(nullptr);
        execve(a[0], a.data(), v.data());
        // Reached only when execve fails, since on success it does not return. The parent then
        // finds no prompt and the test fails.
        _exit(127);
    }
    std::string out, prompt = S("ПОДТВЕРДИТЕ ЛИСТИНГ"_cp);
    char buf[4096];
    // Output arrives in pieces of any size, so it is gathered and searched as a whole; the prompt
    // may be split between two reads.
    while (out.find(prompt) == std::string::npos) {
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // On Linux, reading the master fails once the child has closed its end. A usmc that ends
        // early therefore ends the loop too, and the assertion below shows what it wrote.
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ASSERT_NE(out.find(prompt), std::string::npos) << out;
    struct termios t;
    // On Linux the master end reports the settings of the terminal the child uses, so the parent
    // can watch them from outside.
    ASSERT_EQ(tcgetattr(master, &t), 0);
    // Both bits must be clear. The check comes straight after the prompt, so usmc must have left
    // line mode by the time the prompt is out.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);  // raw while it waits
    kill(pid, GetParam().sig);
    int status = 0;
    // The settings may be read again only after the child is gone; before that it could still be
    // putting them back.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WTERMSIG has a meaning only when WIFSIGNALED holds, so that is tested first. Together with
    // the checks below it asks for both: the terminal restored and the process still ended by the
    // signal itself.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().sig);
    ASSERT_EQ(tcgetattr(master, &t), 0);
    // Compared with the whole mask, because a non-zero result would also pass with only one of the
    // two modes restored.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
    // Closed last: without the master the settings could not be read, and closing it earlier would
    // hang up the terminal and send the child a SIGHUP of its own, which would spoil the other two
    // signals.
    close(master);
}

// Each of the three tests above runs once with each signal, which makes nine runs.
INSTANTIATE_TEST_SUITE_P(Signals, KilledRun,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"HangUp", SIGHUP}),
                         ByWhat());

}  // namespace
