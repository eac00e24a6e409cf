// usmc --diagnostics on small trees: the lines on standard error, and a run
// whose screen, files and listings are byte for byte those of the same run
// without the option. Each run works in a directory of its own under a
// temporary root, with the clock, ticks and free space fixed.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/cp866.h"
#include "platform/dos.h"
#include "tests/common/param_names.h"
#include "tests/common/program_run.h"

namespace {

using V = std::vector<std::string>;

// A code page 866 text as a UTF-8 console shows it.
std::string U(std::string_view cp866) { return to_host(cp866); }

V Lines(const std::string& s) {
    V v;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l)) v.push_back(l);
    return v;
}

// Every file under dir with its bytes.
std::map<std::string, std::string> Tree(const fs::path& dir) {
    std::map<std::string, std::string> t;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) t[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
    return t;
}

class DiagE2E : public ::testing::Test {
protected:
    TempTree tree;
    fs::path root = tree.root();
    std::vector<std::string> env;

    void SetUp() override { env = FixedEnv(false); }

    // A tree in root/name: config.trm that answers the EQVIP question, and
    // the files given (path under the tree, lines).
    fs::path MakeTree(const std::string& name, const std::map<std::string, V>& files) {
        fs::path dir = root / name;
        WriteFile(dir / "config.trm", Crlf({"EQVIP"}));
        for (const auto& [path, lines] : files) WriteFile(dir / path, Crlf(lines));
        return dir;
    }

    Result Usmc(const fs::path& dir, std::vector<std::string> args) {
        return RunProgram(dir, root / "io", USMC_BIN, args, env);
    }

    // Runs the tree twice, in two copies, with and without --diagnostics:
    // the exit status, the screen and every file must be the same. Returns
    // the standard error of the run with the option.
    std::string SameRunBothWays(const std::string& name, const std::map<std::string, V>& files,
                                std::vector<std::string> args) {
        fs::path plain = MakeTree(name + "_plain", files);
        fs::path diag = MakeTree(name + "_diag", files);
        Result a = Usmc(plain, args);
        args.insert(args.begin(), "--diagnostics");
        Result b = Usmc(diag, args);
        EXPECT_EQ(a.code, b.code);
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(a.err, "");
        EXPECT_EQ(Tree(plain), Tree(diag));
        return b.err;
    }
};

// Preprocessing failures: one line for the line that caused them, on the
// source line (and a note for a macro line).
struct PrepCase {
    const char* what;
    std::map<std::string, V> files;
    V expected;
};

const V kMotor = {"Motor macros", "MACROA  NOP", "MACROA  INCLUDE2 NOSUCH,B", "MACROB  NOP"};

std::vector<PrepCase> PrepCases() {
    V lines351(351, "  HALT");
    // 348 lines and a call: the INCLUDE comment and the first macro line fill
    // the buffer, the second macro line of the call does not fit.
    V nearFull(348, "  HALT");
    nearFull.push_back("INCLUDE MOT,AB");
    return {
        {"MissingMacroFile",
         {{"line1usm/a.usm", {"  HALT", "  INCLUDE NOSUCH,A"}}},
         {"line1usm/a.usm:2: error: " + U("Отсутствует МАКРО-файл NOSUCH"_cp)}},
        {"MissingIdentifiers",
         {{"line1usm/a.usm", {"; head", "", "INCLUDE MOT"}}},
         {"line1usm/a.usm:3: error: " + U("Отсутствует ИДЕНТИФИКАТОР МАКРО-файла MOT"_cp)}},
        {"NoMacroOfTheName",
         {{"line1usm/a.usm", {"INCLUDE MOT,Z"}}, {"TYPMEX/mot.usm", kMotor}},
         {"line1usm/a.usm:1: error: " + U("MOT : НЕТ МАКРО \"Z\""_cp)}},
        {"MissingFileOfAMacroCalledFromAMacro",
         {{"line1usm/a.usm", {"  HALT", "INCLUDE MOT,A"}}, {"TYPMEX/mot.usm", kMotor}},
         {"line1usm/a.usm:2: error: " + U("Отсутствует МАКРО-файл NOSUCH"_cp),
          "TYPMEX/mot.usm:3: note: in macro A called here"}},
        {"TooManyLinesToRead",
         {{"line1usm/a.usm", lines351}},
         {"line1usm/a.usm:351: error: " + U("Превышено число строк (350) при чтении файла"_cp)}},
        {"TooManyLinesGenerated",
         {{"line1usm/a.usm", nearFull}, {"TYPMEX/mot.usm", {"MACROA  NOP", "MACROB  NOP"}}},
         {"line1usm/a.usm:349: error: " + U("Превышено число СТРОК при  ГЕНЕРАЦИИ файла"_cp),
          "TYPMEX/mot.usm:2: note: in macro B called here"}},
    };
}

