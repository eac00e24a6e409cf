// The job file and the reference bases.
#include "tests/driver/driver_fixture.h"

#include "common/cp866.h"
#include "compiler/driver/jobbase.h"
#include "compiler/preprocessor/baselookup.h"
#include "tests/common/as_nobody.h"

namespace {

using JobBase = DriverTest;

// Checks READ_JOB, which turns a text file into a list of directory and mask pairs counted from 1,
// and LOAD_BASE and LOAD_MNEM, which take a file of 19-byte records into a heap block. The tests
// write files under root, call the loader on the context c, then compare c->loop.jobs, c->base or
// c->mnem with the exact screen text and heap use. LOOKBASE is called between loads to show that
// an answer belongs to the base now in memory.
std::string S(std::string_view v) { return std::string(v); }
const std::string RUNNING = S("Выполняется задание   "_cp);

TEST_F(JobBase, JobFileOfCommentAndTwoItems) {
    WriteFile(root / "job.trm", "; A1 B* is not read\r\nA1 B*\r\n  c2\r\n");
    // A leftover count is planted first: the file has two items, so 2 and not 3 shows that reading
    // starts the list over.
    c->loop.jobs.N = 1;
    // The name differs in case from job.trm on disk and is still found; the message repeats it as
    // it was passed.
    READ_JOB(*c, "JOB.TRM");
    EXPECT_TRUE(c->loop.jobFileRead);
    ASSERT_EQ(c->loop.jobs.N, 2);
    EXPECT_EQ(c->loop.jobs.ZJ[1].DIR.view(), "A1");
    EXPECT_EQ(c->loop.jobs.ZJ[1].FL.view(), "B*");
    EXPECT_EQ(c->loop.jobs.ZJ[2].DIR.view(), "C2");
    EXPECT_EQ(c->loop.jobs.ZJ[2].FL.view(), "");
    EXPECT_EQ(dos->shown(), RUNNING + "JOB.TRM   (2)\n");
}

TEST_F(JobBase, JobLinesWordByWord) {
    WriteFile(root / "job.trm",
              "verylongdirectory maskmask9 third\r\n"  // cut to 8, third word ignored
              "\r\n"                                   // an empty line is an item
              "   \r\n"                                // so is a blank one
              " ;X y\r\n"                              // only column 1 makes a comment
              "d\tm\r\n"                               // any code below 33 separates
              ";last");
    READ_JOB(*c, "job.trm");
    const MZJ& t = c->loop.jobs;
    // Six lines give five items, since ;last is a comment even without a line end. An item needs
    // no word at all, so code that walks the list meets empty DIR values.
    ASSERT_EQ(t.N, 5);
    EXPECT_EQ(t.ZJ[1].DIR.view(), "VERYLONG");
    EXPECT_EQ(t.ZJ[1].FL.view(), "MASKMASK");
    EXPECT_EQ(t.ZJ[2].DIR.view(), "");
    EXPECT_EQ(t.ZJ[3].DIR.view(), "");
    EXPECT_EQ(t.ZJ[4].DIR.view(), ";X");
    EXPECT_EQ(t.ZJ[4].FL.view(), "Y");
    EXPECT_EQ(t.ZJ[5].DIR.view(), "D");
    EXPECT_EQ(t.ZJ[5].FL.view(), "M");
}

TEST_F(JobBase, CommentsOnlyGiveNoItems) {
    WriteFile(root / "job.trm", ";one\r\n;two\r\n");
    READ_JOB(*c, "job.trm");
    EXPECT_TRUE(c->loop.jobFileRead);
    EXPECT_EQ(c->loop.jobs.N, 0);
    EXPECT_EQ(dos->shown(), RUNNING + "job.trm   (0)\n");
}

TEST_F(JobBase, AtMostFiftyItemsAreStored) {
    std::string job;
    // Items are numbered so that a lost or shifted one shows: ZJ[50] has to be D50 with M50, and
    // D51 to D80 are dropped.
    for (int i = 1; i <= 80; ++i)
        job += std::string("D").append(std::to_string(i)).append(" M").append(std::to_string(i)).append("\r\n");
    WriteFile(root / "job.trm", job);
    READ_JOB(*c, "job.trm");
    ASSERT_EQ(c->loop.jobs.N, MAXJOB);
    for (int i = 1; i <= MAXJOB; ++i) {
        EXPECT_EQ(c->loop.jobs.ZJ[i].DIR.view(), std::string("D").append(std::to_string(i)));
        EXPECT_EQ(c->loop.jobs.ZJ[i].FL.view(), std::string("M").append(std::to_string(i)));
    }
    EXPECT_EQ(dos->shown(), RUNNING + "job.trm   (50)\n");
    EXPECT_TRUE(c->st.incomplete);  // 30 items left out: the run ends with status 1
}

TEST_F(JobBase, FiftyItemsAndCommentsLeaveNothingOut) {
    std::string job;
    // A comment follows the fiftieth item too, so the file goes on after the list is full. Setting
    // incomplete for just any remaining line would fail here; it takes a further item.
    for (int i = 1; i <= 50; ++i) job += "D" + std::to_string(i) + "\r\n;comment\r\n";
    WriteFile(root / "job.trm", job);
    READ_JOB(*c, "job.trm");
    EXPECT_EQ(c->loop.jobs.N, MAXJOB);
    EXPECT_FALSE(c->st.incomplete);
}

TEST_F(JobBase, LongAndBinaryLines) {
    std::string bin;
    // Line feed is left out because it would split the line, and 0x1A because DOS text files end
    // at it. The carriage return stays in: three items in all show that one alone does not end a
    // line.
    for (int b = 0; b < 256; ++b)
        if (b != '\n' && b != 0x1A) bin += static_cast<char>(b);
    WriteFile(root / "job.trm",
              std::string(1000, 'a') + " " + std::string(1000, 'b') + "\r\n" + bin + "\r\nLAST *\r\n");
    READ_JOB(*c, "job.trm");
    const MZJ& t = c->loop.jobs;
    ASSERT_EQ(t.N, 3);
    EXPECT_EQ(t.ZJ[1].DIR.view(), "AAAAAAAA");
    EXPECT_EQ(t.ZJ[1].FL.view(), "");  // the line was cut at 255 characters
    // Codes 0 to 32 count as blanks, so the first word starts at code 33, the exclamation mark,
    // and runs on until DIR is full at 8 characters. The semicolon further along makes no comment.
    EXPECT_EQ(t.ZJ[2].DIR.length(), 8);
    EXPECT_EQ(t.ZJ[2].DIR.at(1), '!');
    EXPECT_EQ(t.ZJ[3].DIR.view(), "LAST");
}

TEST_F(JobBase, MissingJobFileIsSilent) {
    READ_JOB(*c, "nojob.trm");
    // With nothing shown, this flag is the caller's sign that there was no file; a file holding
    // only comments sets it and prints a count of 0.
    EXPECT_FALSE(c->loop.jobFileRead);
    EXPECT_EQ(dos->shown(), "");
}

TEST_F(JobBase, ASecondJobFileReplacesTheFirst) {
    WriteFile(root / "one.trm", "A\r\nB\r\nC\r\n");
    WriteFile(root / "two.trm", "X\r\n");
    WriteFile(root / "none.trm", ";\r\n");
    READ_JOB(*c, "one.trm");
    READ_JOB(*c, "two.trm");
    ASSERT_EQ(c->loop.jobs.N, 1);
    EXPECT_EQ(c->loop.jobs.ZJ[1].DIR.view(), "X");

    // A file without items empties the list as well, so X from two.trm does not linger, and
    // reading it twice changes nothing.
    READ_JOB(*c, "none.trm");
    READ_JOB(*c, "none.trm");
    EXPECT_EQ(c->loop.jobs.N, 0);
}

// The bytes hold no line ends, which shows that records are counted by size alone: 38 bytes make
// two records whatever they contain.
std::string BaseBytes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
    return s;
}

