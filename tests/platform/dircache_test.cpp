// The listings kept for the case-insensitive name match: which spelling a
// lookup finds, when a directory is read again, and that a change made by
// another process in the middle of a run is seen.
#include <sys/wait.h>

#include <cstdio>
#include <ctime>

#include "platform/dircache.h"
#include "platform/files.h"
#include "platform/linux_dos.h"
#include "platform_fixture.h"

namespace {

struct Spelling {
    const char* what;
    std::vector<std::string> entries;
    std::string wanted;
    std::string found;  // "" when there is none
};

class DirCacheTest : public PlatformTest {
protected:
    // The directory's time an hour back (with nanoseconds, as the file
    // system keeps them): a listing read now is trusted.
    void age(const std::string& rel) const { stamp(rel, -3600); }
    // An hour ahead: no listing read before then can be trusted.
    void future(const std::string& rel) const { stamp(rel, 3600); }
    void stamp(const std::string& rel, int seconds) const {
        struct timespec t[2];
        clock_gettime(CLOCK_REALTIME, &t[0]);
        t[0].tv_sec += seconds;
        t[0].tv_nsec = 123456789;
        t[1] = t[0];
        ASSERT_EQ(utimensat(AT_FDCWD, path(rel).c_str(), t, 0), 0);
    }

