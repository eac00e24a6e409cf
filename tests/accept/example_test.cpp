// The example project of examples/project, compiled as a user compiles it:
// namesort makes the two bases from their text files, then usmc runs the job
// file. Every file the run writes is compared with the bytes worked out by
// hand from the sources: the bases, the command files of both forms (as
// tables of commands, laid out by the command-file format below), the three
// listings, the run log and the screen. The clock, the tick counter and the
// free space are fixed; the screen is taken raw (code page 866).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp866.h"
#include "tests/common/program_run.h"

namespace {

// Runs a program in dir with the given environment and empty standard input.
Result Exec(const fs::path& dir, const fs::path& io, const std::string& exe, std::vector<std::string> args,
            std::vector<std::string> env) {
    PassSanitizerOptions(env);
    return RunProgram(dir, io, exe, args, env);
}

// ---- The command-file format -------------------------------------------

// One command: its 9-byte form (code, three operands, the kind word) and
// its 7-byte form (code, three operands), as worked out by hand.
struct Cmd {
    int c9, a9, b9, d9, k9;
    int c7, a7, b7, d7;
};
struct Program {
    std::vector<Cmd> cmds;
    std::vector<std::string> texts;  // write strings, without quotes
    std::vector<std::string> files;  // file-name section
    std::vector<std::string> names;  // SETPROC names
};

void Put16(std::string& s, int v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
std::string Entry(char len, std::string text) {
    text.resize(static_cast<size_t>(len), ' ');
    return std::string(1, len) + text;
}
// Header, commands, then the sections: 61 bytes per write string (the
// 57-byte entries laid end to end, so the section runs on into the blank
// entries after the last one), 9 per file name and per SETPROC name.
std::string Image(const Program& p, bool nine) {
    std::string head;
    head += static_cast<char>(p.names.size());
    head += static_cast<char>(p.cmds.size());
    head += static_cast<char>(p.texts.size());
    head += static_cast<char>(p.files.size());
    std::string s = head;
    if (nine) s += head;
    for (const Cmd& c : p.cmds) {
        s += static_cast<char>(nine ? c.c9 : c.c7);
        Put16(s, nine ? c.a9 : c.a7);
        Put16(s, nine ? c.b9 : c.b7);
        Put16(s, nine ? c.d9 : c.d7);
        if (nine) Put16(s, c.k9);
    }
    std::string table;
    for (size_t k = 0; k < 30; ++k) table += Entry(56, k < p.texts.size() ? p.texts[k] : "");
    s += table.substr(0, 61 * p.texts.size());
    for (const std::string& f : p.files) s += Entry(8, f);
    for (const std::string& n : p.names) s += Entry(8, n);
    return s;
}

// Commands whose 7-byte form is the first seven bytes of the 9-byte one.
Cmd Same(int c, int a = 0, int b = 0, int d = 0, int k = 0) { return {c, a, b, d, k, c, a, b, d}; }

// ---- The example, by hand -------------------------------------------------

// LINE1usm\MAIN.USM after preprocessing: the two EQU make no line; the
// macros add lines 8-9 (MOTOR A), 10-12 (SAFETY S with M[3]) and 13-14
// (LOCAL W with COUNT). Operand kinds: M[x] 2, data line 1 (COUNT line 1,
// LIMIT line 2); SPEED is 25, RATE the base value of SPEED_MAX, 40.
// clang-format off
const Program MAIN = {{
    Same(114),                                  // 1 COUNT: DW 0
    Same(114, 5),                               // 2 LIMIT DR 5, written as DW
    Same(114, 0, 0, 1),                         // 3 MSG: DS text 1, written as DW
    Same(0),                                    // 4 MAIN
    {119, 1, 2, 2, 0, 119, 1 + 2 * 256, 2, 0},  // 5 WRITE 1,2,text 2
    {89, 1, 25, 0, 2, 89, 1, 25, 2},            // 6 MOV M[1],SPEED
    {89, 2, 40, 0, 2, 89, 2, 40, 2},            // 7 MOV M[2],RATE
    Same(115, 12),                              // 8 ICON 0012
    Same(118, 10),                              // 9 WAIT 10
    {89, 3, 0, 0, 2, 89, 3, 0, 2},              // 10 MOV M[3],0
    Same(94),                                   // 11 SOUND
    Same(98),                                   // 12 PAUSE
    {89, 1, 0, 0, 1, 89, 1, 0, 1},              // 13 CLR_ML003: MOV COUNT,0
    {119, 1, 1, 3, 0, 119, 1 + 256, 3, 0},      // 14 WRITE 1,1,text 3
    {69, 1, 0, 0, 1, 69, 1, 0, 1},              // 15 LOOP1: INC COUNT
    {77, 1, 2, 0, 0x11, 77, 1, 2, 1 + 256},     // 16 CMP COUNT,LIMIT
    Same(108, 15, 0, 1),                        // 17 JB LOOP1
    Same(108, 20, 0, 0),                        // 18 JE *+2
    Same(106, 15),                              // 19 JMP *-4
    Same(70),                                   // 20 SETPROC 1 (name 1)
    Same(113, 1),                               // 21 CALLF VALVE (file 1)
    Same(99),                                   // 22 HALT
}, {"Line 1 ready", "Starting line 1", "Counter cleared"}, {"VALVE"}, {"VALVE"}};

// TYPMEX\PUMP.usm for EQVIP PUMP,PUMP1,1,"Pump one",2 and
// EQVIP PUMP,PUMP2,3,"Pump two": the switch and the rate come from the base
// (PUMP1_ON 0021, PUMP1_RATE 0015, PUMP2_ON 0022, PUMP2_RATE 0025), @ and @@
// are the numbers (none gives 0), @ in the text is the title.
Program Pump(int on, int n1, int n2, int rate, const char* title) {
    return {{
        Same(115, on),                        // ICON {@ON}
        Same(43, n1, 3, n2),                  // LOAD @,<@GO>,@@ (line 3)
        {119, 1, 1, 1, 0, 119, 257, 1, 0},    // <@GO>: WRITE 1,1,text 1
        {89, 4, rate, 0, 2, 89, 4, rate, 2},  // MOV M[4],@RATE
        Same(117, on),                        // ICOFF {@ON}
        Same(112),                            // RETF
    }, {std::string(title) + " running"}, {}, {}};
}

// LINE1usm\VALVE.USM: VALVE_OPEN is 0007 in the base.
const Program VALVE = {{
    Same(115, 7), Same(118, 5), Same(117, 7), Same(109, 7), Same(110, 7),
    Same(48, 5, 1),  // START 5,STATION (file 1)
    Same(79, 2),     // CALLM SERVICE (file 2)
    Same(111, 3),    // GOTOF MAIN (file 3)
}, {}, {"STATION", "SERVICE", "MAIN"}, {}};

// M05usm\STATION.USM. Lines: TOP 1, LEVEL 2 (a data line), MSG 3 (text 1),
// TXT 4 (text 2), CTL 26, SUB1 103. In the 7-byte form a cell operand moves
// its kind into the code (+100, LOAD and REPLN by kind, GETPK 138) or into
// the third operand; the device commands pack operands 2 and 3 into one.
const Program STATION = {{
    Same(0),                                  // 1 TOP: MAIN
    Same(114),                                // 2 LEVEL: DW 0
    Same(114, 0, 0, 1),                       // 3 MSG: DS, written as DW
    {119, 2, 3, 2, 0, 119, 2 + 3 * 256, 2, 0},// 4 TXT: WRITE 2,3,text 2
    Same(33), Same(55), Same(100),            // 5-7 NOSOUND HOLD CONNECT
    Same(120, 0, 1), Same(122, 0, 1),         // 8-9 IBOFFA ICOFFA
    {25, 1, 0, 0, 2, 25, 1, 0, 2},            // 10 VAL M[1]
    {26, 2, 0, 0, 2, 26, 2, 0, 2},            // 11 STR M[2]
    {82, 2, 0, 0, 1, 82, 2, 0, 1},            // 12 DEC LEVEL
    {102, 3, 0, 0, 3, 102, 3, 0, 3},          // 13 READNUM G[3]
    {52, 1, 5, 0, 2, 52, 1, 5, 2},            // 14 SUB M[1],5
    {97, 1, 2, 0, 0x22, 97, 1, 2, 2 + 2 * 256},  // 15 ADD M[1],M[2]
    {93, 1, 2, 0, 3, 93, 1, 2, 3},            // 16 MUL G[1],2
    {123, 2, 3, 0, 1, 123, 2, 3, 1},          // 17 DIV LEVEL,3
    {89, 5, 6, 0, 0x22, 89, 5, 6, 2 + 2 * 256},  // 18 RP M[5],M[6] as MOV
    Same(53, 4),                              // 19 PRTY 4 (second 000)
    Same(92, 10, 20), Same(107, 1, 2),        // 20-21 INTERVAL KP
    Same(40, 1, 2), Same(41, 3, 4), Same(49, 5, 6), Same(50, 7, 8),  // 22-25
    {42, 1, 2, 0, 0x20, 42, 1, 2, 0x20},      // 26 CTL: CTRL 1,M[2]
    Same(83, 1, 2), Same(85, 1, 2), Same(90, 1, 2),  // 27-29 counters
    Same(90),                                 // 30 CNTCLA as CNTCLR
    Same(13, 1),                              // 31 TESTX 1
    Same(47),                                 // 32 SCREEN 0
    {47, 1, 0, 0, 2, 147, 1, 0, 2},           // 33 SCREEN M[1]
    Same(68, 2),                              // 34 DEFON 2
    {68, 2, 999, 0, 2, 168, 2, 999, 2},       // 35 DEFOFF M[2]
    Same(103, 3),                             // 36 RPP 3
    {103, 3, 0, 0, 2, 203, 3, 0, 2},          // 37 RPP M[3]
    Same(105, 4),                             // 38 RPD 4
    {105, 4, 0, 0, 2, 205, 4, 0, 2},          // 39 RPD M[4]
    {109, 5, 0, 0, 2, 209, 5, 0, 2},          // 40 IBON M[5]
    {110, 6, 0, 0, 2, 210, 6, 0, 2},          // 41 IBOFF M[6]
    Same(115, 33),                            // 42 ICON &LAMP_IND (mnemonic base)
    {117, 7, 0, 0, 2, 117, 7, 0, 2},          // 43 ICOFF M[7]
    {118, 8, 0, 0, 2, 218, 8, 0, 2},          // 44 WAIT M[8]
    Same(116, 1, 2),                          // 45 PUSKON 1,2
    {121, 9, 3, 0, 2, 121, 9, 3, 2},          // 46 PUSKOFF M[9],3
    Same(64, 1, 1),                           // 47 CHKDAT 1,TOP
    {64, 1, 1, 0, 2, 164, 1, 1, 2},           // 48 CHKDAT M[1],TOP
    Same(84, 2, 1),                           // 49 DEFECT 2,TOP
    {84, 2, 1, 0, 2, 184, 2, 1, 2},           // 50 DEFECT M[2],TOP
    Same(88, 1, 1, 5),                        // 51 CHKTM0 1,TOP,5 (label kind dropped)
    {88, 1, 1, 5, 2, 188, 1, 1, 2},           // 52 CHKTM0 M[1],TOP,5
    Same(101, 2, 1, 6),                       // 53 CHKTM1 2,TOP,6
    {101, 2, 1, 6, 2, 201, 2, 1, 2},          // 54 CHKTM1 M[2],TOP,6
    Same(72, 1, 1, 2),                        // 55 MODPROC 1,TOP,2
    {72, 3, 1, 2, 2, 172, 3, 1, 2},           // 56 MODPROC M[3],TOP,2
    Same(71, 1, 1),                           // 57 MKPROC 1,CTL: first operand of line 26
    {71, 4, 1, 0, 2, 171, 4, 1, 2},           // 58 MKPROC M[4],CTL
    Same(60, 1, 2, 1),                        // 59 CHKPSK 1,2,TOP
    {60, 1, 2, 1, 0x22, 160, 1, 2, 1},        // 60 CHKPSK M[1],M[2],TOP
    Same(63, 3, 4, 1),                        // 61 CHKCNT 3,4,TOP
    {63, 3, 4, 1, 0x22, 163, 3, 4, 1},        // 62 CHKCNT M[3],M[4],TOP
    Same(62, 1, 2, 3),                        // 63 SETDAT 1,2,3
    {62, 1, 2, 3, 0x22, 162, 1, 2, 3},        // 64 SETDAT M[1],M[2],3
    Same(80, 1, 2, 3),                        // 65 SETMENU 1,2,3
    {38, 2, 1, 2, 1, 38, 2, 1, 2},            // 66 GETPK LEVEL,1,2
    {38, 1, 1, 2, 2, 138, 1, 1, 2},           // 67 GETPK M[1],1,2
    {86, 1, 1, 0, 2, 86, 1, 1, 2},            // 68 LOOP M[1],TOP
    Same(81, 1, 2, 3),                        // 69 SIL 1,2,3
    Same(43, 5, 1, 0),                        // 70 LOAD 5,TOP,0
    {43, 2, 1, 1, 1, 37, 2, 1, 1},            // 71 LOAD LEVEL,TOP,1
    {43, 5, 1, 2, 2, 143, 5, 1, 2},           // 72 LOAD M[5],TOP,2
    {43, 5, 1, 3, 3, 137, 5, 1, 3},           // 73 LOAD G[5],TOP,3
    Same(75, 1, 1, 0),                        // 74 REPLN 1,MSG,0: text 1
    {75, 2, 2, 0, 1, 36, 2, 2, 0},            // 75 REPLN LEVEL,TXT,0: text 2
    {75, 1, 1, 0, 2, 175, 1, 1, 0},           // 76 REPLN M[1],MSG,0
    {75, 1, 2, 0, 3, 136, 1, 2, 0},           // 77 REPLN G[1],TXT,0
    {89, 1, 8, 3, 2, 89, 1, 8, 2},            // 78 LENGTH M[1],TXT,3: MOV of 8
    {17, 2, 3, 1, 0, 17, 2 + 3 * 256, 1, 0},  // 79 MOVS2V 2,3,MSG
    {18, 4, 5, 3, 0, 18, 4 + 5 * 256, 3, 0},  // 80 MOVV2S 4,5,text 3
    {10, 1, 2, 3, 0, 10, 1, 2 + 3 * 256, 0},  // 81 CTRLDX 1,2,3
    {11, 1, 2, 3, 0, 11, 1, 2 + 3 * 256, 0},  // 82 LISTENX
    {12, 1, 2, 3, 0, 12, 1, 2 + 3 * 256, 0},  // 83 SENDX
    {14, 1, 2, 3, 0, 14, 1, 2 + 3 * 256, 0},  // 84 GETX
    {20, 1, 2, 3, 0, 20, 1, 2 + 3 * 256, 0},  // 85 SETDEV
    {21, 1, 2, 3, 0, 21, 1, 2 + 3 * 256, 0},  // 86 READS
    {22, 1, 2, 3, 0, 22, 1, 2 + 3 * 256, 0},  // 87 WRITES
    {23, 1, 2, 3, 0, 23, 1, 2 + 3 * 256, 0},  // 88 SSTRF
    {24, 1, 2, 3, 0, 24, 1, 2 + 3 * 256, 0},  // 89 SSTRT
    {27, 1, 2, 3, 0, 27, 1, 2 + 3 * 256, 0},  // 90 CMPSTR
    {91, 1, 2, 3, 2, 91, 1, 2 + 3 * 256, 2},  // 91 PUT M[1],2,3
    {125, 4, 5, 6, 0, 125, 4, 5 + 6 * 256, 0},// 92 PUTC 4,5,6
    Same(108, 1, 0, 2),                       // 93 JA TOP
    Same(108, 1, 1, 2),                       // 94 JNA TOP
    Same(108, 1, 1, 0),                       // 95 JNE TOP
    Same(108, 1, 1, 1),                       // 96 JNB TOP
    Same(67, 103),                            // 97 CALL SUB1
    Same(104, 1),                             // 98 READCHR TOP
    Same(58, 1), Same(61, 1),                 // 99-100 STOP, STOPA STATION (file 1)
    Same(35, 2), Same(126, 3),                // 101-102 STOPZ DRAIN, GOCTRL FILL
    Same(74), Same(99),                       // 103 SUB1: RET, 104 HALT
}, {"Station 5", "Pumps on", "Level"}, {"STATION", "DRAIN", "FILL"}, {}};
// clang-format on

// The counts line of a conversion: the .cmm count and size at columns 15
// and 47, the .cmn count and size at 25 and 55.
std::string Counts(const Program& p) {
    std::string line = S("Число команд           (    )  Размер файла -        (      )"_cp);
    auto at = [&](size_t col, size_t width, size_t v) {
        std::string t = std::to_string(v);
        line.replace(col - 1 + width - t.size(), t.size(), t);
    };
    at(15, 4, p.cmds.size());
    at(47, 5, Image(p, true).size());
    at(25, 4, p.cmds.size());
    at(55, 5, Image(p, false).size());
    return line;
}

class Example : public ::testing::Test {
protected:
    static inline std::optional<RunTree> tree;
    static inline fs::path root, work, io;
    static inline Result sortParams, sortMnem, run, diagnostics, listed, second;

    static void SetUpTestSuite() {
        tree.emplace();
        root = tree->root();
        work = tree->work;
        io = tree->io;
        fs::copy(USMC_EXAMPLES_DIR "/project", work, fs::copy_options::recursive);
        fs::create_directories(work / "d" / "BASE");
        std::vector<std::string> env = {"USMC_TICKS=0", "SOURCE_DATE_EPOCH=1700000000", "USMC_CONSOLE=cp866",
                                        "USMC_FREE_BYTES=100000000", "USMC_DRIVE_D=" + (work / "d").string()};
        sortParams = Exec(work, io, NAMESORT_BIN, {"bases/params.txt", "D:\\BASE\\BASA.TRM"}, env);
        sortMnem = Exec(work, io, NAMESORT_BIN, {"bases/mnemonics.txt", "D:\\BASE\\BASA.MNM"}, env);
        run = Exec(work, io, USMC_BIN, {}, env);
        // The same run with --diagnostics, in a copy of the tree as it was.
        const fs::path again = root / "again";
        fs::copy(USMC_EXAMPLES_DIR "/project", again, fs::copy_options::recursive);
        fs::create_directories(again / "d" / "BASE");
        fs::copy(work / "d" / "BASE", again / "d" / "BASE", fs::copy_options::recursive);
        env.back() = "USMC_DRIVE_D=" + (again / "d").string();
        diagnostics = Exec(again, io, USMC_BIN, {"--diagnostics"}, env);
        // And with LIST added to the configuration (Enter confirms it).
        const fs::path listing = root / "listing";
        fs::copy(root / "again", listing, fs::copy_options::recursive);
        for (const char* made : {"trmp.itg", "d/CMM"}) fs::remove_all(listing / made);
        std::ofstream(listing / "config.trm", std::ios::binary | std::ios::app) << "LIST\r\n";
        env.back() = "USMC_DRIVE_D=" + (listing / "d").string();
        listed = Exec(listing, io, USMC_BIN, {}, env);
        // And twice in one tree.
        const fs::path twice = root / "twice";
        fs::copy(USMC_EXAMPLES_DIR "/project", twice, fs::copy_options::recursive);
        fs::copy(work / "d" / "BASE", twice / "d" / "BASE", fs::copy_options::recursive);
        env.back() = "USMC_DRIVE_D=" + (twice / "d").string();
        Exec(twice, io, USMC_BIN, {}, env);
        second = Exec(twice, io, USMC_BIN, {}, env);
    }
    // Every file under dir (relative path, bytes).
    static std::map<std::string, std::string> Tree(const fs::path& dir) {
        std::map<std::string, std::string> t;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            t[e.path().lexically_relative(dir).generic_string()] = e.is_directory() ? "dir" : ReadFile(e.path());
        return t;
    }
    static void TearDownTestSuite() { tree.reset(); }
    static std::string File(const std::string& rel) { return ReadFile(work / rel); }

public:
    static const fs::path& Work() { return work; }
};

TEST_F(Example, NamesortMakesTheBasesFromTheirTextFiles) {
    EXPECT_EQ(sortParams.code, 0) << sortParams.err;
    EXPECT_EQ(sortMnem.code, 0) << sortMnem.err;
    // Comments and the vacant SPARE_OUT (9999) dropped, names upper-cased,
    // sorted by name.
    EXPECT_EQ(File("d/BASE/BASA.TRM"),
              Crlf({"MOTOR_ON___ 10012", "PUMP1_ON___ 20021", "PUMP1_RATE_ 00015", "PUMP2_ON___ 30022",
                    "PUMP2_RATE_ 00025", "SPEED_MAX__ 00040", "VALVE_OPEN_ 00007"}));
    EXPECT_EQ(File("d/BASE/BASA.MNM"), Crlf({"HORN__IND__ 00034", "LAMP__IND__ 00033"}));
    EXPECT_FALSE(fs::exists(work / "sortbas.ptk"));  // no duplicates
}

TEST_F(Example, CommandFilesOfBothForms) {
    const struct {
        const char* path;
        Program p;
    } files[] = {{"d/CMM/LINE1/MAIN", MAIN},
                 {"d/CMM/LINE1/PUMP1", Pump(21, 1, 2, 15, "Pump one")},
                 {"d/CMM/LINE1/PUMP2", Pump(22, 3, 0, 25, "Pump two")},
                 {"d/CMM/LINE1/VALVE", VALVE},
                 {"d/CMM/M05/STATION", STATION}};
    for (const auto& f : files) {
        EXPECT_EQ(File(std::string(f.path) + ".cmm"), Image(f.p, true)) << f.path;
        EXPECT_EQ(File(std::string(f.path) + ".cmn"), Image(f.p, false)) << f.path;
    }
    // The sizes the format gives, as a check on the tables above.
    EXPECT_EQ(Image(MAIN, true).size(), 8u + 9 * 22 + 61 * 3 + 9 + 9);
    EXPECT_EQ(Image(STATION, false).size(), 4u + 7 * 104 + 61 * 3 + 9 * 3);
    // Nothing else under the output base: the failed sources made no
    // command file, their item only its output directory.
    std::set<std::string> made;
    for (const auto& e : fs::recursive_directory_iterator(work / "d" / "CMM"))
        made.insert(e.path().lexically_relative(work / "d").generic_string());
    EXPECT_EQ(made, (std::set<std::string>{"CMM/BROKEN", "CMM/LINE1", "CMM/LINE1/MAIN.cmm", "CMM/LINE1/MAIN.cmn",
                                           "CMM/LINE1/PUMP1.cmm", "CMM/LINE1/PUMP1.cmn", "CMM/LINE1/PUMP2.cmm",
                                           "CMM/LINE1/PUMP2.cmn", "CMM/LINE1/VALVE.cmm", "CMM/LINE1/VALVE.cmn",
                                           "CMM/M05", "CMM/M05/STATION.cmm", "CMM/M05/STATION.cmn"}));
}

// The message texts of the listings.
const std::string E1 = S("Недопустимый первый символ метки(цифра)"_cp);
const std::string E4 = S("Неверная команда"_cp);
const std::string E36 = S("Знач.параметра "_cp) + "o" + S("п1.за пределами границ"_cp);  // Latin o
const std::string E53 = S("Отсутствует второй    операнд"_cp);

// A source whose own conversion fails still makes the instances of its
// EQVIP statements: MAIN with a WRITE to row 22 (out of range when the
// command files are made) loses its own command files and is a file with
// errors, while PUMP1 and PUMP2 come out as in the whole run.
TEST_F(Example, InstancesAreMadeWhenTheConversionOfTheirSourceFails) {
    const fs::path tree = root / "convfail";
    fs::copy(USMC_EXAMPLES_DIR "/project", tree, fs::copy_options::recursive);
    fs::copy(work / "d" / "BASE", tree / "d" / "BASE", fs::copy_options::recursive);
    const fs::path main = tree / "d" / "USM" / "LINE1usm" / "MAIN.USM";
    std::string text = ReadFile(main);
    const std::string halt = "        HALT\r\n";
    ASSERT_GE(text.size(), halt.size());
    ASSERT_EQ(text.substr(text.size() - halt.size()), halt);
    text.insert(text.size() - halt.size(), "        WRITE   22,1,\"Out of range\"\r\n");
    WriteFile(main, text);
    std::vector<std::string> env = {"USMC_TICKS=0", "SOURCE_DATE_EPOCH=1700000000", "USMC_CONSOLE=cp866",
                                    "USMC_FREE_BYTES=100000000", "USMC_DRIVE_D=" + (tree / "d").string()};
    Result r = Exec(tree, io, USMC_BIN, {"LINE1", "MAIN"}, env);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.out.find(S("Некорректный файл "_cp) + "LINE1USM\\MAIN.USM"), std::string::npos) << r.out;
    const fs::path out = tree / "d" / "CMM" / "LINE1";
    EXPECT_FALSE(fs::exists(out / "MAIN.cmm"));
    EXPECT_FALSE(fs::exists(out / "MAIN.cmn"));
    for (const char* f : {"PUMP1.cmm", "PUMP1.cmn", "PUMP2.cmm", "PUMP2.cmn"}) {
        ASSERT_TRUE(fs::exists(out / f)) << f;
        EXPECT_EQ(ReadFile(out / f), File(std::string("d/CMM/LINE1/") + f)) << f;
    }
}

TEST_F(Example, ErrorListingOfStatementErrors) {
    // clang-format off
    EXPECT_EQ(File("d/USM/BROKENusm/SYNTAX.LST"),
              Crlf({S("стр   -----TEXT-------"_cp), "=======================",
                    " 001  ; Deliberate errors found while the statements are read.",
                    " 002          MOV     M[1]", "***********(53) 1: " + E53 + "**********",
                    " 003  1ST:    NOP", "***********(1) 1: " + E1 + "**********",
                    " 004          MOVE    M[1],2", "***********(4) 1: " + E4 + "**********",
                    " 005          HALT"}));
    // clang-format on
}

TEST_F(Example, MonitorListingOfConversionErrors) {
    // Prefix: line number, blank, code byte (119 'w', 47 '/', 99 'c'), the
    // operand texts from columns 6, 11 and 16, the hexadecimal of 7n-4 in
    // 27-29 (covered by a long third operand); then the type letters, the
    // source line number and the source line.
    const std::string blank35(35, ' ');
    // clang-format off
    EXPECT_EQ(File("d/USM/BROKENusm/RANGE.LST"),
              Crlf({" ---MNT----                  -PREFIX-          -----TEXT-----  ",
                    "===============================================================",
                    blank35 + "001 ; Deliberate errors found while the command files are made.",
                    "001 w 022  001 \"Out of range\"   nn 002         WRITE   22,1,\"Out of range\"",
                    "*******1: " + E36 + "********36",
                    "002 /1153 000  000        00A    n 003         SCREEN  1153",
                    "*******1: " + E36 + "********36",
                    "003 c000  000  000        011      004         HALT"}));
    // clang-format on
}

TEST_F(Example, PreprocessingListingOfAMissingMacroFile) {
    EXPECT_EQ(File("d/USM/BROKENusm/NOMACRO.LST"),
              Crlf({"(P) 001  ; A macro file that is not there stops the preprocessing.",
                    "(P) 002          ;--->INCLUDE VALVES,A",
                    S("(P) 003  ;***** Отсутствует МАКРО-файл VALVES*****"_cp)}));
    // Only the sources with errors have listings.
    for (const char* good :
         {"LINE1usm/MAIN.LST", "LINE1usm/VALVE.LST", "M05usm/STATION.LST", "TYPMEX/PUMP1.LST", "LINE1usm/PUMP1.LST"})
        EXPECT_FALSE(fs::exists(work / "d" / "USM" / good)) << good;
}

const std::string NOT_FOUND_1 = "D:\\CMM\\MEX\\SERVICE.CM*";  // CALLM SERVICE, never made
const std::string NOT_FOUND_2 = "D:\\CMM\\M05\\DRAIN.CM*";
const std::string NOT_FOUND_3 = " D:\\CMM\\M05\\FILL.CM*";  // right-aligned in 20

TEST_F(Example, RunLog) {
    // 429059 bytes of heap are free once the run's tables are taken; the two
    // bases take their file sizes, 133 and 38.
    // clang-format off
    EXPECT_EQ(File("trmp.itg"),
              Crlf({"Date 14.11.2023    Time 22:13",
                    // config.trm as read, then an empty line
                    "; usmc example project: sources, bases and command files lie on drive D:",
                    "PATHCMM=D:\\CMM", "PATHUSM=D:\\USM", "BASE=D:\\BASE\\BASA.TRM", "MNEM=D:\\BASE\\BASA.MNM",
                    "SORT", "JOB=JOB.TRM", "EQVIP", "SOURCE2", "",
                    "", "MaxAvail=428888",
                    S("+++ В директории  LINE1 - 1 файлов +++"_cp), S("+++ В директории  LINE1 - 1 файлов +++"_cp),
                    S("+++ В директории  M05 - 1 файлов +++"_cp), S("+++ В директории  BROKEN - 3 файлов +++"_cp),
                    // MAIN, PUMP1, PUMP2, VALVE, STATION, RANGE, SYNTAX
                    S("Обработано         - 7 файлов"_cp), S("Ошибочных файлов   - 3"_cp),
                    // right-aligned in 20 (longer names at full length), three a line
                    "BROKENUSM\\NOMACRO.USM BROKENUSM\\RANGE.USMBROKENUSM\\SYNTAX.USM", "",
                    // CALLF VALVE and START 5,STATION were dropped when those compiled
                    S("Кол-во ненайденных файлов - 3"_cp), S("Не найдены файлы:"_cp),
                    NOT_FOUND_1 + NOT_FOUND_2, NOT_FOUND_3,
                    S("Сгенерировано команд  -  146"_cp), "", "Date 14.11.2023    Time 22:13",
                    "Compile Time 0 min   0 sec        Tics per Command  0.00", "All Time     0", "PreProc      0",
                    "User         0", "Mnt          0", "Cnv          0", "Scaner       0", "FindBase     0",
                    "Analyze      0", "Include      0", "FreeLabel    0"}));
    // clang-format on
}

TEST_F(Example, ConfigurationIsReadAndLeftAsItWas) {
    EXPECT_EQ(File("config.trm"), ReadFile(USMC_EXAMPLES_DIR "/project/config.trm"));
    EXPECT_EQ(File("JOB.TRM"), ReadFile(USMC_EXAMPLES_DIR "/project/JOB.TRM"));
}

TEST_F(Example, Screen) {
    EXPECT_EQ(run.code, 1) << run.err;  // three sources with errors
    EXPECT_EQ(run.err, "");
    const std::string marks = " =fu=  =fm=  =cn= ";
    auto item = [](int i, const char* dir, int n) {
        return Rows({S("+++ Пункт задания  "_cp) + std::to_string(i) + S(" из  4 +++"_cp),
                     S("+++ В директории  "_cp) + dir + " - " + std::to_string(n) + S(" файлов +++"_cp)});
    };
    auto file = [](const char* name, const char* dir) {
        return Rows({S("PreProcess ") + name, S("Обрабатывается файл -"_cp) + name + S(" в директории - "_cp) + dir});
    };
    auto eqvip = [](const char* name) {
        return S("Cоздается EQVIP файл - "_cp) + name + S(" в директории - D:\\CMM\\LINE1"_cp);
    };
    // clang-format off
    std::string want =
        Rows({S("Используется база  Д/П D:\\BASE\\BASA.TRM     ОБЬЕМ 7:133"_cp),
              S("Используется база  МСХ D:\\BASE\\BASA.MNM     ОБЬЕМ 2:38"_cp),
              S("Выполняется задание   JOB.TRM   (4)"_cp), "", "MaxAvail=428888"}) +
        item(1, "LINE1", 1) + file("MAIN.USM", "LINE1USM") + Rows({marks, Counts(MAIN)}) +
        Rows({eqvip("PUMP1"), marks, Counts(Pump(21, 1, 2, 15, "Pump one"))}) +
        Rows({eqvip("PUMP2"), marks, Counts(Pump(22, 3, 0, 25, "Pump two")), "-------"}) +
        item(2, "LINE1", 1) + file("VALVE.USM", "LINE1USM") + Rows({marks, Counts(VALVE), "-------"}) +
        item(3, "M05", 1) + file("STATION.USM", "M05USM") + Rows({marks, Counts(STATION), "-------"}) +
        item(4, "BROKEN", 3) +
        Rows({"PreProcess NOMACRO.USM", S(";***** Отсутствует МАКРО-файл VALVES*****"_cp),
              S("Некорректный файл BROKENUSM\\NOMACRO.USM [   1 ] "_cp), "-------"}) +
        file("RANGE.USM", "BROKENUSM") +
        Rows({marks, S("Некорректный файл BROKENUSM\\RANGE.USM [   2 ] "_cp), "-------"}) +
        file("SYNTAX.USM", "BROKENUSM") +
        Rows({S(" =fu= Некорректный файл BROKENUSM\\SYNTAX.USM [   3 ] "_cp), "-------"}) +
        Rows({"******************************", S("Обработано         - 7 файлов"_cp),
              S("Ошибочных файлов   - 3"_cp),
              // each name right-aligned in 20 columns, as in the log
              "BROKENUSM\\NOMACRO.USM BROKENUSM\\RANGE.USMBROKENUSM\\SYNTAX.USM", "", S("Кол-во ненайденных файлов - 3"_cp),
              S("Не найдены файлы:"_cp), NOT_FOUND_1 + NOT_FOUND_2 + NOT_FOUND_3,
              S("Сгенерировано команд  -  146"_cp)});
    // clang-format on
    EXPECT_EQ(run.out, want);
}

TEST_F(Example, DiagnosticsNameEveryErrorOnTheLineOfItsFile) {
    // The same screen and the same files, and on standard error one line per
    // error in the order of the listings: the path from the start directory,
    // the line of the source as written.
    EXPECT_EQ(diagnostics.code, run.code);
    EXPECT_EQ(diagnostics.out, run.out);
    EXPECT_EQ(Tree(root / "again"), Tree(work));
    const std::string e1 = S("Недопустимый первый символ метки(цифра)"_cp);
    const std::string e36 = S("Знач.параметра "_cp) + "o" + S("п1.за пределами границ"_cp);
    EXPECT_EQ(diagnostics.err,
              Rows({S("d/USM/BROKENusm/NOMACRO.USM:2: error: Отсутствует МАКРО-файл VALVES"_cp),
                    "d/USM/BROKENusm/RANGE.USM:2: error 36: " + e36, "d/USM/BROKENusm/RANGE.USM:3: error 36: " + e36,
                    S("d/USM/BROKENusm/SYNTAX.USM:2: error 53: Отсутствует второй    операнд"_cp),
                    "d/USM/BROKENusm/SYNTAX.USM:3: error 1: " + e1,
                    S("d/USM/BROKENusm/SYNTAX.USM:4: error 4: Неверная команда"_cp)}));
}

// With LIST every program that converts gets its monitor-program listing,
// beside the sources of its job item; an instance under its own name.
TEST_F(Example, MonitorListingsOfAListRun) {
    EXPECT_EQ(listed.code, 1) << listed.err;
    const fs::path src = root / "listing" / "d" / "USM" / "LINE1usm";
    auto text = [](const std::string& n, const std::string& line) { return std::string(35, ' ') + n + " " + line; };
    const std::string head1 = " ---MNT----                  -PREFIX-          -----TEXT-----  ";
    const std::string head2(63, '=');
    // The label alone on line 3 is carried past the two echo lines onto the
    // ICON; the file commands show their names padded to 8.
    EXPECT_EQ(ReadFile(src / "VALVE.LST"),
              Crlf({head1, head2,
                    text("001", "; Line 1, valve cycle (job item LINE1 V*): open the valve, wait, close it,"),
                    text("002", "; start the pump station 5 and go back to the main program."),
                    text("003", S(";<- ПЕРЕНОС -CYCLE:"_cp)), text("004", ";--->        ICON    {VALVE_OPEN}"),
                    text("005", ";--->        ICON    {VALVE_OPEN}"),
                    "001 s 007 000  000        003    n 006 CYCLE:        ICON    0007",
                    "002 v 005 000  000        00A    n 007         WAIT    5",
                    text("008", ";--->        ICOFF   {VALVE_OPEN}"), text("009", ";--->        ICOFF   {VALVE_OPEN}"),
                    "003 u 007 000  000        011    n 010         ICOFF   0007",
                    "004 m 007 000  000        018    n 011         IBON    7",
                    "005 n 007 000  000        01F    n 012         IBOFF   7",
                    "006 0 005 STATION         026    n 013         START   5,STATION",
                    "007 OSERVICE              02D      014         CALLM   SERVICE",
                    "008 oMAIN                 034      015         GOTOF   MAIN"}));
    // The prototype for PUMP1: its numbers, its title in the text (cut at
    // column 30), its names built and looked up.
    EXPECT_EQ(ReadFile(src / "PUMP1.LST"),
              Crlf({head1,
                    head2,
                    text("001", "; Pump prototype: EQVIP PUMP,NAME,n,\"title\"[,n2] makes the program NAME."),
                    text("002", "; @ in braces and angle brackets is the pump's name, @RATE its rate in the"),
                    text("003", "; base, @ and @@ its two numbers, @ in a text its title."),
                    text("004", ";--->IFDEF {@ON}"),
                    text("005", ";--->IFDEF {@ON}"),
                    text("006", ";IFDEF 0021"),
                    text("007", ";--->        ICON    {@ON}"),
                    text("008", ";--->        ICON    {@ON}"),
                    "001 s 021 000  000        003    n 009         ICON    0021",
                    text("010", ";--->ENDIF"),
                    text("011", ";ENDIF"),
                    text("012", ";--->        LOAD    @,<@GO>,@@"),
                    "002 + 001  003  002       00A  nln 013         LOAD    @,PUMP1GO,@@",
                    text("014", ";---><@GO>:  WRITE   1,1,\"@ running\""),
                    "003 w 001  001 \"Pump one runni  nn 015 PUMP1GO:  WRITE   1,1,\"@ running\"",
                    "004 Y 004  015            018   mn 016         MOV     M[4],@RATE",
                    text("017", ";--->        ICOFF   {@ON}"),
                    text("018", ";--->        ICOFF   {@ON}"),
                    "005 u 021 000  000        01F    n 019         ICOFF   0021",
                    "006 p000  000  000        026      020         RETF"}));
    for (const char* more : {"LINE1usm/MAIN.LST", "LINE1usm/PUMP2.LST", "M05usm/STATION.LST"})
        EXPECT_TRUE(fs::exists(root / "listing" / "d" / "USM" / more)) << more;
    // The command files do not depend on LIST.
    EXPECT_EQ(Tree(root / "listing" / "d" / "CMM"), Tree(work / "d" / "CMM"));
}

// A second run in the same tree replaces what the first made with the same
// bytes: the command files of the first run that a file command finds do not
// change the list of files not found, since each program deletes its own
// old files before it is compiled.
TEST_F(Example, SecondRunMakesTheSameFiles) {
    EXPECT_EQ(second.code, run.code);
    EXPECT_EQ(second.out, run.out);
    EXPECT_EQ(Tree(root / "twice"), Tree(work));
}

// usmc -E shows the text the statement reader gets: with SOURCE2 a line
// with a base value in braces is echoed twice before it is changed (once as
// read, once before the substitution), a section keyword once; INCLUDE lines
// become comments in front of their macro lines; lines of a dropped section
// are marked.
TEST_F(Example, PreprocessedMainProgram) {
    Result r = Exec(root / "listing", io, USMC_BIN, {"-E", "D:\\USM\\LINE1usm\\MAIN.USM"},
                    {"USMC_CONSOLE=cp866", "USMC_DRIVE_D=" + (root / "listing" / "d").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, Rows({"; Line 1, main program (job item LINE1 MAIN).",
                           "; Named values: a \"#\" definition, and an EQU whose value comes from the base.",
                           "# SPEED=25",
                           ";--->RATE    EQU     {SPEED_MAX}",
                           ";--->RATE    EQU     {SPEED_MAX}",
                           "RATE    EQU     0040",
                           "; Data lines and a text: COUNT and LIMIT can be operands, MSG a text line.",
                           "COUNT:  DW      0",
                           "LIMIT   DR      5",
                           "MSG:    DS      \"Line 1 ready\"",
                           "        MAIN",
                           "        WRITE   1,2,\"Starting line 1\"",
                           "        MOV     M[1],SPEED",
                           "        MOV     M[2],RATE",
                           "; Run the motor up where the installation has one (the base names it).",
                           ";--->IFDEF {MOTOR_ON}",
                           ";--->IFDEF {MOTOR_ON}",
                           ";IFDEF 0012",
                           "        ;--->INCLUDE MOTOR,A",
                           ";--->  ICON    {MOTOR_ON}",
                           "  ICON    0012",
                           "  WAIT    10",
                           ";--->ELSEIF",
                           ";ELSEIF",
                           ";--->        NOP",
                           "; <false>         NOP",
                           ";--->ENDIF",
                           ";ENDIF",
                           "; Without a pump the safety macro clears the pump cell and sounds a note.",
                           ";--->IFNDEF {PUMP_ON}",
                           ";--->IFNDEF {PUMP_ON}",
                           ";IFNDEF {PUMP_ON}",
                           "        ;--->INCLUDE2 SAFETY,S,M[3]",
                           "  MOV     M[3],0",
                           "  SOUND",
                           "  PAUSE",
                           ";--->ENDIF",
                           ";ENDIF",
                           "        ;--->INCLUDE0 LOCAL,W,COUNT",
                           "  CLR_ML003:   MOV     COUNT,0",
                           "          WRITE   1,1,\"Counter cleared\"",
                           "; Count up to LIMIT; a relative jump skips the jump back when done.",
                           "LOOP1:  INC     COUNT",
                           "        CMP     COUNT,LIMIT",
                           "        JB      LOOP1",
                           "        JE      *+2",
                           "        JMP     *-4",
                           "        SETPROC 1,VALVE*OPEN",
                           "; VALVE is compiled after this file: it is missing until then.",
                           "        CALLF   VALVE",
                           "; Two pump programs made from the prototype TYPMEX\\PUMP.usm.",
                           "        EQVIP   PUMP,PUMP1,1,\"Pump one\",2",
                           "        EQVIP   PUMP,PUMP2,3,\"Pump two\"",
                           "        HALT"}));
}

// ---- Coverage: every command in the sources, every code in the files ----

struct Command {
    const char* name;
    int code;
};
// The command table: mnemonic and code.
const Command COMMANDS[] = {
    {"MAIN", 0x00},   {"SOUND", 0x5e},   {"GOCTRL", 0x7e},  {"NOSOUND", 0x21}, {"EQU", 0xf9},      {"GETPK", 0x26},
    {"CTRL", 0x2a},   {"LOAD", 0x2b},    {"START", 0x30},   {"DFROM", 0x31},   {"SETPAR", 0x28},   {"GETPAR", 0x29},
    {"DTO", 0x32},    {"SUB", 0x34},     {"PRTY", 0x35},    {"STOP", 0x3a},    {"CHKPSK", 0x3c},   {"STOPA", 0x3d},
    {"SETDAT", 0x3e}, {"CHKDAT", 0x40},  {"STOPZ", 0x23},   {"CALL", 0x43},    {"DEFON", 0x44},    {"DEFOFF", 0x44},
    {"INC", 0x45},    {"SCREEN", 0x2f},  {"SETPROC", 0x46}, {"MKPROC", 0x47},  {"MODPROC", 0x48},  {"RET", 0x4a},
    {"REPLN", 0x4b},  {"JA", 0x4c},      {"JNA", 0xfa},     {"CMP", 0x4d},     {"INTERVAL", 0x5c}, {"JE", 0x4e},
    {"JNE", 0xfb},    {"CALLM", 0x4f},   {"SIL", 0x51},     {"DEC", 0x52},     {"CNTON", 0x53},    {"DEFECT", 0x54},
    {"CNTOFF", 0x55}, {"LOOP", 0x56},    {"CHKTM0", 0x58},  {"MOV", 0x59},     {"CNTCLA", 0xfd},   {"CNTCLR", 0x5a},
    {"ADD", 0x61},    {"PAUSE", 0x62},   {"HALT", 0x63},    {"CONNECT", 0x64}, {"CHKTM1", 0x65},   {"READNUM", 0x66},
    {"RPP", 0x67},    {"READCHR", 0x68}, {"RPD", 0x69},     {"JMP", 0x6a},     {"KP", 0x6b},       {"JB", 0x6c},
    {"JNB", 0xfc},    {"IBON", 0x6d},    {"IBOFF", 0x6e},   {"GOTOF", 0x6f},   {"RETF", 0x70},     {"CALLF", 0x71},
    {"DW", 0x72},     {"NOP", 0x72},     {"ICON", 0x73},    {"PUSKON", 0x74},  {"ICOFF", 0x75},    {"WAIT", 0x76},
    {"WRITE", 0x77},  {"IBOFFA", 0x78},  {"PUSKOFF", 0x79}, {"ICOFFA", 0x7a},  {"HOLD", 0x37},     {"EQVIP", 0xfe},
    {"VAR", 0x01},    {"PUT", 0x5b},     {"DIV", 0x7b},     {"MUL", 0x5d},     {"PUTC", 0x7d},     {"CHKCNT", 0x3f},
    {"LENGTH", 0xef}, {"RP", 0xee},      {"DS", 0xed},      {"SETMENU", 0x50}, {"MOVS2V", 0x11},   {"MOVV2S", 0x12},
    {"VAL", 0x19},    {"STR", 0x1a},     {"CTRLDX", 0x0a},  {"LISTENX", 0x0b}, {"SENDX", 0x0c},    {"GETX", 0x0e},
    {"TESTX", 0x0d},  {"SSTRF", 0x17},   {"CMPSTR", 0x1b},  {"SSTRT", 0x18},   {"SETDEV", 0x14},   {"READS", 0x15},
    {"WRITES", 0x16}, {"DR", 0xf8}};

bool MakesNoLine(std::string_view name) { return name == "EQU" || name == "VAR" || name == "EQVIP"; }

// The code a command has in a .cmm file: RP and LENGTH are written as MOV,
// CNTCLA as CNTCLR, the conditional jumps as JB, DS and DR as DW.
int FileCode(const Command& c) {
    // clang-format off
    switch (c.code) {
    case 0xee: case 0xef: return 0x59;
    case 0xfd: return 0x5a;
    case 0x4c: case 0x4e: case 0xfa: case 0xfb: case 0xfc: return 0x6c;
    case 0xed: case 0xf8: return 0x72;
    default: return c.code;
    }
    // clang-format on
}
// The codes a 9-byte code can become in the 7-byte form, by the kinds of
// its first operands.
std::vector<int> NarrowedCodes(int c) {
    // clang-format off
    switch (c) {
    case 43: return {43, 37, 143, 137};  // LOAD: number, data line, M, G
    case 75: return {75, 36, 175, 136};  // REPLN
    case 38: return {38, 138};           // GETPK
    case 47: case 64: case 68: case 71: case 72: case 84: case 88: case 101: case 103: case 105: case 109:
    case 110: case 118: case 60: case 62: case 63:
        return {c, c + 100};  // a cell operand adds 100
    default: return {c};
    }
    // clang-format on
}

// The command words of a source or macro file: the first word after the
// labels (after MACRO and its identifier on a macro line), and the second
// word too, for data lines written without a colon.
std::set<std::string> CommandWords(const fs::path& file) {
    std::set<std::string> words;
    std::istringstream in(ReadFile(file));
    std::string line;
    while (std::getline(in, line)) {
        size_t m = line.find("MACRO");
        if (m != std::string::npos) line = line.substr(std::min(line.size(), m + 6));
        line = line.substr(0, line.find(';'));
        std::vector<std::string> w;
        std::string cur;
        for (char ch : line + " ") {
            if (ch == ' ' || ch == '\t' || ch == '\r' || ch == ',' || ch == '(' || ch == ')') {
                if (!cur.empty()) w.push_back(cur);
                cur.clear();
            } else {
                cur += static_cast<char>(toupper(static_cast<unsigned char>(ch)));
            }
        }
        size_t k = 0;
        while (k < w.size() && w[k].back() == ':') ++k;
        if (k < w.size()) words.insert(w[k]);
        if (k + 1 < w.size()) words.insert(w[k + 1]);
    }
    return words;
}

TEST_F(Example, SourcesUseEveryCommandThatMakesALine) {
    std::set<std::string> used;
    for (const auto& e : fs::recursive_directory_iterator(USMC_EXAMPLES_DIR "/project/d/USM")) {
        std::string ext = e.path().extension().string();
        if (ext == ".USM" || ext == ".usm") used.merge(CommandWords(e.path()));
    }
    for (const Command& c : COMMANDS) {
        if (MakesNoLine(c.name)) continue;
        EXPECT_TRUE(used.count(c.name)) << c.name << " is in no example source";
    }
    EXPECT_TRUE(used.count("EQU") && used.count("EQVIP") && used.count("#"));
}

// The codes of the commands cmmdump lists for every file of one form.
std::set<int> DumpedCodes(const char* ext) {
    std::set<int> codes;
    for (const auto& e : fs::recursive_directory_iterator(Example::Work() / "d" / "CMM")) {
        if (e.path().extension() != ext) continue;
        TempTree tmp;
        Result r = Exec(tmp.root(), tmp.root(), CMMDUMP_BIN, {e.path().string()}, {});
        EXPECT_EQ(r.code, 0) << e.path() << r.err;
        std::istringstream in(r.out);
        std::string line;
        bool commands = false;
        while (std::getline(in, line)) {
            if (line.rfind("   #  code", 0) == 0) commands = true;
            else if (line.empty() || line.back() == ':') commands = false;
            else if (commands) codes.insert(std::stoi(line.substr(6, 2), nullptr, 16));
        }
    }
    return codes;
}

TEST_F(Example, CommandFilesCarryEveryCode) {
    std::set<int> want9, want7;
    for (const Command& c : COMMANDS) {
        if (MakesNoLine(c.name)) continue;
        want9.insert(FileCode(c));
        for (int n : NarrowedCodes(FileCode(c))) want7.insert(n);
    }
    EXPECT_EQ(DumpedCodes(".cmm"), want9);
    EXPECT_EQ(DumpedCodes(".cmn"), want7);
}

}  // namespace
