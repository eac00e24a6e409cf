// The 80-column screen on standard output and the keyboard on standard input.
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <functional>

#include "common/cp866.h"
#include "platform/linux_dos.h"
#include "platform_fixture.h"

namespace {

// The screen under test writes to a regular file, so these tests see the behaviour off a terminal,
// and the keyboard is /dev/null, which is at its end from the start.
class ScreenTest : public PlatformTest {
protected:
    // What the screen sends for ops, the LinuxDos ended afterwards.
    std::string screen(const std::function<void(LinuxDos&)>& ops) {
        std::string f = path("screen.out");
        // One test may call this many times under the same name; truncating makes the text
        // returned belong to this call alone.
        int fd = open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        {
            // The block ends dos before the file is read: a row still open is sent only then, and
            // the cases that leave one open, such as "85 left open", count on it. The descriptor
            // stays ours to close, after dos is gone.
            LinuxDos dos(fd, nullFd);
            ops(dos);
        }
        close(fd);
        return slurp(f);
    }
};

// A run of n equal characters; n must not be negative, since the cast would turn it into a huge
// length.
std::string x(int n, char c = 'x') { return std::string(static_cast<size_t>(n), c); }

}  // namespace

TEST_F(ScreenTest, RowsWrapAt80ColumnsAndTheCursorOverwrites) {
    struct Case {
        const char* what;
        std::function<void(LinuxDos&)> ops;
        // The whole byte stream expected, line ends included, so a stray blank or a second line
        // end at a wrap fails the case.
        std::string expect;
    } cases[] = {
        // clang-format off
        {"line", [](LinuxDos& d) { d.writeln("abc"); }, "abc\n"},
        {"80 then line end is one row", [](LinuxDos& d) { d.write(x(80)); d.writeln(); }, x(80) + "\n"},
        {"writeln of 80", [](LinuxDos& d) { d.writeln(x(80)); }, x(80) + "\n"},
        {"81 wraps", [](LinuxDos& d) { d.writeln(x(81)); }, x(80) + "\nx\n"},
        {"wrap in two writes", [](LinuxDos& d) { d.write(x(50)); d.write(x(40, 'y')); d.writeln(); },
         x(50) + x(30, 'y') + "\n" + x(10, 'y') + "\n"},
        {"200 wraps twice", [](LinuxDos& d) { d.writeln(x(200)); }, x(80) + "\n" + x(80) + "\n" + x(40) + "\n"},
        {"open row at the end has no line end", [](LinuxDos& d) { d.writeln("a"); d.write("tail"); }, "a\ntail"},
        {"85 left open", [](LinuxDos& d) { d.write(x(85)); }, x(80) + "\nxxxxx"},
        {"empty writeln ends the open row",
         [](LinuxDos& d) { d.write("a"); d.writeln(); d.writeln(); }, "a\n\n"},
        {"gotoX overwrites", [](LinuxDos& d) { d.write("abcdef"); d.gotoX(3); d.write("XY"); d.writeln(); },
         "abXYef\n"},
        {"gotoX past the end leaves blanks", [](LinuxDos& d) { d.write("ab"); d.gotoX(10); d.writeln("C"); },
         "ab       C\n"},
        {"gotoX without writing adds nothing", [](LinuxDos& d) { d.write("ab"); d.gotoX(10); d.writeln(); },
         "ab\n"},
        {"three columns", [](LinuxDos& d) {
             // Columns count from 1: ONE fills 1 to 3, so the gap up to 27 is 23 blanks; TWO fills
             // 27 to 29, and the gap up to 53 is 23 again.
             d.write("ONE"); d.gotoX(27); d.write("TWO"); d.gotoX(53); d.write("THREE"); d.writeln();
         }, "ONE" + x(23, ' ') + "TWO" + x(23, ' ') + "THREE\n"},
        {"trailing blanks are sent as written", [](LinuxDos& d) { d.writeln("ab  "); }, "ab  \n"},
        {"clrScr writes nothing off a terminal", [](LinuxDos& d) { d.clrScr(); d.writeln("a"); }, "a\n"},
        {"plain stream does not wrap", [](LinuxDos& d) { d.out(x(100)); d.outln("!"); }, x(100) + "!\n"},
        // clang-format on
    };
    for (const Case& c : cases) EXPECT_EQ(screen(c.ops), c.expect) << c.what;
}

