// The listings kept for the case-insensitive name match and the kept copies
// of macro files: which spelling a lookup finds, when a directory is read
// again, and that a change made by another process in the middle of a run
// is seen. Every behaviour is shown twice: with the directories watched
// (the kernel reports changes) and checked by their times alone (as on a
// file system that reports nothing).
#include <sys/mman.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <functional>

#include "platform/dircache.h"
#include "platform/files.h"
#include "platform/linux_dos.h"
#include "platform_fixture.h"

namespace {

int64_t nanos(const struct timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

struct Mode {
    const char* what;
    bool watch;
};
const Mode kWatched{"watched", true};
const Mode kTimed{"timed", false};

void PrintTo(const Mode& m, std::ostream* os) { *os << m.what; }

class DirCacheTest : public PlatformTest {
protected:
    // The directory's time an hour back (with nanoseconds, as the file
    // system keeps them): a listing read now is trusted by its time.
    void age(const std::string& rel) const { stamp(rel, -3600); }
    // An hour ahead: no listing read before then can be trusted by its time.
    void future(const std::string& rel) const { stamp(rel, 3600); }
    void stamp(const std::string& rel, int seconds) const {
        std::array<struct timespec, 2> t = timesFromNow(seconds);
        ASSERT_EQ(utimensat(AT_FDCWD, path(rel).c_str(), t.data(), 0), 0);
    }
    // Access and modification times seconds from now, with nanoseconds as
    // the file system keeps them.
    static std::array<struct timespec, 2> timesFromNow(int seconds) {
        struct timespec t;
        clock_gettime(CLOCK_REALTIME, &t);
        t.tv_sec += seconds;
        t.tv_nsec = 123456789;
        return {t, t};
    }

    // Runs change in a process of its own, behind the cache's back.
    static void elsewhere(const std::function<bool()>& change) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) _exit(change() ? 0 : 1);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    void createElsewhere(const std::string& rel) const {
        std::string p = path(rel);
        elsewhere([p] {
            int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            return fd >= 0 && ::close(fd) == 0;
        });
    }
    // Writes bytes over the file (same size) from another process and puts
    // its times back to times.
    void rewriteElsewhere(const std::string& rel, const std::string& bytes, const struct timespec* times) const {
        std::string p = path(rel);
        elsewhere([p, bytes, times] {
            int fd = ::open(p.c_str(), O_WRONLY);
            bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                      ::close(fd) == 0;
            return ok && (!times || utimensat(AT_FDCWD, p.c_str(), times, 0) == 0);
        });
    }

    // Waits until the file system's clock has passed the times of rel by
    // more than a timestamp step (two seconds where times are whole ms)
    // and more than the time the cache uses its own changes unchecked.
    void passStep(const std::string& rel) const {
        struct stat st;
        ASSERT_EQ(::stat(path(rel).c_str(), &st), 0);
        struct timespec res, now;
        clock_getres(CLOCK_REALTIME_COARSE, &res);
        int64_t step = nanos(res);
        if (st.st_mtim.tv_nsec % 1000000 == 0) step = 2000000000LL;
        int64_t last = std::max(nanos(st.st_mtim), nanos(st.st_ctim));
        int64_t until = last + 2 * step + DirCache::OWN_WINDOW_NS;
        for (;;) {
            clock_gettime(CLOCK_REALTIME_COARSE, &now);
            if (nanos(now) > until) break;
            usleep(1000);
        }
    }
    // Waits ns on the clock that only goes forward, and two ticks of its
    // coarse form (which the cache reads) more.
    static void waitFor(int64_t ns) {
        struct timespec from, now, tick;
        if (clock_getres(CLOCK_MONOTONIC_COARSE, &tick) == 0) ns += 2 * nanos(tick);
        clock_gettime(CLOCK_MONOTONIC, &from);
        do {
            usleep(1000);
            clock_gettime(CLOCK_MONOTONIC, &now);
        } while (nanos(now) - nanos(from) <= ns);
    }

    std::string lookup(DirCache& cache, const std::string& rel, const std::string& name) const {
        std::string p = path(rel) + "/" + name;
        size_t at = p.size() - name.size();
        return cache.match(p, at) ? p.substr(at) : std::string();
    }
};

// The tests that hold in both modes.
class DirCacheModes : public DirCacheTest, public ::testing::WithParamInterface<Mode> {
protected:
    bool watched() const { return GetParam().watch; }
    // Checked by time, a change another process makes is seen once the
    // timestamp step of the change has passed; watched, at once.
    void settle(const std::string& rel) const {
        if (!watched()) passStep(rel);
    }
    // The cache watches the directory when it should.
    void expectWatched(const DirCache& cache, const std::string& rel) const {
        EXPECT_EQ(cache.watched(path(rel)), watched()) << rel;
    }
};

INSTANTIATE_TEST_SUITE_P(Modes, DirCacheModes, ::testing::Values(kWatched, kTimed),
                         [](const ::testing::TestParamInfo<Mode>& i) { return std::string(i.param.what); });

struct Spelling {
    const char* what;
    std::vector<std::string> entries;
    std::string wanted;
    std::string found;  // "" when there is none
};

class DirCacheSpelling : public DirCacheTest, public ::testing::WithParamInterface<std::tuple<Spelling, Mode>> {};

TEST_P(DirCacheSpelling, ExactSpellingWinsElseTheSmallest) {
    const Spelling& s = std::get<0>(GetParam());
    dir("d");
    for (const std::string& e : s.entries) put("d/" + e, "");
    DirCache cache(std::get<1>(GetParam()).watch);
    EXPECT_EQ(lookup(cache, "d", s.wanted), s.found);
    EXPECT_EQ(lookup(cache, "d", s.wanted), s.found);  // the same from the kept listing
    // The last name of a path: the same rules.
    std::string p = path("d/" + s.wanted);
    size_t at = p.size() - s.wanted.size();
    bool found = false;
    ASSERT_TRUE(cache.matchLast(p, at, found));
    EXPECT_EQ(found ? p.substr(at) : std::string(), s.found);
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, DirCacheSpelling,
    ::testing::Combine(
        ::testing::Values(Spelling{"exact", {"a.usm", "A.USM", "A.usm"}, "A.usm", "A.usm"},
                          Spelling{"smallest_of_variants", {"a.usm", "a.USM", "A.uSm"}, "A.USM", "A.uSm"},
                          Spelling{"only_latin_letters_fold", {"\xD0\x90.usm"}, "\xD0\xB0.usm", ""},
                          Spelling{"longer_name_is_another", {"AB.USM", "A.USMX"}, "a.usm", ""},
                          Spelling{"neighbours_in_order", {"A.US", "a.usm", "A.USN", "B"}, "A.USM", "a.usm"},
                          Spelling{"empty_directory", {}, "X", ""}),
        ::testing::Values(kWatched, kTimed)),
    [](const ::testing::TestParamInfo<std::tuple<Spelling, Mode>>& i) {
        return std::string(std::get<0>(i.param).what) + "_" + std::get<1>(i.param).what;
    });

TEST_P(DirCacheModes, MissingNamesCostNoDirectoryRead) {
    put("d/Motor.usm", "");
    age("d");
    DirCache cache(watched());
    EXPECT_EQ(lookup(cache, "d", "MOTOR.USM"), "Motor.usm");
    expectWatched(cache, "d");
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(lookup(cache, "d", "N" + std::to_string(i) + ".CMM"), "");
        EXPECT_EQ(lookup(cache, "d", "motor.USM"), "Motor.usm");
    }
    EXPECT_EQ(cache.reads(), 1);
}

