// The world in memory against the real one: the same cases run on a MemDos
// and on a LinuxDos over a temporary directory, with the same expectations,
// so the two cannot drift apart (names matched ignoring case, the 8.3 search
// in byte order, a Whole file appearing only when closed, directories, and
// which error a missing file or directory gives).
#include <memory>

#include "platform/files.h"
#include "platform/linux_dos.h"
#include "platform/mem_dos.h"
#include "platform_fixture.h"

namespace {

// One of the two worlds a test runs in: inMemory picks the branch of SetUp that builds it, and
// what becomes the last part of the test's name.
struct World {
    const char* what;
    bool inMemory;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of World;
// without it a failing case would show the raw bytes of the struct.
void PrintTo(const World& w, std::ostream* os) { *os << w.what; }

// Drive D: holds the tree below, current at its root:
//   Src\Motor.usm  "M"        Src\pump.USM  "P"     Src\B.usm  "B"
//   Src\1.usm                 Src\_x.usm            Src\Long-name.usm
//   Src\C.TXT                 Src\Sub.usm\ (a directory)
class BothWorlds : public PlatformTest, public ::testing::WithParamInterface<World> {
protected:
    // Held by the base class, so the test bodies reach either world through the same calls.
    std::unique_ptr<Dos> dos;
    IoStep step = IoStep::Write;  // what a failed close failed at

    // Builds the same tree in either world and ends at the root of D:, which the relative paths in
    // the cases depend on.
    void SetUp() override {
        PlatformTest::SetUp();
        const std::pair<const char*, const char*> files[] = {
            {"Src/Motor.usm", "M"}, {"Src/pump.USM", "P"}, {"Src/B.usm", "B"},         {"Src/1.usm", "1"},
            {"Src/_x.usm", "X"},    {"Src/C.TXT", "C"},    {"Src/Long-name.usm", "L"},
        };
        if (GetParam().inMemory) {
            auto mem = std::make_unique<MemDos>("CD");
            for (auto [rel, bytes] : files) {
                std::string p = std::string("D:\\") + rel;
                // The table is spelled with '/' so that it also serves as host paths below tmp;
                // here "Src/Motor.usm" becomes "D:\Src\Motor.usm".
                for (char& c : p) c = c == '/' ? '\\' : c;
                mem->put(p, bytes);
            }
            mem->makeDirs("D:\\Src\\Sub.usm");
            // The tree is filled through mem before this line, since mem is null once the
            // ownership has moved to dos.
            dos = std::move(mem);
            ASSERT_TRUE(dos->chDir("D:\\"));
        } else {
            for (auto [rel, bytes] : files) put(rel, bytes);
            dir("Src/Sub.usm");
            setenv("USMC_DRIVE_D", tmp.c_str(), 1);
            ASSERT_EQ(chdir(tmp.c_str()), 0);
            dos = std::make_unique<LinuxDos>(nullFd, nullFd);
        }
        ASSERT_EQ(dos->getDir().view(), "D:\\");
    }