class PrepFailure : public DiagE2E, public ::testing::WithParamInterface<PrepCase> {};

TEST_P(PrepFailure, OneLineForTheLineThatCausedIt) {
    const PrepCase& k = GetParam();
    std::string err = SameRunBothWays("t", k.files, {"line1"});
    EXPECT_EQ(Lines(err), k.expected);
}

INSTANTIATE_TEST_SUITE_P(Diag, PrepFailure, ::testing::ValuesIn(PrepCases()), ByWhat());

// Statement errors of the error listing and of the monitor-program
// listing, on the lines where the statements were written.
struct StmtCase {
    const char* what;
    std::map<std::string, V> files;
    V expected;
};

const std::string kBadCommand = U("Неверная команда"_cp);
const std::string kBeyondBounds = U("Знач.параметра oп1.за пределами границ"_cp);

std::vector<StmtCase> StmtCases() {
    const V macros = {"Macros", "MACROA  NOP", "MACROA  NOP", "MACROA  NOP", "MACROB  BAD 1", "MACROC  SCREEN 5000"};
    return {
        {"PlainError", {{"line1usm/a.usm", {"  HALT", "  FOO 1"}}}, {"line1usm/a.usm:2: error 4: " + kBadCommand}},
        {"ErrorAfterAnIncludeThatAddedLines",
         {{"line1usm/a.usm", {"INCLUDE MOT,A", "  FOO 1"}}, {"TYPMEX/mot.usm", macros}},
         {"line1usm/a.usm:2: error 4: " + kBadCommand}},
        {"ErrorInAMacroExpandedTwice",
         {{"line1usm/a.usm", {"INCLUDE MOT,B", "  HALT", "  INCLUDE MOT,AB"}}, {"TYPMEX/mot.usm", macros}},
         {"line1usm/a.usm:1: error 4: " + kBadCommand, "TYPMEX/mot.usm:5: note: in macro B called here",
          "line1usm/a.usm:3: error 4: " + kBadCommand, "TYPMEX/mot.usm:5: note: in macro B called here"}},
        {"JoinedLabels",
         {{"line1usm/a.usm", {"LOOP1:", "", "  FOO 1", "START: INCLUDE MOT,B"}}, {"TYPMEX/mot.usm", macros}},
         {"line1usm/a.usm:3: error 4: " + kBadCommand, "line1usm/a.usm:4: error 4: " + kBadCommand,
          "TYPMEX/mot.usm:5: note: in macro B called here"}},
        {"ConversionErrorsOfTheMonitorListing",
         {{"line1usm/a.usm", {"  SCREEN 2000", "INCLUDE MOT,C", "  HALT"}}, {"TYPMEX/mot.usm", macros}},
         {"line1usm/a.usm:1: error 36: " + kBeyondBounds, "line1usm/a.usm:2: error 36: " + kBeyondBounds,
          "TYPMEX/mot.usm:6: note: in macro C called here"}},
        {"InstanceErrorsNameThePrototype",
         {{"line1usm/a.usm", {"  EQVIP PUMP,PUMP1,1,\"Pump\"", "  HALT"}}, {"TYPMEX/pump.usm", {"; pump", "  FOO 2"}}},
         {"TYPMEX/pump.usm:2: error 4 (instance PUMP1): " + kBadCommand}},
        {"InstancePreprocessingFailure",
         {{"line1usm/a.usm", {"  EQVIP PUMP,PUMP1,1,\"Pump\"", "  HALT"}}, {"TYPMEX/pump.usm", {"INCLUDE NOSUCH,A"}}},
         {"TYPMEX/pump.usm:1: error (instance PUMP1): " + U("Отсутствует МАКРО-файл NOSUCH"_cp)}},
    };
}

