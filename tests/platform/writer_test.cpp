// Files written behind the program: what the program reads back, lists or
// deletes is what it queued; a failed change ends the run exactly where and
// as the program would have ended doing it itself; a signal keeps what was
// done before it.
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include "platform/files.h"
#include "platform/linux_dos.h"
#include "platform/writer.h"
#include "platform_fixture.h"

namespace {

// A text of n lines "line K", CR LF after each: more than one block.
std::string many_lines(int n) {
    std::string s;
    for (int k = 1; k <= n; ++k) s += "line " + std::to_string(k) + "\r\n";
    return s;
}

// What a child process showed and left: its exit status, its screen and
// its standard error.
struct Child {
    int status = -1;
    std::string screen, err;
};

// Runs body in a child process with a LinuxDos whose screen is a pipe,
// writing behind or not; the child's standard error goes to errFile.
template <typename F>
Child run_child(const std::string& errFile, bool behind, F body) {
    int p[2];
    EXPECT_EQ(pipe(p), 0);
    pid_t pid = fork();
    if (pid == 0) {
        ::close(p[0]);
        int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(e, 2);
        int code = 0;
        {
            LinuxDos dos(p[1], ::open("/dev/null", O_RDONLY));
            if (behind) dos.writeBehind();
            try {
                body(dos);
            } catch (const FatalIo& x) {
                code = report_fatal("usmc", x);
            }
        }
        _exit(code);
    }
    ::close(p[1]);
    Child c;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(p[0], buf, sizeof buf)) > 0) c.screen.append(buf, static_cast<size_t>(n));
    ::close(p[0]);
    waitpid(pid, &c.status, 0);
    std::ifstream f(errFile, std::ios::binary);
    c.err.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return c;
}

// In a child that writes behind: ends it with 99 when the file of that DOS
// name would not be left to the writer (the test would test nothing).
void expect_behind(LinuxDos& dos, const char* name) {
    std::string host;
    if (dos.writer() && !(dos.hostPath(name, host) && dos.writesBehind(host))) _exit(99);
}

}  // namespace

using WriterTest = PlatformTest;

// Everything queued is there for the program at once: reading a file back,
// testing and listing names, a deletion; and on the disk once drained.
TEST_F(WriterTest, WhatIsQueuedIsWhatTheProgramSees) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    put("OLD.TXT", "old\r\n");
    LinuxDos dos(nullFd, nullFd);
    dos.writeBehind();
    ASSERT_NE(dos.writer(), nullptr);
    ASSERT_TRUE(dos.chDir("D:\\"));
    std::string host;
    ASSERT_TRUE(dos.hostPath("A.TXT", host));
    ASSERT_TRUE(dos.writesBehind(host));  // a local directory in use is watched
    // A long queue ahead: what follows is not on the disk yet when it is
    // asked for.
    BinFile z;
    z.create(dos, "Z.BIN", "cannot create");
    const std::string chunk(65536, 'z');
    for (int i = 0; i < 64; ++i) z.write(chunk.data(), chunk.size());
    z.close();
    const std::string text = many_lines(3000);  // about 30 KB: several blocks
    TextOut t;
    t.create(dos, "A.TXT", "cannot create");
    t.write(text);
    t.close();
    BinFile b;
    b.create(dos, "B.BIN", "cannot create");
    b.write("\x01\x02\x03", 3);
    EXPECT_EQ(b.size(), 3);
    b.close();
    dos_erase_regular(dos, "old.txt", "cannot delete");

    TextIn in;
    ASSERT_TRUE(in.open(dos, "a.txt"));  // the queued file, found ignoring case
    Str<80> line;
    in.readLine(line);
    EXPECT_EQ(line.view(), "line 1");
    in.close();
    EXPECT_TRUE(dos_regular_file(dos, "b.bin"));
    EXPECT_FALSE(dos_exists(dos, "OLD.TXT"));
    std::vector<SearchRec> found;
    ASSERT_TRUE(dos.findAll("*.*", faAnyFile, found));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].Name.view(), "A.TXT");
    EXPECT_EQ(found[0].Size, static_cast<int32_t>(text.size()));
    EXPECT_EQ(found[1].Name.view(), "B.BIN");
    EXPECT_EQ(found[1].Size, 3);
    EXPECT_EQ(found[2].Size, 64 * 65536);

    dos.flush();
    EXPECT_EQ(slurp(path("A.TXT")), text);
    EXPECT_EQ(slurp(path("B.BIN")), "\x01\x02\x03");
    EXPECT_FALSE(exists(path("OLD.TXT")));
}