// By time, a listing read within a step of the directory's time cannot be
// told from one missing a change of that step: it is read again. Watched,
// the kernel's reports keep it exact, whatever the time.
TEST_P(DirCacheModes, ListingReadWithinAStepOfTheDirectorysTime) {
    put("d/Motor.usm", "");
    future("d");
    DirCache cache(watched());
    EXPECT_EQ(lookup(cache, "d", "MOTOR.USM"), "Motor.usm");
    EXPECT_EQ(lookup(cache, "d", "PUMP.USM"), "");
    EXPECT_EQ(cache.reads(), watched() ? 1 : 2);
}

TEST_P(DirCacheModes, OwnChangesGoIntoTheListingWithoutARead) {
    put("d/Old.cmm", "");
    age("d");
    DirCache cache(watched());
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
    if (watched()) {
        EXPECT_EQ(cache.reads(), 1);  // the kernel's reports of them change nothing
    }
}

TEST_P(DirCacheModes, FileCreatedByAnotherProcessInTheMiddleOfARunIsFound) {
    put("_usm/line1usm/A.USM", "  HALT\r\n");
    dir("out");
    age("_usm/line1usm");
    age("out");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd, watched());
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
    // In the output directory this program has just written: by time, a
    // change made in the same timestamp step as its own is found at the
    // latest once the time the cache trusts its own changes has passed;
    // watched, at once.
    settle("out");
    ASSERT_TRUE(dos.hostPath("D:\\OUT\\x.cmn", host));
    EXPECT_EQ(host, path("out/X.CMN"));
    std::vector<SearchRec> found;
    dos.findAll("D:\\OUT\\*.CMN", faAnyFile, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Name.view(), "X.CMN");
}

