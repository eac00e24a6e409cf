// The listings kept for the case-insensitive name match: which spelling a
// lookup finds, that a listing serves the run (another process's change is
// not seen until the listing is dropped and read again), that the run's own
// changes are seen at once, and a directory that can be searched but not
// listed.
#include <sys/wait.h>

#include <functional>

#include "platform/dircache.h"
#include "platform/files.h"
#include "platform/linux_dos.h"
#include "platform_fixture.h"
#include "tests/common/as_nobody.h"

namespace {

class DirCacheTest : public PlatformTest {
protected:
    // Runs change in a process of its own, behind the run's back.
    static void elsewhere(const std::function<bool()>& change) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) _exit(change() ? 0 : 1);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Another process creates rel and deletes gone (both under tmp).
    void createAndDeleteElsewhere(const std::string& rel, const std::string& gone) const {
        std::string p = path(rel), g = path(gone);
        elsewhere([p, g] {
            int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            return fd >= 0 && ::close(fd) == 0 && unlink(g.c_str()) == 0;
        });
    }

    // The spelling a lookup of name in rel finds; "" when it finds none.
    std::string lookup(DirCache& cache, const std::string& rel, const std::string& name) const {
        std::string p = path(rel) + "/" + name;
        size_t at = p.size() - name.size();
        return cache.match(p, at) == DirCache::Look::Found ? p.substr(at) : std::string();
    }
};

struct Spelling {
    const char* what;
    std::vector<std::string> entries;
    std::string wanted;
    std::string found;  // "" when there is none
};

class DirCacheSpelling : public DirCacheTest, public ::testing::WithParamInterface<Spelling> {};

