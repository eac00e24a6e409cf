// usmc -E: the preprocessed text on standard output, called directly and
// through the built program.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "compiler/preprocessor/preprocessor.h"
#include "tests/preprocessor/prep_fixture.h"

namespace {

// Calls PREPROCESS_ONLY with descriptor 1 turned to a temporary file and checks three results: the
// text written, the return code and the screen. SetUp lays out one source that expands and one
// that fails at its INCLUDE. The last test runs the built program through the shell on the same
// sources and expects the same text, with the exit status in place of the return code.
class DumpTest : public PrepTest {
protected:
    void SetUp() override {
        PrepTest::SetUp();
        baseEntry("MOTOR_ON___", "0012");
        // The name on disk has mixed case and the tests ask for motor1.usm; <@> still gives
        // MOTOR1.
        put("SRC/LINE1usm/Motor1.usm", {"<@>", "INCLUDE0 LOCAL,A,W", "MOV {MOTOR_ON}", "; Привет"_cp});
        put("SRC/LINE1usm/LOCAL.usm", {"MACROA  LOCAL %"});
        // The NOP behind the missing file must not appear in the output, since the text ends at
        // the failure.
        put("SRC/LINE1usm/BAD.usm", {"NOP", "INCLUDE MISSING,A", "NOP"});
    }
    // Standard output sent to a file while it lives.
    struct Capture {
        std::string path;
        int saved;
        explicit Capture(std::string p) : path(std::move(p)) {
            // Bytes still held by stdio belong to the old output and must leave before the
            // descriptor changes.
            std::fflush(stdout);
            saved = dup(1);
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            dup2(fd, 1);
            // Descriptor 1 keeps the file open after this.
            close(fd);
        }
        ~Capture() {
            dup2(saved, 1);
            close(saved);
            std::filesystem::remove(path);
        }
        // Read while the redirection still stands and without a flush, so it sees what has already
        // reached the descriptor.
        std::string text() const { return ReadFile(path); }
    };
    std::string dump(std::string_view file, int& rc) {
        // The destructor puts standard output back even when PREPROCESS_ONLY throws.
        Capture cap(tmp + ".stdout");
        rc = PREPROCESS_ONLY(*c, file);
        return cap.text();
    }
    const std::string want866 = "MOTOR1\n;--->INCLUDE0 LOCAL,A,W\n  LOCAL W\nMOV 0012\n" + std::string("; Привет"_cp) +
                                "\n";
};

TEST_F(DumpTest, WritesTheBufferAsASourceOfItsOwnDirectory) {
    int rc = -1;
    EXPECT_EQ(dump("D:\\SRC\\LINE1usm\\motor1.usm", rc), want866);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(screen(), "");
}

TEST_F(DumpTest, ConvertsLikeTheScreen) {
    // Without this variable the Russian comment comes out as in the plain literal, not as the _cp
    // bytes of want866.
    unsetenv("USMC_CONSOLE");
    int rc = -1;
    EXPECT_EQ(dump("D:\\SRC\\LINE1usm\\motor1.usm", rc),
              "MOTOR1\n;--->INCLUDE0 LOCAL,A,W\n  LOCAL W\nMOV 0012\n; Привет\n");
    EXPECT_EQ(rc, 0);
}

TEST_F(DumpTest, RelativePathsAndBareNames) {
    int rc = -1;
    ASSERT_TRUE(dos->chDir("D:\\SRC"));
    EXPECT_EQ(dump("LINE1usm/motor1.usm", rc), want866);
    EXPECT_EQ(rc, 0);
    // A bare name carries no directory, yet INCLUDE0 must still find LOCAL beside the source, here
    // in the current directory.
    ASSERT_TRUE(dos->chDir("D:\\SRC\\LINE1usm"));
    EXPECT_EQ(dump("motor1.usm", rc), want866);
    EXPECT_EQ(rc, 0);
}

TEST_F(DumpTest, FailureIsExitCodeOneAfterTheBuffer) {
    const std::string msg = std::string(";***** Отсутствует МАКРО-файл "_cp) + "MISSING*****";
    int rc = -1;
    // The text made up to the failure is still written, with the message as its last line. The
    // screen gets the message and the line naming the file.
    EXPECT_EQ(dump("D:\\SRC\\LINE1usm\\BAD.usm", rc), "NOP\n;--->INCLUDE MISSING,A\n" + msg + "\n");
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(screen(), msg + "\n" + std::string("Некорректный файл "_cp) + "BAD [   1 ] \n");
}

TEST_F(DumpTest, MissingFileIsTheFatalInputOutputError) {
    int rc = -1;
    EXPECT_THROW(dump("D:\\SRC\\LINE1usm\\NONE.usm", rc), FatalIo);
}

#ifdef USMC_BIN
// The built program: configuration from config.trm in the start directory,
// the screen on standard error, the text on standard output.
TEST_F(DumpTest, BuiltProgram) {
    putBytes("config.trm", "BASE=basa.trm\r\nEQVIP\r\n");
    putBytes("basa.trm", "MOTOR_ON___  0012\r\n");
    // The two streams go to separate files, and input comes from /dev/null so that the program
    // cannot wait for a key.
    std::string cmd = "cd '" + tmp +
                      "' && env -u USMC_DRIVE_D USMC_CONSOLE=cp866 '" USMC_BIN "' -E SRC/LINE1usm/motor1.usm >'" + tmp +
                      ".out' 2>'" + tmp + ".err' </dev/null";
    int st = std::system(cmd.c_str());
    // system() returns a wait status, so the exit code may be taken from it after this check.
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    auto slurp = [this](const std::string& p) { return tree.read(p); };
    EXPECT_EQ(slurp(tmp + ".out"), want866);

    cmd = "cd '" + tmp + "' && env -u USMC_DRIVE_D USMC_CONSOLE=cp866 '" USMC_BIN "' -E SRC/LINE1usm/bad.usm >'" + tmp +
          ".out' 2>'" + tmp + ".err' </dev/null";
    st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 1);
    const std::string msg = std::string(";***** Отсутствует МАКРО-файл "_cp) + "MISSING*****";
    EXPECT_EQ(slurp(tmp + ".out"), "NOP\n;--->INCLUDE MISSING,A\n" + msg + "\n");
    // The error stream is searched for the message, not compared as a whole.
    EXPECT_NE(slurp(tmp + ".err").find(msg + "\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(tmp + "/trmp.itg"));  // no run log
    // Both files lie beside the tmp directory, not in it, so removing that directory would not
    // take them along.
    std::filesystem::remove(tmp + ".out");
    std::filesystem::remove(tmp + ".err");
}
#endif

}  // namespace
