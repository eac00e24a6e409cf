// cmmdump on hand-made command files: the readable form of whole files of
// both forms, and the refusals of truncated, misnamed and foreign files.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/common/param_names.h"
#include "tests/tools/sandbox.h"

namespace {

// Hex bytes written "00 01 63" into a byte string.
std::string Hex(std::string_view hex) {
    // hi holds the first digit of a pair, or -1 between pairs. Characters other than 0-9 and A-F
    // are skipped, lower-case letters included, so blanks may group the bytes freely; an odd last
    // digit is dropped. "63" gives 6 * 16 + 3 = 99.
    std::string b;
    int hi = -1;
    for (char ch : hex) {
        int v = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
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

// The header is four count bytes, in the order NSVAR, NCOM, NWSTR, NSTRF, and this form holds it
// twice. With one command of 9 bytes that makes 8 + 9 = 17 bytes.
const std::string HALT_CMM = Hex("00 01 00 00  00 01 00 00  63 00 00 00 00 00 00 00 00");
// Here the header stands once and the command has 7 bytes: 4 + 7 = 11.
const std::string HALT_CMN = Hex("00 01 00 00  63 00 00 00 00 00 00");

const std::string CMM_TITLES = "   #  code  command            OP1     OP2     OP3   OP4\n";
const std::string CMN_TITLES = "   #  code  command            OP1     OP2     OP3\n";

struct Dump : ::testing::Test {
    Sandbox box;
    RunResult Run(const std::vector<std::string>& args) { return box.run(CMMDUMP_EXE, args); }
};

// The dumps follow the order of the arguments, with a blank line between them and none after the
// last.
TEST_F(Dump, HaltProgramOfBothForms) {
    box.put("HALT.cmm", HALT_CMM);
    box.put("HALT.CMN", HALT_CMN);
    RunResult r = Run({"HALT.cmm", "HALT.CMN"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "HALT.cmm: 9-byte command file (.cmm), 17 bytes\n"
              "NSVAR 0  NCOM 1  NWSTR 0  NSTRF 0\n" +
                  CMM_TITLES +
                  "   1  63    HALT                 0       0       0  0000\n"
                  "\n"
                  "HALT.CMN: 7-byte command file (.cmn), 11 bytes\n"
                  "NSVAR 0  NCOM 1  NWSTR 0  NSTRF 0\n" +
                  CMN_TITLES + "   1  63    HALT                 0       0       0\n");
}

// Shared codes show both commands, codes only narrowing makes the commands
// that narrow to them, unknown codes "?"; the sections follow the commands.
TEST_F(Dump, MnemonicsOperandsAndSections) {
    // A write string takes 61 bytes: the length 0x38 = 56, then 56 characters (7 of text, 49
    // blanks), then 4 more bytes. The dump shows the text without its trailing blanks.
    std::string w = Hex("38") + "Hi \x8F\xE3\xAC\xAF" + std::string(49, ' ') + Hex("38 20 20 20");
    // Operands are signed 16-bit numbers, low byte first: FF FF is -1 and 00 80 is -32768. The
    // sizes add up to 4 + 6 * 7 + 61 + 9 + 9 = 125 bytes. NSVAR is the first count in the header,
    // yet the names it counts come last in the file, after the file names.
    box.put("P.cmn", Hex("01 06 01 01"
                         "8F 01 00 02 00 01 00"  // LOAD of a cell: 143
                         "A8 05 00 00 00 02 00"  // SCREEN of a cell: 168 is DEFON/DEFOFF + 100
                         "72 07 00 00 00 00 00"  // DW/NOP
                         "A0 01 00 FF FF 03 00"  // CHKPSK of two cells: 160
                         "02 00 80 00 00 00 00"  // no command has code 2
                         "63 00 00 00 00 00 00") +
                         w + Hex("08") + "PUMP    " + Hex("08") + "ABC     ");
    RunResult r = Run({"P.cmn"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "P.cmn: 7-byte command file (.cmn), 125 bytes\n"
              "NSVAR 1  NCOM 6  NWSTR 1  NSTRF 1\n" +
                  CMN_TITLES +
                  "   1  8F    LOAD                 1       2       1\n"
                  "   2  A8    DEFON/DEFOFF         5       0       2\n"
                  "   3  72    DW/NOP               7       0       0\n"
                  "   4  A0    CHKPSK               1      -1       3\n"
                  "   5  02    ?               -32768       0       0\n"
                  "   6  63    HALT                 0       0       0\n"
                  "write strings:\n"
                  "   1  \"Hi \x8F\xE3\xAC\xAF\"\n"
                  "file names:\n"
                  "   1  \"PUMP\"\n"
                  "names:\n"
                  "   1  \"ABC\"\n");
}

TEST_F(Dump, TextsReachTheTerminalAsUtf8) {
    box.put("P.cmm", Hex("00 01 01 00  00 01 01 00  77 01 00 00 00 01 00 00 00") + Hex("38") + "\x8F\xE3\xAC\xAF" +
                         std::string(52, ' ') + Hex("38 20 20 20"));
    // Run() asks for the raw console, so this test calls the sandbox itself with rawConsole false.
    // The four code page 866 bytes must then arrive as the UTF-8 text written in this source.
    RunResult r = box.run(CMMDUMP_EXE, {"P.cmm"}, "", false);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("   1  \"Пумп\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("   1  77    WRITE                1       0       1  0000\n"), std::string::npos) << r.out;
}

// A file without the extension of either form is read as the form its size
// fits.
TEST_F(Dump, TheFormOfAnUnnamedFileFollowsItsSize) {
    // The header 00 01 00 00 calls for 17 bytes in the 9-byte form and 11 in the 7-byte form, so
    // each of the two files fits one form only.
    box.put("halt.bin", HALT_CMM);
    box.put("halt7.bin", HALT_CMN);
    RunResult r = Run({"halt.bin", "halt7.bin"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("halt.bin: 9-byte command file (.cmm), 17 bytes\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("halt7.bin: 7-byte command file (.cmn), 11 bytes\n"), std::string::npos) << r.out;
}

struct Bad {
    const char* what;
    const char* name;
    std::string bytes;
    // Without the program and file name in front, which the test adds.
    const char* message;
};

void PrintTo(const Bad& k, std::ostream* os) { *os << k.what; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test beside the one from Dump.
class Refused : public Dump, public ::testing::WithParamInterface<Bad> {};

TEST_P(Refused, SaysSoAndExitsWithOne) {
    const Bad& b = GetParam();
    box.put(b.name, b.bytes);
    box.put("HALT.cmm", HALT_CMM);
    // The refused file comes first, so the status 1 has to outlast the good file dumped after it.
    RunResult r = Run({b.name, "HALT.cmm"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, std::string("cmmdump: ") + b.name + ": " + b.message + "\n");
    // The other files are dumped all the same.
    EXPECT_NE(r.out.find("HALT.cmm: 9-byte command file (.cmm), 17 bytes\n"), std::string::npos) << r.out;
}

// Must stay below HALT_CMM and HALT_CMN, as constants of one source file are initialised from top
// to bottom. TruncatedSection announces one write string, 4 + 7 + 61 = 72 bytes, and holds 11 + 2
// = 13. In TextFile the letters "Just" are taken for the counts. Huge has a doubled header with
// every count 1, so its size is what gets it refused.
const Bad BAD[] = {
    {"TruncatedCommands", "A.cmm", HALT_CMM.substr(0, 12), "truncated: 12 bytes, the header calls for 17"},
    {"TruncatedSection", "A.cmn", Hex("00 01 01 00  63 00 00 00 00 00 00") + Hex("38 20"),
     "truncated: 13 bytes, the header calls for 72"},
    {"ShorterThanTheHeader", "A.cmn", Hex("00 01"), "truncated: shorter than the header"},
    {"Empty", "A.cmm", "", "truncated: shorter than the header"},
    {"SevenByteFileNamedCmm", "A.cmm", HALT_CMN, "a 7-byte command file (.cmn), not a 9-byte command file (.cmm)"},
    {"NineByteFileNamedCmn", "A.CMN", HALT_CMM, "a 9-byte command file (.cmm), not a 7-byte command file (.cmn)"},
    {"HeaderNotDoubled", "A.cmm", Hex("00 01 00 00  00 02 00 00  63 00 00 00 00 00 00 00 00"),
     "not a command file: the header is not doubled"},
    {"LongerThanItsHeader", "A.cmn", HALT_CMN + "x", "not a command file: 12 bytes, the header calls for 11"},
    {"NoCommands", "A.cmn", Hex("00 00 00 00"), "not a command file: header counts out of range"},
    {"TooManyWriteStrings", "A.cmn", Hex("00 01 1C 00"), "not a command file: header counts out of range"},
    {"TooManyFileNames", "A.cmn", Hex("00 01 00 1F"), "not a command file: header counts out of range"},
    {"TooManyNames", "A.cmn", Hex("11 01 00 00"), "not a command file: header counts out of range"},
    {"TextFile", "NOTES.TXT", "Just some text\r\n", "not a command file: header counts out of range"},
    {"Huge", "BIG.cmm", std::string(5000, '\x01'), "not a command file: larger than any command file"},
};

INSTANTIATE_TEST_SUITE_P(Files, Refused, ::testing::ValuesIn(BAD), ByWhat());

// A file that cannot be read has statuses of its own, apart from 1 for refused contents and 64 for
// a wrong command line.
TEST_F(Dump, AFileThatCannotBeOpened) {
    RunResult r = Run({"NONE.cmm"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "cmmdump: NONE.cmm: cannot open: No such file or directory\n");
    fs::create_directory(box.dir() / "D.cmm");
    r = Run({"D.cmm"});
    EXPECT_EQ(r.code, 5);
}

TEST_F(Dump, HelpVersionAndUsage) {
    RunResult r = Run({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("Usage: cmmdump FILE...\n", 0), 0u) << r.out;
    r = Run({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string("cmmdump ") + USMC_VERSION + "\n");
    r = Run({});
    EXPECT_EQ(r.code, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cmmdump: no command file given (cmmdump --help lists the options)\n");
    // A.cmm does not exist here; the message names the option alone, so the file must not be
    // reported as well.
    r = Run({"-x", "A.cmm"});
    EXPECT_EQ(r.code, 64);
    EXPECT_EQ(r.err, "cmmdump: unknown option '-x' (cmmdump --help lists the options)\n");
    box.put("-odd.cmn", HALT_CMN);
    // After "--" a name may begin with a dash; before it, such a word is taken for an option, as
    // -x is above.
    r = Run({"--", "-odd.cmn"});
    EXPECT_EQ(r.code, 0) << r.err;
}

// Every damaged form of a real file: a clean refusal or a dump, never a
// crash (the status is then 0 or 1, not a signal).
TEST_F(Dump, DamagedFilesNeverCrashIt) {
    // The whole file has 8 + 3 * 9 + 61 + 9 + 9 = 114 bytes.
    std::string good = Hex("01 03 01 01  01 03 01 01"
                           "2B 01 00 02 00 01 00 02 00"
                           "77 01 00 00 00 01 00 22 00"
                           "63 00 00 00 00 00 00 00 00") +
                       Hex("38") + std::string(56, 'x') + Hex("38 20 20 20") + Hex("08") + "PUMP    " + Hex("08") +
                       "ABC     ";
    // The cuts run 0, 7, ... 112, each short of the full 114 bytes, and fall at varying places
    // inside the header, the commands and the sections.
    for (size_t cut = 0; cut <= good.size(); cut += 7) {
        box.put("C.cmm", good.substr(0, cut));
        RunResult r = Run({"C.cmm"});
        // Sandbox leaves the code at -1 when a signal ended the program, so a crash fails here.
        EXPECT_TRUE(r.code == 0 || r.code == 1) << cut;
    }
    // One header byte is changed at a time. None of the three values occurs in the good header, so
    // its two copies differ in every case.
    for (size_t at = 0; at < 8; ++at) {
        for (int v : {0x00, 0x1F, 0xFF}) {
            std::string d = good;
            d[at] = static_cast<char>(v);
            box.put("C.cmm", d);
            RunResult r = Run({"C.cmm"});
            EXPECT_TRUE(r.code == 0 || r.code == 1) << at << " " << v;
        }
    }
    std::string bad = good;
    bad[8 + 9 * 2 + 9 + 9] = static_cast<char>(200);  // a write string's length byte
    box.put("C.cmm", bad);
    EXPECT_EQ(Run({"C.cmm"}).code, 0);
    // Random bytes behind headers that fit: the same seed every run.
    uint32_t seed = 12345;
    // A linear congruential generator; the unsigned product wraps modulo 2^32 by definition. The
    // byte is taken from bits 16-23, as the low bits of such a generator repeat after short
    // periods.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<uint8_t>(seed >> 16); };
    for (int round = 0; round < 24; ++round) {
        bool seven = round % 2 == 1;
        size_t head = seven ? 4 : 8, width = seven ? 7 : 9, commands = 1 + next() % 8;
        std::string r;
        for (size_t i = 0; i < head + width * commands; ++i) r += static_cast<char>(next());
        // Announces the commands and no sections, so the header agrees with the size: 3 commands
        // of 9 bytes make 8 + 27 = 35. The braced list keeps the zero bytes, where a literal would
        // end at the first one.
        r.replace(0, 4, std::string{0, static_cast<char>(commands), 0, 0});
        // Has to follow the line above, or the second copy would hold random bytes and the file be
        // refused as not doubled.
        if (!seven) r.replace(4, 4, r.substr(0, 4));
        const char* name = seven ? "R.cmn" : "R.cmm";
        box.put(name, r);
        RunResult res = Run({name});
        // Only 0 will do here: random codes and operands are no reason to refuse a file whose
        // header, size and extension agree.
        EXPECT_EQ(res.code, 0) << round << " " << res.err;
    }
}

}  // namespace