    // Creates the file from a process of its own, behind the cache's back.
    void createElsewhere(const std::string& rel) const {
        std::string p = path(rel);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            _exit(fd >= 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Waits until the file system's clock has passed the times of rel by
    // more than a timestamp step (two seconds where times are whole ms)
    // and more than the time the cache uses its own changes unchecked.
    void passStep(const std::string& rel) const {
        struct stat st;
        ASSERT_EQ(::stat(path(rel).c_str(), &st), 0);
        struct timespec res, now;
        clock_getres(CLOCK_REALTIME_COARSE, &res);
        int64_t step = res.tv_sec * 1000000000LL + res.tv_nsec;
        if (st.st_mtim.tv_nsec % 1000000 == 0) step = 2000000000LL;
        int64_t last = std::max(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                                st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec);
        int64_t until = last + 2 * step + DirCache::OWN_WINDOW_NS;
        for (;;) {
            clock_gettime(CLOCK_REALTIME_COARSE, &now);
            if (now.tv_sec * 1000000000LL + now.tv_nsec > until) break;
            usleep(1000);
        }
    }

    std::string lookup(DirCache& cache, const std::string& rel, const std::string& name) const {
        std::string p = path(rel) + "/" + name;
        size_t at = p.size() - name.size();
        return cache.match(p, at) ? p.substr(at) : std::string();
    }
};

void PrintTo(const Spelling& s, std::ostream* os) { *os << s.what; }

class DirCacheSpelling : public DirCacheTest, public ::testing::WithParamInterface<Spelling> {};

TEST_P(DirCacheSpelling, ExactSpellingWinsElseTheSmallest) {
    const Spelling& s = GetParam();
    dir("d");
    for (const std::string& e : s.entries) put("d/" + e, "");
    DirCache cache;
    EXPECT_EQ(lookup(cache, "d", s.wanted), s.found);
    EXPECT_EQ(lookup(cache, "d", s.wanted), s.found);  // the same from the kept listing
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, DirCacheSpelling,
    ::testing::Values(Spelling{"exact", {"a.usm", "A.USM", "A.usm"}, "A.usm", "A.usm"},
                      Spelling{"smallest_of_variants", {"a.usm", "a.USM", "A.uSm"}, "A.USM", "A.uSm"},
                      Spelling{"only_latin_letters_fold", {"\xD0\x90.usm"}, "\xD0\xB0.usm", ""},
                      Spelling{"longer_name_is_another", {"AB.USM", "A.USMX"}, "a.usm", ""},
                      Spelling{"neighbours_in_order", {"A.US", "a.usm", "A.USN", "B"}, "A.USM", "a.usm"},
                      Spelling{"empty_directory", {}, "X", ""}),
    [](const ::testing::TestParamInfo<Spelling>& i) { return std::string(i.param.what); });

TEST_F(DirCacheTest, MissingNamesCostNoDirectoryRead) {
    put("d/Motor.usm", "");
    age("d");
    DirCache cache;
    EXPECT_EQ(lookup(cache, "d", "MOTOR.USM"), "Motor.usm");
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(lookup(cache, "d", "N" + std::to_string(i) + ".CMM"), "");
        EXPECT_EQ(lookup(cache, "d", "motor.USM"), "Motor.usm");
    }
    EXPECT_EQ(cache.reads(), 1);
}

TEST_F(DirCacheTest, ListingReadWithinAStepOfTheDirectorysTimeIsReadAgain) {
    put("d/Motor.usm", "");
    future("d");
    DirCache cache;
    EXPECT_EQ(lookup(cache, "d", "MOTOR.USM"), "Motor.usm");
    EXPECT_EQ(lookup(cache, "d", "PUMP.USM"), "");
    EXPECT_EQ(cache.reads(), 2);
}

TEST_F(DirCacheTest, OwnChangesGoIntoTheListingWithoutARead) {
    put("d/Old.cmm", "");
    age("d");
    DirCache cache;
    EXPECT_EQ(lookup(cache, "d", "NEW.CMM"), "");
    put("d/New.cmm", "");
    cache.created(path("d/New.cmm"));
    ASSERT_EQ(unlink(path("d/Old.cmm").c_str()), 0);
    cache.removed(path("d/Old.cmm"));
    EXPECT_EQ(lookup(cache, "d", "NEW.CMM"), "New.cmm");
    EXPECT_EQ(lookup(cache, "d", "OLD.CMM"), "");
    EXPECT_EQ(cache.reads(), 1);

    // Many changes in one directory: the listing stays exact.
    for (int i = 0; i < 400; ++i) {
        std::string n = "F" + std::to_string(i) + ".lst";
        put("d/" + n, "");
        cache.created(path("d/" + n));
        if (i % 2 == 0) {
            ASSERT_EQ(unlink(path("d/" + n).c_str()), 0);
            cache.removed(path("d/" + n));
        }
    }
    EXPECT_EQ(lookup(cache, "d", "f398.LST"), "");
    EXPECT_EQ(lookup(cache, "d", "f399.LST"), "F399.lst");
    EXPECT_EQ(lookup(cache, "d", "new.cmm"), "New.cmm");
}

TEST_F(DirCacheTest, FileCreatedByAnotherProcessInTheMiddleOfARunIsFound) {
    put("_usm/line1usm/A.USM", "  HALT\r\n");
    dir("out");
    age("_usm/line1usm");
    age("out");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    TextIn in;
    TextOut out;
    std::string host;
    ASSERT_TRUE(in.open(dos, "D:\\_USM\\LINE1usm\\A.usm"));
    in.close();
    EXPECT_FALSE(dos_exists(dos, "D:\\_USM\\LINE1usm\\B.usm"));
    ASSERT_TRUE(out.create(dos, "D:\\OUT\\A.cmm"));
    out.close();

    // Another process adds a source and an output file.
    createElsewhere("_usm/line1usm/b.Usm");
    createElsewhere("out/X.CMN");
    EXPECT_TRUE(in.open(dos, "D:\\_USM\\LINE1usm\\B.usm"));
    in.close();
    ASSERT_TRUE(dos.hostPath("D:\\_USM\\LINE1usm\\B.usm", host));
    EXPECT_EQ(host, path("_usm/line1usm/b.Usm"));
    // In the output directory this program has just written: a change made
    // in the same timestamp step as its own is found at the latest once the
    // time the cache trusts its own changes has passed.
    passStep("out");
    ASSERT_TRUE(dos.hostPath("D:\\OUT\\x.cmn", host));
    EXPECT_EQ(host, path("out/X.CMN"));
    std::vector<SearchRec> found;
    dos.findAll("D:\\OUT\\*.CMN", faAnyFile, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Name.view(), "X.CMN");
}

TEST_F(DirCacheTest, ChangesOfAnotherProcessAreSeen) {
    put("d/Motor.usm", "");
    put("d/sub/Deep.usm", "");
    age("d");
    DirCache cache;
    EXPECT_EQ(lookup(cache, "d", "MOTOR.USM"), "Motor.usm");
    EXPECT_EQ(lookup(cache, "d/sub", "DEEP.USM"), "Deep.usm");

    // Deleted, and a smaller spelling added beside an existing one.
    ASSERT_EQ(unlink(path("d/Motor.usm").c_str()), 0);
    createElsewhere("d/MOTOR.usm");
    createElsewhere("d/pump.usm");
    createElsewhere("d/Pump.usm");
    EXPECT_EQ(lookup(cache, "d", "motor.usm"), "MOTOR.usm");
    EXPECT_EQ(lookup(cache, "d", "PUMP.USM"), "Pump.usm");

    // The directory replaced by another of the same name and time.
    struct stat before;
    ASSERT_EQ(::stat(path("d/sub").c_str(), &before), 0);
    ASSERT_EQ(rename(path("d/sub").c_str(), path("old").c_str()), 0);
    put("d/sub/deep.USM", "");
    struct timespec t[2] = {before.st_mtim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path("d/sub").c_str(), t, 0), 0);
    EXPECT_EQ(lookup(cache, "d/sub", "DEEP.USM"), "deep.USM");

