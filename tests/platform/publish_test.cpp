// How a file written comes to stand under its name: an output (Whole) only
// once it is closed complete, with nothing of it on disk before; what sits
// under the name already; a stale temporary of an ended run; the run log
// (InPlace) keeping what it holds; a deletion of a file already gone.
#include <sys/wait.h>

#include <functional>

#include "platform/files.h"
#include "platform/linux_dos.h"
#include "platform_fixture.h"

namespace {

class PublishTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    }
    // The temporary of name written by the process pid.
    static std::string temp(const std::string& name, long pid) { return name + ".~usmc" + std::to_string(pid); }
    static mode_t mode(const std::string& hostPath) {
        struct stat st;
        return lstat(hostPath.c_str(), &st) == 0 ? st.st_mode : 0;
    }
};

TEST_F(PublishTest, AnOutputHasNoNameUntilItIsClosedComplete) {
    LinuxDos dos(nullFd, nullFd);
    TextOut out;
    ASSERT_TRUE(out.create(dos, "D:\\Prog.Lst"));
    out.writeln("line");
    out.flush();
    EXPECT_TRUE(list().empty());  // nothing of it is on disk before it is complete
    EXPECT_EQ(dos.entryOf("D:\\PROG.LST"), EntryKind::None);
    std::vector<SearchRec> found;
    ASSERT_TRUE(dos.findAll("D:\\*.*", faAnyFile, found));
    EXPECT_TRUE(found.empty());  // the temporary is no 8.3 name
    TextIn in;
    EXPECT_FALSE(in.open(dos, "D:\\PROG.LST"));
    out.close();
    EXPECT_EQ(list(), (std::vector<std::string>{"Prog.Lst"}));
    EXPECT_EQ(slurp(path("Prog.Lst")), "line\r\n");
    EXPECT_EQ(dos.entryOf("D:\\PROG.LST"), EntryKind::File);
}

TEST_F(PublishTest, AnOldRegularFileIsReplacedKeepingItsPermissionBits) {
    put("Prog.Lst", "old\r\n");
    ASSERT_EQ(chmod(path("Prog.Lst").c_str(), 0640), 0);
    LinuxDos dos(nullFd, nullFd);
    TextOut out;
    ASSERT_TRUE(out.create(dos, "D:\\PROG.LST"));
    out.writeln("new");
    out.flush();
    EXPECT_EQ(slurp(path("Prog.Lst")), "old\r\n");  // until the new one is complete
    out.close();
    EXPECT_EQ(list(), (std::vector<std::string>{"Prog.Lst"}));
    EXPECT_EQ(slurp(path("Prog.Lst")), "new\r\n");
    EXPECT_EQ(mode(path("Prog.Lst")), S_IFREG | 0640);
}

// Anything but a regular file under the name is opened as it is, with no
// temporary: it takes the bytes or fails as it would, and stays what it is.
struct Standing {
    const char* what;
    std::function<bool(const std::string& dir)> make;  // what stands under dir/OUT.LST
    bool reader;                                       // a reader holds the FIFO open
    bool created;                                      // the creation succeeds
    int err;                                           // else its error number
};

class PublishOver : public PublishTest, public ::testing::WithParamInterface<Standing> {};

TEST_P(PublishOver, WhatIsNoRegularFileIsOpenedAsBefore) {
    const Standing& k = GetParam();
    ASSERT_TRUE(k.make(tmp));
    int reader = k.reader ? ::open(path("OUT.LST").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const mode_t before = mode(path("OUT.LST"));
    const std::vector<std::string> names = list();
    LinuxDos dos(nullFd, nullFd);
    TextOut out;
    errno = 0;
    ASSERT_EQ(out.create(dos, "D:\\OUT.LST"), k.created);
    if (k.created) {
        out.writeln("bytes");
        out.close();
    } else {
        EXPECT_EQ(errno, k.err);
    }
    EXPECT_EQ(list(), names);  // no temporary, nothing removed
    EXPECT_EQ(mode(path("OUT.LST")), before);
    if (k.reader) {
        char buf[16] = {};
        EXPECT_EQ(::read(reader, buf, sizeof buf), 7);
        EXPECT_EQ(std::string(buf), "bytes\r\n");
        ::close(reader);
    }
    if (S_ISLNK(before)) {
        EXPECT_EQ(slurp(path("target")), "bytes\r\n");  // written through the link
    }
}

bool make_fifo(const std::string& dir) { return mkfifo((dir + "/OUT.LST").c_str(), 0600) == 0; }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, PublishOver,
    ::testing::Values(
        Standing{"directory", [](const std::string& d) { return mkdir((d + "/OUT.LST").c_str(), 0755) == 0; },
                 false, false, EISDIR},
        Standing{"fifo_without_a_reader", make_fifo, false, false, errNotRegular},
        Standing{"fifo_with_a_reader", make_fifo, true, true, 0},
        Standing{"symlink_to_a_file",
                 [](const std::string& d) {
                     std::ofstream(d + "/target") << "old";
                     return symlink("target", (d + "/OUT.LST").c_str()) == 0;
                 },
                 false, true, 0}),
    [](const ::testing::TestParamInfo<Standing>& i) { return std::string(i.param.what); });