// A creation that fails in the writer ends the run as a failure of the
// program's own call would: the same screen (the open row included, nothing
// written after it), the same fatal line and status, the file open at that
// moment keeps what it was given, and nothing done later is seen.
TEST_F(WriterTest, AFailedChangeEndsTheRunWhereTheProgramWouldHaveEnded) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    const std::string text = many_lines(1000);
    auto script = [&text](const std::string& sub) {
        return [&text, sub](LinuxDos& dos) {
            dos.chDir("D:\\" + sub);
            expect_behind(dos, "KEPT.TXT");
            dos.writeln("first row");
            for (int i = 0; i < 300; ++i) dos.writeln("a row of the screen");
            dos.write("open row ");
            TextOut kept;
            kept.create(dos, "KEPT.TXT", "cannot create the log");
            kept.write(text);
            TextOut bad;
            bad.create(dos, "NODIR\\X.LST", "cannot create the listing");
            dos.writeln("LATER");
            TextOut late;
            late.create(dos, "LATE.TXT", "cannot create the listing");
            late.close();
            dos.flush();
        };
    };
    dir("sync");
    dir("behind");
    Child sync = run_child(path("sync.err"), false, script("SYNC"));
    Child behind = run_child(path("behind.err"), true, script("BEHIND"));

    ASSERT_TRUE(WIFEXITED(sync.status));
    EXPECT_EQ(WEXITSTATUS(sync.status), 3);  // the directory of the file is missing
    ASSERT_TRUE(WIFEXITED(behind.status));
    EXPECT_EQ(WEXITSTATUS(behind.status), 3);
    std::string rows = "first row\n";
    for (int i = 0; i < 300; ++i) rows += "a row of the screen\n";
    EXPECT_EQ(sync.screen, rows + "open row ");
    EXPECT_EQ(behind.screen, sync.screen);
    EXPECT_EQ(sync.err, "usmc: NODIR\\X.LST (" + path("sync/NODIR/X.LST") +
                            "): cannot create the listing: No such file or directory\n");
    EXPECT_EQ(behind.err, "usmc: NODIR\\X.LST (" + path("behind/NODIR/X.LST") +
                              "): cannot create the listing: No such file or directory\n");
    for (const char* d : {"sync", "behind"}) {
        EXPECT_EQ(slurp(path(std::string(d) + "/KEPT.TXT")), text) << d;
        EXPECT_FALSE(exists(path(std::string(d) + "/LATE.TXT"))) << d;
    }
}

// A write that fails in the writer removes the partial file, as the
// program's own write does, and ends the run with the write error.
TEST_F(WriterTest, AFailedWriteRemovesThePartialFile) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    auto body = [](LinuxDos& dos) {
        dos.chDir("D:\\");
        expect_behind(dos, "BIG.LST");
        struct rlimit l = {4000, 4000};
        setrlimit(RLIMIT_FSIZE, &l);
        std::signal(SIGXFSZ, SIG_IGN);
        TextOut t;
        t.create(dos, "BIG.LST", "cannot create the listing");
        t.write(many_lines(2000));
        t.close();
        dos.writeln("LATER");
        dos.flush();
    };
    Child c = run_child(path("err.txt"), true, body);
    ASSERT_TRUE(WIFEXITED(c.status));
    EXPECT_EQ(WEXITSTATUS(c.status), 101);
    EXPECT_EQ(c.screen, "");
    EXPECT_NE(c.err.find("BIG.LST"), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("cannot write"), std::string::npos) << c.err;
    EXPECT_FALSE(exists(path("BIG.LST")));
}

// A signal lets what was queued before it be done: a file closed before it
// is whole, the run log keeps all it was given, a file still being written
// is removed.
TEST_F(WriterTest, ASignalKeepsWhatWasDoneBeforeIt) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    const std::string text = many_lines(2000);
    auto body = [&text](LinuxDos& dos) {
        dos.chDir("D:\\");
        expect_behind(dos, "RUN.LOG");
        TextOut log;
        log.keepOnSignal();
        log.create(dos, "RUN.LOG", "cannot create the run log");
        log.write("logged\r\n");
        TextOut done;
        done.create(dos, "DONE.TXT", "cannot create");
        done.write(text);
        done.close();
        TextOut part;
        part.create(dos, "PART.TXT", "cannot create");
        part.write(text);
        raise(SIGTERM);
    };
    Child c = run_child(path("err.txt"), true, body);
    ASSERT_TRUE(WIFSIGNALED(c.status));
    EXPECT_EQ(WTERMSIG(c.status), SIGTERM);
    EXPECT_EQ(slurp(path("DONE.TXT")), text);
    EXPECT_EQ(slurp(path("RUN.LOG")), "logged\r\n");
    EXPECT_FALSE(exists(path("PART.TXT")));
}

// The screen still goes out in blocks while files are written between its
// rows: what the writer holds for a failure does not hold the screen back.
TEST_F(WriterTest, TheScreenGoesOutInBlocksBetweenFileChanges) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    int p[2];
    ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
    {
        LinuxDos dos(p[1], nullFd);
        dos.writeBehind();
        ASSERT_TRUE(dos.chDir("D:\\"));
        std::string host;
        ASSERT_TRUE(dos.hostPath("F.TXT", host));
        ASSERT_TRUE(dos.writesBehind(host));
        for (int i = 0; i < 600; ++i) {  // about 24 KB of rows
            dos.writeln("a row of the screen, forty bytes long..");
            TextOut f;
            f.create(dos, "F.TXT", "cannot create");
            f.close();
        }
        dos.writer()->drain();  // the queue carried out; the screen not flushed
        char buf[65536];
        ssize_t n = ::read(p[0], buf, sizeof buf);
        EXPECT_GE(n, 16384);
    }
    ::close(p[0]);
    ::close(p[1]);
}