    // Gone: nothing is found.
    std::filesystem::remove_all(path("d/sub"));
    EXPECT_EQ(lookup(cache, "d/sub", "DEEP.USM"), "");
}

TEST_F(DirCacheTest, ManyDirectoriesInTurnKeepTheirOwnListings) {
    for (int i = 0; i < 30; ++i) put("d" + std::to_string(i) + "/File" + std::to_string(i) + ".usm", "");
    DirCache cache;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(lookup(cache, "d" + std::to_string(i), "FILE" + std::to_string(i) + ".USM"),
                      "File" + std::to_string(i) + ".usm");
    EXPECT_EQ(lookup(cache, "d3", "FILE4.USM"), "");
}

TEST_F(DirCacheTest, DirectoryThatCannotBeListedStillFindsTheExactSpelling) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to change users";
    put("d/Motor.usm", "");
    ASSERT_EQ(chmod(path("d").c_str(), 0711), 0);  // searchable, not readable
    ASSERT_EQ(chmod(tmp.c_str(), 0755), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        DirCache cache;
        bool exact = lookup(cache, "d", "Motor.usm") == "Motor.usm";
        bool other = lookup(cache, "d", "MOTOR.USM").empty();
        _exit(exact && other ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// Macro files are read again and again: the copy kept of one never hides a
// change, whoever makes it and even when size and modification time stay.
TEST_F(DirCacheTest, KeptCopyOfAMacroFileNeverHidesAChange) {
    put("typmex/MOTOR.usm", "MACROA  ICON {M_ON}\r\n");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    struct timespec old[2];
    clock_gettime(CLOCK_REALTIME, &old[0]);
    old[0].tv_sec -= 3600;
    old[0].tv_nsec = 123456789;
    old[1] = old[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path("typmex/MOTOR.usm").c_str(), old, 0), 0);
    passStep("typmex/MOTOR.usm");  // its status change time too: a copy may be kept
    LinuxDos dos(nullFd, nullFd);
    TextIn in;
    auto first = [&] {
        Str<80> line;
        EXPECT_TRUE(in.open(dos, "D:\\TYPMEX\\MOTOR.usm"));
        in.readLine(line);
        bool more = !in.eof();
        in.close();
        return std::string(line.view()) + (more ? "+" : "");
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(first(), "MACROA  ICON {M_ON}");  // read, kept, from the copy

    // Another process writes the same number of bytes and puts the time back.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int fd = ::open(path("typmex/MOTOR.usm").c_str(), O_WRONLY | O_TRUNC);
        bool ok = fd >= 0 && write(fd, "MACROA  ICON {P_ON}\r\n", 21) == 21 && ::close(fd) == 0 &&
                  utimensat(AT_FDCWD, path("typmex/MOTOR.usm").c_str(), old, 0) == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(first(), "MACROA  ICON {P_ON}");

    // Grown by a line, and replaced by another file.
    put("typmex/MOTOR.usm", "MACROA  ICON {P_ON}\r\nMACROB  NOP\r\n");
    EXPECT_EQ(first(), "MACROA  ICON {P_ON}+");
    put("typmex/new.usm", "MACROA  WAIT 0005\r\n");
    ASSERT_EQ(rename(path("typmex/new.usm").c_str(), path("typmex/MOTOR.usm").c_str()), 0);
    EXPECT_EQ(first(), "MACROA  WAIT 0005");
    EXPECT_EQ(first(), "MACROA  WAIT 0005");
}

}  // namespace