TEST_P(DirCacheModes, ChangesOfAnotherProcessAreSeen) {
    put("d/Motor.usm", "");
    put("d/sub/Deep.usm", "");
    age("d");
    DirCache cache(watched());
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

// A create, a delete and two renames by another process, in a directory
// whose listing was just read (its time within the step): watched, all are
// seen by the next lookup without reading the directory again.
TEST_P(DirCacheModes, CreateDeleteAndRenameOfAnotherProcessSeenByTheNextLookup) {
    put("d/Gone.usm", "");
    put("d/From.usm", "");
    put("e/Away.usm", "");
    DirCache cache(watched());
    EXPECT_EQ(lookup(cache, "d", "GONE.USM"), "Gone.usm");
    EXPECT_EQ(lookup(cache, "d", "NEW.USM"), "");
    EXPECT_EQ(lookup(cache, "d", "TO.USM"), "");
    EXPECT_EQ(lookup(cache, "e", "AWAY.USM"), "Away.usm");
    EXPECT_EQ(lookup(cache, "e", "IN.USM"), "");
    expectWatched(cache, "d");

    std::string d = path("d"), e = path("e");
    elsewhere([d, e] {
        int fd = ::open((d + "/new.Usm").c_str(), O_WRONLY | O_CREAT, 0666);
        return fd >= 0 && ::close(fd) == 0 && unlink((d + "/Gone.usm").c_str()) == 0 &&
               rename((d + "/From.usm").c_str(), (d + "/to.USM").c_str()) == 0 &&
               rename((e + "/Away.usm").c_str(), (d + "/In.usm").c_str()) == 0;
    });
    settle("d");
    settle("e");
    EXPECT_EQ(lookup(cache, "d", "NEW.USM"), "new.Usm");
    EXPECT_EQ(lookup(cache, "d", "GONE.USM"), "");
    EXPECT_EQ(lookup(cache, "d", "FROM.USM"), "");
    EXPECT_EQ(lookup(cache, "d", "TO.USM"), "to.USM");
    EXPECT_EQ(lookup(cache, "d", "IN.USM"), "In.usm");
    EXPECT_EQ(lookup(cache, "e", "AWAY.USM"), "");
    if (watched()) {
        EXPECT_EQ(cache.reads(), 2);  // d and e once each
    }
}

// The watched directory itself renamed away and another made at its path:
// the next lookup reads the new one. A parent renamed and replaced gives
// the directory no report: its path is checked again after RECHECK_NS.
TEST_P(DirCacheModes, DirectoryRenamedAwayAndReplacedAtTheSamePath) {
    put("p/d/Old.usm", "");
    DirCache cache(watched());
    EXPECT_EQ(lookup(cache, "p/d", "OLD.USM"), "Old.usm");
    EXPECT_EQ(lookup(cache, "p/d", "NEW.USM"), "");
    ASSERT_EQ(rename(path("p/d").c_str(), path("p/was").c_str()), 0);
    put("p/d/New.usm", "");
    EXPECT_EQ(lookup(cache, "p/d", "OLD.USM"), "");
    EXPECT_EQ(lookup(cache, "p/d", "NEW.USM"), "New.usm");

    ASSERT_EQ(rename(path("p").c_str(), path("q").c_str()), 0);
    put("p/d/Third.usm", "");
    if (watched()) waitFor(DirCache::RECHECK_NS);
    EXPECT_EQ(lookup(cache, "p/d", "NEW.USM"), "");
    EXPECT_EQ(lookup(cache, "p/d", "THIRD.USM"), "Third.usm");
}

// The program's own creates and deletes, many more than are read back from
// the kernel at once, with another process's changes among them: each of
// those is seen by the next lookup.
TEST_P(DirCacheModes, OwnChangesInPlentyNeverHideAnothersChange) {
    dir("out");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd, watched());
    std::string host;
    auto name = [](int i) { return "D:\\OUT\\F" + std::to_string(i) + ".CMM"; };
    for (int i = 0; i < 1500; ++i) {
        TextOut out;
        ASSERT_TRUE(out.create(dos, name(i)));
        out.close();
        if (i % 3 == 0) {
            ASSERT_TRUE(dos_erase_regular(dos, name(i > 0 ? i - 1 : 0)));
        }
        if (i == 700 || i == 1400) {
            std::string tag = std::to_string(i);
            // One change at a time, each a single report among ours.
            createElsewhere("out/Foreign" + tag + ".cmn");
            settle("out");
            ASSERT_TRUE(dos.hostPath("D:\\OUT\\FOREIGN" + tag + ".CMN", host));
            EXPECT_EQ(host, path("out/Foreign" + tag + ".cmn"));
            std::string victim = path("out/F" + std::to_string(i - 1) + ".CMM");
            elsewhere([victim] { return unlink(victim.c_str()) == 0; });
            settle("out");
            EXPECT_FALSE(dos_regular_file(dos, name(i - 1)));
        }
    }
    // What the directory holds, as the lookups see it.
    for (int i : {0, 1, 2, 698, 699, 700, 1398, 1399, 1496, 1497, 1498, 1499}) {
        bool there = exists(path("out/F" + std::to_string(i) + ".CMM"));
        EXPECT_EQ(dos_regular_file(dos, name(i)), there) << i;
    }
    EXPECT_TRUE(exists(path("out/F1499.CMM")));
    EXPECT_FALSE(exists(path("out/F1496.CMM")));  // deleted at 1497
}

