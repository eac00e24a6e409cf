// Drives, DOS paths, case-insensitive names, the current directory and the
// directory search of LinuxDos, on real temporary directories.
#include <sys/time.h>
#include <utime.h>

#include <ctime>

#include "common/cp866.h"
#include "platform/files.h"
#include "platform/linux_dos.h"
#include "platform_fixture.h"

namespace {

std::vector<std::string> names(const std::vector<SearchRec>& v) {
    std::vector<std::string> r;
    for (const SearchRec& s : v) r.emplace_back(s.Name.view());
    return r;
}

std::string read_all(Dos& dos, std::string_view dosPath) {
    TextIn in;
    if (!in.open(dos, dosPath)) return "<cannot open>";
    std::string r;
    Text line;
    while (!in.eof()) {
        in.readLine(line);
        r += std::string(line.view()) + "|";
    }
    return r;
}

}  // namespace

using PathsTest = PlatformTest;

TEST_F(PathsTest, DriveMappingMatchesComponentsIgnoringCase) {
    put("_usm/job.trm", "line\r\n");
    put("_usm/Other.Trm", "other\r\n");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    ASSERT_EQ(chdir(tmp.c_str()), 0);
    LinuxDos dos(nullFd, nullFd);
    EXPECT_EQ(dos.getDir().view(), "D:\\");
    struct Case {
        const char* dosPath;
        const char* content;
    } cases[] = {
        {"D:\\_USM\\JOB.TRM", "line|"},
        {"d:\\_usm\\job.trm", "line|"},
        {"D:/_USM/JOB.TRM", "line|"},
        {"D:\\\\_USM\\\\JOB.TRM", "line|"},           // doubled separators
        {"D:\\_USM\\.\\..\\_USM\\JOB.TRM", "line|"},  // . and ..
        {"D:\\..\\_USM\\JOB.TRM", "line|"},           // .. stays at the root
        {"D:\\...\\_USM\\JOB.TRM", "line|"},          // so does ...
        {"D:\\_USM\\JOB.TRM.", "line|"},              // "NAME." is NAME
        {"_usm\\job.trm", "line|"},                   // relative to D:\\, the start directory
        {"JOB.TRM", "<cannot open>"},
        {"D:\\_USM\\OTHER.TRM", "other|"},
        {"D:\\_USM\\NOPE.TRM", "<cannot open>"},
        {"D:\\_USM", "<cannot open>"},           // a directory is not a file
        {"Q:\\_USM\\JOB.TRM", "<cannot open>"},  // unmapped drive
    };
    for (const Case& c : cases) EXPECT_EQ(read_all(dos, c.dosPath), c.content) << c.dosPath;

    std::string host;
    ASSERT_TRUE(dos.hostPath("D:\\_USM\\JOB.TRM", host));
    EXPECT_EQ(host, path("_usm/job.trm"));
    // Missing components keep the spelling given.
    ASSERT_TRUE(dos.hostPath("D:\\_USM\\New\\File.Cmm", host));
    EXPECT_EQ(host, path("_usm/New/File.Cmm"));
    // A path beginning with '/' is a host path, matched ignoring case.
    std::string upper = tmp;
    for (char& ch : upper) ch = upcase(ch);
    EXPECT_EQ(read_all(dos, upper + "/_USM/JOB.TRM"), "line|");
    ASSERT_TRUE(dos.hostPath(upper + "\\_USM\\JOB.TRM", host));
    EXPECT_EQ(host, path("_usm/job.trm"));
}