// The count is the whole quotient by 19: 65531 / 19 = 3449 exactly, 40 / 19 = 2 with 2 bytes over,
// 18 / 19 = 0. The odd bytes still take room, so blockSize and heapUsed follow the file size and
// not the count. One byte more than 65531 and the file is refused, while an empty file loads as a
// base with no records.
TEST_F(JobBase, BaseSizes) {
    // clang-format off
    struct { int bytes; bool loaded; int count; } cases[] = {
        {65531, true, 3449}, {65532, false, 0}, {40, true, 2}, {0, true, 0}, {19, true, 1}, {18, true, 0},
    };
    // clang-format on
    for (auto& k : cases) {
        // Each case needs a fresh start: the refused 65532 case expects a heap use of 0, which a
        // block kept from the 65531 case would break.
        MakeDos();
        WriteFile(root / "basa.trk", BaseBytes(k.bytes));
        LOAD_BASE(*c, "BASA.TRK");
        EXPECT_EQ(c->base.loaded, k.loaded) << k.bytes;
        if (!k.loaded) {
            EXPECT_EQ(dos->shown(), "") << k.bytes;
            EXPECT_EQ(dos->heapUsed, 0) << k.bytes;
            continue;
        }
        EXPECT_EQ(c->base.count, k.count) << k.bytes;
        EXPECT_EQ(c->base.blockSize, k.bytes);
        EXPECT_EQ(dos->heapUsed, k.bytes);
        EXPECT_EQ(dos->shown(), S("Используется база  Д/П "_cp) + "BASA.TRK" + S("     ОБЬЕМ "_cp) +
                                    std::to_string(k.count) + ":" + std::to_string(k.bytes) + "\n");
    }
}

