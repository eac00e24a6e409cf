// Text and untyped files: line ends, Ctrl-Z, cut lines, CR LF on writing,
// and a failed write that leaves no partial file.
#include <sys/resource.h>

#include <csignal>

#include "platform/files.h"
#include "platform/linux_dos.h"
#include "platform_fixture.h"

namespace {

template <int N>
std::vector<std::string> read_lines(Dos& dos, std::string_view dosPath) {
    std::vector<std::string> v;
    TextIn in;
    EXPECT_TRUE(in.open(dos, dosPath));
    Str<N> line;
    while (!in.eof()) {
        in.readLine(line);
        v.emplace_back(line.view());
    }
    in.readLine(line);  // at the end: empty
    EXPECT_EQ(line.length(), 0);
    return v;
}

// Limits the size of files this process may write, for the time of a test.
struct FileSizeLimit {
    struct rlimit old;
    void (*oldHandler)(int);
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit l = old;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
};

}  // namespace

using FilesTest = PlatformTest;

TEST_F(FilesTest, TextLinesEndAtLfOrCrLfAndCtrlZEndsTheFile) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    using V = std::vector<std::string>;
    struct Case {
        std::string bytes;
        V lines;
    } cases[] = {
        {"a\r\nb\nc", {"a", "b", "c"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"x\ry\r\n", {"x\ry"}},  // a lone CR belongs to the line
        {"", {}},
        {"one\r\ntwo\x1AGARBAGE\r\nmore\r\n", {"one", "two"}},
        // clang-format off
        {"\x1A" "after", {}},
        // clang-format on
        {"end\r\n\x1A", {"end"}},
    };
    // Every file is there before the run reads the directory.
    auto name = [&](const Case& c) { return "t" + std::to_string(&c - cases) + ".txt"; };
    for (const Case& c : cases) put(name(c), c.bytes);
    for (const Case& c : cases) EXPECT_EQ(read_lines<80>(dos, "D:\\" + name(c)), c.lines) << name(c);
}

// Line ends and Ctrl-Z where the reader's 8 KB blocks meet: 81 lines of 99
// characters and CR LF fill 8181 bytes, so the 11th byte of the next line
// is the last of the first block.
TEST_F(FilesTest, LineEndsWhereTwoBlocksMeet) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    using V = std::vector<std::string>;
    std::string head;
    V headLines;
    for (int i = 0; i < 81; ++i) {
        headLines.push_back(std::string(99, static_cast<char>('a' + i % 26)));
        head += headLines.back() + "\r\n";
    }
    ASSERT_EQ(head.size(), 8181u);
    struct Case {
        const char* what;
        std::string tail;
        V lines;
    } cases[] = {
        {"cr_lf_split", "abcdefghij\r\nnext\r\n", {"abcdefghij", "next"}},
        {"lone_cr_last_of_block", "abcdefghij\rk\r\n", {"abcdefghij\rk"}},
        {"lone_cr_last_of_file", "abcdefghij\r", {"abcdefghij\r"}},
        {"ctrl_z_in_second_block", "abcdefghij\r\nlast\x1Ajunk\r\n", {"abcdefghij", "last"}},
        {"file_of_one_whole_block", "abcdefghi\r\n", {"abcdefghi"}},
        {"lf_first_of_second_block", "abcdefghijk\nnext", {"abcdefghijk", "next"}},
    };
    for (const Case& c : cases) put(std::string(c.what) + ".txt", head + c.tail);
    for (const Case& c : cases) {
        V want = headLines;
        want.insert(want.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(read_lines<255>(dos, "D:\\" + std::string(c.what) + ".txt"), want) << c.what;
    }
}

// A small file read again comes from its kept copy: the same lines, the
// same end at a Ctrl-Z.
TEST_F(FilesTest, SameLinesFromTheFileAndFromItsKeptCopy) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    put("m.usm", "one\r\ntwo\x1AGARBAGE\r\n");
    put("n.usm", "x\ry\r\n\r\nlast");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(read_lines<80>(dos, "D:\\M.USM"), (std::vector<std::string>{"one", "two"})) << round;
        EXPECT_EQ(read_lines<80>(dos, "D:\\N.USM"), (std::vector<std::string>{"x\ry", "", "last"})) << round;
    }
    EXPECT_EQ(dos.keptCopiesGiven(), 2);  // the third round
}