TEST_F(PathsTest, UnmappedDriveDoesNotExist) {
    dir("x");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    std::string host;
    EXPECT_FALSE(dos.hostPath("E:\\X", host));
    EXPECT_EQ(dos.entryOf("E:\\X"), EntryKind::None);
    EXPECT_FALSE(dos.chDir("E:\\"));
    EXPECT_FALSE(dos.mkDir("E:\\NEW"));
    EXPECT_EQ(dos.eraseRegular("E:\\X", "cannot delete"), 0);  // nothing there to delete
    TextOut out;
    EXPECT_FALSE(out.create(dos, "E:\\A.TXT"));
    BinFile bin;
    EXPECT_FALSE(bin.openRead(dos, "E:\\A.TXT"));
    std::vector<SearchRec> found;
    dos.findAll("E:\\*.*", faAnyFile, found);
    EXPECT_TRUE(found.empty());
    // The mapped drive works.
    EXPECT_EQ(dos.entryOf("D:\\X"), EntryKind::Dir);
    EXPECT_TRUE(dos.chDir("D:\\X"));
}

TEST_F(PathsTest, StartDirectoryIsTheLongestMappingHoldingTheWorkingDirectory) {
    dir("_usm/line1");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    setenv("USMC_DRIVE_E", path("_usm").c_str(), 1);
    ASSERT_EQ(chdir(path("_usm/line1").c_str()), 0);
    {
        LinuxDos dos(nullFd, nullFd);
        EXPECT_EQ(dos.getDir().view(), "E:\\LINE1");
    }
    unsetenv("USMC_DRIVE_E");
    {
        LinuxDos dos(nullFd, nullFd);
        EXPECT_EQ(dos.getDir().view(), "D:\\_USM\\LINE1");
        put("_usm/line1/config.trm", "cfg\r\n");
        EXPECT_EQ(read_all(dos, "config.trm"), "cfg|");
    }
    unsetenv("USMC_DRIVE_D");
    {
        // No mapping holds it: C: is the working directory itself.
        LinuxDos dos(nullFd, nullFd);
        EXPECT_EQ(dos.getDir().view(), "C:\\");
        EXPECT_EQ(dos.driveRoot('C'), path("_usm/line1"));
        EXPECT_EQ(read_all(dos, "C:\\CONFIG.TRM"), "cfg|");
    }
}