class StmtErrors : public DiagE2E, public ::testing::WithParamInterface<StmtCase> {};

TEST_P(StmtErrors, OnTheLineOfTheFileWhereTheStatementWasWritten) {
    const StmtCase& k = GetParam();
    std::string err = SameRunBothWays("t", k.files, {"line1"});
    EXPECT_EQ(Lines(err), k.expected);
}

INSTANTIATE_TEST_SUITE_P(Diag, StmtErrors, ::testing::ValuesIn(StmtCases()), ByWhat());

// Warnings: what compiles but was most likely not meant. The run is the same
// bytes with and without --diagnostics; the warnings stand at the line
// written, a macro line's at its INCLUDE line with the note. CONV_ON is in
// the base (key CONV__ON___), CONV_OFFF is not.
std::vector<StmtCase> WarnCases() {
    const V config = {"EQVIP", "BASE=base.trm"};
    const V base = {"CONV__ON___ 10012"};
    const std::string open = "conditional section not closed by ENDIF before the end of the source";
    return {
        {"StrayEndifThenASectionLeftOpen",
         {{"config.trm", config},
          {"base.trm", base},
          {"line1usm/a.usm", {"        MAIN", "ENDIF", "IFNDEF {CONV_ON}", "        HALT"}}},
         {"line1usm/a.usm:2: warning: ENDIF outside a conditional section", "line1usm/a.usm:3: warning: " + open}},
        {"ElseifOutsideASection",
         {{"line1usm/a.usm", {"        NOP", "ELSEIF", "        HALT"}}},
         {"line1usm/a.usm:2: warning: ELSEIF outside a conditional section"}},
        {"ClosedSectionsGiveNothing",
         {{"config.trm", config},
          {"base.trm", base},
          {"line1usm/a.usm", {"IFDEF {CONV_ON}", "        NOP", "ELSEIF", "        HALT", "ENDIF", "        HALT"}}},
         {}},
        {"SectionOpenedInAMacroFile",
         {{"config.trm", config},
          {"base.trm", base},
          {"line1usm/a.usm", {"; a", "        INCLUDE MAC,A", "        HALT"}},
          {"TYPMEX/mac.usm", {"; m", "MACROAIFDEF {CONV_ON}", "MACROA  NOP"}}},
         {"line1usm/a.usm:2: warning: " + open, "TYPMEX/mac.usm:2: note: in macro A called here"}},
        {"NameLeftInBracesBesideItsError",
         {{"config.trm", config},
          {"base.trm", base},
          {"line1usm/a.usm", {"        MOV M[1],{CONV_ON}", "        MOV {CONV_OFFF},1", "        HALT"}}},
         {"line1usm/a.usm:2: error 43: " + U("Неопределенный тип первого  операнда        !"_cp),
          "line1usm/a.usm:2: warning: {CONV_OFFF}: no such name in the parameter base"}},
        {"NameLeftInBracesOfATextThatCompiles",
         {{"config.trm", config},
          {"base.trm", base},
          {"line1usm/a.usm", {"        WRITE 1,1,\"at {CONV_OFFF}\"", "        HALT"}}},
         {"line1usm/a.usm:1: warning: {CONV_OFFF}: no such name in the parameter base"}},
        {"BracesOfACommentOrADroppedRestGiveNothing",
         {{"config.trm", config},
          {"base.trm", base},
          {"line1usm/a.usm", {"        NOP ; {CONV_OFFF}", "? MOV {CONV_OFFF},1", "        HALT"}}},
         {}},
        {"SourceWrittenInUtf8",
         {{"line1usm/a.usm", {"; start", "        WRITE 1,1,\"Пуск\"", "        HALT"}}},
         {"line1usm/a.usm:2: warning: looks like UTF-8; sources are code page 866: iconv -f utf-8 -t cp866"}},
        {"SourceInCodePage866GivesNothing",
         {{"line1usm/a.usm", {"; start", "        WRITE 1,1,\"" + S("Пуск"_cp) + "\"", "        HALT"}}},
         {}},
    };
}