// Many kept copies at once, of names alike: each read gives its own file.
TEST_F(FilesTest, EveryKeptCopyIsOfItsOwnFile) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    constexpr int kFiles = 30;
    for (int i = 1; i <= kFiles; ++i) put("M" + std::to_string(i) + ".usm", "file " + std::to_string(i) + "\r\n");
    for (int round = 0; round < 3; ++round)
        for (int i = 1; i <= kFiles; ++i)
            EXPECT_EQ(read_lines<80>(dos, "D:\\M" + std::to_string(i) + ".USM"),
                      (std::vector<std::string>{"file " + std::to_string(i)}))
                << round << " " << i;
    // Copies were given out, each of its own file (the lines above). How
    // many depends on the inode numbers: the files seen once are noted by
    // inode in a small table, and two files that share a place there take
    // longer to be kept.
    EXPECT_GT(dos.keptCopiesGiven(), 0);
    EXPECT_LE(dos.keptCopiesGiven(), 2 * kFiles);
}

TEST_F(FilesTest, LongLineIsCutAndTheRestOfItSkipped) {
    std::string longLine(300, 'x');
    for (int k = 0; k < 300; ++k) longLine[k] = static_cast<char>('a' + k % 26);
    std::string huge(20000, 'h');  // longer than the internal buffer
    put("long.txt", longLine + "\r\nnext\r\n" + huge + "\nlast");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    auto lines = read_lines<255>(dos, "D:\\LONG.TXT");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], longLine.substr(0, 255));
    EXPECT_EQ(lines[1], "next");
    EXPECT_EQ(lines[2], std::string(255, 'h'));
    EXPECT_EQ(lines[3], "last");
    auto shortLines = read_lines<4>(dos, "D:\\LONG.TXT");
    EXPECT_EQ(shortLines, (std::vector<std::string>{"abcd", "next", "hhhh", "last"}));
}

TEST_F(FilesTest, TextOutWritesCrLfAfterEveryLineBinFileBytesAsTheyAre) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    {
        TextOut t;
        ASSERT_TRUE(t.create(dos, "D:\\OUT.TXT"));
        t.write("ab");
        t.writeln("c");
        t.writeln();
        t.writeln(std::string(10000, 'z'));
        t.close();
    }
    EXPECT_EQ(slurp(path("OUT.TXT")), "abc\r\n\r\n" + std::string(10000, 'z') + "\r\n");
    {
        BinFile b;
        ASSERT_TRUE(b.create(dos, "D:\\B.CMM"));
        const unsigned char bytes[] = {0, 0x1A, '\n', 0xFF, '\r'};
        b.write(bytes, sizeof bytes);
        b.close();
        ASSERT_TRUE(b.openRead(dos, "D:\\b.cmm"));
        EXPECT_EQ(b.size(), 5);
        unsigned char back[16] = {};
        EXPECT_EQ(b.read(back, sizeof back), 5u);
        EXPECT_EQ(std::memcmp(back, bytes, 5), 0);
        EXPECT_EQ(b.read(back, sizeof back), 0u);
        b.close();
    }
    EXPECT_EQ(dos.entryOf("D:\\B.CMM"), EntryKind::File);
    EXPECT_EQ(dos.entryOf("D:\\"), EntryKind::Dir);
    EXPECT_EQ(dos.entryOf("D:\\C.CMM"), EntryKind::None);
}

