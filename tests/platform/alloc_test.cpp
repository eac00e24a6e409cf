// The platform layer allocates nothing per file once it is warmed up: a
// global operator new and delete of this test program count every
// allocation and release while a round of path resolution, file opening,
// directory changes, searches and screen output runs again on a real tree
// with mixed-case host names, after warming rounds of the same calls.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "common/cp866.h"
#include "platform/files.h"
#include "platform/linux_dos.h"
#include "platform_fixture.h"

namespace {
// Raised only around a measured section, so the fixture, gtest and the checks may allocate freely
// without spoiling the counts.
bool g_counting = false;
long g_news = 0, g_deletes = 0;

// Counts the request before malloc is tried, so a failed one is counted too. A request for 0 bytes
// asks for 1, because malloc(0) may return null and must() would turn that into bad_alloc. Memory
// that the C library takes with malloc directly does not pass through here and is not counted.
void* counted_new(std::size_t n) {
    if (g_counting) ++g_news;
    return std::malloc(n ? n : 1);
}
// aligned_alloc wants a size that is a multiple of the alignment, so n is rounded up: 100 bytes
// aligned to 64 give (100 + 63) / 64 * 64 = 128.
void* counted_new_aligned(std::size_t n, std::align_val_t a) {
    if (g_counting) ++g_news;
    size_t align = static_cast<size_t>(a);
    return std::aligned_alloc(align, (n + align - 1) / align * align);
}
// Deleting a null pointer is legal and releases nothing, so it is not counted. free takes blocks
// of both malloc and aligned_alloc, which lets all the delete forms below share this function.
void counted_delete(void* p) {
    if (p && g_counting) ++g_deletes;
    std::free(p);
}
// Used by the throwing forms of new, which may not return null. The nothrow forms leave it out and
// hand the null to their caller.
void* must(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

// malloc and free underneath, so the sanitizer build still sees every block.
void* operator new(std::size_t n) { return must(counted_new(n)); }
void* operator new[](std::size_t n) { return must(counted_new(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_new(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_new(n); }
void* operator new(std::size_t n, std::align_val_t a) { return must(counted_new_aligned(n, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return must(counted_new_aligned(n, a)); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
// The size the compiler passes is ignored, since free finds the block's extent by itself.
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { counted_delete(p); }

namespace {

// What one round saw, kept in storage that does not allocate.
struct Round {
    Text hostMotor, hostPump, hostNasos, hostNew, hostAbs, hostRel;
    Str<80> motorLines[3], listingLine;
    int motorLineCount = 0;
    unsigned char base[8] = {};
    size_t baseGot = 0;
    bool opened[6] = {};
    Text dirs[6];
    bool chDirOk[6] = {};
    // missingExists starts as true, the wrong answer, so the check fails unless the round really
    // looked for the missing file.
    bool mkDirOk = false, eraseOk = false, exists = false, missingExists = true;
    // foundCount is the full number of results, while found keeps at most the first four of them.
    SearchRec found[4];
    size_t foundCount = 0, allCount = 0;
};

// Builds a tree with mixed-case names, maps drive D: to it and gives the tests a pipe to use as
// the screen. runRound makes the calls and only stores what it saw; check compares afterwards,
// when counting is off.
class AllocTest : public PlatformTest {
protected:
    // -1 means not open, so TearDown closes nothing if SetUp failed before the pipe was made.
    int pipeRd = -1, pipeWr = -1;
    std::string hostUpper;         // the temporary directory, upper-cased
    std::string host;              // the caller's host path, reused
    std::vector<SearchRec> found;  // the caller's search results, reused
    // Members, not locals of runRound, so that whatever room they hold lasts from one round to the
    // next.
    TextIn in;
    TextOut out;
    BinFile bin;

    void SetUp() override {
        PlatformTest::SetUp();
        // The second line ends in a bare LF and the others in CR LF, so readLine has to take both.
        // The size is 9 + 8 + 8 = 25 bytes, which check compares with the search record.
        put("_Usm/Line1/Src/Motor.usm", "L1: NOP\r\nMOV A,B\nJMP L1\r\n");
        put("_Usm/Line1/Src/pump.USM", "");
        put("_Usm/Line1/Src/\xD0\x9D\xD0\xB0\xD1\x81\xD0\xBE\xD1\x81.usm", "NOP\r\n");  // Насос.usm
        put("_Usm/Line1/Src/readme.txt", "");
        put("_Usm/Line1/Bases/Basa.Trm", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
        dir("_Usm/Line1/Out");
        setenv("USMC_DRIVE_D", tmp.c_str(), 1);
        ASSERT_EQ(chdir(tmp.c_str()), 0);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        pipeRd = fds[0];
        pipeWr = fds[1];
        // The write end stays open during the test, so a blocking read of an empty pipe would wait
        // for ever instead of reporting the end.
        ASSERT_EQ(fcntl(pipeRd, F_SETFL, O_NONBLOCK), 0);
        // Upper-casing the temporary directory too makes the absolute host paths differ in case
        // from the disk in their leading components as well.
        hostUpper = tmp;
        for (char& ch : hostUpper) ch = upcase(ch);
    }
    void TearDown() override {
        if (pipeRd >= 0) close(pipeRd);
        if (pipeWr >= 0) close(pipeWr);
        PlatformTest::TearDown();
    }

    // Reads until the pipe is empty, when the non-blocking read returns -1. Each check drains it,
    // so the next one sees the output of its own round alone.
    std::string drainScreen() {
        std::string s;
        char buf[4096];
        ssize_t n;
        while ((n = read(pipeRd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
        return s;
    }

    // One round of the calls that each file of a run makes. round varies the
    // name of the directory made, so that every round really creates one.
    void runRound(LinuxDos& dos, int round, Round& r) {
        // Clears what the round before left, so an old result cannot stand in for a step that
        // failed this time.
        r = Round{};
        dos.hostPath("D:\\_USM\\LINE1\\SRC\\MOTOR.USM", host);
        r.hostMotor = host;
        dos.hostPath("d:\\_usm\\line1\\src\\Pump.Usm", host);
        r.hostPump = host;
        dos.hostPath("D:\\_USM\\LINE1\\SRC\\Насос.USM"_cp, host);
        r.hostNasos = host;
        // NEW does not exist: the found components take their spelling from the disk and the rest
        // stays as given, ending in _Usm/Line1/NEW/FILE.CMM.
        dos.hostPath("D:\\_USM\\LINE1\\NEW\\FILE.CMM", host);
        r.hostNew = host;
        // Formatted into a stack buffer, because joining std::string objects here would allocate
        // inside the counted section.
        char absPath[PATH_MAX];
        std::snprintf(absPath, sizeof absPath, "%s/_USM/LINE1/SRC/MOTOR.USM", hostUpper.c_str());
        dos.hostPath(absPath, host);
        r.hostAbs = host;

        r.opened[0] = in.open(dos, "D:\\_USM\\LINE1\\SRC\\MOTOR.USM");
        while (!in.eof() && r.motorLineCount < 3) in.readLine(r.motorLines[r.motorLineCount++]);
        in.close();

        // Created as Prog.Lst and reopened below as PROG.LST; the disk keeps the spelling used at
        // creation.
        r.opened[1] = out.create(dos, "D:\\_USM\\LINE1\\OUT\\Prog.Lst");
        out.writeln("1  L1: NOP");
        out.writeln("Ошибок нет"_cp);
        out.close();
        r.opened[2] = in.open(dos, "D:\\_USM\\LINE1\\OUT\\PROG.LST");
        in.readLine(r.listingLine);
        in.close();

        r.opened[3] = bin.create(dos, "D:\\_USM\\LINE1\\OUT\\PROG.CMM");
        bin.write("\x11\x22", 2);
        bin.close();
        r.opened[4] = bin.openRead(dos, "D:\\_usm\\line1\\bases\\BASA.TRM");
        r.baseGot = bin.read(r.base, sizeof r.base);
        bin.close();

        r.opened[5] = out.create(dos, "D:\\_USM\\LINE1\\OUT\\Scratch.Tmp");
        out.close();
        r.eraseOk = dos.eraseRegular("D:\\_USM\\LINE1\\OUT\\SCRATCH.TMP", "cannot delete") == 0 &&
                    dos.entryOf("D:\\_USM\\LINE1\\OUT\\SCRATCH.TMP") == EntryKind::None;
        char newDir[] = "D:\\_USM\\LINE1\\OUT\\Dir00";
        // sizeof counts the closing NUL, so -3 and -2 address the two digits: round 13 turns Dir00
        // into Dir13. Two digits serve rounds 0 to 99.
        newDir[sizeof newDir - 3] = static_cast<char>('0' + round / 10);
        newDir[sizeof newDir - 2] = static_cast<char>('0' + round % 10);
        r.mkDirOk = dos.mkDir(newDir);

        r.chDirOk[0] = dos.chDir("D:\\_USM\\LINE1");
        r.dirs[0] = dos.getDir();
        // A relative name, resolved against the directory set two calls earlier.
        dos.hostPath("SRC\\MOTOR.USM", host);
        r.hostRel = host;
        r.chDirOk[1] = dos.chDir("SRC\\");
        r.dirs[1] = dos.getDir();
        dos.findAll("*.*", faAnyFile, found);
        r.allCount = found.size();
        r.chDirOk[2] = dos.chDir("..");
        r.dirs[2] = dos.getDir();
        char absDir[PATH_MAX];
        std::snprintf(absDir, sizeof absDir, "%s/_USM/LINE1/BASES", hostUpper.c_str());
        // Given a host path, chDir still leaves a DOS directory behind: getDir must then answer
        // D:\_USM\LINE1\BASES.
        r.chDirOk[3] = dos.chDir(absDir);
        r.dirs[3] = dos.getDir();
        // This change fails and must leave the current directory alone, so dirs[4] equals dirs[3].
        r.chDirOk[4] = dos.chDir("D:\\_USM\\LINE1\\MISSING");
        r.dirs[4] = dos.getDir();
        r.chDirOk[5] = dos.chDir("\\");
        r.dirs[5] = dos.getDir();

        r.exists = dos.entryOf("D:\\_USM\\LINE1\\SRC\\MOTOR.USM") == EntryKind::File;
        r.missingExists = dos.entryOf("D:\\_USM\\LINE1\\SRC\\NOPE.USM") != EntryKind::None;

        dos.findAll("D:\\_USM\\LINE1\\SRC\\*.USM", faAnyFile, found);
        r.foundCount = found.size();
        for (size_t i = 0; i < found.size() && i < 4; ++i) r.found[i] = found[i];

        dos.write("Обработано: "_cp);
        dos.writeln("MOTOR.USM");
        dos.gotoX(30);
        dos.write("Насос"_cp);
        dos.writeln();
        // The text must have reached the pipe before check drains it.
        dos.flush();
    }

    // Runs outside the counted section, so it may build strings. A failed ASSERT leaves only this
    // function; the calling loop goes on with its next round.
    void check(const Round& r, int round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(r.hostMotor.view(), path("_Usm/Line1/Src/Motor.usm"));
        EXPECT_EQ(r.hostPump.view(), path("_Usm/Line1/Src/pump.USM"));
        EXPECT_EQ(r.hostNasos.view(), path("_Usm/Line1/Src/Насос.usm"));
        EXPECT_EQ(r.hostNew.view(), path("_Usm/Line1/NEW/FILE.CMM"));
        EXPECT_EQ(r.hostAbs.view(), path("_Usm/Line1/Src/Motor.usm"));
        EXPECT_EQ(r.hostRel.view(), path("_Usm/Line1/Src/Motor.usm"));
        for (bool o : r.opened) EXPECT_TRUE(o);
        ASSERT_EQ(r.motorLineCount, 3);
        EXPECT_EQ(r.motorLines[0].view(), "L1: NOP");
        EXPECT_EQ(r.motorLines[1].view(), "MOV A,B");
        EXPECT_EQ(r.motorLines[2].view(), "JMP L1");
        EXPECT_EQ(r.listingLine.view(), "1  L1: NOP");
        // File contents stay in code page 866 and writeln ends a line with CR LF, whereas the
        // screen text below is expected in UTF-8 with a bare LF.
        EXPECT_EQ(slurp(path("_Usm/Line1/Out/Prog.Lst")),
                  std::string("1  L1: NOP\r\n") + std::string("Ошибок нет"_cp) + "\r\n");
        EXPECT_EQ(slurp(path("_Usm/Line1/Out/PROG.CMM")), "\x11\x22");
        ASSERT_EQ(r.baseGot, 8u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.base), 8), "\x01\x02\x03\x04\x05\x06\x07\x08");
        EXPECT_TRUE(r.eraseOk);
        EXPECT_FALSE(exists(path("_Usm/Line1/Out/Scratch.Tmp")));
        EXPECT_TRUE(r.mkDirOk);
        EXPECT_TRUE(exists(path("_Usm/Line1/Out/Dir" + std::to_string(round / 10) + std::to_string(round % 10))));
        const bool chOk[] = {true, true, true, true, false, true};
        const char* dirs[] = {"D:\\_USM\\LINE1",        "D:\\_USM\\LINE1\\SRC",   "D:\\_USM\\LINE1",
                              "D:\\_USM\\LINE1\\BASES", "D:\\_USM\\LINE1\\BASES", "D:\\"};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(r.chDirOk[i], chOk[i]) << i;
            EXPECT_EQ(r.dirs[i].view(), dirs[i]) << i;
        }
        EXPECT_EQ(r.allCount, 4u);  // MOTOR.USM, PUMP.USM, README.TXT, НАСОС: the 8.3 names of SRC
        EXPECT_TRUE(r.exists);
        EXPECT_FALSE(r.missingExists);
        ASSERT_EQ(r.foundCount, 3u);
        EXPECT_EQ(r.found[0].Name.view(), "MOTOR.USM");
        EXPECT_EQ(r.found[0].Size, 25);
        EXPECT_EQ(r.found[1].Name.view(), "PUMP.USM");
        // The Latin extension is raised to upper case, while the Cyrillic letters keep the case
        // they have on disk.
        EXPECT_EQ(r.found[2].Name.view(), "Насос.USM"_cp);
        // Columns count from 1, so gotoX(30) on a fresh line puts 29 blanks before the word.
        EXPECT_EQ(drainScreen(), "Обработано: MOTOR.USM\n" + std::string(29, ' ') + "Насос\n");
    }
};

// Shows that the replaced operators are really in use; without that, counts of zero in the next
// test would prove nothing. The two allocations are the int and the string, whose 100 characters
// are too many for its internal buffer. Only the int is released while counting is on, since s
// lives until the test ends.
TEST_F(AllocTest, CounterSeesAllocationsAndReleases) {
    g_news = g_deletes = 0;
    g_counting = true;
    auto p = std::make_unique<int>(7);
    std::string s(100, 'x');
    p.reset();
    g_counting = false;
    EXPECT_EQ(g_news, 2);
    EXPECT_EQ(g_deletes, 1);
    EXPECT_EQ(s.size(), 100u);
}

TEST_F(AllocTest, NothingIsAllocatedOnceWarm) {
    // One object serves all the rounds, since the room gained by warming would be lost with it.
    LinuxDos dos(pipeWr, nullFd);
    Round r;
    // Warming rounds: each makes a directory of its own, whose listing takes
    // one of the twelve kept; every one of them has taken its room after
    // twelve rounds.
    constexpr int WARM = 12;
    for (int round = 0; round < WARM; ++round) {
        runRound(dos, round, r);
        check(r, round);
    }
    // Rounds 12 to 14 go on with the numbering, so they too create new directories and change a
    // listing, rather than repeat a finished state.
    for (int round = WARM; round < WARM + 3; ++round) {
        g_news = g_deletes = 0;
        g_counting = true;
        runRound(dos, round, r);
        g_counting = false;
        EXPECT_EQ(g_news, 0) << "round " << round;
        // A release counts as a failure as well: a warm round should keep its storage, not give it
        // up.
        EXPECT_EQ(g_deletes, 0) << "round " << round;
        check(r, round);
    }
}

}  // namespace