    // The bytes of a file, or "<errno N>" when it cannot be opened.
    std::string read(std::string_view dosPath) {
        int file = -1;
        if (int err = dos->fileOpen(dosPath, file); err != 0) return "<errno " + std::to_string(err) + ">";
        std::string bytes(64, '\0');
        size_t got = 0;
        EXPECT_EQ(dos->fileRead(file, bytes.data(), bytes.size(), got), 0);
        dos->fileClose(file, step);
        return bytes.substr(0, got);
    }
    // The search itself must succeed even when nothing matches: an empty list is a result, not a
    // failure.
    std::vector<std::string> names(std::string_view pattern, uint8_t attr) {
        std::vector<SearchRec> found;
        EXPECT_TRUE(dos->findAll(pattern, attr, found)) << pattern;
        std::vector<std::string> v;
        for (const SearchRec& r : found) v.emplace_back(r.Name.view());
        return v;
    }
};

INSTANTIATE_TEST_SUITE_P(Worlds, BothWorlds, ::testing::Values(World{"memory", true}, World{"linux", false}),
                         [](const ::testing::TestParamInfo<World>& i) { return std::string(i.param.what); });

// Must give the very text that read() gives for an error, since the two are compared as strings.
std::string no(int err) { return "<errno " + std::to_string(err) + ">"; }

TEST_P(BothWorlds, OpeningMatchesNamesIgnoringCase) {
    struct Case {
        const char* what;
        const char* path;
        std::string got;
    } cases[] = {
        // clang-format off
        {"as_spelled", "D:\\Src\\Motor.usm", "M"},
        {"upper_case", "D:\\SRC\\MOTOR.USM", "M"},
        {"lower_case", "d:\\src\\pump.usm", "P"},
        {"relative", "SRC\\B.USM", "B"},
        {"missing_file", "D:\\SRC\\NONE.USM", no(ENOENT)},
        {"missing_directory", "D:\\NODIR\\A.USM", no(errNoDir)},
        {"a_directory", "D:\\SRC\\SUB.USM", no(EISDIR)},
        // clang-format on
    };
    for (const Case& k : cases) EXPECT_EQ(read(k.path), k.got) << k.what;
}

TEST_P(BothWorlds, SearchShowsThe83NamesInByteOrder) {
    // Byte order puts '1' (0x31) before the letters and '_' (0x5F) after 'Z' (0x5A), so _X.USM
    // comes last. Long-name.usm has nine characters before the dot, does not fit 8.3 and is not
    // shown.
    EXPECT_EQ(names("D:\\SRC\\*.USM", faAnyFile),
              (std::vector<std::string>{"1.USM", "B.USM", "MOTOR.USM", "PUMP.USM", "SUB.USM", "_X.USM"}));
    // Without the directory attribute in the mask SUB.USM drops out, and the rest keeps its order.
    EXPECT_EQ(names("D:\\SRC\\*.USM", faArchive),
              (std::vector<std::string>{"1.USM", "B.USM", "MOTOR.USM", "PUMP.USM", "_X.USM"}));
    EXPECT_EQ(names("src\\?.*", faAnyFile), (std::vector<std::string>{"1.USM", "B.USM", "C.TXT"}));
    EXPECT_EQ(names("D:\\SRC\\NONE.*", faAnyFile), (std::vector<std::string>{}));
    std::vector<SearchRec> found;
    errno = 0;
    // A missing directory fails the search, unlike the pattern above that matches nothing in a
    // directory that exists.
    EXPECT_FALSE(dos->findAll("D:\\NODIR\\*.*", faAnyFile, found));
}

TEST_P(BothWorlds, AWholeFileAppearsOnlyWhenClosed) {
    int whole = -1, inPlace = -1;
    ASSERT_EQ(dos->fileCreate("D:\\Out.lst", Publish::Whole, "cannot create", whole), 0);
    ASSERT_EQ(dos->fileCreate("D:\\Run.log", Publish::InPlace, "cannot create", inPlace), 0);
    ASSERT_EQ(dos->fileWrite(whole, "W", 1), 0);
    ASSERT_EQ(dos->fileWrite(inPlace, "I", 1), 0);
    // The byte is already written, yet neither a lookup, an open nor a search may show the Whole
    // file before its close; the InPlace one is listed while still open.
    EXPECT_EQ(dos->entryOf("D:\\OUT.LST"), EntryKind::None);
    EXPECT_EQ(read("D:\\OUT.LST"), no(ENOENT));
    EXPECT_EQ(names("D:\\*.*", faArchive), (std::vector<std::string>{"RUN.LOG"}));
    ASSERT_EQ(dos->fileClose(whole, step), 0);
    ASSERT_EQ(dos->fileClose(inPlace, step), 0);
    EXPECT_EQ(dos->entryOf("D:\\OUT.LST"), EntryKind::File);
    EXPECT_EQ(read("D:\\OUT.LST"), "W");
    EXPECT_EQ(read("D:\\RUN.LOG"), "I");
    // One given up leaves nothing.
    ASSERT_EQ(dos->fileCreate("D:\\Gone.lst", Publish::Whole, "cannot create", whole), 0);
    ASSERT_EQ(dos->fileWrite(whole, "G", 1), 0);
    // Ends the file in place of fileClose, which would have made it appear.
    dos->fileDiscard(whole);
    EXPECT_EQ(dos->entryOf("D:\\GONE.LST"), EntryKind::None);
}

TEST_P(BothWorlds, DirectoriesAreMadeAndChangedTo) {
    EXPECT_TRUE(dos->mkDir("D:\\New"));
    // Cleared before each call that must fail, so that a value left by an earlier call cannot pass
    // the check.
    errno = 0;
    EXPECT_FALSE(dos->mkDir("D:\\NEW"));
    EXPECT_EQ(errno, EEXIST);
    errno = 0;
    EXPECT_FALSE(dos->mkDir("D:\\NODIR\\SUB"));
    EXPECT_EQ(errno, errNoDir);
    EXPECT_EQ(dos->entryOf("D:\\new"), EntryKind::Dir);

    ASSERT_TRUE(dos->chDir("d:\\new"));
    // The current directory reads in upper case, whatever the spelling it was made with (New) or
    // changed to by (new).
    EXPECT_EQ(dos->getDir().view(), "D:\\NEW");
    TextOut out;
    // A bare name is taken from the current directory, so the file lands in D:\NEW, as the next
    // check by full path shows.
    ASSERT_TRUE(out.create(*dos, "F.TXT"));
    out.close();
    EXPECT_EQ(dos->entryOf("D:\\NEW\\F.TXT"), EntryKind::File);
    // Climbs from D:\NEW to the root and goes down again, through a directory whose name looks
    // like that of a source file.
    ASSERT_TRUE(dos->chDir("..\\SRC\\SUB.USM"));
    EXPECT_EQ(dos->getDir().view(), "D:\\SRC\\SUB.USM");
    ASSERT_TRUE(dos->chDir("\\"));
    EXPECT_EQ(dos->getDir().view(), "D:\\");

    struct Case {
        const char* what;
        const char* path;
        int err;
    } failing[] = {
        {"missing", "D:\\MISSING", ENOENT},
        {"below_a_missing_one", "D:\\MISSING\\SUB", errNoDir},
        {"a_file", "D:\\SRC\\C.TXT", ENOTDIR},
        {"unmapped_drive", "Q:\\", ENOENT},
    };
    for (const Case& k : failing) {
        errno = 0;
        EXPECT_FALSE(dos->chDir(k.path)) << k.what;
        EXPECT_EQ(errno, k.err) << k.what;
        // A failed change leaves the current directory as it was.
        EXPECT_EQ(dos->getDir().view(), "D:\\") << k.what;
    }
}

TEST_P(BothWorlds, CreatingInAMissingDirectoryIsNoDirAndDeletingNothingIsNoFault) {
    int file = -1;
    // Both ways of publishing must fail at the create; a Whole file may not put the error off
    // until its close.
    EXPECT_EQ(dos->fileCreate("D:\\NODIR\\A.LST", Publish::Whole, "cannot create", file), errNoDir);
    EXPECT_EQ(dos->fileCreate("D:\\NODIR\\A.LST", Publish::InPlace, "cannot create", file), errNoDir);
    EXPECT_EQ(dos_status(errNoDir, IoStep::Create), dosPathNotFound);
    EXPECT_EQ(dos->eraseRegular("D:\\SRC\\NONE.USM", "cannot delete"), 0);
    EXPECT_EQ(dos->eraseRegular("D:\\SRC\\SUB.USM", "cannot delete"), 0);  // a directory is left alone
    EXPECT_EQ(dos->entryOf("D:\\SRC\\SUB.USM"), EntryKind::Dir);
    // All three deletions return 0, so only entryOf tells a file that was deleted from a directory
    // that was left alone.
    EXPECT_EQ(dos->eraseRegular("D:\\SRC\\MOTOR.USM", "cannot delete"), 0);
    EXPECT_EQ(dos->entryOf("D:\\SRC\\MOTOR.USM"), EntryKind::None);
}

}  // namespace