TEST_F(PathsTest, CurrentDirectoryIsKeptAsDosPath) {
    dir("_usm/Line1");
    dir("bases");
    put("bases/basa.trm", "b\r\n");
    put("_usm/Line1/a.usm", "a\r\n");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    setenv("USMC_DRIVE_F", path("bases").c_str(), 1);
    ASSERT_EQ(chdir(tmp.c_str()), 0);
    LinuxDos dos(nullFd, nullFd);
    struct Step {
        const char* to;
        bool ok;
        const char* dirAfter;
    } steps[] = {
        {"D:\\", true, "D:\\"},
        {"_usm", true, "D:\\_USM"},
        {"line1", true, "D:\\_USM\\LINE1"},
        {"..", true, "D:\\_USM"},
        {"\\_USM\\LINE1\\", true, "D:\\_USM\\LINE1"},  // trailing separator tolerated
        {"missing", false, "D:\\_USM\\LINE1"},
        {"A.USM", false, "D:\\_USM\\LINE1"},  // a file is not a directory
        {"F:\\", true, "F:\\"},               // the drive changes with it
        {"D:\\_USM\\LINE1", true, "D:\\_USM\\LINE1"},
        {"", false, "D:\\_USM\\LINE1"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(dos.chDir(s.to), s.ok) << s.to;
        EXPECT_EQ(dos.getDir().view(), s.dirAfter) << s.to;
    }
    EXPECT_EQ(read_all(dos, "a.usm"), "a|");
    EXPECT_EQ(read_all(dos, "F:BASA.TRM"), "b|");  // drive-relative
    // The process's own working directory did not change.
    char* c = getcwd(nullptr, 0);
    EXPECT_EQ(std::string(c), tmp);
    free(c);
    // A host path inside a mapping is shown as the DOS path.
    EXPECT_TRUE(dos.chDir(path("_usm")));
    EXPECT_EQ(dos.getDir().view(), "D:\\_USM");
}

// A host directory on no drive (PATHCMM=/srv/out, PATHUSM=/srv/usm, from a
// start directory elsewhere) can be made current: it is shown as a host
// path, relative names resolve against it, and the drives stay usable.
TEST_F(PathsTest, HostDirectoryOnNoDriveCanBeCurrent) {
    dir("start");
    dir("Srv/Usm/Line1usm");
    put("Srv/Usm/Line1usm/a.usm", "a\r\n");
    ASSERT_EQ(chdir(path("start").c_str()), 0);
    LinuxDos dos(nullFd, nullFd);
    ASSERT_EQ(dos.getDir().view(), "C:\\");
    std::string upper = tmp;
    for (char& ch : upper) ch = upcase(ch);
    EXPECT_TRUE(dos.chDir(upper + "/SRV/USM"));
    EXPECT_EQ(dos.getDir().view(), upper + "/SRV/USM");
    EXPECT_EQ(read_all(dos, "LINE1USM\\A.USM"), "a|");
    EXPECT_TRUE(dos.chDir("line1usm"));
    EXPECT_EQ(dos.getDir().view(), upper + "/SRV/USM/LINE1USM");
    EXPECT_TRUE(dos.mkDir("NEW"));
    EXPECT_TRUE(std::filesystem::is_directory(path("Srv/Usm/Line1usm/NEW")));
    EXPECT_GT(dos.diskFree(), 0);
    // Back to the start directory by its DOS name, as a run ends.
    EXPECT_TRUE(dos.chDir("C:\\"));
    EXPECT_EQ(dos.getDir().view(), "C:\\");
    EXPECT_EQ(read_all(dos, "..\\SRV\\USM\\LINE1USM\\A.USM"), "<cannot open>");  // never above the root of C:
}

TEST_F(PathsTest, CreatedNamesKeepTheirSpellingExistingEntriesAreReused) {
    dir("Out");
    put("Out/prog.cmm", "old");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    EXPECT_TRUE(dos.mkDir("D:\\NewDir"));
    EXPECT_FALSE(dos.mkDir("D:\\NEWDIR"));  // exists already, whatever the case
    EXPECT_FALSE(dos.mkDir("D:\\NoParent\\Sub"));
    {
        TextOut t;
        ASSERT_TRUE(t.create(dos, "D:\\OUT\\Prog.Lst"));
        t.writeln("x");
        t.close();
    }
    {
        BinFile b;
        ASSERT_TRUE(b.create(dos, "D:\\OUT\\PROG.CMM"));  // overwrites prog.cmm
        b.write("new", 3);
        b.close();
    }
    EXPECT_EQ(list(), (std::vector<std::string>{"NewDir", "Out"}));
    EXPECT_EQ(list("Out"), (std::vector<std::string>{"Prog.Lst", "prog.cmm"}));
    EXPECT_EQ(slurp(path("Out/prog.cmm")), "new");
    EXPECT_EQ(dos.eraseRegular("D:\\OUT\\PROG.LST", "cannot delete"), 0);
    EXPECT_EQ(dos.eraseRegular("D:\\OUT\\PROG.LST", "cannot delete"), 0);  // already gone: deleted all the same
    EXPECT_EQ(dos.eraseRegular("D:\\OUT", "cannot delete"), 0);            // not a file: left alone
    EXPECT_EQ(list("Out"), (std::vector<std::string>{"prog.cmm"}));
    EXPECT_EQ(dos.entryOf("D:\\OUT\\PROG.LST"), EntryKind::None);
    // A directory cannot be opened or created as a file.
    TextIn in;
    EXPECT_FALSE(in.open(dos, "D:\\OUT"));
    TextOut t;
    EXPECT_FALSE(t.create(dos, "D:\\OUT"));
    BinFile b;
    EXPECT_FALSE(b.openRead(dos, "D:\\out"));
}

TEST_F(PathsTest, ExactSpellingWinsOverOtherCases) {
    put("a.txt", "lower\r\n");
    put("A.TXT", "upper\r\n");
    put("A.txt", "mixed\r\n");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    EXPECT_EQ(read_all(dos, "D:\\a.txt"), "lower|");
    EXPECT_EQ(read_all(dos, "D:\\A.TXT"), "upper|");
    EXPECT_EQ(read_all(dos, "D:\\a.TXT"), "upper|");  // smallest in byte order
    std::vector<SearchRec> found;
    dos.findAll("D:\\*.TXT", faAnyFile, found);
    ASSERT_EQ(names(found), (std::vector<std::string>{"A.TXT"}));
}

TEST_F(PathsTest, SearchShowsOnly83NamesUpperCasedAndSorted) {
    put("src/motor.USM", "12345");
    put("src/AB.USM", "");
    put("src/zeta.usm", "");
    put("src/ABCDEFGHI.USM", "");  // 9 + 3
    put("src/two.dots.usm", "");
    put("src/B C.USM", "");
    put("src/X.USMX", "");
    put("src/.hidden.usm", "");
    put("src/\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.usm", "");  // файл.usm: 4 + 3 in code page 866
    put("src/\xE6\x97\xA5.usm", "");                      // no code page 866 spelling
    put("src/readme.txt", "");
    dir("src/Sub.usm");
    put("other/Motor.usm", "");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    std::vector<SearchRec> found;

    dos.findAll("D:\\SRC\\*.USM", faArchive, found);
    EXPECT_EQ(names(found),
              (std::vector<std::string>{"AB.USM", "MOTOR.USM", "ZETA.USM", std::string("файл"_cp) + ".USM"}));
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[1].Attr, faArchive);
    EXPECT_EQ(found[1].Size, 5);

    dos.findAll("D:\\OTHER\\*.USM", faArchive, found);
    EXPECT_EQ(names(found), (std::vector<std::string>{"MOTOR.USM"}));

    dos.findAll("D:\\SRC\\A*.USM", faArchive, found);
    EXPECT_EQ(names(found), (std::vector<std::string>{"AB.USM"}));

    // Directories only when the mask asks for them; "every attribute" does.
    dos.findAll("D:\\SRC\\S*.*", faArchive, found);
    EXPECT_TRUE(found.empty());
    dos.findAll("D:\\SRC\\S*.*", faAnyFile, found);
    ASSERT_EQ(names(found), (std::vector<std::string>{"SUB.USM"}));
    EXPECT_EQ(found[0].Attr, faDirectory);
    dos.findAll("D:\\SRC\\SUB.USM", faDirectory, found);
    EXPECT_EQ(names(found), (std::vector<std::string>{"SUB.USM"}));

    // Invisible to the search, but still open by name.
    TextIn in;
    EXPECT_TRUE(in.open(dos, "D:\\SRC\\ABCDEFGHI.USM"));
    EXPECT_TRUE(in.open(dos, "D:\\SRC\\two.dots.usm"));
}