// A failed write leaves nothing under the name: neither the part written
// (nor its temporary) nor the old file it was to replace.
TEST_F(FilesTest, FailedWriteRemovesThePartialFileAndIsFatal) {
    put("PROG.LST", "the listing of another run\r\n");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    {
        FileSizeLimit limit(1000);
        TextOut t;
        ASSERT_TRUE(t.create(dos, "D:\\PROG.LST"));
        try {
            for (int k = 0; k < 100; ++k) t.writeln(std::string(70, 'L'));
            t.close();
            FAIL() << "no fatal error";
        } catch (const FatalIo& e) {
            EXPECT_EQ(e.code, dosWriteError);
            EXPECT_EQ(e.path, "D:\\PROG.LST");
            EXPECT_FALSE(e.reason.empty());
        }
        EXPECT_FALSE(t.isOpen());
        EXPECT_FALSE(exists(path("PROG.LST")));

        BinFile b;
        ASSERT_TRUE(b.create(dos, "D:\\PROG.CMM"));
        std::string block(4000, 'B');
        try {
            // The bytes go to the disk in blocks: the failure comes at the
            // latest when the file is completed.
            b.write(block.data(), block.size());
            b.close();
            FAIL() << "no fatal error";
        } catch (const FatalIo& e) {
            EXPECT_EQ(e.code, dosWriteError);
            EXPECT_EQ(e.path, "D:\\PROG.CMM");
        }
        EXPECT_FALSE(exists(path("PROG.CMM")));

        // A short file still fits and stays.
        TextOut small;
        ASSERT_TRUE(small.create(dos, "D:\\SMALL.TXT"));
        small.writeln("ok");
        small.close();
    }
    EXPECT_EQ(slurp(path("SMALL.TXT")), "ok\r\n");
    EXPECT_EQ(list(), (std::vector<std::string>{"SMALL.TXT"}));
}

TEST_F(FilesTest, ReportFatalWritesOneLineAndGivesTheExitCode) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    std::string outFile = path("screen.out"), errFile = path("stderr.out");
    int outFd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(outFd, 0);
    ASSERT_GE(errFd, 0);
    int savedErr = dup(2);
    int code1, code2, code3;
    {
        LinuxDos dos(outFd, nullFd);
        dos.write("open row");
        dup2(errFd, 2);
        code1 = report_fatal("usmc", FatalIo{"D:\\\xAC\xAE\xE2\xAE\xE0.TRM", dosFileNotFound, "No such file",
                                             "/srv/d/мотор.trm", "cannot open"});
        code2 = report_fatal("namesort", FatalIo{"X.TRM", 0, "odd", {}, {}});
        // The host path is left out when it reads as the DOS path; control
        // characters of a name never reach the terminal.
        code3 = report_fatal("numsort", FatalIo{"/tmp/a\x1b[2Jb", dosAccessDenied, "Permission denied",
                                                "/tmp/a\x1b[2Jb", "cannot create"});
        dup2(savedErr, 2);
        // The open row was sent before the report.
        EXPECT_EQ(slurp(outFile), "open row");
    }
    close(savedErr);
    close(errFd);
    close(outFd);
    EXPECT_EQ(code1, dosFileNotFound);
    EXPECT_EQ(code2, 1);
    EXPECT_EQ(code3, dosAccessDenied);
    EXPECT_EQ(slurp(errFile),
              "usmc: D:\\мотор.TRM (/srv/d/мотор.trm): cannot open: No such file\n"
              "namesort: X.TRM: odd\n"
              "numsort: /tmp/a?[2Jb: cannot create: Permission denied\n");
}

TEST_F(FilesTest, HostConversionBothWays) {
    EXPECT_EQ(to_host("\x8F\xE0\xA8\xA2\xA5\xE2 \xF0\xF1"), "Привет Ёё");
    EXPECT_EQ(from_host("Привет Ёё").view(), "\x8F\xE0\xA8\xA2\xA5\xE2 \xF0\xF1");
    // clang-format off
    EXPECT_EQ(from_host("a\xE6\x97\xA5" "b").view(), "a?b");  // no code page 866 spelling
    EXPECT_EQ(from_host("a\xFF" "b").view(), "a?b");            // not UTF-8
    // clang-format on
    std::string s;
    EXPECT_TRUE(from_host_exact("мотор.usm", s));
    EXPECT_EQ(s, "\xAC\xAE\xE2\xAE\xE0.usm");
    EXPECT_FALSE(from_host_exact("\xE6\x97\xA5.usm", s));
    EXPECT_EQ(from_host(std::string(300, 'a')).length(), 255);
}
