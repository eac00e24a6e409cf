// The stop poll, the directories of a job item and its search pattern.
#include "tests/driver/driver_fixture.h"

#include "common/cp866.h"
#include "compiler/driver/compile.h"
#include "compiler/driver/run.h"

namespace {

using JobLoop = DriverTest;

// Checks three helpers of the job loop: a keyboard poll, the building of a file pattern, and the
// preparation of an item's source and output directories. They work through the shared context.
// Esc leaves st.stop set for later polls; a prepared item leaves job.sourceDir, which SOURCE_MASK
// puts in front of its pattern and so needs beforehand, and loop.lastOutputDir, which lets the
// next item with the same directory skip the checks.
std::string S(std::string_view v) { return std::string(v); }
std::string Key(char k) { return std::string(1, k); }

TEST_F(JobLoop, StopRequestedReadsOneKey) {
    EXPECT_FALSE(STOP_REQUESTED(*c));  // no key waiting

    // Two keys wait and a poll takes one, so Esc behind another key is noticed only at the next
    // poll.
    dos->keys = "x\033";
    EXPECT_FALSE(STOP_REQUESTED(*c));  // x is read and dropped
    EXPECT_EQ(dos->keysRead, 1u);
    EXPECT_FALSE(c->st.stop);
    EXPECT_TRUE(STOP_REQUESTED(*c));  // Esc
    EXPECT_EQ(dos->keysRead, 2u);
}

TEST_F(JobLoop, EscSetsTheStopFlagSoTheNextPollStopsToo) {
    dos->keys = Key(27);
    EXPECT_TRUE(STOP_REQUESTED(*c));
    EXPECT_TRUE(c->st.stop);
    EXPECT_TRUE(STOP_REQUESTED(*c));  // no key left, the flag holds
}

TEST_F(JobLoop, StopFlagAloneStops) {
    c->st.stop = true;
    EXPECT_TRUE(STOP_REQUESTED(*c));
    // A raised flag does not keep the poll from reading: the waiting key is taken, and it does not
    // lower the flag.
    dos->keys = Key('a');
    EXPECT_TRUE(STOP_REQUESTED(*c));
    EXPECT_EQ(dos->keysRead, 1u);
}

TEST_F(JobLoop, SourceMask) {
    c->job.sourceDir = "C:\\LINE1usm";
    EXPECT_EQ(SOURCE_MASK(*c, "*").view(), "C:\\LINE1usm\\*.USM");
    EXPECT_EQ(SOURCE_MASK(*c, "A*").view(), "C:\\LINE1usm\\A*.USM");
    // The mask is cut at its first dot before .USM is added, so A.B.C becomes A.USM. An empty mask
    // leaves just the extension.
    EXPECT_EQ(SOURCE_MASK(*c, "A*.TXT").view(), "C:\\LINE1usm\\A*.USM");
    EXPECT_EQ(SOURCE_MASK(*c, "A.B.C").view(), "C:\\LINE1usm\\A.USM");
    EXPECT_EQ(SOURCE_MASK(*c, "").view(), "C:\\LINE1usm\\.USM");
}

TEST_F(JobLoop, PrepareJobDirsMakesTheOutputDirectory) {
    fs::create_directory(root / "LINE1usm");
    // This base ends in a backslash and C:\NO\SUCH in a later test does not; both give one
    // separator before the item name.
    c->set.outputBase = "C:\\OUT\\";
    fs::create_directory(root / "OUT");
    ASSERT_TRUE(PREPARE_JOB_DIRS(*c, "LINE1"));
    EXPECT_EQ(c->job.outputDir.view(), "C:\\OUT\\LINE1");
    EXPECT_EQ(c->job.sourceDir.view(), "C:\\LINE1usm");
    EXPECT_EQ(c->loop.lastOutputDir.view(), "C:\\OUT\\LINE1");
    EXPECT_TRUE(fs::is_directory(root / "OUT" / "LINE1"));
    EXPECT_EQ(dos->getDir().view(), "C:\\");
    EXPECT_EQ(dos->shown(), "");

    // The same directory again: nothing is checked.
    fs::remove(root / "LINE1usm");
    // True means prepared earlier, not present now: the source directory has just been removed.
    EXPECT_TRUE(PREPARE_JOB_DIRS(*c, "LINE1"));
    EXPECT_EQ(dos->shown(), "");
}

TEST_F(JobLoop, MissingSourceDirectoryFailsEveryTime) {
    EXPECT_FALSE(PREPARE_JOB_DIRS(*c, "LINE1"));
    std::string msg = S("***  Не найден путь:"_cp) + "C:\\LINE1usm ***\n";
    EXPECT_EQ(dos->shown(), msg);
    EXPECT_EQ(c->loop.lastOutputDir.view(), "");
    // The source is checked before the output directory is made, so a failed item leaves no empty
    // directory behind.
    EXPECT_FALSE(fs::exists(root / "LINE1"));
    // Not remembered as prepared: the next item with it fails again.
    EXPECT_FALSE(PREPARE_JOB_DIRS(*c, "LINE1"));
    EXPECT_EQ(dos->shown(), msg + msg);
    EXPECT_EQ(dos->getDir().view(), "C:\\");
}

TEST_F(JobLoop, OutputDirectoryThatCannotBeMadeFailsEveryTime) {
    fs::create_directory(root / "Xusm");
    // The source exists, so the failure comes from the output side: the parent directories are
    // missing and are not created.
    c->set.outputBase = "C:\\NO\\SUCH";
    EXPECT_FALSE(PREPARE_JOB_DIRS(*c, "X"));
    std::string msg = S("Не найден путь:"_cp) + "C:\\NO\\SUCH\\X\n";
    EXPECT_EQ(dos->shown(), msg);
    EXPECT_EQ(c->loop.lastOutputDir.view(), "");
    EXPECT_FALSE(PREPARE_JOB_DIRS(*c, "X"));
    EXPECT_EQ(dos->shown(), msg + msg);
}

TEST_F(JobLoop, AFailedItemKeepsTheLastPreparedDirectory) {
    fs::create_directory(root / "Ausm");
    ASSERT_TRUE(PREPARE_JOB_DIRS(*c, "A"));
    EXPECT_FALSE(PREPARE_JOB_DIRS(*c, "B"));
    EXPECT_EQ(c->loop.lastOutputDir.view(), "C:\\A");
    // The message about B is wiped so that an empty screen shows A itself was silent.
    dos->screen.clear();
    EXPECT_TRUE(PREPARE_JOB_DIRS(*c, "A"));
    EXPECT_EQ(dos->shown(), "");
}

}  // namespace