TEST_F(PathsTest, WildcardsMatchNameAndExtensionSeparately) {
    for (const char* n : {"A", "AB", "ABC.D", "ABC.DE", "X.USM", "ABCDEFGH.XYZ"}) put(std::string("w/") + n, "");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    ASSERT_EQ(chdir(path("w").c_str()), 0);
    LinuxDos dos(nullFd, nullFd);
    using V = std::vector<std::string>;
    struct Case {
        const char* pattern;
        V expect;
    } cases[] = {
        {"*.*", {"A", "AB", "ABC.D", "ABC.DE", "ABCDEFGH.XYZ", "X.USM"}},
        {"*", {"A", "AB"}},
        {"?", {"A"}},  // ? also matches the end of the name
        {"??", {"A", "AB"}},
        {"A?C.*", {"ABC.D", "ABC.DE"}},
        {"*.D?", {"ABC.D", "ABC.DE"}},
        {"*.?", {"A", "AB", "ABC.D"}},
        {"AB*X.*", {"AB", "ABC.D", "ABC.DE", "ABCDEFGH.XYZ"}},  // what follows * is ignored
        {"x.usm", {"X.USM"}},
        {"abcdefghij.xyzw", {"ABCDEFGH.XYZ"}},  // the parts are cut to 8 and 3, as DOS does
        {"?.USM", {"X.USM"}},
        {"Q*.*", {}},
        {"D:*.USM", {"X.USM"}},  // drive-relative
        {"D:\\W\\*.USM", {"X.USM"}},
        {"D:\\W\\", {}},
    };
    std::vector<SearchRec> found;
    for (const Case& c : cases) {
        dos.findAll(c.pattern, faAnyFile, found);
        EXPECT_EQ(names(found), c.expect) << c.pattern;
    }
}