TEST_P(DirCacheSpelling, ExactSpellingWinsElseTheSmallest) {
    const Spelling& s = GetParam();
    dir("d");
    for (const std::string& e : s.entries) put("d/" + e, "");
    DirCache cache;
    EXPECT_EQ(lookup(cache, "d", s.wanted), s.found);
    EXPECT_EQ(lookup(cache, "d", s.wanted), s.found);  // the same from the kept listing
    EXPECT_EQ(cache.reads(), 1);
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

// Thirteen directories for twelve kept listings. A listing serves every
// lookup after it is read, whatever another process changes; the least
// recently used one is dropped for the next directory, and that directory,
// read again, shows what it holds then.
TEST_F(DirCacheTest, AListingServesTheRunUntilItIsDropped) {
    auto d = [](int i) { return "d" + std::to_string(i); };
    for (int i = 0; i < 13; ++i) put(d(i) + "/File.usm", "");
    DirCache cache;
    for (int i = 0; i < 12; ++i) EXPECT_EQ(lookup(cache, d(i), "FILE.USM"), "File.usm") << i;
    EXPECT_EQ(cache.reads(), 12);

    createAndDeleteElsewhere("d0/Late.usm", "d0/File.usm");
    createAndDeleteElsewhere("d1/Late.usm", "d1/File.usm");
    EXPECT_EQ(lookup(cache, d(1), "LATE.USM"), "");  // d1 is now the one used last
    EXPECT_EQ(lookup(cache, d(1), "FILE.USM"), "File.usm");
    EXPECT_EQ(cache.reads(), 12);

    // d12 takes the place of d0, the least recently used.
    EXPECT_EQ(lookup(cache, d(12), "FILE.USM"), "File.usm");
    EXPECT_EQ(cache.reads(), 13);
    EXPECT_EQ(lookup(cache, d(1), "LATE.USM"), "");  // still kept
    EXPECT_EQ(cache.reads(), 13);
    EXPECT_EQ(lookup(cache, d(0), "LATE.USM"), "Late.usm");  // read again: as it is now
    EXPECT_EQ(lookup(cache, d(0), "FILE.USM"), "");
    EXPECT_EQ(cache.reads(), 14);
}

// The run's own creates and deletes go into the listing without a read,
// however many; names deleted and made again are found in their new
// spelling.
TEST_F(DirCacheTest, OwnChangesGoIntoTheListingWithoutARead) {
    put("d/Old.cmm", "");
    DirCache cache;
    EXPECT_EQ(lookup(cache, "d", "NEW.CMM"), "");
    put("d/New.cmm", "");
    cache.created(path("d/New.cmm"));
    ASSERT_EQ(unlink(path("d/Old.cmm").c_str()), 0);
    cache.removed(path("d/Old.cmm"));
    EXPECT_EQ(lookup(cache, "d", "NEW.CMM"), "New.cmm");
    EXPECT_EQ(lookup(cache, "d", "OLD.CMM"), "");
    for (int i = 0; i < 400; ++i) {
        std::string n = "F" + std::to_string(i) + ".lst";
        cache.created(path("d/" + n));
        if (i % 2 == 0) cache.removed(path("d/" + n));
    }
    EXPECT_EQ(lookup(cache, "d", "f398.LST"), "");
    EXPECT_EQ(lookup(cache, "d", "f399.LST"), "F399.lst");
    EXPECT_EQ(lookup(cache, "d", "new.cmm"), "New.cmm");
    cache.created(path("d/OLD.cmm"));
    EXPECT_EQ(lookup(cache, "d", "old.cmm"), "OLD.cmm");
    // A directory the run made is known to be empty.
    cache.madeDir(path("d/Sub"));
    EXPECT_EQ(lookup(cache, "d", "SUB"), "Sub");
    EXPECT_EQ(lookup(cache, "d/Sub", "ANY.CMM"), "");
    EXPECT_EQ(cache.reads(), 1);
}

// Through the Dos: what the run creates, deletes and makes is seen by the
// next call, with no directory read; a file another process creates in the
// same directory meanwhile is not, until another run looks.
TEST_F(DirCacheTest, TheRunSeesItsOwnChangesAtOnceAndNotAnothers) {
    put("out/Old.cmm", "");
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    LinuxDos dos(nullFd, nullFd);
    std::vector<SearchRec> found;
    ASSERT_TRUE(dos.findAll("D:\\OUT\\*.*", faAnyFile, found));
    ASSERT_EQ(found.size(), 1u);
    const long reads = dos.dirReads();

    TextOut out;
    ASSERT_TRUE(out.create(dos, "D:\\OUT\\New.cmm"));
    out.close();
    EXPECT_EQ(dos.eraseRegular("D:\\OUT\\OLD.CMM", "cannot delete"), 0);
    ASSERT_TRUE(dos.mkDir("D:\\OUT\\Sub"));
    ASSERT_TRUE(out.create(dos, "D:\\OUT\\SUB\\In.cmm"));
    out.close();
    std::string foreign = path("out/Foreign.cmm");
    elsewhere([foreign] {
        int fd = ::open(foreign.c_str(), O_WRONLY | O_CREAT, 0666);
        return fd >= 0 && ::close(fd) == 0;
    });

    ASSERT_TRUE(dos.findAll("D:\\OUT\\*.*", faAnyFile, found));
    std::vector<std::string> names;
    for (const SearchRec& r : found) names.emplace_back(r.Name.view());
    EXPECT_EQ(names, (std::vector<std::string>{"NEW.CMM", "SUB"}));
    EXPECT_EQ(dos.entryOf("D:\\OUT\\OLD.CMM"), EntryKind::None);
    EXPECT_EQ(dos.entryOf("D:\\OUT\\SUB\\IN.CMM"), EntryKind::File);
    EXPECT_EQ(dos.entryOf("D:\\OUT\\FOREIGN.CMM"), EntryKind::None);
    std::string host;
    ASSERT_TRUE(dos.hostPath("D:\\OUT\\NEW.CMM", host));
    EXPECT_EQ(host, path("out/New.cmm"));
    EXPECT_EQ(dos.dirReads(), reads);

    // Nothing is carried from one run to the next.
    LinuxDos next(nullFd, nullFd);
    EXPECT_EQ(next.entryOf("D:\\OUT\\FOREIGN.CMM"), EntryKind::File);
}

// A directory that can be searched but not listed (as an unprivileged
// user): its names cannot be matched, so a name is taken as given: the
// exact spelling is found, any other is not.
TEST_F(DirCacheTest, DirectoryThatCannotBeListedTakesTheNameAsGiven) {
    put("d/Motor.usm", "  HALT\r\n");
    ASSERT_EQ(chmod(path("d/Motor.usm").c_str(), 0644), 0);
    ASSERT_EQ(chmod(path("d").c_str(), 0711), 0);  // searchable, not readable
    ASSERT_EQ(chmod(tmp.c_str(), 0755), 0);
    setenv("USMC_DRIVE_D", tmp.c_str(), 1);
    int failed = AsNobody([&] {
        DirCache cache;
        std::string p = path("d/Motor.usm");
        size_t at = p.size() - 9;
        if (cache.match(p, at) != DirCache::Look::Unknown || p != path("d/Motor.usm")) return 1;
        LinuxDos dos(nullFd, nullFd);
        TextIn in;
        if (!in.open(dos, "D:\\D\\Motor.usm")) return 2;
        in.close();
        if (in.open(dos, "D:\\D\\MOTOR.USM")) return 3;
        std::string host;
        if (!dos.hostPath("D:\\D\\Motor.usm", host) || host != path("d/Motor.usm")) return 4;
        return 0;
    });
    EXPECT_EQ(failed, 0);
}

}  // namespace