TEST_F(ScreenTest, WhereXFollowsTheCursor) {
    // The checks run inside the callback, while the screen is alive; the text returned is of no
    // interest here.
    screen([](LinuxDos& d) {
        EXPECT_EQ(d.whereX(), 1);
        d.write("abc");
        EXPECT_EQ(d.whereX(), 4);
        d.gotoX(40);
        EXPECT_EQ(d.whereX(), 40);
        // Columns outside the row are clamped to its ends: 0 gives 1, and 200 below gives 80.
        d.gotoX(0);
        EXPECT_EQ(d.whereX(), 1);
        d.gotoX(200);
        EXPECT_EQ(d.whereX(), 80);
        d.writeln();
        EXPECT_EQ(d.whereX(), 1);
        // From column 1, 79 characters leave the cursor on column 80; the next one fills the row,
        // and the column reported goes back to 1.
        d.write(x(79));
        EXPECT_EQ(d.whereX(), 80);
        d.write("x");
        EXPECT_EQ(d.whereX(), 1);  // the cursor stands on the next row
    });
}

TEST_F(ScreenTest, CyrillicArrivesAsUtf8OrRawWithCp866Console) {
    auto ops = [](LinuxDos& d) {
        d.writeln("Обработано: 5"_cp);
        d.out("ёЁ"_cp);
    };
    EXPECT_EQ(screen(ops), "Обработано: 5\nёЁ");
    // Set between the two runs: screen() builds a new LinuxDos for each, so the second one starts
    // with the variable in place.
    setenv("USMC_CONSOLE", "cp866", 1);
    EXPECT_EQ(screen(ops), std::string("Обработано: 5"_cp) + "\n" + std::string("ёЁ"_cp));
}

TEST_F(ScreenTest, OpenRowIsSentBeforeWaitingForInput) {
    std::string f = path("screen.out");
    int fd = open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    {
        LinuxDos dos(fd, nullFd);
        dos.write("Question? ");
        EXPECT_EQ(slurp(f), "");  // not yet: it may still change
        // The keyboard is at its end, so this returns Enter at once; what matters is that the open
        // row goes out before the read.
        EXPECT_EQ(dos.readKey(), 13);
        EXPECT_EQ(slurp(f), "Question? ");
        // The part already sent is not sent again: the file ends up with the question once and the
        // answer straight after it.
        dos.writeln("answer");
        dos.flush();
        EXPECT_EQ(slurp(f), "Question? answer\n");
    }
    close(fd);
}

// --- keyboard ---------------------------------------------------------------