TEST_F(PathsTest, SearchReportsPackedDosTime) {
    put("t/a.dat", "");
    struct tm tm = {};
    tm.tm_year = 2001 - 1900;
    tm.tm_mon = 2;  // March
    tm.tm_mday = 4;
    tm.tm_hour = 5;
    tm.tm_min = 6;
    tm.tm_sec = 8;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    struct utimbuf ub = {t, t};
    ASSERT_EQ(utime(path("t/a.dat").c_str(), &ub), 0);
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    std::vector<SearchRec> found;
    dos.findAll("D:\\T\\*.*", faAnyFile, found);
    ASSERT_EQ(found.size(), 1u);
    uint32_t date = (21u << 9) | (3u << 5) | 4u;
    uint32_t tim = (5u << 11) | (6u << 5) | 4u;
    EXPECT_EQ(found[0].Time, date << 16 | tim);
}

TEST_F(PathsTest, ClockAndFreeSpaceFollowTheEnvironment) {
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    ASSERT_EQ(chdir(tmp.c_str()), 0);
    {
        LinuxDos dos(nullFd, nullFd);
        EXPECT_LE(dos.ticks(), 0x1800B0u);  // ticks of one day
        EXPECT_GT(dos.diskFree(), 0);
        DateTime d = dos.now();
        EXPECT_GE(d.year, 2020);
    }
    setenv("USMC_TICKS", "1234", 1);
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    setenv("USMC_FREE_BYTES", "5000000000", 1);
    LinuxDos dos(nullFd, nullFd);
    EXPECT_EQ(dos.ticks(), 1234u);
    EXPECT_EQ(dos.diskFree(), INT64_C(5000000000));
    DateTime d = dos.now();
    EXPECT_EQ(d.year, 2023);
    EXPECT_EQ(d.month, 11);
    EXPECT_EQ(d.day, 14);
    EXPECT_EQ(d.hour, 22);
    EXPECT_EQ(d.minute, 13);
    EXPECT_EQ(d.second, 20);
}

// The tick counter at the moment of the clock, worked out from the local
// time of day: 1193180 / 65536 ticks a second since midnight.
uint32_t ticks_of_clock() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    int64_t us = (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * INT64_C(1000000) + ts.tv_nsec / 1000;
    return static_cast<uint32_t>(us * 1193180 / (INT64_C(65536) * 1000000));
}

TEST_F(PathsTest, TickCounterMovesOnWithTheClock) {
    // Once it has moved on, the counter holds the tick of the clock (or the
    // one before, when the clock has just moved on again), counted from
    // local midnight: three hours east of UTC here.
    constexpr uint32_t DAY = 0x1800B0;
    const char* tz = std::getenv("TZ");
    std::string oldTz = tz ? tz : "";
    setenv("TZ", "EAST-3", 1);
    tzset();
    LinuxDos dos(nullFd, nullFd);
    uint32_t first = dos.ticks();
    uint32_t seen = first, clock = 0;
    for (int i = 0; i < 5000 && seen == first; ++i) {
        usleep(1000);
        seen = dos.ticks();
        clock = ticks_of_clock();
    }
    ASSERT_NE(seen, first) << "the counter stayed at " << first;
    EXPECT_LT(seen, DAY);
    uint32_t behind = (clock + DAY - seen) % DAY;
    EXPECT_LE(behind, 18u) << "counter " << seen << ", clock " << clock;  // within a second under load
    if (tz) setenv("TZ", oldTz.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}