// clang-format on

// A device named by its host path takes the bytes; no temporary is made
// beside it.
TEST_F(PublishTest, ADeviceTakesTheBytesInPlace) {
    LinuxDos dos(nullFd, nullFd);
    TextOut out;
    ASSERT_TRUE(out.create(dos, "/dev/null"));
    out.writeln("gone");
    EXPECT_FALSE(exists(temp("/dev/null", getpid())));
    EXPECT_NO_THROW(out.close());
}

// A file given up (its object goes while it is open, as when a fatal error
// unwinds the stack): an output leaves nothing, not even the old file it
// was to replace; the run log keeps every byte it was given.
TEST_F(PublishTest, AFileGivenUpLeavesNothingButTheRunLogKeepsWhatItHeld) {
    put("A.LST", "old\r\n");
    put("RUN.LOG", "old\r\n");
    LinuxDos dos(nullFd, nullFd);
    {
        TextOut listing, log;
        ASSERT_TRUE(listing.create(dos, "D:\\A.LST", Publish::Whole));
        ASSERT_TRUE(log.create(dos, "D:\\RUN.LOG", Publish::InPlace));
        listing.writeln("half");
        log.writeln("first");
        EXPECT_EQ(slurp(path("RUN.LOG")), "");  // in place: the old bytes went at once
        log.flush();
        EXPECT_EQ(slurp(path("RUN.LOG")), "first\r\n");
        log.writeln("second");
    }
    EXPECT_EQ(list(), (std::vector<std::string>{"RUN.LOG"}));
    EXPECT_EQ(slurp(path("RUN.LOG")), "first\r\nsecond\r\n");
    EXPECT_EQ(dos.entryOf("D:\\A.LST"), EntryKind::None);
}

// A temporary left by a process that has ended is removed by the next run
// that writes that name; one of a process still running is left alone.
TEST_F(PublishTest, AStaleTemporaryOfAnEndedProcessIsSweptByTheNextCreate) {
    pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) _exit(0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    put(temp("A.LST", dead), "half of a killed run");
    put(temp("A.LST", 1), "a run still going");  // pid 1 always runs
    put(temp("B.LST", dead), "another name");
    LinuxDos dos(nullFd, nullFd);
    TextOut out;
    ASSERT_TRUE(out.create(dos, "D:\\A.LST"));
    out.writeln("whole");
    out.close();
    EXPECT_EQ(list(), (std::vector<std::string>{"A.LST", temp("A.LST", 1), temp("B.LST", dead)}));
}

// Deleting a file that another process deleted after the run listed its
// directory is no fault: it has been deleted.
TEST_F(PublishTest, DeletingAFileAlreadyGoneIsNoFault) {
    put("A.CMM", "x");
    LinuxDos dos(nullFd, nullFd);
    ASSERT_EQ(dos.entryOf("D:\\A.CMM"), EntryKind::File);
    ASSERT_EQ(unlink(path("A.CMM").c_str()), 0);
    EXPECT_EQ(dos.eraseRegular("D:\\A.CMM", "cannot delete"), 0);
    EXPECT_NO_THROW(dos_erase_regular(dos, "D:\\A.CMM", "cannot delete"));
    EXPECT_EQ(dos.entryOf("D:\\A.CMM"), EntryKind::None);
}

// An output directory removed behind the run's back: the file cannot be put
// in place, and the failure is the fatal error of its creation (a missing
// directory: status 3), found when the file is closed, or with the writer
// at the end of the run; nothing of it is left anywhere.
TEST_F(PublishTest, AnOutputWhoseDirectoryWentIsAFatalErrorAndLeavesNothing) {
    for (bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "written behind" : "written by the program");
        std::filesystem::create_directories(path("OUT"));
        LinuxDos dos(nullFd, nullFd);
        if (behind) dos.writeBehind();
        BinFile out;
        out.create(dos, "D:\\OUT\\P.CMM", "cannot create the command file");
        out.write("\x00\x01", 2);
        std::filesystem::remove_all(path("OUT"));
        try {
            out.close();
            dos.finish();
            ADD_FAILURE() << "the lost file was not reported";
        } catch (const FatalIo& e) {
            EXPECT_EQ(e.code, 3);
            EXPECT_EQ(e.path, "D:\\OUT\\P.CMM");
            EXPECT_EQ(e.action, "cannot create the command file");
        }
        EXPECT_TRUE(list().empty());
    }
}

}  // namespace