class Warnings : public DiagE2E, public ::testing::WithParamInterface<StmtCase> {};

TEST_P(Warnings, AtTheLineWrittenAndNothingElseChanges) {
    const StmtCase& k = GetParam();
    std::string err = SameRunBothWays("t", k.files, {"line1"});
    EXPECT_EQ(Lines(err), k.expected);
}

INSTANTIATE_TEST_SUITE_P(Diag, Warnings, ::testing::ValuesIn(WarnCases()), ByWhat());

// The stray ENDIF compiles as before: MAIN alone, and no word of it without
// the option.
TEST_F(DiagE2E, StrayEndifCompilesAsBefore) {
    fs::path dir = MakeTree("stray",
                            {{"config.trm", {"EQVIP", "BASE=base.trm", "CMND=CMM"}},
                             {"base.trm", {"CONV__ON___ 10012"}},
                             {"line1usm/a.usm", {"        MAIN", "ENDIF", "IFNDEF {CONV_ON}", "        HALT"}}});
    Result r = Usmc(dir, {"--diagnostics", "line1"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The header twice (NSVAR, NCOM, NWSTR, NSTRF: 0 1 0 0) and one command
    // of 9 bytes: MAIN, without the HALT of the dropped section.
    std::string cmm = ReadFile(dir / "line1" / "A.cmm");
    EXPECT_EQ(cmm.size(), 17u);
    EXPECT_EQ(cmm.substr(0, 8), std::string("\0\1\0\0\0\1\0\0", 8));
    EXPECT_EQ(Lines(r.err).size(), 2u) << r.err;
}

// The listing counts the lines of the preprocessed text: the error stands
// under its line 5 there, and on line 2 of the source on standard error.
TEST_F(DiagE2E, ListingLineAndSourceLineOfAStatementAfterAMacro) {
    fs::path dir = MakeTree("t", {{"line1usm/a.usm", {"INCLUDE MOT,A", "  FOO 1"}},
                                  {"TYPMEX/mot.usm", {"MACROA  NOP", "MACROA  NOP", "MACROA  NOP"}}});
    Result r = Usmc(dir, {"--diagnostics", "line1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "line1usm/a.usm:2: error 4: " + kBadCommand + "\n");
    EXPECT_EQ(ReadFile(dir / "line1usm" / "A.LST"),
              Crlf({S("стр   -----TEXT-------"_cp), "=======================", " 001  ;--->INCLUDE MOT,A",
                    " 002    NOP", " 003    NOP", " 004    NOP", " 005    FOO 1",
                    S("***********(4) 1: Неверная команда**********"_cp)}));
}

// Every kind of listing in one job (LIST asks for Enter, which standard
// input gives), with the source trace on: the same bytes both ways.
TEST_F(DiagE2E, EveryKindOfListingIsTheSameBytes) {
    std::string err = SameRunBothWays("t",
                                      {{"config.trm", {"EQVIP", "LIST", "S2"}},
                                       {"line1usm/a.usm", {"  HALT"}},
                                       {"line1usm/b.usm", {"  FOO 1"}},
                                       {"line1usm/c.usm", {"  SCREEN 2000", "  HALT"}},
                                       {"line1usm/d.usm", {"IFDEF {X}", "INCLUDE NOSUCH,A"}}},
                                      {"line1"});
    EXPECT_EQ(Lines(err),
              (V{"line1usm/b.usm:1: error 4: " + kBadCommand, "line1usm/c.usm:1: error 36: " + kBeyondBounds,
                 "line1usm/d.usm:1: warning: conditional section not closed by ENDIF before the end of "
                 "the source",
                 "line1usm/d.usm:2: error: " + U("Отсутствует МАКРО-файл NOSUCH"_cp)}));
    for (const char* lst : {"A.LST", "B.LST", "C.LST", "D.LST"})
        EXPECT_TRUE(fs::exists(root / "t_diag" / "line1usm" / lst)) << lst;
}

TEST_F(DiagE2E, RawConsoleSendsTheCodePage866Bytes) {
    env.push_back("USMC_CONSOLE=cp866");
    std::string err = SameRunBothWays("t", {{"line1usm/a.usm", {"INCLUDE NOSUCH,A"}}}, {"line1"});
    EXPECT_EQ(err, "line1usm/a.usm:1: error: " + std::string("Отсутствует МАКРО-файл NOSUCH"_cp) + "\n");
}

TEST_F(DiagE2E, GoodFilesGiveNothing) {
    std::string err = SameRunBothWays("t", {{"line1usm/a.usm", {"  HALT"}}, {"line1usm/b.usm", {"  HALT"}}}, {"line1"});
    EXPECT_EQ(err, "");
}

TEST_F(DiagE2E, SourceOutsideTheWorkingDirectoryKeepsItsAbsolutePath) {
    fs::path src = MakeTree("src", {{"line1usm/a.usm", {"INCLUDE NOSUCH,A"}}});
    fs::path run = MakeTree("run", {});
    env.push_back("USMC_DRIVE_S=" + src.string());
    WriteFile(run / "config.trm", Crlf({"EQVIP", "PATHUSM=S:\\", "PATHCMM=out"}));
    Result r = Usmc(run, {"--diagnostics", "line1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              (src / "line1usm" / "a.usm").string() + ":1: error: " + U("Отсутствует МАКРО-файл NOSUCH"_cp) + "\n");
}

TEST_F(DiagE2E, PreprocessOnlyReportsItsFailureAfterTheScreen) {
    fs::path dir = MakeTree("t", {{"line1usm/a.usm", {"  HALT", "INCLUDE NOSUCH,A"}}});
    Result r = Usmc(dir, {"-E", "line1usm/a.usm", "--diagnostics"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "  HALT\n;--->INCLUDE NOSUCH,A\n" + U(";***** Отсутствует МАКРО-файл NOSUCH*****"_cp) + "\n");
    std::string last = "line1usm/a.usm:2: error: " + U("Отсутствует МАКРО-файл NOSUCH"_cp) + "\n";
    ASSERT_GE(r.err.size(), last.size());
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last) << r.err;
    EXPECT_EQ(r.err.find("line1usm"), r.err.size() - last.size()) << r.err;
}

TEST_F(DiagE2E, TheOptionFollowsTheOptionRules) {
    fs::path dir = MakeTree("t", {});
    Result r = Usmc(dir, {"--diagnostics", "--bogus"});
    EXPECT_EQ(r.code, 64);
    EXPECT_FALSE(fs::exists(dir / "trmp.itg"));
    r = Usmc(dir, {"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("--diagnostics"), std::string::npos);
    r = Usmc(dir, {"--", "--diagnostics"});  // after "--" a directory name, cut to 8
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("--diagno "), std::string::npos) << r.out;
}

}  // namespace