// One record is 12 bytes of NAME, 1 of RAV, 4 of VAL1 and 2 of line end. The fields have no
// terminating zero, so they are read here with explicit lengths. XY is too short for a record and
// is not counted.
TEST_F(JobBase, BaseBlockHoldsTheRecordsAsOnDisk) {
    std::string bytes = "MOTOR_ON    00012\r\nVALVE       10003\r\nXY";
    WriteFile(root / "basa.trk", bytes);
    LOAD_BASE(*c, "basa.trk");
    ASSERT_EQ(c->base.count, 2);
    EXPECT_EQ(std::string(c->base.block[1].NAME, 12), "MOTOR_ON    ");
    EXPECT_EQ(c->base.block[1].RAV, '0');
    EXPECT_EQ(std::string(c->base.block[1].VAL1, 4), "0012");
    EXPECT_EQ(std::string(c->base.block[2].NAME, 12), "VALVE       ");
    EXPECT_EQ(c->base.block[2].RAV, '1');
    EXPECT_EQ(c->base.block[2].ESTR[0], 13);
    EXPECT_EQ(c->base.block[2].ESTR[1], 10);
}

TEST_F(JobBase, MnemonicBaseHasItsOwnBlockAndMessage) {
    WriteFile(root / "basa.mnm", BaseBytes(38));
    LOAD_MNEM(*c, "basa.mnm");
    EXPECT_TRUE(c->mnem.loaded);
    // The record size is the same for both kinds, so only the separate loaded flags and the
    // message text would reveal a load into the wrong block.
    EXPECT_FALSE(c->base.loaded);
    EXPECT_EQ(c->mnem.count, 2);
    EXPECT_EQ(dos->shown(), S("Используется база  МСХ "_cp) + "basa.mnm" + S("     ОБЬЕМ "_cp) + "2:38\n");
}

TEST_F(JobBase, BaseThatIsADirectoryIsNotLoaded) {
    fs::create_directory(root / "DIRBASE");
    LOAD_BASE(*c, "dirbase");
    EXPECT_FALSE(c->base.loaded);
    EXPECT_EQ(dos->shown(), "");
    LOAD_BASE(*c, "Q:\\BASA.TRK");  // unmapped drive
    EXPECT_FALSE(c->base.loaded);
    EXPECT_EQ(dos->heapUsed, 0);
}

