// Hostile input inside the compiler: prototypes and macro files that cannot
// be read, files that are no regular files, and what a signal leaves of the
// files being written. What the end-to-end table cannot reach (an instance,
// a command file being written) is driven here through the stages.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "compiler/driver/compile.h"
#include "tests/driver/driver_fixture.h"
#include "tests/preprocessor/prep_fixture.h"

namespace {

std::string S(std::string_view v) { return std::string(v); }

// --- prototypes and macro files ---------------------------------------------

class UnreadablePrototype : public DriverTest {};

// The prototype is listed by the search (a link to a regular file) but
// fails when read: the instance is reported, entered under its own name in
// the wrong-file list, not announced, and the run goes on.
TEST_F(UnreadablePrototype, IsReportedUnderItsInstanceName) {
    fs::create_directories(root / "TYPMEX");
    fs::create_symlink("/proc/self/mem", root / "TYPMEX" / "P1.usm");
    fs::create_directory(root / "LINE1");
    c->set.EQVIP = true;
    c->job.outputDir = "C:\\LINE1";
    c->job.wrongName = "LINE1USM\\A.USM";
    c->text.N = 0;
    for (const char* l : {"  EQVIP P1,I1,1,\"First\"", "  HALT"}) c->text.L[++c->text.N] = l;
    EXPECT_TRUE(COMPILE_FILE(*c));
    EXPECT_NE(dos->shown().find("C:\\TYPMEX\\P1.usm: cannot read: Input/output error\n"), std::string::npos)
        << dos->shown();
    EXPECT_EQ(dos->shown().find(S("оздается EQVIP файл"_cp)), std::string::npos);
    ASSERT_EQ(c->st.wrong.N, 1);
    EXPECT_EQ(c->st.wrong.FL[1].view(), "I1");
    EXPECT_EQ(c->st.filesProcessed, 0);
}

class NotRegular : public PrepTest {};

TEST_F(NotRegular, PrototypeThatIsAFifoIsReadAsNothing) {
    ASSERT_EQ(mkfifo((tmp + "/SRC/TYPMEX/P.usm").c_str(), 0600), 0);
    c->job.ferr = false;
    EXPECT_FALSE(OPENPROTO(*c, "D:\\SRC\\TYPMEX\\P.usm", "I1"));
    EXPECT_TRUE(c->job.ferr);
    EXPECT_EQ(screen(), "D:\\SRC\\TYPMEX\\P.usm: cannot read: not a regular file\n");
}

// Only the source itself is passed over: a macro file that fails while it
// is read is still the fatal input/output error.
TEST_F(NotRegular, MacroFileThatFailsWhenReadIsFatal) {
    put("SRC/LINE1usm/A.USM", {"  INCLUDE0 MAC,A"});
    std::filesystem::create_symlink("/proc/self/mem", tmp + "/SRC/LINE1usm/MAC.usm");
    try {
        openusm("A.USM");
        ADD_FAILURE() << "the read error was passed over";
    } catch (const FatalIo& e) {
        EXPECT_EQ(e.code, dosReadError);
        EXPECT_EQ(e.path, "D:\\SRC\\LINE1usm\\MAC.usm");
    }
}

TEST_F(NotRegular, FilesToReadMustBeRegularFilesToWriteNeedNot) {
    ASSERT_EQ(mkfifo((tmp + "/F").c_str(), 0600), 0);
    TextIn in;
    errno = 0;
    EXPECT_FALSE(in.open(*dos, "D:\\F"));  // at once: nobody writes into the FIFO
    EXPECT_EQ(errno, errNotRegular);
    BinFile bin;
    EXPECT_FALSE(bin.openRead(*dos, "/dev/zero"));
    EXPECT_EQ(errno, errNotRegular);
    TextOut out;
    ASSERT_TRUE(out.create(*dos, "/dev/null"));
    out.writeln("kept");
    EXPECT_NO_THROW(out.close());
}

// --- files being written when a signal comes --------------------------------

class Killed : public DriverTest {};

// A child writes a listing, a command file and the run log, then is killed:
// at its next call of the layer the listing and the command file are given
// up (neither name ever appears), the log holds its lines, and the child
// ends by the signal.
TEST_F(Killed, RemovesWhatItWritesAndKeepsTheLog) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        TextOut log, listing;
        BinFile cmm;
        if (!log.create(*dos, "trmp.itg", Publish::InPlace) || !listing.create(*dos, "A.LST") ||
            !cmm.create(*dos, "A.CMM"))
            _exit(120);
        log.writeln("first line");
        listing.writeln("half a listing");
        cmm.write("\x01\x02", 2);
        raise(SIGTERM);
        listing.writeln("the rest");
        _exit(121);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(fs::exists(root / "A.LST"));
    EXPECT_FALSE(fs::exists(root / "A.CMM"));
    EXPECT_EQ(ReadFile(root / "trmp.itg"), "first line\r\n");
}

// A file that was closed is complete and stays: the signal, acting at the
// next call of the layer (the creation of another listing), ends the child
// there, and that listing never appears.
TEST_F(Killed, KeepsWhatWasClosed) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        TextOut listing, next;
        if (!listing.create(*dos, "A.LST")) _exit(120);
        listing.writeln("whole");
        listing.close();
        raise(SIGINT);
        if (next.create(*dos, "B.LST")) next.writeln("never");
        _exit(121);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(ReadFile(root / "A.LST"), "whole\r\n");
    EXPECT_FALSE(fs::exists(root / "B.LST"));
}

}  // namespace