// One DOS path resolved again and again (an INCLUDE of a macro file) gives
// what the directory holds at each time, and a relative one what the
// current directory holds.
TEST_P(DirCacheModes, OnePathResolvedAgainFollowsTheDirectory) {
    put("D/Motor.usm", "");  // directories spelled as the DOS paths give them
    put("E/motor.USM", "");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd, watched());
    std::string host;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(dos.hostPath("D:\\D\\MOTOR.USM", host));
        EXPECT_EQ(host, path("D/Motor.usm"));
    }
    std::string from = path("D/Motor.usm"), to = path("D/MOTOR.usm");
    elsewhere([from, to] { return rename(from.c_str(), to.c_str()) == 0; });
    settle("D");
    ASSERT_TRUE(dos.hostPath("D:\\D\\MOTOR.USM", host));
    EXPECT_EQ(host, path("D/MOTOR.usm"));
    EXPECT_TRUE(dos_exists(dos, "D:\\D\\MOTOR.USM"));
    elsewhere([to] { return unlink(to.c_str()) == 0; });
    settle("D");
    EXPECT_FALSE(dos_exists(dos, "D:\\D\\MOTOR.USM"));
    EXPECT_FALSE(dos_exists(dos, "D:\\D\\MOTOR.USM"));
    createElsewhere("D/motor.usm");
    settle("D");
    EXPECT_TRUE(dos_exists(dos, "D:\\D\\MOTOR.USM"));

    // Relative to the current directory.
    ASSERT_TRUE(dos.chDir("D:\\D"));
    ASSERT_TRUE(dos.hostPath("MOTOR.USM", host));
    EXPECT_EQ(host, path("D/motor.usm"));
    ASSERT_TRUE(dos.chDir("D:\\E"));
    ASSERT_TRUE(dos.hostPath("MOTOR.USM", host));
    EXPECT_EQ(host, path("E/motor.USM"));
}