// Run as an unprivileged user, since root reads any file. The readable base
// shows that the user can reach the directory at all.
TEST_F(JobBase, UnreadableBaseIsNotLoaded) {
    WriteFile(root / "locked.trk", BaseBytes(19));
    WriteFile(root / "open.trk", BaseBytes(19));
    // Others need execute permission on the directory to reach a file in it. With that given, only
    // the mode of locked.trk keeps it from opening.
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(root / "locked.trk", fs::perms::none);
    fs::permissions(root / "open.trk", fs::perms::owner_read | fs::perms::others_read);
    // The locked file goes first because a successful load prints a message, which would spoil the
    // check for an empty screen.
    int result = AsNobody([&] {
        LOAD_BASE(*c, "locked.trk");
        if (c->base.loaded) return 1;
        if (!dos->shown().empty()) return 2;
        LOAD_BASE(*c, "open.trk");
        return c->base.loaded ? 0 : 3;
    });
    EXPECT_EQ(result, 0) << "1: locked base loaded, 2: something shown, 3: readable base not loaded";
}

// The records of a base: each name padded to 12, column-13 digit 0, value.
std::string Records(std::initializer_list<std::pair<const char*, const char*>> entries) {
    std::string bytes;
    for (const auto& [name, val] : entries) {
        std::string n(name);
        // This also cuts a longer name to 12. The value is copied as given and must have four
        // characters, or the records after it shift out of their 19-byte places.
        n.resize(12, ' ');
        bytes += n + "0" + val + "\r\n";
    }
    return bytes;
}

// A name found in one base is looked for again in the base loaded next, of
// the same size: there the halving search passes it by (an entry before it
// sorts after it), so it is not found.
TEST_F(JobBase, ALookupSearchesTheBaseLoadedLast) {
    // clang-format off
    WriteFile(root / "a.trk", Records({{"A", "0001"}, {"B", "0002"}, {"C", "0003"}, {"D", "0004"},
                                       {"K", "0005"}, {"X", "0006"}, {"Y", "0007"}}));
    WriteFile(root / "b.trk", Records({{"A", "0001"}, {"B", "0002"}, {"Z", "0003"}, {"D", "0004"},
                                       {"K", "0009"}, {"X", "0006"}, {"Y", "0007"}}));
    // clang-format on
    const std::string key = "K           ";
    LOAD_BASE(*c, "a.trk");
    EXPECT_EQ(LOOKBASE(*c, key, 2).view(), "0005");
    EXPECT_EQ(LOOKBASE(*c, key, 2).view(), "0005");
    LOAD_BASE(*c, "b.trk");
    EXPECT_EQ(c->base.count, 7);
    // In b.trk K stands at the same place, 5, with 0009. An answer of 0005 would be left over from
    // a.trk, and 0009 would mean that the old position was reused without a search.
    EXPECT_EQ(LOOKBASE(*c, key, 2).view(), "");
    LOAD_BASE(*c, "a.trk");
    EXPECT_EQ(LOOKBASE(*c, key, 2).view(), "0005");
}

TEST_F(JobBase, ALoadedBaseIsReplacedByTheNextLoad) {
    WriteFile(root / "a.trk", BaseBytes(40));
    WriteFile(root / "b.trk", BaseBytes(19));
    WriteFile(root / "big.trk", BaseBytes(65532));
    LOAD_BASE(*c, "a.trk");
    LOAD_BASE(*c, "b.trk");
    EXPECT_EQ(c->base.count, 1);
    EXPECT_EQ(dos->heapUsed, 19);  // the first block was released
    // A refused file still marks the base as not loaded, yet the 19 bytes of b.trk stay allocated.
    // The flag, not the heap use, tells whether a base is there.
    LOAD_BASE(*c, "big.trk");
    EXPECT_FALSE(c->base.loaded);
    EXPECT_EQ(dos->heapUsed, 19);  // nothing taken for a refused file
}

}  // namespace
