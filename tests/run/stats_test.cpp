// Phase timers, the problem-file lists, the free-disk check, the final
// report and the timing summary.
#include "tests/driver/driver_fixture.h"

#include "common/cp866.h"
#include "compiler/run/runlog.h"
#include "compiler/run/stats.h"

namespace {

using RunStats = DriverTest;

// Copies a view into an owning string, so that the expected texts can be put together with +.
std::string S(std::string_view v) { return std::string(v); }

// Checks both sides of the limit. The passing call comes first because it must leave the flags and
// the screen untouched; one byte less then sets both stop and incomplete.
TEST_F(RunStats, DiskSpaceNeedsTenKilobytes) {
    dos->freeBytes = 10240;
    EXPECT_TRUE(DISK_SPACE_OK(*c));
    EXPECT_FALSE(c->st.stop);
    EXPECT_FALSE(c->st.incomplete);
    EXPECT_EQ(dos->shown(), "");

    dos->freeBytes = 10239;
    EXPECT_FALSE(DISK_SPACE_OK(*c));
    EXPECT_TRUE(c->st.stop);
    EXPECT_TRUE(c->st.incomplete);  // the run ends with status 1
    // Latin K and O, then code page 866 "НЕЦ ДИСКА".
    EXPECT_EQ(dos->shown(), "KO\x8D\x85\x96 \x84\x88\x91\x8A\x80\n");
}

// A repeated name neither adds an entry nor writes a second message. Once the list is full, a new
// name is dropped and the overflow message appears in place of the usual one, so entry 75 stays
// F75.
TEST_F(RunStats, WrongFileListKeepsEachNameOnceAndStopsAt75) {
    ADD_WRONG_FILE(*c, "LINE1USM\\A.USM");
    ADD_WRONG_FILE(*c, "LINE1USM\\A.USM");
    EXPECT_EQ(c->st.wrong.N, 1);
    EXPECT_EQ(dos->shown(), S("Некорректный файл "_cp) + "LINE1USM\\A.USM [   1 ] \n");

    // One name is already in the list, so F2 to F75 add 74 more and fill it to exactly 75.
    for (int i = 2; i <= 75; ++i) ADD_WRONG_FILE(*c, std::string("F").append(std::to_string(i)));
    EXPECT_EQ(c->st.wrong.N, 75);
    // Drops the messages of the names added so far, so that the check below sees only what the
    // 76th name writes.
    dos->screen.clear();
    ADD_WRONG_FILE(*c, "F76");
    EXPECT_EQ(c->st.wrong.N, 75);
    EXPECT_EQ(dos->shown(), S("СТЕК ИМЕН ОШИБОЧНЫХ ФАЙЛОВ ПЕРЕПОЛНЕН - ПЕРЕЧИСЛЕНИЕ БУДЕТ НЕТОЧНЫМ"_cp) + "\n");
    EXPECT_EQ(c->st.wrong.FL[75].view(), "F75");
}

// Names are kept cut to 40 characters, and each name once: a long name
// reported again is recognised in its cut form.
TEST_F(RunStats, WrongFileNamesAreCutTo40AndKeptOnce) {
    // Exactly at the limit, so nothing is cut and the name has to match itself at full width. The
    // 50-character name below covers the cut form; it uses another letter so that it counts as a
    // second entry.
    std::string name40(40, 'M');
    ADD_WRONG_FILE(*c, name40);
    ADD_WRONG_FILE(*c, name40);
    EXPECT_EQ(c->st.wrong.N, 1);

    std::string longName(50, 'N');
    ADD_WRONG_FILE(*c, longName);
    ADD_WRONG_FILE(*c, longName);
    ASSERT_EQ(c->st.wrong.N, 2);
    EXPECT_EQ(c->st.wrong.FL[2].view(), std::string(40, 'N'));
    // The message shows the name as given, with the count after it.
    EXPECT_EQ(dos->shown(), S("Некорректный файл "_cp) + name40 + " [   1 ] \n" + S("Некорректный файл "_cp) +
                                longName + " [   2 ] \n");
}

TEST_F(RunStats, LongNotFoundPathsAreKeptOnce) {
    // 43 characters: kept upper-cased as its first 40, once.
    std::string path = "c:\\" + std::string(36, 'p') + ".cmm";
    // The drive prefix gives 3 characters and the P's 36, so the dot is the 40th and last one
    // kept; "cmm" is lost.
    std::string kept = "C:\\" + std::string(36, 'P') + ".";
    // The answer is false both times: a name already in the list is still reported as missing, it
    // is just not recorded again.
    EXPECT_FALSE(CHECK_FOUND(*c, path));
    EXPECT_FALSE(CHECK_FOUND(*c, path));
    ASSERT_EQ(c->st.notFound.N, 1);
    EXPECT_EQ(c->st.notFound.FL[1].view(), kept);
    EXPECT_EQ(dos->shown(), "");
}

TEST_F(RunStats, CheckFoundNormalisesAndRecordsMissingFiles) {
    WriteFile(root / "TYPMEX" / "P1.usm", "x\r\n");
    // The file is found despite the doubled backslash and the different letter case.
    EXPECT_TRUE(CHECK_FOUND(*c, "C:\\TYPMEX\\\\p1.usm"));
    EXPECT_EQ(c->st.notFound.N, 0);

    // The leading blank goes, the letters are upper-cased and one backslash is removed, so three
    // become two. The next call starts with two and ends with one. The two spellings therefore
    // stay different names and take two entries.
    EXPECT_FALSE(CHECK_FOUND(*c, " C:\\TYPMEX\\\\\\p2.usm"));
    EXPECT_FALSE(CHECK_FOUND(*c, "C:\\TYPMEX\\\\P2.USM"));
    ASSERT_EQ(c->st.notFound.N, 2);
    EXPECT_EQ(c->st.notFound.FL[1].view(), "C:\\TYPMEX\\\\P2.USM");  // one of the first pair only
    EXPECT_EQ(c->st.notFound.FL[2].view(), "C:\\TYPMEX\\P2.USM");
    // Upper-casing alone turns this into the second entry, so the count stays at 2.
    EXPECT_FALSE(CHECK_FOUND(*c, "c:\\typmex\\p2.usm"));  // the same name again
    EXPECT_EQ(c->st.notFound.N, 2);
    EXPECT_EQ(dos->shown(), "");  // recording writes nothing
}

TEST_F(RunStats, NotFoundListStopsAt75WithItsMessage) {
    // Unlike the list of wrong files, this one fills up silently; the first text on the screen
    // comes with the 76th name.
    for (int i = 1; i <= 75; ++i) CHECK_FOUND(*c, "C:\\M" + std::to_string(i) + ".CMM");
    EXPECT_EQ(c->st.notFound.N, 75);
    EXPECT_EQ(dos->shown(), "");
    EXPECT_FALSE(CHECK_FOUND(*c, "C:\\M76.CMM"));
    EXPECT_EQ(c->st.notFound.N, 75);
    EXPECT_EQ(dos->shown(), S("СТЕК ИМЕН НЕНАЙДЕННЫХ ФАЙЛОВ ПЕРЕПОЛНЕН - ПЕРЕЧИСЛЕНИЕ БУДЕТ НЕТОЧНЫМ"_cp) + "\n");
}

// A timer adds its ticks to its phase when its block ends, so the tick value must be set before
// each closing brace. The inner phase gets 115 - 110 = 5 and the outer one 130 - 100 = 30, with
// the inner 5 still included.
TEST_F(RunStats, PhaseTimersNest) {
    dos->tickValue = 100;
    {
        PhaseTimer outer(*c, phPreProc);
        dos->tickValue = 110;
        {
            PhaseTimer inner(*c, phAnalyze);
            dos->tickValue = 115;
        }
        dos->tickValue = 130;
    }
    EXPECT_EQ(c->st.acc[phPreProc], 30);
    EXPECT_EQ(c->st.acc[phAnalyze], 5);
}

const std::string PROCESSED = S("Обработано         - "_cp);
const std::string WRONG = S("Ошибочных файлов   - "_cp);
const std::string MISSING = S("Кол-во ненайденных файлов - "_cp);
const std::string FILES = S(" файлов"_cp);
const std::string NOT_FOUND = S("Не найдены файлы:"_cp);

// With no missing files the report ends at their count, and the heading of the name list is left
// out. Log and screen carry the same text and differ only in the line end, CR LF against LF.
TEST_F(RunStats, FinalReportOfAnEmptyRun) {
    OpenLog();
    FINAL_REPORT(*c);
    std::string expected = PROCESSED + "0" + FILES + "\r\n" + WRONG + "0\r\n" + MISSING + "0\r\n";
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(dos->shown(), PROCESSED + "0" + FILES + "\n" + WRONG + "0\n" + MISSING + "0\n");
}

TEST_F(RunStats, FinalReportListsWrongFilesThreeToALine) {
    OpenLog();
    c->st.filesProcessed = 7;
    const char* names[] = {"A1USM\\A.USM", "B", "C", "D", "TWENTYTWO_CHARACTERS_X"};
    for (const char* n : names) ADD_WRONG_FILE(*c, n);
    // ADD_WRONG_FILE has written its own messages to the screen; they must go before the report is
    // compared.
    dos->screen.clear();
    FINAL_REPORT(*c);

    // Each name is right-aligned in 20 columns: 9 blanks before the 11 characters of the first, 19
    // before a single letter. The 22-character name is wider than its column, so it is printed
    // whole and directly follows the D.
    std::string log = PROCESSED + "7" + FILES + "\r\n" + WRONG + "5\r\n" + "         A1USM\\A.USM" +
                      std::string(19, ' ') + "B" + std::string(19, ' ') + "C\r\n" + std::string(19, ' ') + "D" +
                      "TWENTYTWO_CHARACTERS_X" + "\r\n" + MISSING + "0\r\n";
    EXPECT_EQ(Log(), log);
    // The screen lays the names out as the log does: none is covered.
    std::string screen = PROCESSED + "7" + FILES + "\n" + WRONG + "5\n" + "         A1USM\\A.USM" +
                         std::string(19, ' ') + "B" + std::string(19, ' ') + "C\n" + std::string(19, ' ') + "D" +
                         "TWENTYTWO_CHARACTERS_X" + "\n" + MISSING + "0\n";
    EXPECT_EQ(dos->shown(), screen);
}

TEST_F(RunStats, FinalReportEndsTheLineAgainAfterAFullLineOfThree) {
    OpenLog();
    for (const char* n : {"A", "B", "C"}) ADD_WRONG_FILE(*c, n);
    dos->screen.clear();
    FINAL_REPORT(*c);
    std::string pad(19, ' ');
    // The third name already ends its row, and the end of the list writes another line end, which
    // leaves an empty row. Five names, as in the test above, leave the last row open, so only one
    // line end follows there.
    EXPECT_EQ(Log(), PROCESSED + "0" + FILES + "\r\n" + WRONG + "3\r\n" + pad + "A" + pad + "B" + pad + "C\r\n\r\n" +
                         MISSING + "0\r\n");
    EXPECT_EQ(dos->shown(),
              PROCESSED + "0" + FILES + "\n" + WRONG + "3\n" + pad + "A" + pad + "B" + pad + "C\n\n" + MISSING + "0\n");
}

TEST_F(RunStats, FinalReportNotFoundNamesTwoThenThreeToALogLine) {
    OpenLog();
    for (int i = 1; i <= 5; ++i) CHECK_FOUND(*c, "C:\\N" + std::to_string(i));
    FINAL_REPORT(*c);
    std::string pad(15, ' ');
    auto name = [&](int i) { return pad + "C:\\N" + std::to_string(i); };  // 20 columns
    std::string log = PROCESSED + "0" + FILES + "\r\n" + WRONG + "0\r\n" + MISSING + "5\r\n" + NOT_FOUND + "\r\n" +
                      name(1) + name(2) + "\r\n" + name(3) + name(4) + name(5);  // last line open
    EXPECT_EQ(Log(), log);
    // On the screen the names follow one another; the 80 columns hold four.
    std::string screen = PROCESSED + "0" + FILES + "\n" + WRONG + "0\n" + MISSING + "5\n" + NOT_FOUND + "\n" + name(1) +
                         name(2) + name(3) + name(4) + "\n" + name(5);
    EXPECT_EQ(dos->shown(), screen);
}

TEST_F(RunStats, DateLine) {
    OpenLog();
    dos->clock = DateTime{2024, 3, 7, 9, 5, 59};
    // Day, month, hour and minute are printed without leading zeros, so five past nine is 9:5, and
    // the seconds are left out.
    EXPECT_EQ(DATE_LINE(*c).view(), "Date 7.3.2024    Time 9:5");
    dos->clock = DateTime{1999, 12, 31, 23, 59, 0};
    EXPECT_EQ(DATE_LINE(*c).view(), "Date 31.12.1999    Time 23:59");
}

// Builds one expected row of the timing summary, with the percentage right-aligned in 4 columns:
// 50 gets two blanks, 100 gets one. The number must not be longer than 4 characters, because the
// blank count is an unsigned difference.
std::string PhaseLine(std::string_view name, int dots, int percent) {
    std::string p = std::to_string(percent);
    return std::string(name) + std::string(dots, '.') + std::string(4 - p.size(), ' ') + p + "\r\n";
}

TEST_F(RunStats, TimingSummaryWithoutTicks) {
    OpenLog();
    dos->clock = DateTime{2023, 11, 14, 22, 13, 20};
    TIMING_SUMMARY(*c);
    std::string expected =
        "\r\nDate 14.11.2023    Time 22:13\r\n"
        "Compile Time 0 min   0 sec        Tics per Command  0.00\r\n";
    // With a total of zero ticks even the All Time row shows no dots and 0 percent, where a run
    // with ticks gives it 50 dots and 100.
    for (const char* n : {"All Time  ", "PreProc   ", "User      ", "Mnt       ", "Cnv       ", "Scaner    ",
                          "FindBase  ", "Analyze   ", "Include   ", "FreeLabel "})
        expected += PhaseLine(n, 0, 0);
    EXPECT_EQ(ReadFile(root / "trmp.itg"), expected);
    // TIMING_SUMMARY closes the log itself.
    EXPECT_FALSE(c->log.isOpen());
}

TEST_F(RunStats, TimingSummaryShares) {
    OpenLog();
    c->st.runStart = 1000;
    c->st.acc[phAllTime] = 4;     // added before: T = 4 + 1370 = 1374
    c->st.acc[phPreProc] = 687;   // half: 25 dots, 50
    c->st.acc[phUser] = 28;       // 28*50/1374 = 1: one dot, 2
    // 27*50 = 1350 is less than 1374, so there is no dot. The percentage is twice the number of
    // dots, not a division of its own: 2700/1374 would give 1, but the row shows 0.
    c->st.acc[phMnt] = 27;        // 0
    c->st.commandsGenerated = 2;  // 1374/3 = 458, 13740/3 = 4580, 137400/3 = 45800
    c->st.acc[11] = 999;          // never printed
    dos->tickValue = 2370;
    TIMING_SUMMARY(*c);
    // t = 1374 div 182 = 7 tens of seconds: 1 min 10 sec.
    std::string expected =
        "\r\nDate 1.1.1980    Time 0:0\r\n"
        "Compile Time 1 min   10 sec        Tics per Command  458.00\r\n" +
        PhaseLine("All Time  ", 50, 100) + PhaseLine("PreProc   ", 25, 50) + PhaseLine("User      ", 1, 2) +
        PhaseLine("Mnt       ", 0, 0);
    for (const char* n : {"Cnv       ", "Scaner    ", "FindBase  ", "Analyze   ", "Include   ", "FreeLabel "})
        expected += PhaseLine(n, 0, 0);
    EXPECT_EQ(ReadFile(root / "trmp.itg"), expected);
    // The elapsed ticks are added to the stored phase total itself, not just to a value used for
    // printing.
    EXPECT_EQ(c->st.acc[phAllTime], 1374);
}

TEST_F(RunStats, TicsPerCommandIsCutToTwoDecimals) {
    OpenLog();
    dos->tickValue = 200;  // T = 200, n = 2: 66.66 (not rounded to 66.67)
    c->st.commandsGenerated = 2;
    TIMING_SUMMARY(*c);
    // Searches for this one line only; the rest of the summary is compared in full by the other
    // tests.
    EXPECT_NE(ReadFile(root / "trmp.itg").find("Compile Time 0 min   10 sec        Tics per Command  66.66\r\n"),
              std::string::npos);
}

// With nothing compiled (n = 0) "Tics per Command" is the
// whole run's ticks: T div (0 + 1). T = 364 is 2 tens of seconds.
TEST_F(RunStats, TicsPerCommandOfARunWithoutCommandsIsTheWholeRun) {
    OpenLog();
    // A start other than zero shows that it is subtracted: 400 - 36 = 364.
    c->st.runStart = 36;
    dos->tickValue = 400;
    TIMING_SUMMARY(*c);
    std::string expected =
        "\r\nDate 1.1.1980    Time 0:0\r\n"
        "Compile Time 0 min   20 sec        Tics per Command  364.00\r\n" +
        PhaseLine("All Time  ", 50, 100);
    for (const char* n : {"PreProc   ", "User      ", "Mnt       ", "Cnv       ", "Scaner    ", "FindBase  ",
                          "Analyze   ", "Include   ", "FreeLabel "})
        expected += PhaseLine(n, 0, 0);
    EXPECT_EQ(ReadFile(root / "trmp.itg"), expected);
}

// OpenLog is deliberately not called. Both the single writes and the two reports must get through
// without a log, and none of them may create the file.
TEST_F(RunStats, LogWritesAreNoOpsWithoutALog) {
    log_writeln(*c, "x");
    log_write(*c, "y");
    FINAL_REPORT(*c);
    TIMING_SUMMARY(*c);
    EXPECT_FALSE(fs::exists(root / "trmp.itg"));
}

}  // namespace