TEST_P(DirCacheModes, ManyDirectoriesInTurnKeepTheirOwnListings) {
    for (int i = 0; i < 30; ++i) put("d" + std::to_string(i) + "/File" + std::to_string(i) + ".usm", "");
    DirCache cache(watched());
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(lookup(cache, "d" + std::to_string(i), "FILE" + std::to_string(i) + ".USM"),
                      "File" + std::to_string(i) + ".usm");
    EXPECT_EQ(lookup(cache, "d3", "FILE4.USM"), "");
    // A directory whose slot went to another is read anew and sees what
    // changed meanwhile.
    put("d0/Late.usm", "");
    EXPECT_EQ(lookup(cache, "d0", "LATE.USM"), "Late.usm");
}

TEST_P(DirCacheModes, DirectoryThatCannotBeListedStillFindsTheExactSpelling) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to change users";
    put("d/Motor.usm", "");
    ASSERT_EQ(chmod(path("d").c_str(), 0711), 0);  // searchable, not readable
    ASSERT_EQ(chmod(tmp.c_str(), 0755), 0);
    bool watch = watched();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        DirCache cache(watch);
        bool exact = lookup(cache, "d", "Motor.usm") == "Motor.usm";
        bool other = lookup(cache, "d", "MOTOR.USM").empty();
        std::string p = path("d/Motor.usm");
        bool found = false;
        bool last = cache.matchLast(p, p.size() - 9, found) && found;
        _exit(exact && other && last ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Reports lost (the kernel's queue overflowed): no listing and no copy can
// be trusted; the next lookup reads the directory again and sees what the
// lost reports would have told.
TEST_F(DirCacheTest, LostReportsDropEveryListingAndCopy) {
    long most = 0;
    {
        std::ifstream f("/proc/sys/fs/inotify/max_queued_events");
        f >> most;
    }
    ASSERT_GT(most, 0);
    if (most > (1L << 20)) GTEST_SKIP() << "the kernel queues " << most << " reports: too many to fill";
    put("d/Motor.usm", "");
    put("typmex/MOTOR.usm", "MACROA  ICON {M_ON}\r\n");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    TextIn in;
    Str<80> line;
    auto first = [&] {
        EXPECT_TRUE(in.open(dos, "D:\\TYPMEX\\MOTOR.usm"));
        in.readLine(line);
        in.close();
        return std::string(line.view());
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(first(), "MACROA  ICON {M_ON}");
    EXPECT_EQ(dos.keptCopiesGiven(), 1);
    std::string host;
    ASSERT_TRUE(dos.hostPath("D:\\D\\PUMP.USM", host));
    EXPECT_EQ(host, path("d/PUMP.USM"));

    // Each create and delete is a report; twice as many as the queue holds.
    std::string scratch = path("d/scratch");
    for (long i = 0; i < most + 2; ++i) {
        int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT, 0666);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(unlink(scratch.c_str()), 0);
    }
    // Reports now lost: a new file, and the macro file written over.
    createElsewhere("d/pump.usm");
    struct stat st;
    ASSERT_EQ(::stat(path("typmex/MOTOR.usm").c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    rewriteElsewhere("typmex/MOTOR.usm", "MACROA  ICON {P_ON}\r\n", times);

    ASSERT_TRUE(dos.hostPath("D:\\D\\PUMP.USM", host));
    EXPECT_EQ(host, path("d/pump.usm"));
    EXPECT_EQ(first(), "MACROA  ICON {P_ON}");
}

// Macro files are read again and again: the copy kept of one never hides a
// change, whoever makes it and even when size and modification time stay.
TEST_P(DirCacheModes, KeptCopyOfAMacroFileNeverHidesAChange) {
    put("typmex/MOTOR.usm", "MACROA  ICON {M_ON}\r\n");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    const std::array<struct timespec, 2> hourBack = timesFromNow(-3600);
    const struct timespec* old = hourBack.data();
    ASSERT_EQ(utimensat(AT_FDCWD, path("typmex/MOTOR.usm").c_str(), old, 0), 0);
    // Checked by time, a copy may be kept only a step after the status
    // change time too; watched, right away.
    settle("typmex/MOTOR.usm");
    LinuxDos dos(nullFd, nullFd, watched());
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
    EXPECT_EQ(dos.keptCopiesGiven(), 1);

    // Another process writes the same number of bytes and puts the time back.
    rewriteElsewhere("typmex/MOTOR.usm", "MACROA  ICON {P_ON}\r\n", old);
    EXPECT_EQ(first(), "MACROA  ICON {P_ON}");

    // Grown by a line, and replaced by another file.
    put("typmex/MOTOR.usm", "MACROA  ICON {P_ON}\r\nMACROB  NOP\r\n");
    EXPECT_EQ(first(), "MACROA  ICON {P_ON}+");
    put("typmex/new.usm", "MACROA  WAIT 0005\r\n");
    ASSERT_EQ(rename(path("typmex/new.usm").c_str(), path("typmex/MOTOR.usm").c_str()), 0);
    EXPECT_EQ(first(), "MACROA  WAIT 0005");
    EXPECT_EQ(first(), "MACROA  WAIT 0005");
}

// A macro file with a second name elsewhere, written through that name (the
// same size, the time put back): the copy kept under the first name is not
// used. So too when the second name is made after the copy was kept.
TEST_P(DirCacheModes, HardLinkedMacroFileChangedThroughItsOtherLink) {
    put("typmex/MOTOR.usm", "MACROA  ICON {M_ON}\r\n");
    put("typmex/PUMP.usm", "MACROB  ICON {B_ON}\r\n");
    dir("other");
    ASSERT_EQ(link(path("typmex/MOTOR.usm").c_str(), path("other/motor.lnk").c_str()), 0);
    const std::array<struct timespec, 2> hourBack = timesFromNow(-3600);
    const struct timespec* old = hourBack.data();
    ASSERT_EQ(utimensat(AT_FDCWD, path("typmex/MOTOR.usm").c_str(), old, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, path("typmex/PUMP.usm").c_str(), old, 0), 0);
    settle("typmex/MOTOR.usm");
    settle("typmex/PUMP.usm");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd, watched());
    auto first = [&](const char* dosPath) {
        TextIn in;
        Str<80> line;
        EXPECT_TRUE(in.open(dos, dosPath));
        in.readLine(line);
        return std::string(line.view());
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first("D:\\TYPMEX\\MOTOR.USM"), "MACROA  ICON {M_ON}");
        EXPECT_EQ(first("D:\\TYPMEX\\PUMP.USM"), "MACROB  ICON {B_ON}");
    }
    rewriteElsewhere("other/motor.lnk", "MACROA  ICON {P_ON}\r\n", old);
    EXPECT_EQ(first("D:\\TYPMEX\\MOTOR.USM"), "MACROA  ICON {P_ON}");

    // PUMP.usm was kept with one name; a second one is made, and the file
    // is written through it.
    EXPECT_EQ(first("D:\\TYPMEX\\PUMP.USM"), "MACROB  ICON {B_ON}");
    ASSERT_EQ(link(path("typmex/PUMP.usm").c_str(), path("other/pump.lnk").c_str()), 0);
    EXPECT_EQ(first("D:\\TYPMEX\\PUMP.USM"), "MACROB  ICON {B_ON}");
    rewriteElsewhere("other/pump.lnk", "MACROB  ICON {X_ON}\r\n", old);
    settle("typmex/PUMP.usm");
    EXPECT_EQ(first("D:\\TYPMEX\\PUMP.USM"), "MACROB  ICON {X_ON}");
}

}  // namespace