// While the program writes a file of its own (one created without an
// action, or where the writer is not used), a failed change of the writer
// is thrown where the program asked for it: the program's own file keeps
// all it was given, as without the writer.
TEST_F(WriterTest, AFailureWhileTheProgramWritesAFileOfItsOwnIsThrownToIt) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    auto script = [](const std::string& sub) {
        return [sub](LinuxDos& dos) {
            dos.chDir("D:\\" + sub);
            expect_behind(dos, "RUN.LOG");
            std::signal(SIGXFSZ, SIG_IGN);
            TextOut log;
            log.create(dos, "RUN.LOG", "cannot create the run log");
            TextOut own;
            ASSERT_TRUE(own.create(dos, "OWN.TXT"));
            own.write("all of it\r\n");  // still in its buffer
            struct rlimit l = {4000, 4000};
            setrlimit(RLIMIT_FSIZE, &l);
            log.write(many_lines(2000));
            log.flush();
            dos.writeln("LATER");
        };
    };
    dir("sync");
    dir("behind");
    Child sync = run_child(path("sync.err"), false, script("SYNC"));
    Child behind = run_child(path("behind.err"), true, script("BEHIND"));
    for (const Child* c : {&sync, &behind}) {
        ASSERT_TRUE(WIFEXITED(c->status));
        EXPECT_EQ(WEXITSTATUS(c->status), 101);
        EXPECT_EQ(c->screen, "");
        EXPECT_NE(c->err.find("RUN.LOG"), std::string::npos) << c->err;
    }
    for (const char* d : {"sync", "behind"}) {
        EXPECT_EQ(slurp(path(std::string(d) + "/OWN.TXT")), "all of it\r\n") << d;
        EXPECT_FALSE(exists(path(std::string(d) + "/RUN.LOG"))) << d;
    }
}

// With the writer running it reads the kernel's reports itself: its own
// creations and deletions are dropped there, and the changes of anyone
// else still reach the listings (as soon as the writer has read them: the
// test waits for that, two seconds at most).
TEST_F(WriterTest, OthersChangesStillReachTheListingsWhileTheWriterReadsTheReports) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    dos.writeBehind();
    ASSERT_TRUE(dos.chDir("D:\\"));
    expect_behind(dos, "OWN0.TXT");
    for (int i = 0; i < 50; ++i) {
        TextOut f;
        f.create(dos, "OWN" + std::to_string(i) + ".TXT", "cannot create");
        f.write("own\r\n");
        f.close();
    }
    dos_erase_regular(dos, "OWN7.TXT", "cannot delete");
    dos.flush();
    auto seen = [&dos](const char* name, bool there) {
        for (int i = 0; i < 2000; ++i) {
            if (dos_exists(dos, name) == there) return true;
            usleep(1000);
        }
        return false;
    };
    EXPECT_TRUE(dos_exists(dos, "OWN49.TXT"));
    EXPECT_FALSE(dos_exists(dos, "OWN7.TXT"));
    EXPECT_FALSE(dos_exists(dos, "OTHER.TXT"));  // the listing says so, asking nothing
    put("OTHER.TXT", "made by someone else\r\n");
    EXPECT_TRUE(seen("OTHER.TXT", true));
    ASSERT_EQ(::unlink(path("OWN3.TXT").c_str()), 0);
    EXPECT_TRUE(seen("OWN3.TXT", false));
    EXPECT_TRUE(dos_exists(dos, "OWN4.TXT"));
}

// The reports of a change the program makes itself and of the writer's
// change of the same name after it are applied in their order: the name
// deleted by the program and created again by the writer is there.
TEST_F(WriterTest, ReportsOfTheProgramsAndTheWritersChangesKeepTheirOrder) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    put("Y.TXT", "old\r\n");
    LinuxDos dos(nullFd, nullFd);
    dos.writeBehind();
    ASSERT_TRUE(dos.chDir("D:\\"));
    expect_behind(dos, "Y.TXT");
    ASSERT_TRUE(dos.erase("Y.TXT"));  // made here, its report read by the writer
    TextOut f;
    f.create(dos, "Y.TXT", "cannot create");
    f.write("new\r\n");
    f.close();
    dos.flush();
    for (int i = 0; i < 50; ++i) {  // every report handed on is applied by now
        ASSERT_TRUE(dos_exists(dos, "Y.TXT")) << i;
        usleep(1000);
    }
    TextIn in;
    ASSERT_TRUE(in.open(dos, "Y.TXT"));
    Str<10> line;
    in.readLine(line);
    EXPECT_EQ(line.view(), "new");
}