namespace {

// A pipe holding bytes, its write end closed: standard input at its end
// after them.
int input_pipe(const std::string& bytes) {
    int p[2];
    if (pipe(p) != 0) return -1;
    // All the bytes go in before anyone reads, so they must fit the pipe's buffer or this write
    // would block.
    if (!bytes.empty() && write(p[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -1;
    // With the write end left open, a reader would wait after the last byte instead of finding the
    // end of input. The caller closes the read end.
    close(p[1]);
    return p[0];
}

}  // namespace

using KeysTest = PlatformTest;

TEST_F(KeysTest, PipedEscIsOneKeyThenNoneAndEnterAtTheEnd) {
    int in = input_pipe("\033");
    ASSERT_GE(in, 0);
    LinuxDos dos(nullFd, in);
    EXPECT_TRUE(dos.keyPressed());
    EXPECT_TRUE(dos.keyPressed());  // still waiting: polling reads nothing away
    EXPECT_EQ(dos.readKey(), 27);
    EXPECT_FALSE(dos.keyPressed());
    EXPECT_FALSE(dos.keyPressed());
    // At the end of input each read gives Enter again, so a program asking for a key does not
    // hang.
    EXPECT_EQ(dos.readKey(), 13);
    EXPECT_EQ(dos.readKey(), 13);
    dos.readLine();  // returns at once
    close(in);
}

TEST_F(KeysTest, PipedBytesAreTheKeys) {
    int in = input_pipe("y\nab\033[A\nline two\nz");
    ASSERT_GE(in, 0);
    LinuxDos dos(nullFd, in);
    std::vector<int> keys;
    // Seven reads take "y", the line end as 13, "a", "b" and the three bytes of the arrow sequence
    // one by one. Off a terminal the sequence is not folded into a single key.
    for (int k = 0; k < 7; ++k) keys.push_back(dos.readKey());
    EXPECT_EQ(keys, (std::vector<int>{'y', 13, 'a', 'b', 27, '[', 'A'}));
    dos.readLine();  // the rest of this line: "\n"
    dos.readLine();  // "line two"
    EXPECT_TRUE(dos.keyPressed());
    EXPECT_EQ(dos.readKey(), 'z');
    EXPECT_FALSE(dos.keyPressed());
    EXPECT_EQ(dos.readKey(), 13);
    close(in);
}

TEST_F(KeysTest, StandardInputOfTheProcess) {
    // printf '\033' | program, and program < /dev/null, with the default
    // descriptors of a child process.
    struct Case {
        std::string input;
        // P and a code is a key found waiting, N and a code is a read with none waiting. Esc gives
        // P27, then the end of input gives N13; empty input gives N13 alone.
        const char* expect;
    } cases[] = {{"\033", "P27N13"}, {"", "N13"}};
    for (const Case& c : cases) {
        int in = c.input.empty() ? open("/dev/null", O_RDONLY) : input_pipe(c.input);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(in, 0);
            dup2(out[1], 1);
            close(out[0]);
            std::string seen;
            {
                // The default constructor is what is tested here, so both descriptors must be in
                // place on 0 and 1 before it runs.
                LinuxDos dos;
                if (dos.keyPressed()) seen += "P" + std::to_string(dos.readKey());
                if (!dos.keyPressed()) seen += "N" + std::to_string(dos.readKey());
                dos.write(seen);  // the open row is sent at the end
            }
            // Leaves without running the test framework's exit work in the child. No destructors
            // run either, which is why dos has its own block above.
            _exit(0);
        }
        // The parent's copy of the write end must go, or the read loop below would never see the
        // end of the child's output.
        close(out[1]);
        close(in);
        std::string got;
        char buf[64];
        ssize_t n;
        while ((n = read(out[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(got, c.expect) << "input size " << c.input.size();
    }
}

TEST_F(KeysTest, TerminalKeysAreRawWithoutEchoAndRestoredAfterwards) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    {
        // The slave side is the keyboard; the test types by writing to the master.
        LinuxDos dos(nullFd, slave);
        struct termios t;
        ASSERT_EQ(tcgetattr(slave, &t), 0);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_FALSE(dos.keyPressed());
        struct Case {
            std::string bytes;
            std::vector<int> keys;
        } cases[] = {
            // clang-format off
            {"\r", {13}},
            {"\n", {13}},
            {"\r\n", {13}},
            {"a\r\nb", {'a', 13, 'b'}},
            {"\033", {27}},
            {"\033[A", {0}},      // an arrow key: one key, not Esc
            {"\033[15~", {0}},    // F5
            {"\033OP", {0}},      // F1
            {"\033[Bq", {0, 'q'}},
            // clang-format on
        };
        for (const Case& c : cases) {
            ASSERT_EQ(write(master, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
            // Let the terminal pass every byte on before the keys are read.
            for (int wait = 0; wait < 100; ++wait) {
                // Without this wait keyPressed could find nothing yet and end the loop below
                // early, or see an Esc before the rest of its sequence. It gives up after about
                // 100 ms, and the comparison then decides.
                int avail = 0;
                ioctl(slave, FIONREAD, &avail);
                if (avail >= static_cast<int>(c.bytes.size())) break;
                usleep(1000);
            }
            std::vector<int> keys;
            while (dos.keyPressed()) keys.push_back(dos.readKey());
            EXPECT_EQ(keys, c.keys) << c.bytes.size() << " bytes";
        }
    }
    // Read only after dos has ended, since it is the end of dos that puts the modes back.
    struct termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    close(master);
    close(slave);
}

TEST_F(KeysTest, TerminalScreenShowsRowsAtOnceAndClears) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    // Otherwise the terminal could turn each LF into CR LF, and the bytes compared below would not
    // be those the screen sent.
    t.c_oflag &= static_cast<tcflag_t>(~OPOST);  // bytes as sent
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    {
        LinuxDos dos(slave, nullFd);
        dos.write("abc");  // shown at once on a terminal
        dos.gotoX(1);
        dos.write("X");  // the row is drawn again
        dos.writeln();
        dos.clrScr();
        dos.write("\x8F");  // П
    }
    std::string got;
    char buf[256];
    int fl = fcntl(master, F_GETFL);
    // The slave is still open, so a blocking read would wait forever once the output is drained;
    // this way the loop ends with an error return.
    fcntl(master, F_SETFL, fl | O_NONBLOCK);
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    // In order: the row as first written, CR and the whole row again with X over the a, the line
    // end, the clear and home sequences, then byte 8F as its two UTF-8 bytes.
    EXPECT_EQ(got, "abc\rXbc\n\033[2J\033[H\xD0\x9F");
    close(master);
    close(slave);
}
